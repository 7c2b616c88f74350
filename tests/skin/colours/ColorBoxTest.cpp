// The host's colour table and the colour box built from it: which colours the styles list, their
// names, the selection, the saved and the application's colours, how an item is drawn, and the
// custom entry that opens the library's colour form.

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "skin/controls/vComboBoxes.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/colours/ColourFixture.h"
#include "tests/skin/dialogs/DialogSkin.h"

namespace colourtest {
namespace {

using testing_support::InputInjector;

std::vector<String> tableNames() {
    std::vector<String> names;
    GetColorValues([&](const String& name) { names.push_back(name); });
    return names;
}

// 16 standard colours, 4 extended ones, then the 32 system colours in alphabetical order with the
// 3D colours read as "three D" (between ScrollBar and Window).
TEST(ColourTable, NamesComeInTableOrderAndNameTheirColours) {
    const std::vector<String> names = tableNames();
    ASSERT_EQ(names.size(), 52u);
    const struct {
        std::size_t index;
        const char* name;
    } at[] = {{0, "clBlack"},        {15, "clWhite"},          {16, "clMoneyGreen"}, {19, "clMedGray"},
              {20, "clActiveBorder"}, {29, "clDefault"},       {45, "clNone"},       {46, "clScrollBar"},
              {47, "cl3DDkShadow"},  {48, "cl3DLight"},        {51, "clWindowText"}};
    for (const auto& a : at) EXPECT_EQ(names[a.index], a.name) << a.index;
    const struct {
        const char* text;
        TColor colour;
    } values[] = {{"clBtnFace", clBtnFace}, {"clnavy", 0x800000},  {"clMoneyGreen", 0xC0DCC0},
                  {"clNone", 0x1FFFFFFF},  {"$00FF00", 0x00FF00}, {"0x10", 16},
                  {"42", 42},              {"-1", -1}};
    for (const auto& v : values) EXPECT_EQ(StringToColor(v.text), v.colour) << v.text;
    EXPECT_THROW(StringToColor("clPink"), EConvertError);
    TColor colour = 7;
    EXPECT_FALSE(IdentToColor("clPink", colour));
    EXPECT_EQ(colour, 7);
}

class ColourBox : public testing_support::DesktopFixture {
protected:
    Owned<TForm> form;
    void SetUp() override {
        form.reset(new TForm(nullptr));
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        form.reset();
        DesktopFixture::TearDown();
    }
    TvColorBox* box(TvColorBoxStyle style = TvColorBoxStyle{cbStandardColors, cbExtendedColors, cbSystemColors}) {
        auto* b = NewObject<TvColorBox>(form.get());
        b->SetStyle(style);
        b->SetBounds(10, 10, 150, 21);
        b->SetParent(form.get());
        b->HandleNeeded();
        testing_support::pumpMessages();
        return b;
    }
    static std::vector<String> names(TvCustomColorBox* b) {
        std::vector<String> result;
        for (int i = 0; i < b->Items()->Count(); ++i) result.push_back(b->GetColorName(i));
        return result;
    }
};

// The default list: the table's 52 entries less clNone and clDefault. The styles filter it (the
// system range taking clNone and clDefault with it).
TEST_F(ColourBox, StylesChooseTheColoursListed) {
    TvColorBox* b = box();
    ASSERT_EQ(b->Items()->Count(), 50);
    EXPECT_EQ(b->GetColorName(0), "clBlack");
    EXPECT_EQ(b->GetColor(19), clMedGray);
    EXPECT_EQ(b->GetColorName(20), "clActiveBorder");
    EXPECT_EQ(b->Items()->IndexOfObject(reinterpret_cast<TObject*>(static_cast<std::intptr_t>(clNone))), -1);
    const struct {
        const char* what;
        TvColorBoxStyle style;
        int count;
        const char* first;
    } cases[] = {
        {"standard and none", {cbStandardColors, cbIncludeNone}, 16, "clBlack"},
        {"standard and extended", {cbStandardColors, cbExtendedColors}, 20, "clBlack"},
        {"system with none and default", {cbSystemColors, cbIncludeNone, cbIncludeDefault}, 32, "clActiveBorder"},
        {"system", {cbSystemColors}, 30, "clActiveBorder"},
        {"extended", {cbExtendedColors}, 4, "clMoneyGreen"},
        {"standard with the custom entry", {cbStandardColors, cbCustomColor}, 17, "Custom..."},
        {"nothing", {}, 0, nullptr},
    };
    for (const auto& c : cases) {
        b->SetStyle(c.style);
        EXPECT_EQ(b->Items()->Count(), c.count) << c.what;
        if (c.first) {
            EXPECT_EQ(b->GetColorName(0), c.first) << c.what;
        }
    }
    EXPECT_EQ(b->GetColor(-1), clNone);
}

// Pretty names drop "cl" and put a space before each capital, but not inside "3D".
TEST_F(ColourBox, PrettyNamesAndNamesOfTheApplication) {
    TvColorBox* b = box({cbStandardColors, cbExtendedColors, cbSystemColors, cbPrettyNames});
    const std::vector<String> shown = names(b);
    for (const char* expected : {"Black", "Money Green", "Btn Face", "Inactive Caption Text", "3D Light", "3D Dk Shadow"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end()) << expected;
    EXPECT_EQ(b->GetColor(b->Items()->IndexOf("3D Light")), cl3DLight);
    // A handler names the colours instead; it is told the colour and the table's name.
    b->OnColorName = [](TvCustomColorBox*, TColor value, String& name) {
        if (value >= 0 && value <= 0xFFFFFF) name = "#" + IntToHex(value, 6) + " " + name;
    };
    b->SetStyle({cbStandardColors, cbPrettyNames});
    EXPECT_EQ(b->GetColorName(1), "#000080 clMaroon");
}

// Selected: kept while there is no window; an unknown colour goes into the custom entry when
// there is one, else nothing is selected (0xFF000000). Black prefers the list's own black to a
// custom entry that also holds black.
TEST_F(ColourBox, SelectedFindsTheColourOrTakesTheCustomEntry) {
    auto* early = NewObject<TvColorBox>(form.get());
    early->SetSelected(0x123456);
    EXPECT_EQ(early->Selected(), 0x123456);
    EXPECT_TRUE(early->NeedToPopulate);
    early->SetParent(form.get());
    early->HandleNeeded();
    EXPECT_FALSE(early->NeedToPopulate);
    EXPECT_EQ(early->ItemIndex(), -1) << "not in the list, and no custom entry";
    EXPECT_EQ(early->Selected(), static_cast<TColor>(0xFF000000u));

    TvColorBox* b = box({cbStandardColors});
    b->SetSelected(clRed);
    EXPECT_EQ(b->ItemIndex(), 9);
    EXPECT_EQ(b->Selected(), clRed);
    b->SetSelected(clBlack);
    EXPECT_EQ(b->ItemIndex(), 0);

    TvColorBox* custom = box({cbStandardColors, cbCustomColor});
    custom->SetSelected(clBlack);
    EXPECT_EQ(custom->ItemIndex(), 1) << "the list's black, not the custom entry's";
    custom->SetSelected(0x123456);
    EXPECT_EQ(custom->ItemIndex(), 0);
    EXPECT_EQ(custom->GetColor(0), 0x123456);
    EXPECT_EQ(custom->Selected(), 0x123456);
    custom->SetSelected(clRed);
    EXPECT_EQ(custom->ItemIndex(), 10);
    EXPECT_EQ(custom->GetColor(0), 0x123456) << "a listed colour leaves the custom entry";
}

// The shared dialog's custom colours other than FFFFFF go on top, later lines above earlier ones,
// read as RRGGBB (the first word); they are read again each time the list drops down. The
// application's own colours come last, each item's data its colour.
TEST_F(ColourBox, SavedAndApplicationColours) {
    ColorBoxDialog = NewObject<TvColorDialog>(nullptr);
    for (const char* line : {"FF0000", "FFFFFF", "00FF00 green"}) ColorBoxDialog->CustomColors()->Add(line);
    TvColorBox* b = box({cbStandardColors, cbSavedColors, cbCustomColor});
    ASSERT_EQ(b->Items()->Count(), 19);
    EXPECT_EQ(b->GetColorName(0), "Custom...");
    EXPECT_EQ(b->GetColorName(1), "00FF00 green");
    EXPECT_EQ(b->GetColor(1), clLime);
    EXPECT_EQ(b->GetColorName(2), "FF0000");
    EXPECT_EQ(b->GetColor(2), clRed);
    EXPECT_EQ(b->GetColorName(3), "clBlack");
    ColorBoxDialog->CustomColors()->Add("0000FF");
    b->SetDroppedDown(true);
    testing_support::pumpMessages();
    b->SetDroppedDown(false);
    testing_support::pumpMessages();
    EXPECT_EQ(b->Items()->Count(), 20);
    EXPECT_EQ(b->GetColor(1), clBlue);

    vComboBoxesFinalization();
    EXPECT_EQ(ColorBoxDialog, nullptr);
    b->SetStyle({cbStandardColors, cbSavedColors});
    EXPECT_EQ(b->Items()->Count(), 16) << "no dialog, no saved colours";

    int asked = 0;
    b->OnGetColors = [&](TvCustomColorBox*, TStrings* items) {
        ++asked;
        items->AddObject("Mine", reinterpret_cast<TObject*>(static_cast<std::intptr_t>(0x123456)));
    };
    b->SetStyle({cbStandardColors, cbCustomColors});
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(b->Items()->Count(), 17);
    EXPECT_EQ(b->GetColor(16), 0x123456);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(b->ItemsEx()->ComboItems(16)->Data()), 0x123456);
    b->SetSelected(0x123456);
    EXPECT_EQ(b->ItemIndex(), 16);
}

// An item of 100 x 16 drawn without a skin: inside a 1-pixel inset the swatch starts 2 further
// in and is twice as wide as high: (3, 1) to (31, 15), framed in one pixel. A light colour is
// framed in gray; a dark one in its own colour, or white when selected (on the highlight).
// Without the name, the closed face shows the swatch alone inside Margin + 1.
TEST_F(ColourBox, SwatchesAreFramedByTheirLightness) {
    TvColorBox* b = box({cbStandardColors});
    const COLORREF window = static_cast<COLORREF>(ColorToRGB(clWindow)) & 0xFFFFFF;
    const COLORREF highlight = static_cast<COLORREF>(ColorToRGB(clHighlight)) & 0xFFFFFF;
    const int yellow = b->Items()->IndexOf("clYellow"), navy = b->Items()->IndexOf("clNavy");
    const struct {
        const char* what;
        int index;
        UINT state;
        COLORREF background, frame, fill;
    } cases[] = {
        {"yellow", yellow, 0, window, rgbOf(clGray), rgbOf(clYellow)},
        {"navy", navy, 0, window, rgbOf(clNavy), rgbOf(clNavy)},
        {"navy selected", navy, ODS_SELECTED, highlight, rgbOf(clWhite), rgbOf(clNavy)},
    };
    std::unique_ptr<TBitmap> picture(CreateBmp32(100, 16));
    HDC dc = picture->Canvas()->Handle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(b->DrawSkinItem(c.index, TRect{0, 0, 100, 16}, dc, c.state));
        EXPECT_EQ(GetPixel(dc, 1, 8), c.background);
        EXPECT_EQ(GetPixel(dc, 3, 1), c.frame);
        EXPECT_EQ(GetPixel(dc, 30, 14), c.frame);
        EXPECT_EQ(GetPixel(dc, 10, 8), c.fill);
        EXPECT_EQ(GetPixel(dc, 31, 8), c.background);
    }
    b->SetShowColorName(false);
    b->SetMargin(2);
    EXPECT_TRUE(b->DrawSkinItem(yellow, TRect{0, 0, 100, 16}, dc, ODS_COMBOBOXEDIT));
    EXPECT_EQ(GetPixel(dc, 2, 8), window);
    EXPECT_EQ(GetPixel(dc, 3, 8), rgbOf(clGray));
    EXPECT_EQ(GetPixel(dc, 96, 8), rgbOf(clGray));
    EXPECT_EQ(GetPixel(dc, 50, 8), rgbOf(clYellow));
    b->SetMargin(100);
    EXPECT_EQ(b->Margin(), b->Height() / 2);
    EXPECT_FALSE(b->DrawSkinItem(-1, TRect{0, 0, 100, 16}, dc, 0));
    EXPECT_FALSE(b->DrawSkinItem(0, TRect{0, 0, 100, 16}, nullptr, 0)) << "no cache without a skin";
}

// End to end with a skin manager (so the library's form comes up, skinned as a dialog): choosing
// "Custom..." from the dropped list opens the form; OK makes its colour the custom entry's and
// the selection, reported once. Cancelled, the list's pick is taken back and not reported. Enter
// on the custom entry opens the form from the keyboard.
TEST_F(ColourBox, CustomEntryOpensTheColourForm) {
    testskin::DialogSkin skin;
    TvColorBox* b = box({cbStandardColors, cbCustomColor});
    int changes = 0;
    b->OnChange = [&](TObject*) { ++changes; };
    b->SetItemIndex(5);
    InputInjector input;
    auto chooseCustom = [&] {
        input.click(POINT{10 + 139, 10 + b->Height() / 2});
        RECT list{};
        ASSERT_NE(b->ListHandle(), nullptr);
        GetWindowRect(b->ListHandle(), &list);
        input.click(POINT{list.Left + 40, list.Top + 4});
    };
    bool skinnedForm = false;
    auto answer = [&](const char* hex, bool ok) {
        return [&, hex, ok] {
            TvColorDialogForm* f = vColorDialogForm;
            if (!f || !f->Visible()) return false;
            skinnedForm = f->vSkinProvider1->SkinData()->Skinned();
            f->vEditHex->SetTextProperty(hex);
            (ok ? f->vBitBtn1 : f->vBitBtn2)->Click();
            return true;
        };
    };
    {
        win::ScopedModalIdleHandler idle(answer("123456", true));
        chooseCustom();
    }
    EXPECT_TRUE(skinnedForm);
    EXPECT_EQ(b->ItemIndex(), 0);
    EXPECT_EQ(b->Selected(), rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(b->GetColor(0), rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(changes, 1);
    ASSERT_NE(ColorBoxDialog, nullptr);

    b->SetItemIndex(5);
    {
        win::ScopedModalIdleHandler idle(answer("654321", false));
        chooseCustom();
    }
    EXPECT_EQ(b->ItemIndex(), 5);
    EXPECT_EQ(b->GetColor(0), rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(changes, 1);

    b->SetItemIndex(0);
    b->SetFocus();
    {
        win::ScopedModalIdleHandler idle(answer("ABCDEF", true));
        input.key(VK_RETURN);
    }
    EXPECT_EQ(b->Selected(), rgb(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(b->ItemIndex(), 0);
}

}  // namespace
}  // namespace colourtest
