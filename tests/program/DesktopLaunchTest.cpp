// The station started by a desktop's launcher that honours the entry's startup notification, with
// DESKTOP_STARTUP_ID in its environment: its main window carries the launch's id, the launcher
// hears the launch end ("remove: ID=<id>", the id in double quotes as it holds spaces and quotes,
// worked out by hand) once and only once the window shows, and the desktop's handler of web links
// that the station starts inherits no id, whose launch is over.

#include "tests/program/StationDesktop.h"
#include "tests/support/StartupMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace program_test;

using LaunchedStation = StationOnADesktop;

TEST_P(LaunchedStation, ItsMainWindowEndsTheLaunchAndItsWebLinksStartWithoutTheId) {
    testing_support::StartupMessages launcher(display.name());
    ASSERT_TRUE(launcher.connected());
    // The desktop's handler of web links, first in the station's PATH, tells what environment it
    // was started with.
    const std::string handlerFolder = folder.file("handler");
    const std::string handlerEnvironment = folder.file("handler-environment.txt");
    std::filesystem::create_directory(handlerFolder);
    {
        std::ofstream script(handlerFolder + "/xdg-open");
        script << "#!/bin/sh\nenv > '" << handlerEnvironment << ".part' && mv '" << handlerEnvironment << ".part' '"
               << handlerEnvironment << "'\n";
    }
    std::filesystem::permissions(handlerFolder + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string id = R"(quaymor 7 "AIS"_TIME1234)";
    const char* path = std::getenv("PATH");
    stationEnvironment = {"DESKTOP_STARTUP_ID=" + id, "PATH=" + handlerFolder + ":" + (path ? path : "/usr/bin:/bin")};
    startStation("");
    if (HasFatalFailure())
        return;

    EXPECT_TRUE(eventually([&] {
        launcher.read();
        return !launcher.messages().empty();
    })) << "the launch ends";
    EXPECT_EQ(launcher.startupIdOf(std::stoul(mainWindow)), std::optional<std::string>(id))
        << "the main window carries the launch's id";

    click(mainWindow, layout.webLink);
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(handlerEnvironment); }))
        << "the web link starts the desktop's handler";
    const std::string environment = "\n" + fileContent(handlerEnvironment);
    EXPECT_NE(environment.find("\nPATH=" + handlerFolder + ":"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("\nDESKTOP_STARTUP_ID="), std::string::npos) << environment;

    launcher.read();
    EXPECT_EQ(launcher.texts(), std::vector<std::string>{R"(remove: ID="quaymor 7 \"AIS\"_TIME1234")"})
        << "once";
    EXPECT_EQ(launcher.faults(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Desktops, LaunchedStation, everyDesktop(), desktopName);

} // namespace
