// The glyphs and veils of adapted buttons and check boxes: a bitmap button's glyph frame by its
// state and a 32-bit glyph with its alpha, a push button's image falling back to its ImageIndex,
// the veil over a disabled button, the radio glyphs, the glyph at the right with BS_LEFTTEXT, the
// 16 x 16 box of a skin without a checked glyph, and glyph entries that leave nothing to cut.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/WinCtrls.h"
#include "skin/adapters/vnButtonWnd.h"
#include "skin/adapters/vnCheckBoxWnd.h"
#include "skin/engine/vConst.h"
#include "tests/skin/buttons/ButtonSkin.h"

namespace buttonskin {
namespace {

class ButtonGlyphs : public ButtonFixture {
protected:
    std::vector<std::unique_ptr<TvCommonData>> data;
    std::vector<TvnMainWnd*> adapters;

    void TearDown() override {
        for (TvnMainWnd* adapter : adapters) adapter->Free();
        adapters.clear();
        ButtonFixture::TearDown();
    }
    template <class Control>
    Control* control() {
        auto* c = new Control(form.get());
        c->SetBounds(kBounds.Left, kBounds.Top, kBounds.Width(), kBounds.Height());
        c->SetParent(form.get());
        testing_support::pumpMessages();
        return c;
    }
    template <class Adapter>
    Adapter* adapt(TWinControl* c) {
        data.push_back(std::make_unique<TvCommonData>(c, true));
        auto* adapter = new Adapter(c->Handle(), data.back().get(), skin.manager.get(), "");
        adapters.push_back(adapter);
        c->Invalidate();
        testing_support::pumpMessages();
        return adapter;
    }
    // A raw button window of the given style on the form, adapted as a check box.
    TvnCheckBoxWnd* rawCheckBox(DWORD style) {
        const HWND window = CreateWindowEx(0, "button", "", WS_CHILD | WS_VISIBLE | style, kBounds.Left, kBounds.Top,
                                           kBounds.Width(), kBounds.Height(), form->Handle(), nullptr, nullptr, nullptr);
        auto* adapter = new TvnCheckBoxWnd(window, nullptr, skin.manager.get(), "CHECKBOX");
        adapters.push_back(adapter);
        InvalidateRect(window, nullptr, TRUE);
        testing_support::pumpMessages();
        return adapter;
    }
    static void repaint(TWinControl* c) {
        c->Invalidate();
        testing_support::pumpMessages();
    }
    TvMaskData& glyphEntry(const char* key) {
        return skin.manager->SkinImages()[static_cast<std::size_t>(skin.manager->GetMaskIndex("GLOBALINFO", key))];
    }
};

// Frame f of the bitmap button's glyph: one colour (as COLORREF), its bottom-left pixel the key.
constexpr COLORREF glyphFrameColor(int f) { return static_cast<COLORREF>(0x90 << 16 | 0x50 << 8 | (0x10 + 0x30 * f)); }

TEST_F(ButtonGlyphs, ABitButtonDrawsTheGlyphFrameOfItsState) {
    auto* button = control<TBitBtn>();
    button->SetCaption("");
    // Four frames of 10 x 10, side by side.
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(40, 10);
    for (int f = 0; f < 4; ++f) {
        glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(glyphFrameColor(f)));
        glyph.Canvas()->FillRect(TRect{10 * f, 0, 10 * f + 10, 10});
        glyph.Canvas()->SetPixel(10 * f, 9, clFuchsia);
    }
    button->SetGlyph(&glyph);
    button->SetNumGlyphs(4);
    adapt<TvnBitBtnWnd>(button);
    // Without text the glyph stands in the middle: left (60 - 10 - text width) div 2, 24 or 25,
    // top (30 - 10) div 2 = 10 (one more each way when pressed); (29, 15) lies inside each time.
    const int x = kBounds.Left + 29, y = kBounds.Top + 15;
    EXPECT_EQ(at(x, y), glyphFrameColor(0)) << "normal: frame 0";
    SetFocus(button->Handle());
    repaint(button);
    EXPECT_EQ(at(x, y), glyphFrameColor(1)) << "focused, hot: frame 1";
    // Pressed (state 2) and down: frame down + 2 = 3, which a four-frame glyph has.
    SendMessage(button->Handle(), BM_SETSTATE, 1, 0);
    testing_support::pumpMessages();
    EXPECT_EQ(at(x, y), glyphFrameColor(3)) << "pressed: frame 3";
}

TEST_F(ButtonGlyphs, ASingle32BitGlyphKeepsItsAlpha) {
    auto* button = control<TBitBtn>();
    button->SetCaption("");
    // Left half opaque red, right half transparent black; the bottom-left pixel, which a glyph
    // drawn by key colour would take as its key, is opaque blue.
    TBitmap glyph;
    glyph.SetPixelFormat(pf32bit);
    glyph.SetSize(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) bmptest::px(glyph, x, y) = x < 5 ? 0xFFFF0000u : 0x00000000u;
    bmptest::px(glyph, 0, 9) = 0xFF0000FFu;
    button->SetGlyph(&glyph);
    adapt<TvnBitBtnWnd>(button);
    auto* adapter = static_cast<TvnBitBtnWnd*>(adapters.back());
    const TRect r = adapter->GlyphRect();
    ASSERT_EQ(r.Width(), 10);
    // The opaque half (the blend may miss full red by one).
    const COLORREF opaque = at(kBounds.Left + r.Left + 2, kBounds.Top + r.Top + 4);
    EXPECT_GE(GetRValue(opaque), 0xFE);
    EXPECT_EQ(opaque & 0xFFFF00u, 0u);
    // The transparent half shows the button's face: the section's colour inside the frame.
    EXPECT_EQ(at(kBounds.Left + r.Left + 7, kBounds.Top + r.Top + 4), static_cast<COLORREF>(testskin::kNormalColor));
}

TEST_F(ButtonGlyphs, APushButtonsImageIndexOutsideTheListFallsBackToImageIndex) {
    auto* button = control<TButton>();
    button->SetCaption("");
    const COLORREF colours[] = {RGB(0xE0, 0x20, 0x20), RGB(0x20, 0xE0, 0x20)};
    button->SetImages(solidImages(form.get(), 10, {colours[0], colours[1]}));
    button->SetImageIndex(0);
    button->SetImageAlignment(iaCenter);
    button->SetHotImageIndex(5);
    button->SetDefault(true);
    auto* adapter = adapt<TvnButtonWnd>(button);
    // Centred: (60 - 10) div 2 = 25, (30 - 10) div 2 = 10.
    EXPECT_EQ(adapter->GlyphRect(), (TRect{25, 10, 35, 20}));
    const int x = kBounds.Left + 30, y = kBounds.Top + 15;
    EXPECT_EQ(adapter->GlyphIndex(), 0) << "hot index 5 of 2 images: ImageIndex";
    EXPECT_EQ(at(x, y), colours[0]);
    button->SetHotImageIndex(1);
    repaint(button);
    EXPECT_EQ(adapter->GlyphIndex(), 1);
    EXPECT_EQ(at(x, y), colours[1]);
    // No valid ImageIndex: no image; the caption stands where it stands without one.
    button->SetCaption("Go");
    button->SetImageIndex(7);
    button->SetImageAlignment(iaCenter);
    repaint(button);
    const TRect centred = adapter->CaptionRect();
    button->SetImageAlignment(iaLeft);
    EXPECT_FALSE(adapter->HaveImage());
    EXPECT_EQ(adapter->GlyphRect(), TRect{});
    EXPECT_EQ(adapter->CaptionRect(), centred);
    // With a valid one the left image pushes the caption right.
    button->SetImageIndex(0);
    EXPECT_GT(adapter->CaptionRect().Left, centred.Left);
}

TEST_F(ButtonGlyphs, ADisabledButtonIsVeiledWithWhatLiesBehindIt) {
    auto* button = control<TButton>();
    button->SetCaption("");
    button->SetEnabled(false);
    adapt<TvnBtnWnd>(button);
    // The plain form gives no picture, only the skin's global colour (200, 200, 200): the normal
    // frame's (0x20, 0x30, 0x40) keeps 0.4 of itself and takes 0.6 of it:
    // 12.8 + 120 = 132.8 -> 133, 19.2 + 120 = 139.2 -> 139, 25.6 + 120 = 145.6 -> 146.
    EXPECT_EQ(at(kBounds.Left + 2, kBounds.Top + 3), RGB(133, 139, 146));

    // Over a parent's picture each pixel takes 0.6 of the picture's pixel behind it: at (3, 4)
    // in the picture for a control at (1, 2) whose parent's picture starts at (2, 2).
    std::unique_ptr<TBitmap> cache(bmptest::solid(4, 4, 0xFF6496C8u).release());
    std::unique_ptr<TBitmap> behind(bmptest::solid(10, 10, 0xFF000000u).release());
    bmptest::px(*behind, 3, 4) = 0xFF0032FAu;
    TCacheInfo ci;
    ci.SourceBitmap = behind.get();
    ci.SourceX = 2;
    ci.SourceY = 2;
    ci.IsValid = true;
    VeilDisabled(cache.get(), ci, TPoint{1, 2}, TSize{4, 4});
    // (100, 150, 200) over (0, 50, 250): 40 + 0 = 40, 60 + 30 = 90, 80 + 150 = 230.
    EXPECT_EQ(bmptest::px(*cache, 0, 0) & 0xFFFFFFu, 0x285AE6u);
    // Over black: 40, 60, 80.
    EXPECT_EQ(bmptest::px(*cache, 1, 1) & 0xFFFFFFu, 0x283C50u);
}

TEST_F(ButtonGlyphs, RadioButtonsShowTheRadioGlyphsAndLeftTextPutsTheBoxAtTheRight) {
    // A 12 x 12 glyph, (30 - 12) div 2 = 9 from the top: left at 0, or at 60 - 12 = 48 with
    // BS_LEFTTEXT.
    TvnCheckBoxWnd* radio = rawCheckBox(BS_AUTORADIOBUTTON);
    const POINT left{kBounds.Left + 6, kBounds.Top + 15};
    EXPECT_EQ(at(left.X, left.Y), glyphColor(RadioUnchecked, 0));
    SendMessage(radio->FHandle, BM_SETCHECK, BST_CHECKED, 0);
    testing_support::pumpMessages();
    EXPECT_EQ(at(left.X, left.Y), glyphColor(RadioChecked, 0));
    DestroyWindow(radio->FHandle);
    testing_support::pumpMessages();

    TvnCheckBoxWnd* box = rawCheckBox(BS_AUTOCHECKBOX | BS_LEFTTEXT);
    EXPECT_EQ(box->CheckRect(), (TRect{48, 9, 60, 21}));
    EXPECT_EQ(at(kBounds.Left + 54, kBounds.Top + 15), glyphColor(BoxUnchecked, 0));
    EXPECT_NE(at(left.X, left.Y), glyphColor(BoxUnchecked, 0));
}

TEST_F(ButtonGlyphs, WithoutACheckedGlyphTheBoxIsTakenAsSixteenSquare) {
    TvMaskData& checked = glyphEntry("BOXCHECKED");
    checked.KeyName = "UNUSED";
    TvnCheckBoxWnd* box = rawCheckBox(BS_AUTOCHECKBOX);
    EXPECT_EQ(box->CheckRect(), (TRect{0, 0, 16, 16}));
    checked.KeyName = "BOXCHECKED";
}

TEST_F(ButtonGlyphs, GlyphEntriesThatLeaveNothingToCutDrawNothing) {
    // Entries cut from the master bitmap: a mask kind of -1 leaves no height to divide, a
    // negative frame count no width.
    struct Case {
        const char* what;
        int maskKind, frameCount;
    } cases[] = {{"mask kind -1", -1, 3}, {"frame count -2", 1, -2}};
    TvMaskData& unchecked = glyphEntry("BOXUNCHECKED");
    TBitmap* own = unchecked.ImageBitmap;
    const TRect source = unchecked.SrcRect;
    unchecked.ImageBitmap = nullptr;
    unchecked.SrcRect = TRect{0, 0, 30, 20};
    for (const Case& c : cases) {
        unchecked.MaskKind = static_cast<std::int16_t>(c.maskKind);
        unchecked.FrameCount = static_cast<std::int16_t>(c.frameCount);
        TvnCheckBoxWnd* box = rawCheckBox(BS_AUTOCHECKBOX);
        const int index = box->GlyphMaskIndex(cbUnchecked);
        EXPECT_EQ(box->SkinGlyphHeight(index) * box->SkinGlyphWidth(index), 0) << c.what;
        // The box's place shows the section's background.
        EXPECT_EQ(at(kBounds.Left + 6, kBounds.Top + 15), static_cast<COLORREF>(kBoxNormal)) << c.what;
        DestroyWindow(box->FHandle);
        testing_support::pumpMessages();
    }
    unchecked.ImageBitmap = own;
    unchecked.SrcRect = source;
    unchecked.MaskKind = 1;
    unchecked.FrameCount = 3;
}

TEST_F(ButtonGlyphs, AFocusedButtonGetsItsFocusRectangleOnlyAroundACaption) {
    // The focused button is drawn hot either way; what the section's focus switch adds is the
    // dotted rectangle around the caption, and nothing where there is no caption.
    TvGeneralData& section = skin.section(testskin::ButtonSection);
    struct Case {
        const char* caption;
        bool focusDrawn;
    } cases[] = {{"OK", true}, {"", false}};
    auto picture = [] {
        return testing_support::captureScreen(RECT{kBounds.Left, kBounds.Top, kBounds.Right, kBounds.Bottom});
    };
    for (const Case& c : cases) {
        auto* button = control<TButton>();
        button->SetCaption(c.caption);
        TvnBtnWnd* adapter = adapt<TvnBtnWnd>(button);
        if (!*c.caption) {
            EXPECT_EQ(adapter->MaxCaptionWidth(), 0);
        }
        SetFocus(button->Handle());
        testing_support::pumpMessages();
        ASSERT_NE(SendMessage(button->Handle(), BM_GETSTATE, 0, 0) & BST_FOCUS, 0) << c.caption;
        time.advance(1000);
        section.ShowFocus = false;
        repaint(button);
        const auto plain = picture();
        section.ShowFocus = true;
        repaint(button);
        EXPECT_EQ(picture() != plain, c.focusDrawn) << '"' << c.caption << '"';
        section.ShowFocus = false;
        SetFocus(form->Handle());
        adapters.pop_back();
        adapter->Free();
        button->Free();
        testing_support::pumpMessages();
    }
}

TEST_F(ButtonGlyphs, AGroupBoxCaptionIsCutAtTheRightEdgeAndMirroredForRightToLeft) {
    // 60 pixels wide: a caption box runs from 6 to 6 + text + 8, cut at 59; right to left it
    // starts at 60 - text - 14, so it ends 6 before the right edge.
    struct Case {
        const char* text;
        bool rightToLeft;
        int left, right;  // -1: depends on the text's width
    } cases[] = {
        {"MMMMMMMMMMMMMMMM", false, 6, 59},
        {"M", true, -1, 54},
    };
    for (const Case& c : cases) {
        auto* group = control<TGroupBox>();
        group->SetCaption(c.text);
        if (c.rightToLeft)
            SetWindowLong(group->Handle(), GWL_EXSTYLE, GetWindowLong(group->Handle(), GWL_EXSTYLE) | WS_EX_RTLREADING);
        auto* adapter = adapt<TvnGroupBoxWnd>(group);
        const TRect r = adapter->CaptionRect();
        if (c.left >= 0) {
            EXPECT_EQ(r.Left, c.left) << c.text;
        }
        EXPECT_EQ(r.Right, c.right) << c.text;
        EXPECT_EQ(r.Top, 0) << c.text;
        adapters.pop_back();
        adapter->Free();
        group->Free();
        testing_support::pumpMessages();
    }
}

TEST_F(ButtonGlyphs, AnOwnerDrawnCheckBoxGetsOnlyItsParentsBackground) {
    // Where a check box shows its glyph, an owner-drawn one shows what lies behind it: the plain
    // form answers with the skin's global colour.
    TvnCheckBoxWnd* plain = rawCheckBox(BS_AUTOCHECKBOX);
    const POINT glyph{kBounds.Left + 6, kBounds.Top + 15};
    EXPECT_EQ(at(glyph.X, glyph.Y), glyphColor(BoxUnchecked, 0));
    DestroyWindow(plain->FHandle);
    testing_support::pumpMessages();
    TvnCheckBoxWnd* drawn = rawCheckBox(BS_OWNERDRAW);
    EXPECT_TRUE(drawn->FIsOwnerDrawn);
    EXPECT_EQ(at(glyph.X, glyph.Y), static_cast<COLORREF>(testskin::kGlobalColor));
    EXPECT_EQ(at(kBounds.Right - 2, kBounds.Bottom - 2), static_cast<COLORREF>(testskin::kGlobalColor));
    DestroyWindow(drawn->FHandle);
    testing_support::pumpMessages();
}

}  // namespace
}  // namespace buttonskin
