#pragma once
// The lock that a process holds on the user's store from reading it for a change to writing it,
// so that two processes changing it at once each keep the other's change: a whole-file lock on
// "user-registry.txt.lock" beside the file the store is written to (the file its user's links end
// at, where it is a link), a file of its own (the store itself is replaced at every write; see
// LockFileDescriptor.h for what the lock file may be). A holder is waited for, but not longer than
// any change takes (a holder that was stopped): then the change is refused, with the reason on
// standard error. Not for other callers.
//
// While the lock is held no other process writes the store, so a temporary file of the store's
// found where its writes make them (beside that file) is what a process killed in mid-write left:
// it is removed.
//
// Threads: one object belongs to one thread.

#include <optional>

#include "platform/rtl/LockFileDescriptor.h"

namespace rtl::registry {

class StoreChangeLock {
public:
    // Locks `storeFile`'s lock file, making the store's folder when missing; `storeFile` "" (no folder
    // for the store) locks nothing.
    explicit StoreChangeLock(const String& storeFile);
    StoreChangeLock(const StoreChangeLock&) = delete;
    StoreChangeLock& operator=(const StoreChangeLock&) = delete;

    bool Held() const { return held_; }

private:
    std::optional<TLockFileDescriptor> file_;
    bool held_ = false;
};

} // namespace rtl::registry
