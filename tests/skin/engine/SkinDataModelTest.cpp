// The loaded skin held by the manager: section and image lookups with the chain of parent
// sections, border widths, colour queries, the index cache and the shadow templates.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/Classes.h"
#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vnPNG.h"
#include "tests/skin/support/BitmapTestSupport.h"

namespace {

// A section's position in its table becomes its skin index, and an empty parent ends the chain.
struct SectionRow {
    const char* name;
    const char* parent;
};

// The section is only a name here: a row may name a section that the section table does not have,
// and its position in the table is the image index that the tests expect.
struct ImageRow {
    const char* section;
    const char* key;
    TvnImgType type;
};

// A manager holding the sections and images of the tables, in their order.
std::unique_ptr<TvSkinManager> skinOf(std::vector<SectionRow> sections, std::vector<ImageRow> images) {
    auto manager = std::make_unique<TvSkinManager>(nullptr);
    for (const SectionRow& row : sections) {
        TvGeneralData s;
        s.SectionName = row.name;
        s.ParentSection = row.parent;
        manager->SkinSections().push_back(s);
    }
    for (const ImageRow& row : images) {
        TvMaskData md;
        md.SectionName = row.section;
        md.KeyName = row.key;
        md.EntryType = row.type;
        // A plain pointer back to the manager. It stays valid after the return, because moving the
        // unique_ptr does not move the manager itself.
        md.OwnerManager = manager.get();
        manager->SkinImages().push_back(md);
    }
    // The tables are filled by hand and no skin is loaded, so the active flag has to be set here.
    // The index cache is not built; tests that read it call InitConstantIndexes themselves.
    manager->SkinData()->SkinActive = true;
    return manager;
}

class ParentChainTest : public ::testing::Test {
protected:
    // The chains are LEAF to MIDDLE to BASE, SELF to itself, PING and PONG to each other, and
    // ORPHAN to a name that is not there. Sections count from BASE 0 to ORPHAN 6. Expected results
    // are table positions, so a row put in the middle shifts them; new rows belong at the end.
    std::unique_ptr<TvSkinManager> skin = skinOf(
        {{"BASE", ""}, {"MIDDLE", "BASE"}, {"LEAF", "MIDDLE"}, {"SELF", "SELF"}, {"PING", "PONG"}, {"PONG", "PING"},
         {"ORPHAN", "NOSUCH"}},
        {{"BASE", "BORDERSMASK", itisaBorder},   // 0
         {"MIDDLE", "PATTERN", itisaBorder},      // 1
         {"BASE", "PATTERN", itisaTexture},       // 2
         {"PONG", "GLOW0", itisaGlow},            // 3
         {"LEAF", "PATTERN", itisaBorder}});      // 4
    int index(const char* name) { return skin->GetSkinIndex(name); }
};

TEST_F(ParentChainTest, ImageLookupsFollowTheParentsAndStopWhereTheChainEnds) {
    struct Case {
        const char* section;
        const char* key;
        // Takes the section's own entry if there is one, else goes up parent by parent.
        // LEAF/BORDERSMASK passes LEAF and MIDDLE, which have none, and ends at BASE with image 0.
        int mask;      // parent-aware GetMaskIndex
        // Counts only entries of the texture type. For LEAF/PATTERN the border entries 4 of LEAF
        // and 1 of MIDDLE are passed over and BASE's texture 2 is the answer.
        int texture;   // GetTextureIndex
        // Looks at the named section alone, so an image that only a parent has gives -1.
        int exact;     // two-argument GetMaskIndex
    } cases[] = {
        {"LEAF", "BORDERSMASK", 0, -1, -1},  // the grand-parent's image
        {"LEAF", "PATTERN", 4, 2, 4},        // own entry first; textures only from BASE
        {"MIDDLE", "PATTERN", 1, 2, 1},
        {"BASE", "GLYPHMASK", -1, -1, -1},
        {"SELF", "BORDERSMASK", -1, -1, -1},  // names itself: not followed
        {"ORPHAN", "BORDERSMASK", -1, -1, -1},
        {"PING", "GLOW0", 3, -1, -1},         // found one step along a cycle
        {"PING", "NOSUCH", -1, -1, -1},       // a cycle of parents ends the search
        {"PONG", "NOSUCH", -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.section) + "/" + c.key);
        EXPECT_EQ(skin->GetMaskIndex(index(c.section), c.section, c.key), c.mask);
        EXPECT_EQ(skin->GetTextureIndex(index(c.section), c.section, c.key), c.texture);
        EXPECT_EQ(skin->GetMaskIndex(c.section, c.key), c.exact);
    }
}

TEST_F(ParentChainTest, NoSectionIndexOrNameFindsNothing) {
    // The parent-aware lookup needs both a valid index and a name. Here the name is good and the
    // index is not; in the next call index 0 is good and the empty name alone makes the lookup
    // fail.
    EXPECT_EQ(skin->GetMaskIndex(-1, "BASE", "BORDERSMASK"), -1);
    EXPECT_EQ(skin->GetMaskIndex(0, "", "BORDERSMASK"), -1);
    EXPECT_EQ(skin->GetMaskIndex("", "BORDERSMASK"), -1);
}

TEST_F(ParentChainTest, SectionNamesAreMatchedExactly) {
    EXPECT_EQ(index("MIDDLE"), 1);
    EXPECT_EQ(index("Middle"), -1);
    EXPECT_EQ(index(""), -1);
    // The fixture has seven sections and five images, so 6 and 4 are the last valid indexes and
    // one more is already out of range.
    EXPECT_TRUE(skin->IsValidSkinIndex(6));
    EXPECT_FALSE(skin->IsValidSkinIndex(7));
    EXPECT_FALSE(skin->IsValidSkinIndex(-1));
    EXPECT_TRUE(skin->IsValidImgIndex(4));
    EXPECT_FALSE(skin->IsValidImgIndex(5));
}

TEST_F(ParentChainTest, PatternsAreLookedUpAmongTheLargeTexturesWithTheSameFallback) {
    // LEAF, MIDDLE and BASE all have a PATTERN image, yet the result is -1: this lookup searches
    // SkinTextures and does not consult SkinImages.
    EXPECT_EQ(skin->GetPatternIndex(index("LEAF"), "LEAF", "PATTERN"), -1) << "no large textures at all";
    // The bitmap can be null, since the lookup compares only the section and key names.
    skin->SkinTextures().push_back(TvPatternData{nullptr, "BASE", "PATTERN"});
    skin->SkinTextures().push_back(TvPatternData{nullptr, "MIDDLE", "HOTPATTERN"});
    // The search climbs two steps to BASE for PATTERN, entry 0, and one step to MIDDLE for
    // HOTPATTERN, entry 1. The PING and PONG cycle must end with -1 instead of running on.
    EXPECT_EQ(skin->GetPatternIndex(index("LEAF"), "LEAF", "PATTERN"), 0);
    EXPECT_EQ(skin->GetPatternIndex(index("LEAF"), "LEAF", "HOTPATTERN"), 1);
    EXPECT_EQ(skin->GetPatternIndex(index("PING"), "PING", "PATTERN"), -1);
}

TEST(SkinSectionList, ListsTheSectionsOfAnActiveSkinOnly) {
    auto skin = skinOf({{"ONE", ""}, {"TWO", ""}}, {});
    TStringList list;
    // An entry from before the call must not survive: the list is replaced, not extended. The same
    // holds without an active skin, where the list ends up empty.
    list.Add("old");
    skin->GetSkinSections(&list);
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"ONE", "TWO"}));
    skin->SkinData()->SkinActive = false;
    skin->GetSkinSections(&list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageBorders, OwnBorderElseBorderSizeElseTheWholeFrame) {
    auto skin = skinOf({}, {});
    // Adds one image and returns its index. Left and right share one border value, as do top and
    // bottom, so a single expected width and a single expected height cover all four queries.
    auto image = [&](TRect src, int frames, int maskKind, int borderSize, int left, int top) {
        TvMaskData md;
        md.SrcRect = src;
        md.FrameCount = static_cast<std::int16_t>(frames);
        md.MaskKind = static_cast<std::int16_t>(maskKind);
        md.BorderSize = static_cast<std::int16_t>(borderSize);
        md.LeftBorder = md.RightBorder = static_cast<std::int16_t>(left);
        md.TopBorder = md.BottomBorder = static_cast<std::int16_t>(top);
        skin->SkinImages().push_back(md);
        return static_cast<int>(skin->SkinImages().size()) - 1;
    };
    // The rows call the helper while the array is being initialized. A braced list is evaluated
    // from left to right, so the images get the indexes 0 to 4 in row order.
    struct Case {
        int image;
        int width;   // left and right
        int height;  // top and bottom
    } cases[] = {
        {image(TRect(0, 0, 30, 20), 3, 0, 0, 5, 6), 5, 6},    // own borders
        {image(TRect(0, 0, 30, 20), 3, 0, 4, 0, 0), 4, 4},    // BorderSize
        {image(TRect(0, 0, 30, 20), 3, 0, 0, 0, 0), 10, 20},  // 30 / 3 frames; the whole height
        {image(TRect(0, 0, 30, 20), 3, 1, 0, 0, 0), 10, 10},  // half the height is the mask
        {image(TRect(0, 0, 30, 21), 1, 2, 0, 0, 0), 30, 7},   // 21 / (2 + 1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(skin->MaskWidthLeft(c.image), c.width);
        EXPECT_EQ(skin->MaskWidthRight(c.image), c.width);
        EXPECT_EQ(skin->MaskWidthTop(c.image), c.height);
        EXPECT_EQ(skin->MaskWidthBottom(c.image), c.height);
    }
    // A frame count of 0 counts as one frame for the left border, and stays 1 afterwards.
    const int noFrames = image(TRect(0, 0, 30, 20), 0, 0, 0, 0, 0);
    // The order of these calls matters. The right border is asked first and answers 0 while the
    // frame count is still 0. The left border query then stores a count of 1, after which the
    // right border gives 30 / 1 = 30.
    EXPECT_EQ(skin->MaskWidthRight(noFrames), 0);
    EXPECT_EQ(skin->MaskWidthLeft(noFrames), 30);
    EXPECT_EQ(skin->SkinImages()[static_cast<std::size_t>(noFrames)].FrameCount, 1);
    EXPECT_EQ(skin->MaskWidthRight(noFrames), 30);
}

TEST(SkinColours, WithoutASkinTheSystemColoursAnswer) {
    TvSkinManager manager(nullptr);
    // The two background colours come back converted to RGB, whereas the edit font and highlight
    // queries below return the system colour constants unconverted, so callers have to be ready
    // for both forms.
    EXPECT_EQ(manager.GetGlobalColor(), ColorToRGB(clBtnFace));
    EXPECT_EQ(manager.GetGlobalFontColor(), 0xFF00FF);
    EXPECT_EQ(manager.GetActiveEditColor(), ColorToRGB(clWindow));
    EXPECT_EQ(manager.GetActiveEditFontColor(), clWindowText);
    EXPECT_EQ(manager.GetHighLightColor(true), clHighlight);
    EXPECT_EQ(manager.GetHighLightFontColor(true), clHighlightText);
    EXPECT_EQ(manager.GetSkinInfo(), "N/A");
    EXPECT_EQ(TvSkinManager::GetVersion(), "8.10");
}

TEST(SkinColours, GlobalSectionGivesTheGlobalColours) {
    auto skin = skinOf({{"GLOBALINFO", ""}, {"EDIT", ""}}, {});
    // A reference into the section vector; it would dangle if a section were added while it is in
    // use.
    TvGeneralData& global = skin->SkinSections()[0];
    global.Color = 0x00102030;
    global.FontColor = clBtnFace;  // a system colour is converted
    global.HotColor = 0x00405060;
    skin->SkinSections()[1].Props[0].FontColor = 0x00000080;
    // Has to follow the edits above, because it records where the GLOBALINFO and EDIT sections
    // are.
    skin->InitConstantIndexes();
    EXPECT_EQ(skin->GetGlobalColor(), 0x00102030);
    EXPECT_EQ(skin->GetGlobalFontColor(), ColorToRGB(clBtnFace));
    // The two edit colours have different sources: the background is the global section's
    // HotColor, while the font colour is taken from the normal state of the EDIT section.
    EXPECT_EQ(skin->GetActiveEditColor(), 0x00405060);
    EXPECT_EQ(skin->GetActiveEditFontColor(), 0x00000080);
}

TEST(SkinColours, HighlightFallsBackFromSelectionToTheMenuItemToTheSystem) {
    // The hot colour of SELECTION counts only when the caller asks for the active one and the
    // section has more than one state. The first row gives 0x22, the second 0x11 because it is not
    // active, and the third 0x11 because its StateCount is 1. Both 0xFF00FF and -1 mean that no
    // colour is set, which passes the question on to MENUITEM.
    struct Case {
        TColor selection;      // normal-state colour of SELECTION
        TColor selectionHot;   // hot-state colour
        int selectionStates;
        TColor menuItemHot;    // HotColor of MENUITEM
        bool active;
        TColor expected;
    } cases[] = {
        {0x00000011, 0x00000022, 2, 0x00000033, true, 0x00000022},
        {0x00000011, 0x00000022, 2, 0x00000033, false, 0x00000011},
        {0x00000011, 0x00000022, 1, 0x00000033, true, 0x00000011},  // one state: no hot colour
        {0xFF00FF, 0x00000022, 1, 0x00000033, true, 0x00000033},    // no colour: the menu item's
        {-1, -1, 2, 0x00000033, true, 0x00000033},
        {0xFF00FF, 0xFF00FF, 1, 0xFFFFFF, true, clHighlight},        // a white menu item: the system's
        {0xFF00FF, 0xFF00FF, 1, 0xFF00FF, true, clHighlight},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh skin, and InitConstantIndexes is not called, so the queries have
        // to find both sections without the index cache.
        auto skin = skinOf({{"SELECTION", ""}, {"MENUITEM", ""}}, {});
        TvGeneralData& selection = skin->SkinSections()[0];
        selection.StateCount = c.selectionStates;
        selection.Props[0].Color = c.selection;
        selection.Props[1].Color = c.selectionHot;
        // Font colours get the same values as the fill colours, so the expected column serves both
        // queries; only the system fallback and the white menu item differ.
        selection.Props[0].FontColor = c.selection;
        selection.Props[1].FontColor = c.selectionHot;
        skin->SkinSections()[1].HotColor = c.menuItemHot;
        skin->SkinSections()[1].HotFontColor = c.menuItemHot;
        SCOPED_TRACE(c.selection);
        EXPECT_EQ(skin->GetHighLightColor(c.active), c.expected);
        // The font colour gives a white menu item's colour back; only "none" falls through.
        const TColor font = c.expected == clHighlight && c.menuItemHot == 0xFFFFFF ? 0xFFFFFF
                            : c.expected == clHighlight                            ? clHighlightText
                                                                                   : c.expected;
        EXPECT_EQ(skin->GetHighLightFontColor(c.active), font);
    }
}

TEST(SkinColours, SkinInfoShowsTheVersionWithAPointWhateverTheLocale) {
    auto skin = skinOf({}, {});
    skin->SkinData()->SkinVersion = 7.55;
    // The separator is a process-wide setting. It is saved and put back at the end, since a comma
    // left behind would change how later tests format numbers.
    const char saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(skin->GetSkinInfo(), "7.55");
    // The query must leave the caller's separator as it found it, even though its own text uses a
    // point.
    EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
    FormatSettings.DecimalSeparator = saved;
}

// ---- The index cache ----

class IndexCacheTest : public ::testing::Test {
protected:
    // Sections count from GLOBALINFO 0 to PANEL 6. COMBOBTN, TABTOP and PANEL have BUTTONBASE as
    // parent, so its images 2, 3 and 4 reach them wherever a lookup follows parents.
    std::unique_ptr<TvSkinManager> skin = skinOf(
        {{"GLOBALINFO", ""}, {"BUTTONBASE", ""}, {"COMBOBTN", "BUTTONBASE"}, {"TABTOP", "BUTTONBASE"},
         {"SCROLLBTNLEFT", ""}, {"WEBBUTTON", ""}, {"PANEL", "BUTTONBASE"}},
        {{"GLOBALINFO", "BOXCHECKED", itisaGlyph},      // 0
         {"GLOBALINFO", "GRIPVERT", itisaGlyph},        // 1
         {"BUTTONBASE", "BORDERSMASK", itisaBorder},    // 2
         {"BUTTONBASE", "PATTERN", itisaTexture},       // 3
         {"BUTTONBASE", "HOTPATTERN", itisaTexture},    // 4
         {"SCROLLBTNLEFT", "GLYPHMASK", itisaGlyph},    // 5
         {"COMBOBOX", "GLYPHMASK", itisaGlyph},         // 6 (no such section)
         {"GLOBALINFO", "SICONHELP", itisaGlyph},       // 7
         {"PANEL", "IMGTOPLEFT", itisaGlyph}});         // 8
};

TEST_F(IndexCacheTest, EntriesComeFromTheirSectionsWithOrWithoutParents) {
    skin->InitConstantIndexes();
    const TvnSkinIndexCache& c = skin->ConstData;
    EXPECT_EQ(c.GlobalInfo, 0);
    EXPECT_EQ(c.CheckBoxChecked, 0);
    EXPECT_EQ(c.CheckBoxUnChecked, -1);
    EXPECT_EQ(c.GripVertical, 1);
    EXPECT_EQ(c.MaskHelpSmall, 7);
    // This is a section index, as are TabTop, ScrollBtnLeft and WebBtn below. The Mask, Pattern
    // and Glyph entries are image indexes, so equal numbers in the two groups have nothing to do
    // with each other.
    EXPECT_EQ(c.ComboBtn, 2);
    EXPECT_EQ(c.MaskComboBtn, -1) << "COMBOBTN's own BORDERSMASK only, no parent";
    EXPECT_EQ(c.PatternComboBtn, 3) << "textures through the parent";
    EXPECT_EQ(c.HotPatternComboBtn, 4);
    EXPECT_EQ(c.ComboGlyph, 6) << "COMBOBOX/GLYPHMASK exactly, with or without the section";
    EXPECT_EQ(c.TabTop, 3);
    EXPECT_EQ(c.MaskTabTop, 2) << "through the tab's parent";
    EXPECT_EQ(c.TabBottom, -1);
    EXPECT_EQ(c.MaskTabBottom, -1);
    EXPECT_EQ(c.ScrollBtnLeft, 4);
    EXPECT_EQ(c.MaskArrowLeft, 5);
    EXPECT_EQ(c.MaskArrowTop, -1) << "a scroll button without a section has no arrow";
    EXPECT_EQ(c.WebBtn, 5);
    EXPECT_EQ(c.ExBorder, -1);
}

TEST_F(IndexCacheTest, WithoutGlobalInfoItsEntriesAreEmpty) {
    // The cache is filled once with GLOBALINFO present, so that the second pass has real indexes
    // to overwrite with -1.
    skin->InitConstantIndexes();
    // Only the section is renamed; the images still carry the name GLOBALINFO. Their entries must
    // be empty all the same, because they depend on the section being found.
    skin->SkinSections()[0].SectionName = "NOTGLOBAL";
    skin->InitConstantIndexes();
    EXPECT_EQ(skin->ConstData.GlobalInfo, -1);
    EXPECT_EQ(skin->ConstData.CheckBoxChecked, -1);
    EXPECT_EQ(skin->ConstData.GripVertical, -1);
    EXPECT_EQ(skin->ConstData.MaskHelpSmall, -1);
}

TEST_F(IndexCacheTest, EverySectionButTheGlobalOneGetsItsImageIndexes) {
    TvGeneralData& panel = skin->SkinSections()[6];
    panel.StateCount = 1;
    TvGeneralData& combo = skin->SkinSections()[2];
    combo.StateCount = 2;
    // The value 77 is beyond the nine images, so it can only survive if the pass leaves this field
    // alone.
    skin->SkinSections()[0].BorderIndex = 77;  // the global section is left as it is
    skin->InitConstantIndexes();
    // PANEL has no BORDERSMASK of its own and gets image 2 from BUTTONBASE. IMGTOPLEFT is its own
    // image 8, and IMGTOPRIGHT is found nowhere in the chain.
    EXPECT_EQ(panel.BorderIndex, 2);
    EXPECT_EQ(panel.ImgTopLeft, 8);
    EXPECT_EQ(panel.ImgTopRight, -1);
    EXPECT_EQ(panel.TextureIndex, 3);
    EXPECT_EQ(panel.Props[0].TextureIndex, 3);
    EXPECT_EQ(panel.Props[1].TextureIndex, -1) << "one state: no hot texture";
    // With two states the hot slot is filled too: HOTPATTERN, image 4, comes from BUTTONBASE.
    // PANEL has the same parent, but its single state leaves that slot at -1.
    EXPECT_EQ(combo.Props[1].TextureIndex, 4);
    EXPECT_EQ(skin->SkinSections()[0].BorderIndex, 77);
}

// ---- Shadow templates ----

class ShadowTest : public ::testing::Test {
protected:
    std::unique_ptr<TvSkinManager> skin = skinOf({{"GLOBALINFO", ""}}, {});
    // Margins exist only with extended borders, so every shadow test starts with them switched on.
    void SetUp() override { skin->SetExtendedBordersValue(true); }
};

TEST_F(ShadowTest, WithoutASkinShadowTheBuiltInImagesServe) {
    skin->SkinData()->SkinVersion = 8;
    skin->InitConstantIndexes();
    EXPECT_EQ(skin->FormShadowSize, TRect(9, 9, 9, 9));
    ASSERT_NE(ShdTemplateA, nullptr);
    EXPECT_EQ(skin->ShadowTemplateActive()->Width(), 33);
    // The middle pixel stands for the whole picture: it differs between the two built-in images,
    // so a swap of active and inactive would show.
    EXPECT_EQ(bmptest::px(*skin->ShadowTemplateActive(), 16, 16), bmptest::px(*ShdTemplateA, 16, 16));
    EXPECT_EQ(bmptest::px(*skin->ShadowTemplateInactive(), 16, 16), bmptest::px(*ShdTemplateI, 16, 16));
}

TEST_F(ShadowTest, TheSkinsOwnShadowGivesItsFramesAndMargins) {
    // Each pixel's colour tells its place, with y in the second byte and x in the lowest: (3, 2)
    // reads 0xFF000203. The same place in the second frame is x = 13, which reads 0xFF00020D.
    auto picture = bmptest::positions(20, 10);  // two frames of 10 x 10
    bmptest::px(*picture, 1, 1) = 0x00FFFFFFu;   // white and fully transparent
    TvMaskData md;
    md.SectionName = "GLOBALINFO";
    md.KeyName = "EXBORDER";
    // The unique_ptr gives the bitmap up here, and from now on it is left to the skin's image
    // entry.
    md.ImageBitmap = picture.release();
    md.SrcRect = TRect(0, 0, 20, 10);
    md.FrameCount = 2;
    md.LeftBorder = 12;
    md.TopBorder = 10;
    md.RightBorder = 12;
    md.BottomBorder = 14;
    skin->SkinImages().push_back(md);
    skin->SkinData()->FormOffset = 4;
    // A version below 8 brings in the clearing of white, fully transparent pixels that the check
    // of (1, 1) looks for.
    skin->SkinData()->SkinVersion = 7.5;
    skin->InitConstantIndexes();
    // Each border less the form offset: 12 - 4, 10 - 4, 12 - 4, 14 - 4.
    EXPECT_EQ(skin->FormShadowSize, TRect(8, 6, 8, 10));
    EXPECT_EQ(bmptest::px(*skin->ShadowTemplateInactive(), 3, 2), 0xFF000203u) << "first frame";
    EXPECT_EQ(bmptest::px(*skin->ShadowTemplateActive(), 3, 2), 0xFF00020Du) << "second frame, x + 10";
    EXPECT_EQ(bmptest::px(*skin->ShadowTemplateInactive(), 1, 1), 0u) << "an older skin's white holes cleared";

    // In this border mode the image's own borders no longer count: all four margins equal the form
    // offset of 4. CheckShadows alone is enough to work them out again.
    skin->SkinData()->BorderMode = 1;
    skin->CheckShadows();
    EXPECT_EQ(skin->FormShadowSize, TRect(4, 4, 4, 4));
}

// The margins around a form reach no further than the shadow image, 10 x 10 a frame here, and
// never into the form, whatever the borders and the form offset say.
TEST_F(ShadowTest, TheMarginsStayWithinTheShadowImage) {
    TvMaskData md;
    md.SectionName = "GLOBALINFO";
    md.KeyName = "EXBORDER";
    md.ImageBitmap = bmptest::positions(20, 10).release();
    md.SrcRect = TRect(0, 0, 20, 10);
    md.FrameCount = 2;
    md.LeftBorder = md.TopBorder = 32767;
    md.RightBorder = md.BottomBorder = 3;
    skin->SkinImages().push_back(md);
    // The extremes go past 16 bits: 32767 + 32768 = 65535 on the left and top, 3 + 32768 = 32771
    // on the right and bottom. All four are cut to the frame size of 10, so the difference must
    // not be stored in 16 bits before it is limited.
    skin->SkinData()->FormOffset = -32768;
    skin->SkinData()->SkinVersion = 8;
    skin->InitConstantIndexes();
    EXPECT_EQ(skin->FormShadowSize, TRect(10, 10, 10, 10));
    skin->SkinData()->FormOffset = 5;
    skin->CheckShadows();
    EXPECT_EQ(skin->FormShadowSize, TRect(10, 10, 0, 0)) << "3 - 5 is inside the form";

    skin->SkinData()->BorderMode = 1;
    // Here the offset itself is the margin and is limited at both ends: 32767 becomes 10 and -7
    // becomes 0.
    for (const auto& [offset, margins] : {std::pair{32767, TRect(10, 10, 10, 10)}, {-7, TRect()}}) {
        skin->SkinData()->FormOffset = static_cast<std::int16_t>(offset);
        skin->CheckShadows();
        EXPECT_EQ(skin->FormShadowSize, margins) << offset;
    }
}

TEST_F(ShadowTest, NoExtendedBordersOrAnInactiveManagerHaveNoMargins) {
    skin->InitConstantIndexes();
    skin->SetExtendedBordersValue(false);
    skin->CheckShadows();
    EXPECT_EQ(skin->FormShadowSize, TRect());
    // Extended borders go back on, so that the next empty result is due to the inactive manager
    // alone.
    skin->SetExtendedBordersValue(true);
    skin->SetActiveValue(false);
    skin->CheckShadows();
    EXPECT_EQ(skin->FormShadowSize, TRect());
}

TEST(SkinImages, FreeingEmptiesTheImagesAndTextures) {
    auto skin = skinOf({}, {});
    for (int i = 0; i < 3; ++i) {
        TvMaskData md;
        // Each entry gets a bitmap of its own, as entries sharing one would risk freeing it twice.
        md.ImageBitmap = bmptest::solid(2, 2, 0).release();
        skin->SkinImages().push_back(md);
        skin->SkinTextures().push_back(TvPatternData{new TBitmap(), "S", "PATTERN"});
    }
    // The master bitmap is given a size first, as a new one would be empty anyway. The freeing has
    // to clear it but keep the object, which is still asked afterwards.
    skin->MasterBitmap()->SetSize(4, 4);
    skin->FreeBitmaps();
    skin->FreeJpegs();
    EXPECT_TRUE(skin->SkinImages().empty());
    EXPECT_TRUE(skin->SkinTextures().empty());
    EXPECT_TRUE(skin->MasterBitmap()->Empty());
}

TEST(DefaultManager, TheFirstManagerIsDefaultUntilItGoes) {
    // Needs a process in which no manager is left over from an earlier test; otherwise the first
    // one made here would not become the default.
    ASSERT_EQ(DefaultManager, nullptr);
    auto first = std::make_unique<TvSkinManager>(nullptr);
    auto second = std::make_unique<TvSkinManager>(nullptr);
    EXPECT_EQ(DefaultManager, first.get());
    // The second manager is still alive at this point, so the null pointer shows that the role is
    // given up and not handed on.
    first.reset();
    EXPECT_EQ(DefaultManager, nullptr) << "no other manager takes its place";
    second.reset();
}

}  // namespace
