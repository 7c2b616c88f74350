// Input routing, activation, capture, focus, mouse tracking and z-order.

#include <gtest/gtest.h>

#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"

using namespace testing_support;

namespace {

// Drives the window system with synthetic mouse, key and window-position calls, then checks which
// window received which messages and what state was left behind. Windows come from a spy class
// that writes their messages to a MessageLog, and a test usually clears the log just before the
// step it examines, so that the counts cover that step alone. A handler on the spy class may
// answer a message itself; returning nullopt leaves it to the usual processing. Time moves by the
// fixture's virtual clock, so delays are exact. Two smaller fixtures further down cover owned
// popups and hover tracking.
class Input : public DesktopFixture {
protected:
    // Handlers may refer to the test's locals: they go before the windows are destroyed.
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    // Declared before spyClass, which is constructed from it: members are built in this order and
    // destroyed in reverse, so the log outlives the class that writes to it.
    MessageLog log;
    SpyWindowClass spyClass{log};
    InputInjector input;
};

TEST_F(Input, ClickOnAnInactiveWindowAsksMouseActivateThenActivatesNcFirst) {
    HWND first = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    HWND second = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(300, 0, 500, 200));
    pumpMessages();
    // The later window took activation when it was created. Without this the click below would not
    // change the active window and the sequence would prove nothing.
    ASSERT_EQ(GetActiveWindow(), second);
    log.clear();
    input.click(Point(100, 100));
    EXPECT_EQ(GetActiveWindow(), first);
    // The first list only chooses which messages to keep; the second gives the order in which they
    // must have arrived.
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}, first),
                             {WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}));
    // The window losing activation gets the same pair, but no WM_MOUSEACTIVATE, since the click
    // was not on it.
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_NCACTIVATE, WM_ACTIVATE}, second), {WM_NCACTIVATE, WM_ACTIVATE}));
    for (const MessageRecord& r : log.records()) {
        if (r.hwnd == first && r.message == WM_ACTIVATE) {
            // The low word of wParam says why activation changed; WA_CLICKACTIVE sets a mouse
            // click apart from activation by a call.
            EXPECT_EQ(LOWORD(r.wParam), WA_CLICKACTIVE);
        }
    }
    EXPECT_EQ(log.count(WM_ACTIVATEAPP), 0) << "the application stays active";
}

TEST_F(Input, NoActivateAnswerKeepsTheActiveWindowAndEatAnswerSwallowsTheClick) {
    HWND active = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(300, 0, 500, 200));
    LRESULT answer = MA_NOACTIVATE;
    // Captures `answer` by reference, so the assignment further down changes the reply without
    // setting a new handler.
    spyClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_MOUSEACTIVATE) return answer;
        return std::nullopt;
    });
    HWND other = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 100), nullptr, 0);
    // A visible popup can take activation as it is created. Putting it back on `active` means the
    // check after the click can tell whether the click moved it.
    SetActiveWindow(active);
    pumpMessages();
    log.clear();
    input.click(Point(50, 50));
    EXPECT_EQ(GetActiveWindow(), active);
    EXPECT_EQ(log.count(WM_LBUTTONDOWN, other), 1);
    answer = MA_NOACTIVATEANDEAT;
    log.clear();
    input.click(Point(50, 50));
    // The log was cleared after the first click, so zero means that this press was discarded and
    // not merely that activation was refused.
    EXPECT_EQ(log.count(WM_LBUTTONDOWN, other), 0);
}

TEST_F(Input, TransparentHitCodesAndStylesAndDisabledChildrenPassThePointOn) {
    HWND lower = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 100));
    // Same rectangle as `lower` but created later, so it lies in front and hides it completely.
    HWND upper = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 100));
    HWND disabledChild = spyClass.create(WS_CHILD | WS_VISIBLE | WS_DISABLED, Rect(0, 0, 50, 50), upper);
    // The popup has no frame and sits at the screen origin, so the children's client coordinates
    // equal screen coordinates: (60, 60) falls in this child and (10, 10) in the disabled one.
    HWND transparentChild = spyClass.create(WS_CHILD | WS_VISIBLE, Rect(50, 50, 100, 100), upper, WS_EX_TRANSPARENT);
    EXPECT_EQ(WindowFromPoint(Point(10, 10)), upper) << "a disabled child gives the point to its parent";
    EXPECT_EQ(WindowFromPoint(Point(60, 60)), upper);
    (void)disabledChild;
    (void)transparentChild;
    // Set only now, because the two checks above need `upper` to accept the point.
    spyClass.setHandler([&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_NCHITTEST && hwnd == upper) return HTTRANSPARENT;
        return std::nullopt;
    });
    // HTTRANSPARENT sends the search on to the next window of the same thread beneath the point,
    // here the one fully covered by `upper`.
    EXPECT_EQ(WindowFromPoint(Point(10, 10)), lower);
}

TEST_F(Input, CaptureSendsEveryMouseMessageToTheCapturingWindow) {
    HWND left = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 100));
    HWND right = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(200, 0, 300, 100));
    SetCapture(left);
    log.clear();
    // The point lies inside `right`, so only the capture can bring the move to `left`.
    input.moveTo(Point(250, 50));
    EXPECT_EQ(log.count(WM_MOUSEMOVE, left), 1);
    EXPECT_EQ(log.count(WM_MOUSEMOVE, right), 0);
    for (const MessageRecord& r : log.records()) {
        if (r.message == WM_MOUSEMOVE) {
            // Positions are relative to the capturing window's client area, even outside it:
            // `left` starts at 0, giving 250, where `right` would have seen 250 - 200 = 50.
            EXPECT_EQ(GET_X_LPARAM(r.lParam), 250);
        }
    }
    SetCapture(right);
    // Capture passes straight from one window to the other, and the loser is told without any
    // ReleaseCapture.
    EXPECT_EQ(log.count(WM_CAPTURECHANGED, left), 1);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, MouseLeaveIsPostedForTheTrackedClientOrNonClientArea) {
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(100, 100, 300, 300));
    pumpMessages();
    // The mouse must be in the client area before leave tracking is asked for; asked from outside,
    // the request is answered at once, as the end of this test shows.
    input.moveTo(Point(200, 200));
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd;
    ASSERT_TRUE(TrackMouseEvent(&track));
    log.clear();
    // Ten pixels below the window's top edge: still inside the window but out of its client area,
    // which counts as leaving it.
    input.moveTo(Point(200, 110));  // onto the caption
    EXPECT_EQ(log.count(WM_MOUSELEAVE, hwnd), 1);
    // A leave request is used up once it has been answered, so tracking is asked for again, this
    // time for the frame.
    track.dwFlags = TME_LEAVE | TME_NONCLIENT;
    TrackMouseEvent(&track);
    log.clear();
    input.moveTo(Point(600, 600));
    EXPECT_EQ(log.count(WM_NCMOUSELEAVE, hwnd), 1);
    EXPECT_EQ(log.count(WM_MOUSELEAVE, hwnd), 0);
    // Asking while the mouse is already outside answers at once.
    track.dwFlags = TME_LEAVE;
    TrackMouseEvent(&track);
    // The leave message is posted, not sent, so the queue must run before it can be counted. The
    // log still holds no WM_MOUSELEAVE from before, as the line above the request checked.
    pumpMessages();
    EXPECT_EQ(log.count(WM_MOUSELEAVE, hwnd), 1);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleInTheClientAreaButNotOnTheFrame) {
    MessageLog dblLog;
    // Double clicks are a property of the window class, so this needs a second class, with its own
    // log to keep the counts apart.
    SpyWindowClass dblClass(dblLog, "QuaymorDoubleClicks", CS_DBLCLKS);
    HWND plain = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    input.click(Point(100, 100));
    input.click(Point(100, 100));
    EXPECT_EQ(log.count(WM_LBUTTONDBLCLK, plain), 0);
    // Both clicks fall at the same point and virtual time. Without the class style the second
    // press arrives as an ordinary button-down, hence two.
    EXPECT_EQ(log.count(WM_LBUTTONDOWN, plain), 2);
    HWND withStyle = dblClass.create(WS_POPUP | WS_VISIBLE, Rect(300, 0, 400, 100));
    input.click(Point(350, 50));
    input.click(Point(350, 50));
    EXPECT_EQ(dblLog.count(WM_LBUTTONDBLCLK, withStyle), 1);
    // Moves the virtual clock, not real time, past the double-click interval; the count below must
    // then stay at 1.
    time.advance(1000);
    input.click(Point(350, 50));
    EXPECT_EQ(dblLog.count(WM_LBUTTONDBLCLK, withStyle), 1) << "too late for a double click";
}

TEST_F(Input, KeysGoToTheFocusWindowAndAreTranslatedIntoCharacters) {
    HWND top = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    HWND child = spyClass.create(WS_CHILD | WS_VISIBLE, Rect(10, 10, 50, 50), top);
    SetFocus(child);
    EXPECT_EQ(GetFocus(), child);
    log.clear();
    input.type("Ab");
    std::vector<WPARAM> chars;
    // Only characters that reached the child are collected, so text delivered to the parent would
    // leave the list short.
    for (const MessageRecord& r : log.records())
        if (r.hwnd == child && r.message == WM_CHAR) chars.push_back(r.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{'A', 'b'}));
    input.keyDown(VK_SHIFT);
    // GetKeyState sets the top bit of a signed 16-bit value while the key is down, which makes it
    // negative.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    input.keyUp(VK_SHIFT);
    // Compared with >= 0 and not == 0 because the low bit is a toggle that may remain set after
    // the key is released.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // Hiding the focused child gives the focus to its parent.
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(GetFocus(), top);
}

// Keys that come without the display's text type as the keys of a US keyboard (their caps).
TEST_F(Input, PunctuationKeysTypeTheirCharactersWithAndWithoutShift) {
    struct Case {
        int virtualKey;
        char32_t plain;
        char32_t shifted;
    };
    // The VK_OEM keys change with shift, while the keypad ones (decimal, subtract, digit 5) give
    // the same character both times.
    const Case cases[] = {
        {VK_OEM_PERIOD, U'.', U'>'}, {VK_OEM_MINUS, U'-', U'_'}, {VK_OEM_COMMA, U',', U'<'},
        {VK_OEM_1, U';', U':'},      {VK_OEM_2, U'/', U'?'},     {VK_OEM_PLUS, U'=', U'+'},
        {VK_OEM_4, U'[', U'{'},      {VK_OEM_7, U'\'', U'"'},    {VK_DECIMAL, U'.', U'.'},
        {VK_SUBTRACT, U'-', U'-'},   {VK_NUMPAD0 + 5, U'5', U'5'},
    };
    HWND top = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    SetFocus(top);
    for (const Case& c : cases) {
        // typedInto reads the whole log, so characters from the previous key would otherwise be
        // counted with this one.
        log.clear();
        input.key(c.virtualKey);
        input.keyDown(VK_SHIFT);
        input.key(c.virtualKey);
        // Shift must be up again before the next case, or its plain press would be typed shifted.
        input.keyUp(VK_SHIFT);
        // One press without shift and one with it give two characters in order: VK_OEM_2 must
        // yield "/?".
        EXPECT_EQ(log.typedInto(top), (std::u32string{c.plain, c.shifted})) << "virtual key " << c.virtualKey;
    }
}

// A display's keyboard layout and input method decide what a press types: the text it reports
// with the press is what WM_CHAR carries, whatever the US keyboard would have typed.
TEST_F(Input, KeysTypeWhatTheDisplaysLayoutMadeOfThePress) {
    struct Case {
        int virtualKey;
        UINT scanCode;
        // The bytes must be decoded, not passed on one by one: C3 A9 gives (3 << 6) | 0x29 =
        // U+00E9, a single character.
        std::string text;  // UTF-8, as the display reports it
        std::u32string typed;
    };
    const Case cases[] = {
        {VK_OEM_PERIOD, 60, ":", U":"},         // a layout with the colon on that key
        {'2', 11, "\xC3\xA9", U"\u00E9"},       // é on the 2 key of a French keyboard
        {VK_PACKET, 200, "\xC5\x91", U"\u0151"}, // ő, on a key without a virtual key of its own
        {VK_OEM_4, 34, "", U""},                // a dead key: nothing yet
        {'E', 26, "\xC3\xAA", U"\u00EA"},       // ê, the dead key's letter
        {'Q', 24, "ab", U"ab"},                 // an input method committing two characters
    };
    HWND top = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    SetFocus(top);
    for (const Case& c : cases) {
        log.clear();
        // Calls the platform's injection directly because the press must carry its text; the
        // release types nothing and so has none.
        win::injectKey(c.virtualKey, true, c.scanCode, &c.text);
        win::injectKey(c.virtualKey, false, c.scanCode);
        pumpMessages();
        EXPECT_EQ(log.typedInto(top), c.typed) << "text \"" << c.text << "\"";
        // Holds however many characters the press made: "ab" is two characters but still one
        // WM_KEYDOWN.
        EXPECT_EQ(log.count(WM_KEYDOWN, top), 1) << "the key itself still arrives";
    }
}

TEST_F(Input, TopmostWindowsStayAboveAndOwnedWindowsFollowTheirOwner) {
    HWND owner = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 100, 100));
    HWND owned = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 50, 50), owner);
    HWND topmost = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 20, 20), nullptr, WS_EX_TOPMOST);
    HWND other = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 100, 100));
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
    // GW_HWNDNEXT steps to the next window below. `other` was created last among the normal
    // windows, so it leads them, just under the topmost one.
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), other);
    // Bringing the owner up brings its owned window along, above it.
    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), owned);
    // The order is now topmost, owned, owner, with `other` pushed below all three.
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
    // An owned window may still be put below its owner on request.
    SetWindowPos(owned, owner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), owned);
    // A normal window cannot go above a topmost one; HWND_TOPMOST joins the band.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
    SetWindowPos(other, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), other);
    // Joining the band also sets the extended style bit, not just the position.
    EXPECT_TRUE(GetWindowLongPtr(other, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(other, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // HWND_NOTOPMOST takes the window out of the band again, so it falls back behind the remaining
    // topmost window.
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
}

TEST_F(Input, WindowPosChangingMayEditThePositionAndTheEditIsObeyed) {
    // Off while the window is created, so that the position changes made during creation are not
    // edited too.
    bool editing = false;
    spyClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_WINDOWPOSCHANGING && editing) {
            auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
            position->cx = 77;
            // The call below passes SWP_NOSIZE; unless the flag is cleared here, the new width
            // would be ignored.
            position->flags &= ~SWP_NOSIZE;
            return 0;
        }
        return std::nullopt;
    });
    HWND hwnd = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 50, 50));
    log.clear();
    editing = true;
    SetWindowPos(hwnd, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    editing = false;
    RECT r;
    GetWindowRect(hwnd, &r);
    // Left 10 + width 77 = 87, and top 20 + height 50 = 70. The height is the window's own and not
    // the 0 from the call, so the structure carries the current size even under SWP_NOSIZE.
    EXPECT_EQ(r, Rect(10, 20, 87, 70));
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}, hwnd),
                             {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    // Deferred positions are applied together at the end.
    HDWP batch = BeginDeferWindowPos(1);
    // The returned handle replaces the old one, since adding an entry may reallocate the batch.
    batch = DeferWindowPos(batch, hwnd, nullptr, 5, 5, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    GetWindowRect(hwnd, &r);
    // Nothing has moved yet: the entry is only stored until EndDeferWindowPos.
    EXPECT_EQ(r.TopLeft(), Point(10, 20));
    EndDeferWindowPos(batch);
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.TopLeft(), Point(5, 5));
}

TEST_F(Input, PrintAsksForTheClientAndFrameIntoTheGivenDC) {
    // Created without WS_VISIBLE: the first print must work on a hidden window, and the second
    // must be refused for that reason.
    HWND hwnd = spyClass.create(WS_OVERLAPPEDWINDOW, Rect(0, 0, 100, 100));
    HDC memory = CreateCompatibleDC(nullptr);
    log.clear();
    SendMessage(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    // The expected order differs from the filter's: the background is erased before the client is
    // drawn over it.
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_PRINTCLIENT, WM_ERASEBKGND}, hwnd), {WM_ERASEBKGND, WM_PRINTCLIENT}));
    log.clear();
    SendMessage(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(log.count(WM_PRINTCLIENT, hwnd), 0) << "hidden windows do not print with PRF_CHECKVISIBLE";
    DeleteDC(memory);
}

} // namespace

namespace {

// Its tests set no handler, so the base TearDown is enough.
class OwnedPopups : public DesktopFixture {
protected:
    MessageLog log;
    SpyWindowClass spyClass{log};
};

TEST_F(OwnedPopups, HideWhileTheirOwnerIsMinimisedAndReturnWithIt) {
    HWND owner = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 200, 200));
    HWND shown = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(10, 10, 50, 50), owner);
    // Owned but never shown; it catches a restore that shows every owned window instead of those
    // that the minimise hid.
    HWND hidden = spyClass.create(WS_POPUP, Rect(10, 10, 50, 50), owner);
    log.clear();
    ShowWindow(owner, SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(shown));
    bool parentClosing = false;
    // WM_SHOWWINDOW carries its cause in lParam; SW_PARENTCLOSING means hidden because the owner
    // was minimised, not by a call on the popup.
    for (const MessageRecord& r : log.records())
        if (r.hwnd == shown && r.message == WM_SHOWWINDOW && r.lParam == SW_PARENTCLOSING) parentClosing = true;
    EXPECT_TRUE(parentClosing);
    ShowWindow(owner, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_FALSE(IsWindowVisible(hidden)) << "a popup hidden before stays hidden";
}

// A dialog that keeps its owner waiting, and a box that keeps the dialog waiting: minimising
// either (as a window manager's iconify asks it) minimises the owner, and hides both with it, the
// box too; the owner restored brings both back, and neither is minimised itself. A window that
// keeps nobody waiting still minimises alone.
TEST_F(OwnedPopups, AModalWindowMinimisesWithItsWholeFamilyThroughItsHead) {
    HWND owner = spyClass.create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Rect(0, 0, 300, 300));
    HWND dialog = spyClass.create(WS_POPUP | WS_CAPTION | WS_VISIBLE, Rect(20, 20, 200, 200), owner);
    HWND box = spyClass.create(WS_POPUP | WS_CAPTION | WS_VISIBLE, Rect(40, 40, 100, 80), dialog);
    // A disabled owner is what marks the dialog as keeping it waiting; when it is enabled again at
    // the end, the dialog minimises alone.
    EnableWindow(owner, FALSE);
    for (const HWND minimised : {box, dialog}) {
        SCOPED_TRACE(minimised == box ? "the box" : "the dialog");
        // When the box is the one minimised, the dialog is the window it keeps waiting and so is
        // disabled; when it is the dialog's turn, the dialog must be enabled itself.
        if (minimised == dialog) EnableWindow(dialog, TRUE);
        else EnableWindow(dialog, FALSE);
        SendMessage(minimised, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(IsIconic(owner)) << "the owner is minimised";
        EXPECT_FALSE(IsWindowVisible(dialog));
        EXPECT_FALSE(IsWindowVisible(box));
        EXPECT_FALSE(IsIconic(minimised)) << "it is hidden with its owner, not minimised itself";

        // Sent to a window that is hidden and not iconic, so the command has to be passed on to
        // the minimised owner.
        SendMessage(minimised, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(IsIconic(owner)) << "a restore asked of it restores the owner";
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_TRUE(IsWindowVisible(box));
    }

    EnableWindow(owner, TRUE);
    EnableWindow(dialog, TRUE);
    SendMessage(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(dialog)) << "a window that keeps nobody waiting minimises alone";
    EXPECT_FALSE(IsIconic(owner));
}

} // namespace

namespace {

// As with the popups, no handler is set here, so no TearDown of its own is needed.
class Hover : public DesktopFixture {
protected:
    MessageLog log;
    SpyWindowClass spyClass{log};
};

TEST_F(Hover, HoverComesAfterTheHoverTimeWithoutMovingAway) {
    HWND hwnd = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 100));
    InputInjector input;
    input.moveTo(Point(50, 50));
    TRACKMOUSEEVENT track;
    // Both requests go in one call, but they end separately: hover is answered once, and leave
    // stays in force after it.
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = hwnd;
    track.dwHoverTime = 100;
    TrackMouseEvent(&track);
    time.advance(60);
    input.moveTo(Point(52, 51));  // within the hover square: the time keeps running
    // 60 + 39 = 99 ms, one short of the 100 asked for. Had the small move restarted the time, the
    // next millisecond would not bring the hover either.
    time.advance(39);
    EXPECT_EQ(log.count(WM_MOUSEHOVER, hwnd), 0);
    time.advance(1);
    EXPECT_EQ(log.count(WM_MOUSEHOVER, hwnd), 1);
    EXPECT_EQ(log.count(WM_TIMER, hwnd), 0) << "the hover timer is the window manager's own";
    // A hover request is answered once; resting longer does not repeat it until it is asked for
    // again.
    time.advance(500);
    EXPECT_EQ(log.count(WM_MOUSEHOVER, hwnd), 1);
    input.moveTo(Point(500, 500));
    EXPECT_EQ(log.count(WM_MOUSELEAVE, hwnd), 1);
}

} // namespace
