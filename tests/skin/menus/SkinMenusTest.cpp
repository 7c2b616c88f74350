// Skinned menus: hooking of items, measuring (items, levels with breaks, menu-line items), and a
// pop-up menu drawn from the test skin on the headless desktop (border, cut corners, divider,
// caption item, the hovered item's colour, the extra line, right-aligned captions).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Metrics.h"
#include "platform/win/Windows.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;
using menu_tests::MenuScript;

namespace {

using testskin::FreeObject;

// COLORREF of a 0xAARRGGBB pixel.
constexpr COLORREF colorOf(std::uint32_t argb) {
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

class SkinMenus : public DesktopFixture {
protected:
    void SetUp() override { settings->menuFontFace = "QuaymorTestFixed"; }
    void TearDown() override {
        skin.manager->OnGetMenuExtraLineData = nullptr;
        skin.manager->MenuSupport()->UseExtraLine = false;
        skin.manager->SkinableMenus()->ClearCache();
        form.reset();
        DesktopFixture::TearDown();
    }

    TMenuItem* item(const String& caption) {
        auto* result = new TMenuItem(form.get());
        result->SetCaption(caption);
        return result;
    }
    TvSkinableMenus* menus() { return skin.manager->SkinableMenus(); }
    // Pops the menu up at `at`, runs `look` once it is open, then closes it with Escape.
    static void lookWhileOpen(TPopupMenu* popup, POINT at, std::function<void()> look) {
        std::vector<std::function<void()>> steps{std::move(look)};
        MenuScript::key(steps, VK_ESCAPE);
        MenuScript script(std::move(steps));
        popup->Popup(at.X, at.Y);
    }
    // The extra line beside the first column, from an EXTRALINE section of colour kExtraLineColor.
    static constexpr TColor kExtraLineColor = 0x00336633;
    void useExtraLine() {
        TvGeneralData line;
        line.SectionName = "EXTRALINE";
        line.StateCount = 1;
        line.Color = line.Props[0].Color = kExtraLineColor;
        skin.manager->SkinSections().push_back(line);
        skin.manager->InitConstantIndexes();
        skin.manager->MenuSupport()->UseExtraLine = true;
    }

    win::ScopedPlatformSettings settings;
    testskin::MenuSkin skin;
    std::unique_ptr<TForm, FreeObject> form{new TForm(nullptr)};
};

TEST_F(SkinMenus, ItemKindsFollowTheCaption) {
    struct Case {
        const char* caption;
        bool divText;
        bool line;
    };
    const Case cases[] = {{"-Tools-", true, false}, {"-", true, true}, {"A-", false, false}, {"Open", false, false}};
    for (const Case& c : cases) {
        TMenuItem* i = item(c.caption);
        EXPECT_EQ(TvSkinableMenus::IsDivText(i), c.divText) << c.caption;
        EXPECT_EQ(i->IsLine(), c.line) << c.caption;
    }
}

TEST_F(SkinMenus, HookingKeepsTheApplicationsHandlers) {
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* own = item("Own");
    int ownDraws = 0;
    own->OnAdvancedDrawItem = [&ownDraws](TObject*, TCanvas*, TRect, TOwnerDrawState) { ++ownDraws; };
    TMenuItem* plain = item("Plain");
    menu->Items()->Add(own);
    menu->Items()->Add(plain);

    menus()->HookPopupMenu(menu, true);
    EXPECT_TRUE(menu->OwnerDraw());
    EXPECT_TRUE(menu->MenuAnimation().Contains(maNone));
    EXPECT_FALSE(menus()->holdsDrawHandler(own->OnAdvancedDrawItem, false));
    EXPECT_TRUE(menus()->holdsMeasureHandler(own->OnMeasureItem, false));
    EXPECT_TRUE(menus()->holdsDrawHandler(plain->OnAdvancedDrawItem, false));

    menus()->HookPopupMenu(menu, false);
    EXPECT_FALSE(menu->OwnerDraw());
    EXPECT_FALSE(menu->MenuAnimation().Contains(maNone));
    ASSERT_TRUE(static_cast<bool>(own->OnAdvancedDrawItem));
    own->OnAdvancedDrawItem(own, nullptr, TRect(), TOwnerDrawState());
    EXPECT_EQ(ownDraws, 1);
    EXPECT_FALSE(static_cast<bool>(own->OnMeasureItem));
    EXPECT_FALSE(static_cast<bool>(plain->OnAdvancedDrawItem));
}

TEST_F(SkinMenus, ActivationHooksTheApplicationsMenusAndDeactivationUnhooksThem) {
    std::unique_ptr<TPopupMenu, FreeObject> menu(new TPopupMenu(Application));
    auto* entry = new TMenuItem(Application);
    entry->SetCaption("Entry");
    menu->Items()->Add(entry);
    menus()->SetActive(true);
    EXPECT_TRUE(menu->OwnerDraw());
    EXPECT_TRUE(menus()->holdsDrawHandler(entry->OnAdvancedDrawItem, false));
    menus()->SetActive(false);
    EXPECT_FALSE(menu->OwnerDraw());
    EXPECT_FALSE(static_cast<bool>(entry->OnAdvancedDrawItem));
    EXPECT_FALSE(static_cast<bool>(entry->OnMeasureItem));
}

// Switching the manager's skinned pop-ups off does not touch the menus; switching them on lets the
// menu skinner follow the skin, which hooks the application's menus.
TEST_F(SkinMenus, SkinnedPopupsActOnTheMenusOnlyWhenSwitchedOn) {
    std::unique_ptr<TPopupMenu, FreeObject> menu(new TPopupMenu(Application));
    auto* entry = new TMenuItem(Application);
    entry->SetCaption("Entry");
    menu->Items()->Add(entry);
    ASSERT_EQ(DefaultManager, skin.manager.get());
    ASSERT_TRUE(skin.manager->SkinData()->SkinActive);
    skin.manager->SetSkinnedPopups(false);
    EXPECT_FALSE(menu->OwnerDraw());
    EXPECT_FALSE(static_cast<bool>(entry->OnAdvancedDrawItem));
    skin.manager->SetSkinnedPopups(true);
    EXPECT_TRUE(menu->OwnerDraw());
    EXPECT_TRUE(menus()->holdsDrawHandler(entry->OnAdvancedDrawItem, false));
}

TEST_F(SkinMenus, WithoutSkinnedPopupsTheMenuStaysOwnerDrawnOffButItsItemsAreHooked) {
    skin.manager->SetSkinnedPopups(false);
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* one = item("One");
    menu->Items()->Add(one);
    menus()->HookPopupMenu(menu, true);
    EXPECT_FALSE(menu->OwnerDraw());
    EXPECT_TRUE(menu->MenuAnimation().Contains(maNone));
    EXPECT_TRUE(menus()->holdsDrawHandler(one->OnAdvancedDrawItem, false));

    // The menu line is left alone, not even its OwnerDraw changes.
    auto* mainMenu = new TMainMenu(form.get());
    TMenuItem* file = item("&File");
    mainMenu->Items()->Add(file);
    menus()->InitMenuLine(mainMenu, true);
    EXPECT_FALSE(mainMenu->OwnerDraw());
    EXPECT_FALSE(static_cast<bool>(file->OnAdvancedDrawItem));
    skin.manager->SetSkinnedPopups(true);
}

TEST_F(SkinMenus, SkinBorderWidthComesFromTheMainMenuBorderImage) {
    menus()->SkinBorderWidth = 5;
    EXPECT_EQ(menus()->GetSkinBorderWidth(), 5);
    menus()->SkinBorderWidth = -1;
    EXPECT_EQ(menus()->GetSkinBorderWidth(), testskin::kMenuBorder);
    // A border width below 1 counts as 3.
    skin.manager->SkinImages()[testskin::MenuBorderImage].BorderSize = 0;
    menus()->SkinBorderWidth = -1;
    EXPECT_EQ(menus()->GetSkinBorderWidth(), 3);
    // Without the image there is no border.
    skin.manager->SkinImages()[testskin::MenuBorderImage].KeyName = "NONE";
    menus()->SkinBorderWidth = -1;
    EXPECT_EQ(menus()->GetSkinBorderWidth(), 0);
}

// The background is cached only once it is whole: a draw that throws (here the glyph column, wider
// than any bitmap the system makes) leaves no picture behind, in the cache or in memory. The
// assertion below sees only the cache, which stayed empty even when the half-drawn bitmap leaked;
// that leak shows only under LeakSanitizer (the sanitized build), as nothing counts live bitmaps.
TEST_F(SkinMenus, ABackgroundWhoseDrawingThrowsIsNotKept) {
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* first = item("First");
    menu->Items()->Add(first);
    skin.manager->MenuSupport()->IcoLineSkin = "MENUITEM";
    menus()->Margin = 40000;
    EXPECT_THROW(menus()->PrepareMenuBG(first, 100, nullptr, 60), EOutOfMemory);
    TvnMenuInfo info;
    menus()->GetMenuInfo(first, 0, info, nullptr, 0);
    EXPECT_EQ(info.Bmp, nullptr);
    menus()->Margin = 2;
    skin.manager->MenuSupport()->IcoLineSkin.clear();
}

TEST_F(SkinMenus, ItemsAreMeasuredFromTheirTextGlyphAndSpacing) {
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* open = item("&Open");
    open->SetShortCut(TShortCut(scCtrl | 'O'));
    TMenuItem* line = item("-");
    TMenuItem* exit = item("Exit");
    for (TMenuItem* i : {open, line, exit}) menu->Items()->Add(i);
    // The menu font is the fixed test face at 11 pixels: 5 pixels a character, 11 high.
    // width = 2 x glyph (16) + text + 3 x margin (2) + spacing (8) = text + 46;
    // height = max(text 11, glyph 16) + 2 x margin + 2 = 22; a divider is 2 high.
    struct Case {
        TMenuItem* item;
        int width;
        int height;
    };
    const Case cases[] = {
        {open, 46 + 10 * 5, 22},  // "Open" and "Ctrl+O": ten characters, the "&" not drawn
        {line, 46, 2},            // no text
        {exit, 46 + 4 * 5, 22},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    for (const Case& c : cases) {
        int width = 0, height = 0;
        menus()->vMeasureItem(c.item, &canvas, width, height);
        EXPECT_EQ(width, c.width) << c.item->Caption();
        EXPECT_EQ(height, c.height) << c.item->Caption();
    }
    EXPECT_TRUE(vnCanHookMenu);
    // A caption item: its text (11 high) + 2 x margin + 2.
    EXPECT_EQ(menus()->GetItemHeight(&canvas, item("-Files-")), 17);
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
}

// Widths of a level: each item is 46 + its text (5 pixels a character, as measured above), a
// column as wide as its widest item + 12, a break adding the column so far + 4.
TEST_F(SkinMenus, ParentWidthAddsAColumnAtABreak) {
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* narrow = item("A");      // 46 + 5 = 51
    TMenuItem* wide = item("ABCDE");    // 46 + 25 = 71
    menu->Items()->Add(narrow);
    menu->Items()->Add(wide);
    HDC dc = CreateCompatibleDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    struct Case {
        TMenuBreak breakOnSecond;
        int width;
    };
    // One column: max(51, 71) + 12 = 83. Two: (51 + 12) + 4 + (71 + 12) = 150.
    for (const Case c : {Case{mbNone, 83}, Case{mbBreak, 150}}) {
        wide->SetBreak(c.breakOnSecond);
        EXPECT_EQ(menus()->ParentWidth(&canvas, narrow), c.width) << c.breakOnSecond;
    }
    // A menu-line item is as wide as its text without the "&" and as high as the menu bar less 1.
    auto* bar = new TMainMenu(form.get());
    TMenuItem* file = item("&File");
    bar->Items()->Add(file);
    int width = 0, height = 0;
    menus()->vMeasureLineItem(file, &canvas, width, height);
    EXPECT_EQ(width, 4 * 5);
    EXPECT_EQ(height, GetSystemMetrics(SM_CYMENU) - 1);
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
}

// On a form that no form skinner serves, a menu-line item is the host's to draw: the handler
// leaves the canvas as it was.
TEST_F(SkinMenus, MenuLineItemOfAFormWithoutSkinnerIsLeftToTheHost) {
    auto* bar = new TMainMenu(form.get());
    TMenuItem* file = item("&File");
    bar->Items()->Add(file);
    form->SetMenu(bar);
    form->HandleNeeded();
    std::unique_ptr<TBitmap> picture(bmptest::solid(40, 20, 0xFF123456u).release());
    menus()->vAdvancedDrawLineItem(file, picture->Canvas(), TRect{0, 0, 40, 20}, TOwnerDrawState());
    for (const POINT p : {POINT{0, 0}, POINT{20, 10}, POINT{39, 19}})
        EXPECT_EQ(bmptest::px(*picture, p.X, p.Y), 0xFF123456u) << p.X << ", " << p.Y;
}

class SkinnedPopup : public SkinMenus {
protected:
    void SetUp() override {
        SkinMenus::SetUp();
        menu = new TPopupMenu(form.get());
        open = item("&Open");
        open->SetShortCut(TShortCut(scCtrl | 'O'));
        exit = item("Exit");
        exit->OnClick = [this](TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)->Caption()); };
        open->OnClick = [this](TObject* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)->Caption()); };
        for (TMenuItem* i : {open, item("-"), item("-Files-"), exit}) menu->Items()->Add(i);
        menus()->HookPopupMenu(menu, true);
        menus()->OnDrawItem = [this](TObject* sender, TCanvas*, TRect, TOwnerDrawState state, TvMenuItemType type) {
            drawn.push_back(static_cast<TMenuItem*>(sender)->Caption() + (state.Contains(odSelected) ? "*" : "") +
                            (type == smNormal ? "" : "?"));
        };
    }
    void TearDown() override {
        menus()->OnDrawItem = nullptr;
        SkinMenus::TearDown();
    }

    TPopupMenu* menu = nullptr;
    TMenuItem* open = nullptr;
    TMenuItem* exit = nullptr;
    std::vector<std::string> clicked;
    std::vector<std::string> drawn;
};

// Item rectangles in the pop-up's client area, from the heights measured above: Open 0-22,
// divider 22-24, caption 24-41, Exit 41-63. The client area starts 3 pixels inside the window,
// which is placed at (100, 100).
constexpr int kLeft = 100, kTop = 100, kClient = 3;
constexpr int kOpenTop = 0, kDividerTop = 22, kCaptionTop = 24, kExitTop = 41, kExitBottom = 63;

POINT client(int x, int y) { return POINT{kLeft + kClient + x, kTop + kClient + y}; }

TEST_F(SkinnedPopup, PaintsFromTheSkinAndRunsTheChosenItem) {
    const COLORREF desktop = screenPixel(POINT{kLeft, kTop});
    struct Sample {
        const char* what;
        POINT at;
        COLORREF expected;
    };
    std::vector<Sample> samples;
    std::vector<COLORREF> seen;
    RECT window{};
    auto look = [&] {
        HWND popup = WindowFromPoint(client(10, 10));
        GetWindowRect(popup, &window);
        samples = {
            // The region leaves out the see-through corner pixels of the border image.
            {"corner", POINT{kLeft, kTop}, desktop},
            {"corner's right neighbour", POINT{kLeft + 1, kTop}, desktop},
            {"corner's lower neighbour", POINT{kLeft, kTop + 1}, desktop},
            {"inside the corner", POINT{kLeft + 1, kTop + 1}, colorOf(testskin::kMenuRingPixel)},
            {"bottom right corner", POINT{window.Right - 1, window.Bottom - 1}, desktop},
            {"top border", POINT{kLeft + 20, kTop + 1}, colorOf(testskin::kMenuRingPixel)},
            {"left border", POINT{kLeft + 1, kTop + 40}, colorOf(testskin::kMenuRingPixel)},
            {"right border", POINT{window.Right - 2, kTop + 40}, colorOf(testskin::kMenuRingPixel)},
            {"bottom border", POINT{kLeft + 20, window.Bottom - 2}, colorOf(testskin::kMenuRingPixel)},
            // MENUITEM in state 0 at the left end of the item (no glyph, no text there).
            {"normal item", client(2, kOpenTop + 11), testskin::kMenuItemColor},
            // The hovered item in MENUITEM's state 1.
            {"hovered item", client(2, kExitTop + 11), testskin::kMenuItemHotColor},
            {"hovered item's end", client(window.Right - window.Left - 2 * kClient - 1, kExitBottom - 1) ,
             testskin::kMenuItemHotColor},
            // The divider line runs at the item's top from the glyph column's end (margin 2 +
            // glyph 16 + spacing 8 = 26, + 2) in the skin's border colour, over the background.
            {"divider", client(28, kDividerTop), testskin::kMenuDividerColor},
            {"before the divider", client(27, kDividerTop), testskin::kMenuColor},
            {"below the divider", client(28, kDividerTop + 1), testskin::kMenuColor},
            // A caption item: a one-pixel frame of the background around MENUCAPTION.
            {"caption's frame", client(0, kCaptionTop + 8), testskin::kMenuColor},
            {"caption", client(2, kCaptionTop + 2), testskin::kMenuCaptionColor},
        };
        for (const Sample& s : samples) seen.push_back(screenPixel(s.at));
    };
    const POINT onExit = client(20, kExitTop + 11);
    std::vector<std::function<void()>> steps{MenuScript::move(onExit), look, MenuScript::press(onExit),
                                             MenuScript::release(onExit)};
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);
    EXPECT_FALSE(script.overran());

    EXPECT_EQ(window.Left, kLeft);
    EXPECT_EQ(window.Top, kTop);
    EXPECT_EQ(window.Bottom - window.Top, kExitBottom + 2 * kClient);
    ASSERT_EQ(seen.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(seen[i], samples[i].expected) << samples[i].what << std::hex << " got 0x" << seen[i];
    EXPECT_EQ(clicked, (std::vector<std::string>{"Exit"}));
    // Normal items reach the skinner's OnDrawItem; dividers and caption items do not. The first
    // paint gives the window its skinned region, which redraws it whole once more.
    EXPECT_EQ(drawn, (std::vector<std::string>{"&Open", "Exit", "&Open", "Exit", "Exit*"}));
}

// A border image whose side borders claim 900 pixels of its 12-pixel frame, as geometry from
// outside may: the window's shape is read from the frame's own 12 columns at either end (the see-
// through pixels of row 0 are columns 0, 1, 10 and 11, of row 1 columns 0 and 11), the border
// itself cannot be laid out and is left undrawn, and the items still paint.
TEST_F(SkinnedPopup, BordersWiderThanTheirImageShapeThePopupFromTheImageAlone) {
    TvMaskData& border = skin.manager->SkinImages()[testskin::MenuBorderImage];
    border.LeftBorder = border.RightBorder = 900;
    const COLORREF desktop = screenPixel(POINT{kLeft, kTop});
    std::vector<COLORREF> seen;
    RECT window{};
    auto look = [&] {
        GetWindowRect(WindowFromPoint(client(10, 10)), &window);
        for (const POINT p : {POINT{kLeft + 10, kTop}, POINT{kLeft + 11, kTop + 1}, POINT{window.Right - 12, kTop},
                              POINT{window.Right - 1, kTop + 1}, POINT{kLeft + 5, kTop + 1}})
            seen.push_back(screenPixel(p));
        seen.push_back(screenPixel(client(2, kOpenTop + 11)));
    };
    std::vector<std::function<void()>> steps{look};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);
    EXPECT_FALSE(script.overran());
    ASSERT_EQ(seen.size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(seen[i], desktop) << "cut " << i;
    EXPECT_NE(seen[4], desktop) << "inside the shape";
    EXPECT_EQ(seen[5], testskin::kMenuItemColor) << "the first item";
}

// A pop-up whose border was not drawn with its items is given it by the manager's main-window
// hook: 0xBCB4 names the window, 0xBCB3 an item of it; only with skinned pop-ups.
TEST_F(SkinnedPopup, TheMainWindowHookDrawsTheBorderOfAPopupWindow) {
    const POINT border{kLeft + 20, kTop + 1};
    const COLORREF ring = colorOf(testskin::kMenuRingPixel);
    std::vector<std::pair<bool, COLORREF>> results;
    auto scribble = [](HWND popup) {
        HDC dc = GetWindowDC(popup);
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        const RECT r{20, 1, 21, 2};
        FillRect(dc, &r, black);
        DeleteObject(black);
        ReleaseDC(popup, dc);
    };
    auto ask = [&](UINT message, LPARAM lParam) {
        TMessage m = MakeMessage(message, 0, lParam, 0);
        const bool handled = skin.manager->MainWindowHook(m);
        results.emplace_back(handled, screenPixel(border));
    };
    auto look = [&] {
        HWND popup = WindowFromPoint(client(10, 10));
        scribble(popup);
        results.emplace_back(false, screenPixel(border));
        ask(0xBCB4, reinterpret_cast<LPARAM>(popup));
        scribble(popup);
        ask(0xBCB3, reinterpret_cast<LPARAM>(open));
        scribble(popup);
        skin.manager->SetSkinnedPopups(false);
        ask(0xBCB4, reinterpret_cast<LPARAM>(popup));
        skin.manager->SetSkinnedPopups(true);
        // A window that is not a pop-up menu is answered, and nothing is drawn.
        ask(0xBCB4, reinterpret_cast<LPARAM>(form->Handle()));
    };
    std::vector<std::function<void()>> steps{look};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);
    EXPECT_FALSE(script.overran());
    const std::vector<std::pair<bool, COLORREF>> expected{
        {false, RGB(0, 0, 0)}, {true, ring}, {true, ring}, {false, RGB(0, 0, 0)}, {true, RGB(0, 0, 0)}};
    EXPECT_EQ(results, expected);
}

TEST_F(SkinMenus, DisabledItemIsBlendedWithTheBackgroundAndTabTextIsRightAligned) {
    auto* popup = new TPopupMenu(form.get());
    TMenuItem* tab = item("Tab\tF5");
    TMenuItem* gone = item("Gone");
    gone->SetEnabled(false);
    popup->Items()->Add(tab);
    popup->Items()->Add(gone);
    menus()->HookPopupMenu(popup, true);
    // Both items are 22 high: Tab 0-22, Gone 22-44.
    COLORREF disabled = 0, tabText = 0, beforeTabText = 0;
    auto look = [&] {
        RECT window;
        GetWindowRect(WindowFromPoint(client(10, 10)), &window);
        const int width = window.Right - window.Left - 2 * kClient;
        disabled = screenPixel(client(2, 22 + 11));
        // "F5" ends 8 pixels before the item's right edge: its first cell starts at width - 18,
        // its glyph box at width - 17. The text rectangle runs from y 1 + margin 2 = 3 to 22 - 2
        // = 20, so the 11-pixel line starts at 3 + (17 - 11) / 2 = 6 and its boxes fill rows 7-14.
        tabText = screenPixel(client(width - 17, 10));
        beforeTabText = screenPixel(client(width - 19, 10));
    };
    std::vector<std::function<void()>> steps{MenuScript::move(client(20, 22 + 11)), look};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    popup->Popup(kLeft, kTop);
    // A selected but disabled item paints MENUITEM in state 0 (0xC0B0A0), then keeps 40 % of it
    // over 60 % of the background (0xD0E0F0): red 0.6 x 240 + 0.4 x 160 = 208, green 224 - 48 x
    // 0.4 = 204.8 -> 205, blue 208 - 16 x 0.4 = 201.6 -> 202.
    EXPECT_EQ(disabled, COLORREF(0x00CACDD0));
    EXPECT_EQ(tabText, testskin::kMenuItemFontColor);
    EXPECT_EQ(beforeTabText, testskin::kMenuItemColor);
}

TEST_F(SkinMenus, PopupItemDataCanColourTheCaption) {
    auto* popup = new TPopupMenu(form.get());
    TMenuItem* plain = item("Plain");
    TMenuItem* red = item("Red");
    popup->Items()->Add(plain);
    popup->Items()->Add(red);
    menus()->HookPopupMenu(popup, true);
    skin.manager->OnGetPopupItemData = [red](TMenuItem* i, TOwnerDrawState, TvnMenuItemData& data) {
        if (i == red) data.Font->SetColor(0x000000FF);
    };
    // The caption's first glyph box: text rectangle left 16 + 2 x 2 + 8 = 28, the box one
    // pixel into its 5-pixel cell; the line starts at 3 (or 6 when centred), its box rows
    // covering row 9 either way.
    COLORREF plainText = 0, redText = 0;
    auto look = [&] {
        plainText = screenPixel(client(30, 9));
        redText = screenPixel(client(30, 22 + 9));
    };
    lookWhileOpen(popup, POINT{kLeft, kTop}, look);
    skin.manager->OnGetPopupItemData = nullptr;
    EXPECT_EQ(plainText, testskin::kMenuItemFontColor);
    EXPECT_EQ(redText, COLORREF(0x000000FF));
}

TEST_F(SkinMenus, ExtraLineRunsBesideTheFirstColumn) {
    useExtraLine();
    skin.manager->OnGetMenuExtraLineData = [](TMenuItem*, String&, String& caption, TBitmap*&, bool&) { caption.clear(); };
    auto* popup = new TPopupMenu(form.get());
    popup->Items()->Add(item("One"));
    popup->Items()->Add(item("Two"));
    menus()->HookPopupMenu(popup, true);
    COLORREF strip = 0, itemStart = 0, beforeItem = 0;
    auto look = [&] {
        // The line (32 wide) is painted into the background inside the skin border (3) and the
        // first item copies it to the canvas at 0; items start 32 pixels in.
        strip = screenPixel(client(10, 30));
        beforeItem = screenPixel(client(31, 11));
        itemStart = screenPixel(client(32 + 2, 11));
    };
    lookWhileOpen(popup, POINT{kLeft, kTop}, look);
    EXPECT_EQ(strip, COLORREF(0x00336633));
    EXPECT_EQ(beforeItem, COLORREF(0x00336633));
    EXPECT_EQ(itemStart, testskin::kMenuItemColor);
}

// A level of two columns, "One" | "Two", "Three" (a break on "Two"), with the extra line (32
// wide) beside the first column only. The first column is 46 + 3 x 5 + 32 wide, plus the check
// mark's width less 1 that the menu adds to an owner-drawn item; the second starts 4 further on
// and its item is drawn from its own left, without the extra line's offset. "One" fills its
// column below it from the level's background down to its height (22 + 22 + 2 x 3 = 50) less 6:
// rows 22 to 44 show the menu's colour beyond the extra line.
TEST_F(SkinMenus, AColumnAfterABreakHasNoExtraLineAndTheColumnBeforeIsFilled) {
    useExtraLine();
    skin.manager->OnGetMenuExtraLineData = [](TMenuItem*, String&, String& caption, TBitmap*&, bool&) { caption.clear(); };
    auto* popup = new TPopupMenu(form.get());
    TMenuItem* two = item("Two");
    two->SetBreak(mbBreak);
    for (TMenuItem* i : {item("One"), two, item("Three")}) popup->Items()->Add(i);
    menus()->HookPopupMenu(popup, true);
    const int second = 46 + 15 + 32 + GetSystemMetrics(SM_CXMENUCHECK) - 1 + 4;
    struct Sample {
        const char* what;
        POINT at;
        COLORREF expected;
    };
    const Sample samples[] = {
        {"second column's first item at its left", client(second + 2, 11), testskin::kMenuItemColor},
        {"second column's second item at its left", client(second + 2, 22 + 11), testskin::kMenuItemColor},
        {"first column below its item", client(40, 22 + 11), testskin::kMenuColor},
        {"first column's item", client(40, 11), testskin::kMenuItemColor},
    };
    std::vector<COLORREF> got;
    auto look = [&] {
        for (const Sample& s : samples) got.push_back(screenPixel(s.at));
    };
    lookWhileOpen(popup, POINT{kLeft, kTop}, look);
    ASSERT_EQ(got.size(), std::size(samples));
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], static_cast<COLORREF>(samples[i].expected)) << samples[i].what;
}

// The level of the skin selection menu (its first item named "SkinSelectItem") has no extra
// line even when the manager asks for one: its first item starts at the client's left.
TEST_F(SkinMenus, SkinSelectionLevelHasNoExtraLine) {
    useExtraLine();
    auto* popup = new TPopupMenu(form.get());
    TMenuItem* first = item("One");
    first->SetName("SkinSelectItem");
    popup->Items()->Add(first);
    popup->Items()->Add(item("Two"));
    menus()->HookPopupMenu(popup, true);
    COLORREF left = 0;
    std::vector<std::function<void()>> steps{[&] { left = screenPixel(client(2, 30)); }};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    popup->Popup(kLeft, kTop);
    EXPECT_EQ(left, testskin::kMenuItemColor);
}

// A caption that starts with a backspace is written at the right, without that character. The
// six spaces put after it end a word-wrapped line and so take no room: "AB" (2 cells of 5) ends
// at the item's right edge, "A"'s glyph box at width - 9, "B"'s at width - 4, nothing before
// width - 10, nor where a left-aligned caption would start (28 + 1).
TEST_F(SkinMenus, BackspaceCaptionIsWrittenAtTheRight) {
    auto* popup = new TPopupMenu(form.get());
    popup->Items()->Add(item("\bAB"));
    menus()->HookPopupMenu(popup, true);
    struct Sample {
        int fromRight;  // x = width - fromRight; 0 for the left-aligned start
        COLORREF expected;
    };
    const Sample samples[] = {{9, testskin::kMenuItemFontColor},
                              {4, testskin::kMenuItemFontColor},
                              {11, testskin::kMenuItemColor},
                              {0, testskin::kMenuItemColor}};
    std::vector<COLORREF> got;
    auto look = [&] {
        RECT window;
        GetWindowRect(WindowFromPoint(client(10, 10)), &window);
        const int width = window.Right - window.Left - 2 * kClient;
        for (const Sample& s : samples) got.push_back(screenPixel(client(s.fromRight ? width - s.fromRight : 29, 10)));
    };
    lookWhileOpen(popup, POINT{kLeft, kTop}, look);
    ASSERT_EQ(got.size(), std::size(samples));
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], samples[i].expected) << samples[i].fromRight;
}

TEST_F(SkinMenus, CheckedItemShowsTheSkinsCheckGlyph) {
    // The check glyph: the plain entry's three 10 x 10 frames of the master bitmap, whose pixels
    // name themselves, with a see-through top-left pixel.
    TvMaskData check = skin.image(testskin::PlainBorder);
    check.SectionName = "GLOBALINFO";
    check.KeyName = "CHECK";
    check.EntryType = itisaGlyph;
    skin.manager->SkinImages().push_back(check);
    auto* popup = new TPopupMenu(form.get());
    TMenuItem* marked = item("Marked");
    marked->SetChecked(true);
    popup->Items()->Add(marked);
    menus()->HookPopupMenu(popup, true);
    COLORREF glyph = 0, corner = 0;
    auto look = [&] {
        // Frame 0 (not selected) at x = 2 + margin 2 = 4, y = (22 - 10) / 2 = 6.
        glyph = screenPixel(client(4 + 5, 6 + 4));
        corner = screenPixel(client(4, 6));
    };
    lookWhileOpen(popup, POINT{kLeft, kTop}, look);
    EXPECT_EQ(glyph, colorOf(testskin::framePixel(0, 5, 4)));
    EXPECT_EQ(corner, testskin::kMenuItemColor);
}

// A checked item with a bitmap or an image shows it over the pressed look (state 2) of
// "SPEEDBUTTON_SMALL", one pixel wider on each side. With 10 x 10 glyphs every item is
// max(11, 10) + 2 x 2 + 2 = 17 high; the glyph stands at top (17 - 10) div 2 = 3, left min(3, 3)
// = 3, so the pressed look covers (2, 2) to (14, 14): (2, 8) shows it, (7, 8) the glyph.
TEST_F(SkinMenus, CheckedItemShowsItsGlyphOverThePressedSpeedButtonLook) {
    constexpr TColor kPressed = 0x00224488;
    constexpr COLORREF kBitmapColor = RGB(0xE0, 0x20, 0x20), kImageColor = RGB(0x20, 0xE0, 0x20);
    TvGeneralData pressed;
    pressed.SectionName = "SPEEDBUTTON_SMALL";
    pressed.StateCount = 3;
    // Its fill for any state above 0 is the second (hot) colour.
    pressed.Color = pressed.Props[0].Color = 0x00101010;
    pressed.HotColor = pressed.Props[1].Color = kPressed;
    skin.manager->SkinSections().push_back(pressed);
    skin.manager->InitConstantIndexes();
    auto fill = [](TBitmap& picture, COLORREF colour) {
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(10, 10);
        picture.Canvas()->Brush()->SetColor(static_cast<TColor>(colour));
        picture.Canvas()->FillRect(TRect{0, 0, 10, 10});
    };
    auto* images = new TImageList(form.get());
    images->SetWidth(10);
    images->SetHeight(10);
    TBitmap picture;
    fill(picture, kImageColor);
    images->Add(&picture, nullptr);
    auto* popup = new TPopupMenu(form.get());
    popup->SetImages(images);
    struct Case {
        const char* what;
        bool bitmap, checked;
        COLORREF ring, glyph;
    };
    const Case cases[] = {
        {"bitmap, checked", true, true, kPressed, kBitmapColor},
        {"bitmap, not checked", true, false, testskin::kMenuItemColor, kBitmapColor},
        {"image, checked", false, true, kPressed, kImageColor},
    };
    for (const Case& c : cases) {
        TMenuItem* i = item(c.what);
        if (c.bitmap) fill(*i->Bitmap(), kBitmapColor);
        else i->SetImageIndex(0);
        i->SetChecked(c.checked);
        popup->Items()->Add(i);
    }
    menus()->HookPopupMenu(popup, true);
    std::vector<COLORREF> rings, glyphs;
    auto look = [&] {
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            rings.push_back(screenPixel(client(2, 17 * i + 8)));
            glyphs.push_back(screenPixel(client(7, 17 * i + 8)));
        }
    };
    lookWhileOpen(popup, POINT{kLeft, kTop}, look);
    ASSERT_EQ(rings.size(), std::size(cases));
    for (std::size_t i = 0; i < rings.size(); ++i) {
        EXPECT_EQ(rings[i], static_cast<COLORREF>(cases[i].ring)) << cases[i].what;
        EXPECT_EQ(glyphs[i], cases[i].glyph) << cases[i].what;
    }
}

// The items of a skinned system menu show the character of their command in front of the text
// (which starts at 16 + 2 x 2 + 8 = 28); an item of another command shows none. Each item is
// 22 high (glyph 16 + 2 x 2 + 2).
TEST_F(SkinMenus, SystemMenuItemsShowTheirCommandsCharacter) {
    auto* popup = new TPopupMenu(form.get());
    popup->SetName("vnSysMenuTest");
    struct Case {
        int tag;
        bool marked;
    };
    const Case cases[] = {{0xF020, true}, {0xF030, true}, {0xF060, true}, {0xF120, true}, {0xF100, false}};
    for (const Case& c : cases) {
        TMenuItem* i = item("x");
        i->SetTag(c.tag);
        popup->Items()->Add(i);
    }
    menus()->HookPopupMenu(popup, true);
    std::vector<int> marks;
    auto look = [&] {
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            const POINT from = client(0, 22 * i), to = client(28, 22 * i + 22);
            int count = 0;
            for (COLORREF p : captureScreen(RECT{from.X, from.Y, to.X, to.Y}))
                count += (p & 0xFFFFFFu) == static_cast<COLORREF>(testskin::kMenuItemFontColor);
            marks.push_back(count);
        }
    };
    lookWhileOpen(popup, POINT{kLeft, kTop}, look);
    ASSERT_EQ(marks.size(), std::size(cases));
    for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i] > 0, cases[i].marked) << std::hex << cases[i].tag;
}

TEST_F(SkinnedPopup, MeasureAndDrawMessagesReachTheSkinnedItems) {
    MessageLog log;
    MessageSpy spy(PopupList().Window(), log);
    const POINT onExit = client(20, kExitTop + 11);
    std::vector<std::function<void()>> steps{MenuScript::move(onExit)};
    MenuScript::key(steps, VK_ESCAPE);
    MenuScript script(std::move(steps));
    menu->Popup(kLeft, kTop);

    const std::vector<UINT> order = log.messagesAmong({WM_MEASUREITEM, WM_DRAWITEM}, PopupList().Window());
    // Four items measured when the pop-up is laid out, four drawn when it is first painted; the
    // skinned region set while the first item draws repaints the window (four more), then the
    // hovered item is drawn selected.
    const UINT M = WM_MEASUREITEM, D = WM_DRAWITEM;
    EXPECT_TRUE(sameMessages(order, {M, M, M, M, D, D, D, D, D, D, D, D, D}));
    EXPECT_TRUE(clicked.empty());
    // One background per menu level, built for the pop-up's window.
    ASSERT_EQ(MenuInfoArray.size(), 1u);
    EXPECT_EQ(MenuInfoArray[0].FirstItem, open);
    EXPECT_EQ(MenuInfoArray[0].Bmp->Height(), kExitBottom + 2 * kClient);
}

}  // namespace
