// A modal family of four (a main window, a dialog that keeps it waiting, a dialog over that one,
// and a message box over the last) minimised and restored the ways a window manager, a tray and the program ask: it goes and
// comes back as one, never a dialog without its owner, and a dialog the program closed while the
// family was away stays closed.

#include <gtest/gtest.h>

#include <string>

#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"

using namespace testing_support;

namespace {

class WindowFamily : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        main = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(100, 100, 500, 400));
        settings = spyClass.create(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, Rect(150, 150, 450, 350), main);
        EnableWindow(main, FALSE);
        filter = spyClass.create(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, Rect(200, 200, 400, 300), settings);
        EnableWindow(settings, FALSE);
        box = spyClass.create(WS_POPUP | WS_CAPTION | WS_VISIBLE, Rect(220, 220, 380, 280), filter);
        EnableWindow(filter, FALSE);
    }
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    // What shows of the family, owner first: "v" visible, "m" visible and minimised, "-" hidden.
    std::string shown() const {
        std::string seen;
        for (HWND member : {main, settings, filter, box})
            seen += !IsWindowVisible(member) ? '-' : IsIconic(member) ? 'm' : 'v';
        return seen;
    }
    void minimiseThroughTheBox() {
        SendMessage(box, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_EQ(shown(), "m---") << "the family goes through its head";
    }
    MessageLog log;
    SpyWindowClass spyClass{log};
    HWND main = nullptr, settings = nullptr, filter = nullptr, box = nullptr;
};

// Each member's minimise, and again each one's late (a window manager that iconifies every member
// tells each), takes the family and shows no dialog minimised alone; the head's restore brings
// every dialog back, and the main window waits on.
TEST_F(WindowFamily, AnyMembersMinimiseTakesTheWholeFamilyAndTheHeadsRestoreBringsItBack) {
    for (HWND first : {box, filter, settings, main}) {
        SendMessage(first, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_EQ(shown(), "m---");
        for (HWND late : {settings, filter, box, main})
            SendMessage(late, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_EQ(shown(), "m---") << "a late minimise shows no dialog minimised alone";
        SendMessage(main, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_EQ(shown(), "vvvv");
        EXPECT_FALSE(IsWindowEnabled(main));
    }
}

// A window manager that brings back one dialog of a minimised family restores the family; with the
// head hidden by the program (in a tray), nothing shows until the program shows it.
TEST_F(WindowFamily, ADialogsRestoreBringsTheFamilyBackUnlessTheProgramHidTheHead) {
    minimiseThroughTheBox();
    SendMessage(settings, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(shown(), "vvvv");

    minimiseThroughTheBox();
    ShowWindow(main, SW_HIDE);
    for (HWND dialog : {settings, filter, box})
        SendMessage(dialog, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(shown(), "----") << "no dialog without its owner";
    ShowWindow(main, SW_RESTORE);
    EXPECT_EQ(shown(), "vvvv");
}

// The program closes (hides) the box and the filter dialog while the family is minimised: restored,
// the family comes back without them, and the dialog below keeps its owner waiting as before.
TEST_F(WindowFamily, ADialogClosedWhileTheFamilyIsAwayStaysClosed) {
    minimiseThroughTheBox();
    ShowWindow(box, SW_HIDE);
    EnableWindow(filter, TRUE);
    ShowWindow(filter, SW_HIDE);
    EnableWindow(settings, TRUE);
    SendMessage(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(shown(), "vv--");
    SendMessage(settings, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(shown(), "m---") << "the dialog left keeps its owner waiting and goes with it";
    ShowWindow(settings, SW_HIDE);
    EnableWindow(main, TRUE);
    SendMessage(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(shown(), "v---");
}

} // namespace
