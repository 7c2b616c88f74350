// The up-down control: stepping with its arrows, the parent's veto, the range's ends, the buddy
// window's text, repeating while held (on the virtual clock) and the arrows' faces.
//
// A vertical up-down 17 x 40 has its up arrow in rows 0 .. 19 and its down arrow in rows 20 .. 39.
// Held down, an arrow steps once at once, again 400 ms later and then every 100 ms.

#include <gtest/gtest.h>

#include <string>

#include "platform/controls/Edit.h"
#include "tests/platform/comctl/ComCtlFixture.h"

using namespace testing_support;

namespace {

// Drives a native up-down control with injected mouse and key input and checks its position, its
// messages to the parent, its buddy's text and its painted pixels. The fixture's hook records step
// requests and answers them with a flag a test can flip, while a filter over the message log picks
// out one control's scroll messages. The builder empties the logs once the control is set up, so a
// test sees what its own input caused. Messages must be pumped after input before anything is
// checked; held-arrow repeats come from advancing the virtual clock.
struct Delta {
    int position;
    int delta;
};

class UpDown : public ComCtlTest {
protected:
    void SetUp() override {
        ComCtlTest::SetUp();
        onNotify = [this](NMHDR& header) -> std::optional<LRESULT> {
            if (header.code != UDN_DELTAPOS) return std::nullopt;
            // The cast holds because the code was checked first: NMUPDOWN begins with its NMHDR.
            const auto& change = reinterpret_cast<NMUPDOWN&>(header);
            deltas.push_back(Delta{change.iPos, change.iDelta});
            // A nonzero answer to UDN_DELTAPOS vetoes the step. The request is recorded before the
            // answer, so refused steps show up in deltas too.
            return refuse ? 1 : 0;
        };
    }
    HWND upDown(DWORD style, int lower, int upper, int position) {
        HWND hwnd = child(UPDOWN_CLASS, "", style, Rect(100, 100, 117, 140));
        SendMessage(hwnd, UDM_SETRANGE32, lower, upper);
        // The range goes in before the position because a position is clamped to the range in
        // force; the other way round, a start outside the old range would be changed.
        SendMessage(hwnd, UDM_SETPOS32, 0, position);
        log.clear();
        notes.clear();
        return hwnd;
    }
    int position(HWND hwnd) const { return static_cast<int>(SendMessage(hwnd, UDM_GETPOS32, 0, 0)); }
    // WM_VSCROLL codes and positions the parent received from `from`.
    std::vector<std::pair<WORD, short>> scrolls(HWND from) const {
        std::vector<std::pair<WORD, short>> out;
        // lParam tells this control's messages from another's. The position travels in 16 bits, so
        // the cast to short keeps negative values but a position above 32767 would not come
        // through whole.
        for (const MessageRecord& r : log.records())
            if (r.hwnd == parent && (r.message == WM_VSCROLL || r.message == WM_HSCROLL) && reinterpret_cast<HWND>(r.lParam) == from)
                out.emplace_back(LOWORD(r.wParam), static_cast<short>(HIWORD(r.wParam)));
        return out;
    }
    // Client points in a 17 x 40 control: y 5 is in the upper half, y 30 in the lower.
    static constexpr POINT up{8, 5};
    static constexpr POINT down{8, 30};
    std::vector<Delta> deltas;
    bool refuse = false;
};

using Scrolls = std::vector<std::pair<WORD, short>>;

TEST_F(UpDown, ArrowsStepWithinTheRange) {
    struct Case {
        const char* name;
        DWORD style;
        // Lower may exceed upper: with 10 and 0 the up arrow still heads for the upper end, so 5
        // becomes 4.
        int lower, upper, start;
        POINT at;
        int expected;
    };
    const std::vector<Case> cases{
        {"up moves toward the upper end", 0, 0, 10, 5, up, 6},
        {"down moves toward the lower end", 0, 0, 10, 5, down, 4},
        {"a reversed range turns the arrows round", 0, 10, 0, 5, up, 4},
        {"the upper end holds", 0, 0, 10, 10, up, 10},
        {"the lower end holds", 0, 0, 10, 0, down, 0},
        {"wrapping past the upper end", UDS_WRAP, 0, 10, 10, up, 0},
        {"wrapping past the lower end", UDS_WRAP, 0, 10, 0, down, 10},
    };
    for (const Case& c : cases) {
        HWND hwnd = upDown(c.style, c.lower, c.upper, c.start);
        input.click(onScreen(hwnd, c.at));
        pumpMessages();
        EXPECT_EQ(position(hwnd), c.expected) << c.name;
        // The next case puts its control on the same rectangle, so the old one must be gone before
        // the next click.
        DestroyWindow(hwnd);
    }
}

TEST_F(UpDown, ParentHearsTheStepBeforeAndAfter) {
    HWND hwnd = upDown(0, 0, 10, 5);
    input.click(onScreen(hwnd, up));
    pumpMessages();
    ASSERT_EQ(deltas.size(), 1u);
    EXPECT_EQ(deltas[0].position, 5);
    EXPECT_EQ(deltas[0].delta, 1);
    // The notification carries the old position, 5, and the scroll message the new one, 6.
    // SB_ENDSCROLL follows the release.
    EXPECT_EQ(scrolls(hwnd), (Scrolls{{SB_THUMBPOSITION, 6}, {SB_ENDSCROLL, 6}}));

    // A refused step changes nothing and reports no new position.
    refuse = true;
    // Only the log is emptied; deltas still holds the first click's entry, hence back() below.
    log.clear();
    input.click(onScreen(hwnd, down));
    pumpMessages();
    EXPECT_EQ(position(hwnd), 6);
    EXPECT_EQ(deltas.back().delta, -1);
    EXPECT_EQ(scrolls(hwnd), (Scrolls{{SB_ENDSCROLL, 6}}));
}

TEST_F(UpDown, HeldArrowRepeatsAndAccelerates) {
    HWND hwnd = upDown(0, 0, 1000, 0);
    // Pairs of seconds held and step size: 1 from the start, 5 once the arrow has been down for a
    // second.
    UDACCEL steps[2] = {{0, 1}, {1, 5}};
    SendMessage(hwnd, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(steps));
    input.press(onScreen(hwnd, up));
    pumpMessages();
    EXPECT_EQ(position(hwnd), 1) << "one step at once";
    time.advance(399);
    EXPECT_EQ(position(hwnd), 1);
    time.advance(1);
    EXPECT_EQ(position(hwnd), 2) << "the first repeat at 400 ms";
    time.advance(500);
    // Five repeats, at 500, 600, 700, 800 and 900 ms, each of 1: 2 + 5 = 7.
    EXPECT_EQ(position(hwnd), 7) << "every 100 ms: at 500 .. 900";
    time.advance(100);
    // The repeat at 1000 ms is the first with the larger step: 7 + 5 = 12.
    EXPECT_EQ(position(hwnd), 12) << "after a second the steps are 5";
    input.release(onScreen(hwnd, up));
    pumpMessages();
    time.advance(500);
    EXPECT_EQ(position(hwnd), 12) << "released: no more steps";
}

TEST_F(UpDown, BuddyShowsThePositionAndIsReadBack) {
    struct Case {
        DWORD style;
        int base;
        int position;
        const char* text;
    };
    const std::vector<Case> cases{
        {UDS_SETBUDDYINT, 10, 1234, "1,234"},
        {UDS_SETBUDDYINT, 10, -1234567, "-1,234,567"},
        {UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 10, 1234, "1234"},
        {UDS_SETBUDDYINT, 16, 1234, "0x04D2"},
    };
    for (const Case& c : cases) {
        HWND edit = child(controls::WC_EDIT, "", 0, Rect(10, 10, 90, 30), 200);
        HWND hwnd = upDown(c.style, -2000000, 2000000, 0);
        SendMessage(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessage(hwnd, UDM_SETBASE, c.base, 0);
        // Setting the position writes the text, so the buddy and the base have to be in place by
        // now. In base 16, 1234 is 4 * 256 + 13 * 16 + 2, shown as 0x04D2.
        SendMessage(hwnd, UDM_SETPOS32, 0, c.position);
        EXPECT_EQ(GetWindowTextString(edit), c.text);
        DestroyWindow(hwnd);
        DestroyWindow(edit);
    }
    HWND edit = child(controls::WC_EDIT, "", 0, Rect(10, 10, 90, 30), 200);
    HWND hwnd = upDown(UDS_SETBUDDYINT, 0, 10000, 0);
    SendMessage(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SetWindowText(edit, "2,500");
    // Starts as TRUE so that the FALSE below proves the control wrote the flag. The later check on
    // "many" works the other way round, from FALSE to TRUE.
    BOOL failed = TRUE;
    EXPECT_EQ(SendMessage(hwnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 2500);
    EXPECT_FALSE(failed);
    input.click(onScreen(hwnd, up));
    pumpMessages();
    EXPECT_EQ(GetWindowTextString(edit), "2,501") << "a step starts from the buddy's number";
    SetWindowText(edit, "many");
    SendMessage(hwnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
    EXPECT_TRUE(failed);
}

TEST_F(UpDown, ArrowsLookRaisedAndPressed) {
    HWND hwnd = upDown(0, 0, 10, 5);
    // Each arrow is a raised button: its outer ring highlight on the top left, dark shadow on the
    // bottom right; held down, a flat ring of shadow.
    EXPECT_EQ(pixel(hwnd, Point(0, 0)), sys(COLOR_3DHILIGHT));
    // Column 16 and row 19 are the last of the up arrow, its bottom right corner.
    EXPECT_EQ(pixel(hwnd, Point(16, 19)), sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(pixel(hwnd, Point(0, 20)), sys(COLOR_3DHILIGHT)) << "the down arrow starts at row 20";
    EXPECT_EQ(pixel(hwnd, Point(16, 39)), sys(COLOR_3DDKSHADOW));
    input.press(onScreen(hwnd, up));
    pumpMessages();
    EXPECT_EQ(pixel(hwnd, Point(0, 0)), sys(COLOR_3DSHADOW));
    EXPECT_EQ(pixel(hwnd, Point(16, 19)), sys(COLOR_3DSHADOW));
    EXPECT_EQ(pixel(hwnd, Point(0, 20)), sys(COLOR_3DHILIGHT)) << "the other arrow stays raised";
    input.release(onScreen(hwnd, up));
    pumpMessages();
    EXPECT_EQ(pixel(hwnd, Point(0, 0)), sys(COLOR_3DHILIGHT));
}

TEST_F(UpDown, ArrowKeysStepWhenAsked) {
    HWND hwnd = upDown(UDS_ARROWKEYS, 0, 10, 5);
    // Keys go to the focused window, so without this the control would not hear them. The three
    // keys give 5 + 1 + 1 - 1 = 6.
    SetFocus(hwnd);
    input.key(VK_UP);
    input.key(VK_UP);
    input.key(VK_DOWN);
    pumpMessages();
    EXPECT_EQ(position(hwnd), 6);
}

} // namespace
