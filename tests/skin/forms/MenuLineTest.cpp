// The skinned menu line: the line's section and its items drawn into the frame, the hot item while
// the menu is tracked, and a click on an item opening its skinned popup.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Menu.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/InputInjector.h"

namespace formtest {
namespace {

using menu_tests::MenuScript;
using testing_support::InputInjector;

class MenuLine : public FormSkinning {
protected:
    TMainMenu* menu = nullptr;
    TMenuItem* file = nullptr;
    TMenuItem* open = nullptr;
    int opened = 0;

    // `beforeMenu` runs with the items made, before the form takes its menu.
    void showWithMenu(const std::function<void()>& beforeMenu = {}) {
        auto owned = std::make_unique<FormsSkin>();
        skin = std::move(owned);
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->SetCaption("MMMM");
        menu = new TMainMenu(form.get());
        file = new TMenuItem(form.get());
        file->SetCaption("File");
        open = new TMenuItem(form.get());
        open->SetCaption("Open");
        open->OnClick = [this](TObject*) { ++opened; };
        file->Add(open);
        auto* edit = new TMenuItem(form.get());
        edit->SetCaption("Edit");
        menu->Items()->Add(file);
        menu->Items()->Add(edit);
        if (beforeMenu) beforeMenu();
        form->SetMenu(menu);
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    RECT itemRect(int index) {
        RECT r{};
        GetMenuItemRect(hwnd(), menu->Handle(), static_cast<UINT>(index), &r);
        return r;
    }
    int countOnScreen(const RECT& area, COLORREF colour) {
        int count = 0;
        for (COLORREF c : testing_support::captureScreen(area))
            if (c == colour) ++count;
        return count;
    }
};

TEST_F(MenuLine, TheLineAndItsItemsAreDrawnFromTheSkin) {
    showWithMenu();
    ASSERT_TRUE(provider->MenuLineSkinned());
    const RECT first = itemRect(0), second = itemRect(1);
    ASSERT_GT(first.Right, first.Left);
    // Right of the last item the line shows its own section's colour. An item at rest is the
    // menu item section in its normal state, the skin's first colour of "MENUITEM", all over its
    // rectangle, with its caption in the line's font colour (black).
    const POINT free{second.Right + 20, (second.Top + second.Bottom) / 2};
    EXPECT_EQ(testing_support::screenPixel(free), colorRef(FormsSkin::kMenuLineColor));
    EXPECT_EQ(testing_support::screenPixel(POINT{first.Left + 1, first.Top + 1}), colorRef(testskin::kMenuItemColor));
    EXPECT_EQ(testing_support::screenPixel(POINT{second.Right - 2, second.Bottom - 2}), colorRef(testskin::kMenuItemColor));
    EXPECT_EQ(countOnScreen(first, colorRef(FormsSkin::kMenuLineColor)), 0);
    EXPECT_GT(countOnScreen(first, RGB(0, 0, 0)), 0);
    EXPECT_EQ(countOnScreen(first, colorRef(testskin::kMenuItemHotColor)), 0);
    // The picture of the line is kept for the items' background.
    ASSERT_NE(provider->MenuLineImage(), nullptr);
    EXPECT_EQ(provider->MenuLineImage()->Height(), provider->GetLinesCount() * provider->MenuHeight() + 1);
}

// An item shows the image of its menu's image list before its caption.
TEST_F(MenuLine, AnItemShowsItsImageListGlyph) {
    constexpr COLORREF kGlyph = RGB(0, 200, 0);
    showWithMenu([this] {
        auto* images = new TImageList(form.get());
        images->SetWidth(12);
        images->SetHeight(12);
        std::unique_ptr<TBitmap> glyph(new TBitmap());
        glyph->SetSize(12, 12);
        glyph->Canvas()->Brush()->SetColor(static_cast<TColor>(kGlyph));
        glyph->Canvas()->FillRect(TRect{0, 0, 12, 12});
        images->Add(glyph.get(), nullptr);
        menu->SetImages(images);
        file->SetImageIndex(0);
    });
    ASSERT_TRUE(provider->MenuLineSkinned());

    const RECT withImage = itemRect(0), without = itemRect(1);
    ASSERT_GE(withImage.Bottom - withImage.Top, 12);
    // The image at left 3, centred: top = (item height - 12) div 2.
    const int top = withImage.Top + (withImage.Bottom - withImage.Top - 12) / 2;
    EXPECT_EQ(screenPixel(POINT{withImage.Left + 3, top}), kGlyph);
    EXPECT_EQ(screenPixel(POINT{withImage.Left + 14, top + 11}), kGlyph);
    EXPECT_NE(screenPixel(POINT{withImage.Left + 2, top}), kGlyph);
    EXPECT_NE(screenPixel(POINT{withImage.Left + 15, top}), kGlyph);
    // An item without an image index shows none.
    EXPECT_EQ(countOnScreen(without, kGlyph), 0);
}

TEST_F(MenuLine, AClickOnAnItemShowsItHotAndOpensItsSkinnedPopup) {
    showWithMenu();
    const RECT first = itemRect(0);
    int hotPixels = 0;
    HWND popup = nullptr;
    RECT openItem{};
    auto look = [&] {
        hotPixels = countOnScreen(first, colorRef(testskin::kMenuItemHotColor));
        popup = FindWindow("#32768", nullptr);
        GetMenuItemRect(nullptr, file->Handle(), 0, &openItem);
    };
    auto centre = [](const RECT& r) { return POINT{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
    std::vector<std::function<void()>> steps{look};
    steps.push_back([&] { win::injectMouseMove(centre(openItem)); });
    steps.push_back([&] { win::injectMouseButton(win::MouseButton::Left, true, centre(openItem)); });
    steps.push_back([&] { win::injectMouseButton(win::MouseButton::Left, false, centre(openItem)); });
    MenuScript script(std::move(steps));
    InputInjector input;
    input.click(centre(first));
    EXPECT_FALSE(script.overran());
    // While tracked, the item shows the skin's hot menu-item colour; its popup opened.
    EXPECT_GT(hotPixels, 0);
    EXPECT_NE(popup, nullptr);
    EXPECT_EQ(opened, 1);
}

TEST_F(MenuLine, RemovingTheSkinGivesTheLineBackToTheSystem) {
    showWithMenu();
    ASSERT_TRUE(static_cast<bool>(file->OnAdvancedDrawItem));
    skin->manager->SetActive(false);
    testing_support::pumpMessages();
    EXPECT_FALSE(static_cast<bool>(file->OnAdvancedDrawItem));
    EXPECT_FALSE(menu->OwnerDraw());
}

// With a bold menu font the line's items are drawn in it without its bold; only the default item
// is bold, where its state says it is the default (the menu bar draws it so while tracked). Two
// items with the same caption, the first the default, are compared by the pixels their captions
// cover: at rest and while tracked, in a plain and then in a bold menu font.
TEST_F(MenuLine, OnlyTheDefaultItemIsBoldWhateverTheMenuFont) {
    // An outline face, whose bold covers more pixels; the menus use it until the test ends.
    TFont font;
    font.SetName("Verdana");
    font.SetHeight(-13);
    struct MenuFontScope {
        explicit MenuFontScope(TFont* menuFont) { CustomMenuFont = menuFont; }
        ~MenuFontScope() { CustomMenuFont = nullptr; }
    } menuFont(&font);
    showWithMenu([this] {
        TMenuItem* second = menu->Items()->Items(1);
        second->SetCaption("File");
        auto* close = new TMenuItem(form.get());
        close->SetCaption("Close");
        second->Add(close);
        file->SetDefault(true);
    });
    ASSERT_TRUE(provider->MenuLineSkinned());
    struct Ink {
        int atRest[2];
        int tracked[2];
    };
    auto inkOf = [this](int index, COLORREF background) {
        const RECT r = itemRect(index);
        return (r.Right - r.Left) * (r.Bottom - r.Top) - countOnScreen(r, background);
    };
    auto look = [&] {
        Ink ink{};
        for (int index : {0, 1}) {
            ink.atRest[index] = inkOf(index, colorRef(testskin::kMenuItemColor));
            const RECT r = itemRect(index);
            MenuScript script({[&] { ink.tracked[index] = inkOf(index, colorRef(testskin::kMenuItemHotColor)); },
                               [] { EndMenu(); }});
            InputInjector().click(POINT{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
            EXPECT_FALSE(script.overran());
        }
        return ink;
    };
    const Ink plain = look();
    font.SetStyle({fsBold});
    provider->RepaintMenu();
    testing_support::pumpMessages();
    const Ink bold = look();

    ASSERT_GT(plain.atRest[1], 0);
    ASSERT_GT(plain.tracked[1], 0);
    EXPECT_EQ(plain.atRest[0], plain.atRest[1]) << "at rest the line's items are drawn without the default state";
    EXPECT_GT(plain.tracked[0], plain.tracked[1]) << "the tracked default item is bold";
    EXPECT_EQ(bold.atRest[0], plain.atRest[0]) << "a bold menu font draws no item bold at rest";
    EXPECT_EQ(bold.atRest[1], plain.atRest[1]);
    EXPECT_EQ(bold.tracked[0], plain.tracked[0]);
    EXPECT_EQ(bold.tracked[1], plain.tracked[1]) << "nor a tracked plain item";
}

}  // namespace
}  // namespace formtest
