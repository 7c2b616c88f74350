// The page-control adapter and its page adapters on plain page controls and raw tab windows, and
// the adapters of dialog containers (size grip, transparent panel, tab window), on the tab skin.

#include <gtest/gtest.h>

#include <memory>

#include "platform/controls/ComCtl.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vTabControl.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "tests/skin/tabs/TabSkin.h"

namespace tabskin {
namespace {

int pageAdapters() { return vnPageAdapters ? vnPageAdapters->Count() : 0; }

bool answersSkinned(HWND window) { return SendAMessage(window, SCMD_ISSKINNED) != 0; }

void redraw(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    testing_support::pumpMessages();
}

class PageAdapterTest : public TabFixture {
protected:
    TPageControl* plain = nullptr;
    std::unique_ptr<TvCommonData> data;
    std::unique_ptr<TvnPageControlWnd> adapter;

    void SetUp() override {
        TabFixture::SetUp();
        plain = place<TPageControl>(TRect{10, 10, 310, 210});
        for (const char* caption : {"One", "Two"}) addSheet(caption);
        testing_support::pumpMessages();
    }
    void TearDown() override {
        adapter.reset();
        data.reset();
        TabFixture::TearDown();
    }
    TTabSheet* addSheet(const char* caption) {
        auto* sheet = new TTabSheet(form.get());
        sheet->SetCaption(caption);
        sheet->SetPageControl(plain);
        return sheet;
    }
    void adapt() {
        data = std::make_unique<TvCommonData>(plain, true);
        adapter = std::make_unique<TvnPageControlWnd>(plain->Handle(), data.get(), skin->manager.get(), "", true);
        redraw(plain->Handle());
    }
};

TEST_F(PageAdapterTest, EveryPageGetsOneAdapterAndNeverTwo) {
    const int before = pageAdapters();
    adapt();
    EXPECT_EQ(pageAdapters(), before + 2);
    EXPECT_TRUE(answersSkinned(plain->Pages(0)->Handle()));
    EXPECT_TRUE(answersSkinned(plain->Pages(1)->Handle()));
    // The page shows the card: the plain card section answers with its colour.
    EXPECT_EQ(pixel(plain->Pages(0), 50, 50), colorRef(kCardColor));
    adapter->InitPages();
    EXPECT_EQ(pageAdapters(), before + 2);
    // A page added later is adapted when its window is made (the page control hears of it).
    TTabSheet* third = addSheet("Six");
    third->HandleNeeded();
    EXPECT_TRUE(answersSkinned(third->Handle()));
    plain->SetActivePage(third);
    testing_support::pumpMessages();
    EXPECT_EQ(pageAdapters(), before + 3);
}

TEST_F(PageAdapterTest, PageOverBottomTabsCopiesAThreePixelStripFromTheCard) {
    // A 20 x 20 border image of 6-pixel borders for the bottom card, pixel (x, y) =
    // 0xFFA0yyxx. Bottom tabs: the display area is (4, 4, 296, 200 - 24 - 2 = 174), the page
    // 292 x 170; the card (PageRect) ends 2 below the client rectangle's bottom: (0, 0, 300, 176).
    // Its bottom border rows 170..175 are the frame's rows 14..19; the page's last three rows
    // 167..169 lie at 171..173 (frame rows 15..17) and its column 0 at 4 (frame column 4).
    auto picture = bmptest::solid(20, 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            bmptest::px(*picture, x, y) = 0xFFA00000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
    TvMaskData md;
    md.ImageBitmap = picture.release();
    md.SectionName = "PAGECONTROLBOTTOM";
    md.KeyName = "BORDERSMASK";
    md.SrcRect = TRect{0, 0, 20, 20};
    md.FrameCount = 1;
    md.OwnerManager = skin->manager.get();
    md.LeftBorder = md.TopBorder = md.RightBorder = md.BottomBorder = 6;
    skin->manager->SkinImages().push_back(md);
    skin->manager->InitConstantIndexes();
    plain->SetTabPosition(tpBottom);
    testing_support::pumpMessages();
    adapt();
    TTabSheet* page = plain->Pages(0);
    ASSERT_EQ(page->Height(), 170);
    EXPECT_EQ(pixel(page, 0, 169), colorRef(0xFFA01104u));
    EXPECT_EQ(pixel(page, 0, 167), colorRef(0xFFA00F04u));
    // Above the strip the page takes the card's colour.
    EXPECT_EQ(pixel(page, 0, 166), colorRef(kCardBottomColor));
}

TEST_F(TabFixture, RawTabWindowGetsPageAdaptersForItsDirectChildrenOnly) {
    InitCommonControls();
    HWND tab = CreateWindowEx(0, WC_TABCONTROL, nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, form->Handle(),
                              nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE, 10, 40, 100, 100, tab, nullptr, nullptr, nullptr);
    HWND grandchild =
        CreateWindowEx(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, child, nullptr, nullptr, nullptr);
    const int before = pageAdapters();
    {
        TvnPageControlWnd adapter(tab, nullptr, skin->manager.get(), "", true);
        EXPECT_EQ(pageAdapters(), before + 1);
        EXPECT_TRUE(answersSkinned(child));
        EXPECT_FALSE(answersSkinned(grandchild));
        // The tab window answers command 27 with its manager, which the enumeration relies on.
        EXPECT_EQ(SendAMessage(tab, SCMD_GETCAPTIONHEIGHT), reinterpret_cast<LRESULT>(skin->manager.get()));
    }
    DestroyWindow(tab);
}

// ---- Containers of skinned dialogs ----------------------------------------------------------------

class ContainerTest : public TabFixture {
protected:
    TvTabControl* parent = nullptr;

    void SetUp() override {
        TabFixture::SetUp();
        InitCommonControls();
        // A skinned tab control without tabs: its card (PAGECONTROL) all over.
        parent = place<TvTabControl>(TRect{10, 10, 310, 210});
        testing_support::pumpMessages();
    }
    HWND child(const char* className, DWORD style, const TRect& r) {
        return CreateWindowEx(0, className, nullptr, WS_CHILD | WS_VISIBLE | style, r.Left, r.Top, r.Width(), r.Height(),
                              parent->Handle(), nullptr, nullptr, nullptr);
    }
    static void mark(HWND window, COLORREF color) {
        HDC dc = GetDC(window);
        RECT r;
        GetClientRect(window, &r);
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
    }
};

TEST_F(ContainerTest, SizeGripShowsTheGripImageInItsCornerOverTheParentsBackground) {
    // A 20 x 20 grip: its 8 x 8 image at (12, 12); a 5 x 5 grip shows the image's top-left part.
    struct Case {
        int size;
        POINT probe;
        COLORREF expected;
    };
    const Case cases[] = {
        {20, {2, 2}, colorRef(kCardColor)},
        {20, {15, 16}, colorRef(gripPixel(3, 4))},
        {5, {2, 3}, colorRef(gripPixel(2, 3))},
    };
    for (const Case& c : cases) {
        HWND grip = child("SCROLLBAR", SBS_SIZEGRIP, TRect{100, 100, 100 + c.size, 100 + c.size});
        TvnSizerWnd adapter(grip, nullptr, skin->manager.get(), "CHECKBOX", true);
        redraw(grip);
        EXPECT_EQ(pixel(grip, c.probe.X, c.probe.Y), c.expected) << c.size;
        DestroyWindow(grip);
    }
}

TEST_F(ContainerTest, SizeGripAnswersTheSizingCornerEnabledOrNot) {
    HWND grip = child("SCROLLBAR", SBS_SIZEGRIP, TRect{100, 100, 120, 120});
    TvnSizerWnd adapter(grip, nullptr, skin->manager.get(), "CHECKBOX", true);
    const POINT inside = on(parent, 110, 110);
    const LPARAM at = MAKELPARAM(static_cast<WORD>(inside.X), static_cast<WORD>(inside.Y));
    EXPECT_EQ(SendMessage(grip, WM_NCHITTEST, 0, at), HTBOTTOMRIGHT);
    EnableWindow(grip, FALSE);
    EXPECT_EQ(SendMessage(grip, WM_NCHITTEST, 0, at), HTBOTTOMRIGHT);
    DestroyWindow(grip);
}

TEST_F(ContainerTest, SkinWithoutAGripImageLeavesTheSizeGripUnpainted) {
    const int grip = skin->manager->ConstData.GripRightBottom;
    skin->manager->SkinImages()[static_cast<std::size_t>(grip)].KeyName = "NOGRIP";
    skin->manager->InitConstantIndexes();
    HWND window = child("SCROLLBAR", SBS_SIZEGRIP, TRect{100, 100, 120, 120});
    TvnSizerWnd adapter(window, nullptr, skin->manager.get(), "CHECKBOX", true);
    mark(window, RGB(1, 2, 3));
    redraw(window);
    EXPECT_EQ(pixel(window, 2, 2), RGB(1, 2, 3));
    EXPECT_EQ(pixel(window, 17, 17), RGB(1, 2, 3));
    DestroyWindow(window);
}

TEST_F(ContainerTest, GripImageWithoutFramesOrWithANegativeMaskKindDrawsNoGrip) {
    // Such an entry has no frame size: the grip shows the parent's card only, in every pixel.
    struct Case {
        int frames, maskKind;
    };
    const int gripIndex = skin->manager->ConstData.GripRightBottom;
    for (const Case c : {Case{0, 1}, Case{1, -1}}) {
        TvMaskData& grip = skin->manager->SkinImages()[static_cast<std::size_t>(gripIndex)];
        grip.FrameCount = c.frames;
        grip.MaskKind = c.maskKind;
        HWND window = child("SCROLLBAR", SBS_SIZEGRIP, TRect{100, 100, 120, 120});
        TvnSizerWnd adapter(window, nullptr, skin->manager.get(), "CHECKBOX", true);
        mark(window, RGB(1, 2, 3));
        redraw(window);
        int card = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) card += pixel(window, x, y) == colorRef(kCardColor);
        EXPECT_EQ(card, 20 * 20) << c.frames << " " << c.maskKind;
        DestroyWindow(window);
    }
}

TEST_F(ContainerTest, TransparentPanelShowsTheParentsBackground) {
    struct Case {
        int transparency;
        COLORREF expected;
    };
    // A see-through section shows the parent's body behind the panel; an opaque one its colour.
    const Case cases[] = {{100, colorRef(kCardColor)}, {0, colorRef(testskin::kProbeColor)}};
    for (const Case& c : cases) {
        TvGeneralData& probe = skin->section("PROBE");
        probe.Transparency = probe.Props[0].Transparency = c.transparency;
        HWND panel = CreateWindowEx(0, MAKEINTATOM(WC_DIALOG_ATOM), nullptr, WS_CHILD | WS_VISIBLE, 50, 50, 80, 60,
                                    parent->Handle(), nullptr, nullptr, nullptr);
        TvnTransPanelWnd adapter(panel, nullptr, skin->manager.get(), "PROBE", true);
        mark(panel, RGB(1, 2, 3));
        redraw(panel);
        EXPECT_EQ(pixel(panel, 10, 10), c.expected) << c.transparency;
        DestroyWindow(panel);
    }
}

TEST_F(ContainerTest, TabWindowPaintsOnlyTheStripsAboveAndLeftOfItsDisplayArea) {
    HWND tab = child(WC_TABCONTROL, 0, TRect{20, 20, 220, 170});
    SendMessage(tab, WM_SETFONT, reinterpret_cast<WPARAM>(form->Font()->Handle()), 0);
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("One");
    SendMessage(tab, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    vnDlgMode = true;
    TvnTabWnd adapter(tab, nullptr, skin->manager.get(), "PAGECONTROL", true);
    vnDlgMode = false;
    mark(tab, RGB(1, 2, 3));
    SendMessage(tab, WM_NCPAINT, 1, 0);
    // The cache is sized now; what it holds goes to the strips.
    TBitmap* cache = adapter.FSkinData->CacheBitmap;
    ASSERT_EQ(cache->Width(), 200);
    FillRect32(cache, TRect{0, 0, 200, 150}, static_cast<TColor>(0x00445566), 255);
    SendMessage(tab, WM_NCPAINT, 1, 0);
    TRect display;
    adapter.DisplayRect(display);
    // The display area of a 200 x 150 tab window with one 22-pixel row: (4, 28 + 2, 196, 146).
    EXPECT_EQ(display, TRect(4, 30, 196, 146));
    EXPECT_EQ(pixel(tab, 100, 29), colorRef(static_cast<TColor>(0x00445566)));
    EXPECT_EQ(pixel(tab, 3, 100), colorRef(static_cast<TColor>(0x00445566)));
    EXPECT_EQ(pixel(tab, 100, 100), RGB(1, 2, 3));
    EXPECT_EQ(pixel(tab, 197, 100), RGB(1, 2, 3));
    // Its client area is validated, not drawn.
    redraw(tab);
    EXPECT_EQ(pixel(tab, 100, 100), RGB(1, 2, 3));
    DestroyWindow(tab);
}

}  // namespace
}  // namespace tabskin
