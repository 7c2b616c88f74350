// The time picker: its text, its arrows, its digit-by-digit typing and its caret.

#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"
#include "platform/rtl/DateUtils.h"
#include "skin/controls/vSpinEdit.h"
#include "tests/skin/edits/EditSkin.h"
#include "tests/support/InputInjector.h"

namespace editskin {
namespace {

// Drives a live TvTimePicker and checks its text, value, selection and caret after each input. A
// test places a focused picker, sets its text, puts the caret or the selection start on a field,
// sends a key, character or wheel message, then reads the state back. Keys name no window and so
// depend on the focus set by placePicker(), while characters and wheel messages go straight to the
// picker. Caret positions count from 1 and selection starts from 0, and in both the colons take up
// a place.
class TimePickerFixture : public EditFixture {
protected:
    TvTimePicker* placePicker() {
        auto* picker = place<TvTimePicker>(TRect{10, 10, 110, 31});
        picker->SetFocus();
        testing_support::pumpMessages();
        return picker;
    }
    void typeChar(TvTimePicker* picker, char c) {
        // Without the step through unsigned char, a char above 127 would be sign-extended and
        // arrive as a different WPARAM.
        SendMessage(picker->Handle(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
    }
    // The caret on position `position` (1-based), walked there from the first digit.
    void caretTo(TvTimePicker* picker, int position) {
        // Home comes first because the loop only walks right. The position must be one the caret
        // can reach: it jumps from 2 to 4, so asking for 3 stops on 4, and a position past the
        // last digit would never end the loop.
        input.key(VK_HOME);
        while (picker->CaretPos() < position) input.key(VK_RIGHT);
    }
    testing_support::InputInjector input;
};

TEST_F(TimePickerFixture, ValueIsShownWithOrWithoutSeconds) {
    TvTimePicker* picker = placePicker();
    picker->SetValue(EncodeTime(13, 45, 30, 0));
    EXPECT_EQ(picker->Text(), "13:45:30");
    EXPECT_DOUBLE_EQ(picker->Value(), EncodeTime(13, 45, 30, 0));
    // The value follows the visible text, so hiding the seconds also drops the 30 from it.
    picker->SetShowSeconds(false);
    EXPECT_EQ(picker->Text(), "13:45");
    EXPECT_DOUBLE_EQ(picker->Value(), EncodeTime(13, 45, 0, 0));
    picker->SetUse12Hour(true);
    picker->SetValue(EncodeTime(15, 0, 0, 0));
    EXPECT_EQ(picker->Text(), "15:00") << "no AM or PM: the hours only wrap at 12 when stepped";
    picker->SetTextProperty("1:5");
    EXPECT_DOUBLE_EQ(picker->Value(), 0) << "a text of the wrong length reads as 0";
}

// The field under the selection's start steps; minutes and seconds carry into the field above;
// the hours wrap at 24, or 12.
TEST_F(TimePickerFixture, ArrowsStepTheFieldWithCarries) {
    // `selection` is a 0-based offset into the text: 0 to 2 step the hours, 3 to 5 the minutes, 6
    // and up the seconds.
    struct Case {
        const char* text;
        bool use12;
        int selection;
        WORD key;
        const char* after;
    };
    // In the first case 59 + 1 minutes gives 00 and carries, so 10 becomes 11. With use12,
    // stepping 00:00 down borrows from hour 0, which wraps to 11 rather than 23.
    const Case cases[] = {
        {"10:59:00", false, 3, VK_UP, "11:00:00"},   {"23:59:59", false, 6, VK_UP, "00:00:00"},
        {"23:59", false, 3, VK_UP, "00:00"},         {"00:00", false, 3, VK_DOWN, "23:59"},
        {"00:00", true, 3, VK_DOWN, "11:59"},        {"11:00", true, 0, VK_UP, "00:00"},
        {"00:00:05", false, 7, VK_DOWN, "00:00:04"},
    };
    TvTimePicker* picker = placePicker();
    for (const Case& c : cases) {
        // Eight characters mean hh:mm:ss, five mean hh:mm. The format is set before the text,
        // since a text of the wrong length reads as 0.
        picker->SetShowSeconds(std::string(c.text).size() == 8);
        picker->SetUse12Hour(c.use12);
        picker->SetTextProperty(c.text);
        picker->SetSelStart(c.selection);
        input.key(c.key);
        EXPECT_EQ(picker->Text(), c.after) << c.text;
        // The whole field is selected afterwards and the caret is on its second digit.
        const int start = c.selection < 3 ? 0 : c.selection < 6 ? 3 : 6;
        EXPECT_EQ(picker->SelStart(), start) << c.text;
        EXPECT_EQ(picker->SelLength(), 2) << c.text;
        // The minutes start at offset 3, so their second digit is caret position 3 + 2 = 5.
        EXPECT_EQ(picker->CaretPos(), start + 2) << c.text;
    }
}

TEST_F(TimePickerFixture, ArrowsLeaveATextThatIsNoTimeAsItIsUntilItIsCorrected) {
    // A text of the right length whose fields are not numbers (set by the program): the arrows
    // change nothing and no error reaches the user; corrected, the arrows step it again.
    controls::ScopedMessageBoxes boxes(controls::MessageBoxMode::Recorded);
    TvTimePicker* picker = placePicker();
    for (const char* text : {"ab:cd:ef", "12:3x:00", "12:30:y0"}) {
        // Takes out whatever was recorded earlier, so that the check below concerns this text
        // alone.
        controls::takeShownMessageBoxes();
        picker->SetTextProperty(text);
        // Offset 3 selects the minutes. In the last text they are a valid 30, yet the bad seconds
        // are enough to stop the step.
        picker->SetSelStart(3);
        input.key(VK_UP);
        input.key(VK_DOWN);
        EXPECT_EQ(picker->Text(), text);
        EXPECT_EQ(picker->Value(), 0) << text;
        EXPECT_TRUE(controls::takeShownMessageBoxes().empty()) << text;
    }
    picker->SetTextProperty("12:30:00");
    picker->SetSelStart(3);
    input.key(VK_UP);
    EXPECT_EQ(picker->Text(), "12:31:00");
}

TEST_F(TimePickerFixture, DigitsAreTypedInPlaceWithinTheFieldsRanges) {
    TvTimePicker* picker = placePicker();
    picker->SetTextProperty("15:00:00");
    caretTo(picker, 1);
    // A refused digit leaves the caret where it was, so the next one is again tried as the first
    // digit of the hour.
    typeChar(picker, '7');
    EXPECT_EQ(picker->Text(), "15:00:00") << "no hour begins with 7";
    typeChar(picker, '2');
    EXPECT_EQ(picker->Text(), "15:00:00") << "25 is no hour";
    // The hour already begins with 1, so only the caret shows that this digit was accepted.
    typeChar(picker, '1');
    EXPECT_EQ(picker->Text(), "15:00:00");
    EXPECT_EQ(picker->CaretPos(), 2) << "the digit went in place and the caret moved on";
    typeChar(picker, '9');
    EXPECT_EQ(picker->Text(), "19:00:00");
    EXPECT_EQ(picker->CaretPos(), 4) << "the colon is skipped";
    typeChar(picker, '6');
    EXPECT_EQ(picker->Text(), "19:00:00") << "no minute begins with 6";
    typeChar(picker, '5');
    EXPECT_EQ(picker->Text(), "19:50:00");
    // Over the whole text a 2 typed on the first digit in front of a 5 makes the hour 23.
    picker->SetTextProperty("15:00:00");
    caretTo(picker, 1);
    // The selection makes the difference: the same 2 in front of the same 5 was refused above, but
    // here the second digit gives way and becomes 3.
    picker->SelectAll();
    typeChar(picker, '2');
    EXPECT_EQ(picker->Text(), "23:00:00");
    EXPECT_EQ(picker->CaretPos(), 2);
}

TEST_F(TimePickerFixture, CaretSkipsTheColonsAndEditingKeysWriteZeros) {
    TvTimePicker* picker = placePicker();
    picker->SetTextProperty("12:34:56");
    caretTo(picker, 2);
    input.key(VK_RIGHT);
    EXPECT_EQ(picker->CaretPos(), 4);
    input.key(VK_LEFT);
    EXPECT_EQ(picker->CaretPos(), 2);
    caretTo(picker, 5);
    // The caret is on the 4 of 34: a 0 replaces it and the text keeps its length.
    input.key(VK_BACK);
    EXPECT_EQ(picker->Text(), "12:30:56");
    EXPECT_EQ(picker->CaretPos(), 4) << "backspace moves left";
    input.key(VK_DELETE);
    EXPECT_EQ(picker->Text(), "12:00:56");
    EXPECT_EQ(picker->CaretPos(), 4) << "delete stays";
    input.key(VK_END);
    EXPECT_EQ(picker->CaretPos(), 8);
    // With everything selected, one key zeroes every digit, keeps the colons and returns the caret
    // to the first digit.
    picker->SelectAll();
    input.key(VK_BACK);
    EXPECT_EQ(picker->Text(), "00:00:00");
    EXPECT_EQ(picker->CaretPos(), 1);
}

TEST_F(TimePickerFixture, WheelStepsOneFieldPerMessage) {
    TvTimePicker* picker = placePicker();
    picker->SetTextProperty("10:20:30");
    picker->SetSelStart(3);
    // The high word holds the delta, and 360 is three wheel notches of 120.
    picker->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 360), 0);
    EXPECT_EQ(picker->Text(), "10:21:30") << "one step whatever the delta";
    // The cast keeps the low 16 bits of -120, which read back as a signed word give a step down.
    picker->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(picker->Text(), "10:20:30");
    picker->SetReadOnly(true);
    picker->Perform(CM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(picker->Text(), "10:20:30");
}

}  // namespace
}  // namespace editskin
