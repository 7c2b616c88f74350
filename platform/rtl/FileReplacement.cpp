#include "platform/rtl/FileReplacement.h"

#include "platform/rtl/SymbolicLinks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>
#include <string_view>
#include <vector>

namespace {

// Which links a replacement follows: only the user's own (or the system's) say where this user's
// file lives.
TLinksFollowed followed(TLinkAtName links) {
    return links == TLinkAtName::WriteThrough ? TLinksFollowed::OwnOrSystem : TLinksFollowed::None;
}

// A temporary file is named "." + the file's name + "." + this many of `suffixDigits`.
constexpr std::size_t suffixLength = 8;
constexpr std::string_view suffixDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

// The longest name the folder takes (255 bytes on the usual file systems).
std::size_t nameLimit(const String& folder) {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// What the temporary names for `target` begin with: "." + its name + ".", the name cut (at the
// start of a character) where the whole would not leave the suffix room in the folder's limit,
// so that a file whose name is at the limit can be replaced too.
String temporaryStem(const String& target) {
    const String name = ExtractFileName(target);
    const std::size_t limit = nameLimit(ExtractFilePath(target));
    const std::size_t room = limit > suffixLength + 2 ? limit - suffixLength - 2 : 0;
    std::size_t kept = std::min(room, name.size());
    while (kept > 0 && kept < name.size() && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
    return "." + name.substr(0, kept) + ".";
}

// A fresh name for the temporary file: hidden, beside the file it will replace.
String temporaryName(const String& target) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    String suffix(suffixLength, '0');
    for (char& c : suffix) c = suffixDigits[generator() % suffixDigits.size()];
    return ExtractFilePath(target) + temporaryStem(target) + suffix;
}

bool isTemporaryName(std::string_view name, std::string_view stem) {
    return name.size() == stem.size() + suffixLength && name.starts_with(stem) &&
           name.substr(stem.size()).find_first_not_of(suffixDigits) == std::string_view::npos;
}

// What `info` describes when it is not a regular file, in words for a reason.
String notARegularFile(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? ErrnoMessage(EISDIR) : String("not a regular file");
}

} // namespace

TFileReplacement::TFileReplacement(const String& path, TLinkAtName links, unsigned mode) {
    const TLinkEnd end = FollowLinks(NormalizePath(path), followed(links));
    target_ = end.path;
    if (end.anotherUsersLink) {
        failure_ = {TReplaceStep::Open, target_, "a symbolic link of another user, which is not followed", EPERM};
        return;
    }
    if (end.error != 0) {
        fail(TReplaceStep::Open, end.error == ELOOP ? NormalizePath(path) : target_, end.error);
        return;
    }
    const struct stat& info = end.info;
    const bool replacesAFile = end.exists && S_ISREG(info.st_mode);
    if (end.exists && !replacesAFile && !S_ISLNK(info.st_mode)) {
        failure_ = {TReplaceStep::Open, target_, notARegularFile(info), S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
        return;
    }
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = temporaryName(target_);
        // A file that replaces another is no more open than either until it takes the old mode.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                     replacesAFile ? 0600 : static_cast<mode_t>(mode));
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        fail(TReplaceStep::Open, target_, error);
        return;
    }
    if (replacesAFile) {
        // Only root may give a file to another user; anyone else's new file stays its own. The
        // permissions carry over, not the set-id bits: those belonged to the old content.
        if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
            [[maybe_unused]] const int owned = ::fchown(fd_, info.st_uid, info.st_gid);
        }
        if (::fchmod(fd_, info.st_mode & 0777) != 0) {
            fail(TReplaceStep::Open, target_, errno);
            removeTemporary();
        }
    }
}

TFileReplacement::~TFileReplacement() {
    if (!committed_) removeTemporary();
}

void TFileReplacement::fail(TReplaceStep step, const String& file, int error) {
    failure_ = {step, file, ErrnoMessage(error), error};
}

void TFileReplacement::removeTemporary() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool TFileReplacement::Write(const void* data, std::size_t size) {
    if (failure_ || committed_ || fd_ < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            fail(TReplaceStep::Write, target_, written < 0 ? errno : ENOSPC);
            removeTemporary();
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool TFileReplacement::Commit() {
    if (failure_ || committed_ || fd_ < 0) return false;
    // A write error the disk reports late comes at the flush or at the close.
    if (::fsync(fd_) != 0) {
        fail(TReplaceStep::Write, target_, errno);
        removeTemporary();
        return false;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail(TReplaceStep::Write, target_, errno);
        removeTemporary();
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail(TReplaceStep::Replace, target_, errno);
        removeTemporary();
        return false;
    }
    committed_ = true;
    // The rename is an entry of the folder: flushed with it. A file system that cannot flush a
    // folder (EINVAL) keeps its entries by other means.
    const String folder = ExtractFileDir(target_);
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int flushed = directory < 0 ? -1 : ::fsync(directory);
    const int error = errno;
    if (directory >= 0) ::close(directory);
    if (flushed != 0 && error != EINVAL) {
        fail(TReplaceStep::Replace, folder, error);
        return false;
    }
    return true;
}

TReplaceFailure ReplaceFileContents(const String& path, std::string_view contents, TLinkAtName links, unsigned mode) {
    TFileReplacement replacement(path, links, mode);
    if (replacement.Write(contents.data(), contents.size())) replacement.Commit();
    return replacement.Failure();
}

void SaveFileContents(const String& fileName, std::string_view contents) {
    const TReplaceFailure failure = ReplaceFileContents(fileName, contents, TLinkAtName::WriteThrough);
    if (!failure) return;
    const String named = "\"" + ExpandFileName(failure.file) + "\". " + failure.words;
    if (failure.step == TReplaceStep::Open) throw EFCreateError("Cannot create file " + named);
    throw EWriteError("Cannot write file " + named);
}

int RemoveLeftoverReplacements(const String& path, TLinkAtName links) {
    // Where a replacement of the file leaves its temporaries: beside the file its links end at when
    // it writes through them, beside the name when it replaces the link.
    const TLinkEnd end = FollowLinks(NormalizePath(path), followed(links));
    if (links == TLinkAtName::WriteThrough && !end.Reached()) return 0;
    const String& target = end.path;
    // Without its final separator, which would have the link at its name followed.
    const String folder = ExtractFileDir(target);
    const String stem = temporaryStem(target);
    // A replacement that writes through links reaches the folder as the system resolves it; one
    // that replaces a link never looks through a link at the folder's name: what lies there may be
    // another process's (two folders linking to one).
    const int noFollow = links == TLinkAtName::WriteThrough ? 0 : O_NOFOLLOW;
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | noFollow | O_CLOEXEC);
    if (directory < 0) return 0;
    DIR* entries = ::fdopendir(directory);
    if (!entries) {
        ::close(directory);
        return 0;
    }
    std::vector<String> names;
    while (const dirent* entry = ::readdir(entries))
        if (isTemporaryName(entry->d_name, stem)) names.emplace_back(entry->d_name);
    int removed = 0;
    for (const String& name : names) {
        struct stat info {};
        // Only what a replacement makes: a regular file of this user's, with no other name. A link
        // is never followed, nor removed; unlinkat removes a name, never what a link leads to.
        if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || info.st_nlink != 1)
            continue;
        if (::unlinkat(directory, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(entries);
    return removed;
}
