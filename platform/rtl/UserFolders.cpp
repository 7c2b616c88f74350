/*
 * Finds a folder by trying sources in order: the variable asked for, then HOME, then the passwd
 * entry of the process's effective user. Each source that fails appends a sentence to the result's
 * fault list, which the functions pass along, and an empty path is the only sign of failure, since
 * faults can accompany a path that was found. The one state kept between calls is the lock-guarded
 * set of sentences already written to standard error.
 */
#include "platform/rtl/UserFolders.h"

#include "platform/rtl/ErrorOutput.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

namespace {

bool absolute(const String& path) { return !path.empty() && path[0] == '/'; }

String notAbsolute(const String& variable, const String& value) {
    return variable + " (\"" + value + "\") is not an absolute path";
}

// The home that the passwd database names for this process's user; "" with a fault when none.
String passwdHome(std::vector<String>& faults) {
    const uid_t user = ::geteuid();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry {};
    passwd* found = nullptr;
    int error = 0;
    // getpwuid_r returns its error instead of setting errno, and ERANGE means the buffer is too
    // small. From 4096 bytes the size doubles at most eight times, to 1 MiB; if that is still too
    // small, ERANGE leaves the loop and is reported as a fault.
    while ((error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    const String who = "user " + std::to_string(user);
    if (error != 0) {
        faults.push_back("the passwd database cannot be read for " + who + " (" + ErrnoMessage(error) + ")");
        return {};
    }
    // A return of zero with a null result means that the lookup worked but the user has no entry.
    if (!found) {
        faults.push_back("the passwd database has no entry for " + who);
        return {};
    }
    // The entry's strings point into the buffer, so the home is copied before the buffer goes.
    const String home = entry.pw_dir ? String(entry.pw_dir) : String();
    if (!absolute(home)) {
        faults.push_back("the passwd database names no home for " + who);
        return {};
    }
    return home;
}

// A value ignored is told on standard error, once in the process's life for each sentence: the
// folders are asked for at every use of the settings store.
void tellIgnored(const String& sentence) {
    static std::mutex toldLock;
    static std::set<String> told;
    {
        // The lock covers only the set; the line is written after it is released.
        const std::lock_guard guard(toldLock);
        if (!told.insert(sentence).second) return;
    }
    WriteErrorLine(sentence);
}

} // namespace

String TUserFolder::FaultText() const {
    String text;
    for (std::size_t i = 0; i < faults.size(); ++i) {
        // The last separator is " and ", so two faults read "A and B" without a comma.
        if (i > 0) text += i + 1 == faults.size() ? " and " : ", ";
        text += faults[i];
    }
    return text;
}

TUserFolder UserHomeFolder() {
    TUserFolder home;
    const String named = GetEnvironmentVariable("HOME");
    if (absolute(named)) {
        home.path = ExcludeTrailingPathDelimiter(named);
        return home;
    }
    home.faults.push_back(named.empty() ? String("HOME is not set") : notAbsolute("HOME", named));
    const String passwd = passwdHome(home.faults);
    // The result then carries both faults, HOME's first and the database's second.
    if (passwd.empty()) return home;
    home.path = ExcludeTrailingPathDelimiter(passwd);
    if (!named.empty())
        tellIgnored(notAbsolute("HOME", named) + ", so it is ignored: the home is " + home.path +
                    ", as the passwd database names it.");
    return home;
}

TUserFolder UserBaseFolder(const String& variable, const String& belowHome) {
    const String named = GetEnvironmentVariable(variable);
    if (absolute(named)) return TUserFolder{ExcludeTrailingPathDelimiter(named), {}};
    TUserFolder home = UserHomeFolder();
    // An empty variable is as good as none: the rules take the default for it.
    if (!named.empty()) home.faults.insert(home.faults.begin(), notAbsolute(variable, named));
    // Nothing is written to standard error here; the caller has to look at the faults.
    if (home.path.empty()) return home;
    home.path = IncludeTrailingPathDelimiter(home.path) + belowHome;
    if (!named.empty())
        tellIgnored(notAbsolute(variable, named) + ", so it is ignored: the folder is " + home.path + ".");
    return home;
}
