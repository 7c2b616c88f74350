// The numeric edits: value, range, typing, separators and the display format.

#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"
#include "skin/controls/vEdit.h"
#include "skin/controls/vNumEdit.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/support/InputInjector.h"

namespace editskin {
namespace {

class NumEditFixture : public EditFixture {
protected:
    TvCalcEdit* placeCalc() { return place<TvCalcEdit>(TRect{10, 10, 110, 31}); }
    static void typeChars(TWinControl* control, const char* text) {
        for (const char* c = text; *c; ++c)
            SendMessage(control->Handle(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*c)), 0);
    }
    testing_support::InputInjector input;
};

// The range rule: Min = Max no range; Min < Max clamps; Min > Max: a zero bound is no bound.
TEST_F(NumEditFixture, ValuesAreKeptInTheirRange) {
    struct Case {
        double minValue, maxValue, asked, stored;
    };
    const Case cases[] = {
        {0, 100, 150, 100}, {0, 100, -5, 0},   {0, 0, -7.5, -7.5},   {10, 0, 3, 10},  {10, 0, 30, 30},
        {0, -10, 5, -10},   {0, -10, -20, -20}, {5, 1, 3, 3},        {5, 1, 100, 100},
    };
    TvCalcEdit* edit = placeCalc();
    for (const Case& c : cases) {
        edit->SetMinValue(0);
        edit->SetMaxValue(0);
        edit->SetMinValue(c.minValue);
        edit->SetMaxValue(c.maxValue);
        edit->SetValue(c.asked);
        EXPECT_DOUBLE_EQ(edit->Value(), c.stored) << c.minValue << ".." << c.maxValue << " " << c.asked;
    }
}

TEST_F(NumEditFixture, TypedKeysKeepTheTextANumber) {
    TvCalcEdit* edit = placeCalc();
    edit->SetMinValue(0);
    edit->SetMaxValue(100);
    edit->SetFocus();
    edit->SetValue(0);
    edit->SelectAll();
    controls::takeBeeps();
    typeChars(edit, "-");
    EXPECT_EQ(controls::takeBeeps().size(), 1u) << "no negatives in 0..100";
    // Two decimal places: a third decimal digit beeps.
    edit->SelectAll();
    typeChars(edit, "1.25");
    EXPECT_EQ(edit->EditText(), "1.25");
    typeChars(edit, "7");
    EXPECT_EQ(edit->EditText(), "1.25");
    EXPECT_EQ(controls::takeBeeps().size(), 1u);
    // Ctrl+X is no valid character and beeps; Ctrl+C passes.
    typeChars(edit, "\x18");
    EXPECT_EQ(controls::takeBeeps().size(), 1u);
    typeChars(edit, "\x03");
    EXPECT_TRUE(controls::takeBeeps().empty());
}

// The digits after the separator are counted up to an exponent: 1.25E3 has two, 1.255E3 three.
TEST_F(NumEditFixture, DecimalsAreCountedUpToTheExponent) {
    struct Case {
        const char* before;
        char key;
        bool valid;
    };
    const Case cases[] = {{"1.25E", '3', true}, {"1.255E", '3', false}, {"1.2", '5', true}, {"1.25", '5', false},
                          {"", '-', true},      {"-", '5', true},       {"1-", '5', false}};
    TvCalcEdit* edit = placeCalc();
    edit->SetMinValue(-10);
    edit->SetMaxValue(10000);
    for (const Case& c : cases) {
        edit->SetEditText(c.before);
        edit->SetSelStart(static_cast<int>(String(c.before).size()));
        EXPECT_EQ(edit->IsValidChar(c.key), c.valid) << c.before << c.key;
    }
}

TEST_F(NumEditFixture, OtherSeparatorsAreTakenAsTheLocaleSays) {
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = ' ';
    EXPECT_EQ(TextToValText(" 1 234,5 "), "1234,5");
    EXPECT_EQ(TextToValText("2.5"), "2,5");
    EXPECT_EQ(TextToValText(""), "0");
    EXPECT_EQ(TextToValText("-"), "-0");
    TvCalcEdit* edit = placeCalc();
    edit->SetTextProperty("1 234,5");
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5);
    edit->SetFocus();
    edit->SelectAll();
    typeChars(edit, "3.");
    EXPECT_EQ(edit->EditText(), "3,");
    FormatSettings = saved;
}

// Focused, the native edit shows the editing form (0.## here); unfocused, the cache shows the
// display format "### ### ##0.00" of 1234.5, "1 234.50", right-aligned in the text rectangle
// (3, 3, 100 - 3 - 18, 21 - 3): 8 characters of 6 pixels from x 79 - 48 = 31, so the boxes of
// "1", "2", "3" are at x 32..35, 44..47, 50..53 and the space's cell 37..42 stays empty.
TEST_F(NumEditFixture, EditingFormWhileFocusedDisplayFormatOtherwise) {
    TvCalcEdit* edit = placeCalc();
    auto* other = place<TvEdit>(TRect{10, 50, 110, 71});
    edit->SetValue(1234.5);
    edit->SetFocus();
    testing_support::pumpMessages();
    EXPECT_EQ(edit->EditText(), "1234.5");
    other->SetFocus();
    testing_support::pumpMessages();
    EXPECT_EQ(edit->GetDisplayText(), "1 234.50");
    EXPECT_EQ(pixel(edit, 33, 7), kEditFont);
    EXPECT_EQ(pixel(edit, 39, 7), kEditColor);
    EXPECT_EQ(pixel(edit, 45, 7), kEditFont);
    EXPECT_EQ(pixel(edit, 29, 7), kEditColor);
    // The value 0 shows through the format's third section, "0", in the last cell (x 73..78).
    edit->SetValue(0);
    testing_support::pumpMessages();
    EXPECT_EQ(edit->GetDisplayText(), "0");
    EXPECT_EQ(pixel(edit, 75, 7), kEditFont);
    EXPECT_EQ(pixel(edit, 69, 7), kEditColor);
}

TEST_F(NumEditFixture, EmptyOrMinusTextIsZero) {
    TvCalcEdit* edit = placeCalc();
    for (const char* text : {"", "-"}) {
        edit->SetValue(5);
        edit->SetEditText(text);
        EXPECT_DOUBLE_EQ(edit->Value(), 0) << text;
    }
}

}  // namespace
}  // namespace editskin
