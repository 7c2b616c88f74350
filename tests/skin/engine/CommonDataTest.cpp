// The common skin data of a control: its section and indexes, updates, cache state, activity,
// colours and its place in the paint cycle.

#include <gtest/gtest.h>

#include <algorithm>

#include "skin/engine/vSkinManager.h"
#include "tests/skin/engine/EngineFixture.h"

using namespace testskin;

namespace {

class CommonDataTest : public EngineFixture {};

TEST_F(CommonDataTest, SectionNamesAreStoredInUpperCaseAndAnEmptyOneAsUnknown) {
    TProbe* p = probe(nullptr, TRect(10, 10, 40, 30), "PROBE");
    TvCommonData* data = p->SkinData();
    EXPECT_EQ(data->SectionIndex, ProbeSection);
    // Creating the probe may have sent commands; from here the list grows through the whole test,
    // and the last check sees both later changes.
    p->Commands.clear();
    data->SetSkinSection("PROBE");
    EXPECT_TRUE(p->Commands.empty()) << "the same name sends nothing";
    data->SetSkinSection("half");
    EXPECT_EQ(data->SkinSection, "HALF");
    EXPECT_EQ(data->SectionIndex, HalfSection);
    EXPECT_EQ(p->Commands, (std::vector<WORD>{SCMD_REFRESH}));
    // The command depends on the index that is found: a section of the skin brings SCMD_REFRESH,
    // while UNKNOWN gives index -1 and SCMD_REMOVESKIN.
    data->SetSkinSection("");
    EXPECT_EQ(data->SkinSection, "UNKNOWN");
    EXPECT_EQ(data->SectionIndex, -1);
    EXPECT_EQ(p->Commands, (std::vector<WORD>{SCMD_REFRESH, SCMD_REMOVESKIN}));
}

TEST_F(CommonDataTest, EveryKindHasItsDefaultSection) {
    // Several kinds share a default, such as 74 and 226 with GROUPBOX. The last three have none
    // and fall back to the class name.
    struct Case {
        int kind;
        const char* section;  // empty: the owner's class name
    } cases[] = {{32, "CHECKBOX"}, {33, "CHECKBOX"}, {3, "EDIT"},        {7, "EDIT"},     {51, "PANEL"},
                 {58, "PANEL_LOW"}, {74, "GROUPBOX"}, {226, "GROUPBOX"}, {93, "BUTTON"},  {141, "PAGECONTROL"},
                 {16, "COMBOBOX"},  {161, "GAUGE"},   {138, ""},         {1, ""},         {500, ""}};
    for (const Case& c : cases) {
        TProbe* p = probe(nullptr, TRect(0, 0, 10, 10), "", c.kind);
        // Section names are stored in upper case, so the class name has to be converted before it
        // can match.
        const String expected = *c.section ? String(c.section) : p->ClassName();
        EXPECT_EQ(p->SkinData()->SkinSection, AnsiUpperCase(expected)) << c.kind;
    }
}

TEST_F(CommonDataTest, TheDefaultManagerIsNotStoredAsTheControlsOwn) {
    TProbe* p = probe(nullptr, TRect(0, 0, 10, 10), "PROBE");
    TvCommonData* data = p->SkinData();
    data->SetSkinManager(skin.manager.get());
    // A null OwnManager means that the default manager applies; GetSkinManager resolves it, so
    // callers see a manager either way.
    EXPECT_EQ(data->OwnManager, nullptr);
    EXPECT_FALSE(data->ManagerStored());
    EXPECT_EQ(data->GetSkinManager(), skin.manager.get());

    // With no sections in this manager PROBE cannot be found, hence the index -1 and
    // SCMD_REMOVESKIN below.
    TvSkinManager other(nullptr);  // without sections
    p->Commands.clear();
    data->SetSkinManager(&other);
    EXPECT_TRUE(data->ManagerStored());
    EXPECT_EQ(data->SectionIndex, -1);
    EXPECT_EQ(p->Commands, (std::vector<WORD>{SCMD_REMOVESKIN}));
    data->SetSkinManager(skin.manager.get());
    EXPECT_FALSE(data->ManagerStored());
    // The probe outlives the local manager, so it must not keep a pointer to it when the scope
    // ends.
    data->OwnManager = nullptr;
}

TEST_F(CommonDataTest, NestedUpdatesSuspendPaintingAndOnlyTheLastEndTellsTheControl) {
    TProbe* p = probe(nullptr, TRect(0, 0, 10, 10), "PROBE");
    TvCommonData* data = p->SkinData();
    p->Commands.clear();
    // Each BeginUpdate sends its own command and raises the level, here to 2.
    data->BeginUpdate();
    data->BeginUpdate();
    EXPECT_TRUE(data->PaintSuspended);
    EXPECT_TRUE(data->CacheState & csfInUpdate);
    // Flags and command follow different rules. This first end already clears PaintSuspended and
    // csfInUpdate with one level still open, while SCMD_ENDUPDATE waits until UpdateLevel is back
    // to 0.
    data->EndUpdate(false);
    EXPECT_FALSE(data->PaintSuspended);
    EXPECT_FALSE(data->CacheState & csfInUpdate);
    EXPECT_EQ(p->Commands, (std::vector<WORD>{SCMD_BEGINUPDATE, SCMD_BEGINUPDATE}));
    data->EndUpdate(false);
    EXPECT_EQ(p->Commands, (std::vector<WORD>{SCMD_BEGINUPDATE, SCMD_BEGINUPDATE, SCMD_ENDUPDATE}));
    EXPECT_EQ(data->UpdateLevel, 0);
}

// A panel decides by its section whether it keeps a cache of its own.
TEST_F(CommonDataTest, APlainPanelNeedsNoCacheOfItsOwnAndAnyFeatureMakesItKeepOne) {
    // The width cases bracket a limit on the sum of opposite borders: 15 + 15 = 30 still needs no
    // cache, 16 + 15 = 31 does. The height is judged alike, with 3 + 28 = 31 from an untouched top
    // border of 3.
    struct Case {
        const char* feature;
        // Changes the skin's data in place; the loop passes references, not copies.
        void (*apply)(TvGeneralData& section, TvMaskData& border);
        bool noOwnCache;
    } cases[] = {
        {"plain", [](TvGeneralData&, TvMaskData&) {}, true},
        {"transparent", [](TvGeneralData& s, TvMaskData&) { s.Transparency = 30; }, false},
        {"gradient", [](TvGeneralData& s, TvMaskData&) { s.GradientPercent = 10; }, false},
        {"image", [](TvGeneralData& s, TvMaskData&) { s.ImagePercent = 5; }, false},
        {"corner image", [](TvGeneralData& s, TvMaskData&) { s.ImgBottomRight = MaskedBorder; }, false},
        {"filled border", [](TvGeneralData&, TvMaskData& b) { b.DrawFlags = 4; }, false},
        {"borders 16 + 15 wide", [](TvGeneralData&, TvMaskData& b) { b.LeftBorder = 16, b.RightBorder = 15; }, false},
        {"borders 15 + 15 wide", [](TvGeneralData&, TvMaskData& b) { b.LeftBorder = 15, b.RightBorder = 15; }, true},
        {"borders 3 + 28 high", [](TvGeneralData&, TvMaskData& b) { b.BottomBorder = 28; }, false},
    };
    for (const Case& c : cases) {
        // The panel's section takes the plain image entry as its border.
        TvGeneralData saved = section(ProbeSection);
        // The cases write to the skin that the following cases use, so section and border are
        // copied here and put back at the end of the round. Without that the features would add
        // up.
        const TvMaskData savedBorder = skin.image(PlainBorder);
        // The image is found as the panel's border through this name, so it has to be set before
        // the indexes are looked up.
        skin.image(PlainBorder).SectionName = "PROBE";
        c.apply(section(ProbeSection), skin.image(PlainBorder));
        auto* panel = probe<TPanelProbe>(nullptr, TRect(0, 0, 60, 40), "PROBE", 51);
        // The cache state is derived from the data as it stands now, which is why the case is
        // applied first.
        panel->SkinData()->UpdateIndexes();
        EXPECT_EQ((panel->SkinData()->CacheState & csfNoOwnCache) != 0, c.noOwnCache) << c.feature;
        // Shows that the flag above is a computed result and not what an uncomputed state happens
        // to hold.
        EXPECT_FALSE(panel->SkinData()->CacheState & csfNotComputed) << c.feature;
        EXPECT_EQ(IsCached(panel->SkinData()), !c.noOwnCache) << c.feature;
        section(ProbeSection) = saved;
        skin.image(PlainBorder) = savedBorder;
        panel->Free();
    }
}

TEST_F(CommonDataTest, AFullyTransparentPanelTakesItsParentsCacheState) {
    auto* outer = probe<TPanelProbe>(nullptr, TRect(0, 0, 200, 100), "PROBE", 51);
    // CLEAR is fully transparent, so this panel has no look of its own to decide by and follows
    // outer.
    auto* inner = probe<TPanelProbe>(outer, TRect(10, 10, 60, 40), "CLEAR", 51);
    EXPECT_TRUE(outer->SkinData()->CacheState & csfNoOwnCache);
    EXPECT_TRUE(inner->SkinData()->CacheState & csfNoOwnCache) << "like its plain parent";
    outer->SkinData()->SetSkinSection("CONTAINER");
    inner->Commands.clear();
    // CONTAINER has a gradient, so outer now needs a cache. The lParam of 1 makes it pass the
    // command on, and inner takes over the new state; without it inner could keep the old one.
    outer->Perform(SM_SKINCMD, SkinCommand(SCMD_CACHESTATE), 1);
    EXPECT_FALSE(outer->SkinData()->CacheState & csfNoOwnCache);
    EXPECT_TRUE(received(inner->Commands, SCMD_CACHESTATE)) << "the children recompute";
    EXPECT_FALSE(inner->SkinData()->CacheState & csfNoOwnCache) << "now that the parent keeps a cache";
}

TEST_F(CommonDataTest, APanelIsActiveOnlyThroughItsOwnFocusFlag) {
    auto* panel = probe<TPanelProbe>(nullptr, TRect(0, 0, 60, 40), "PROBE", 51);
    TvCommonData* data = panel->SkinData();
    data->MouseInside = true;
    EXPECT_FALSE(ControlIsActive(data)) << "kind 51 is never hot through the mouse";
    // The Windows function, which moves the system focus to the panel's window. Just the HasFocus
    // flag set below counts for this kind.
    SetFocus(panel->Handle());
    EXPECT_FALSE(ControlIsActive(data)) << "the system focus does not make a panel active";
    data->HasFocus = true;
    EXPECT_TRUE(ControlIsActive(data));
    // HasFocus was set a moment ago, so this shows that a disabled control is not active.
    panel->SetEnabled(false);
    EXPECT_FALSE(ControlIsActive(data));

    TProbe* box = probe(nullptr, TRect(0, 50, 60, 70), "PROBE", 32);
    box->SkinData()->MouseInside = true;
    EXPECT_TRUE(ControlIsActive(box->SkinData()));
    // Cleared so that the system focus alone accounts for the next result.
    box->SkinData()->MouseInside = false;
    SetFocus(box->Handle());
    EXPECT_TRUE(ControlIsActive(box->SkinData())) << "another control with the system focus is";
}

TEST_F(CommonDataTest, EditsTakeTheSectionColoursWithHueAndSaturation) {
    // Colours are laid out as 0x00BBGGRR, so 0x000000FF is pure red and the 0x0000FF00 expected
    // later is pure green.
    section(ProbeSection).Color = 0x000000FF;  // red
    section(ProbeSection).Props[0].FontColor = 0x00000080;
    // Created after the section has been changed, because the edit takes over the section's
    // colours while it is set up.
    auto* edit = probe<TEditProbe>(nullptr, TRect(0, 0, 80, 20), "PROBE", 3);
    EXPECT_EQ(edit->Color(), 0x000000FF) << "no hue offset: the section's colours as they are";
    EXPECT_EQ(edit->Font()->Color(), 0x00000080);
    TvCtrlSkinData* data = edit->SkinData();
    data->SetHUEOffset(120);
    EXPECT_EQ(edit->Color(), 0x0000FF00) << "red turned by 120 degrees is green";
    // Back to the unshifted red, so the saturation is tested by itself: (255 + 0 + 0) / 3 = 85,
    // which is 0x55 in each channel.
    data->SetHUEOffset(0);
    data->SetSaturation(-100);
    EXPECT_EQ(edit->Color(), 0x00555555) << "no saturation: the mean 85 in every channel";
    data->SetSaturation(0);
    edit->SkinData()->SetCustomColor(true);
    edit->SetColor(0x00123456);
    // The same offset turned the section's red to green above. With the custom colour set, the
    // edit's own value is left untouched.
    data->SetHUEOffset(120);
    EXPECT_EQ(edit->Color(), 0x00123456) << "a custom colour stays";
}

TEST_F(CommonDataTest, SkinnedNeedsASectionAValidIndexAndALiveManager) {
    TProbe* p = probe(nullptr, TRect(0, 0, 10, 10), "PROBE");
    TvCommonData* data = p->SkinData();
    EXPECT_TRUE(data->Skinned(true));
    // The argument true adds this flag to the conditions; the plain form does not look at it.
    skin.manager->SkinData()->SkinActive = false;
    EXPECT_TRUE(data->Skinned()) << "the same test without the active skin";
    EXPECT_FALSE(data->Skinned(true));
    skin.manager->SetActiveValue(false);
    data->UpdateIndexes();
    EXPECT_EQ(data->SectionIndex, -1) << "a manager switched off gives no index";
    skin.manager->SetActiveValue(true);
    skin.manager->SkinData()->SkinActive = true;
    // The index was lost while the manager was off, so the section has to be looked up again
    // before the control counts as skinned.
    data->UpdateIndexes();
    EXPECT_TRUE(data->Skinned());
    // The manager is marked here, not freed, and the index is still valid; the mark alone makes
    // the answer false.
    skin.manager->Destroying();
    EXPECT_FALSE(data->Skinned()) << "a manager being destroyed";
}

TEST_F(CommonDataTest, ItemsMovedOverTheirParentRepaintWhenTheyMustShowItThrough) {
    TProbe* p = probe(nullptr, TRect(0, 0, 10, 10), "PROBE");
    TvCommonData* data = p->SkinData();
    EXPECT_FALSE(data->RepaintIfMoved()) << "an opaque section";
    data->PaintUrgently = true;
    EXPECT_TRUE(data->RepaintIfMoved());
    data->PaintUrgently = false;
    data->SetSkinSection("HALF");
    // Transparency is not enough by itself: over a plain colour the control looks the same
    // wherever it stands. Over the gradient below, each position shows something else.
    EXPECT_FALSE(data->RepaintIfMoved()) << "transparent over a plain form";
    auto* container = probe(nullptr, TRect(50, 0, 150, 100), "CONTAINER", 51);
    TProbe* inside = probe(container, TRect(0, 0, 10, 10), "HALF");
    EXPECT_TRUE(inside->SkinData()->RepaintIfMoved()) << "transparent over a gradient";
    inside->SetEnabled(false);
    EXPECT_TRUE(inside->SkinData()->RepaintIfMoved());
    // Without a section there is nothing to judge the transparency by, and the answer is to
    // repaint.
    data->SetSkinSection("NOSUCH");
    EXPECT_TRUE(data->RepaintIfMoved()) << "unskinned";
}

TEST_F(CommonDataTest, BackgroundKindFollowsTheGradientAndTheImage) {
    struct Case {
        // A set of bits: gtAsBorder changes in both directions and so sets both the horizontal and
        // the vertical one.
        int mode;
        std::uint16_t kind;
    } cases[] = {{gtTopBottom, bkVertical}, {gtLeftRight, bkHorizontal}, {gtAsBorder, bkHorizontal | bkVertical}};
    TProbe* p = probe(nullptr, TRect(0, 0, 10, 10), "CONTAINER");
    for (const Case& c : cases) {
        section(ContainerSection).GradientArray[0].Mode = c.mode;
        // The gradient was changed behind the control's back, so the stored kind stays old until
        // this call.
        UpdateBackgroundKind(p->SkinData());
        EXPECT_EQ(p->SkinData()->BackgroundKind, c.kind) << c.mode;
    }
    // The gradient is still gtAsBorder from the last case, so the image bit joins the two
    // direction bits instead of replacing them.
    section(ContainerSection).ImagePercent = 10;
    UpdateBackgroundKind(p->SkinData());
    EXPECT_EQ(p->SkinData()->BackgroundKind, bkImage | bkHorizontal | bkVertical);
}

TEST_F(CommonDataTest, TheWidestBorderUnlessStateZeroIsNotDrawn) {
    TProbe* p = probe(nullptr, TRect(0, 0, 10, 10), "BUTTON");
    TvMaskData& border = skin.image(PlainBorder);
    // Makes the right border the widest of the four, so the result must be 6.
    border.RightBorder = 6;
    EXPECT_EQ(p->SkinData()->BorderImageIndex, PlainBorder);
    EXPECT_EQ(SkinBorderMaxWidth(p->SkinData()), 6);
    // This flag value says that state zero is not drawn. The width then counts as 0, although the
    // border sizes are unchanged.
    border.DrawFlags = 2;
    EXPECT_EQ(SkinBorderMaxWidth(p->SkinData()), 0);
}

TEST_F(CommonDataTest, TheCacheTakesTheControlsSize) {
    // Width and height differ, so a mix-up of the two would show.
    TProbe* p = probe(nullptr, TRect(0, 0, 37, 21), "PROBE");
    InitCacheBmp(p->SkinData());
    EXPECT_EQ(p->SkinData()->CacheBitmap->Width(), 37);
    EXPECT_EQ(p->SkinData()->CacheBitmap->Height(), 21);
    EXPECT_EQ(p->SkinData()->CacheBitmap->PixelFormat(), pf32bit);
}

TEST_F(CommonDataTest, FontColoursComeFromAParentThatGivesItsOwn) {
    auto* outer = probe(nullptr, TRect(0, 0, 200, 100), "PROBE", 51);
    auto* middle = probe(outer, TRect(0, 0, 100, 50), "CLEAR", 51);
    TProbe* label = probe(middle, TRect(0, 0, 10, 10), "BUTTON");
    TvSkinManager* m = skin.manager.get();
    // The search climbs through the parents and falls back to the index it was given when none of
    // them offers its font.
    EXPECT_EQ(GetFontIndex(label, ButtonSection, m, 0), ButtonSection) << "no parent gives its own font";
    section(ProbeSection).GiveOwnFont = true;
    EXPECT_EQ(GetFontIndex(label, ButtonSection, m, 0), ProbeSection) << "past the transparent parent";
    section(ClearSection).GiveOwnFont = true;
    // Transparency of 51 percent or more makes the search pass a parent by. At 50, middle answers
    // itself, although outer still gives its font too.
    section(ClearSection).Props[0].Transparency = 50;
    EXPECT_EQ(GetFontIndex(label, ButtonSection, m, 0), ClearSection) << "less than 51 percent: the parent itself";
}

TEST_F(CommonDataTest, AControlWaitsForItsParentWhileThatIsNotReady) {
    auto* container = probe(nullptr, TRect(0, 0, 100, 100), "CONTAINER", 51);
    TProbe* child = probe(container, TRect(10, 10, 30, 30), "CLEAR");
    container->SkinData()->BackgroundDirty = true;
    // CLEAR shows what lies behind it, so the child cannot paint until the parent's cache is up to
    // date.
    EXPECT_TRUE(child->SkinData()->GetUpdating()) << "the parent's cache is dirty";
    container->SkinData()->BackgroundDirty = false;
    EXPECT_FALSE(child->SkinData()->GetUpdating());
    // The parent is ready now, so the child's own suspension is reason enough to wait.
    child->SkinData()->PaintSuspended = true;
    EXPECT_TRUE(child->SkinData()->GetUpdating());
}

}  // namespace
