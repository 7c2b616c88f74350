// A message box shown while a skin is active: the run-time provider gives its text static the
// static adapter by its class, and the text shows in the skin's font colour over the dialog's
// skinned background.

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "skin/adapters/vnStaticWnd.h"
#include "tests/skin/dialogs/DialogFixture.h"
#include "tests/skin/statics/StaticSkin.h"

namespace {

using namespace dialogtest;
using testing_support::windowPixel;

class StaticInDialog : public DialogSkinning {
protected:
    win::ScopedPlatformSettings settings;

    void SetUp() override {
        DialogSkinning::SetUp();
        settings->messageFontFace = "QuaymorTestFixed";
        // The statics' section: see-through, with its own font colour.
        TvGeneralData checkBox;
        checkBox.SectionName = "CHECKBOX";
        checkBox.StateCount = 1;
        checkBox.Transparency = checkBox.Props[0].Transparency = 100;
        checkBox.FontColor = checkBox.Props[0].FontColor = staticskin::kTextColor;
        manager()->SkinSections().push_back(checkBox);
        manager()->InitConstantIndexes();
    }
};

TEST_F(StaticInDialog, MessageBoxTextIsWrittenOverTheSkinnedBackground) {
    controls::ScopedMessageBoxes shown(controls::MessageBoxMode::Shown);
    HWND text = nullptr;
    bool adapted = false;
    std::vector<COLORREF> seen;
    // The box's text "ab" stands in cells 0 and 1 of the message font (5 wide); row 4 crosses
    // the glyphs, column 4 lies between them, column 10 past the text.
    struct Sample {
        const char* what;
        POINT at;
        COLORREF expected;
    };
    const Sample samples[] = {
        {"the first glyph", POINT{2, 4}, rgbOf(staticskin::kTextColor)},
        {"the second glyph", POINT{7, 4}, rgbOf(staticskin::kTextColor)},
        {"between the glyphs: the dialog's colour", POINT{4, 4}, rgbOf(testskin::kDialogColor)},
        {"past the text", POINT{10, 4}, rgbOf(testskin::kDialogColor)},
    };
    const int answer = ShowMessageBox("ab", [&](HWND box) {
        text = FindWindowEx(box, nullptr, "Static", nullptr);
        if (!text) return;
        TvnProvider* provider = providerOf(box);
        adapted = provider && dynamic_cast<TvnStaticWnd*>(provider->FindCtrlInList(text)) != nullptr;
        for (const Sample& s : samples) seen.push_back(windowPixel(text, s.at) & 0xFFFFFFu);
    });
    EXPECT_EQ(answer, IDOK);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(adapted);
    ASSERT_EQ(seen.size(), std::size(samples));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], samples[i].expected) << samples[i].what << std::hex << " got 0x" << seen[i];
}

}  // namespace
