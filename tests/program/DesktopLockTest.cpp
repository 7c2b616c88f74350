// A second copy of the station started with windows from the folder of a running one: it says so
// in a message box instead of opening a second main window, and ends once the box is answered, with
// the status of a refused station; the first lives on (the fixture's end checks that it still runs
// and ends cleanly).

#include "program/winmain.h"
#include "tests/program/StationDesktop.h"

#include <gtest/gtest.h>

namespace {

using namespace program_test;

using SecondStationOnADesktop = StationOnADesktop;

TEST_P(SecondStationOnADesktop, ASecondCopyFromTheSameFolderSaysSoInABoxAndEndsOnceAnswered) {
    startStation("");
    if (HasFatalFailure())
        return;

    Program second(*program, Program::SameFile{});
    second.start(display.name(), folder.file("second.txt"));
    const std::string box = display.waitForWindow(messageCaption);
    ASSERT_FALSE(box.empty()) << "the second copy tells why it does not start";
    EXPECT_TRUE(second.running()) << "it waits for the answer";
    ASSERT_TRUE(display.xdotool("mousemove --window " + box + " 20 20 key Return"));
    EXPECT_TRUE(display.waitUntilGone(messageCaption));
    EXPECT_EQ(second.endsWithin(readyWithinMs), program::stationHeldExitStatus);
    EXPECT_EQ(display.output("xdotool search --onlyvisible --name '^" + std::string(mainCaption) + "$'"),
              mainWindow + "\n")
        << "one main window: the first's";
}

INSTANTIATE_TEST_SUITE_P(Desktops, SecondStationOnADesktop, everyDesktop(), desktopName);

} // namespace
