// The serial library's start-up data: the indicator lamps' bitmap names and the terminal font that
// lives from the first start of the library's units to the finish that matches it.

#include "serial/ComUnits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ComUnits, LampBitmapsAreNamedByKindLitAndUnlit) {
    const struct {
        const char* lit;
        const char* unlit;
    } expected[ComLampKinds] = {
        {"LEDREDON", "LEDREDOFF"},       {"LEDGREENON", "LEDGREENOFF"},   {"LEDBLUEON", "LEDBLUEOFF"},
        {"LEDYELLOWON", "LEDYELLOWOFF"}, {"LEDPURPLEON", "LEDPURPLEOFF"}, {"LEDBULBON", "LEDBULBOFF"},
        {"", ""},
    };
    for (int kind = 0; kind < ComLampKinds; ++kind) {
        EXPECT_EQ(std::string(ComLampOnBitmaps[kind]), expected[kind].lit) << kind;
        EXPECT_EQ(std::string(ComLampOffBitmaps[kind]), expected[kind].unlit) << kind;
    }
}

TEST(ComUnits, TheTerminalFontIsFixedsysOfNinePointsInWhite) {
    TComUnitsScope units;
    TFont* font = ComTerminalFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Name(), "Fixedsys");
    EXPECT_EQ(font->Size(), 9);
    EXPECT_EQ(font->Height(), -12) << "9 points at 96 pixels per inch: 9 * 96 / 72 pixels";
    EXPECT_EQ(font->Color(), TColor(0xFFFFFF));
    EXPECT_TRUE(font->Style().Empty());
}

TEST(ComUnits, NestedStartsKeepOneFontUntilTheMatchingFinish) {
    EXPECT_EQ(ComTerminalFont(), nullptr) << "nothing before the first start";
    FinishComUnits();
    StartComUnits();
    EXPECT_NE(ComTerminalFont(), nullptr) << "a finish without a start is not counted";
    {
        TComUnitsScope nested;
        TFont* font = ComTerminalFont();
        ASSERT_NE(font, nullptr);
        // The nested start made no second font: a change shows through the one pointer.
        font->SetSize(12);
    }
    ASSERT_NE(ComTerminalFont(), nullptr) << "the outer start still holds the font";
    EXPECT_EQ(ComTerminalFont()->Size(), 12);
    FinishComUnits();
    EXPECT_EQ(ComTerminalFont(), nullptr) << "freed by the finish that matches the first start";
    FinishComUnits();
    StartComUnits();
    ASSERT_NE(ComTerminalFont(), nullptr);
    EXPECT_EQ(ComTerminalFont()->Size(), 9) << "a new start makes the font afresh";
    FinishComUnits();
    EXPECT_EQ(ComTerminalFont(), nullptr);
}

} // namespace
