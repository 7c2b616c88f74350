// TvColorDialog: the library's form while a skin manager exists (its width and buttons by
// Options, the colour and the custom colours coming back), the system dialog otherwise, and the
// form's screen picker taking a pixel of the screen.

#include <gtest/gtest.h>

#include "skin/engine/vSkinManager.h"
#include "tests/skin/colours/ColourFixture.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/dialogs/DialogSkin.h"

namespace colourtest {
namespace {

using testing_support::InputInjector;

// A skin manager without a skin: enough for the dialog to bring its own form, which then paints
// as plain controls.
class ColourDialog : public ColourFixture {
protected:
    std::unique_ptr<TvSkinManager> manager = std::make_unique<TvSkinManager>(nullptr);
    void TearDown() override {
        ColourFixture::TearDown();
        manager.reset();
    }
};

// Default Options [cdFullOpen]: wide (the asked 545 held to 541) with "Define colors" disabled;
// [] narrow (235) with it enabled; [cdPreventFullOpen] narrow and disabled. Help only with
// cdShowHelp.
TEST_F(ColourDialog, OptionsChooseTheWidthAndTheButtons) {
    const struct {
        const char* what;
        TColorDialogOptions options;
        int width;
        bool define, help;
    } cases[] = {
        {"default", TColorDialogOptions{cdFullOpen}, 541, false, false},
        {"none", TColorDialogOptions{}, 235, true, false},
        {"prevent full open", TColorDialogOptions{cdPreventFullOpen}, 235, false, false},
        {"help", TColorDialogOptions{cdFullOpen, cdShowHelp}, 541, false, true},
    };
    EXPECT_EQ(dialog->Options(), (TColorDialogOptions{cdFullOpen}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialog->SetOptions(c.options);
        int width = 0;
        bool define = true, help = true;
        EXPECT_FALSE(run([&](TvColorDialogForm* f) {
            width = f->Width();
            define = f->vBitBtn4->Enabled();
            help = f->vBitBtn5->Visible();
            f->vBitBtn2->Click();
        }));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(define, c.define);
        EXPECT_EQ(help, c.help);
        EXPECT_EQ(vColorDialogForm, nullptr);
    }
}

// The form opens on the dialog's colour and with its custom colours; OK gives the dialog the
// form's colour. MainColors replaces the 48 main colours (missing cells white).
TEST_F(ColourDialog, OkGivesTheChosenColourAndTheMainColoursReplaceThePalette) {
    dialog->SetColor(clRed);
    dialog->CustomColors()->Add("123456");
    TStringList main;
    main.Add("112233");
    dialog->SetMainColors(&main);
    int shows = 0, closes = 0;
    dialog->OnShow = [&](TObject*) { ++shows; };
    dialog->OnClose = [&](TObject*) { ++closes; };
    String hexShown, custom0;
    TColor main0 = 0, main1 = 0;
    EXPECT_TRUE(run([&](TvColorDialogForm* f) {
        hexShown = f->vEditHex->Text();
        custom0 = f->AddPal->Colors()->Strings(0);
        main0 = f->MainPal->Cells()[0].Color;
        main1 = f->MainPal->Cells()[1].Color;
        f->vEditHex->SetTextProperty("0080FF");
        f->vBitBtn1->Click();
    }));
    EXPECT_EQ(hexShown, "FF0000");
    EXPECT_EQ(custom0, "123456");
    EXPECT_EQ(main0, rgb(0x11, 0x22, 0x33));
    EXPECT_EQ(main1, clWhite);
    EXPECT_EQ(dialog->Color(), rgb(0x00, 0x80, 0xFF));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dialog->MainColors()->Count(), 1);
}

// Cancelled: the colour stays, but the custom colours come back as the form left them.
TEST_F(ColourDialog, CancelKeepsTheColourButReturnsTheCustomColours) {
    dialog->SetColor(clRed);
    EXPECT_FALSE(run([&](TvColorDialogForm* f) {
        f->vEditHex->SetTextProperty("ABCDEF");
        f->vBitBtn3->Click();  // into custom cell 0
        f->vBitBtn2->Click();
    }));
    EXPECT_EQ(dialog->Color(), clRed);
    ASSERT_EQ(dialog->CustomColors()->Count(), 16);
    EXPECT_EQ(dialog->CustomColors()->Strings(0), "ABCDEF");
    EXPECT_EQ(dialog->CustomColors()->Strings(1), "FFFFFF");
}

// Main palette cell 9 (row 1, column 1: left and top 27 + 6 = 33, 21 wide) is 00FFFF: a double
// click there closes the dialog with OK and that colour.
TEST_F(ColourDialog, DoubleClickOnACellAcceptsIt) {
    dialog->SetColor(clRed);
    EXPECT_TRUE(run([&](TvColorDialogForm* f) {
        InputInjector input;
        const POINT cell = screenOf(f->MainPal, 43, 43);
        input.click(cell);
        input.click(cell);
    }));
    EXPECT_EQ(dialog->Color(), clAqua);
}

// Without any skin manager, or with StandardDlg, the system's colour dialog runs.
TEST_F(ColourDialog, WithoutAManagerOrWithStandardDlgTheSystemDialogRuns) {
    for (const bool standard : {false, true}) {
        SCOPED_TRACE(standard ? "StandardDlg" : "no manager");
        if (!standard) manager.reset();
        dialog->StandardDlg = standard;
        dialog->SetColor(clRed);
        int asked = 0;
        vcl::ScopedDialogScript script([&](const vcl::DialogRequest& request) {
            EXPECT_EQ(request.kind, "color");
            ++asked;
            vcl::DialogAnswer answer;
            answer.result = mrOk;
            answer.color = clNavy;
            return answer;
        });
        win::ScopedModalIdleHandler idle([] {
            ADD_FAILURE() << "the library's form came up";
            if (vColorDialogForm) vColorDialogForm->SetModalResult(mrCancel);
            return true;
        });
        EXPECT_TRUE(dialog->Execute());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(dialog->Color(), clNavy);
        manager = std::make_unique<TvSkinManager>(nullptr);
    }
}

// The screen picker: the screen as it was when the picker started, shown full screen. Over a
// window of colour 336699 the preview panel takes that colour; a click there makes it the
// form's colour (hex 996633); Esc gives up and leaves the colour.
TEST_F(ColourDialog, ScreenPickerTakesThePixelUnderTheCursor) {
    constexpr TColor kSwatch = rgb(0x99, 0x66, 0x33);
    Owned<TForm> swatch{new TForm(nullptr)};
    swatch->SetBorderStyle(bsNone);
    swatch->SetBounds(5, 5, 40, 40);
    swatch->SetColor(kSwatch);
    swatch->Show();
    testing_support::pumpMessages();
    ASSERT_EQ(testing_support::screenPixel(POINT{20, 20}) & 0xFFFFFF, rgbOf(kSwatch));

    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "click");
        dialog->SetColor(clRed);
        InputInjector input;
        int step = 0;
        TColor preview = 0;
        bool pickerGone = false;
        String hex;
        win::ScopedModalIdleHandler idle([&] {
            TvColorDialogForm* f = vColorDialogForm;
            if (!f || !f->Visible()) return false;
            if (step == 0) {
                step = 1;
                // The picker runs its own modal loop inside the button's click.
                input.click(screenOf(f->vSpeedButton1, 18, 16));
                pickerGone = f->PickPanel == nullptr;
                hex = f->vEditHex->Text();
                step = 3;
                f->vBitBtn1->Click();
                return true;
            }
            if (step == 1 && f->PickPanel && f->PickPanel->Showing()) {
                step = 2;
                input.moveTo(POINT{20, 20});
                preview = f->PickPanel->Color();
                if (escape)
                    input.key(VK_ESCAPE);
                else
                    input.click(POINT{20, 20});
                return true;
            }
            return false;
        });
        EXPECT_TRUE(dialog->Execute());
        EXPECT_EQ(step, 3);
        EXPECT_TRUE(pickerGone);
        EXPECT_EQ(preview, kSwatch);
        EXPECT_EQ(PickColor, kSwatch);
        EXPECT_EQ(hex, escape ? "FF0000" : "996633");
        EXPECT_EQ(dialog->Color(), escape ? clRed : kSwatch);
    }
}

// Skinned, the marker beside the gradient takes the skin's global font colour over the strip of
// the form's own picture: for red its tip is one pixel right of the gradient's edge (form x 523)
// on row 8 + 128, five pixels wide, from 4 rows above to 4 below. It is there as soon as the form
// is up, and follows a press on the gradient.
TEST_F(ColourFixture, SkinnedMarkerTakesTheGlobalFontColour) {
    testskin::DialogSkin skin;
    dialog->SetColor(clRed);
    bool skinned = false;
    std::vector<COLORREF> marker, beside, moved, pictures;
    EXPECT_FALSE(run([&](TvColorDialogForm* f) {
        testing_support::pumpMessages();
        skinned = f->vSkinProvider1->SkinData()->Skinned();
        for (const POINT p : {POINT{523, 136}, POINT{527, 136}, POINT{527, 132}, POINT{527, 140}})
            marker.push_back(pixelOf(f, p.X, p.Y));
        for (const POINT p : {POINT{523, 135}, POINT{528, 136}, POINT{527, 131}})
            beside.push_back(pixelOf(f, p.X, p.Y));
        // The gradient and the field show their own pictures over the skinned panels (values as
        // worked out for the unskinned form).
        pictures = {pixelOf(f->GradPanel, 10, 0), pixelOf(f->GradPanel, 10, 128), pixelOf(f->ColorPanel, 130, 0)};
        // A press on row 200 moves the marker to row 199 (as unskinned).
        InputInjector input;
        input.click(screenOf(f->GradPanel, 10, 200));
        testing_support::pumpMessages();
        moved = {pixelOf(f, 523, 8 + 199), pixelOf(f, 527, 8 + 195), pixelOf(f, 523, 136)};
        f->vBitBtn2->Click();
    }));
    EXPECT_TRUE(skinned);
    for (const COLORREF c : marker) EXPECT_EQ(c, rgbOf(testskin::kGlobalFontColor));
    for (const COLORREF c : beside) EXPECT_NE(c, rgbOf(testskin::kGlobalFontColor));
    EXPECT_EQ(pictures, (std::vector<COLORREF>{rgbOf(rgb(255, 253, 253)), rgbOf(rgb(255, 2, 2)), rgbOf(rgb(0, 255, 255))}));
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0], rgbOf(testskin::kGlobalFontColor));
    EXPECT_EQ(moved[1], rgbOf(testskin::kGlobalFontColor));
    EXPECT_NE(moved[2], rgbOf(testskin::kGlobalFontColor)) << "the old place is cleared";
}

}  // namespace
}  // namespace colourtest
