// What lies behind a control: a skinned parent's answer to its children's background requests, the
// colour a control shows, its parent's background, and the copy of a cache around child controls.

#include <gtest/gtest.h>

#include "skin/engine/vSkinManager.h"
#include "tests/skin/engine/EngineFixture.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/support/MessageSpy.h"

using namespace testskin;
using bmptest::px;

namespace {

// Checks how a control learns what lies behind it, using probe controls whose skin sections differ
// in transparency. A request travels as SM_SKINCMD with a TvnBGInfo that the receiver fills in
// place: a plain colour, a cache bitmap with an offset, or nothing. Tests that expect a bitmap
// first paint the control, or create its cache, because without a cache the answer is only a
// colour. Others call GetBGColor, GetParentCache or CopyWinControlCache directly and change the
// skin's sections between calls to see the result follow.
class BackgroundTest : public EngineFixture {
protected:
    // Renders a control's cache now.
    static void paintNow(TWinControl* control) {
        // RDW_UPDATENOW paints before the call returns, so a test can read the cache on its next
        // line without pumping messages.
        RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
};

TEST_F(BackgroundTest, APlainPanelAnswersWithItsColourAndFillsWhenAsked) {
    auto* panel = probe(nullptr, TRect(0, 0, 100, 60), "PROBE", 51);
    TvnBGInfo info;
    // A marker value: an answer by colour has no use for an offset and must leave it alone.
    info.SourceX = 5;
    panel->Perform(SM_SKINCMD, SkinCommand(SCMD_GETBGINFO), reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.BgKind, btFill);
    EXPECT_EQ(info.BgColor, kProbeColor);
    EXPECT_EQ(info.SourceX, 5) << "left as the child set it";

    auto target = bmptest::solid(20, 20, 0xFF000000u);
    TvnBGInfo draw;
    // This turns the question into an order to paint: the panel fills BgRect on TargetDC itself.
    draw.DrawRequested = 1;
    draw.TargetDC = target->Canvas()->Handle();
    draw.BgRect = TRect(2, 2, 8, 8);
    panel->Perform(SM_SKINCMD, SkinCommand(SCMD_GETBGINFO), reinterpret_cast<LPARAM>(&draw));
    // A TColor holds blue in its high byte and a 32-bit pixel holds red there, so 22 44 66 reads
    // back as 66 44 22.
    EXPECT_EQ(bmptest::rgb(px(*target, 5, 5)), 0x664422u) << "the section colour 0x224466 as a pixel";
    EXPECT_EQ(px(*target, 9, 9), 0xFF000000u);
}

TEST_F(BackgroundTest, APartlyTransparentPanelWithACacheAnswersWithIt) {
    auto* panel = probe(nullptr, TRect(0, 0, 100, 60), "HALF", 51);
    TvnBGInfo info;
    // Values other than 0, so that the zeros expected after painting prove the offset was written.
    info.SourceX = 7;
    info.SourceY = 9;
    InitBGInfo(panel->SkinData(), &info, 0);
    EXPECT_EQ(info.BgKind, btFill) << "without a cache, no colour";
    EXPECT_EQ(info.BgColor, 0xFF00FF);
    paintNow(panel);
    ASSERT_FALSE(panel->SkinData()->CacheBitmap->Empty());
    InitBGInfo(panel->SkinData(), &info, 0);
    EXPECT_EQ(info.BgKind, btCache);
    EXPECT_EQ(info.BgBitmap, panel->SkinData()->CacheBitmap);
    EXPECT_EQ(info.SourceX, 0) << "the asker adds its own position";
    EXPECT_EQ(info.SourceY, 0);
}

TEST_F(BackgroundTest, AFullyTransparentPanelPassesTheRequestToItsParent) {
    auto* container = probe(nullptr, TRect(10, 10, 210, 160), "CONTAINER", 51);
    auto* clear = probe(container, TRect(30, 20, 130, 80), "CLEAR", 51);
    // The container needs a painted cache before the request, or it could only answer with a
    // colour.
    paintNow(container);
    clear->SkinData()->BackgroundDirty = true;
    testing_support::MessageLog log;
    // Attached after the painting, so requests made while painting are not counted. It watches the
    // container only, so the request sent to the panel itself does not count either.
    testing_support::MessageSpy spy(container->Handle(), log);
    TvnBGInfo info;
    clear->Perform(SM_SKINCMD, SkinCommand(SCMD_GETBGINFO), reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.BgKind, btCache);
    EXPECT_EQ(info.BgBitmap, container->SkinData()->CacheBitmap);
    // The offset is the panel's place within the container, (30, 20). The container's own place on
    // the form, (10, 10), plays no part.
    EXPECT_EQ(info.SourceX, 30) << "the panel's own left added";
    EXPECT_EQ(info.SourceY, 20);
    EXPECT_EQ(log.count(SM_SKINCMD, container->Handle()), 1) << "one request to the parent";
}

TEST_F(BackgroundTest, AFullyTransparentPanelWithoutAParentAnswersTheGlobalColour) {
    TPanelProbe orphan(nullptr, nullptr, TRect(0, 0, 10, 10), "CLEAR", 51);
    TvnBGInfo info;
    InitBGInfo(orphan.SkinData(), &info, 0);
    EXPECT_EQ(info.BgKind, btFill);
    EXPECT_EQ(info.BgColor, kGlobalColor);
}

TEST_F(BackgroundTest, ACustomColourIsAnsweredAsItIs) {
    auto* panel = probe(nullptr, TRect(0, 0, 10, 10), "CONTAINER", 51);
    // The custom colour takes precedence over the section, so no cache or section colour is
    // answered.
    panel->SkinData()->CustomColor = true;
    // clBtnFace is a system colour code, not an RGB value, so whoever draws with the answer has to
    // convert it.
    panel->SetColor(clBtnFace);
    TvnBGInfo info;
    InitBGInfo(panel->SkinData(), &info, 0);
    EXPECT_EQ(info.BgKind, btFill);
    EXPECT_EQ(info.BgColor, clBtnFace) << "not converted";
}

TEST_F(BackgroundTest, TheBackgroundColourMixesTheSectionWithTheParentByTransparency) {
    // `transparency` is the parent's share in percent: at 25, each channel is 0 x 0.75 + 255 x
    // 0.25, which rounds to 0x40.
    struct Case {
        int transparency;
        TColor colour;
    } cases[] = {
        {0, 0x00000000},    // the section colour, black
        {25, 0x00404040},   // 255 x 0.25 = 63.75, rounded to 64
        {100, 0x00FFFFFF},  // the parent's colour
    };
    auto* parent = probe(nullptr, TRect(0, 0, 100, 100), "PROBE", 51);
    // White is set both in the first state and on the section, so the result does not depend on
    // which of the two is read.
    section(ProbeSection).Props[0].Color = 0x00FFFFFF;
    section(ProbeSection).Color = 0x00FFFFFF;
    TProbe* child = probe(parent, TRect(0, 0, 10, 10), "HALF");
    for (const Case& c : cases) {
        section(HalfSection).Props[0].Transparency = c.transparency;
        EXPECT_EQ(GetBGColor(child->SkinData(), 0), c.colour) << c.transparency;
    }
    child->SkinData()->CustomColor = true;
    child->SetColor(0x00123456);
    // At 0 percent the parent has no share, so the custom colour must come out unmixed.
    section(HalfSection).Props[0].Transparency = 0;
    EXPECT_EQ(GetBGColor(child->SkinData(), 0), 0x00123456);
    // The skin has no section of this name, which leaves the control unskinned.
    child->SkinData()->SetSkinSection("NOSUCH");
    child->SetColor(clBtnFace);
    EXPECT_EQ(GetBGColor(child->SkinData(), 0), clBtnFace) << "unskinned: the control's own colour, not converted";
}

TEST_F(BackgroundTest, TheHotStateUsesTheHotColourWhereTheSectionHasOne) {
    TProbe* p = probe(nullptr, TRect(0, 0, 10, 10), "PROBE");
    EXPECT_EQ(GetBGColor(p->SkinData(), 1), kProbeHotColor);
    // With a single state there is no hot one, so asking for state 1 falls back to the normal
    // colour.
    section(ProbeSection).StateCount = 1;
    EXPECT_EQ(GetBGColor(p->SkinData(), 1), kProbeColor);
}

TEST_F(BackgroundTest, TheParentCacheOfAnUnskinnedControlIsItsColourOnly) {
    TGraphicControl graphic(nullptr);
    graphic.SetColor(0x00445566);
    TvCommonData data(&graphic);
    // Starts with offsets of 3, so that the 0 checked below must come from the call.
    TCacheInfo ci = MakeCacheInfo(nullptr, 3, 3);
    GetParentCache(&data, ci);
    EXPECT_FALSE(ci.IsValid);
    EXPECT_EQ(ci.SourceX, 0);
    EXPECT_EQ(ci.PlainColor, 0x00445566);

    auto* container = probe(nullptr, TRect(0, 0, 100, 100), "CONTAINER", 51);
    TProbe* child = probe(container, TRect(10, 10, 30, 30), "CLEAR");
    paintNow(container);
    // The same structure is used again, still invalid from the first call, so the call has to set
    // both the flag and the bitmap.
    GetParentCache(child->SkinData(), ci);
    EXPECT_TRUE(ci.IsValid);
    EXPECT_EQ(ci.SourceBitmap, container->SkinData()->CacheBitmap);
    GetParentCacheHwnd(form->Handle(), ci);
    EXPECT_EQ(ci.SourceX, -99) << "a window without parent has nothing behind";
}

TEST_F(BackgroundTest, ARequestNobodyAnswersStaysUnknown) {
    TvnBGInfo info;
    SendMessage(form->Handle(), SM_SKINCMD, SkinCommand(SCMD_GETBGINFO), reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.BgKind, btUnknown);
}

TEST_F(BackgroundTest, TheCacheIsCopiedAroundOpaqueAndGraphicChildren) {
    auto* container = probe<TPanelProbe>(nullptr, TRect(0, 0, 100, 60), "PROBE", 51);
    // Creates the cache without painting the control, so the loop below decides its whole content.
    InitCacheBmp(container->SkinData());
    // Opaque blue against the black target: each sampled pixel tells whether the cache was copied
    // there.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) px(*container->SkinData()->CacheBitmap, x, y) = 0xFF0000FFu;
    // The three children are 10 x 10 in one row, at x 10, 30 and 50, and are sampled at x 15, 35
    // and 55.
    auto* opaque = new TPanel(form.get());
    opaque->SetBounds(10, 10, 10, 10);
    opaque->SetControlStyle(opaque->ControlStyle() + csOpaque);
    opaque->SetParent(container);
    auto* open = new TPanel(form.get());
    // The style is cleared explicitly, so the case does not rest on a panel's default.
    open->SetControlStyle(open->ControlStyle() - csOpaque);
    open->SetBounds(30, 10, 10, 10);
    open->SetParent(container);
    auto* graphic = new TGraphicControl(form.get());
    graphic->SetBounds(50, 10, 10, 10);
    graphic->SetParent(container);
    auto target = bmptest::solid(100, 60, 0xFF000000u);
    const TRect all(0, 0, 100, 60);
    CopyWinControlCache(container, container->SkinData(), all, all, target->Canvas()->Handle(), false);
    EXPECT_EQ(px(*target, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(px(*target, 15, 15), 0xFF000000u) << "an opaque windowed child is left out";
    EXPECT_EQ(px(*target, 35, 15), 0xFF0000FFu) << "a windowed child that is not opaque is painted over";
    EXPECT_EQ(px(*target, 55, 15), 0xFF000000u) << "a graphic child is left out";

    // A global option: it is set back right after the copy, or it would affect later tests.
    StdTransparency = true;
    // Copies onto the same target, so black at (15, 15) means that both passes left the opaque
    // child out.
    CopyWinControlCache(container, container->SkinData(), all, all, target->Canvas()->Handle(), false);
    StdTransparency = false;
    EXPECT_EQ(px(*target, 55, 15), 0xFF0000FFu) << "graphic children are transparent by the library option";
    EXPECT_EQ(px(*target, 15, 15), 0xFF000000u);

    auto part = bmptest::solid(100, 60, 0xFF000000u);
    // Source and destination differ by (70, 30): target pixel (75, 35) comes from cache pixel (5,
    // 5), which no child covers.
    CopyWinControlCache(container, container->SkinData(), TRect(0, 0, 20, 20), TRect(70, 30, 90, 50),
                        part->Canvas()->Handle(), false);
    EXPECT_EQ(px(*part, 75, 35), 0xFF0000FFu);
    EXPECT_EQ(px(*part, 65, 35), 0xFF000000u) << "outside the destination";
}

}  // namespace
