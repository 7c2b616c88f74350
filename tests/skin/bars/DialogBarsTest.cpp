// Track bars and raw tool bars inside a standard dialog that the dialog hook skins: the run-time
// provider's class table gives each the adapter and the section of its class and style.
//
// A class-library form's track bar is not among the kinds its control adapter takes, so a track
// bar is skinned only as the child of a skinned dialog; this is where it shows its section.

#include <gtest/gtest.h>

#include "platform/controls/ComCtl.h"
#include "platform/controls/TrackBar.h"
#include "skin/adapters/vnToolBarWnd.h"
#include "skin/adapters/vnTrackWnd.h"
#include "skin/forms/vnDials.h"
#include "tests/skin/bars/BarsFixture.h"
#include "tests/skin/support/DialogItems.h"

namespace barskin {
namespace {

constexpr TColor kBarColor = 0x00103050, kCheckBoxColor = 0x00503010;

class DialogBars : public BarsFixture {
protected:
    HWND dialog = nullptr;

    void SetUp() override {
        BarsFixture::SetUp();
        // The sections the class table names for raw tool bars.
        for (auto [name, colour] : {std::pair{"BAR", kBarColor}, std::pair{"CHECKBOX", kCheckBoxColor}}) {
            TvGeneralData s;
            s.SectionName = name;
            s.StateCount = 1;
            s.Color = s.HotColor = s.Props[0].Color = s.Props[1].Color = colour;
            skin->manager->SkinSections().push_back(s);
        }
        skin->manager->InitConstantIndexes();
        InitCommonControls();
        skin->manager->InstallHook();
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
        skin->manager->UnInstallHook();
        ClearMnuArray();
        BarsFixture::TearDown();
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
    static COLORREF at(HWND window, int x, int y) {
        testing_support::pumpMessages();
        return testing_support::windowPixel(window, POINT{x, y}) & 0x00FFFFFFu;
    }
};

TEST_F(DialogBars, TrackBarAndToolBarsTakeTheAdaptersAndSectionsOfTheirRows) {
    using testskin::DialogItem;
    const DWORD plainBar = CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER;
    dialog = testskin::ShowDialog(TRect{20, 20, 320, 220},
                                  {DialogItem(controls::TRACKBAR_CLASS, TBS_FIXEDLENGTH, TRect{10, 10, 210, 50}, 1),
                                   DialogItem(TOOLBARCLASSNAME, plainBar | TBSTYLE_WRAPABLE, TRect{10, 60, 210, 90}, 2),
                                   DialogItem(TOOLBARCLASSNAME, plainBar, TRect{10, 100, 210, 130}, 3)});
    ASSERT_NE(FindFormInList(dialog), nullptr) << "the hook skinned the dialog";

    auto* track = dynamic_cast<TvnTrackWnd*>(Ac_GetAdapterFromHwnd(item(1)));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->FSkinData->SkinSection, "TRACKBAR");
    auto* wrapable = dynamic_cast<TvnToolBarWnd*>(Ac_GetAdapterFromHwnd(item(2)));
    auto* plain = dynamic_cast<TvnToolBarWnd*>(Ac_GetAdapterFromHwnd(item(3)));
    ASSERT_NE(wrapable, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(wrapable->FSkinData->SkinSection, "BAR");
    EXPECT_EQ(plain->FSkinData->SkinSection, "CHECKBOX");

    // The track bar of 200 x 40 with a 23-pixel thumb: the host's thumb is 11 long from x 8 and
    // 23 across from y 4; the channel lies 8 in from both ends, 4 high from y 4 + (23 - 4) div 2
    // = 13. Above the thumb the section's colour, on the channel the channel image, on the thumb
    // the thumb image (23 long, so drawn as it is).
    SendMessage(item(1), TBM_SETTHUMBLENGTH, 23, 0);
    InvalidateRect(item(1), nullptr, TRUE);
    EXPECT_EQ(at(item(1), 100, 2), colorRef(kTrackColor));
    EXPECT_EQ(at(item(1), 100, 14), colorRef(kChannelPixel));
    EXPECT_EQ(at(item(1), 13, 10), colorRef(kThumbPixel[0]));
    // The empty tool bars show their sections.
    EXPECT_EQ(at(item(2), 190, 15), colorRef(kBarColor));
    EXPECT_EQ(at(item(3), 190, 15), colorRef(kCheckBoxColor));
}

}  // namespace
}  // namespace barskin
