// The "scrollbar" and "msctls_trackbar32" classes, and the extended combo box.
//
// Scroll bar geometry by hand: a 200 x 17 horizontal bar has 17-pixel arrows, so the thumb
// travels in the 166 pixels between them; with range 0..99 and page 10 the thumb is
// 166 * 10 / 100 = 16 pixels long and the highest position is 99 - 9 = 90.
//
// Track bar geometry by hand: a 200 x 30 bar has its channel 8 pixels in from each end and its
// 11-pixel thumb at 8 + (position - min) * (200 - 16 - 11) / (max - min) along it; across, the
// thumb starts 4 pixels down and is 20 high, the 4-pixel channel centred on it (12 .. 16).

#include <gtest/gtest.h>

#include "platform/controls/ComboBoxEx.h"
#include "platform/controls/ScrollBar.h"
#include "platform/controls/TrackBar.h"
#include "tests/platform/controls/ControlsFixture.h"
#include "tests/support/IdleSteps.h"

using namespace testing_support;
using namespace controls;

namespace {

class Bars : public ControlsTest {
protected:
    // WM_HSCROLL / WM_VSCROLL codes and positions the parent received from `from`.
    std::vector<std::pair<WORD, WORD>> scrollsFrom(HWND from) const {
        std::vector<std::pair<WORD, WORD>> codes;
        for (const MessageRecord& r : log.records())
            if (r.hwnd == parent && (r.message == WM_HSCROLL || r.message == WM_VSCROLL) && reinterpret_cast<HWND>(r.lParam) == from)
                codes.emplace_back(LOWORD(r.wParam), HIWORD(r.wParam));
        return codes;
    }
    HWND scrollBar() {
        HWND bar = child(WC_SCROLLBAR, "", SBS_HORZ, Rect(20, 20, 220, 37));
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = 99;
        info.nPage = 10;
        info.nPos = 0;
        SendMessage(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
        log.clear();
        return bar;
    }
    HWND trackBar(DWORD style, RECT bounds) {
        HWND bar = child(TRACKBAR_CLASS, "", style, bounds);
        SendMessage(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
        log.clear();
        return bar;
    }
};

using Pairs = std::vector<std::pair<WORD, WORD>>;

TEST_F(Bars, ScrollBarReportsArrowsAndPagesButDoesNotMoveItself) {
    HWND bar = scrollBar();
    {
        // The press on the right arrow is tracked until the release comes.
        IdleSteps steps({[&] { input.release(Point(215, 28)); }});
        input.press(Point(215, 28));
        EXPECT_TRUE(steps.done());
    }
    EXPECT_EQ(scrollsFrom(bar), (Pairs{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 0);
    log.clear();
    // The thumb covers x 37 .. 52; a press at 150 is on the page after it.
    IdleSteps steps({
        [&] {
            EXPECT_EQ(scrollsFrom(bar), (Pairs{{SB_PAGEDOWN, 0}}));
            time.advance(399);
        },
        [&] {
            EXPECT_EQ(scrollsFrom(bar).size(), 1u);
            time.advance(1);
        },
        [&] {
            EXPECT_EQ(scrollsFrom(bar).size(), 2u) << "a held page repeats after 400 ms";
            time.advance(100);
        },
        [&] {
            EXPECT_EQ(scrollsFrom(bar).size(), 3u) << "then every 100 ms";
            input.release(Point(150, 28));
        },
    });
    input.press(Point(150, 28));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(scrollsFrom(bar).back(), std::make_pair(SB_ENDSCROLL, WORD{0}));
}

TEST_F(Bars, DraggingTheThumbTracksAndEndsWithThePosition) {
    HWND bar = scrollBar();
    // 83 pixels of the 166 - 16 = 150 the thumb travels: 83 * 90 / 150 = 49.
    IdleSteps steps({[&] { input.moveTo(Point(45 + 83, 28)); }, [&] { input.release(Point(45 + 83, 28)); }});
    input.press(Point(45, 28));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(scrollsFrom(bar), (Pairs{{SB_THUMBTRACK, 49}, {SB_THUMBPOSITION, 49}, {SB_ENDSCROLL, 0}}));
    SCROLLINFO info;
    info.fMask = SIF_TRACKPOS | SIF_POS;
    SendMessage(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.nTrackPos, 49);
    EXPECT_EQ(info.nPos, 0);
}

// Whoever wraps the bar's procedure is still inside the press while the bar tracks it: every
// report of the drag, and its end, comes before WM_LBUTTONDOWN returns.
TEST_F(Bars, ThePressIsTrackedInsideTheButtonDownMessage) {
    HWND bar = scrollBar();
    static WNDPROC previous = nullptr;
    static bool insidePress = false;
    previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(bar, GWLP_WNDPROC));
    SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_LBUTTONDOWN) return CallWindowProc(previous, hwnd, message, wParam, lParam);
        insidePress = true;
        const LRESULT result = CallWindowProc(previous, hwnd, message, wParam, lParam);
        insidePress = false;
        return result;
    }));
    std::vector<bool> reportedInside;
    parentClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_HSCROLL) reportedInside.push_back(insidePress);
        return std::nullopt;
    });
    IdleSteps steps({[&] { input.moveTo(Point(80, 28)); }, [&] { input.release(Point(80, 28)); }});
    input.press(Point(45, 28));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(reportedInside, (std::vector<bool>{true, true, true})) << "track, position and end";
    EXPECT_EQ(GetCapture(), nullptr);
    SetWindowLongPtr(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

TEST_F(Bars, DisabledArrowsIgnoreClicksAndShowInTheBarInfo) {
    HWND bar = scrollBar();
    EXPECT_EQ(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_RTDN), TRUE);
    input.click(Point(215, 28));
    EXPECT_TRUE(scrollsFrom(bar).empty());
    SCROLLBARINFO info;
    ASSERT_TRUE(GetScrollBarInfo(bar, OBJID_CLIENT, &info));
    EXPECT_EQ(info.rcScrollBar, Rect(20, 20, 220, 37));
    EXPECT_EQ(info.dxyLineButton, 17);
    EXPECT_EQ(info.xyThumbTop, 17);
    EXPECT_EQ(info.xyThumbBottom, 33);
    EXPECT_EQ(info.rgstate[5], STATE_SYSTEM_UNAVAILABLE);
    EXPECT_EQ(info.rgstate[1], 0u);
    EXPECT_EQ(info.rgstate[0], 0u);
    EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
    GetScrollBarInfo(bar, OBJID_CLIENT, &info);
    EXPECT_EQ(info.rgstate[0], STATE_SYSTEM_UNAVAILABLE);
}

TEST_F(Bars, ScrollBarFaceArrowsTrackAndThumb) {
    scrollBar();
    struct Case {
        POINT at;
        COLORREF color;
    } cases[] = {
        {Point(20, 20), RGB(255, 255, 255)},  // left arrow: raised push face, highlight ring
        {Point(37, 20), RGB(212, 208, 200)},  // thumb: raised edge, outer ring light
        {Point(38, 21), RGB(255, 255, 255)},  // thumb: inner ring highlight
        {Point(52, 36), RGB(64, 64, 64)},     // thumb: outer ring dark shadow at the bottom-right
        {Point(120, 28), RGB(212, 208, 200)}, // the track: the scroll bar colour
    };
    for (const Case& c : cases) EXPECT_EQ(screenPixel(c.at), c.color) << c.at.X << "," << c.at.Y;
}

TEST_F(Bars, SizeGripAnswersAsTheBottomRightCorner) {
    HWND grip = child(WC_SCROLLBAR, "", SBS_SIZEGRIP, Rect(380, 280, 397, 297));
    EXPECT_EQ(SendMessage(grip, WM_NCHITTEST, 0, MAKELPARAM(390, 290)), HTBOTTOMRIGHT);
}

TEST_F(Bars, TrackBarGeometryMessages) {
    HWND bar = trackBar(TBS_HORZ | TBS_AUTOTICKS, Rect(20, 20, 220, 50));
    SendMessage(bar, TBM_SETPOS, TRUE, 5);
    RECT thumb, channel;
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // 8 + 5 * 173 / 10 = 94.
    EXPECT_EQ(thumb, Rect(94, 4, 105, 24));
    EXPECT_EQ(channel, Rect(8, 12, 192, 16));
    HWND upright = trackBar(TBS_VERT | TBS_AUTOTICKS, Rect(250, 20, 280, 220));
    SendMessage(upright, TBM_SETPOS, TRUE, 5);
    SendMessage(upright, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(upright, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    EXPECT_EQ(thumb, Rect(4, 94, 24, 105));
    EXPECT_EQ(channel, Rect(8, 12, 192, 16)) << "a vertical bar reports its channel as if it lay flat";
}

TEST_F(Bars, TrackBarTicks) {
    HWND bar = trackBar(TBS_HORZ | TBS_AUTOTICKS, Rect(20, 20, 220, 50));
    SendMessage(bar, TBM_SETTICFREQ, 2, 0);
    // 0, 2, 4, 6, 8 and 10.
    EXPECT_EQ(SendMessage(bar, TBM_GETNUMTICS, 0, 0), 6);
    EXPECT_EQ(SendMessage(bar, TBM_SETTIC, 0, 5), TRUE);
    EXPECT_EQ(SendMessage(bar, TBM_GETNUMTICS, 0, 0), 7);
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 0, 0), 5);
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 1, 0), -1);
    // The mark of position 5 is the middle of its thumb: 94 + 11 / 2 = 99.
    EXPECT_EQ(SendMessage(bar, TBM_GETTICPOS, 0, 0), 99);
    HWND plain = trackBar(TBS_HORZ | TBS_NOTICKS, Rect(20, 60, 220, 90));
    EXPECT_EQ(SendMessage(plain, TBM_GETNUMTICS, 0, 0), 0);
}

TEST_F(Bars, TrackBarMovesItselfAndTellsItsParent) {
    HWND bar = trackBar(TBS_HORZ, Rect(20, 20, 220, 50));
    SetFocus(bar);
    log.clear();
    input.key(VK_RIGHT);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 1);
    EXPECT_EQ(scrollsFrom(bar), (Pairs{{TB_LINEDOWN, 1}, {TB_ENDTRACK, 0}}));
    log.clear();
    // A press beside the thumb pages by a fifth of the range.
    input.click(Point(20 + 150, 30));
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 3);
    EXPECT_EQ(scrollsFrom(bar), (Pairs{{TB_PAGEDOWN, 3}, {TB_ENDTRACK, 0}}));
    log.clear();
    // The thumb of 3 starts at 8 + 3 * 173 / 10 = 59; dragged right by 173 / 10 ~ 17 pixels per step.
    input.press(Point(20 + 62, 30));
    input.moveTo(Point(20 + 62 + 35, 30));
    input.release(Point(20 + 62 + 35, 30));
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 5);
    EXPECT_EQ(scrollsFrom(bar), (Pairs{{TB_THUMBTRACK, 5}, {TB_THUMBPOSITION, 5}, {TB_ENDTRACK, 0}}));
}

TEST_F(Bars, ExtendedComboBoxKeepsItemsAndForwardsItsInnerNotifications) {
    HWND box = child(WC_COMBOBOXEX, "", CBS_DROPDOWNLIST, Rect(20, 20, 220, 220));
    const HWND inner = reinterpret_cast<HWND>(SendMessage(box, CBEM_GETCOMBOCONTROL, 0, 0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetClassNameString(inner), "ComboBox");
    EXPECT_EQ(GetParent(inner), box);
    EXPECT_NE(GetWindowLongPtr(inner, GWL_STYLE) & CBS_OWNERDRAWFIXED, 0);
    const char* names[] = {"first", "second"};
    for (int i = 0; i < 2; ++i) {
        COMBOBOXEXITEM item;
        item.mask = CBEIF_TEXT | CBEIF_INDENT | CBEIF_IMAGE | CBEIF_LPARAM;
        item.iItem = -1;
        item.pszText = const_cast<char*>(names[i]);
        item.iIndent = i;
        item.iImage = 3 + i;
        item.lParam = 100 + i;
        EXPECT_EQ(SendMessage(box, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
    }
    EXPECT_EQ(SendMessage(box, CB_GETCOUNT, 0, 0), 2);
    char text[32] = {};
    COMBOBOXEXITEM read;
    read.mask = CBEIF_TEXT | CBEIF_INDENT | CBEIF_IMAGE | CBEIF_LPARAM;
    read.iItem = 1;
    read.pszText = text;
    read.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessage(box, CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&read)));
    EXPECT_STREQ(text, "second");
    EXPECT_EQ(read.iIndent, 1);
    EXPECT_EQ(read.iImage, 4);
    EXPECT_EQ(read.lParam, 101);
    EXPECT_EQ(SendMessage(box, CB_GETITEMDATA, 0, 0), 100);
    SetFocus(box);
    EXPECT_EQ(GetFocus(), inner);
    log.clear();
    input.key(VK_DOWN);
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(GetWindowTextString(box), "first");
    // The parent hears of the change from the extended combo box itself.
    EXPECT_EQ(commandsFrom(box), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELENDOK}));
    EXPECT_TRUE(commandsFrom(inner).empty());
}

} // namespace
