// The spin edits: their buttons, keys, wheel and value rules.

#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"
#include "platform/vcl/Dialogs.h"
#include "skin/controls/vSpinEdit.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/support/InputInjector.h"

namespace editskin {
namespace {

// A spin edit of 100 x 21 at (10, 10): its client edge is 2 pixels, and the spin button sits at
// (100 - 18 - 4, 0) = (78, 0) of the client area, 18 x (21 - 4) = 17: on the screen at (90, 12).
// Its upper half is 17 div 2 = 8 high, the lower one 9.
constexpr POINT kUpButton{90 + 9, 12 + 4};
constexpr POINT kDownButton{90 + 9, 12 + 8 + 4};

class SpinFixture : public EditFixture {
protected:
    template <class T>
    T* placeSpin() {
        auto* spin = place<T>(TRect{10, 10, 110, 31});
        testing_support::pumpMessages();
        return spin;
    }
    testing_support::InputInjector input;
};

TEST_F(SpinFixture, SpinButtonSitsAtTheRightEdgeAndTheTextBesideIt) {
    auto* spin = placeSpin<TvSpinEdit>();
    TvSpinButton* buttons = spin->SpinButton();
    EXPECT_EQ(buttons->BoundsRect(), (TRect{78, 0, 96, 17}));
    EXPECT_EQ(buttons->UpButton()->BoundsRect(), (TRect{0, 0, 18, 8}));
    EXPECT_EQ(buttons->DownButton()->BoundsRect(), (TRect{0, 8, 18, 17}));
    // The formatting rectangle: 100 - 18 - 3 = 79 wide.
    RECT r{};
    SendMessage(spin->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.Width(), 79);
    spin->SetShowSpinButtons(false);
    SendMessage(spin->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.Width(), 79) << "the rectangle follows the next resize or key";
    spin->SetWidth(120);
    SendMessage(spin->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.Width(), 117);
}

// The up half's arrow: X0 = (18 - 9) div 2 = 4, Y0 = (8 - 5) div 2 = 1, a triangle with its tip at
// (8, 2) and its base from (5, 5) to (11, 5): (8, 4) is inside. Its colour in the normal state is
// the edit section's font colour; the half's background the small speed button section's.
TEST_F(SpinFixture, ButtonsAreSkinnedSpeedButtonsWithArrowsInTheEditsFontColour) {
    auto* spin = placeSpin<TvSpinEdit>();
    HWND buttons = spin->SpinButton()->Handle();
    EXPECT_EQ(testing_support::windowPixel(buttons, POINT{8, 4}) & 0xFFFFFFu, kEditFont);
    EXPECT_EQ(testing_support::windowPixel(buttons, POINT{1, 1}) & 0xFFFFFFu, kSpeedColor);
    // The lower half's arrow points down: tip at (8, 8 + 4 + 4 - 1)... Y0 = (9 - 5) div 2 = 2,
    // base from (5, 3) to (11, 3) and tip (8, 6) of the half: (8, 4) is inside, at 8 + 4 = 12.
    EXPECT_EQ(testing_support::windowPixel(buttons, POINT{8, 12}) & 0xFFFFFFu, kEditFont);
    // Unfocused, the edit's cache holds the buttons' picture too, at (2 + 78, 2).
    EXPECT_EQ(pixel(spin, 80 + 8, 2 + 4), kEditFont);
}

// A skin without the buttons' section: they keep their own look, a button face with the arrow
// in the button's font colour, which it takes from the edit, painted into the edit's cache
// without an error.
TEST_F(SpinFixture, ButtonsWithoutTheirSectionKeepTheirOwnLook) {
    for (TvGeneralData& section : skin.manager->SkinSections())
        if (section.SectionName == "SPEEDBUTTON_SMALL") section.SectionName = "SPEEDBUTTON_OTHER";
    skin.manager->InitConstantIndexes();
    vcl::takeShownMessages();
    auto* spin = placeSpin<TvSpinEdit>();
    EXPECT_FALSE(spin->SpinButton()->UpButton()->SkinData()->Skinned());
    EXPECT_EQ(pixel(spin, 80 + 8, 2 + 4), static_cast<COLORREF>(kEditFont));
    EXPECT_EQ(pixel(spin, 80 + 1, 2 + 1), static_cast<COLORREF>(ColorToRGB(clBtnFace)));
    for (const String& text : vcl::takeShownMessages()) ADD_FAILURE() << text;
}

TEST_F(SpinFixture, ArrowKeysAndButtonsStepTheValue) {
    auto* spin = placeSpin<TvSpinEdit>();
    spin->SetIncrement(5);
    spin->SetValue(10);
    spin->SetFocus();
    input.key(VK_UP);
    EXPECT_EQ(spin->Value(), 15);
    input.key(VK_DOWN);
    input.key(VK_DOWN);
    EXPECT_EQ(spin->Value(), 5);
    input.click(kUpButton);
    EXPECT_EQ(spin->Value(), 10);
    input.click(kDownButton);
    EXPECT_EQ(spin->Value(), 5);
    // Assigned events are called instead of stepping.
    int ups = 0;
    spin->OnUpClick = [&](TObject*) { ++ups; };
    input.key(VK_UP);
    input.click(kUpButton);
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(spin->Value(), 5);
    // Read-only: a beep and no step.
    spin->OnUpClick = nullptr;
    spin->SetReadOnly(true);
    controls::takeBeeps();
    input.key(VK_UP);
    EXPECT_EQ(spin->Value(), 5);
    EXPECT_EQ(controls::takeBeeps().size(), 1u);
}

// The press does not step; the first repeat comes 400 ms after it, then one every 100 ms while
// the button holds the mouse; the release over the button adds the ordinary click.
TEST_F(SpinFixture, HeldButtonRepeatsAfter400MsThenEvery100Ms) {
    auto* spin = placeSpin<TvSpinEdit>();
    spin->SetValue(0);
    input.press(kUpButton);
    EXPECT_EQ(spin->Value(), 0);
    time.advance(399);
    EXPECT_EQ(spin->Value(), 0);
    time.advance(1);
    EXPECT_EQ(spin->Value(), 1);
    time.advance(99);
    EXPECT_EQ(spin->Value(), 1);
    time.advance(1);
    EXPECT_EQ(spin->Value(), 2);
    time.advance(300);
    EXPECT_EQ(spin->Value(), 5);
    input.release(kUpButton);
    EXPECT_EQ(spin->Value(), 6);
    time.advance(1000);
    EXPECT_EQ(spin->Value(), 6) << "the timer stops with the release";
}

TEST_F(SpinFixture, IntegerLimits) {
    struct Case {
        int minValue, maxValue;
        bool allowNegative;
        int asked, stored;
    };
    const Case cases[] = {
        {0, 0, true, -7, -7},      // no limits
        {0, 0, true, 99999, 99999},
        {5, 0, true, 3, 5},        // only a lower limit
        {5, 0, true, 100, 100},
        {0, 10, true, -3, 0},      // both
        {0, 10, true, 15, 10},
        {-5, 0, false, -3, 0},     // negatives not allowed: max(MinValue, 0)
    };
    auto* spin = placeSpin<TvSpinEdit>();
    for (const Case& c : cases) {
        spin->SetMinValue(c.minValue);
        spin->SetMaxValue(c.maxValue);
        spin->SetAllowNegative(c.allowNegative);
        spin->SetValue(c.asked);
        EXPECT_EQ(spin->Value(), c.stored) << c.minValue << ".." << c.maxValue << " " << c.asked;
    }
}

TEST_F(SpinFixture, LeavingTheEditCorrectsItsText) {
    struct Case {
        const char* typed;
        const char* after;
    };
    const Case cases[] = {{"-", "0"}, {"-0", "0"}, {"-3", "0"}, {"15", "10"}, {"7", "7"}};
    auto* spin = placeSpin<TvSpinEdit>();
    auto* other = placeSpin<TvEdit>();
    spin->SetMinValue(0);
    spin->SetMaxValue(10);
    for (const Case& c : cases) {
        spin->SetFocus();
        spin->SetTextProperty(c.typed);
        other->SetFocus();
        testing_support::pumpMessages();
        EXPECT_EQ(spin->Text(), c.after) << c.typed;
    }
}

// Characters as the keyboard gives them to the focused window.
void typeChars(TWinControl* control, const char* text) {
    for (const char* c = text; *c; ++c)
        SendMessage(control->Handle(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*c)), 0);
}

TEST_F(SpinFixture, TypedCharactersAreFiltered) {
    auto* spin = placeSpin<TvSpinEdit>();
    spin->SetFocus();
    spin->SetTextProperty("");
    controls::takeBeeps();
    // A letter is cleared (silently); digits go in.
    typeChars(spin, "1a2");
    EXPECT_EQ(spin->Text(), "12");
    EXPECT_TRUE(controls::takeBeeps().empty());
    // A minus at the start is valid while MinValue allows negatives.
    spin->SetSelStart(0);
    typeChars(spin, "-");
    EXPECT_EQ(spin->Text(), "-12");
    // A second minus elsewhere is cleared.
    spin->SetSelStart(2);
    typeChars(spin, "-");
    EXPECT_EQ(spin->Text(), "-12");
    // With MinValue above 0 the minus at the start is invalid but not cleared: it beeps and
    // still reaches the edit.
    spin->SetMinValue(5);
    spin->SetTextProperty("5");
    spin->SetSelStart(0);
    typeChars(spin, "-");
    EXPECT_EQ(spin->Text(), "-5");
    EXPECT_EQ(controls::takeBeeps().size(), 1u);
    // Without negatives a minus is cleared.
    spin->SetAllowNegative(false);
    spin->SetTextProperty("5");
    spin->SetSelStart(0);
    typeChars(spin, "-");
    EXPECT_EQ(spin->Text(), "5");
    spin->SetEditorEnabled(false);
    spin->SetSelStart(1);
    typeChars(spin, "7");
    EXPECT_EQ(spin->Text(), "5") << "a disabled editor takes no digits";
}

// A notch of 120 steps one increment; a delta of 60 steps nothing but is still answered.
TEST_F(SpinFixture, WheelStepsByWholeNotches) {
    auto* spin = placeSpin<TvSpinEdit>();
    spin->SetValue(3);
    EXPECT_EQ(spin->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 1);
    EXPECT_EQ(spin->Value(), 4);
    EXPECT_EQ(spin->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0), 1);
    EXPECT_EQ(spin->Value(), 2);
    EXPECT_EQ(spin->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0), 1);
    EXPECT_EQ(spin->Value(), 2);
    spin->SetReadOnly(true);
    EXPECT_EQ(spin->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 0);
    EXPECT_EQ(spin->Value(), 2);
}

TEST_F(SpinFixture, BaseSpinEditHasNoSteps) {
    auto* base = placeSpin<TvBaseSpinEdit>();
    EXPECT_THROW(base->UpClick(base), EAbstractError);
    EXPECT_THROW(base->DownClick(base), EAbstractError);
}

// ---- Decimal ----

TEST_F(SpinFixture, DecimalTextKeepsWhatIsTypedUntilTheEditIsLeft) {
    auto* spin = placeSpin<TvDecimalSpinEdit>();
    auto* other = placeSpin<TvEdit>();
    spin->SetFocus();
    spin->SetTextProperty("");
    typeChars(spin, "1.5");
    EXPECT_EQ(spin->Text(), "1.5");
    EXPECT_DOUBLE_EQ(spin->Value(), 1.5);
    other->SetFocus();
    testing_support::pumpMessages();
    EXPECT_EQ(spin->Text(), "1.50");
    spin->SetFocus();
    input.key(VK_UP);
    EXPECT_EQ(spin->Text(), "2.50");
}

TEST_F(SpinFixture, DecimalNumberBeingTypedRaisesNothingAndReadsAsZeroUntilItIsWhole) {
    // A separator or a plus typed into the empty edit begins a number: no error reaches the user,
    // the text keeps what was typed and the value reads 0 until a digit completes it.
    controls::ScopedMessageBoxes boxes(controls::MessageBoxMode::Recorded);
    auto* spin = placeSpin<TvDecimalSpinEdit>();
    struct Case {
        int key;
        const char *begun, *whole;
        double value;
    };
    for (const Case c : {Case{VK_DECIMAL, ".", ".5", 0.5}, Case{VK_ADD, "+", "+5", 5.0}}) {
        spin->SetFocus();
        spin->SetTextProperty("");
        controls::takeShownMessageBoxes();
        input.key(c.key);
        EXPECT_EQ(spin->Text(), c.begun);
        EXPECT_DOUBLE_EQ(spin->Value(), 0) << c.begun;
        input.key('5');
        EXPECT_EQ(spin->Text(), c.whole);
        EXPECT_DOUBLE_EQ(spin->Value(), c.value) << c.whole;
        EXPECT_TRUE(controls::takeShownMessageBoxes().empty()) << c.begun;
    }
}

TEST_F(SpinFixture, DecimalSeparatorNeedsDecimalPlaces) {
    auto* spin = placeSpin<TvDecimalSpinEdit>();
    spin->SetDecimalPlaces(0);
    spin->SetFocus();
    spin->SetTextProperty("");
    typeChars(spin, "3.");
    EXPECT_EQ(spin->Text(), "3");
    spin->SetDecimalPlaces(2);
    spin->SetFocus();
    spin->SetTextProperty("3");
    spin->SetSelStart(1);
    typeChars(spin, "..");
    EXPECT_EQ(spin->Text(), "3.") << "one separator only";
}

// Inverted limits store anything, but the text is still checked: 25 > MaxValue 10 shows 10;
// 5 < MinValue 20 shows 20.
TEST_F(SpinFixture, DecimalWithInvertedLimitsChecksOnlyTheText) {
    auto* spin = placeSpin<TvDecimalSpinEdit>();
    spin->SetMaxValue(10);
    spin->SetMinValue(20);
    int changes = 0;
    spin->OnChange = [&](TObject*) { ++changes; };
    spin->SetValue(25);
    EXPECT_DOUBLE_EQ(spin->Value(), 25);
    EXPECT_EQ(spin->Text(), "10.00");
    spin->SetValue(5);
    EXPECT_EQ(spin->Text(), "20.00");
    EXPECT_EQ(changes, 2) << "one OnChange for each value set";
}

}  // namespace
}  // namespace editskin
