#pragma once
// Inside of platform/comm: the handle table, event objects and the waits over them. Not for use
// above platform/comm.
//
// Thread safety: all members may be called from any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/comm/WinSync.h"

namespace comm {

// Anything a HANDLE can name.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    // CloseHandle on the object's last handle; the object itself lives on while a waiter holds it.
    virtual void closed() {}
};

// A file descriptor a wait should watch (POLLIN = 1, POLLOUT = 4 as poll numbers them).
struct WatchedDescriptor {
    int descriptor;
    short events;
};

// An overlapped operation that completes through waits on its event: each pass of a wait asks the
// operation to make progress (which may complete it and set the event) and to name what to watch.
class PendingOperation {
public:
    virtual ~PendingOperation() = default;
    virtual void progress() = 0;
    // Adds descriptors to watch and may shorten the wait's slice (milliseconds; -1 for none).
    virtual void watch(std::vector<WatchedDescriptor>& descriptors, int& sliceMs) = 0;
};

class EventObject final : public KernelObject {
public:
    EventObject(bool manualReset, bool initialState);
    ~EventObject() override;
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;

    void set();
    void reset();
    // True when signalled; an auto-reset event is reset by a successful take.
    bool take();
    bool signalled() const;
    int descriptor() const { return descriptor_; }

    // The operation whose completion sets this event, if any.
    void attach(std::shared_ptr<PendingOperation> operation);
    void detach(const PendingOperation* operation);
    std::shared_ptr<PendingOperation> attached() const;

private:
    const bool manualReset_;
    int descriptor_;  // an eventfd, readable exactly while the event is signalled
    mutable std::mutex mutex_;
    bool signalled_ = false;
    std::weak_ptr<PendingOperation> operation_;
};

HANDLE registerObject(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> findObject(HANDLE handle);

template <class T>
std::shared_ptr<T> findObjectAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(findObject(handle));
}

// The wait behind WaitForSingleObject/WaitForMultipleObjects.
DWORD waitForEvents(const std::vector<std::shared_ptr<EventObject>>& events, bool waitAll, DWORD milliseconds);

} // namespace comm

namespace comm {

// How long a wait may block in real time before it looks at the clock again, given `remaining`
// milliseconds of clock time until something falls due.
int sliceFor(std::uint64_t remaining);

} // namespace comm
