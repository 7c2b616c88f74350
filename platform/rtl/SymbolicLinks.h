#pragma once
// Following the symbolic links at a name one at a time, as the system does when it opens the name,
// so that a caller learns where they end and may refuse a link on the way (another user's, in a
// folder shared with others). At most as many links in a row as the system follows (40); a
// relative link is read from the folder the link lies in.
//
// Threads: any thread.

#include <sys/stat.h>

#include "platform/rtl/SysUtils.h"

enum class TLinksFollowed {
    None,         // the name itself, whatever stands there
    OwnOrSystem,  // links of this process's user or of root; another user's link ends the chain
    Any,
};

struct TLinkEnd {
    // The name where the chain ended: what is not a link, a missing name, or the link that could
    // not be followed.
    String path;
    // Whether something stands at `path` (a link only where following stopped at it); `info` is
    // what lstat told of it.
    bool exists = false;
    struct stat info {};
    // Why following stopped short, 0 when it did not: ELOOP past the last link followed, or the
    // errno of lstat or readlink at `path`.
    int error = 0;
    // Stopped at another user's link (OwnOrSystem).
    bool anotherUsersLink = false;
    bool Reached() const { return error == 0 && !anotherUsersLink; }
};

TLinkEnd FollowLinks(const String& path, TLinksFollowed links);
