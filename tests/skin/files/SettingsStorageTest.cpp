// Settings in INI files, in INI text held in string lists and in the registry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/vcl/Forms.h"
#include "skin/engine/vStoreUtils.h"
#include "tests/skin/files/TempFolder.h"
#include "tests/support/DesktopFixture.h"

using namespace filetest;

namespace {

// The caller owns the list; the functions under test get only the raw pointer, so the result must
// be kept in a variable for as long as they use it.
std::unique_ptr<TStringList> stringList(std::initializer_list<const char*> texts) {
    auto list = std::make_unique<TStringList>();
    for (const char* t : texts) list->Add(t);
    return list;
}

}  // namespace

TEST(SettingsStorage, StringListsTakeACountAndNumberedItems) {
    TempFolder folder("ini");
    const String file = folder / "settings.ini";
    // The empty middle item must survive: it is written as "LItem1=" and comes back because
    // reading goes by the count and does not stop at the first empty value.
    auto list = stringList({"a", "", "c"});
    WriteIniStrings("Lists", "L", file, list.get());
    const String text = readText(file);
    for (const char* line : {"LCount=3", "LItem0=a", "LItem1=", "LItem2=c"})
        EXPECT_NE(text.find(line), String::npos) << line;
    // The entry "old" must vanish: once a count is found, the list is replaced and not extended.
    auto back = stringList({"old"});
    ReadIniStrings(back.get(), "Lists", "L", file);
    EXPECT_EQ(back->ToVector(), (std::vector<String>{"a", "", "c"}));

    // Without a count the list stays as it was.
    auto untouched = stringList({"x"});
    ReadIniStrings(untouched.get(), "Other", "L", file);
    EXPECT_EQ(untouched->ToVector(), (std::vector<String>{"x"}));
}

TEST(SettingsStorage, IntegersFallBackOrReadMinusOne) {
    TempFolder folder("ini");
    const String file = folder / "settings.ini";
    WriteIniStr("S", "Good", "42", file);
    WriteIniStr("S", "Hex", "$10", file);
    WriteIniStr("S", "Empty", "", file);
    WriteIniStr("S", "Bad", "12px", file);
    EXPECT_EQ(ReadIniString("S", "Good", file), "42");
    EXPECT_EQ(ReadIniString("S", "Missing", file), "");
    // "$10" is read as hexadecimal, 16. An empty or missing value gives the default 7, but text
    // that is no number gives -1 and not the default.
    const struct {
        const char* ident;
        std::int32_t expected;
    } cases[] = {{"Good", 42}, {"Hex", 16}, {"Empty", 7}, {"Missing", 7}, {"Bad", -1}};
    // Opened after the writes, since it works on a copy of the file held in memory.
    TMemIniFile ini(file);
    for (const auto& c : cases) {
        EXPECT_EQ(ReadIniInteger("S", c.ident, 7, file), c.expected) << c.ident;
        EXPECT_EQ(ReadIniInteger("S", c.ident, 7, &ini), c.expected) << c.ident;
    }
    // Without an INI object the answer is 0, not the default 7. The cast selects the overload that
    // takes an object.
    EXPECT_EQ(ReadIniInteger("S", "Good", 7, static_cast<TMemIniFile*>(nullptr)), 0);
}

TEST(SettingsStorage, FontsStoreSevenKeysAndReadingOnlyAddsStyles) {
    TempFolder folder("ini");
    TMemIniFile ini(folder / "font.ini");
    TFont font;
    font.SetName("Tahoma");
    font.SetSize(11);
    // As a signed 32-bit number this is 0xFF00000F - 2^32 = 4278190095 - 4294967296 = -16777201,
    // the text expected in the file.
    font.SetColor(static_cast<TColor>(0xFF00000F));  // a system colour: negative as an integer
    font.SetStyle(TFontStyles{fsBold, fsUnderline});
    WriteIniFont("F", "Title", &font, &ini);
    const struct {
        const char* key;
        const char* value;
    } keys[] = {{"Title_Color", "-16777201"}, {"Title_Name", "Tahoma"}, {"Title_Size", "11"}, {"Title_Bold", "1"},
                {"Title_Italic", "0"}, {"Title_Underline", "1"}, {"Title_StrikeOut", "0"}};
    // The fallback "?" is none of the expected values, so a key that was not written shows up as a
    // mismatch.
    for (const auto& k : keys) EXPECT_EQ(ini.ReadString("F", k.key, "?"), k.value) << k.key;

    TFont read;
    // Italic is set beforehand while the file holds "Title_Italic" as 0. It stays on after
    // reading, so a stored 0 does not clear a style; the result is the union of both.
    read.SetStyle(TFontStyles{fsItalic});
    ReadIniFont("F", "Title", &read, &ini);
    EXPECT_EQ(read.Name(), "Tahoma");
    EXPECT_EQ(read.Size(), 11);
    EXPECT_EQ(read.Color(), static_cast<TColor>(0xFF00000F));
    EXPECT_EQ(read.Style(), (TFontStyles{fsBold, fsItalic, fsUnderline}));

    // Without keys: colour 0 and size 8; the empty name leaves the face, which a font never lacks.
    TFont defaults;
    defaults.SetName("Verdana");
    defaults.SetStyle(TFontStyles{fsStrikeOut});
    ReadIniFont("F", "None", &defaults, &ini);
    EXPECT_EQ(defaults.Color(), 0);
    EXPECT_EQ(defaults.Name(), "Verdana");
    EXPECT_EQ(defaults.Size(), 8);
    EXPECT_EQ(defaults.Style(), TFontStyles{fsStrikeOut});
}

// ReadSection takes the lines after the header up to an empty line or the next header, so "c=3" is
// not part of "colors". It clears the target first, and its header search minds the case: "COLORS"
// finds nothing and leaves the target empty.
TEST(SettingsStorage, IniTextInStringLists) {
    auto source = stringList({"[colors]", "a=1", "b=2", "", "c=3", "[next]", "d=4"});
    auto section = stringList({"stale"});
    ReadSection(source.get(), section.get(), "colors");
    EXPECT_EQ(section->ToVector(), (std::vector<String>{"a=1", "b=2"}));
    ReadSection(source.get(), section.get(), "next");
    EXPECT_EQ(section->ToVector(), (std::vector<String>{"d=4"}));
    ReadSection(source.get(), section.get(), "COLORS");
    EXPECT_EQ(section->Count(), 0);

    // ReadValue upper-cases the section name it is given, so "colors" finds "[COLORS]".
    auto upper = stringList({"[COLORS]", "Key = Value", "Other=x", "[MORE]", "Late=y"});
    // The blank before the equals sign does not stop "Key" from matching, while the blank after it
    // stays in the value.
    EXPECT_EQ(ReadValue(upper.get(), "colors", "Key"), " Value");
    // The key search runs past the next header.
    EXPECT_EQ(ReadValue(upper.get(), "colors", "Late"), "y");
    EXPECT_EQ(ReadValue(upper.get(), "colors", "Missing"), "");
    // A header written in lower case is not the upper-cased name.
    EXPECT_EQ(ReadValue(source.get(), "colors", "a"), "");
}

namespace {

// Points the registry's folder variable at a fresh temporary folder for each test and puts the
// former setting back afterwards.
class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("QUAYMOR_REGISTRY_DIR");
        // Kept apart from the text, because a variable that is set but empty has to be restored as
        // such and not removed.
        hadOld_ = old != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid after the
        // setenv below.
        if (hadOld_) old_ = old;
        setenv("QUAYMOR_REGISTRY_DIR", folder_.str().c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) setenv("QUAYMOR_REGISTRY_DIR", old_.c_str(), 1);
        else unsetenv("QUAYMOR_REGISTRY_DIR");
    }
    // A member, so it is destroyed only after TearDown has turned the variable away from it.
    TempFolder folder_{"registry"};
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace

TEST_F(RegistryStore, ValuesUnderSectionKeys) {
    const String section = "Software\\Quaymor\\Skin";
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, section, "Name"), "");
    WriteRegString(HKEY_CURRENT_USER, section, "Name", "Test");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, section, "Name"), "Test");
    // This call takes no root key. The value is read back through a TRegistry left at its default
    // root, which is HKEY_CURRENT_USER.
    WriteRegInteger(section, "Hue", 120);
    TRegistry registry;
    // With false the key is not created, so opening succeeds only if the write above made it.
    ASSERT_TRUE(registry.OpenKey(section, false));
    EXPECT_EQ(registry.ReadInteger("Hue"), 120);
    registry.CloseKey();
    DeleteRegParam(HKEY_CURRENT_USER, section, "Name");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, section, "Name"), "");
    // Deleting under a missing key must pass quietly and must not create that key, which the next
    // line checks.
    DeleteRegParam(HKEY_CURRENT_USER, "Software\\Missing", "Name");
    EXPECT_FALSE(TRegistry().KeyExists("Software\\Missing"));
}

namespace {

class PlacementTest : public testing_support::DesktopFixture {
protected:
    void TearDown() override {
        // The form has to go before the base class takes the desktop down.
        form->Free();
        DesktopFixture::TearDown();
    }
    // The form is built with the fixture object, before SetUp runs. Its name matters: it is the
    // section under which the placement is stored.
    TForm* form = [] {
        auto* f = NewObject<TForm>(Application);
        f->SetName("PlacedForm");
        f->SetBounds(30, 40, 300, 200);
        return f;
    }();
    TempFolder folder{"placement"};
};

}  // namespace

TEST_F(PlacementTest, SavedInNormalStateAndRestoredByState) {
    const String file = folder / "forms.ini";
    SaveFormPlacement(form, file);
    EXPECT_EQ(ReadIniString("PlacedForm", "Left", file), "30");
    EXPECT_EQ(ReadIniString("PlacedForm", "Height", file), "200");
    EXPECT_EQ(ReadIniString("PlacedForm", "State", file), "0");

    // Moves the form away first, so that the restored bounds can only come from the file.
    form->SetBounds(0, 0, 100, 100);
    RestoreFormPlacement(form, file);
    // The file holds width and height but TRect holds edges: 30 + 300 = 330 and 40 + 200 = 240.
    EXPECT_EQ(form->BoundsRect(), (TRect{30, 40, 330, 240}));

    // State 7 is no state: nothing changes.
    WriteIniStr("PlacedForm", "State", "7", file);
    form->SetBounds(1, 2, 50, 60);
    RestoreFormPlacement(form, file);
    EXPECT_EQ(form->BoundsRect(), (TRect{1, 2, 51, 62}));
    EXPECT_EQ(form->WindowState(), wsNormal);

    // State 2 maximises and leaves the stored position alone.
    WriteIniStr("PlacedForm", "State", "2", file);
    WriteIniStr("PlacedForm", "Left", "500", file);
    RestoreFormPlacement(form, file);
    EXPECT_EQ(form->WindowState(), wsMaximized);
    // The 500 written above is ignored, as a maximised form does not take its position from the
    // file.
    EXPECT_NE(form->Left(), 500);

    // A maximised form stores only its state.
    const String second = folder / "second.ini";
    // Relies on the form still being maximised from the step before. A new file is used because
    // the first one already holds a "Left".
    SaveFormPlacement(form, second);
    EXPECT_EQ(ReadIniString("PlacedForm", "State", second), "2");
    EXPECT_EQ(ReadIniString("PlacedForm", "Left", second), "");
}
