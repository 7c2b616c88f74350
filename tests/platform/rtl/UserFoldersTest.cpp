// The user's folders as the desktop's base directory rules name them: a relative XDG_* value is
// ignored, HOME counts when absolute, else the passwd database's home (read here with getent);
// what was wrong with each variable is named, and a value ignored is told once on standard error.
// The registry's store follows the same rules.

#include "platform/rtl/Registry.h"
#include "platform/rtl/UserFolders.h"
#include "tests/support/PasswdHome.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The variables given for one case, the others of these names unset; the old values come back.
class Environment {
public:
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ~Environment() {
        for (const auto& [name, value] : saved_)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

constexpr std::nullopt_t unset = std::nullopt;

TEST(UserFolders, RelativeValuesAreIgnoredAndAMissingHomeIsThePasswdDatabases) {
    const std::string home = testing_support::passwdHome(::geteuid());
    ASSERT_FALSE(home.empty()) << "the test's user has a passwd entry";
    struct Case {
        std::optional<std::string> data;
        std::optional<std::string> home;
        std::string folder;
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {unset, "/h", "/h/.local/share", {}},
        {"/x/", "/h", "/x", {}},
        {"", "/h", "/h/.local/share", {}},
        {"data", "/h", "/h/.local/share", {"XDG_DATA_HOME (\"data\") is not an absolute path"}},
        {unset, "relhome", home + "/.local/share", {"HOME (\"relhome\") is not an absolute path"}},
        {unset, unset, home + "/.local/share", {"HOME is not set"}},
        {unset, "", home + "/.local/share", {"HOME is not set"}},
        {"./data", unset, home + "/.local/share",
         {"XDG_DATA_HOME (\"./data\") is not an absolute path", "HOME is not set"}},
    };
    for (const Case& c : cases) {
        const Environment environment({{"XDG_DATA_HOME", c.data}, {"HOME", c.home}});
        const TUserFolder folder = UserBaseFolder("XDG_DATA_HOME", ".local/share");
        const std::string shown = c.data.value_or("(unset)") + ", " + c.home.value_or("(unset)");
        EXPECT_EQ(folder.path, c.folder) << shown;
        EXPECT_EQ(std::vector<std::string>(folder.faults.begin(), folder.faults.end()), c.faults) << shown;
    }
    const Environment relative({{"XDG_DATA_HOME", "a"}, {"HOME", "b"}});
    EXPECT_EQ(UserBaseFolder("XDG_DATA_HOME", ".local/share").FaultText(),
              "XDG_DATA_HOME (\"a\") is not an absolute path and HOME (\"b\") is not an absolute path");
}

// The user's store lies in $XDG_CONFIG_HOME/quaymor only where that is absolute.
TEST(UserFolders, TheRegistryStoreIgnoresARelativeConfigFolder) {
    const std::string home = testing_support::passwdHome(::geteuid());
    const Environment relative(
        {{"QUAYMOR_REGISTRY_DIR", unset}, {"XDG_CONFIG_HOME", "config"}, {"HOME", "/home/ann"}});
    EXPECT_EQ(TRegistry::StoreFolder(), "/home/ann/.config/quaymor");
    const Environment absolute({{"XDG_CONFIG_HOME", "/etc/xdg-ann"}, {"HOME", unset}});
    EXPECT_EQ(TRegistry::StoreFolder(), "/etc/xdg-ann/quaymor");
    const Environment none({{"XDG_CONFIG_HOME", unset}, {"HOME", "home"}});
    EXPECT_EQ(TRegistry::StoreFolder(), home + "/.config/quaymor");
}

// What a child process running `action` wrote on standard error (a pipe), and its exit status
// (`action`'s result; -1 when it did not end by itself).
struct ChildRun {
    int status = -1;
    std::string errors;
};
ChildRun runInChild(const std::function<int()>& action) {
    ChildRun run;
    int pipe[2];
    if (::pipe(pipe) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 2);
        const int status = action();
        std::fflush(stderr);
        ::_exit(status);
    }
    ::close(pipe[1]);
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        run.errors.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

// A relative value ignored while a folder is found all the same is told on standard error, once
// however often the folders are asked for (the settings store asks at every use), naming the
// variable, its value and the folder taken instead; an absolute or empty value is not told. The
// values are the test's own, so that no other case has told them in this process before.
TEST(UserFolders, ARelativeValueIgnoredIsToldOnceWithTheFolderTakenInstead) {
    const std::string home = testing_support::passwdHome(::geteuid());
    ASSERT_FALSE(home.empty()) << "the test's user has a passwd entry";
    struct Case {
        std::optional<std::string> data;
        std::optional<std::string> home;
        std::string told;
    };
    const Case cases[] = {
        {"data-told", "/home/ann",
         "XDG_DATA_HOME (\"data-told\") is not an absolute path, so it is ignored: the folder is "
         "/home/ann/.local/share.\n"},
        {unset, "home-told",
         "HOME (\"home-told\") is not an absolute path, so it is ignored: the home is " + home +
             ", as the passwd database names it.\n"},
        {"./both-told", "both-home-told",
         "HOME (\"both-home-told\") is not an absolute path, so it is ignored: the home is " + home +
             ", as the passwd database names it.\nXDG_DATA_HOME (\"./both-told\") is not an absolute path, so it is "
             "ignored: the folder is " + home + "/.local/share.\n"},
        {"/data", "home-unused", ""},
        {"", "/home/ann", ""},
        {unset, unset, ""},
    };
    for (const Case& c : cases) {
        const Environment environment({{"XDG_DATA_HOME", c.data}, {"HOME", c.home}});
        EXPECT_EQ(runInChild([] {
                      for (int use = 0; use < 3; ++use)
                          UserBaseFolder("XDG_DATA_HOME", ".local/share");
                      return 0;
                  }).errors,
                  c.told)
            << c.data.value_or("(unset)") << ", " << c.home.value_or("(unset)");
    }
    // The settings store's folder, asked for at each use of the registry.
    const Environment store({{"QUAYMOR_REGISTRY_DIR", unset}, {"XDG_CONFIG_HOME", "config-told"}, {"HOME", "/home/ann"}});
    EXPECT_EQ(runInChild([] {
                  for (int use = 0; use < 3; ++use)
                      TRegistry::StoreFolder();
                  return 0;
              }).errors,
              "XDG_CONFIG_HOME (\"config-told\") is not an absolute path, so it is ignored: the folder is "
              "/home/ann/.config.\n");
}

// A user without an entry in the passwd database and without HOME has no folders: each wrong
// variable and the missing entry are named. The registry then reads as empty, changes nothing, and
// says why on standard error (a child process of that user, which only root can become).
TEST(UserFolders, AUserWithoutHomeHasNoFoldersAndIsToldWhy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming a user without a passwd entry needs root";
    constexpr uid_t stranger = 54321;
    ASSERT_TRUE(testing_support::passwdHome(stranger).empty()) << "user " << stranger << " has a passwd entry here";
    const ChildRun run = runInChild([] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(stranger, stranger, stranger) != 0 ||
            ::setresuid(stranger, stranger, stranger) != 0)
            return 1;
        ::unsetenv("HOME");
        ::unsetenv("QUAYMOR_REGISTRY_DIR");
        ::setenv("XDG_CONFIG_HOME", "rel", 1);
        const TUserFolder folder = UserBaseFolder("XDG_CONFIG_HOME", ".config");
        if (!folder.path.empty() ||
            folder.FaultText() != "XDG_CONFIG_HOME (\"rel\") is not an absolute path, HOME is not set and the "
                                  "passwd database has no entry for user 54321")
            return 2;
        if (!TRegistry::StoreFolder().empty())
            return 3;
        TRegistry registry;
        if (registry.OpenKey("\\Software\\Station", true))
            return 4;
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "The user's settings store has no folder (XDG_CONFIG_HOME (\"rel\") is not an absolute path, "
                          "HOME is not set and the passwd database has no entry for user 54321), so it is left "
                          "unread and unchanged and defaults are used instead.\n");
}

} // namespace
