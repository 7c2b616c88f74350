// The gauge: its value rules, its text, the classic picture of each kind, the skinned bar and the
// light band stepping on the virtual clock.

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/win/Resources.h"
#include "skin/controls/vGauge.h"
#include "skin/engine/vMessages.h"
#include "skin/graphics/vnPNG.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/ScreenCapture.h"

namespace {

constexpr TColor kBlack = 0x000000, kWhite = 0xFFFFFF;

using testskin::FreeObject;

class GaugeFixture : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->SetColor(kWhite);
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        form.reset();
        DesktopFixture::TearDown();
    }
    TvGauge* gauge(int width = 120, int height = 30) {
        auto* g = NewObject<TvGauge>(form.get());
        g->SetBounds(10, 10, width, height);
        g->SetShowText(false);
        g->SetParent(form.get());
        return g;
    }
    TColor pixel(int x, int y) {
        testing_support::pumpMessages();
        return static_cast<TColor>(testing_support::windowPixel(form->Handle(), POINT{x, y}));
    }

    std::unique_ptr<TForm, FreeObject> form{new TForm(nullptr)};
};

// ---- Values ----

using GaugeValues = GaugeFixture;

TEST_F(GaugeValues, RangeTurnedInsideOutRaisesAndKeepsTheValue) {
    TvGauge* g = gauge();
    try {
        g->SetMinValue(200);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Value must be between -2147483647 and 99");
    }
    EXPECT_EQ(g->MinValue(), 0);
    try {
        g->SetMaxValue(-5);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Value must be between 1 and 2147483647");
    }
    EXPECT_EQ(g->MaxValue(), 100);
}

TEST_F(GaugeValues, ProgressIsClampedAndOnChangeFollowsRealChangesOnly) {
    TvGauge* g = gauge();
    int changes = 0;
    g->OnChange = [&changes](TObject*) { ++changes; };
    EXPECT_EQ(g->Progress(), 47);
    g->SetProgress(47);
    EXPECT_EQ(changes, 0);
    // Narrowing the range pulls Progress along without the event.
    g->SetMaxValue(10);
    EXPECT_EQ(g->Progress(), 10);
    EXPECT_EQ(changes, 0);
    g->SetProgress(500);
    EXPECT_EQ(g->Progress(), 10);
    g->SetProgress(-3);
    EXPECT_EQ(g->Progress(), 0);
    EXPECT_EQ(changes, 1);

    // 0..1000: 47 and 48 are both 4 percent; the event fires, the picture stays as it was.
    g->SetMaxValue(1000);
    g->SetProgress(47);
    changes = 0;
    g->SkinData()->BackgroundDirty = false;
    g->SetProgress(48);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(g->SkinData()->BackgroundDirty);
    g->SetProgress(60);  // 6 percent
    EXPECT_TRUE(g->SkinData()->BackgroundDirty);
}

TEST_F(GaugeValues, PercentagesAndTexts) {
    TvGauge* g = gauge();
    std::vector<String> texts;
    g->OnPaintText = [&texts](TObject*, String& text) { texts.push_back(text); };
    g->SetShowText(true);
    g->Repaint();
    testing_support::pumpMessages();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "47%");

    // The raw value with CalcPercents off; the bar still follows the percentage (47 of 200 = 23).
    g->SetMaxValue(200);
    g->SetCalcPercents(false);
    EXPECT_EQ(g->GetPercentDone(), 23);
    g->Repaint();
    testing_support::pumpMessages();
    EXPECT_EQ(texts.back(), "47%");

    // An empty range is 0 percent.
    g->SetMaxValue(0);
    g->SetCalcPercents(true);
    EXPECT_EQ(g->GetPercentDone(), 0);
    g->Repaint();
    testing_support::pumpMessages();
    EXPECT_EQ(texts.back(), "0%");
    EXPECT_EQ(ValueToPercent(47, 200), 23);
    EXPECT_EQ(PercentToLength(23, 120), 27);  // 120 * 23 / 100 = 27.6
}

// ---- The classic picture (no skin) ----

using ClassicGauge = GaugeFixture;

TEST_F(ClassicGauge, HorizontalBarFillsItsShareOfTheInsetArea) {
    TvGauge* g = gauge();
    // 120 x 30 at (10, 10), bsSingle: R = (1, 1, 119, 29), W = 119. Black frame and bar, white rest.
    struct Case {
        int progress;
        int lastBlack;  // last bar column inside the control, -1 for none
    } cases[] = {
        {100, 118},  // L = 119: (1, 1, 119, 29)
        {50, 58},    // L = 119 * 50 / 100 = 59: (1, 1, 59, 29)
        {0, -1},
    };
    for (const Case& c : cases) {
        g->SetProgress(c.progress);
        EXPECT_EQ(pixel(10, 10), kBlack) << c.progress;     // frame
        EXPECT_EQ(pixel(10 + 119, 10 + 29), kBlack) << c.progress;
        if (c.lastBlack > 0) {
            EXPECT_EQ(pixel(10 + 1, 10 + 1), kBlack) << c.progress;
            EXPECT_EQ(pixel(10 + c.lastBlack, 10 + 28), kBlack) << c.progress;
        }
        if (c.lastBlack < 118) {
            EXPECT_EQ(pixel(10 + std::max(c.lastBlack + 1, 1), 10 + 15), kWhite) << c.progress;
        }
    }
}

TEST_F(ClassicGauge, VerticalBarAtFullFillsTheInsetAreaOrLeavesTheTopRowWithoutBorder) {
    TvGauge* g = gauge();
    g->SetKind(gkVerticalBar);
    g->SetProgress(100);
    // H = 29, L = 29 reduced to 28: (1, 29 - 28, 119, 29) = (1, 1, 119, 29).
    EXPECT_EQ(pixel(10 + 1, 10 + 1), kBlack);
    EXPECT_EQ(pixel(10 + 118, 10 + 28), kBlack);
    // No border: R = (0, 0, 120, 30), H = 31, L = 30: (0, 1, 121, 31); row 0 keeps BackColor.
    g->SetBorderStyle(bsNone);
    EXPECT_EQ(pixel(10 + 5, 10 + 0), kWhite);
    EXPECT_EQ(pixel(10 + 5, 10 + 1), kBlack);
    // Half: L = 31 * 50 / 100 = 15: (0, 16, 121, 31).
    g->SetProgress(50);
    EXPECT_EQ(pixel(10 + 5, 10 + 15), kWhite);
    EXPECT_EQ(pixel(10 + 5, 10 + 16), kBlack);
}

TEST_F(ClassicGauge, TextIsInvertedOverTheBarAndAnEmptyTextChangesNothing) {
    TvGauge* g = gauge();
    g->SetProgress(100);
    std::vector<TColor> plain;
    for (int x = 0; x < 120; ++x) plain.push_back(pixel(10 + x, 10 + 15));
    g->SetShowText(true);
    int changed = 0;
    for (int x = 0; x < 120; ++x) changed += pixel(10 + x, 10 + 15) != plain[static_cast<std::size_t>(x)];
    // White text over the black bar.
    EXPECT_GT(changed, 0);
    g->OnPaintText = [](TObject*, String& text) { text.clear(); };
    g->Repaint();
    for (int x = 0; x < 120; ++x) EXPECT_EQ(pixel(10 + x, 10 + 15), plain[static_cast<std::size_t>(x)]) << x;
}

TEST_F(ClassicGauge, PieAtAQuarterFillsTheTopRightQuadrant) {
    TvGauge* g = gauge(61, 61);
    g->SetKind(gkPie);
    g->SetBorderStyle(bsNone);
    g->SetProgress(25);
    // W = H = 61, centre (30, 30). Inside the ellipse: top right in ForeColor, the rest BackColor.
    EXPECT_EQ(pixel(10 + 45, 10 + 15), kBlack);
    EXPECT_EQ(pixel(10 + 15, 10 + 15), kWhite);
    EXPECT_EQ(pixel(10 + 45, 10 + 45), kWhite);
    EXPECT_EQ(pixel(10 + 15, 10 + 45), kWhite);
}

TEST_F(ClassicGauge, NeedleAtHalfPointsStraightUp) {
    TvGauge* g = gauge(61, 31);
    g->SetKind(gkNeedle);
    g->SetBorderStyle(bsNone);
    g->SetProgress(50);
    // MX = 61 div 2 = 30; from (30, 30) to (round(30 * (1 - cos 90°)), round(30 * (1 - sin 90°))) = (30, 0).
    EXPECT_EQ(pixel(10 + 30, 10 + 10), kBlack);
    EXPECT_EQ(pixel(10 + 30, 10 + 20), kBlack);
    EXPECT_EQ(pixel(10 + 24, 10 + 10), kWhite);
    EXPECT_EQ(pixel(10 + 36, 10 + 10), kWhite);
}

// ---- Skinned ----

constexpr TColor kGaugeColor = 0x00102030, kBarColor = 0x00A08060;
constexpr TColor kGaugeFont = 0x0000FF00, kBarFont = 0x000000FF;  // green, red

class SkinnedGauge : public GaugeFixture {
protected:
    void SetUp() override {
        auto section = [](const char* name, TColor color, TColor fontColor) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 1;
            s.Color = s.Props[0].Color = s.HotColor = s.Props[1].Color = color;
            s.FontColor = s.Props[0].FontColor = s.HotFontColor = s.Props[1].FontColor = fontColor;
            return s;
        };
        skin.manager->SkinSections().push_back(section("GAUGE", kGaugeColor, kGaugeFont));
        skin.manager->SkinSections().push_back(section("PROGRESSH", kBarColor, kBarFont));
        skin.manager->InitConstantIndexes();
        GaugeFixture::SetUp();
    }
    testskin::TestSkin skin;
};

TEST_F(SkinnedGauge, HalfFillsHalfTheBarFromTheProgressSection) {
    TvGauge* g = gauge();
    ASSERT_TRUE(g->SkinData()->Skinned(true));
    g->SetProgress(50);
    // L = 120 * 50 / 100 = 60: columns 0..59 from PROGRESSH, the rest the gauge section.
    EXPECT_EQ(pixel(10 + 0, 10 + 15), kBarColor);
    EXPECT_EQ(pixel(10 + 59, 10 + 29), kBarColor);
    EXPECT_EQ(pixel(10 + 60, 10 + 15), kGaugeColor);
    EXPECT_EQ(pixel(10 + 119, 10 + 0), kGaugeColor);
    // Without the progress section no bar is drawn.
    g->SetProgressSkin("NOSUCHSECTION");
    EXPECT_EQ(pixel(10 + 0, 10 + 15), kGaugeColor);
}

TEST_F(SkinnedGauge, TextTakesEachSectionsFontColourWhereItLies) {
    TvGauge* g = gauge(120, 30);
    g->SetProgress(50);
    String wide = "00000000";  // wide enough to lie over the bar and past it
    g->OnPaintText = [&wide](TObject*, String& text) { text = wide; };
    g->SetShowText(true);
    int overBar = 0, pastBar = 0, wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            const TColor c = pixel(10 + x, 10 + y);
            // Smoothed glyphs: a stroke's core is near its colour (red low byte, green middle).
            const int red = static_cast<int>(c & 0xFF), green = static_cast<int>((c >> 8) & 0xFF);
            if (red > 0xC0 && green < 0x40) (x < 60 ? overBar : wrong)++;
            if (green > 0xC0 && red < 0x40) (x >= 60 ? pastBar : wrong)++;
        }
    EXPECT_GT(overBar, 0);
    EXPECT_GT(pastBar, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(SkinnedGauge, PieAtAQuarterOverTheSection) {
    TvGauge* g = gauge(61, 61);
    g->SetKind(gkPie);
    g->SetProgress(25);
    // The section around the ellipse, BackColor inside it, the quarter wedge in ForeColor.
    EXPECT_EQ(pixel(10 + 0, 10 + 0), kGaugeColor);
    EXPECT_EQ(pixel(10 + 45, 10 + 15), kBlack);
    EXPECT_EQ(pixel(10 + 15, 10 + 45), kWhite);
    EXPECT_EQ(pixel(10 + 15, 10 + 15), kWhite);
}

TEST_F(SkinnedGauge, VerticalHalfFillsTheLowerHalf) {
    TvGauge* g = gauge(30, 120);
    g->SetKind(gkVerticalBar);
    g->SetProgress(50);
    // Animated, the bar is built lying down and turned: L = 120 * 50 / 100 = 60 rows at the bottom.
    EXPECT_EQ(pixel(10 + 15, 10 + 59), kGaugeColor);
    EXPECT_EQ(pixel(10 + 15, 10 + 60), kBarColor);
    EXPECT_EQ(pixel(10 + 0, 10 + 119), kBarColor);
    // Not animated and without a PROGRESSV section it falls back to PROGRESSH, the same picture.
    g->SetAnimated(false);
    EXPECT_EQ(pixel(10 + 15, 10 + 59), kGaugeColor);
    EXPECT_EQ(pixel(10 + 15, 10 + 60), kBarColor);
}

TEST_F(SkinnedGauge, BandStepsEvery22MillisecondsAndSweepsEveryAnimLongDelay) {
    TvGauge* g = gauge();
    g->SetProgress(50);
    testing_support::pumpMessages();
    // Created in code: the band starts with the Animated setter.
    g->SetAnimated(false);
    g->SetAnimated(true);
    ASSERT_TRUE(g->LightTimer()->Enabled());
    // 120 / (2222 / 44) = 2.38 rounds to 2, raised to 15.
    ASSERT_EQ(g->AnimStep(), 15);
    const TColor before = pixel(10 + 30, 10 + 15);
    ASSERT_EQ(before, kBarColor);

    // The first tick starts a sweep at -300 and steps on.
    time.advance(22);
    EXPECT_EQ(g->LightPos(), -300 + 15);
    time.advance(21);
    EXPECT_EQ(g->LightPos(), -300 + 15);
    time.advance(1);
    EXPECT_EQ(g->LightPos(), -300 + 30);

    // Thirteen ticks: the thirteenth painted the band at -300 + 12 * 15 = -120, its middle (150)
    // at column 30, white mixed into the bar there; the gauge section past the bar is untouched.
    time.advance(22 * 11);
    EXPECT_EQ(g->LightPos(), -300 + 13 * 15);
    const TColor lit = pixel(10 + 30, 10 + 15);
    EXPECT_NE(lit, kBarColor);
    for (int shift : {0, 8, 16}) EXPECT_GE((lit >> shift) & 0xFF, (kBarColor >> shift) & 0xFF);
    EXPECT_EQ(pixel(10 + 70, 10 + 15), kGaugeColor);

    // Past the end (120) the band waits: a sweep starts again when more than 2222 ms are counted.
    // Ticks 1..28 bring it to -300 + 28 * 15 = 120 after 28 * 22 = 616 ms.
    time.advance(22 * 15);
    EXPECT_EQ(g->LightPos(), 120);
    time.advance(22 * 50);
    EXPECT_EQ(g->LightPos(), 120);
    // The sweep began with 22 counted at tick 1; tick 102 counts 2244 > 2222, tick 103 restarts.
    time.advance(22 * (102 - 28 - 50));
    EXPECT_EQ(g->LightPos(), 120);
    time.advance(22);
    EXPECT_EQ(g->LightPos(), -300 + 15);
}

TEST_F(SkinnedGauge, BandStepGrowsWithTheBar) {
    TvGauge* g = gauge(1000, 30);
    // 1000 / 50.5 = 19.8 rounds to 20.
    EXPECT_EQ(g->AnimStep(), 20);
}

TEST_F(SkinnedGauge, LowGaugeCropsTheBandPictureFromItsMiddleRows) {
    TvGauge* g = gauge(120, 12);
    g->SetProgress(50);
    g->SetAnimated(false);
    g->SetAnimated(true);
    time.advance(22 * 13);
    ASSERT_NE(g->LightBmp(), nullptr);
    EXPECT_EQ(g->LightBmp()->Width(), TvGauge::AnimSize);
    EXPECT_EQ(g->LightBmp()->Height(), 12);
    // The 60 x 20 picture from row (20 - 12) div 2 + 1 = 5 down to its bottom, stretched onto
    // 300 x 12 by the window system's StretchBlt.
    TPNGGraphic picture;
    TResourceStream stream(HInstance, "ACGL", RT_RCDATA);
    picture.LoadFromStream(&stream);
    ASSERT_EQ(picture.Height(), 20);
    auto expectedFrom = [&picture](int top) {
        auto band = bmptest::solid(TvGauge::AnimSize, 12, 0);
        StretchBlt(band->Canvas()->Handle(), 0, 0, TvGauge::AnimSize, 12, picture.Canvas()->Handle(), 0, top,
                   picture.Width(), picture.Height() - top, SRCCOPY);
        return band;
    };
    auto sameAs = [&g](TBitmap& expected) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < TvGauge::AnimSize; ++x)
                if (bmptest::px(*g->LightBmp(), x, y) != bmptest::px(expected, x, y)) return false;
        return true;
    };
    EXPECT_TRUE(sameAs(*expectedFrom(5)));
    EXPECT_FALSE(sameAs(*expectedFrom(0)));
}

TEST_F(SkinnedGauge, SkinRemovalStopsTheBand) {
    TvGauge* g = gauge();
    g->SetAnimated(false);
    g->SetAnimated(true);
    g->Perform(SM_SKINCMD, SkinCommand(SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin.manager.get()));
    EXPECT_FALSE(g->LightTimer()->Enabled());
    g->Perform(SM_SKINCMD, SkinCommand(SCMD_REFRESH), reinterpret_cast<LPARAM>(skin.manager.get()));
    EXPECT_TRUE(g->LightTimer()->Enabled());
    EXPECT_EQ(g->Perform(SM_SKINCMD, SkinCommand(SCMD_ISSKINNED), 0), 1);
}

}  // namespace
