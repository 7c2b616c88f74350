#include "platform/rtl/SymbolicLinks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// As many links in a row as the kernel follows in one path.
constexpr int maxLinks = 40;

} // namespace

TLinkEnd FollowLinks(const String& path, TLinksFollowed links) {
    TLinkEnd end;
    end.path = path;
    for (int hops = 0;; ++hops) {
        if (::lstat(end.path.c_str(), &end.info) != 0) {
            end.exists = false;
            if (errno != ENOENT) end.error = errno;
            return end;
        }
        end.exists = true;
        if (!S_ISLNK(end.info.st_mode) || links == TLinksFollowed::None) return end;
        if (links == TLinksFollowed::OwnOrSystem && end.info.st_uid != ::geteuid() && end.info.st_uid != 0) {
            end.anotherUsersLink = true;
            return end;
        }
        if (hops == maxLinks) {
            end.error = ELOOP;
            return end;
        }
        String target(static_cast<std::size_t>(std::max<off_t>(end.info.st_size, 255)) + 1, '\0');
        const ssize_t length = ::readlink(end.path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) == target.size()) {
            end.error = length < 0 ? errno : ENAMETOOLONG;
            return end;
        }
        target.resize(static_cast<std::size_t>(length));
        // The link's own folder, cut at its last slash alone: the name may hold a colon or a backslash.
        end.path = target.starts_with('/') ? target : end.path.substr(0, end.path.rfind('/') + 1) + target;
    }
}
