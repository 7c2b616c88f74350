// Class-library panels on a skinned system dialog: a panel is painted from the skin with its
// labels in the skin's font colour and takes the skin's global colour; a panel that paints nothing
// itself loses its text.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnPanelWnd.h"
#include "tests/skin/dialogs/DialogFixture.h"
#include "tests/skin/support/FreeObject.h"

namespace {

using namespace dialogtest;
using namespace testskin;
using testing_support::windowPixel;

// A panel class of an application that draws its content elsewhere.
class TSilentPaintPanel : public TPanel {
public:
    using TPanel::TPanel;
};

constexpr TColor kPanelSectionColor = 0x00123456;

class DialogPanels : public DialogSkinning {
protected:
    HWND dialog = nullptr;

    void SetUp() override {
        DialogSkinning::SetUp();
        // Panels on dialogs are drawn from "CHECKBOX": one plain colour.
        TvGeneralData section;
        section.SectionName = "CHECKBOX";
        section.StateCount = 1;
        section.Color = section.Props[0].Color = kPanelSectionColor;
        manager()->SkinSections().push_back(section);
        manager()->InitConstantIndexes();
    }
    // A hidden dialog of 200 x 120 client pixels; shown later, so that its first paint walks the
    // children the test put on it.
    HWND make() { return dialog = MakeDialog(kDialogStyle); }
    template <class Panel>
    Panel* placePanel(Owned<Panel>& panel) {
        panel.reset(new Panel(nullptr));
        panel->SetParentWindow(dialog);
        panel->SetBounds(10, 10, 120, 80);
        panel->SetCaption("Text");
        return panel.get();
    }
    void show() {
        ShowWindow(dialog, SW_SHOW);
        testing_support::pumpMessages();
    }
    static TvnPanelWnd* adapterOfWindow(HWND window) {
        return dynamic_cast<TvnPanelWnd*>(static_cast<TObject*>(GetProp(window, "ACSBSC")));
    }
};

TEST_F(DialogPanels, APanelIsPaintedFromTheSkinWithItsLabelsInTheSkinsFontColour) {
    make();
    Owned<TPanel> panel;
    placePanel(panel);
    panel->SetCaption("");
    auto* label = new TLabel(panel.get());
    label->SetParent(panel.get());
    label->SetBounds(4, 4, 40, 16);
    label->SetCaption("L");
    show();
    TvnPanelWnd* adapter = adapterOfWindow(panel->Handle());
    ASSERT_NE(adapter, nullptr);
    // The adapter paints from the panel it found for the window.
    EXPECT_EQ(adapter->FHostPanel, panel.get());
    EXPECT_EQ(adapter->FSkinData->SkinSection, "CHECKBOX");
    EXPECT_EQ(label->Font()->Color(), kGlobalFontColor);
    EXPECT_TRUE(label->Transparent());
    EXPECT_EQ(panel->Color(), manager()->GetGlobalColor());
    // The panel's middle, where neither label nor caption lies: the section's colour.
    panel->Invalidate();
    testing_support::pumpMessages();
    EXPECT_EQ(windowPixel(panel->Handle(), POINT{90, 60}), rgbOf(kPanelSectionColor));
    DestroyWindow(dialog);
    testing_support::pumpMessages();
}

TEST_F(DialogPanels, ASilentPaintPanelLosesItsTextAndIsDrawnFromTheGroupBoxSection) {
    make();
    Owned<TSilentPaintPanel> panel;
    placePanel(panel);
    show();
    TvnPanelWnd* adapter = adapterOfWindow(panel->Handle());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->FHostPanel, panel.get());
    EXPECT_EQ(adapter->FSkinData->SkinSection, "GROUPBOX");
    EXPECT_EQ(panel->Caption(), "");
    DestroyWindow(dialog);
    testing_support::pumpMessages();
}

}  // namespace
