// The skinned bars under the mouse: arrow presses with auto-repeat on the virtual clock, and a
// thumb drag on an AutoScroll form that moves its content.

#include <optional>

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "tests/skin/adapters/AdapterFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

namespace testskin {
namespace {

using Codes = std::vector<std::pair<WORD, WORD>>;

// The scroll messages and the before- and after-scroll commands around them, in order: a
// command appears as (0xFF51 or 0xFF52, scroll code).
Codes scrollTraffic(const testing_support::MessageLog& log, HWND window, UINT scrollMessage) {
    Codes traffic;
    for (const auto& record : log.records()) {
        if (record.hwnd != window) continue;
        if (record.message == scrollMessage) {
            traffic.emplace_back(LOWORD(record.wParam), HIWORD(record.wParam));
        } else if (record.message == SM_SKINCMD) {
            const WORD command = HIWORD(record.wParam);
            if (command == SCMD_BEFORESCROLL || command == SCMD_AFTERSCROLL)
                traffic.emplace_back(static_cast<WORD>(0xFF00 | command), LOWORD(record.lParam));
        }
    }
    return traffic;
}

constexpr WORD kBefore = 0xFF00 | SCMD_BEFORESCROLL, kAfter = 0xFF00 | SCMD_AFTERSCROLL;

class ScrollInput : public AdapterFixture {
protected:
    TvnScrollWnd* adapter = nullptr;
    testing_support::InputInjector input;
    void releaseAdapters() override {
        delete adapter;
        adapter = nullptr;
    }
    void hook() {
        adapter = new TvnScrollWnd(window, nullptr, skin.manager.get(), "PROBE", true);
        testing_support::pumpMessages();
        log.clear();
    }
    int lineDowns() const {
        int count = 0;
        for (const auto& [code, position] : scrollCodes(WM_VSCROLL)) count += code == SB_LINEDOWN;
        return count;
    }
};

TEST_F(ScrollInput, ArrowPressScrollsOnceAndRepeatsOnTheClock) {
    hook();
    // The bottom arrow on screen: x 283..299, y 216..232.
    const POINT arrow{291, 225};
    input.press(arrow);
    EXPECT_TRUE((scrollTraffic(log, window, WM_VSCROLL) ==
                 Codes{{kBefore, SB_LINEDOWN}, {SB_LINEDOWN, 0}, {kAfter, SB_LINEDOWN}}));
    EXPECT_EQ(GetCapture(), window);
    EXPECT_EQ(testing_support::windowPixel(window, POINT{191, 125}), kArrowBottomHot);  // drawn pressed
    // 300 ms of delay, then a repeat every 55 ms.
    time.advance(354);
    EXPECT_EQ(lineDowns(), 1);
    time.advance(1);
    EXPECT_EQ(lineDowns(), 2);
    time.advance(55);
    EXPECT_EQ(lineDowns(), 3);
    // Off the arrow (onto the track, still captured): no repeats and no pressed look.
    input.moveTo(POINT{291, 150});
    time.advance(110);
    EXPECT_EQ(lineDowns(), 3);
    EXPECT_EQ(testing_support::windowPixel(window, POINT{191, 125}), kArrowBottom);
    // Back on it: the repeats resume.
    input.moveTo(arrow);
    time.advance(55);
    EXPECT_EQ(lineDowns(), 4);
    input.release(arrow);
    const Codes codes = scrollCodes(WM_VSCROLL);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), (std::pair<WORD, WORD>{SB_ENDSCROLL, 0}));
    EXPECT_EQ(ScrollEngine.PressedPart, -1);
    EXPECT_EQ(GetCapture(), nullptr);
    // No timer of the engine is left behind.
    time.advance(200);
    EXPECT_EQ(lineDowns(), 4);
}

TEST_F(ScrollInput, TrackAfterTheThumbPagesUntilRelease) {
    hook();
    // Thumb 17..49 of the bar (screen y 117..149); the track after it from screen y 150.
    const POINT track{291, 180};
    input.press(track);
    time.advance(410);
    input.release(track);
    EXPECT_TRUE((scrollCodes(WM_VSCROLL) ==
                 Codes{{SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollInput, RightAndMiddleClicksOnABarReachNobody) {
    hook();
    input.click(POINT{291, 180}, win::MouseButton::Right);
    input.click(POINT{291, 180}, win::MouseButton::Middle);
    EXPECT_EQ(log.count(WM_NCRBUTTONDOWN, window) + log.count(WM_NCRBUTTONUP, window) +
                  log.count(WM_NCMBUTTONDOWN, window) + log.count(WM_NCMBUTTONUP, window) +
                  log.count(WM_CONTEXTMENU, window),
              0);
}

TEST_F(ScrollInput, OwnTimersReachTheWindowWhenTheEngineRunsNone) {
    hook();
    SetTimer(window, 7, 10, nullptr);
    time.advance(10);
    KillTimer(window, 7);
    EXPECT_EQ(log.count(WM_TIMER, window), 1);
}

TEST_F(ScrollInput, HorizontalThumbAtTheEndReportsRangeLessPagePlusOne) {
    hook();
    // Horizontal bar at screen x 100..282, y 233..249: track 149, thumb MulDiv(100, 149, 400) = 37
    // at x 117..153. Pressed at x 130: 13 into the thumb.
    input.press(POINT{130, 241});
    // One pixel on: MulDiv(1, 399 - 100 + 1, 149 - 37) = 2.7 -> 3.
    input.moveTo(POINT{131, 241});
    // Far to the right: the thumb stops at 282 - 17 - 37 = 229, 112 along: MulDiv(112, 300, 112).
    input.moveTo(POINT{1000, 241});
    input.release(POINT{1000, 241});
    EXPECT_TRUE((scrollCodes(WM_HSCROLL) ==
                 Codes{{SB_THUMBTRACK, 3}, {SB_THUMBTRACK, 300}, {SB_THUMBPOSITION, 300}, {SB_ENDSCROLL, 300}}));
    // The engine set the window's position before each track message.
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 300);
}

TEST_F(ScrollInput, AWindowTakingFullPositionsGetsThemInLParam) {
    hook();
    spyClass.setHandler([](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == SM_SKINCMD && HIWORD(wParam) == SCMD_BEFORESCROLL) return 1;
        return std::nullopt;
    });
    SendScrollMessage(window, WM_VSCROLL, SB_THUMBTRACK, 70000);
    SendScrollMessage(window, WM_VSCROLL, SB_THUMBTRACK, 1234);
    std::vector<std::pair<WPARAM, LPARAM>> received;
    for (const auto& record : log.records())
        if (record.message == WM_VSCROLL) received.emplace_back(record.wParam, record.lParam);
    EXPECT_TRUE((received == std::vector<std::pair<WPARAM, LPARAM>>{{MAKEWPARAM(SB_THUMBTRACK, 0xFFFF), 70000},
                                                                   {MAKEWPARAM(SB_THUMBTRACK, 1234), 1234}}));
    // Such a window keeps its scroll information: the engine sets no position for it.
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
    spyClass.setHandler(nullptr);
}

// A form with AutoScroll whose panel reaches 600 pixels down, skinned like a library control
// that refreshes its scroll adapter.
class FormThumbDrag : public testing_support::DesktopFixture {
protected:
    ScrollBarSkin skin;
    Owned<TForm> form{new TForm(nullptr)};
    TPanel* panel = nullptr;
    std::unique_ptr<TvCommonData> data;
    TvnScrollWnd* adapter = nullptr;

    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->SetAutoScroll(true);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 100, 600);
        form->VertScrollBar()->SetTracking(true);
        form->Show();
        testing_support::pumpMessages();
        data = std::make_unique<TvCommonData>(form.get());
        data->SetSkinSection("PROBE");
        RefreshScrolls(data.get(), adapter);
        testing_support::pumpMessages();
    }
    void TearDown() override {
        delete adapter;
        adapter = nullptr;
        data.reset();
        form.reset();
        DesktopFixture::TearDown();
    }
};

TEST_F(FormThumbDrag, DraggingTheThumbScrollsTheContent) {
    ASSERT_NE(adapter, nullptr);
    const HWND handle = form->Handle();
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(handle, SB_VERT, &info);
    ASSERT_EQ(info.nMax, 599);
    ASSERT_EQ(info.nPage, 200u);
    testing_support::MessageLog log;
    testing_support::MessageSpy spy(handle, log);
    testing_support::InputInjector input;

    // Bar at screen x 283..299, y 0..199: arrows 17, track 166, thumb MulDiv(200, 166, 600) = 55
    // at 17..71. Pressed at y 30: the pointer sits 13 below the thumb's start.
    input.press(POINT{291, 30});
    // y 60: thumb at 47, 30 into a travel of 166 - 55 = 111:
    // MulDiv(30, 599 - 200 + 2, 111) = 108.4 -> 108.
    input.moveTo(POINT{291, 60});
    EXPECT_EQ(panel->Top(), -108);
    // y 61: MulDiv(31, 401, 111) = 112.
    input.moveTo(POINT{291, 61});
    // Still 112 at y 61: nothing is sent again.
    input.moveTo(POINT{290, 61});
    // Far below: the thumb stops at the track's end, which a vertical bar reports as
    // 599 - 200 + 2 = 401; the form scrolls as far as it can, 400.
    input.moveTo(POINT{291, 400});
    input.release(POINT{291, 400});
    testing_support::pumpMessages();

    Codes codes;
    for (const auto& record : log.records())
        if (record.message == WM_VSCROLL) codes.emplace_back(LOWORD(record.wParam), HIWORD(record.wParam));
    EXPECT_TRUE((codes == Codes{{SB_THUMBTRACK, 108},
                                {SB_THUMBTRACK, 112},
                                {SB_THUMBTRACK, 401},
                                {SB_THUMBPOSITION, 401},
                                {SB_ENDSCROLL, 401}}));
    EXPECT_EQ(panel->Top(), -400);
    EXPECT_EQ(form->VertScrollBar()->Position(), 400);
    // The skinned bar shows the thumb at the end: offset MulDiv(400, 111, 400) = 111, 128..182.
    EXPECT_EQ(testing_support::windowPixel(handle, POINT{291, 127}), kTrackBeforeV);
    EXPECT_EQ(testing_support::windowPixel(handle, POINT{291, 150}), kThumbV);
    EXPECT_FALSE(adapter->FDraggingThumb);
}

}  // namespace
}  // namespace testskin
