// The library's start-up: constants, texts, the skin command message, the bound system calls, the
// built-in shadow images and the "/vnver" switch.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Metrics.h"
#include "platform/win/Resources.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vDefaults.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/graphics/vnAlphaImageList.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vnPNG.h"
#include "tests/skin/support/BitmapTestSupport.h"

namespace {

// The test runs no start-up code itself, so it passes only if the library's units had set these
// values before it began.
TEST(LibraryStartUp, SetsTheMessageNumberAndTheLibraryConstants) {
    EXPECT_EQ(SM_SKINCMD, 0xA100u);
    EXPECT_EQ(vFuchsia, 0xFF00FF);
    EXPECT_EQ(EmptyCI.SourceBitmap, nullptr);
    EXPECT_EQ(EmptyCI.SourceX, -99);
    EXPECT_EQ(EmptyCI.SourceY, -99);
    EXPECT_EQ(EmptyCI.PlainColor, 0xFF00FF);
    EXPECT_FALSE(EmptyCI.IsValid);
    EXPECT_EQ(vnScrollBtnLength, GetSystemMetrics(SM_CXHSCROLL));
    EXPECT_TRUE(IsNT) << "the platform is of the NT family";
}

TEST(LibraryStartUp, TextsComeFromTheStringResources) {
    struct Case {
        const String& global;
        const char* text;
    } cases[] = {
        {vns_MsgDlgOK, "OK"},
        {vns_MsgDlgHelp, "&Help"},
        {vns_CloseStr, "Close"},
        {vns_ListBoxMustBeVirtual, "Listbox (%s) style must be virtual in order to set Count"},
        {vns_InvalidDate, "Invalid date"},
        {vns_ColorDlgDecimal, "Decimal - "},  // the trailing blank is part of the text
        {vns_HintDsgnSave, "Save to file as..."},
        {vns_Root, "Root :"},
        {vns_SkinPreview, "Skin preview"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.global, c.text);
}

// A string table block of 16 empty strings over the block that holds the library's first texts.
struct EmptyTextBlock {
    // In a string table each text is a 16-bit length followed by its characters, so sixteen empty
    // texts are 16 x 2 = 32 zero bytes. The vector must stay declared before entry, whose
    // initializer takes its address; a copied block would still point at the first one's bytes.
    std::vector<BYTE> data = std::vector<BYTE>(32, 0);  // 16 lengths of 0
    // Texts lie in blocks of 16 and the blocks are numbered from 1: 58000 / 16 + 1 = 3626, the
    // block of identifiers 58000 to 58015.
    ResourceEntry entry{RT_STRING, MAKEINTRESOURCE(58000 / 16 + 1), data.data(), 32};
};

TEST(LibraryStartUp, AnEmptyInvalidDateTextStillReadsInvalidDate) {
    EmptyTextBlock block;
    // Registration has to come before the restart, because the texts are read during
    // vConstInitialization.
    RegisterResourceTable(&block.entry, 1);
    vConstFinalization();
    vConstInitialization();
    EXPECT_EQ(vns_MsgDlgOK, "") << "a translation may leave a text empty";
    EXPECT_EQ(vns_InvalidDate, "Invalid date");
    // The entry points into the local block, so it must be unregistered before the block goes out
    // of scope. The second restart then loads the real texts again for later tests.
    UnregisterResourceTable(&block.entry);
    vConstFinalization();
    vConstInitialization();
    EXPECT_EQ(vns_MsgDlgOK, "OK");
}

TEST(LibraryStartUp, ShellImageListsAreMadeOnceAndSharedWithTheSystem) {
    InitShellImageLists();
    TCustomImageList* large = LargeShellImages;
    TCustomImageList* small = SmallShellImages;
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(large->Name(), "vShellLargeImages");
    EXPECT_EQ(small->Name(), "vShellSmallImages");
    EXPECT_EQ(large->Width(), 32);
    EXPECT_EQ(small->Width(), 16);
    // A VCL image list with ShareImages set leaves its handle alone when it is freed, as it must
    // when the handle belongs to the system.
    EXPECT_TRUE(large->ShareImages());
    InitShellImageLists();
    EXPECT_EQ(LargeShellImages, large);
    EXPECT_EQ(SmallShellImages, small);
}

TEST(LibraryStartUp, SetWindowThemeIsBoundOnlyWhereVisualStylesExist) {
    win::ScopedPlatformSettings settings;
    // The call is bound while the unit starts, so each change of the themes setting needs a
    // finalization and an initialization before the pointer reflects it.
    vVclUtilsFinalization();
    vVclUtilsInitialization();
    EXPECT_EQ(Ac_SetWindowTheme, nullptr) << "themes are off";
    settings->themesEnabled = true;
    vVclUtilsFinalization();
    vVclUtilsInitialization();
    EXPECT_NE(Ac_SetWindowTheme, nullptr);
    // Themes go off and the unit starts once more, so that later tests do not inherit a bound
    // pointer.
    settings->themesEnabled = false;
    vVclUtilsFinalization();
    vVclUtilsInitialization();
}

TEST(LibraryStartUp, TheWow64FlagNeedsWow64WithoutComposition) {
    struct Case {
        bool wow64;
        bool composition;
        bool flag;
    } cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        win::ScopedPlatformSettings settings;
        settings->wow64 = c.wow64;
        settings->compositionEnabled = c.composition;
        // Cleared by hand in each pass, so that a true flag can only come from this pass's
        // start-up and not from an earlier row.
        x64woAero = false;
        vnUtilsFinalization();
        vnUtilsInitialization();
        EXPECT_EQ(IsWOW64Proc(), c.wow64);
        EXPECT_EQ(x64woAero, c.flag) << c.wow64 << c.composition;
    }
    // The last row leaves the flag true. It is cleared and the unit restarted after the scoped
    // settings have ended, so that later tests do not see that row's result.
    x64woAero = false;
    vnUtilsFinalization();
    vnUtilsInitialization();
}

TEST(LibraryStartUp, TheDebuggerTestAsksTheSystem) {
    win::ScopedPlatformSettings settings;
    EXPECT_FALSE(IsIDERunning());
    // No restart is needed here: the answer follows the setting at the moment of the call.
    settings->debuggerPresent = true;
    EXPECT_TRUE(IsIDERunning());
}

// The profile the built-in active shadow has along its middle row: rising over the outer ten
// pixels to a flat 128 over the middle fourteen, the same on both sides.
TEST(LibraryStartUp, ShadowImagesAreBlack33By33WithASoftEdge) {
    ASSERT_NE(ShdTemplateA, nullptr);
    ASSERT_NE(ShdTemplateI, nullptr);
    EXPECT_EQ(ShdTemplateA->Width(), 33);
    EXPECT_EQ(ShdTemplateA->Height(), 33);
    EXPECT_EQ(ShdTemplateI->Width(), 33);
    const int ramp[10] = {3, 9, 15, 24, 35, 48, 63, 80, 100, 119};
    // The image is 33 pixels wide, so column x mirrors column 32 - x: 0 pairs with 32, and 9 with
    // 23. The third check walks down the middle column from the top and expects the same ramp.
    // Shifting by 24 leaves the alpha byte.
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(bmptest::px(*ShdTemplateA, x, 16) >> 24, static_cast<unsigned>(ramp[x])) << x;
        EXPECT_EQ(bmptest::px(*ShdTemplateA, 32 - x, 16) >> 24, static_cast<unsigned>(ramp[x])) << x;
        EXPECT_EQ(bmptest::px(*ShdTemplateA, 16, x) >> 24, static_cast<unsigned>(ramp[x])) << x;
    }
    // Columns 10 to 22 lie between the two ramps: 33 - 2 x 10 = 13 pixels.
    for (int x = 10; x < 23; ++x) EXPECT_EQ(bmptest::px(*ShdTemplateA, x, 16) >> 24, 128u) << x;
    EXPECT_EQ(bmptest::px(*ShdTemplateA, 16, 16) & 0x00FFFFFFu, 0u) << "black";
    for (int x = 0; x < 33; ++x) EXPECT_EQ(bmptest::px(*ShdTemplateI, x, 0) >> 24, 0u) << "the inactive top row is clear";
    EXPECT_LT(bmptest::px(*ShdTemplateI, 16, 16) >> 24, bmptest::px(*ShdTemplateA, 16, 16) >> 24) << "lighter";
}

// The built-in glyph list: five 48 x 16 PNG items with their bytes, rebuilt into five images that
// keep their alpha (each picture has clear and opaque pixels).
TEST(LibraryStartUp, TheGlyphListHoldsFivePicturesWithAlpha) {
    ASSERT_NE(vnResImgList, nullptr);
    EXPECT_EQ(vnResImgList->Width(), 48);
    EXPECT_EQ(vnResImgList->Height(), 16);
    EXPECT_EQ(vnResImgList->Count(), 5);
    // An assertion that ends the test, because the loop below indexes items 0 to 4.
    ASSERT_EQ(vnResImgList->Items().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(vnGlyphsResNames[i]);
        TvImgListItem* item = vnResImgList->Item(i);
        EXPECT_EQ(item->PictureWidth, 48);
        EXPECT_EQ(item->PictureHeight, 16);
        TResourceStream resource(HInstance, vnGlyphsResNames[i], RT_RCDATA);
        // The item keeps the encoded picture, so its length must equal that of the resource it was
        // read from. Only the sizes are compared, not the bytes.
        EXPECT_EQ(item->ImgData->Size(), resource.Size());
        TBitmap picture;
        picture.SetPixelFormat(pf32bit);
        picture.SetSize(48, 16);
        ASSERT_TRUE(vnResImgList->GetBitmap32(i, &picture));
        bool clear = false, opaque = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 48; ++x) {
                const std::uint32_t alpha = bmptest::px(picture, x, y) >> 24;
                clear = clear || alpha == 0;
                opaque = opaque || alpha == 255;
            }
        EXPECT_TRUE(clear);
        EXPECT_TRUE(opaque);
    }
}

// Runs the manager unit's start-up again with a command line.
std::vector<String> messagesOfStartUpWith(std::vector<const char*> arguments) {
    vSkinManagerFinalization();
    // Messages left from earlier are thrown away, so that the result holds only what this start-up
    // shows.
    vcl::takeShownMessages();
    // Argument 0 of a command line is the program's name; without it the first switch would be
    // taken for the name.
    arguments.insert(arguments.begin(), "quaymor");
    InitCommandLine(static_cast<int>(arguments.size()), const_cast<char**>(arguments.data()));
    vSkinManagerInitialization();
    // Back to the bare program name, so that a later start-up does not meet the switch again.
    const char* none[] = {"quaymor"};
    InitCommandLine(1, const_cast<char**>(none));
    return vcl::takeShownMessages();
}

TEST(LibraryStartUp, TheVersionSwitchShowsTheVersionOnce) {
    const std::vector<String> once{"Skinning library v8.10"};
    EXPECT_EQ(messagesOfStartUpWith({"/vnver"}), once);
    EXPECT_EQ(messagesOfStartUpWith({"-x", "/VnVer"}), once) << "any letter case, any position";
    // Two matching arguments still give a single message. The last check below shows that the
    // whole argument has to match, not just its beginning.
    EXPECT_EQ(messagesOfStartUpWith({"/vnver", "/VNVER"}), once);
    EXPECT_TRUE(messagesOfStartUpWith({}).empty());
    EXPECT_TRUE(messagesOfStartUpWith({"/vnversion"}).empty());
}

TEST(LibraryStartUp, KindSetsHoldTheirKinds) {
    struct Case {
        int kind;
        bool forbidMouse, canNotBeHot, edit;
    } cases[] = {
        {2, false, false, true},   {18, false, false, true}, {19, true, false, false}, {32, false, false, false},
        {51, true, true, false},   {53, true, false, false}, {74, true, true, false},  {75, false, false, false},
        {84, false, false, true},  {110, true, true, false}, {141, true, true, false}, {142, true, false, false},
        {161, true, true, false},  {226, false, true, false}, {300, false, false, false}, {-1, false, false, false},
    };
    // The kinds 300 and -1 do not fit in a byte; the sets must answer false for them instead of
    // wrapping them round to some other member.
    for (const Case& c : cases) {
        EXPECT_EQ(vForbidMouse.Contains(c.kind), c.forbidMouse) << c.kind;
        EXPECT_EQ(vCanNotBeHot.Contains(c.kind), c.canNotBeHot) << c.kind;
        EXPECT_EQ(vEditCtrls.Contains(c.kind), c.edit) << c.kind;
    }
}

TEST(LibraryStartUp, ForeignControlDefaultsNameOnlyTheButtonClass) {
    // The entry for a kind without a class is a single blank, not an empty text, so code that
    // tests for a missing name has to compare with " ".
    for (int kind = 0; kind < vnThirdPartyTypeCount; ++kind)
        EXPECT_STREQ(vnThirdNames[kind], kind == tpButton ? "TButton" : " ") << kind;
    EXPECT_STREQ(vnThirdCaptions[tpUpDownBtn], "UpDownBtn");
    EXPECT_EQ(vnBtnEvents[aeGlobalDef], beMouseUp);
}

}  // namespace
