// The skinned speed button on the button skin: the frames it shows for its states, its own fade
// on the virtual clock, groups that stay down, the drop-down style with its skinned menu, and the
// separator.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Menus.h"
#include "platform/win/Metrics.h"
#include "skin/controls/vGroupBox.h"
#include "skin/controls/vSpeedButton.h"
#include "skin/engine/vFade.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/skin/buttons/ButtonSkin.h"
#include "tests/support/InputInjector.h"

namespace buttonskin {
namespace {

// The button at (20, 20), 40 x 24; (22, 23) lies in its top-left border corner.
constexpr TRect kSpeedButton{20, 20, 60, 44};
constexpr POINT kInside{22, 23};
constexpr POINT kOnButton{40, 32};
constexpr POINT kAwayFromSpeedButton{200, 150};

class SpeedButtonTest : public ButtonFixture {
protected:
    testing_support::InputInjector input;
    TvSpeedButton* button = nullptr;
    int clicks = 0;

    void SetUp() override {
        ButtonFixture::SetUp();
        button = place<TvSpeedButton>(kSpeedButton);
        button->OnClick = [this](TObject*) { ++clicks; };
        input.moveTo(kAwayFromSpeedButton);
        testing_support::pumpMessages();
    }
    static COLORREF frameAt(POINT p) { return at(p.X, p.Y); }
    void settle() { time.advance(60, 10); }

    // A speed button in a group box at (100, 20): the button at (20, 30) in the box, (120, 50) on
    // the screen; its top-left border corner (2, 3) at (122, 53). The mouse moves onto it, and it
    // turns hot.
    static constexpr POINT kInnerCorner{122, 53};
    static constexpr POINT kBesideInGroup{240, 130};
    TvSpeedButton* hotButtonInAGroup() {
        auto* group = place<TvGroupBox>(TRect{100, 20, 280, 160});
        auto* inner = NewObject<TvSpeedButton>(form.get());
        inner->SetBounds(20, 30, 40, 24);
        inner->SetParent(group);
        testing_support::pumpMessages();
        EXPECT_EQ(frameAt(kInnerCorner), kFrameColor[0]);
        input.moveTo(POINT{140, 62});
        settle();
        return inner;
    }
};

TEST_F(SpeedButtonTest, NormalButtonShowsFrameZeroAndTheParentAtItsCutCorner) {
    EXPECT_EQ(frameAt(kInside), kFrameColor[0]);
    EXPECT_EQ(at(kSpeedButton.Left, kSpeedButton.Top), kFormColor) << "the see-through corner shows the form";
    EXPECT_EQ(at(kSpeedButton.Left + 3, kSpeedButton.Top), kFrameColor[0]);
}

TEST_F(SpeedButtonTest, MouseEnteringFadesToTheHotFrame) {
    input.moveTo(kOnButton);
    // The first of 5 steps is shown at once: a = 1 x 255 div 5 = 51, m = 255 - 51 = 204; per
    // channel (old x 204 + new x 52) div 256 from frame 0 (0x203040) to frame 1 (0x608090):
    // red (32 x 204 + 96 x 52) div 256 = 11520 div 256 = 45 = 0x2D; green (48 x 204 + 128 x 52)
    // div 256 = 16448 div 256 = 64 = 0x40; blue (64 x 204 + 144 x 52) div 256 = 20544 div 256 =
    // 80 = 0x50.
    EXPECT_EQ(frameAt(kInside), 0x0050402Du);
    ASSERT_NE(button->FadeTimer(), nullptr);
    time.advance(40, 10);
    EXPECT_EQ(frameAt(kInside), kFrameColor[1]) << "step 5 of 5: the new picture alone";
    time.advance(10);
    EXPECT_EQ(button->FadeTimer(), nullptr) << "the next tick ends the fade";
    EXPECT_EQ(frameAt(kInside), kFrameColor[1]);
    input.moveTo(kAwayFromSpeedButton);
    settle();
    EXPECT_EQ(frameAt(kInside), kFrameColor[0]);
}

// The button's own mouse events: once when the mouse comes, once when the manager hands the hot
// state to another button, and once more when a mouse move takes it back.
TEST_F(SpeedButtonTest, MouseEventsFollowTheHotState) {
    std::vector<std::string> events;
    button->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    button->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    auto* other = place<TvSpeedButton>(TRect{100, 20, 140, 44});
    TvSkinManager* manager = button->SkinData()->GetSkinManager();
    ASSERT_NE(manager, nullptr);

    input.moveTo(kOnButton);
    EXPECT_EQ(events, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(manager->ActiveGraphControl, button);
    // The manager makes the other button hot: this one hears a leave.
    manager->SetActiveGraphControl(other);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
    EXPECT_FALSE(button->SkinData()->MouseInside);
    settle();

    // Hot without knowing that another took the role: a mouse move over it takes it back.
    input.moveTo(kAwayFromSpeedButton);
    input.moveTo(kOnButton);
    events.clear();
    manager->ActiveGraphControl = other;
    input.moveTo(POINT{kOnButton.X + 1, kOnButton.Y});
    EXPECT_EQ(events, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(manager->ActiveGraphControl, button);
    EXPECT_TRUE(button->SkinData()->MouseInside);
    settle();
}

TEST_F(SpeedButtonTest, MouseMovingFromTheButtonIntoItsContainerLeavesItNormal) {
    TvSpeedButton* inner = hotButtonInAGroup();
    ASSERT_EQ(frameAt(kInnerCorner), kFrameColor[1]);
    input.moveTo(kBesideInGroup);
    settle();
    EXPECT_EQ(frameAt(kInnerCorner), kFrameColor[0]);
    EXPECT_FALSE(inner->SkinData()->MouseInside);
}

// The platform tells a control each time the mouse leaves it, so the button above is released by
// its own leave. A button can miss its leave all the same (a host whose graphic controls hear of
// the mouse through their parent's mouse moves misses it when the mouse leaves the form at
// once): the mouse then comes back into the button's container from outside the form, and the
// container releases the button that still counts the mouse as inside.
TEST_F(SpeedButtonTest, MouseEnteringTheContainerFromOutsideTheFormReleasesAButtonThatMissedItsLeave) {
    TvSpeedButton* inner = hotButtonInAGroup();
    ASSERT_EQ(frameAt(kInnerCorner), kFrameColor[1]);
    // Out of the form, to the right of it (300 wide), with the button's leave lost on the way.
    const TWndMethod previous = inner->WindowProc;
    inner->WindowProc = [&previous](TMessage& message) {
        if (message.Msg != CM_MOUSELEAVE) previous(message);
    };
    input.moveTo(POINT{400, 62});
    settle();
    inner->WindowProc = previous;
    ASSERT_TRUE(inner->SkinData()->MouseInside);
    ASSERT_EQ(frameAt(kInnerCorner), kFrameColor[1]) << "still hot with the mouse away";
    // Straight into the box beside the button.
    input.moveTo(kBesideInGroup);
    settle();
    EXPECT_FALSE(inner->SkinData()->MouseInside);
    EXPECT_EQ(frameAt(kInnerCorner), kFrameColor[0]);
}

TEST_F(SpeedButtonTest, PressShowsThePressedFrameAndReleaseClicks) {
    input.moveTo(kOnButton);
    settle();
    input.press(kOnButton);
    ASSERT_NE(button->FadeTimer(), nullptr);
    EXPECT_EQ(button->FadeTimer()->StepCount, 2) << "a press fades in 5 div 2 steps";
    time.advance(20, 10);
    EXPECT_EQ(frameAt(kInside), kFrameColor[2]);
    input.release(kOnButton);
    EXPECT_EQ(clicks, 1);
    settle();
    EXPECT_EQ(frameAt(kInside), kFrameColor[1]) << "hot again under the mouse";
}

TEST_F(SpeedButtonTest, SectionWithoutFadingRepaintsAtOnce) {
    skin.sectionNamed("SPEEDBUTTON").FadingEnabled = false;
    input.moveTo(kOnButton);
    EXPECT_EQ(button->FadeTimer(), nullptr);
    EXPECT_EQ(frameAt(kInside), kFrameColor[1]);
}

TEST_F(SpeedButtonTest, GroupKeepsOneButtonDownAndAllowAllUpLetsItRise) {
    auto* second = place<TvSpeedButton>(TRect{80, 20, 120, 44});
    button->SetGroupIndex(1);
    second->SetGroupIndex(1);
    const POINT onFirst = kOnButton, onSecond{100, 32};
    const POINT insideFirst = kInside, insideSecond{82, 23};
    struct Step {
        const char* what;
        std::function<void()> act;
        bool firstDown, secondDown;
        // A button that is down shows the pressed frame; an up one under the mouse the hot one.
        COLORREF firstFrame, secondFrame;
    };
    const std::vector<Step> steps{
        {"first clicked", [&] { input.click(onFirst); }, true, false, kFrameColor[2], kFrameColor[0]},
        {"second clicked", [&] { input.click(onSecond); }, false, true, kFrameColor[0], kFrameColor[2]},
        {"second clicked again", [&] { input.click(onSecond); }, false, true, kFrameColor[0], kFrameColor[2]},
        {"all up allowed, second clicked",
         [&] {
             second->SetAllowAllUp(true);
             input.click(onSecond);
         },
         false, false, kFrameColor[0], kFrameColor[1]},
    };
    for (const Step& step : steps) {
        step.act();
        settle();
        EXPECT_EQ(button->Down(), step.firstDown) << step.what;
        EXPECT_EQ(second->Down(), step.secondDown) << step.what;
        EXPECT_EQ(frameAt(insideFirst), step.firstFrame) << step.what;
        EXPECT_EQ(frameAt(insideSecond), step.secondFrame) << step.what;
    }
    EXPECT_TRUE(button->AllowAllUp()) << "the group shares AllowAllUp";
}

TEST_F(SpeedButtonTest, DropDownStyleWidensTheButtonOutsideLoading) {
    button->SetButtonStyle(tbsDropDown);
    EXPECT_EQ(button->Width(), 40 + 16);
    button->SetButtonStyle(tbsCheck);
    EXPECT_EQ(button->Width(), 40);
    {
        TFormLoadScope loading(button);
        button->SetButtonStyle(tbsDropDown);
    }
    EXPECT_EQ(button->Width(), 40);
}

TEST_F(SpeedButtonTest, BlendIsKeptWithinAPercentage) {
    struct Case {
        int set, stored;
    };
    for (const Case c : {Case{250, 100}, Case{-5, 0}, Case{30, 30}}) {
        button->SetBlend(c.set);
        EXPECT_EQ(button->Blend(), c.stored) << c.set;
    }
}

TEST_F(SpeedButtonTest, SeparatorShowsTheParentAndNeverTurnsHot) {
    button->SetButtonStyle(tbsSeparator);
    input.moveTo(kOnButton);
    settle();
    EXPECT_FALSE(button->SkinData()->MouseInside);
    EXPECT_EQ(frameAt(kInside), kFormColor);
}

// The glyph's size and place: a drop-down button 40 + 16 = 56 wide and 24 high, Margin 2 (so
// GenMargin 5), the glyph right of the caption and the block aligned right, no caption: the
// glyph's left is 56 - 16 - glyph width - 5, its top (24 - glyph height) div 2. A host glyph
// (10 x 10) decides the size even with an image list (8 x 8) in use.
TEST_F(SpeedButtonTest, GlyphSizeAndPlaceWithTheArrowPartAtTheRight) {
    button->SetCaption("");
    button->SetButtonStyle(tbsDropDown);
    ASSERT_EQ(button->Width(), 56);
    button->SetMargin(2);
    button->SetLayout(blGlyphRight);
    button->SetAlignment(taRightJustify);
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(10, 10);
    TImageList* images = solidImages(form.get(), 8, {RGB(0x20, 0xE0, 0x20)});
    struct Case {
        const char* what;
        bool hostGlyph, imageList;
        TRect image;
    };
    const Case cases[] = {
        {"host glyph", true, false, TRect{25, 7, 35, 17}},
        {"host glyph and image list", true, true, TRect{25, 7, 35, 17}},
        {"image list", false, true, TRect{27, 8, 35, 16}},
    };
    for (const Case& c : cases) {
        button->SetGlyph(c.hostGlyph ? &glyph : nullptr);
        button->SetImages(c.imageList ? images : nullptr);
        button->SetImageIndex(c.imageList ? 0 : -1);
        EXPECT_EQ(button->GlyphWidth(), c.image.Width()) << c.what;
        EXPECT_EQ(button->GlyphHeight(), c.image.Height()) << c.what;
        EXPECT_EQ(button->ImgRect(), c.image) << c.what;
    }
}

// The drop-down menu, drawn by the skinned menus: the pop-up opens one pixel below the button's
// bottom-left corner, its items 3 pixels inside its frame.
class SpeedButtonMenuTest : public SpeedButtonTest {
protected:
    win::ScopedPlatformSettings settings;
    TPopupMenu* menu = nullptr;
    std::vector<std::string> chosen;

    void SetUp() override {
        settings->menuFontFace = "QuaymorTestFixed";
        SpeedButtonTest::SetUp();
        menu = new TPopupMenu(form.get());
        auto* item = new TMenuItem(form.get());
        item->SetCaption("Run");
        item->OnClick = [this](TObject* sender) { chosen.push_back(static_cast<TMenuItem*>(sender)->Caption()); };
        menu->Items()->Add(item);
        button->SetButtonStyle(tbsDropDown);
        button->SetDropdownMenu(menu);
        testing_support::pumpMessages();
    }
};

TEST_F(SpeedButtonMenuTest, ArrowPartOpensTheSkinnedMenuAndChoosingRunsTheItem) {
    // Menu window at (20, 20 + 24 + 1) = (20, 45); its client area from (23, 48); the item's
    // left end at client (2, 10) shows MENUITEM's hot colour once the mouse is over the item.
    const POINT onItem{23 + 20, 48 + 10};
    const POINT itemEnd{23 + 2, 48 + 10};
    COLORREF hovered = 0;
    bool pressedLook = false;
    std::vector<std::function<void()>> steps{menu_tests::MenuScript::move(onItem),
                                             [&] {
                                                 hovered = at(itemEnd.X, itemEnd.Y);
                                                 pressedLook = button->MenuDropped() && DropDownLock;
                                             },
                                             menu_tests::MenuScript::press(onItem),
                                             menu_tests::MenuScript::release(onItem)};
    menu_tests::MenuScript script(std::move(steps));
    // The arrow part is the right 16 pixels of the 56-pixel button.
    input.click(POINT{kSpeedButton.Left + 48, 32});
    EXPECT_FALSE(script.overran());
    EXPECT_EQ(hovered, static_cast<COLORREF>(testskin::kMenuItemHotColor));
    EXPECT_TRUE(pressedLook);
    EXPECT_EQ(chosen, std::vector<std::string>{"Run"});
    EXPECT_EQ(clicks, 0) << "opening the menu is not a click";
    EXPECT_FALSE(DropDownLock);
    EXPECT_EQ(menu->PopupComponent(), button);
}

TEST_F(SpeedButtonMenuTest, MainPartClicksWhenTheButtonHasOnClick) {
    input.click(POINT{kSpeedButton.Left + 10, 32});
    settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(SpeedButtonMenuTest, WithoutOnClickThePressAnywhereOpensTheMenu) {
    button->OnClick = nullptr;
    bool opened = false;
    std::vector<std::function<void()>> steps{[&] { opened = true; }, [] { EndMenu(); }};
    menu_tests::MenuScript script(std::move(steps));
    input.click(POINT{kSpeedButton.Left + 10, 32});
    EXPECT_TRUE(opened);
    EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace buttonskin
