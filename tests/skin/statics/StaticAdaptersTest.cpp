// Plain static and link windows on a skinned form, each taken over by its static adapter: text
// statics write their text in the section's font colour over the form's skinned background, icon
// and picture statics show their picture over it, edge statics take only their edge from the
// skin, link windows show their text without tags, underlined.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/controls/SysLink.h"
#include "platform/win/Resources.h"
#include "platform/win/WinCtrls.h"
#include "skin/adapters/vnStaticWnd.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/statics/StaticSkin.h"
#include "tests/support/MessageSpy.h"

namespace staticskin {
namespace {

using testing_support::MessageLog;
using testing_support::MessageSpy;
using testing_support::sameMessages;

// The active form's background.
const COLORREF kForm = colorRef(testskin::kFormHotColor);
const COLORREF kText = colorRef(kTextColor);
const COLORREF kEdit = colorRef(kEditColor);
const COLORREF kProbe = colorRef(testskin::kProbeColor);
const COLORREF kMarker = RGB(1, 2, 3);

// Glyph boxes of the message font lie on rows 1..8; row 4 crosses every glyph. Character i's box
// covers columns 5i + 1 .. 5i + 3, so 5i + 2 is inside it and 5i + 4 between two glyphs.
constexpr int kRow = 4;
constexpr int inGlyph(int i) { return kCell * i + 2; }
constexpr int betweenGlyphs(int i) { return kCell * i + 4; }

// A 0xAARRGGBB bitmap pixel as the COLORREF a DC reads.
COLORREF refOf(std::uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// Each channel within `tolerance` of the expected one.
::testing::AssertionResult near(COLORREF got, COLORREF expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int g = static_cast<int>((got >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(g - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", expected 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

class StaticAdapters : public StaticFixture {
protected:
    std::vector<std::unique_ptr<TvnMainWnd>> adapters;
    std::vector<std::unique_ptr<TBitmap>> pictures;

    void TearDown() override {
        adapters.clear();
        StaticFixture::TearDown();
    }
    template <class Adapter>
    Adapter* adapt(HWND window, const char* section) {
        auto* adapter = new Adapter(window, nullptr, skin->manager.get(), section, true);
        adapters.emplace_back(adapter);
        return adapter;
    }
    void release(TvnMainWnd* adapter) {
        for (auto& owned : adapters)
            if (owned.get() == adapter) owned.reset();
    }
    // A picture the test keeps until the windows are gone; 32-bit pixels 0xAARRGGBB.
    TBitmap* picture(int w, int h, std::uint32_t (*pixelAt)(int, int), TPixelFormat format = pf32bit) {
        auto b = bmptest::solid(w, h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) bmptest::px(*b, x, y) = pixelAt(x, y);
        b->SetPixelFormat(format);
        pictures.push_back(std::move(b));
        return pictures.back().get();
    }
    HWND pictureStatic(TBitmap* bitmap, const TRect& r, DWORD exStyle = 0) {
        HWND window = child("STATIC", SS_BITMAP | SS_REALSIZECONTROL, exStyle, r);
        SendMessage(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(static_cast<HGDIOBJ>(bitmap->Handle())));
        testing_support::pumpMessages();
        return window;
    }
};

// ---- Text statics ---------------------------------------------------------------------------------

TEST_F(StaticAdapters, TextStaticWritesItsTextInTheSectionsFontColourOverTheFormsBackground) {
    struct Case {
        const char* what;
        const char* section;
        const char* text;
        DWORD style, exStyle;
        bool rightToLeft;
        POINT probe;
        COLORREF expected;
    };
    // The static is 60 x 20; "ab" takes the two cells 0..9.
    const Case cases[] = {
        {"a glyph", "CHECKBOX", "ab", 0, 0, false, {inGlyph(1), kRow}, kText},
        {"between two glyphs", "CHECKBOX", "ab", 0, 0, false, {betweenGlyphs(0), kRow}, kForm},
        {"past the text", "CHECKBOX", "ab", 0, 0, false, {30, kRow}, kForm},
        {"an empty static shows the background only", "CHECKBOX", "", 0, 0, false, {inGlyph(0), kRow}, kForm},
        {"an opaque section's own colour", "PROBE", "ab", 0, 0, false, {30, kRow}, kProbe},
        {"an opaque section's font colour (black)", "PROBE", "ab", 0, 0, false, {inGlyph(0), kRow}, 0},
        {"the static's own alignment is not consulted", "CHECKBOX", "ab", SS_RIGHT, 0, false, {inGlyph(0), kRow}, kText},
        // Right-aligned: the text ends at 60, its cells are 50..59.
        {"a right-aligned window: at the right", "CHECKBOX", "ab", 0, WS_EX_RIGHT, false, {50 + inGlyph(0), kRow}, kText},
        {"a right-aligned window: not at the left", "CHECKBOX", "ab", 0, WS_EX_RIGHT, false, {inGlyph(0), kRow}, kForm},
        {"without a prefix the ampersand is drawn", "CHECKBOX", "&a", SS_NOPREFIX, 0, false, {inGlyph(1), kRow}, kText},
        {"a prefix character is not drawn", "CHECKBOX", "&a", 0, 0, false, {inGlyph(1), kRow}, kForm},
        {"a prefix underlines the next character", "CHECKBOX", "&a", 0, 0, false, {2, kUnderlineRow}, kText},
        // Right-to-left reading puts the leading blank last, moving both glyphs one cell back.
        {"left-to-right reading: the leading blank", "CHECKBOX", " ab", 0, 0, false, {inGlyph(0), kRow}, kForm},
        {"right-to-left reading: the text one cell back", "CHECKBOX", " ab", 0, 0, true, {inGlyph(0), kRow}, kText},
        {"right-to-left reading: the blank last", "CHECKBOX", " ab", 0, 0, true, {inGlyph(2), kRow}, kForm},
    };
    for (const Case& c : cases) {
        Application->SetBiDiMode(c.rightToLeft ? bdRightToLeft : bdLeftToRight);
        HWND window = textStatic(c.text, c.style, c.exStyle);
        TvnMainWnd* adapter = adapt<TvnStaticWnd>(window, c.section);
        mark(window, kMarker);
        redraw(window);
        EXPECT_EQ(pixel(window, c.probe.X, c.probe.Y), c.expected) << c.what;
        release(adapter);
        DestroyWindow(window);
    }
    Application->SetBiDiMode(bdLeftToRight);
}

TEST_F(StaticAdapters, NewTextIsPaintedWithTheStaticsOwnRedrawSwitchedOff) {
    struct Case {
        bool visible;
        std::vector<UINT> reachingTheStatic;
    };
    // A visible static: redraw off, the text, redraw on, then the adapter repaints; the static
    // itself never paints. A hidden one: the text only.
    const Case cases[] = {
        {true, {WM_SETREDRAW, WM_SETTEXT, WM_SETREDRAW}},
        {false, {WM_SETTEXT}},
    };
    for (const Case& c : cases) {
        HWND window = textStatic("");
        MessageLog log;
        MessageSpy spy(window, log);
        TvnMainWnd* adapter = adapt<TvnStaticWnd>(window, "CHECKBOX");
        if (!c.visible) ShowWindow(window, SW_HIDE);
        log.clear();
        SetWindowText(window, "ab");
        EXPECT_TRUE(sameMessages(log.messagesAmong({WM_SETREDRAW, WM_SETTEXT, WM_PAINT, WM_ERASEBKGND, WM_NCPAINT}),
                                 c.reachingTheStatic));
        if (c.visible) {
            const auto records = log.records();
            ASSERT_EQ(records.front().message, static_cast<UINT>(WM_SETREDRAW));
            EXPECT_EQ(records.front().wParam, 0u);
            // Painted at once, with the text read again.
            EXPECT_EQ(pixel(window, inGlyph(1), kRow), kText);
        }
        EXPECT_EQ(adapter->FWindowText, "ab");
        release(adapter);
        DestroyWindow(window);
    }
}

TEST_F(StaticAdapters, DisabledStaticKeepsItsSkinnedText) {
    HWND window = textStatic("ab");
    MessageLog log;
    MessageSpy spy(window, log);
    adapt<TvnStaticWnd>(window, "CHECKBOX");
    redraw(window);
    mark(window, kMarker);
    log.clear();
    EnableWindow(window, FALSE);
    // Repainted at once (no message loop in between), still in the font colour.
    EXPECT_EQ(pixel(window, inGlyph(0), kRow), kText);
    EXPECT_EQ(pixel(window, 30, kRow), kForm);
    testing_support::pumpMessages();
    EXPECT_EQ(pixel(window, inGlyph(0), kRow), kText) << "the static's own grey text never comes";
    EXPECT_EQ(log.count(WM_ENABLE), 1);
    EXPECT_EQ(log.count(WM_PAINT), 0);
}

TEST_F(StaticAdapters, FocusableOrEdgedStaticsKeepTheirOwnPainting) {
    struct Case {
        const char* what;
        DWORD style, exStyle;
        bool paintsItself;
    };
    const Case cases[] = {
        {"a plain static", 0, 0, false},
        {"a static that takes the focus", WS_TABSTOP, 0, true},
        {"a static with a static edge", 0, WS_EX_STATICEDGE, true},
    };
    for (const Case& c : cases) {
        HWND window = textStatic("ab", c.style, c.exStyle);
        MessageLog log;
        MessageSpy spy(window, log);
        TvnMainWnd* adapter = adapt<TvnStaticWnd>(window, "CHECKBOX");
        log.clear();
        redraw(window);
        EXPECT_EQ(log.count(WM_PAINT) > 0, c.paintsItself) << c.what;
        EXPECT_EQ(pixel(window, 30, kRow) == kForm, !c.paintsItself) << c.what;
        release(adapter);
        DestroyWindow(window);
    }
}

TEST_F(StaticAdapters, PrintingDrawsTheSkinnedStaticIntoTheGivenDC) {
    HWND window = textStatic("ab");
    adapt<TvnStaticWnd>(window, "CHECKBOX");
    std::unique_ptr<TBitmap> target(CreateBmp32(60, 20));
    SendMessage(window, WM_PRINT, reinterpret_cast<WPARAM>(target->Canvas()->Handle()), PRF_CLIENT);
    EXPECT_EQ(refOf(bmptest::px(*target, inGlyph(0), kRow)), kText);
    EXPECT_EQ(refOf(bmptest::px(*target, 30, kRow)), kForm);
}

class StaticsOnAGradient : public StaticAdapters {
protected:
    bool gradientForm() const override { return true; }
};

TEST_F(StaticsOnAGradient, MovedStaticTakesTheBackgroundOfItsNewPlace) {
    HWND window = textStatic("ab");
    adapt<TvnStaticWnd>(window, "CHECKBOX");
    redraw(window);
    // The static's background on a row is the form's own pixel on that row left of it.
    ASSERT_NE(formPixel(10, 24), formPixel(10, 124)) << "the rows differ";
    EXPECT_EQ(pixel(window, 30, kRow), formPixel(10, 20 + kRow));
    MoveWindow(window, 20, 120, 60, 20, FALSE);
    // Repainted at once, without a message loop.
    EXPECT_EQ(pixel(window, 30, kRow), formPixel(10, 120 + kRow));
}

// ---- Icon and picture statics ---------------------------------------------------------------------

TEST_F(StaticAdapters, IconStaticShowsItsIconAndNothingWithoutOne) {
    // An 8 x 8 icon of one opaque colour.
    TBitmap* colour = picture(8, 8, [](int, int) { return 0xFFC80A0Au; });
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
    ICONINFO info;
    info.hbmMask = mask;
    info.hbmColor = colour->Handle();
    HICON icon = CreateIconIndirect(&info);
    struct Case {
        const char* what;
        HICON icon;
        POINT probe;
        COLORREF expected;
    };
    const Case cases[] = {
        {"the icon in its own size at the top left", icon, {7, 7}, RGB(0xC8, 0x0A, 0x0A)},
        {"the background beside it", icon, {20, 20}, kForm},
        {"without an icon the adapter copies nothing", nullptr, {7, 7}, kMarker},
        {"nor does the static paint itself", nullptr, {20, 20}, kMarker},
    };
    for (const Case& c : cases) {
        HWND window = child("STATIC", SS_ICON | SS_REALSIZECONTROL, 0, TRect{20, 20, 50, 50});
        if (c.icon) SendMessage(window, STM_SETICON, reinterpret_cast<WPARAM>(c.icon), 0);
        TvnIconWnd* adapter = adapt<TvnIconWnd>(window, "CHECKBOX");
        EXPECT_FALSE(adapter->FIsBitmap);
        mark(window, kMarker);
        redraw(window);
        EXPECT_EQ(pixel(window, c.probe.X, c.probe.Y), c.expected) << c.what;
        release(adapter);
        DestroyWindow(window);
    }
    DestroyIcon(icon);
    DeleteObject(mask);
}

TEST_F(StaticAdapters, OpaquePictureIsClippedToTheWindow) {
    // Pixel (x, y) of the picture: red 8x, green 8y, blue 0x40.
    auto gradient = [](int x, int y) {
        return 0xFF000040u | static_cast<std::uint32_t>(8 * x) << 16 | static_cast<std::uint32_t>(8 * y) << 8;
    };
    struct Case {
        const char* what;
        int w, h;
        POINT probe;
        COLORREF expected;
    };
    // The window is 20 x 10.
    const Case cases[] = {
        {"a larger picture: its last visible pixel", 30, 20, {19, 9}, RGB(8 * 19, 8 * 9, 0x40)},
        {"a larger picture: its first pixel", 30, 20, {0, 0}, RGB(0, 0, 0x40)},
        {"a smaller picture: its last pixel", 10, 6, {9, 5}, RGB(8 * 9, 8 * 5, 0x40)},
        {"a smaller picture: the background beside it", 10, 6, {15, 8}, kForm},
    };
    for (const Case& c : cases) {
        HWND window = pictureStatic(picture(c.w, c.h, gradient, pf24bit), TRect{20, 20, 40, 30});
        TvnIconWnd* adapter = adapt<TvnIconWnd>(window, "CHECKBOX");
        EXPECT_TRUE(adapter->FIsBitmap);
        mark(window, kMarker);
        redraw(window);
        EXPECT_EQ(pixel(window, c.probe.X, c.probe.Y), c.expected) << c.what;
        release(adapter);
        DestroyWindow(window);
    }
}

TEST_F(StaticAdapters, PictureWithAlphaIsStretchedToTheWindowAndMixedIn) {
    // 2 x 2: opaque red, opaque green / transparent blue, opaque blue; on a 20 x 10 window each
    // pixel covers a 10 x 5 quarter. An opaque pixel goes in with 255 * 99 / 100 = 252 of 255
    // (the copy's blend of 1 percent), so each channel is (s * 252 + form * 3) / 255, within 1:
    // the form (TColor 0x445566) is red 0x66, green 0x55, blue 0x44.
    TBitmap* bitmap = picture(2, 2, [](int x, int y) {
        static const std::uint32_t pixels[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0x000000FFu, 0xFF0000FFu}};
        return pixels[y][x];
    });
    HWND window = pictureStatic(bitmap, TRect{20, 20, 40, 30});
    adapt<TvnIconWnd>(window, "CHECKBOX");
    redraw(window);
    // Red: (255 * 252 + 0x66 * 3) / 255 = 253.2; green: 0x55 * 3 / 255 = 1; blue: 0x44 * 3 / 255 = 0.8.
    EXPECT_TRUE(near(pixel(window, 4, 2), RGB(253, 1, 1), 1));
    EXPECT_TRUE(near(pixel(window, 14, 2), RGB(1, 253, 1), 1));
    EXPECT_EQ(pixel(window, 4, 7), kForm) << "a transparent pixel leaves the background";
    EXPECT_TRUE(near(pixel(window, 14, 7), RGB(1, 1, 253), 1));
}

TEST_F(StaticAdapters, PictureIsReadOnceAndStaysTheWindowsOwn) {
    TBitmap* first = picture(20, 10, [](int, int) { return 0xFF204060u; }, pf24bit);
    TBitmap* second = picture(20, 10, [](int, int) { return 0xFF090909u; }, pf24bit);
    HWND window = pictureStatic(first, TRect{20, 20, 40, 30});
    TvnIconWnd* adapter = adapt<TvnIconWnd>(window, "CHECKBOX");
    redraw(window);
    EXPECT_EQ(pixel(window, 5, 5), RGB(0x20, 0x40, 0x60));
    // A picture set later is not picked up.
    SendMessage(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(static_cast<HGDIOBJ>(second->Handle())));
    redraw(window);
    EXPECT_EQ(pixel(window, 5, 5), RGB(0x20, 0x40, 0x60));
    // Without the adapter the window shows its own pictures: the first is still whole.
    release(adapter);
    SendMessage(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(static_cast<HGDIOBJ>(first->Handle())));
    redraw(window);
    EXPECT_EQ(pixel(window, 5, 5), RGB(0x20, 0x40, 0x60));
    BITMAP info;
    EXPECT_NE(GetObject(first->Handle(), sizeof info, &info), 0);
}

TEST_F(StaticAdapters, EdgeStaticTakesOnlyItsOuterTwoPixelsFromTheSkin) {
    // A 40 x 30 window with a one-pixel static edge; its own picture fills the client area.
    TBitmap* own = picture(40, 30, [](int, int) { return 0xFF0AC80Au; }, pf24bit);
    HWND window = pictureStatic(own, TRect{20, 20, 60, 50}, WS_EX_STATICEDGE);
    adapt<TvnEdgeWnd>(window, "EDIT");
    redraw(window);
    struct Sample {
        POINT probe;
        COLORREF expected;
    };
    const COLORREF picturePixel = RGB(0x0A, 0xC8, 0x0A);
    const Sample samples[] = {
        {{0, 0}, kEdit},  {{1, 1}, kEdit},  {{39, 29}, kEdit}, {{38, 15}, kEdit}, {{20, 1}, kEdit},
        {{2, 2}, picturePixel}, {{20, 15}, picturePixel}, {{37, 27}, picturePixel},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(pixel(window, s.probe.X, s.probe.Y), s.expected) << s.probe.X << "," << s.probe.Y;
}

// ---- Link windows ---------------------------------------------------------------------------------

TEST_F(StaticAdapters, LinkShowsItsTextWithoutTagsUnderlined) {
    struct Case {
        const char* what;
        const char* text;
        DWORD style;
        POINT probe;
        COLORREF expected;
    };
    // "x<A>ab</A>" is written "xab": three cells 0..14, underlined on row 10 under all three.
    const Case cases[] = {
        {"the text before the link", "x<A>ab</A>", 0, {inGlyph(0), kRow}, kText},
        {"the link's text", "x<A>ab</A>", 0, {inGlyph(2), kRow}, kText},
        {"no tag is written", "x<A>ab</A>", 0, {inGlyph(3), kRow}, kForm},
        {"the underline between glyphs", "x<A>ab</A>", 0, {betweenGlyphs(1), kUnderlineRow}, kText},
        {"the underline ends with the text", "x<A>ab</A>", 0, {16, kUnderlineRow}, kForm},
        {"tags in other cases stay", "<a>b", 0, {inGlyph(3), kRow}, kText},
        {"a link that takes the focus is painted too", "x<A>ab</A>", WS_TABSTOP, {inGlyph(2), kRow}, kText},
    };
    for (const Case& c : cases) {
        HWND window = child(controls::WC_LINK, c.style, 0, TRect{20, 20, 80, 40}, c.text);
        TvnMainWnd* adapter = adapt<TvnLinkWnd>(window, "CHECKBOX");
        mark(window, kMarker);
        redraw(window);
        EXPECT_EQ(pixel(window, c.probe.X, c.probe.Y), c.expected) << c.what;
        release(adapter);
        DestroyWindow(window);
    }
}

TEST_F(StaticAdapters, LinkPaintsWithItsBackgroundAndNeverPaintsItself) {
    HWND window = child(controls::WC_LINK, 0, 0, TRect{20, 20, 80, 40}, "<A>ab</A>");
    MessageLog log;
    MessageSpy spy(window, log);
    adapt<TvnLinkWnd>(window, "CHECKBOX");
    log.clear();
    SetWindowText(window, "x<A>a</A>");
    // Repainted at once with the new text: "xa" in cells 0 and 1.
    EXPECT_EQ(pixel(window, inGlyph(0), kRow), kText);
    EXPECT_EQ(pixel(window, inGlyph(1), kRow), kText);
    EXPECT_EQ(pixel(window, inGlyph(2), kRow), kForm);
    redraw(window);
    EXPECT_EQ(log.count(WM_SETTEXT), 1);
    EXPECT_EQ(log.count(WM_PAINT), 0);
    EXPECT_EQ(log.count(WM_ERASEBKGND), 0);
}

}  // namespace
}  // namespace staticskin
