// The desktop tests' commands (xprop, xdotool, curl, sqlite3) are split into words without a
// shell where the shell would only split them: the words must be the shell's own, which /bin/sh
// tells here for every line; a line the shell would do more with goes to the shell.

#include "tests/support/BoundedCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::plainShellWords;
using testing_support::runBounded;

// The words /bin/sh makes of `line`: printf puts each argument on a line of its own.
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    // A line with shell syntax goes to /bin/sh whole, which then makes the words itself.
    const testing_support::CommandResult said =
        runBounded("/bin/sh -c 'printf \"%s\\n\" \"$@\"' sh " + line + " | cat", {}, std::chrono::seconds(30));
    std::istringstream lines(said.output);
    for (std::string word; std::getline(lines, word);) words.push_back(word);
    return words;
}

TEST(BoundedCommand, PlainLinesSplitIntoTheWordsTheShellMakes) {
    const char* lines[] = {
        "xprop -id 0x400007 WM_STATE",
        "  xdotool   key\tctrl+a  ctrl+c ",
        "xdotool search --sync --onlyvisible --name '^AIS Quaymor 1.5.1$'",
        "xdotool type -- 'it'\"s\"",
        "sqlite3 -batch '/tmp/a b/params.db' \"SELECT PORT FROM netconfig WHERE NAME='UDP_CONFIG'\"",
        "xprop -id 1 -notype -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON",
        "curl -s -m 300 http://127.0.0.1:8080/",
        "echo '' end",
    };
    for (const std::string line : lines) {
        const auto words = plainShellWords(line);
        ASSERT_TRUE(words.has_value()) << line;
        EXPECT_EQ(*words, shellWords(line)) << line;
    }
}

TEST(BoundedCommand, LinesTheShellWouldDoMoreWithAreLeftToTheShell) {
    const char* lines[] = {
        "xprop -root | grep ACTIVE", "sqlite3 db < script.sql", "echo $HOME",   "echo \"$HOME\"",
        "echo `id`",                 "echo a; echo b",          "echo *.db",    "DISPLAY=:1 xprop -root",
        "echo a\\ b",                "echo 'unclosed",          "echo ~",       "true && false",
        "",
    };
    for (const std::string line : lines) EXPECT_FALSE(plainShellWords(line).has_value()) << line;
}

TEST(BoundedCommand, TellsTheOutputAndTheStatusAndEndsACommandPastItsLimit) {
    const auto said = runBounded("printf 'one\\ntwo\\n'", {}, std::chrono::seconds(30));
    EXPECT_TRUE(said.succeeded());
    EXPECT_EQ(said.output, "one\ntwo\n");
    const auto set = runBounded("/bin/sh -c 'echo $QUAYMOR_PROBE; exit 3'", {"QUAYMOR_PROBE=given"},
                                std::chrono::seconds(30));
    EXPECT_TRUE(set.finished);
    EXPECT_EQ(set.exitStatus, 3);
    EXPECT_EQ(set.output, "given\n");
    // A shell that starts a child which would outlive it: the whole group ends at the limit.
    const auto overrun = runBounded("sleep 30 | cat", {}, std::chrono::milliseconds(200));
    EXPECT_FALSE(overrun.finished);
}

} // namespace
