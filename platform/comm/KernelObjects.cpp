/*
 * Implements handles, events and waits on top of eventfd and poll. One process-wide table maps
 * each handle to a shared object, and the public functions look the object up there before acting
 * on it. A wait loops over its events: it lets attached operations advance, tries to take the
 * events, checks the deadline, then sleeps in poll on the events' descriptors and those the
 * operations named. Each event keeps its flag and its eventfd in step under its own mutex.
 */
#include "platform/comm/KernelObjects.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <unordered_map>

#include "platform/rtl/Clock.h"

namespace comm {

namespace {

// Handles are numbers that are never reused within a run, so a stale handle cannot name a newer
// object by accident.
class HandleTable {
public:
    HANDLE add(std::shared_ptr<KernelObject> object) {
        std::lock_guard guard(mutex_);
        // The step comes before the use, so the first handle is 0x1004 and the next 0x1008.
        next_ += 4;
        const auto handle = reinterpret_cast<HANDLE>(next_);
        objects_.emplace(handle, std::move(object));
        return handle;
    }
    std::shared_ptr<KernelObject> find(HANDLE handle) {
        std::lock_guard guard(mutex_);
        const auto found = objects_.find(handle);
        // The shared pointer is copied under the lock, so the object outlives a CloseHandle that
        // runs on another thread meanwhile.
        return found == objects_.end() ? nullptr : found->second;
    }
    std::shared_ptr<KernelObject> remove(HANDLE handle) {
        std::lock_guard guard(mutex_);
        const auto found = objects_.find(handle);
        if (found == objects_.end()) return nullptr;
        // Moved out rather than destroyed here, so closed() and the destructor run after the
        // table's lock is released.
        auto object = std::move(found->second);
        objects_.erase(found);
        return object;
    }

private:
    std::mutex mutex_;
    std::uintptr_t next_ = 0x1000;
    std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects_;
};

// Built on first use, so it is ready even for callers that run during static initialisation.
HandleTable& handles() {
    static HandleTable table;
    return table;
}

} // namespace

// The clock decides the real time to block, because its ticks are what deadlines are measured in.
int sliceFor(std::uint64_t remaining) { return rtl::Clock::current().descriptorWaitSlice(remaining); }

HANDLE registerObject(std::shared_ptr<KernelObject> object) { return handles().add(std::move(object)); }

std::shared_ptr<KernelObject> findObject(HANDLE handle) { return handles().find(handle); }

// ---- EventObject

EventObject::EventObject(bool manualReset, bool initialState)
    : manualReset_(manualReset), descriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (descriptor_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    if (initialState) set();
}

EventObject::~EventObject() { ::close(descriptor_); }

void EventObject::set() {
    std::lock_guard guard(mutex_);
    // Repeated sets leave the counter at 1, so one read is enough to clear it.
    if (signalled_) return;
    const std::uint64_t one = 1;
    // The counter is 0 here, so the write cannot overflow.
    [[maybe_unused]] const auto written = ::write(descriptor_, &one, sizeof one);
    signalled_ = true;
}

void EventObject::reset() {
    std::lock_guard guard(mutex_);
    if (!signalled_) return;
    std::uint64_t value;
    // Reading an eventfd returns its counter to 0, which stops poll from reporting it as readable.
    [[maybe_unused]] const auto read = ::read(descriptor_, &value, sizeof value);
    signalled_ = false;
}

// Test and reset happen under one lock, so a single set of an auto-reset event satisfies only one
// taker.
bool EventObject::take() {
    std::lock_guard guard(mutex_);
    if (!signalled_) return false;
    if (!manualReset_) {
        std::uint64_t value;
        [[maybe_unused]] const auto read = ::read(descriptor_, &value, sizeof value);
        signalled_ = false;
    }
    return true;
}

bool EventObject::signalled() const {
    std::lock_guard guard(mutex_);
    return signalled_;
}

void EventObject::attach(std::shared_ptr<PendingOperation> operation) {
    std::lock_guard guard(mutex_);
    // Held weakly: the event does not keep the operation alive, and a later attach replaces an
    // earlier one.
    operation_ = operation;
}

void EventObject::detach(const PendingOperation* operation) {
    std::lock_guard guard(mutex_);
    // The comparison keeps a late detach from dropping a newer operation attached since.
    if (operation_.lock().get() == operation) operation_.reset();
}

std::shared_ptr<PendingOperation> EventObject::attached() const {
    std::lock_guard guard(mutex_);
    return operation_.lock();
}

// ---- waits

namespace {

// Index of the first signalled event (taking it), or -1.
int takeFirst(const std::vector<std::shared_ptr<EventObject>>& events) {
    // The lowest index wins and later events stay untouched: with events 1 and 2 set, this returns
    // 1 and leaves 2 signalled.
    for (std::size_t index = 0; index < events.size(); ++index) {
        if (events[index]->take()) return static_cast<int>(index);
    }
    return -1;
}

bool takeAll(const std::vector<std::shared_ptr<EventObject>>& events) {
    // Looks at all events before taking any, so an unsignalled one leaves the auto-reset events as
    // they were.
    if (!std::all_of(events.begin(), events.end(), [](const auto& event) { return event->signalled(); }))
        return false;
    for (const auto& event : events) event->take();
    return true;
}

} // namespace

DWORD waitForEvents(const std::vector<std::shared_ptr<EventObject>>& events, bool waitAll, DWORD milliseconds) {
    auto& clock = rtl::Clock::current();
    const bool limited = milliseconds != INFINITE;
    const rtl::Ticks deadline = limited ? clock.ticks() + milliseconds : 0;
    std::vector<WatchedDescriptor> watched;
    std::vector<pollfd> polled;
    for (;;) {
        int sliceMs = -1;
        watched.clear();
        for (const auto& event : events) {
            if (auto operation = event->attached()) {
                // Runs before the events are tested, since progress may complete the operation and
                // set its event in this same pass.
                operation->progress();
                operation->watch(watched, sliceMs);
            }
        }
        if (waitAll) {
            if (takeAll(events)) return WAIT_OBJECT_0;
        } else if (const int index = takeFirst(events); index >= 0) {
            return WAIT_OBJECT_0 + static_cast<DWORD>(index);
        }
        if (limited) {
            const rtl::Ticks now = clock.ticks();
            // Tested after the events, so a time-out of 0 still makes one full attempt before
            // giving WAIT_TIMEOUT.
            if (now >= deadline) return WAIT_TIMEOUT;
            const int limit = sliceFor(deadline - now);
            // A slice of -1 means no limit and would win a plain minimum. With 50 ms left, -1
            // becomes 50, while an operation's 20 stays 20.
            sliceMs = sliceMs < 0 ? limit : std::min(sliceMs, limit);
        }
        polled.clear();
        for (const auto& event : events) polled.push_back(pollfd{event->descriptor(), POLLIN, 0});
        for (const auto& item : watched) polled.push_back(pollfd{item.descriptor, item.events, 0});
        // An interrupted poll just starts another pass; the deadline is absolute, so interruptions
        // do not extend it.
        if (::poll(polled.data(), polled.size(), sliceMs) < 0 && errno != EINTR) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
}

} // namespace comm

using comm::EventObject;

BOOL CloseHandle(HANDLE object) {
    auto removed = comm::handles().remove(object);
    if (!removed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Called once the handle is out of the table, so a second close of the same handle fails above
    // and never gets here.
    removed->closed();
    return TRUE;
}

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, const char* name) {
    // Named events are refused rather than created unnamed, which would silently fail to share
    // them.
    if (name != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    try {
        return comm::registerObject(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
    } catch (const std::system_error&) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, const char* name) {
    return CreateEventW(attributes, manualReset, initialState, name);
}

BOOL SetEvent(HANDLE event) {
    // The typed lookup also gives null for a handle to another kind of object, so that fails like
    // an unknown handle.
    const auto object = comm::findObjectAs<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    const auto object = comm::findObjectAs<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || objects == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<EventObject>> events;
    for (DWORD index = 0; index < count; ++index) {
        // Handles are resolved before waiting: a bad one fails the call with no event taken, and
        // the pointers keep the events alive if their handles are closed during the wait.
        auto event = comm::findObjectAs<EventObject>(objects[index]);
        if (!event) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        events.push_back(std::move(event));
    }
    return comm::waitForEvents(events, waitAll != FALSE, milliseconds);
}
