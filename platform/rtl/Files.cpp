// Files, folders, paths and process information.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>

#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/SymbolicLinks.h"
#include "platform/rtl/SysUtils.h"

// ---- Paths

String NormalizePath(const String& path) {
    String out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace {

bool hasDrive(const String& path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Index just after the last separator (or drive colon), 0 when none.
std::size_t nameStart(const String& path) {
    const std::size_t at = path.find_last_of("/\\:");
    return at == String::npos ? 0 : at + 1;
}

struct stat* statOf(const String& path, struct stat& info) {
    return ::stat(NormalizePath(path).c_str(), &info) == 0 ? &info : nullptr;
}

} // namespace

String ExtractFilePath(const String& fileName) { return NormalizePath(fileName.substr(0, nameStart(fileName))); }

String ExtractFileDir(const String& fileName) {
    String dir = ExtractFilePath(fileName);
    if (dir.size() > 1 && dir.back() == '/' && !(dir.size() == 3 && hasDrive(dir))) dir.pop_back();
    return dir;
}

String ExtractFileName(const String& fileName) { return fileName.substr(nameStart(fileName)); }

String ExtractFileExt(const String& fileName) {
    const std::size_t at = fileName.find_last_of(".\\/:");
    if (at == String::npos || fileName[at] != '.') return {};
    return fileName.substr(at);
}

String ExtractFileDrive(const String& fileName) { return hasDrive(fileName) ? fileName.substr(0, 2) : String(); }

String ChangeFileExt(const String& fileName, const String& extension) {
    const std::size_t at = fileName.find_last_of(".\\/:");
    if (at == String::npos || fileName[at] != '.') return fileName + extension;
    return fileName.substr(0, at) + extension;
}

String IncludeTrailingPathDelimiter(const String& path) {
    String out = NormalizePath(path);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

String ExcludeTrailingPathDelimiter(const String& path) {
    String out = NormalizePath(path);
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

bool IsPathDelimiter(const String& s, int index) {
    return index >= 1 && static_cast<std::size_t>(index) <= s.size() &&
           (s[static_cast<std::size_t>(index - 1)] == '/' || s[static_cast<std::size_t>(index - 1)] == '\\');
}

String GetCurrentDir() {
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return String(buffer.data());
}

bool SetCurrentDir(const String& directory) { return ::chdir(NormalizePath(directory).c_str()) == 0; }

String ExpandFileName(const String& fileName) {
    String path = NormalizePath(fileName);
    // A drive letter means the root of this file system.
    if (hasDrive(path)) path = path.substr(2);
    if (path.empty() || path[0] != '/') path = IncludeTrailingPathDelimiter(GetCurrentDir()) + path;
    std::vector<String> parts;
    for (const String& part : SplitString(path, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    String out;
    for (const String& part : parts) out += "/" + part;
    if (out.empty() || (path.size() > 1 && path.back() == '/')) out += '/';
    return out;
}

String GetTempDir() {
    const char* tmp = std::getenv("TMPDIR");
    return IncludeTrailingPathDelimiter(tmp && *tmp ? tmp : "/tmp");
}

// ---- Files and folders

bool FileExists(const String& fileName) {
    struct stat info {};
    return statOf(fileName, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const String& directory) {
    struct stat info {};
    return statOf(directory, info) && S_ISDIR(info.st_mode);
}

namespace {

bool makeFolder(const String& directory, mode_t mode) {
    if (::mkdir(NormalizePath(directory).c_str(), mode) == 0) return true;
    SetLastErrorFromErrno(errno);
    return false;
}

// The folder and the missing ones above it, each made with `mode` (less the umask); folders that
// exist keep theirs. The folder itself is tried first and the ones above only when missing, so
// that the last error is the system's reason for the folder asked ("Not a directory" below a
// file), or for the folder above it that could not be made.
bool forceFolders(const String& directory, mode_t mode) {
    const String path = ExcludeTrailingPathDelimiter(NormalizePath(directory));
    if (path.empty()) {
        SetLastErrorFromErrno(ENOENT);
        return false;
    }
    if (DirectoryExists(path)) return true;
    if (::mkdir(path.c_str(), mode) == 0) return true;
    int error = errno;
    if (error == ENOENT) {
        const String parent = ExtractFileDir(path);
        if (parent.empty() || parent == path || !forceFolders(parent, mode)) return false;
        if (::mkdir(path.c_str(), mode) == 0) return true;
        error = errno;
    }
    // Made meanwhile by another: there, as asked.
    if (error == EEXIST && DirectoryExists(path)) return true;
    SetLastErrorFromErrno(error);
    return false;
}

} // namespace

bool CreateDir(const String& directory) { return makeFolder(directory, 0777); }

bool ForceDirectories(const String& directory) { return forceFolders(directory, 0777); }

bool ForcePrivateDirectories(const String& directory) { return forceFolders(directory, 0700); }

bool CreatePrivateFile(const String& fileName) {
    // A link that leads to no file yet: whoever opens the name makes the file it leads to, which is
    // made private here first. A file there is left as it is; a loop of links, or a link that cannot
    // be read, is left to fail when the name is opened.
    const TLinkEnd end = FollowLinks(NormalizePath(fileName), TLinksFollowed::Any);
    if (end.exists) return true;
    const int fd = ::open(end.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Made meanwhile by another: there, and not this one's to change.
        if (errno == EEXIST) return true;
        SetLastErrorFromErrno(errno);
        return false;
    }
    // The umask may have taken the user's own permissions away too: they are given back.
    const bool set = ::fchmod(fd, 0600) == 0;
    const int error = errno;
    ::close(fd);
    if (!set) SetLastErrorFromErrno(error);
    return set;
}

bool DeleteFile(const String& fileName) {
    if (DirectoryExists(fileName)) {
        SetLastErrorFromErrno(EISDIR);
        return false;
    }
    if (::unlink(NormalizePath(fileName).c_str()) == 0) return true;
    SetLastErrorFromErrno(errno);
    return false;
}

bool RemoveDir(const String& directory) {
    // A symbolic link to a folder goes as the link, as the host removes a folder link.
    const String path = ExcludeTrailingPathDelimiter(NormalizePath(directory));
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && DirectoryExists(path)) {
        if (::unlink(path.c_str()) == 0) return true;
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (::rmdir(NormalizePath(directory).c_str()) == 0) return true;
    SetLastErrorFromErrno(errno);
    return false;
}

bool RenameFile(const String& oldName, const String& newName) {
    // The host refuses to replace an existing target.
    if (FileExists(newName) || DirectoryExists(newName)) {
        SetLastErrorFromErrno(EEXIST);
        return false;
    }
    if (::rename(NormalizePath(oldName).c_str(), NormalizePath(newName).c_str()) == 0) return true;
    SetLastErrorFromErrno(errno);
    return false;
}

bool CopyFile(const String& existingFileName, const String& newFileName, bool failIfExists) {
    if (failIfExists && FileExists(newFileName)) {
        SetLastErrorFromErrno(EEXIST);
        return false;
    }
    const int in = ::open(NormalizePath(existingFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // The copy replaces the target whole once it is complete: never a cut copy in its place.
    TFileReplacement out(newFileName, TLinkAtName::WriteThrough);
    int readError = 0;
    char buffer[65536];
    while (!out.Failure()) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        out.Write(buffer, static_cast<std::size_t>(n));
    }
    ::close(in);
    if (readError == 0 && out.Commit()) return true;
    SetLastErrorFromErrno(readError != 0 ? readError : out.Failure().error);
    return false;
}

std::int64_t FileSize(const String& fileName) {
    struct stat info {};
    return statOf(fileName, info) ? static_cast<std::int64_t>(info.st_size) : -1;
}

namespace {

int attributesOf(const String& name, const struct stat& info, bool symlink) {
    int attr = 0;
    if (S_ISDIR(info.st_mode)) attr |= faDirectory;
    else attr |= faArchive;
    if ((info.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
    const String base = ExtractFileName(name);
    if (base.size() > 1 && base[0] == '.' && base != "..") attr |= faHidden;
    if (symlink) attr |= faSymLink;
    return attr;
}

TDateTime localDateTimeOf(std::time_t when) {
    return UnixToDateTime(static_cast<std::int64_t>(when) + LocalTimeOffsetMinutes(when) * 60);
}

// The host's packed date-time: date in the high word, time (2-second steps) in the low word.
int packedTime(TDateTime value) {
    int year, month, day, hour, minute, second, ms;
    DecodeDateTime(value, year, month, day, hour, minute, second, ms);
    if (year < 1980) return 0;
    const int date = ((year - 1980) << 9) | (month << 5) | day;
    const int time = (hour << 11) | (minute << 5) | (second / 2);
    return static_cast<int>((static_cast<unsigned>(date) << 16) | static_cast<unsigned>(time));
}

} // namespace

int FileGetAttr(const String& fileName) {
    const String path = ExcludeTrailingPathDelimiter(NormalizePath(fileName));
    struct stat info {};
    struct stat link {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    const bool symlink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    return attributesOf(path, info, symlink);
}

int FileSetAttr(const String& fileName, int attr) {
    struct stat info {};
    const String path = NormalizePath(fileName);
    if (::stat(path.c_str(), &info) != 0) return static_cast<int>(ErrorCodeFromErrno(errno));
    mode_t mode = info.st_mode & 07777;
    if (attr & faReadOnly) mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else mode |= S_IWUSR;
    return ::chmod(path.c_str(), mode) == 0 ? 0 : static_cast<int>(ErrorCodeFromErrno(errno));
}

TDateTime FileAge(const String& fileName) {
    struct stat info {};
    if (!statOf(fileName, info)) return -1;
    return localDateTimeOf(info.st_mtime);
}

bool MatchesMask(const String& fileName, const String& mask) {
    // Iterative wildcard match with backtracking to the last '*'.
    std::size_t n = 0, m = 0, starM = String::npos, starN = 0;
    const auto same = [](char a, char b) {
        const auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        return up(a) == up(b);
    };
    while (n < fileName.size()) {
        if (m < mask.size() && (mask[m] == '?' || same(mask[m], fileName[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != String::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // The host's "*.*" matches names without a dot too.
    return m == mask.size() || mask.substr(m) == ".*";
}

namespace {

constexpr int kNoMoreFiles = 18;  // the host's "no more files"

bool fillSearchRec(TSearchRec& rec) {
    while (!rec.pending.empty()) {
        const String name = rec.pending.back();
        rec.pending.pop_back();
        const String full = rec.folder + name;
        struct stat info {};
        struct stat link {};
        if (::stat(full.c_str(), &info) != 0) continue;
        const bool symlink = ::lstat(full.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        const int attr = attributesOf(full, info, symlink);
        // Ordinary files always match; special kinds only when asked for.
        if ((attr & rec.ExcludeAttr) != 0) continue;
        rec.Name = name;
        rec.Attr = attr;
        rec.Size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::int64_t>(info.st_size);
        rec.TimeStamp = localDateTimeOf(info.st_mtime);
        rec.Time = packedTime(rec.TimeStamp);
        rec.FindData.dwFileAttributes = attr;
        rec.FindData.nFileSizeHigh = static_cast<std::uint32_t>(static_cast<std::uint64_t>(rec.Size) >> 32);
        rec.FindData.nFileSizeLow = static_cast<std::uint32_t>(rec.Size);
        rec.FindData.ftLastWriteTime = rec.TimeStamp;
        rec.FindData.cFileName = name;
        return true;
    }
    return false;
}

} // namespace

int FindFirst(const String& path, int attr, TSearchRec& rec) {
    rec = TSearchRec{};
    const String normalized = NormalizePath(path);
    rec.folder = ExtractFilePath(normalized);
    const String mask = ExtractFileName(normalized);
    rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    DIR* dir = ::opendir(rec.folder.empty() ? "." : rec.folder.c_str());
    if (!dir) return static_cast<int>(ErrorCodeFromErrno(errno ? errno : ENOENT));
    std::vector<String> names;
    while (const dirent* entry = ::readdir(dir)) {
        const String name = entry->d_name;
        if (MatchesMask(name, mask.empty() ? String("*") : mask)) names.push_back(name);
    }
    ::closedir(dir);
    // Sorted for a stable order; `pending` is consumed from the back.
    std::sort(names.begin(), names.end(), [](const String& a, const String& b) { return b < a; });
    rec.pending = std::move(names);
    return fillSearchRec(rec) ? 0 : kNoMoreFiles;
}

int FindNext(TSearchRec& rec) { return fillSearchRec(rec) ? 0 : kNoMoreFiles; }

void FindClose(TSearchRec& rec) {
    rec.pending.clear();
    rec.folder.clear();
}

TFindHandle FindFirstFile(const String& path, TWin32FindData& data) {
    auto search = std::make_unique<TSearchRec>();
    if (FindFirst(path, faAnyFile, *search) != 0) return nullptr;
    data = search->FindData;
    return search.release();
}

bool FindNextFile(TFindHandle handle, TWin32FindData& data) {
    if (!handle || FindNext(*handle) != 0) return false;
    data = handle->FindData;
    return true;
}

void FindCloseFile(TFindHandle handle) { delete handle; }

// Debian keeps the system's shared libraries in the multiarch folder below /usr/lib.
String GetSystemDirectory() {
#if defined(__x86_64__)
    return "/usr/lib/x86_64-linux-gnu";
#elif defined(__aarch64__)
    return "/usr/lib/aarch64-linux-gnu";
#else
    return "/usr/lib";
#endif
}

String FindFileIgnoringCase(const String& path) {
    const String normalized = NormalizePath(path);
    if (FileExists(normalized) || DirectoryExists(normalized)) return normalized;
    const bool absolute = !normalized.empty() && normalized[0] == '/';
    String current = absolute ? "/" : "";
    const std::vector<String> parts = SplitString(normalized, "/");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const String& part = parts[i];
        if (part.empty()) continue;
        const String candidate = current + part;
        if (part == "." || part == ".." || FileExists(candidate) || DirectoryExists(candidate)) {
            current = candidate;
        } else {
            DIR* dir = ::opendir(current.empty() ? "." : current.c_str());
            if (!dir) return {};
            String found;
            while (const dirent* entry = ::readdir(dir)) {
                if (AnsiSameText(entry->d_name, part)) {
                    found = entry->d_name;
                    break;
                }
            }
            ::closedir(dir);
            if (found.empty()) return {};
            current += found;
        }
        if (i + 1 < parts.size()) current += '/';
    }
    return current;
}

// ---- Process

namespace {

std::mutex processLock;
std::vector<String> commandLine;
std::mt19937 generator(0x5EED);

String executablePath() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? String(buffer.data(), static_cast<std::size_t>(n)) : String();
}

thread_local std::uint32_t lastError = 0;
// The errno value that lastError came from; 0 when it was set by its host number.
thread_local int lastErrno = 0;

} // namespace

void InitCommandLine(int argc, char** argv) {
    std::lock_guard guard(processLock);
    commandLine.clear();
    for (int i = 0; i < argc; ++i) commandLine.emplace_back(argv[i] ? argv[i] : "");
}

int ParamCount() {
    std::lock_guard guard(processLock);
    return commandLine.empty() ? 0 : static_cast<int>(commandLine.size()) - 1;
}

String ParamStr(int index) {
    if (index == 0) return executablePath();
    std::lock_guard guard(processLock);
    if (index < 0 || static_cast<std::size_t>(index) >= commandLine.size()) return {};
    return commandLine[static_cast<std::size_t>(index)];
}

String ExecutableFolder() { return ExtractFilePath(executablePath()); }

String GetEnvironmentVariable(const String& name) {
    const char* value = std::getenv(name.c_str());
    return value ? String(value) : String();
}

String MachineIdentity() {
    String identity;
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char id[64];
        const ssize_t read = ::read(fd, id, sizeof id);
        ::close(fd);
        if (read > 0)
            identity = Trim(String(id, static_cast<std::size_t>(read)));
        if (!identity.empty())
            break;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        identity += String(identity.empty() ? "" : " ") + host;
    return identity;
}

void Randomize() {
    std::random_device device;
    RandSeed(device());
}

void RandSeed(std::uint32_t seed) {
    std::lock_guard guard(processLock);
    generator.seed(seed);
}

int Random(int range) {
    if (range <= 0) return 0;
    std::lock_guard guard(processLock);
    return std::uniform_int_distribution<int>(0, range - 1)(generator);
}

double Random() {
    std::lock_guard guard(processLock);
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

std::uint32_t GetLastError() { return lastError; }
void SetLastError(std::uint32_t code) {
    lastError = code;
    lastErrno = 0;
}

std::uint32_t ErrorCodeFromErrno(int errnoValue) {
    switch (errnoValue) {
    case 0: return 0;
    case ENOENT: return 2;                 // file not found
    case ENOTDIR: return 3;                // path not found
    case EMFILE: case ENFILE: return 4;    // too many open files
    case EACCES: case EPERM: case EISDIR: case EROFS: return 5;  // access denied
    case EBADF: return 6;                  // invalid handle
    case ENOMEM: return 8;                 // not enough memory
    case EXDEV: return 17;                 // not same device
    case EIO: return 1117;                 // I/O device error
    case EBUSY: case ETXTBSY: return 32;   // sharing violation
    case ENODEV: case ENXIO: return 21;    // not ready
    case EOPNOTSUPP: return 50;            // not supported
    case EEXIST: return 80;                // file exists
    case EINVAL: return 87;                // invalid parameter
    case ENOSPC: return 112;               // disk full
    case ENAMETOOLONG: return 206;         // file name too long
    case ENOTEMPTY: return 145;            // folder not empty
    case ETIMEDOUT: return 1460;           // timeout
    case EADDRINUSE: return 10048;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: return 31;                    // general failure
    }
}

namespace {

// The errno value that a host error number stands for, so that its words are the system's; the
// inverse of ErrorCodeFromErrno where that gives the number, the nearest errno elsewhere. -1 for
// a number this table does not know.
int errnoOfCode(int code) {
    switch (code) {
    case 0: return 0;
    case 1: return ENOSYS;           // incorrect function
    case 2: return ENOENT;           // file not found
    case 3: return ENOTDIR;          // path not found
    case 4: return EMFILE;           // too many open files
    case 5: return EACCES;           // access denied
    case 6: return EBADF;            // invalid handle
    case 8: return ENOMEM;           // not enough memory
    case 17: return EXDEV;           // not same device
    case 21: return ENODEV;          // not ready
    case 31: return EIO;             // general failure
    case 32: return EBUSY;           // sharing violation
    case 50: return EOPNOTSUPP;      // not supported
    case 80: case 183: return EEXIST;  // file exists, already exists
    case 87: case 123: return EINVAL;  // invalid parameter, invalid name
    case 112: return ENOSPC;         // disk full
    case 121: case 1121: return ETIME;  // semaphore timeout, counter timeout
    case 145: return ENOTEMPTY;      // folder not empty
    case 206: return ENAMETOOLONG;   // file name too long
    case 995: return ECANCELED;      // operation aborted
    case 996: return EAGAIN;         // overlapped I/O incomplete
    case 997: return EINPROGRESS;    // overlapped I/O pending
    case 1117: return EIO;           // I/O device error
    case 1460: case 10060: return ETIMEDOUT;
    case 10048: return EADDRINUSE;
    case 10053: return ECONNABORTED;
    case 10054: return ECONNRESET;
    case 10061: return ECONNREFUSED;
    case 10065: return EHOSTUNREACH;
    default: return -1;
    }
}

} // namespace

String SysErrorMessage(int code) {
    const int errnoValue = errnoOfCode(code);
    return errnoValue < 0 ? "Unknown error " + IntToStr(code) : ErrnoMessage(errnoValue);
}

String ErrnoMessage(int errnoValue) {
    char buffer[256];
    // The GNU strerror_r: thread-safe, and the words are in `buffer` or a static text.
    return strerror_r(errnoValue, buffer, sizeof buffer);
}

String LastErrorMessage() {
    return lastErrno != 0 ? ErrnoMessage(lastErrno) : SysErrorMessage(static_cast<int>(lastError));
}

void SetLastErrorFromErrno(int errnoValue) {
    lastError = ErrorCodeFromErrno(errnoValue);
    lastErrno = errnoValue;
}

void RaiseLastOSError(int code) {
    if (code == 0) throw EOSError("A call to an OS function failed");
    throw EOSError("System Error.  Code: " + IntToStr(code) + ".\n" + SysErrorMessage(code));
}

void RaiseLastOSError() {
    const std::uint32_t code = GetLastError();
    if (code == 0) RaiseLastOSError(0);
    throw EOSError("System Error.  Code: " + IntToStr(static_cast<int>(code)) + ".\n" + LastErrorMessage());
}
