// The colour form on its own: what every view shows for a colour, the gradient and its marker, the
// hue/saturation field, the edits, the palettes and the "Add" button.
//
// Numbers come from the form's geometry (ColorPanel 260 x 260 at (234, 8), GradPanel 20 x 260 at
// (502, 8)) and the gradient's rule: with H = 260 rows, hI = 130 and m = 129, the upper rows
// 0..128 step from 255 towards the pure colour by (255 - channel) / 130, the lower rows on
// towards black. For red every upper row keeps red at 255 while green and blue fall by
// 255 / 130 = 1.961538: row y holds 255 - (y + 1) x 1.961538.

#include <gtest/gtest.h>

#include "tests/skin/colours/ColourFixture.h"

namespace colourtest {
namespace {

using testing_support::InputInjector;

class ColourForm : public ColourFixture {};

// The layout: Tab walks the edits, the buttons, the palettes and the two fields in that order;
// the main palette is 8 x 6 from 8080FF to FFFFFF (row 1 starts with 0000FF, row 5 with
// 000000), the custom one 8 x 2 of unused white cells; the width stays within 235..541.
TEST_F(ColourForm, LayoutTabOrderAndPalettes) {
    TvColorDialogForm* f = open(clRed);
    TWinControl* const order[] = {f->vEditHex, f->vEditDecimal, f->vHEdit,   f->vSEdit,    f->vVEdit,   f->vREdit,
                                  f->vGEdit,   f->vBEdit,       f->vBitBtn1, f->vBitBtn2,  f->vBitBtn5, f->vBitBtn3,
                                  f->vBitBtn4, f->MainPal,      f->AddPal,   f->ColorPanel, f->GradPanel};
    for (int i = 0; i < static_cast<int>(std::size(order)); ++i) EXPECT_EQ(order[i]->TabOrder(), i) << i;
    // The walk skips the disabled "Define colors" button.
    for (const auto& [from, to] : {std::pair{0, 1}, std::pair{7, 8}, std::pair{11, 13}, std::pair{16, 0}}) {
        f->SelectNext(order[from], true, true);
        EXPECT_TRUE(order[to]->Focused()) << "after " << from;
    }

    EXPECT_EQ(f->MainPal->ColCount(), 8);
    EXPECT_EQ(f->MainPal->RowCount(), 6);
    const struct {
        int cell;
        TColor colour;
    } main[] = {{0, rgb(0x80, 0x80, 0xFF)}, {8, rgb(0, 0, 0xFF)}, {40, 0}, {46, rgb(0x40, 0, 0x40)}, {47, clWhite}};
    for (const auto& m : main) EXPECT_EQ(f->MainPal->Cells()[m.cell].Color, static_cast<std::int32_t>(m.colour)) << m.cell;
    EXPECT_EQ(f->AddPal->ColCount(), 8);
    EXPECT_EQ(f->AddPal->RowCount(), 2);
    ASSERT_EQ(f->AddPal->Colors()->Count(), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f->AddPal->Colors()->Strings(i), "FFFFFF") << i;

    f->SetWidth(100);
    EXPECT_EQ(f->Width(), 235);
    f->SetWidth(900);
    EXPECT_EQ(f->Width(), 541);
}

// Red: hex FF0000, decimal 255, R 255 G 0 B 0, H 0 S 100 B 100. The cursor stands at the field's
// top-left corner (hue 0, saturation 1). The marker's row is the first whose green and blue lie
// within 2 of 0: row 128 (255 - 129 x 1.961538 = 1.96; row 127 still has 3.92).
TEST_F(ColourForm, RedShowsInEveryView) {
    TvColorDialogForm* f = open(clRed);
    EXPECT_EQ(f->vEditHex->Text(), "FF0000");
    EXPECT_EQ(f->vEditDecimal->Text(), "255");
    EXPECT_EQ(f->vREdit->AsInteger(), 255);
    EXPECT_EQ(f->vGEdit->AsInteger(), 0);
    EXPECT_EQ(f->vBEdit->AsInteger(), 0);
    EXPECT_EQ(f->vHEdit->AsInteger(), 0);
    EXPECT_EQ(f->vSEdit->AsInteger(), 100);
    EXPECT_EQ(f->vVEdit->AsInteger(), 100);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clRed);
    EXPECT_EQ(InternalColor, clRed);
    EXPECT_EQ(ColorCoord, (TPoint{0, 0}));
    EXPECT_EQ(GradY, 128);
    // The marker: its tip one pixel right of the gradient's edge (x 522) at row 8 + 128, five
    // pixels wide, from 4 rows above to 4 below.
    const COLORREF black = 0, face = static_cast<COLORREF>(ColorToRGB(clBtnFace)) & 0xFFFFFF;
    const struct {
        int x, y;
        COLORREF expected;
    } marker[] = {
        {523, 136, black}, {527, 136, black}, {527, 132, black}, {527, 140, black},
        {523, 135, face},  {522, 136, face},  {528, 136, face},  {527, 131, face},
    };
    for (const auto& m : marker) EXPECT_EQ(pixelOf(f, m.x, m.y), m.expected) << m.x << "," << m.y;
}

// The hue/saturation picture: hue x x 360 / 260, saturation 1 - y / 260, value 1 - y / 780.
// (130, 0): hue 180 at full saturation and value: cyan. (0, 130): hue 0, s 0.5, v 0.8333:
// red 212.5 -> 212 (a half to even), green and blue 0.5 x 212.5 = 106.25 -> 106. (65, 130): hue 90,
// sector 1 with f = 0.5: red (1 - 0.25) x 212.5 = 159.4 -> 159, green 212, blue 106.
TEST_F(ColourForm, FieldShowsHueAcrossAndSaturationDown) {
    TvColorDialogForm* f = open(clRed);
    EXPECT_EQ(pixelOf(f->ColorPanel, 130, 0), rgbOf(rgb(0, 255, 255)));
    EXPECT_EQ(pixelOf(f->ColorPanel, 0, 130), rgbOf(rgb(212, 106, 106)));
    EXPECT_EQ(pixelOf(f->ColorPanel, 65, 130), rgbOf(rgb(159, 212, 106)));
}

// Red's gradient. Painted: row 0 (255, 253, 253); row 128 (255, 2, 2); the lower rows fall by
// 255 / 130 in red and 2 / 130 in green and blue: row 129 (253, 2, 2), row 258 (0, 0, 0).
// As a colour the upper rows snap channels below 3 to 0 and above 253 to 255: row 128 is red
// itself, row 0 stays (255, 253, 253); the lower rows do not snap. Outside the rows: white.
TEST_F(ColourForm, GradientRunsFromWhiteThroughTheColourToBlack) {
    TvColorDialogForm* f = open(clRed);
    const struct {
        int row;
        TColor painted, asColour;
    } rows[] = {
        {0, rgb(255, 253, 253), rgb(255, 253, 253)},
        {128, rgb(255, 2, 2), clRed},
        {129, rgb(253, 2, 2), rgb(253, 2, 2)},
        {258, 0, 0},
        {259, 0, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(pixelOf(f->GradPanel, 10, r.row), rgbOf(r.painted)) << r.row;
        EXPECT_EQ(f->GradToColor(r.row), r.asColour) << r.row;
    }
    EXPECT_EQ(f->GradToColor(-1), clWhite);
    EXPECT_EQ(f->GradToColor(260), clWhite);
}

// A press on row 200 of red's gradient: red 255 - 72 x 1.961538 = 113.77 -> 114, green and blue
// 1.9615 - 72 x 2 / 130 = 0.85 -> 1: (114, 1, 1), hex 720101. The brightness edit shows the row:
// (1 - |130 - 200| / 130) x 100 = 46.15; saturation and hue stay. The marker then goes to the
// first row within 2 of that colour, looking with steps of red / 130 below row 128: row 199
// (255 - 71 x 1.961538 = 115.73).
TEST_F(ColourForm, PressOnTheGradientTakesThatRowsColour) {
    TvColorDialogForm* f = open(clRed);
    InputInjector input;
    input.press(screenOf(f->GradPanel, 10, 200));
    input.release(screenOf(f->GradPanel, 10, 200));
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), rgb(114, 1, 1));
    EXPECT_EQ(f->vEditHex->Text(), "720101");
    EXPECT_EQ(f->vVEdit->AsInteger(), 46);
    EXPECT_EQ(f->vSEdit->AsInteger(), 100);
    EXPECT_EQ(f->vHEdit->AsInteger(), 0);
    EXPECT_EQ(InternalColor, clRed) << "the gradient keeps its hue";
    EXPECT_EQ(GradY, 199);
    EXPECT_FALSE(GradPressed);
    EXPECT_EQ(pixelOf(f, 523, 8 + 199), 0u);
}

// A press in the field at (65, 130) picks hue round(65 x 360 / 260) = 90 and saturation 0.5:
// the pure colour Hsv(90, 0.5, 1) = (191.25 -> 191, 255, 127.5 -> 128). The marker stays on row
// 128, so the colour is that row of the new gradient: red 255 - 129 x 64 / 130 = 191.49 -> 191,
// green 255, blue 255 - 129 x 127 / 130 = 128.98 -> 129. Decimal 191 + 255 x 256 + 129 x 65536 =
// 8519615.
TEST_F(ColourForm, PressInTheFieldTakesItsHueAndSaturation) {
    TvColorDialogForm* f = open(clRed);
    InputInjector input;
    input.press(screenOf(f->ColorPanel, 65, 130));
    EXPECT_TRUE(ExPressed);
    input.release(screenOf(f->ColorPanel, 65, 130));
    EXPECT_FALSE(ExPressed);
    EXPECT_EQ(InternalColor, rgb(191, 255, 128));
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), rgb(191, 255, 129));
    EXPECT_EQ(f->vEditHex->Text(), "BFFF81");
    EXPECT_EQ(f->vEditDecimal->Text(), "8519615");
    EXPECT_EQ(f->vHEdit->AsInteger(), 90);
    EXPECT_EQ(f->vSEdit->AsInteger(), 50);
    EXPECT_EQ(f->vVEdit->AsInteger(), 100);
    EXPECT_EQ(ColorCoord, (TPoint{65, 130}));
    EXPECT_EQ(GradY, 128);
}

// Dragging in the field keeps the cursor inside it and recomputes the colour at the marker's row
// (128) of each new gradient. Sent to the far top-left, the cursor stops at the field's corner:
// hue 0, saturation 1, red. At (130, 0): hue 130 x 360 / 260 = 180 at saturation 1, cyan; row
// 128 of cyan's gradient has red 255 - 129 x 1.961538 = 1.96 -> 2, snapped to 0: (0, 255, 255),
// decimal 255 x 256 + 255 x 65536 = 16776960. Released, the cursor goes anywhere again.
TEST_F(ColourForm, DragInTheFieldStaysInsideIt) {
    TvColorDialogForm* f = open(clRed);
    InputInjector input;
    input.press(screenOf(f->ColorPanel, 65, 130));
    SetCursorPos(0, 0);
    testing_support::pumpMessages();
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.X, screenOf(f->ColorPanel, 0, 0).X);
    EXPECT_EQ(cursor.Y, screenOf(f->ColorPanel, 0, 0).Y);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clRed);
    EXPECT_EQ(f->vEditHex->Text(), "FF0000");

    input.moveTo(screenOf(f->ColorPanel, 130, 0));
    EXPECT_EQ(InternalColor, clAqua);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clAqua);
    EXPECT_EQ(f->vEditHex->Text(), "00FFFF");
    EXPECT_EQ(f->vEditDecimal->Text(), "16776960");
    EXPECT_EQ(f->vHEdit->AsInteger(), 180);
    EXPECT_EQ(f->vSEdit->AsInteger(), 100);
    EXPECT_EQ(f->vVEdit->AsInteger(), 100);
    EXPECT_TRUE(ExPressed);
    input.release(screenOf(f->ColorPanel, 130, 0));
    EXPECT_FALSE(ExPressed);
    SetCursorPos(0, 0);
    testing_support::pumpMessages();
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.X, 0);
    EXPECT_EQ(cursor.Y, 0);
}

// The strip right of the gradient (form x 522 on, over the gradient's rows 8..267) works as the
// gradient: a press at form (530, 208) is row 200, (114, 1, 1) as in the press on the gradient
// itself; dragging to row 128 gives red again. A press below the strip does nothing.
TEST_F(ColourForm, MarkerStripActsOnTheGradient) {
    TvColorDialogForm* f = open(clRed);
    InputInjector input;
    input.press(screenOf(f, 530, 8 + 200));
    EXPECT_TRUE(GradPressed);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), rgb(114, 1, 1));
    EXPECT_EQ(f->vEditHex->Text(), "720101");
    input.moveTo(screenOf(f, 530, 8 + 128));
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clRed);
    EXPECT_EQ(f->vEditHex->Text(), "FF0000");
    input.release(screenOf(f, 530, 8 + 128));
    EXPECT_FALSE(GradPressed);
    EXPECT_EQ(GradY, 128);

    input.click(screenOf(f, 530, 8 + 270));
    EXPECT_FALSE(GradPressed);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clRed);

    // A drag from the strip released below it ends there: the mouse passing over the strip
    // afterwards, no button held, changes nothing.
    input.press(screenOf(f, 530, 8 + 200));
    input.moveTo(screenOf(f, 530, 8 + 270));
    input.release(screenOf(f, 530, 8 + 270));
    EXPECT_FALSE(GradPressed);
    input.moveTo(screenOf(f, 530, 8 + 128));
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), rgb(114, 1, 1));
}

// The Help button asks the application for the dialog's help topic.
TEST_F(ColourForm, HelpButtonAsksForTheDialogsTopic) {
    TvColorDialogForm* f = open(clRed);
    dialog->SetHelpContext(55);
    std::vector<int> topics;
    Application->OnHelp = [&](WORD, int data, bool& callHelp) {
        topics.push_back(data);
        callHelp = false;
        return true;
    };
    f->vBitBtn5->Click();
    Application->OnHelp = nullptr;
    EXPECT_EQ(topics, std::vector<int>{55});
}

// Each edit group sets the colour and every other view, but is not rewritten itself: the hex
// text "00FF" with two blanks is read as its first word, 0000FF, blue; the edit keeps the blanks.
TEST_F(ColourForm, EachEditSetsTheOthers) {
    TvColorDialogForm* f = open(clRed);
    f->vEditHex->SetTextProperty("00FF");
    EXPECT_EQ(f->vEditHex->Text(), "00FF  ");
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clBlue);
    EXPECT_EQ(f->vEditDecimal->Text(), "16711680");
    EXPECT_EQ(f->vBEdit->AsInteger(), 255);
    EXPECT_EQ(f->vHEdit->AsInteger(), 240);

    f->vHEdit->SetValue(120);  // with S 100 and B 100: green
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clLime);
    EXPECT_EQ(f->vEditHex->Text(), "00FF00");
    EXPECT_EQ(f->vGEdit->AsInteger(), 255);

    f->vEditDecimal->SetTextProperty("128");  // 0x80: dark red
    EXPECT_EQ(f->vEditHex->Text(), "800000");
    EXPECT_EQ(f->vREdit->AsInteger(), 128);
    EXPECT_EQ(f->vVEdit->AsInteger(), 50);  // 128 / 255 = 0.502

    f->vBEdit->SetValue(256 + 255);  // only the low byte counts
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), rgb(128, 0, 255));
    EXPECT_EQ(f->vEditHex->Text(), "8000FF");
    EXPECT_EQ(f->vBEdit->AsInteger(), 511) << "the source edit is not rewritten";
}

// Only hexadecimal digits and copy, Enter, paste and Esc reach the hex edit.
TEST_F(ColourForm, HexEditTakesOnlyHexDigits) {
    TvColorDialogForm* f = open(clRed);
    const struct {
        char key;
        bool kept;
    } keys[] = {{'0', true}, {'9', true}, {'A', true}, {'f', true}, {'G', false}, {'g', false}, {' ', false},
                {'\b', false}, {3, true}, {13, true}, {22, true}, {27, true}, {'-', false}};
    for (const auto& k : keys) {
        char key = k.key;
        f->vEditHexKeyPress(f->vEditHex, key);
        EXPECT_EQ(key, k.kept ? k.key : 0) << int(k.key);
    }
    // Typed on the keyboard, the letter G leaves the text as it was.
    f->vEditHex->SetFocus();
    InputInjector input;
    input.type("G");
    EXPECT_EQ(f->vEditHex->Text(), "FF0000");
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clRed);
}

// Main palette cell 8 is 0000FF (blue). A change through an edit drops the palette's selection;
// so does any colour that is no longer the selected cell's.
TEST_F(ColourForm, PaletteSelectionLastsWhileItsColourIsTheCurrentOne) {
    TvColorDialogForm* f = open(clRed);
    f->MainPal->SetItemIndex(8);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clBlue);
    EXPECT_EQ(f->vEditHex->Text(), "0000FF");
    EXPECT_EQ(f->MainPal->ItemIndex(), 8);
    f->vREdit->SetValue(10);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), rgb(10, 0, 255));
    EXPECT_EQ(f->MainPal->ItemIndex(), -1);

    // A used custom cell gives its colour; leaving it for another colour makes it the next cell
    // that "Add" fills.
    f->AddPal->Colors()->SetStrings(5, "00FF00");
    f->AddPal->GenerateColors();
    f->AddPal->SetItemIndex(5);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clLime);
    f->MainPal->SetItemIndex(0);  // 8080FF
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), rgb(0x80, 0x80, 0xFF));
    EXPECT_EQ(f->AddPal->ItemIndex(), -1);
    EXPECT_EQ(CurrCustomIndex, 5);
}

// An unused custom cell ("FFFFFF") holds no colour: choosing it changes nothing.
TEST_F(ColourForm, UnusedCustomCellLeavesTheColour) {
    TvColorDialogForm* f = open(clRed);
    f->AddPal->SetItemIndex(3);
    EXPECT_EQ(f->SelectedPanel->Brush()->Color(), clRed);
    EXPECT_EQ(f->vEditHex->Text(), "FF0000");
}

// "Add" without a chosen custom cell fills cells 0, 1, 2 ... and then keeps overwriting the
// last one; with a chosen cell it writes that one (here a cell whose text is not the edit's).
TEST_F(ColourForm, AddFillsTheCustomCellsInTurn) {
    TvColorDialogForm* f = open(clRed);
    TStrings* lines = f->AddPal->Colors();
    f->vBitBtn3->Click();
    f->vEditHex->SetTextProperty("00FF00");
    f->vBitBtn3->Click();
    EXPECT_EQ(lines->Strings(0), "FF0000");
    EXPECT_EQ(lines->Strings(1), "00FF00");
    EXPECT_EQ(lines->Strings(2), "FFFFFF");
    EXPECT_EQ(CurrCustomIndex, 2);
    EXPECT_EQ(f->AddPal->Cells()[1].Color, static_cast<std::int32_t>(clLime));

    CurrCustomIndex = 15;
    f->vBitBtn3->Click();
    f->vEditHex->SetTextProperty("0000FF");
    f->vBitBtn3->Click();
    EXPECT_EQ(lines->Strings(15), "0000FF");
    EXPECT_EQ(CurrCustomIndex, 15);

    lines->SetStrings(4, "ff00ff mine");
    f->AddPal->GenerateColors();
    f->AddPal->SetItemIndex(4);
    ASSERT_EQ(f->SelectedPanel->Brush()->Color(), clFuchsia);
    f->vBitBtn3->Click();
    EXPECT_EQ(lines->Strings(4), "FF00FF");
    EXPECT_EQ(CurrCustomIndex, 15);
    EXPECT_EQ(lines->Count(), 16);
}

// "Define colors" opens the form to its widest, 541, and is then disabled.
TEST_F(ColourForm, DefineColorsWidensTheForm) {
    TvColorDialogForm* f = open(clRed);
    f->SetWidth(235);
    f->vBitBtn4->SetEnabled(true);
    f->vBitBtn4->Click();
    EXPECT_EQ(f->Width(), 541);
    EXPECT_FALSE(f->vBitBtn4->Enabled());
    EXPECT_EQ(f->Height(), 416);
}

}  // namespace
}  // namespace colourtest
