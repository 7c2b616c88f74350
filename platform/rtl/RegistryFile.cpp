#include "platform/rtl/RegistryFile.h"

#include "platform/rtl/ErrorOutput.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/RegistryText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace rtl::registry {

TUserFolder storeFolder() {
    const String own = GetEnvironmentVariable("QUAYMOR_REGISTRY_DIR");
    if (!own.empty()) return TUserFolder{ExcludeTrailingPathDelimiter(own), {}};
    TUserFolder config = UserBaseFolder("XDG_CONFIG_HOME", ".config");
    if (!config.path.empty()) config.path = IncludeTrailingPathDelimiter(config.path) + "quaymor";
    return config;
}

namespace {

using FileState = UserStore::FileState;

std::int64_t nanoseconds(const timespec& time) { return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; }

FileState stateOf(const struct stat& info) {
    return FileState{true, info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

FileState stateOf(const String& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? stateOf(info) : FileState{};
}

// A file system stamps changes with a coarse clock: a tick of the kernel's (at most 10 ms), or
// whole seconds (2 s on some) where the stamps have no fraction. A file read within that time of
// its last change may change again under the same stamp, so such a read is not trusted, as git
// does not trust a racily clean file: the next use reads the file again.
bool readLongAfterChange(std::int64_t readAt, std::int64_t modified) {
    const std::int64_t tolerance = modified % 1'000'000'000 == 0 ? 2'000'000'000 : 50'000'000;
    return readAt - modified > tolerance;
}

std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

UserStore userStore;
// The refusal last told, so that it is told once for each state of the file.
String refusedFile;
FileState refusedState;
String refusedText;

void readUserStore(const String& file, const TUserFolder& folder) {
    userStore = UserStore{};
    userStore.loaded = true;
    userStore.file = file;
    if (file.empty()) {
        userStore.trusted = true;
        userStore.refusal = "has no folder (" + folder.FaultText() + ")";
        return;
    }
    const std::int64_t readAt = nowNanoseconds();
    // Not blocking: a pipe named as the store must not hold up the program that reads it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        userStore.state = stateOf(file);
        userStore.trusted = !userStore.state.exists || readLongAfterChange(readAt, userStore.state.modified);
        if (error != ENOENT) userStore.refusal = "cannot be read (" + ErrnoMessage(error) + ")";
        return;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        userStore.refusal = "cannot be read (" + ErrnoMessage(errno) + ")";
        return;
    }
    userStore.state = stateOf(info);
    userStore.trusted = readLongAfterChange(readAt, userStore.state.modified);
    const String tooLarge = "is larger than the limit of " + std::to_string(maxStoreBytes) + " bytes";
    if (!S_ISREG(info.st_mode)) {
        userStore.refusal = "is not a plain file";
        return;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxStoreBytes) {
        userStore.refusal = tooLarge;
        return;
    }
    // Room for one byte more than it holds, to tell a file that grew since (up to the limit).
    String text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) {
            if (size > maxStoreBytes) break;
            text.resize(std::min(size * 2, maxStoreBytes + 1));
        }
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            userStore.refusal = "cannot be read (" + ErrnoMessage(errno) + ")";
            return;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    if (size > maxStoreBytes) {
        userStore.refusal = tooLarge;
        return;
    }
    text.resize(size);
    userStore.refusal = parseStore(text, userStore.store);
    if (!userStore.refusal.empty()) userStore.store = Store();
}

} // namespace

String userStoreFile(const TUserFolder& folder) {
    return folder.path.empty() ? String() : IncludeTrailingPathDelimiter(folder.path) + "user-registry.txt";
}

UserStore& currentUserStore() {
    const TUserFolder folder = storeFolder();
    const String file = userStoreFile(folder);
    if (userStore.loaded && userStore.trusted && userStore.file == file &&
        (file.empty() || userStore.state == stateOf(file)))
        return userStore;
    readUserStore(file, folder);
    if (!userStore.refusal.empty() && (refusedFile != file || refusedState != userStore.state || refusedText != userStore.refusal)) {
        refusedFile = file;
        refusedState = userStore.state;
        refusedText = userStore.refusal;
        const String sentence = "The user's settings store " + (file.empty() ? String() : file + " ") +
                                userStore.refusal +
                                ", so it is left unread and unchanged and defaults are used instead.";
        WriteErrorLine(sentence);
    }
    return userStore;
}

void saveUserStore() {
    const String file = userStore.file;
    userStore.loaded = false;
    const String text = storeText(userStore.store);
    if (text.size() > maxStoreBytes)
        throw ERegistryException("Failed to write " + file + ": it would be larger than the limit of " +
                                 std::to_string(maxStoreBytes) + " bytes");
    const String folder = ExtractFileDir(file);
    if (!ForceDirectories(folder)) throw ERegistryException("Failed to write " + file + ": " + folder + ": " + LastErrorMessage());
    // Settings are the user's own: a new store is readable by the user alone.
    if (const TReplaceFailure failure = ReplaceFileContents(file, text, TLinkAtName::WriteThrough, 0600))
        throw ERegistryException("Failed to write " + failure.Reason());
    userStore.state = stateOf(file);
    userStore.trusted = readLongAfterChange(nowNanoseconds(), userStore.state.modified);
    userStore.loaded = true;
}

} // namespace rtl::registry

String TRegistry::StoreFolder() { return rtl::registry::storeFolder().path; }
