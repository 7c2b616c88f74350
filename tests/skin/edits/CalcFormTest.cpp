// The calculator: its state machine, memory, clipboard, keys, and its use as a numeric edit's popup.

#include <gtest/gtest.h>

#include "platform/controls/MessageBox.h"
#include "platform/vcl/Clipbrd.h"
#include "skin/controls/vCalcForm.h"
#include "skin/controls/vNumEdit.h"
#include "tests/skin/edits/EditSkin.h"

namespace editskin {
namespace {

class CalcFixture : public EditFixture {
protected:
    Owned<TvCalcForm> calc{NewObject<TvCalcForm>(nullptr)};
    void SetUp() override {
        EditFixture::SetUp();
        calc->Precision = 16;
    }
    void TearDown() override {
        calc.reset();
        EditFixture::TearDown();
    }
    void keys(const char* text) {
        for (const char* c = text; *c; ++c) calc->CalcKey(*c);
    }
};

// Sequences of keys and the display they leave, worked by hand from the rules: an operator
// applies the pending one; "%" takes a percentage of the pending operand for "+" and "-" and a
// hundredth for "*" and "/"; "Q" is the square root, "R" the reciprocal, "_" the sign change.
TEST_F(CalcFixture, KeysGiveTheDisplay) {
    struct Case {
        const char* keys;
        const char* display;
    };
    const Case cases[] = {
        {"200+10%", "220"},   // 200 + 200 x 10 / 100
        {"50*10%", "5"},      // 50 x 0.1
        {"2*3=", "6"},        {"7-9=", "-2"},   {"1/4=", "0.25"},
        {"9Q", "3"},          {"-9", "9"},      // "-" is an operator, not a sign
        {"9_Q", "Error"},     {"4R", "0.25"},   {"0R", "Error"},
        {"5/0=", "Error"},    {"5/0=7+", "Error"},  // the error state takes only "C"
        {"5/0=C", "0"},       {"16q", "4"},     {"12c", "0"},     {"7a", "7"},
        {"123\b", "12"},      {"5\b", "0"},     {"1.5", "1.5"},   {"1..5", "1.5"},
    };
    for (const Case& c : cases) {
        keys("C");
        keys(c.keys);
        EXPECT_EQ(calc->DisplayText, c.display) << c.keys;
    }
}

// Precision 16: sixteen digits fit; the seventeenth beeps. A negative number takes one more.
TEST_F(CalcFixture, DigitsStopAtThePrecision) {
    calc->BeepOnError = true;
    controls::takeBeeps();
    keys("1234567890123456");
    EXPECT_EQ(calc->DisplayText, "1234567890123456");
    EXPECT_TRUE(controls::takeBeeps().empty());
    keys("7");
    EXPECT_EQ(calc->DisplayText, "1234567890123456");
    EXPECT_EQ(controls::takeBeeps().size(), 1u);
    keys("C5_");
    EXPECT_EQ(calc->DisplayText, "-5");
    keys("\b\b");
    calc->SetText("-1");
    calc->Status = csValid;
    keys("234567890123456");
    EXPECT_EQ(calc->DisplayText, "-1234567890123456");
    EXPECT_TRUE(controls::takeBeeps().empty());
}

// Keys of the layout: their places, sizes and (for digits) tags, as the form's layout gives them.
TEST_F(CalcFixture, KeysStandWhereTheLayoutPutsThem) {
    struct Case {
        const char* caption;
        int x, y, width;
        int tag;
    };
    const Case cases[] = {
        {"<-", 89, 29, 55, 0}, {"C", 146, 29, 55, 0},  {"MC", 5, 51, 31, 0},   {"7", 38, 51, 31, 7},
        {"sqrt", 170, 51, 31, 0}, {"5", 71, 73, 31, 5}, {"*", 137, 73, 31, 0}, {"3", 104, 95, 31, 3},
        {"MP", 5, 117, 31, 0}, {"0", 38, 117, 31, 0},  {".", 104, 117, 31, 0}, {"=", 170, 117, 31, 0},
    };
    for (const Case& c : cases) {
        TvSpeedButton* key = calc->Key(c.caption);
        ASSERT_NE(key, nullptr) << c.caption;
        EXPECT_EQ(key->Parent(), calc->FCalculatorPanel) << c.caption;
        EXPECT_EQ(key->BoundsRect(), (TRect{c.x, c.y, c.x + c.width, c.y + 20})) << c.caption;
        EXPECT_EQ(key->Tag(), c.tag) << c.caption;
        EXPECT_EQ(key->SkinData()->SkinSection, "SPEEDBUTTON_SMALL") << c.caption;
    }
    EXPECT_EQ(calc->Caption(), "Calculator");
    EXPECT_EQ(calc->Tag(), -98);
    EXPECT_EQ(calc->FDisplayPanel->Caption(), "0 ");
    EXPECT_EQ(calc->FDisplayPanel->SkinData()->SkinSection, "EDIT");
}

TEST_F(CalcFixture, MemoryKeysAndIndicator) {
    keys("5");
    calc->Key("MS")->Click();
    EXPECT_EQ(calc->FCalcPanel->Caption(), "M");
    keys("C3");
    calc->Key("MP")->Click();
    EXPECT_DOUBLE_EQ(calc->Memory, 8);
    keys("C");
    calc->Key("MR")->Click();
    EXPECT_EQ(calc->DisplayText, "8");
    calc->Key("MC")->Click();
    EXPECT_EQ(calc->FCalcPanel->Caption(), " ");
}

// The value is the display's number; a value given shows on the display, leaves the error state
// and lets the next digit start a new number.
TEST_F(CalcFixture, ValueIsTheDisplaysNumber) {
    keys("12.5");
    EXPECT_DOUBLE_EQ(calc->GetValue(), 12.5);
    calc->SetValue(-7.25);
    EXPECT_EQ(calc->DisplayText, "-7.25");
    EXPECT_DOUBLE_EQ(calc->GetValue(), -7.25);
    keys("5/0=");
    EXPECT_DOUBLE_EQ(calc->GetValue(), 0);  // "Error" has no number
    calc->SetValue(3);
    EXPECT_EQ(calc->DisplayText, "3");
    EXPECT_EQ(calc->Status, csFirst);
    keys("4+1=");
    EXPECT_EQ(calc->DisplayText, "5");  // 4 started a new number: 4 + 1
}

TEST_F(CalcFixture, ButtonsSendTheirKeys) {
    for (const char* caption : {"7", "*", "6", "="}) calc->Key(caption)->Click();
    EXPECT_EQ(calc->DisplayText, "42");
    calc->Key("sqrt")->Click();
    EXPECT_EQ(calc->DisplayText, "6.48074069840786");
    calc->Key("C")->Click();
    calc->Key("1")->Click();
    calc->Key("\xC2\xB1")->Click();
    EXPECT_EQ(calc->DisplayText, "-1");
    EXPECT_FALSE(calc->Key("1/%")->Visible());
}

// The clipboard's text without the currency symbol and the spaces around it; a text that is no
// number gives "0".
TEST_F(CalcFixture, CopyAndPaste) {
    keys("42");
    keys("\x03");
    EXPECT_EQ(Clipboard()->AsText(), "42");
    Clipboard()->SetAsText(" " + FormatSettings.CurrencyString + "12.5 ");
    keys("\x16");
    EXPECT_EQ(calc->DisplayText, "12.5");
    Clipboard()->SetAsText("twelve");
    keys("\x16");
    EXPECT_EQ(calc->DisplayText, "0");
    EXPECT_NE(calc->Status, csError);
}

TEST_F(CalcFixture, EscapeClearsThenCloses) {
    calc->Show();
    keys("12\x1B");
    EXPECT_EQ(calc->DisplayText, "0");
    EXPECT_TRUE(calc->Visible());
    keys("\x1B");
    EXPECT_FALSE(calc->Visible());
}

// The calculator edit's button opens its calculator below it; "2*3=" typed there gives the edit
// the value 6 and closes the calculator.
TEST_F(CalcFixture, CalcEditPopupGivesTheResultToTheEdit) {
    auto* edit = place<TvCalcEdit>(TRect{10, 10, 110, 31});
    edit->SetValue(0);
    int changes = 0;
    edit->OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, edit);
        ++changes;
    };
    edit->DoClick();
    TvCalcForm* popup = edit->CalcForm();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Visible());
    EXPECT_EQ(popup->Precision, 16);
    EXPECT_EQ(popup->LinkedEdit, edit);
    EXPECT_FALSE(popup->vDragBar1->Visible());
    // The numeric edits' popup is 213 x 149. Below the edit: 10 + 21 = 31. Right-aligned it
    // would start at 10 + 100 - 213 < 0, so it starts at the edit's left, 10.
    RECT r;
    GetWindowRect(popup->Handle(), &r);
    EXPECT_EQ(r.Top, 31);
    EXPECT_EQ(r.Left, 10);
    EXPECT_EQ(r.Width(), 213);
    EXPECT_EQ(r.Height(), 149);
    for (const char c : {'2', '*', '3', '='})
        SendMessage(GetFocus(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
    EXPECT_DOUBLE_EQ(edit->Value(), 6);
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(changes, 1);
    // "=" with an error leaves the edit's value and the calculator open.
    edit->DoClick();
    for (const char c : {'5', '/', '0', '='})
        SendMessage(GetFocus(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
    EXPECT_EQ(popup->DisplayText, "Error");
    EXPECT_TRUE(popup->Visible());
    EXPECT_DOUBLE_EQ(edit->Value(), 6);
    edit->PopupWindowClose();
}

// With the skin active, the popup's window loses the see-through corner pixels of its main
// panel's border image. The test skin's PANEL border (10 x 10 frames, borders 3, picture above
// its mask, so 10 rows of picture) gets the key colour at the top-left pixel of the picture and at
// its bottom-right pixel (column 9, row 9). The region then lacks the window's (0, 0) and, for the
// bottom-right pixel, column 213 - 10 + 9 = 212 and row 149 - 3 + 2 = 148.
TEST_F(CalcFixture, SkinnedPopupTakesThePanelBorderShape) {
    TBitmap* master = skin.manager->MasterBitmap();
    bmptest::px(*master, 0, testskin::kMaskedTop) = 0x00FF00FFu;
    bmptest::px(*master, 9, testskin::kMaskedTop + 9) = 0x00FF00FFu;
    auto* edit = place<TvCalcEdit>(TRect{10, 10, 110, 31});
    edit->DoClick();
    TvCalcForm* popup = edit->CalcForm();
    ASSERT_NE(popup, nullptr);
    SendMessage(popup->Handle(), WM_NCPAINT, 1, 0);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(popup->Handle(), region), ERROR);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true},        {212, 148, false},
                          {211, 148, true}, {212, 147, true}, {100, 70, true}, {212, 0, true}};
    for (const Case& c : cases) EXPECT_EQ(PtInRegion(region, c.x, c.y) != FALSE, c.inside) << c.x << "," << c.y;
    DeleteObject(region);
    edit->PopupWindowClose();
}

}  // namespace
}  // namespace editskin
