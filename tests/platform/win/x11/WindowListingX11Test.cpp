// What the display learns of the program's windows as it changes, and when the program moves the
// display's focus: a title, an icon and a modal mark reach the X server when the window system
// changes them, with no message loop running; a dialog disabled before its box is shown is never
// marked "not modal" in between; and the keyboard passed on to a window that an activated window
// waits for is never taken back from another program that took it meanwhile.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Resources.h"
#include "platform/win/Windows.h"
#include "platform/win/backend/x11/X11Backend.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ModalMarkRequests.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/X11Screen.h"

// No X headers here: the server is read through X11Screen, ModalMarkRequests and
// OtherProgramWindow.

namespace {

using testing_support::MessageLog;
using testing_support::ModalMarkRequests;
using testing_support::SpyWindowClass;
using testing_support::WindowManagerKind;

class WindowListingX11 : public testing_support::X11Fixture {
protected:
    HWND show(DWORD style, RECT bounds, HWND owner = nullptr) {
        HWND hwnd = spies_.create(style, bounds, owner);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        testing_support::pumpMessages();
        return hwnd;
    }
    // Polls the server, the program's message loop standing still, until `done` holds.
    static bool withoutTheLoop(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    bool marked(HWND hwnd, const char* state) {
        const std::vector<std::string> states = screen().atomsOf(win::x11WindowOf(hwnd), "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), state) != states.end();
    }

    MessageLog log_;
    SpyWindowClass spies_{log_, "X11Listing"};
};

// Under openbox, which keeps _NET_WM_STATE once a window is mapped: each change is on the server
// while the program's loop stands still, as a task bar sees it.
TEST_F(WindowListingX11, TitlesIconsAndModalMarksReachTheDisplayWhenTheyChange) {
    runWindowManager(WindowManagerKind::openbox);
    if (HasFatalFailure()) return;
    const HWND main = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    const HWND dialog = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(200, 150, 300, 200), main);
    const unsigned long mainWindow = win::x11WindowOf(main);
    const unsigned long dialogWindow = win::x11WindowOf(dialog);
    ASSERT_TRUE(loopUntil([&] {
        return screen().managerState(mainWindow) == 1 && screen().managerState(dialogWindow) == 1;
    })) << "both managed";
    ASSERT_TRUE(screen().itemsOf(dialogWindow, "_NET_WM_ICON").empty());

    SetWindowText(main, "Renamed");
    ASSERT_TRUE(withoutTheLoop([&] { return screen().stringsOf(mainWindow, "WM_NAME") == std::vector<std::string>{"Renamed"}; }))
        << "the new title";

    EnableWindow(main, FALSE);
    EXPECT_TRUE(withoutTheLoop([&] { return marked(dialog, "_NET_WM_STATE_MODAL"); }))
        << "the dialog that its disabled owner waits for is modal";

    const HICON icon = LoadIcon(HInstance, "MAINICON");
    SendMessage(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    EXPECT_TRUE(withoutTheLoop([&] {
        return !screen().itemsOf(mainWindow, "_NET_WM_ICON").empty() &&
               !screen().itemsOf(dialogWindow, "_NET_WM_ICON").empty();
    })) << "the icon, for the dialog too, which has none of its own";

    EnableWindow(main, TRUE);
    EXPECT_TRUE(withoutTheLoop([&] { return !marked(dialog, "_NET_WM_STATE_MODAL"); })) << "modal no more";
    DestroyWindow(dialog);
    DestroyWindow(main);
}

// A dialog disabled before its box is shown, as a box shown from a dialog does it, keeps its
// owner waiting throughout: it is never asked "not modal" in between, which a window manager would
// show for a moment. A dialog disabled with nothing coming keeps nobody waiting, and is told so
// once the program pumps.
TEST_F(WindowListingX11, ADialogDisabledForItsBoxIsNeverMarkedNotModalInBetween) {
    ModalMarkRequests requests(serverName());
    ASSERT_TRUE(requests.connected());
    const HWND main = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    const HWND dialog = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(200, 150, 300, 200), main);
    const unsigned long dialogWindow = win::x11WindowOf(dialog);
    // Another family, whose marks say when the requests sent before them have all come.
    const HWND otherMain = show(WS_OVERLAPPEDWINDOW, Bounds(450, 20, 200, 100));
    const HWND otherDialog = show(WS_POPUP | WS_CAPTION, Bounds(470, 60, 100, 50), otherMain);
    const unsigned long otherDialogWindow = win::x11WindowOf(otherDialog);
    EnableWindow(main, FALSE);
    EXPECT_TRUE(withoutTheLoop([&] { return requests.of(dialogWindow) == "+"; })) << "the dialog is modal";

    EnableWindow(dialog, FALSE);
    const HWND box = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(300, 250, 200, 120), dialog);
    // The main window takes input again: the dialog keeps it waiting no more.
    EnableWindow(main, TRUE);
    EnableWindow(otherMain, FALSE);
    ASSERT_TRUE(withoutTheLoop([&] { return requests.of(otherDialogWindow) == "+"; }));
    EXPECT_EQ(requests.of(dialogWindow), "+-") << "'-' then '+' between the first and the last: a flicker";

    EnableWindow(main, FALSE);
    EXPECT_TRUE(withoutTheLoop([&] { return requests.of(dialogWindow) == "+-+"; })) << "modal again, for its box";
    // The box goes, the dialog stays disabled, and nothing else comes.
    DestroyWindow(box);
    testing_support::pumpMessages();
    EXPECT_TRUE(withoutTheLoop([&] { return requests.of(dialogWindow) == "+-+-"; }))
        << "a dialog disabled under no window of its own keeps nobody waiting: " << requests.of(dialogWindow);
    EnableWindow(main, TRUE);
    EnableWindow(otherMain, TRUE);
    for (const HWND hwnd : {dialog, main, otherDialog, otherMain}) DestroyWindow(hwnd);
}

// Without a window manager: the keyboard given to a window that waits for its box goes on to the
// box; given to it and then to another program before the program looks, it stays with the other
// program.
TEST_F(WindowListingX11, TheKeyboardPassedOnToABoxIsNeverTakenFromAnotherProgram) {
    const HWND main = show(WS_OVERLAPPEDWINDOW, Bounds(20, 20, 400, 300));
    EnableWindow(main, FALSE);
    const HWND box = show(WS_POPUP | WS_CAPTION | WS_SYSMENU, Bounds(200, 150, 200, 120), main);
    testing_support::OtherProgramWindow other(serverName(), Bounds(450, 300, 300, 200));
    const std::string mainId = std::to_string(win::x11WindowOf(main));
    const std::string boxId = std::to_string(win::x11WindowOf(box));
    auto focused = [&] {
        std::string id;
        FILE* pipe = ::popen(("DISPLAY=" + serverName() + " xdotool getwindowfocus -f").c_str(), "r");
        char line[64] = {};
        if (pipe && std::fgets(line, sizeof line, pipe)) id = line;
        if (pipe) ::pclose(pipe);
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
        return id;
    };

    xdotool("windowfocus --sync " + mainId);
    EXPECT_TRUE(loopUntil([&] { return focused() == boxId; })) << "the keyboard goes on to the box";

    other.takeFocus();
    ASSERT_TRUE(loopUntil([&] { return GetActiveWindow() == nullptr; })) << "the program was left";
    // Both moves made while the program's loop stands still: by the time it looks, the other
    // program has the keyboard.
    xdotool("windowfocus --sync " + mainId);
    other.takeFocus();
    const bool kept = testing_support::holdsThroughout([&] {
        testing_support::pumpMessages();
        return other.hasFocus();
    });
    EXPECT_TRUE(kept) << "the program took the keyboard back from the other program";
    EnableWindow(main, TRUE);
    DestroyWindow(box);
    DestroyWindow(main);
}

} // namespace
