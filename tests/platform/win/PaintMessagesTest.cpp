// Update areas and painting messages.

#include <gtest/gtest.h>

#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"

using namespace testing_support;

namespace {

// Checks which painting messages a window receives, and when, after its update area or redraw
// state changes. The fixture makes one visible popup whose handler answers WM_PAINT with
// BeginPaint and EndPaint and keeps the PAINTSTRUCT, while the log records what arrives. A test
// invalidates or validates, pumps the queue or forces the paint, then compares the log. SetUp
// empties both records after the first paint, so what a test finds there comes from its own steps.
class PaintMessages : public DesktopFixture {
protected:
    // Handlers may refer to the test's locals: they go before the windows are destroyed.
    void TearDown() override {
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
    void SetUp() override {
        spyClass.setHandler([this](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_PAINT) {
                PAINTSTRUCT paint;
                // BeginPaint empties the update area, so the queue stops producing WM_PAINT for
                // it. It also sends WM_ERASEBKGND when an erase is pending, which is why the tests
                // list the erase after the paint.
                BeginPaint(hwnd, &paint);
                painted.push_back(paint);
                EndPaint(hwnd, &paint);
                return 0;
            }
            return std::nullopt;
        });
        // The handler is in place before the window exists, so the first paint already goes
        // through it. That paint is pumped through and dropped from both records.
        hwnd = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(0, 0, 100, 80));
        pumpMessages();
        log.clear();
        painted.clear();
    }

    std::vector<UINT> paintMessages() const {
        return log.messagesAmong({WM_PAINT, WM_ERASEBKGND, WM_NCPAINT}, hwnd);
    }

    MessageLog log;
    SpyWindowClass spyClass{log};
    HWND hwnd = nullptr;
    std::vector<PAINTSTRUCT> painted;
};

TEST_F(PaintMessages, ShowingAWindowPaintsItOnceWithErase) {
    HWND other = spyClass.create(WS_POPUP | WS_VISIBLE, Rect(200, 0, 250, 50));
    pumpMessages();
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_PAINT, WM_ERASEBKGND}, other), {WM_PAINT, WM_ERASEBKGND}));
    // A second pump with nothing newly invalid must leave the count at 1.
    pumpMessages();
    EXPECT_EQ(log.count(WM_PAINT, other), 1);
}

TEST_F(PaintMessages, BeginPaintErasesOnlyWhenInvalidatedWithErase) {
    InvalidateRect(hwnd, nullptr, FALSE);
    pumpMessages();
    EXPECT_TRUE(sameMessages(paintMessages(), {WM_PAINT}));
    log.clear();
    const RECT part = Rect(10, 10, 20, 30);
    InvalidateRect(hwnd, &part, TRUE);
    pumpMessages();
    EXPECT_TRUE(sameMessages(paintMessages(), {WM_PAINT, WM_ERASEBKGND}));
    // The first pump left painted[0], since log.clear() does not touch this vector. The assertion
    // ends the test before painted[1] could be read out of range.
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[1].rcPaint, part);
}

TEST_F(PaintMessages, ValidatedAreaIsNotPainted) {
    InvalidateRect(hwnd, nullptr, TRUE);
    // Validating the whole client area also drops the erase asked for with TRUE, so neither
    // message comes.
    ValidateRect(hwnd, nullptr);
    pumpMessages();
    EXPECT_TRUE(paintMessages().empty());
    RECT update;
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
}

TEST_F(PaintMessages, InvalidationsAccumulateIntoOnePaint) {
    const RECT a = Rect(0, 0, 10, 10);
    const RECT b = Rect(50, 40, 60, 60);
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    RECT update;
    // Passing FALSE reads the bounding rectangle without sending an erase, and the area stays
    // invalid for the pump below. Of (0,0,10,10) and (50,40,60,60) the outermost edges give
    // (0,0,60,60).
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update, Rect(0, 0, 60, 60));
    pumpMessages();
    EXPECT_EQ(painted.size(), 1u);
}

TEST_F(PaintMessages, SetRedrawFalseBlocksPaintingAndTrueDoesNotRepaint) {
    // WM_SETREDRAW with FALSE takes the visible style away without hiding the window. An
    // invalidation made meanwhile is not kept, so switching back on leaves nothing to paint.
    SendMessage(hwnd, WM_SETREDRAW, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    InvalidateRect(hwnd, nullptr, TRUE);
    pumpMessages();
    EXPECT_TRUE(paintMessages().empty());
    SendMessage(hwnd, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    pumpMessages();
    EXPECT_TRUE(paintMessages().empty());
    // The log was cleared after creation, so any show or position message counted here would come
    // from the two WM_SETREDRAW messages.
    EXPECT_EQ(log.count(WM_SHOWWINDOW), 0);
    EXPECT_EQ(log.count(WM_WINDOWPOSCHANGING), 0);
}

TEST_F(PaintMessages, RedrawWindowFlagsChooseWhatIsSentAndWhen) {
    struct Case {
        UINT flags;
        std::vector<UINT> immediately;
        std::vector<UINT> afterPump;
    };
    // Each row gives the flags, what arrives inside the RedrawWindow call and what is left for the
    // queue. With RDW_ERASENOW, for example, the erase comes at once and the paint only with the
    // pump.
    const std::vector<Case> cases{
        {RDW_INVALIDATE, {}, {WM_PAINT}},
        {RDW_INVALIDATE | RDW_ERASE, {}, {WM_PAINT, WM_ERASEBKGND}},
        {RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW, {WM_PAINT, WM_ERASEBKGND}, {}},
        {RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW, {WM_ERASEBKGND}, {WM_PAINT}},
        {RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW, {WM_PAINT}, {}},
        {RDW_INTERNALPAINT, {}, {WM_PAINT}},
        {RDW_INTERNALPAINT | RDW_NOINTERNALPAINT, {}, {}},
        {RDW_INVALIDATE | RDW_VALIDATE, {}, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        RedrawWindow(hwnd, nullptr, nullptr, c.flags);
        EXPECT_TRUE(sameMessages(paintMessages(), c.immediately)) << "flags " << std::hex << c.flags;
        log.clear();
        // Besides supplying the second list, this pump uses up any pending paint, so that it
        // cannot show up in the next row.
        pumpMessages();
        EXPECT_TRUE(sameMessages(paintMessages(), c.afterPump)) << "flags " << std::hex << c.flags;
    }
}

TEST_F(PaintMessages, InvalidatingAParentReachesChildrenUnlessItClipsThem) {
    HWND child = spyClass.create(WS_CHILD | WS_VISIBLE, Rect(10, 10, 30, 30), hwnd);
    pumpMessages();
    log.clear();
    InvalidateRect(hwnd, nullptr, TRUE);
    pumpMessages();
    EXPECT_EQ(log.count(WM_PAINT, child), 1);

    // The style is added to the existing bits. With it set, the parent's invalid area leaves out
    // the child, so just the parent paints.
    SetWindowLongPtr(hwnd, GWL_STYLE, GetWindowLongPtr(hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
    log.clear();
    InvalidateRect(hwnd, nullptr, TRUE);
    pumpMessages();
    EXPECT_EQ(log.count(WM_PAINT, child), 0);
    EXPECT_EQ(log.count(WM_PAINT, hwnd), 1);
}

TEST_F(PaintMessages, PaintIsRetrievedAfterPostedMessagesAndUpdateWindowPaintsAtOnce) {
    // WM_PAINT is produced when no posted message is waiting, so WM_USER comes first although it
    // was posted after the invalidation.
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessage(hwnd, WM_USER, 0, 0);
    pumpMessages();
    EXPECT_TRUE(sameMessages(log.messagesAmong({WM_USER, WM_PAINT}, hwnd), {WM_USER, WM_PAINT}));
    log.clear();
    InvalidateRect(hwnd, nullptr, FALSE);
    // UpdateWindow sends WM_PAINT straight to the window, hence no pump before the count.
    UpdateWindow(hwnd);
    EXPECT_EQ(log.count(WM_PAINT, hwnd), 1);
}

} // namespace
