// The "Static" and "SysLink" classes: colours asked of the parent, the mouse left to the parent
// unless asked for, images, owner drawing and the classic etched line; links found by the mouse
// and reported to the parent.

#include "platform/controls/Static.h"
#include "platform/controls/SysLink.h"
#include "platform/win/Resources.h"
#include "tests/platform/controls/ControlsFixture.h"

using namespace testing_support;

namespace {

// Each test places its controls under the fixture's parent window, calls UpdateWindow so that
// painting has happened before anything is read, and then checks pixels, the message log or what
// the parent was sent. Tests that need the parent to answer install a lambda with
// parentClass.setHandler; it returns a value for the message it handles and nullopt for the rest.
// Those lambdas capture the test's local variables by reference, so each of these tests removes
// its handler before it ends.
class Statics : public ControlsTest {};

TEST_F(Statics, TextAsksItsParentForColoursAndLeavesTheMouseToItUnlessAskedToNotify) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    parentClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(red);
        return std::nullopt;
    });
    // Rect takes left, top, right and bottom: 10 to 110 by 10 to 30 makes a control of 100 x 20,
    // so the pixel read below at (98, 18) lies near its far corner.
    HWND quiet = child(controls::WC_STATIC, "Own ship", SS_LEFT, Rect(10, 10, 110, 30), 101);
    HWND notifying = child(controls::WC_STATIC, "Details", SS_LEFT | SS_NOTIFY, Rect(10, 40, 110, 60), 102);
    UpdateWindow(quiet);
    EXPECT_GE(log.count(WM_CTLCOLORSTATIC, parent), 1);
    // The brush the parent answered fills the background beyond the text.
    EXPECT_EQ(windowPixel(quiet, POINT{98, 18}), RGB(255, 0, 0));
    // Drops what creating and painting the controls logged, so that the count of one button press
    // below belongs to this click alone.
    log.clear();
    input.click(onScreen(quiet, POINT{5, 5}));
    EXPECT_EQ(log.count(WM_LBUTTONDOWN, parent), 1);  // the click fell through to the parent
    EXPECT_TRUE(commandsFrom(quiet).empty());
    input.click(onScreen(notifying, POINT{5, 5}));
    // The whole list is compared, so a second notification for the same click would fail as well.
    EXPECT_EQ(commandsFrom(notifying), std::vector<WORD>{STN_CLICKED});
    parentClass.setHandler(nullptr);
    DestroyWindow(quiet);
    DestroyWindow(notifying);
    // The handler hands out this brush, so it is deleted only once the handler is gone and both
    // controls are destroyed.
    DeleteObject(red);
}

TEST_F(Statics, APictureStaticShowsItsBitmapAndHandsBackTheOneBefore) {
    HWND picture = child(controls::WC_STATIC, "", SS_BITMAP, Rect(10, 10, 50, 50));
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC because a fresh memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that could not show blue or green.
    HBITMAP first = CreateCompatibleBitmap(screen, 12, 12);
    HBITMAP second = CreateCompatibleBitmap(screen, 12, 12);
    ReleaseDC(nullptr, screen);
    auto paint = [](HBITMAP bitmap, COLORREF colour) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all = Rect(0, 0, 12, 12);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // A bitmap can be selected into only one DC at a time, so it is taken out here before the
        // control has to draw it.
        SelectObject(dc, old);
        DeleteDC(dc);
    };
    paint(first, RGB(0, 0, 255));
    paint(second, RGB(0, 255, 0));
    // STM_SETIMAGE answers with the image it replaces: 0 here as there was none, and `first` at
    // the next call.
    EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
    UpdateWindow(picture);
    EXPECT_EQ(windowPixel(picture, POINT{5, 5}), RGB(0, 0, 255));
    EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
    UpdateWindow(picture);
    EXPECT_EQ(windowPixel(picture, POINT{5, 5}), RGB(0, 255, 0));
    DestroyWindow(picture);
    // The bitmaps still belong to the test, which deletes them after the control that showed them
    // is gone.
    DeleteObject(first);
    DeleteObject(second);
}

TEST_F(Statics, AnOwnerDrawnStaticAsksItsParentToDrawItAll) {
    std::optional<DRAWITEMSTRUCT> asked;
    parentClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_DRAWITEM) return std::nullopt;
        // Copied, since the structure behind lParam is only good while the message is being
        // handled and the checks come later.
        asked = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        return TRUE;
    });
    HWND drawn = child(controls::WC_STATIC, "", SS_OWNERDRAW, Rect(10, 10, 60, 30), 105);
    UpdateWindow(drawn);
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->CtlType, ODT_STATIC);
    EXPECT_EQ(asked->CtlID, 105u);
    EXPECT_EQ(asked->itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(asked->hwndItem, drawn);
    // The rectangle is in the control's own coordinates: 10 to 60 by 10 to 30 in the parent
    // becomes 50 x 20 from the origin.
    EXPECT_EQ(asked->rcItem, Rect(0, 0, 50, 20));
    parentClass.setHandler(nullptr);
}

TEST_F(Statics, AnEtchedLineIsAShadowLineOverAHighlightLine) {
    HWND line = child(controls::WC_STATIC, "", SS_ETCHEDHORZ, Rect(10, 10, 110, 12));
    UpdateWindow(line);
    // The control is 100 x 2, so these are its first, a middle and its last column; row 0 holds
    // the shadow and row 1 the highlight.
    for (int x : {0, 50, 99}) {
        EXPECT_EQ(windowPixel(line, POINT{x, 0}), shadow) << x;
        EXPECT_EQ(windowPixel(line, POINT{x, 1}), white) << x;
    }
}

TEST_F(Statics, AClickOnALinkTellsTheParentWhichLinkWithItsIdAndAddress) {
    std::vector<NMLINK> clicks;
    parentClass.setHandler([&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        // The code in the header is checked first, because only a link's click carries the longer
        // NMLINK that is copied next.
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == NM_CLICK)
            clicks.push_back(*reinterpret_cast<const NMLINK*>(lParam));
        return std::nullopt;
    });
    HWND link = child(controls::WC_LINK, "See <a href=\"https://example.org/ais\" id=\"home\">site</a> or <a>more</a>", 0,
                      Rect(10, 10, 300, 30), 107);
    UpdateWindow(link);
    // The text starts at the top-left corner: the first link begins after "See ".
    HDC dc = GetDC(link);
    // The widths measured here decide where the clicks land, so this has to be the font the
    // control draws with.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE before{}, word{}, gap{};
    GetTextExtentPoint32(dc, "See ", 4, &before);
    GetTextExtentPoint32(dc, "site", 4, &word);
    GetTextExtentPoint32(dc, " or ", 4, &gap);
    SelectObject(dc, old);
    ReleaseDC(link, dc);
    // Aims at the middle of "site": were "See " 24 pixels wide and "site" 20, x would be 24 + 10 =
    // 34.
    input.click(onScreen(link, POINT{before.cx + word.cx / 2, before.cy / 2}));
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].hdr.hwndFrom, link);
    EXPECT_EQ(clicks[0].hdr.idFrom, 107u);
    EXPECT_EQ(clicks[0].item.iLink, 0);
    EXPECT_STREQ(clicks[0].item.szID, "home");
    EXPECT_STREQ(clicks[0].item.szUrl, "https://example.org/ais");
    // Plain text is no link.
    input.click(onScreen(link, POINT{before.cx / 2, before.cy / 2}));
    EXPECT_EQ(clicks.size(), 1u);
    // Three pixels into "more", the second link, which has neither address nor id and so reports
    // index 1 and an empty address.
    input.click(onScreen(link, POINT{before.cx + word.cx + gap.cx + 3, before.cy / 2}));
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].item.iLink, 1);
    EXPECT_STREQ(clicks[1].item.szUrl, "");
    LHITTESTINFO hit;
    // One pixel into "site"; the hit test finds the link from the point alone, without a click.
    hit.pt = POINT{before.cx + 1, 2};
    EXPECT_TRUE(SendMessage(link, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(hit.item.iLink, 0);
    parentClass.setHandler(nullptr);
}

} // namespace
