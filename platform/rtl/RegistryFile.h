#pragma once
// The user's store file: where it lives, reading it (again only when it changed) and writing it
// whole (see Registry.h for the rules the interface keeps). Not for other callers.
//
// Threads: under the registry's process-wide lock only: the store as last read is the process's.

#include "platform/rtl/RegistryStore.h"
#include "platform/rtl/UserFolders.h"

namespace rtl::registry {

// The user's store as last read.
struct UserStore {
    bool loaded = false;
    String file;
    // What stat told of the file when it was read or written: enough to see that it changed.
    struct FileState {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds
        std::int64_t changed = 0;
        bool operator==(const FileState&) const = default;
    } state;
    bool trusted = false;  // read long enough after its last change that an equal state means equal text
    Store store;
    String refusal;  // why the file is not used; "" when it is
};

// The folder of the user's store: $QUAYMOR_REGISTRY_DIR, else $XDG_CONFIG_HOME/quaymor, else
// ~/.config/quaymor (see UserFolders.h); no path, with what was wrong, when none is known.
TUserFolder storeFolder();
// The file of the user's store in `folder`; "" when no folder is known.
String userStoreFile(const TUserFolder& folder = storeFolder());
// The user's store, read again when its file changed; a refusal is told on standard error once for
// each state of the file.
UserStore& currentUserStore();
// Writes the user's store whole, through a link at its name to the file the link ends at (the
// user's own link: a settings folder kept elsewhere). Raises ERegistryException, with the file and
// the reason, when it cannot; the store is then read again at its next use: the file holds what it
// held.
void saveUserStore();

} // namespace rtl::registry
