#pragma once
// The private temporary folder of every test program (PrivateTempFolder.cpp), seen from outside.

#include <string>

namespace testing_support {

// Removes, below `shared`, the folders `quaymor-test-<pid>-XXXXXX` that this user's test programs
// made and that no process <pid> runs any more: left by a program that was ended before it could
// remove its own (an abort at a case's time limit or a sanitizer's report, a SIGKILL). Only real
// folders owned by this user go, and no link is followed while they go; a link named like one, a
// folder of another user's or of a process still running stays. Each test program does this at its
// start.
void removeFoldersOfEndedTestPrograms(const std::string& shared);

} // namespace testing_support
