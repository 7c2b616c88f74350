// The skin manager end to end: a skin folder written by the test and its packed twin made with
// PackDir give the same model; hue and saturation shift the colours as worked out by hand; damaged
// packed skins leave the previous skin whole; a new skin reaches the controls of the forms; stored
// skins, the editor's data block, skin lists and the component's settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vnSkinPack.h"
#include "skin/forms/vnDials.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/files/ErrorBoxes.h"
#include "tests/skin/files/PackedFiles.h"
#include "tests/skin/files/SkinFolders.h"
#include "tests/skin/files/TempFolder.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/support/DesktopFixture.h"

using namespace skinfolder;
using filetest::TempFolder;

namespace {

using bmptest::px;

// kWarm of the test skin as a colour and as a pixel of its master bitmap.
constexpr TColor kWarmColor = 0x003264C8;  // TColor is 0x00BBGGRR
constexpr std::uint32_t kWarmMasterPixel = 0xFFC86432u;  // scan-line order: alpha, red, green, blue

// 60 x 20: the check-box glyph's three 10 x 10 frames at the top left (warm, grey, blue), the rest
// grey, and a fuchsia pixel at (59, 19).
Bytes master() {
    return bmp24(60, 20, [](int x, int y) {
        if (x == 59 && y == 19) return kFuchsia;
        if (y < 10 && x < 10) return kWarm;
        if (y < 10 && x >= 20 && x < 30) return kBlue;
        return kGrey;
    });
}

std::string options(const char* extra = "") {
    return lines({"[GLOBALINFO]", "VERSION=8.10", "AUTHOR=Quaymor tests", "MASTERBITMAP=MASTER.BMP",
                  "BOXCHECKED=@0000 0000 0030 0010 3 0", "OWNIMAGE=!OWN.BMP!1!0!2",
                  "[CHECKBOX]", "COLOR=3302600", "FONTCOLOR=255", "TCLEFT=-1", "STATES=2", "HOTCOLOR=3302600",
                  "GRADIENTDATA=3302600;0;100;0;0", "GRADIENTPERCENT=50",
                  "[BUTTON]", "PARENTCLASS=CHECKBOX", extra});
}

void writeTestSkin(const std::string& root, const char* name = "Test", const char* extra = "") {
    writeSkin(root, name, options(extra),
              {{"MASTER.BMP", master()}, {"OWN.BMP", bmp24(4, 2, [](int, int) { return kWarm; })}});
}

// A control that owns skin data and takes part in the skin commands.
class TProbe : public TWinControl {
public:
    explicit TProbe(TComponent* owner) : TWinControl(owner), data(this) { data.SkinSection = "CHECKBOX"; }
    void WndProc(TMessage& message) override {
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_NEWSKIN) {
            ++newSkins;
            if (onNewSkin) onNewSkin();
        }
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_REFRESH) ++refreshes;
        if (!CommonWndProc(message, &data)) TWinControl::WndProc(message);
    }
    TvCommonData data;
    int newSkins = 0, refreshes = 0;
    std::function<void()> onNewSkin;
};

class ProbeForm : public TForm {
public:
    explicit ProbeForm(TComponent* owner) : TForm(owner) {
        TFormLoadScope loading(this);
        SetBounds(10, 10, 200, 100);
        probe = new TProbe(this);
        probe->SetParent(this);
        probe->SetBounds(5, 5, 50, 20);
    }
    TProbe* probe;
};

class SkinManagerTest : public testing_support::DesktopFixture {
protected:
    void TearDown() override {
        manager.reset();
        vcl::takeShownMessages();
        UnPackedFirst = false;
        DesktopFixture::TearDown();
    }
    std::unique_ptr<TvSkinManager> newManager(const std::string& dir) {
        auto m = std::make_unique<TvSkinManager>(nullptr);
        m->SetSkinDirectory(dir);
        return m;
    }
    const TvGeneralData& section(TvSkinManager& m, const char* name) {
        const int index = m.GetSkinIndex(name);
        EXPECT_GE(index, 0) << name;
        return m.SkinSections()[static_cast<std::size_t>(std::max(index, 0))];
    }

    // The skins "Test" and "Other" (its buttons red) in the skin folder, a form with a probe, and
    // the manager showing "Test".
    ProbeForm* formShowingTest() {
        writeTestSkin(folders.str());
        writeTestSkin(folders.str(), "Other", "COLOR=255");
        auto* form = NewObject<ProbeForm>(Application);
        manager = newManager(folders.str());
        manager->SetSkinName("Test");
        return form;
    }

    TempFolder folders{"folders"}, packed{"packed"};
    std::unique_ptr<TvSkinManager> manager;
};

}  // namespace

TEST_F(SkinManagerTest, FolderAndPackedTwinGiveTheSameModel) {
    writeTestSkin(folders.str());
    PackDir(folders / "Test", packed / "Test.vsz");
    manager = newManager(folders.str());
    manager->SetSkinName("Test");
    auto twin = newManager(packed.str());
    twin->SetSkinName("Test");
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    EXPECT_FALSE(manager->SkinIsPacked);
    EXPECT_TRUE(twin->SkinIsPacked);

    const TvSkinData &a = *manager->SkinData(), &b = *twin->SkinData();
    EXPECT_TRUE(a.SkinActive && b.SkinActive);
    EXPECT_EQ(a.Author, "Quaymor tests");
    EXPECT_EQ(b.Author, a.Author);
    EXPECT_DOUBLE_EQ(b.SkinVersion, a.SkinVersion);
    ASSERT_EQ(manager->SkinSections().size(), 3u);
    ASSERT_EQ(twin->SkinSections().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const TvGeneralData &x = manager->SkinSections()[i], &y = twin->SkinSections()[i];
        EXPECT_EQ(x.SectionName, y.SectionName);
        EXPECT_EQ(x.ParentSection, y.ParentSection);
        EXPECT_EQ(x.Color, y.Color);
        EXPECT_EQ(x.HotColor, y.HotColor);
        EXPECT_EQ(x.StateCount, y.StateCount);
        EXPECT_EQ(x.BorderIndex, y.BorderIndex);
        EXPECT_EQ(x.FontColor, y.FontColor);
        EXPECT_EQ(x.TCLeft, y.TCLeft);
        EXPECT_EQ(x.GradientPercent, y.GradientPercent);
        EXPECT_EQ(x.GradientData, y.GradientData);
        EXPECT_EQ(x.GradientArray.size(), y.GradientArray.size());
        EXPECT_EQ(x.Props[1].Color, y.Props[1].Color);
    }
    ASSERT_EQ(manager->SkinImages().size(), 2u);
    ASSERT_EQ(twin->SkinImages().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const TvMaskData &x = manager->SkinImages()[i], &y = twin->SkinImages()[i];
        EXPECT_EQ(x.SectionName, y.SectionName);
        EXPECT_EQ(x.KeyName, y.KeyName);
        EXPECT_EQ(x.SrcRect, y.SrcRect);
        EXPECT_EQ(x.FrameCount, y.FrameCount);
        EXPECT_EQ(x.MaskKind, y.MaskKind);
        EXPECT_EQ(x.DrawFlags, y.DrawFlags);
        EXPECT_EQ(x.CornerKind, y.CornerKind);
        EXPECT_EQ((std::vector<int>{x.LeftBorder, x.TopBorder, x.RightBorder, x.BottomBorder}),
                  (std::vector<int>{y.LeftBorder, y.TopBorder, y.RightBorder, y.BottomBorder}));
        EXPECT_EQ(x.EntryType, y.EntryType);
        EXPECT_EQ(x.ImageBitmap != nullptr, y.ImageBitmap != nullptr);
    }
    ASSERT_EQ(twin->MasterBitmap()->Width(), 60);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(px(*manager->MasterBitmap(), x, y), px(*twin->MasterBitmap(), x, y));
    EXPECT_EQ(px(*twin->SkinImages()[1].ImageBitmap, 3, 1), kWarmMasterPixel);
}

TEST_F(SkinManagerTest, ANewSkinReachesTheControlsAndTheCheckBoxData) {
    writeTestSkin(folders.str());
    auto* form = NewObject<ProbeForm>(Application);
    manager = newManager(folders.str());
    manager->SetSkinName("Test");
    TProbe* probe = form->probe;
    EXPECT_EQ(probe->newSkins, 1);
    EXPECT_EQ(probe->data.SectionIndex, manager->GetSkinIndex("CHECKBOX"));
    EXPECT_TRUE(probe->data.Skinned(true));

    // What the skinned check box draws from: its section's colour and the GLOBALINFO/BOXCHECKED
    // glyph, whose first frame is the warm square at (0, 0)-(10, 10) of the master bitmap.
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, kWarmColor);
    const int glyph = manager->ConstData.CheckBoxChecked;
    ASSERT_GE(glyph, 0);
    const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(glyph)];
    EXPECT_EQ(md.SrcRect, (TRect{0, 0, 30, 10}));
    EXPECT_EQ(px(*manager->MasterBitmap(), md.SrcRect.Left + 9, md.SrcRect.Top + 9), kWarmMasterPixel);
    EXPECT_EQ(px(*manager->MasterBitmap(), md.SrcRect.Left + 25, md.SrcRect.Top), 0xFF0000FFu);

    // Switching the manager off takes the skin away from the control and empties the model.
    int deactivations = 0;
    manager->OnDeactivate = [&](TObject*) { ++deactivations; };
    manager->SetActive(false);
    EXPECT_EQ(deactivations, 1);
    EXPECT_FALSE(probe->data.Skinned());
    EXPECT_TRUE(manager->SkinSections().empty());
    EXPECT_TRUE(manager->SkinImages().empty());
    EXPECT_EQ(manager->ConstData.GlobalInfo, -1);
    EXPECT_EQ(manager->ConstData.CheckBoxChecked, -1);
    // On again: the same name is read again and broadcast.
    manager->SetActive(true);
    EXPECT_EQ(probe->newSkins, 2);
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, kWarmColor);
    form->Free();
}

TEST_F(SkinManagerTest, HueAndSaturationShiftTheColoursOfEachRead) {
    writeTestSkin(folders.str());
    PackDir(folders / "Test", packed / "Test.vsz");
    manager = newManager(packed.str());
    manager->SetSkinName("Test");

    // Hue 20 + 120 = 140 degrees, V = 200, S = 150 / 200: sector 2 (120-180 degrees) with
    // f = 1/3 gives (p, v, t) = (50, 200, 200 x (1 - 2/3 x 0.75)) = (50, 200, 100).
    manager->SetHueOffset(120);
    const TvGeneralData& box = section(*manager, "CHECKBOX");
    EXPECT_EQ(box.Color, 0x0064C832);
    EXPECT_EQ(box.Props[0].Color, 0x0064C832);
    EXPECT_EQ(box.Props[1].Color, 0x0064C832);
    EXPECT_EQ(box.FontColor, 0x0000FF00);       // pure red turns pure green
    EXPECT_EQ(box.TCLeft, -1);                  // no colour stays none
    ASSERT_EQ(box.GradientArray.size(), 1u);
    EXPECT_EQ(box.GradientArray[0].Color1, 0x0064C832);
    EXPECT_EQ(box.Props[0].GradientArray[0].Color1, 0x0064C832);
    EXPECT_EQ(px(*manager->MasterBitmap(), 0, 0), 0xFF32C864u);   // the warm pixel, as (50, 200, 100)
    EXPECT_EQ(px(*manager->MasterBitmap(), 15, 5), 0xFF808080u);  // grey keeps its channels
    EXPECT_EQ(px(*manager->MasterBitmap(), 59, 19), 0x00FF00FFu);  // the key colour is left
    EXPECT_EQ(px(*manager->SkinImages()[1].ImageBitmap, 0, 0), 0xFF32C864u);

    // Each value applies to the skin as read, never to an already shifted one: 20 + 240 = 260
    // degrees, sector 4 (240-300) with f = 1/3: (t, p, v) = (100, 50, 200).
    manager->SetHueOffset(240);
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, 0x00C83264);
    manager->SetHueOffset(0);
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, kWarmColor);

    // Saturation 150 acts as 150 mod 101 = 49: each channel moves away from the mean 350 / 3 by
    // 49 percent of its distance: 200 + 83.33 x 0.49 = 240.83, 100 - 16.67 x 0.49 = 91.83,
    // 50 - 66.67 x 0.49 = 17.33, rounded (241, 92, 17).
    manager->SetSaturation(150);
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, 0x00115CF1);
    manager->SetSaturation(49);
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, 0x00115CF1);
    // -150 acts as -49: 200 - 40.83, 100 + 8.17, 50 + 32.67: (159, 108, 83).
    manager->SetSaturation(-150);
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, 0x00536C9F);
}

TEST_F(SkinManagerTest, HueOffsetBeforeAnySkinKeepsTheManagerOn) {
    writeTestSkin(folders.str());
    manager = newManager(folders.str());
    manager->SetHueOffset(120);
    EXPECT_TRUE(manager->Active());
    manager->SetSkinName("Test");
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, 0x0064C832);
}

TEST_F(SkinManagerTest, DamagedPackedSkinsLeaveThePreviousSkinWhole) {
    writeTestSkin(folders.str());
    PackDir(folders / "Test", packed / "Test.vsz");
    const Bytes good = filetest::readFile(packed / "Test.vsz");
    manager = newManager(packed.str());
    manager->SetSkinName("Test");
    ASSERT_EQ(section(*manager, "CHECKBOX").Color, kWarmColor);
    vcl::takeShownMessages();
    filetest::takeShownErrors();

    Bytes badMagic = good;
    badMagic[3] = 'F';
    const Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    Bytes negativeSize = good;
    // The first entry's size field follows the magic, the count, the name's length and its name.
    const std::size_t nameLength = good[8];
    const std::size_t sizeField = 12 + nameLength;
    negativeSize[sizeField + 3] = 0x80;
    Bytes wrongSize = good;
    wrongSize[sizeField] = static_cast<std::uint8_t>(wrongSize[sizeField] - 1);
    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"wrong magic", badMagic, "Loaded data is not a packed skin file"},
        {"cut in half", truncated, nullptr},
        {"negative size", negativeSize, "Loaded data is not a packed skin file"},
        {"size one byte short", wrongSize, "data error"},
        {"empty file", Bytes(), "Loaded data is not a packed skin file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filetest::writeFile(packed / "Bad.vsz", c.file);
        manager->SetSkinName("Bad");
        const std::vector<String> shown = filetest::takeShownErrors();
        ASSERT_EQ(shown.size(), 1u);
        if (c.message) {
            EXPECT_EQ(shown[0], c.message);
        }
        EXPECT_EQ(manager->SkinName(), "Test");
        EXPECT_TRUE(manager->SkinData()->SkinActive);
        EXPECT_TRUE(manager->SkinIsPacked);
        EXPECT_EQ(section(*manager, "CHECKBOX").Color, kWarmColor);
        ASSERT_EQ(manager->MasterBitmap()->Width(), 60);
        EXPECT_EQ(px(*manager->MasterBitmap(), 0, 0), kWarmMasterPixel);
        EXPECT_GE(manager->ConstData.CheckBoxChecked, 0);
    }
}

// A skin that fails to load leaves the previous one as it was read: from its folder or from its
// packed file, whatever the failed one was.
TEST_F(SkinManagerTest, AFailedSkinKeepsWhereThePreviousOneCameFrom) {
    writeTestSkin(packed.str(), "Source");
    const struct {
        const char* name;
        bool previousPacked;
    } cases[] = {{"a folder skin, then a damaged packed one", false}, {"a packed skin, then a damaged folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir("mixed");
        if (c.previousPacked) {
            PackDir(packed / "Source", dir / "Test.vsz");
            writeTestSkin(dir.str(), "Bad", "STATES=0");
        } else {
            writeTestSkin(dir.str(), "Test");
            filetest::writeFile(dir / "Bad.vsz", std::string("junk"));
        }
        manager = newManager(dir.str());
        manager->SetSkinName("Test");
        ASSERT_EQ(manager->SkinIsPacked, c.previousPacked);
        manager->SetSkinName("Bad");
        EXPECT_EQ(filetest::takeShownErrors().size(), 1u);
        EXPECT_EQ(manager->SkinName(), "Test");
        EXPECT_EQ(manager->SkinIsPacked, c.previousPacked);
        manager.reset();
    }
}

TEST_F(SkinManagerTest, NamesFoldersAndPackedFiles) {
    writeTestSkin(folders.str(), "Both");
    writeTestSkin(folders.str(), "Packed");
    PackDir(folders / "Packed", folders / "Both.vsz");
    // Changing the packed twin's colour tells which of the two was read.
    writeTestSkin(packed.str(), "Other", "COLOR=255");
    PackDir(packed / "Other", folders / "Packed.vsz");
    std::filesystem::remove_all(folders / "Packed");
    manager = newManager(folders.str());

    // A trailing ".VSZ" in any case is cut off and the packed file of that name read.
    manager->SetSkinName("Packed.VSZ");
    EXPECT_EQ(manager->SkinName(), "Packed");
    EXPECT_TRUE(manager->SkinIsPacked);
    EXPECT_EQ(section(*manager, "BUTTON").Color, 255);
    // A folder and a packed file of the same name: the packed file.
    manager->SetSkinName("Both");
    EXPECT_TRUE(manager->SkinIsPacked);

    TStringList list;
    EXPECT_EQ(manager->GetSkinNames(&list, stAllSkins), "Both");
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"Both", "Both", "Packed"}));
    manager->GetSkinNames(&list, stUnpacked);
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"Both"}));
    manager->GetSkinNames(&list, stPacked);
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"Both", "Packed"}));
}

// The skin lists: folders with an options file and files ending in exactly ".vsz", cut at their
// first dot; only GetSkinNames adds the stored skins. The random pick is one of all of them.
TEST_F(SkinManagerTest, SkinListsAndTheRandomPick) {
    writeTestSkin(folders.str(), "Alpha");
    writeTestSkin(folders.str(), ".Hidden");
    filetest::writeFile(folders.str() + "/NoOptions/Readme.txt", std::string("not a skin"));
    writeTestSkin(packed.str(), "Source");
    PackDir(packed / "Source", folders / "My.Skin.vsz");
    PackDir(packed / "Source", folders / "Upper.VSZ");
    manager = newManager(folders.str());
    TvStoredSkin* item = manager->InternalSkins()->Add();
    item->Name = "Stored";

    const struct {
        bool external;
        TvnSkinTypes type;
        std::vector<String> names;
    } cases[] = {
        {true, stAllSkins, {"Alpha", "My"}},
        {true, stUnpacked, {"Alpha"}},
        {true, stPacked, {"My"}},
        {false, stUnpacked, {"Alpha", "Stored"}},
        {false, stPacked, {"My", "Stored"}},
    };
    TStringList list;
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.external ? "external " : "all ") + std::to_string(static_cast<int>(c.type)));
        list.Add("left over");
        const String first = c.external ? manager->GetExternalSkinNames(&list, c.type) : manager->GetSkinNames(&list, c.type);
        EXPECT_EQ(list.ToVector(), c.names);
        // The first name added: the stored skin before any file; with one file, that file.
        if (!c.external) {
            EXPECT_EQ(first, "Stored");
        } else if (c.names.size() == 1) {
            EXPECT_EQ(first, c.names[0]);
        }
    }
    for (int i = 0; i < 20; ++i) {
        const String pick = manager->GetRandomSkin();
        EXPECT_TRUE(pick == "Alpha" || pick == "My" || pick == "Stored") << pick;
    }
    auto empty = newManager(packed / "missing");
    EXPECT_EQ(empty->GetExternalSkinNames(&list, stAllSkins), "");
    EXPECT_TRUE(list.ToVector().empty());
    EXPECT_EQ(empty->GetRandomSkin(), "");
}

// A section's repaint goes to the controls of that section only, whatever the case of the name.
TEST_F(SkinManagerTest, SectionRepaintReachesOnlyThatSection) {
    writeTestSkin(folders.str());
    auto* form = NewObject<ProbeForm>(Application);
    auto* button = new TProbe(form);
    button->data.SkinSection = "BUTTON";
    button->SetParent(form);
    manager = newManager(folders.str());
    manager->SetSkinName("Test");
    form->probe->data.BackgroundDirty = false;
    button->data.BackgroundDirty = false;
    manager->UpdateSkinSection("checkBox");
    EXPECT_EQ(GlobalSectionName, "CHECKBOX");
    EXPECT_TRUE(form->probe->data.BackgroundDirty);
    EXPECT_FALSE(button->data.BackgroundDirty);
    GlobalSectionName.clear();
    form->Free();
}

// The framework's newest common-dialog style is off while the default manager is active with the
// standard dialogs skinned; another manager never touches the switch.
TEST_F(SkinManagerTest, CommonDialogStyleFollowsTheDefaultManager) {
    writeTestSkin(folders.str());
    manager = newManager(folders.str());
    ASSERT_TRUE(manager->GetIsDefault());
    manager->SetSkinName("Test");
    ASSERT_TRUE(manager->Active());
    EXPECT_FALSE(UseLatestCommonDialogs);
    manager->SetFSkinningRules(TvnSkinningRules{srStdForms});
    EXPECT_TRUE(UseLatestCommonDialogs);
    manager->SetFSkinningRules(TvnSkinningRules{srStdForms, srStdDialogs});
    EXPECT_FALSE(UseLatestCommonDialogs);
    manager->SetActive(false);
    EXPECT_TRUE(UseLatestCommonDialogs);

    auto second = newManager(folders.str());
    ASSERT_FALSE(second->GetIsDefault());
    second->SetSkinName("Test");
    second->SetFSkinningRules(TvnSkinningRules{srStdDialogs});
    ASSERT_TRUE(second->Active());
    UpdateCommonDlgs(second.get());
    EXPECT_TRUE(UseLatestCommonDialogs);
    UseLatestCommonDialogs = false;
    second->SetActive(false);
    EXPECT_FALSE(UseLatestCommonDialogs);
    UseLatestCommonDialogs = true;
}

TEST(SkinDirectory, ResolvedAgainstTheProgramsFolder) {
    TvSkinManager manager(nullptr);
    const String app = ExecutableFolder();  // the program's folder with its trailing separator
    String parent = app.substr(0, app.size() - 1);
    parent.erase(parent.find_last_of("/\\") + 1);
    const struct {
        const char* dir;
        String resolved;
    } cases[] = {
        {"..\\Skins", parent + "Skins"}, {"Skins", app + "Skins"}, {".\\Skins", app + "Skins"},
        {"./Skins", app + "Skins"},      {"C:\\Skins", "C:\\Skins"}, {"\\\\server\\skins", "\\\\server\\skins"},
        {"/srv/skins", "/srv/skins"},
    };
    for (const auto& c : cases) {
        manager.SetSkinDirectory(c.dir);
        EXPECT_EQ(manager.GetFullSkinDirectory(), c.resolved) << c.dir;
    }
}

TEST_F(SkinManagerTest, StoredSkinsWhenNoFileHasTheName) {
    writeTestSkin(folders.str());
    PackDir(folders / "Test", packed / "Stored.vsz");
    manager = newManager(packed / "empty");
    int listChanges = 0;
    manager->OnSkinListChanged = [&](TObject*) { ++listChanges; };
    TvStoredSkin* item = manager->InternalSkins()->Add();
    item->Name = "Stored";
    TFileStream file(packed / "Stored.vsz", fmOpenRead);
    item->ReadData(&file);
    EXPECT_GE(listChanges, 1);

    manager->SetSkinName("Stored");
    EXPECT_TRUE(manager->SkinIsPacked);
    EXPECT_EQ(manager->SkinData()->SkinFolder, "");
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, kWarmColor);
    EXPECT_GT(item->PackedData()->Size(), 0);  // the stored bytes were only lent

    // An unknown name takes the first stored skin and its name.
    manager->SetSkinName("Unknown");
    EXPECT_EQ(manager->SkinName(), "Stored");
    TStringList list;
    manager->GetSkinNames(&list, stPacked);
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"Stored"}));

    // Written back to a file.
    manager->ExtractInternalSkin("Stored", packed.str());
    EXPECT_EQ(filetest::readFile(packed / "Stored extracted.vsz"), filetest::readFile(packed / "Stored.vsz"));
    manager->ExtractInternalSkin("stored", packed.str());
    manager->ExtractInternalSkin("Stored", packed / "missing");
    EXPECT_EQ(filetest::takeShownErrors(), (std::vector<String>{"Skin does not exists.", "Directory does not exists."}));
}

TEST_F(SkinManagerTest, WithoutAnySkinTheManagerSwitchesItselfOff) {
    manager = newManager(folders.str());
    int activations = 0;
    manager->OnActivate = [&](TObject*) { ++activations; };
    manager->SetSkinName("Nothing");
    EXPECT_FALSE(manager->Active());
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(manager->SkinName(), "Nothing");
    EXPECT_FALSE(manager->SkinData()->SkinActive);
}

TEST_F(SkinManagerTest, VersionMessages) {
    writeTestSkin(folders.str());
    writeSkin(folders.str(), "Old", lines({"[GLOBALINFO]", "VERSION=6.5"}));
    writeSkin(folders.str(), "New", lines({"[GLOBALINFO]", "VERSION=9.5"}));
    manager = newManager(folders.str());
    vcl::takeShownMessages();
    // Without "/vntest" an old skin loads quietly.
    manager->SetSkinName("Old");
    EXPECT_TRUE(vcl::takeShownMessages().empty());
    // A newer one warns, once before its images are read and once from the section reader.
    manager->SetSkinName("New");
    const std::vector<String> shown = vcl::takeShownMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0],
              "This version of the skin have not complete support by used skinning library release.\r\n"
              "Components must be updated up to latest version for using this skin.");
    EXPECT_TRUE(manager->SkinningRules().Contains(srStdDialogs));
}

TEST_F(SkinManagerTest, CommonSectionsExtendEverySkin) {
    writeTestSkin(folders.str());
    manager = newManager(folders.str());
    manager->SetSkinName("Test");
    TStringList common;
    common.SetText(lines({"[EXTRA]", "PARENTCLASS = checkbox", "FONTCOLOR = 12 34", "; keep  these  blanks",
                          "", "[CHECKBOX]", "COLOR=1"}));
    manager->SetCommonSections(&common);
    EXPECT_EQ(manager->CommonSections()->ToVector(),
              (std::vector<String>{"[EXTRA]", "PARENTCLASS=checkbox", "FONTCOLOR=1234", "; keep  these  blanks", "",
                                   "[CHECKBOX]", "COLOR=1"}));
    // A common section of a skin section's name changes nothing; a new one takes its parent's
    // fields where it has none.
    EXPECT_EQ(section(*manager, "CHECKBOX").Color, kWarmColor);
    const TvGeneralData& extra = section(*manager, "EXTRA");
    EXPECT_EQ(extra.ParentSection, "CHECKBOX");
    EXPECT_EQ(extra.FontColor, 1234);
    EXPECT_EQ(extra.Color, kWarmColor);
    EXPECT_EQ(extra.StateCount, 2);
}

// Between BeginUpdate and EndUpdate a new skin loads without reaching the windows; EndUpdate
// (true, false) then sends it once, with the skin-changing animation off for that broadcast only.
TEST_F(SkinManagerTest, UpdatesHeldUntilTheirEnd) {
    ProbeForm* form = formShowingTest();
    TProbe* probe = form->probe;
    ASSERT_EQ(probe->newSkins, 1);
    ASSERT_TRUE(manager->AnimEffects()->SkinChanging()->Active);
    std::vector<bool> animated;
    probe->onNewSkin = [&] { animated.push_back(manager->AnimEffects()->SkinChanging()->Active); };

    manager->BeginUpdate();
    manager->SetSkinName("Other");
    EXPECT_EQ(probe->newSkins, 1);
    EXPECT_EQ(section(*manager, "BUTTON").Color, 255);  // loaded all the same
    manager->EndUpdate(true, false);
    EXPECT_EQ(probe->newSkins, 2);
    EXPECT_EQ(animated, (std::vector<bool>{false}));
    EXPECT_TRUE(manager->AnimEffects()->SkinChanging()->Active);
    // With the second argument true the animation setting is left as it is.
    manager->EndUpdate(false, true);
    EXPECT_EQ(animated, (std::vector<bool>{false, true}));
    probe->onNewSkin = nullptr;
    form->Free();
}

// Extended borders read the skin again from its source and repaint the forms without a new-skin
// broadcast; a reload that fails reaches the caller, keeps the loaded skin and repaints nothing.
TEST_F(SkinManagerTest, ExtendedBordersReadTheSkinAgainAndRepaint) {
    ProbeForm* form = formShowingTest();
    TProbe* probe = form->probe;
    ASSERT_EQ(probe->newSkins, 1);
    writeTestSkin(folders.str(), "Test", "COLOR=255");
    const int refreshes = probe->refreshes;

    manager->SetExtendedBorders(true);
    EXPECT_TRUE(manager->GetExtendedBorders());
    EXPECT_EQ(section(*manager, "BUTTON").Color, 255);
    EXPECT_EQ(probe->newSkins, 1);
    EXPECT_EQ(probe->refreshes, refreshes + 1);
    manager->SetExtendedBorders(true);  // unchanged: nothing
    EXPECT_EQ(probe->refreshes, refreshes + 1);

    writeTestSkin(folders.str(), "Test", "STATES=0");
    EXPECT_THROW(manager->SetExtendedBorders(false), std::exception);
    EXPECT_FALSE(aSkinChanging);  // fades of the controls are not held off for good
    EXPECT_EQ(probe->refreshes, refreshes + 1);
    EXPECT_EQ(manager->SkinName(), "Test");
    EXPECT_EQ(section(*manager, "BUTTON").Color, 255);
    EXPECT_TRUE(manager->SkinData()->SkinActive);
    form->Free();
}

TEST_F(SkinManagerTest, EditorDataBlocksApplyTheirText) {
    writeSkin(folders.str(), "Edited", lines({"[GLOBALINFO]", "VERSION=8.10", "[PANEL]", "COLOR=1"}));
    PackDir(folders / "Edited", folders / "Edited.vsz");
    manager = newManager(folders.str());
    std::vector<std::uint8_t> block(kSkinEditorDataSize, 0);
    block[0] = 0x00;
    block[1] = 0xA4;
    const std::string name = "Edited", folder = folders.str(),
                      text = "[GLOBALINFO]\r\nVERSION=8.10\r\n[PANEL]\r\nCOLOR=777\r\n";
    std::copy(name.begin(), name.end(), block.begin() + 4);
    std::copy(folder.begin(), folder.end(), block.begin() + 132);
    std::copy(text.begin(), text.end(), block.begin() + 645);
    COPYDATASTRUCT data{};
    data.lpData = block.data();

    const struct {
        const char* name;
        WPARAM wParam;
        DWORD size;
        std::uint8_t tagLow;
        bool applied;
    } cases[] = {
        {"not from the editor", 6, kSkinEditorDataSize, 0x00, false},
        {"another tag", 7, kSkinEditorDataSize, 0x01, false},
        {"shorter than the layout", 7, 1000, 0x00, false},
        {"the editor's block", 7, kSkinEditorDataSize, 0x00, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        block[0] = c.tagLow;
        data.cbData = c.size;
        TMessage message{WM_COPYDATA, c.wParam, reinterpret_cast<LPARAM>(&data), 0};
        ReceiveData(message, manager.get());
        EXPECT_EQ(message.Result, c.applied ? 1 : 0);
        EXPECT_EQ(UnPackedFirst, c.applied);
    }
    // The folder won over the packed file of the same name, and the text came from the block.
    EXPECT_FALSE(manager->SkinIsPacked);
    EXPECT_EQ(section(*manager, "PANEL").Color, 777);
    EXPECT_FALSE(manager->NonAutoUpdate);
    EXPECT_TRUE(manager->AnimEffects()->SkinChanging()->Active);
}

TEST_F(SkinManagerTest, DefaultManagerRules) {
    manager = newManager(folders.str());
    ASSERT_TRUE(manager->GetIsDefault());
    auto second = newManager(folders.str());
    EXPECT_FALSE(second->GetIsDefault());
    manager->SetIsDefault(false);
    EXPECT_TRUE(manager->GetIsDefault());
    second->SetIsDefault(true);
    EXPECT_TRUE(second->GetIsDefault());
    EXPECT_FALSE(manager->GetIsDefault());
    second.reset();
    EXPECT_EQ(DefaultManager, nullptr);
}

// A manager made default serves the controls without a manager of their own at once: its skin,
// or no skin when it is off; once the default manager is gone they show none, and the next
// manager made becomes default.
TEST_F(SkinManagerTest, TheDefaultManagerServesTheControlsWithoutAManager) {
    ProbeForm* form = formShowingTest();
    TProbe* probe = form->probe;
    ASSERT_TRUE(probe->data.Skinned(true));
    auto second = newManager(folders.str());
    second->SetSkinName("Other");
    ASSERT_FALSE(second->GetIsDefault());
    EXPECT_EQ(probe->data.GetSkinManager(), manager.get());

    const int newSkins = probe->newSkins;
    second->SetIsDefault(true);
    EXPECT_EQ(probe->newSkins, newSkins + 1);
    EXPECT_EQ(probe->data.GetSkinManager(), second.get());
    EXPECT_EQ(probe->data.SectionIndex, second->GetSkinIndex("CHECKBOX"));
    EXPECT_TRUE(probe->data.Skinned(true));
    // The one dialog hook went over to the new default manager; windows made now pass it once.
    ASSERT_NE(HookCallback, nullptr);
    EXPECT_TRUE(second->HookInstalled);
    EXPECT_FALSE(manager->HookInstalled);
    auto* made = NewObject<TForm>(Application);
    made->HandleNeeded();
    EXPECT_TRUE(made->HandleAllocated());
    made->Free();

    auto off = newManager(folders.str());
    off->SetActive(false);
    off->SetIsDefault(true);
    EXPECT_EQ(probe->data.GetSkinManager(), off.get());
    EXPECT_FALSE(probe->data.Skinned());
    EXPECT_EQ(HookCallback, nullptr);  // a default manager without a skin has no hook
    EXPECT_FALSE(second->HookInstalled);

    off.reset();
    EXPECT_EQ(DefaultManager, nullptr);
    EXPECT_EQ(probe->data.GetSkinManager(), nullptr);
    EXPECT_FALSE(probe->data.Skinned());
    auto next = newManager(folders.str());
    EXPECT_TRUE(next->GetIsDefault());
    next.reset();
    second.reset();
    form->Free();
}

// Glows need the setting, layered windows (this platform has them) and no 32-bit process on a
// 64-bit system without composition.
TEST(ManagerSettings, GlowingIsAllowedOnlyWhenEveryConditionHolds) {
    TvSkinManager manager(nullptr);
    ASSERT_TRUE(vnLayered());
    const bool wow64 = x64woAero;
    const struct {
        bool allow, wow64, expected;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    for (const auto& c : cases) {
        manager.Effects()->AllowGlowing = c.allow;
        x64woAero = c.wow64;
        EXPECT_EQ(manager.Effects()->GetAllowGlowing(), c.expected) << c.allow << c.wow64;
    }
    x64woAero = wow64;
}

TEST(ManagerSettings, DefaultsOfAFreshManager) {
    TvSkinManager manager(nullptr);
    manager.AfterConstruction();
    const TvnAnimEffects& a = *manager.AnimEffects();
    EXPECT_EQ(a.SkinChanging()->Time, 100);
    EXPECT_EQ(a.SkinChanging()->Mode, atFading);
    EXPECT_EQ(a.Minimizing()->Time, 200);
    EXPECT_FALSE(a.BlendOnMoving()->Active);
    EXPECT_EQ(a.BlendOnMoving()->BlendValue, 170);
    EXPECT_EQ(a.BlendOnMoving()->Time, 1000);
    for (const TvnFormAnimation* f : {static_cast<const TvnFormAnimation*>(a.FormShow()), static_cast<const TvnFormAnimation*>(a.FormHide()),
                                      static_cast<const TvnFormAnimation*>(a.DialogShow()), static_cast<const TvnFormAnimation*>(a.DialogHide()),
                                      static_cast<const TvnFormAnimation*>(a.PageChange())}) {
        EXPECT_TRUE(f->Active);
        EXPECT_EQ(f->Time, 0);
        EXPECT_EQ(f->Mode, atAero);
    }
    EXPECT_EQ(a.Buttons()->Events, (TvnBtnEvents{beMouseEnter, beMouseLeave, beMouseDown, beMouseUp}));
    EXPECT_EQ(a.Buttons()->Manager, &manager);
    EXPECT_EQ(manager.ThirdParty()->GetString(tpButton), "TButton");
    EXPECT_EQ(manager.ThirdParty()->GetString(tpEdit), " ");
    EXPECT_EQ(manager.ThirdParty()->GetString(21), "");
    EXPECT_EQ(manager.ThirdLists[tpButton]->ToVector(), (std::vector<String>{"TButton"}));
    EXPECT_EQ(manager.SkinDirectory(), "c:\\Skins");
    EXPECT_TRUE(manager.SkinnedPopups());
    EXPECT_EQ(manager.GetSkinInfo(), "N/A");
    EXPECT_EQ(TvSkinManager::GetVersion(), "8.10");

    // Two class names on two lines make two lines of the list, and a second load keeps them.
    manager.ThirdParty()->SetString(tpEdit, "TEdit\r\nTMaskEdit");
    LoadThirdNames(&manager, false);
    EXPECT_EQ(manager.ThirdLists[tpEdit]->ToVector(), (std::vector<String>{"TEdit", "TMaskEdit"}));
    UpdateThirdNames(&manager);
    EXPECT_EQ(manager.ThirdParty()->GetString(tpEdit), "TEdit\r\nTMaskEdit");
}

// The named ThirdParty properties read and write the kind their name gives.
TEST(ManagerSettings, NamedThirdPartyPropertiesReachTheirKinds) {
    ThirdPartyList list;
    using Getter = String (ThirdPartyList::*)() const;
    using Setter = void (ThirdPartyList::*)(const String&);
    struct Named {
        Getter get;
        Setter set;
        int kind;
    };
    const Named named[] = {
        {&ThirdPartyList::ThirdEdits, &ThirdPartyList::SetThirdEdits, 0},
        {&ThirdPartyList::ThirdButtons, &ThirdPartyList::SetThirdButtons, 1},
        {&ThirdPartyList::ThirdBitBtns, &ThirdPartyList::SetThirdBitBtns, 2},
        {&ThirdPartyList::ThirdCheckBoxes, &ThirdPartyList::SetThirdCheckBoxes, 3},
        {&ThirdPartyList::ThirdGroupBoxes, &ThirdPartyList::SetThirdGroupBoxes, 6},
        {&ThirdPartyList::ThirdListViews, &ThirdPartyList::SetThirdListViews, 7},
        {&ThirdPartyList::ThirdPanels, &ThirdPartyList::SetThirdPanels, 8},
        {&ThirdPartyList::ThirdGrids, &ThirdPartyList::SetThirdGrids, 5},
        {&ThirdPartyList::ThirdTreeViews, &ThirdPartyList::SetThirdTreeViews, 9},
        {&ThirdPartyList::ThirdComboBoxes, &ThirdPartyList::SetThirdComboBoxes, 4},
        {&ThirdPartyList::ThirdWWEdits, &ThirdPartyList::SetThirdWWEdits, 10},
        {&ThirdPartyList::ThirdVirtualTrees, &ThirdPartyList::SetThirdVirtualTrees, 12},
        {&ThirdPartyList::ThirdGridEh, &ThirdPartyList::SetThirdGridEh, 11},
        {&ThirdPartyList::ThirdPageControl, &ThirdPartyList::SetThirdPageControl, 13},
        {&ThirdPartyList::ThirdTabControl, &ThirdPartyList::SetThirdTabControl, 14},
        {&ThirdPartyList::ThirdToolBar, &ThirdPartyList::SetThirdToolBar, 15},
        {&ThirdPartyList::ThirdStatusBar, &ThirdPartyList::SetThirdStatusBar, 16},
        {&ThirdPartyList::ThirdSpeedButton, &ThirdPartyList::SetThirdSpeedButton, 17},
        {&ThirdPartyList::ThirdScrollControl, &ThirdPartyList::SetThirdScrollControl, 18},
        {&ThirdPartyList::ThirdUpDown, &ThirdPartyList::SetThirdUpDown, 19},
        {&ThirdPartyList::ThirdScrollBar, &ThirdPartyList::SetThirdScrollBar, 20},
    };
    for (const Named& n : named) {
        const String text = "TClass" + std::to_string(n.kind);
        (list.*n.set)(text);
        EXPECT_EQ(list.GetString(n.kind), text) << n.kind;
        EXPECT_EQ((list.*n.get)(), text) << n.kind;
    }
}

TEST(StoredSkins, ItemsAndTheirData) {
    TvSkinManager manager(nullptr);
    TvStoredSkins& skins = *manager.InternalSkins();
    TvStoredSkin* first = skins.Add();
    first->Name = "Twin";
    TvStoredSkin* second = skins.Add();
    second->Name = "Twin";
    EXPECT_EQ(skins.IndexOf("Twin"), 0);
    EXPECT_EQ(skins.IndexOf("twin"), -1);
    EXPECT_EQ(first->Shadow1Blur, -1);
    EXPECT_EQ(first->BorderColor, 0xFF00FF);
    TMemoryStream bytes;
    bytes.WriteBuffer("VSzf", 4);
    bytes.SetPosition(0);
    first->ReadData(&bytes);
    first->Author = "someone";
    second->Assign(first);
    EXPECT_EQ(second->PackedData()->Size(), 4);
    EXPECT_EQ(second->Author, "someone");
    TMemoryStream written;
    second->WriteData(&written);
    EXPECT_EQ(written.Size(), 4);
    // Assigning a whole collection does nothing.
    TvSkinManager other(nullptr);
    manager.SetBuiltInSkins(other.InternalSkins());
    EXPECT_EQ(skins.Count(), 2);
}

// A stored skin writes its packed bytes as the binary property "Data", also when it has none, and
// reads them back from a window resource; an empty one is extracted as an empty file.
TEST(StoredSkins, DataIsWrittenAndReadAsABinaryProperty) {
    TvSkinManager manager(nullptr);
    TvStoredSkin* skin = manager.InternalSkins()->Add();
    skin->Name = "Empty";
    std::vector<TStoredProperty> written = WriteDefinedProperties(skin);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Name, "Data");
    ASSERT_EQ(written[0].Values.size(), 1u);
    EXPECT_EQ(written[0].Values[0].Type, vaBinary);
    EXPECT_EQ(written[0].Values[0].Text, "");

    TempFolder folder{"extract"};
    manager.ExtractInternalSkin("Empty", folder.str());
    EXPECT_EQ(std::filesystem::file_size(folder / "Empty extracted.vsz"), 0u);

    const String bytes("VSzf\0\x01\x02", 7);
    TvStoredSkin* read = manager.InternalSkins()->Add();
    ReadStoredProperties(read, {{"Data", {{vaBinary, bytes, 0}}}});
    ASSERT_EQ(read->PackedData()->Size(), 7);
    written = WriteDefinedProperties(read);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].Values[0].Text, bytes);
}
