// One skinned form holding plain class-library controls named in the manager's class-name
// lists: each gets the adapter of its kind and shows its skin section's colour at a chosen
// pixel; a report view's header column turns hot under the mouse.
#include <gtest/gtest.h>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnComboWnd.h"
#include "skin/adapters/vnListViewWnd.h"
#include "tests/skin/dialogs/DialogsFixture.h"
#include "tests/skin/dialogs/FormSkin.h"
#include "tests/support/ScreenCapture.h"

namespace {

using namespace dialogtest;
using namespace testskin;
using testing_support::screenPixel;
using testing_support::windowPixel;

class SkinnedForm : public ControlAdapting {
protected:
    std::unique_ptr<FrameSkin> makeSkin() override { return std::make_unique<FormSkin>(); }
    template <class Adapter = TvnMainWnd>
    Adapter* adapterOf(TWinControl* control) {
        const int index = adapter()->IndexOf(control);
        return index < 0 ? nullptr : dynamic_cast<Adapter*>(adapter()->GetItem(index)->FWndAdapter);
    }
};

TEST_F(SkinnedForm, EveryListedControlShowsItsSectionAndTheHeaderTurnsHot) {
    prepare();
    form->SetBounds(40, 40, 620, 420);
    const struct {
        int kind;
        const char* className;
    } listed[] = {{tpComboBox, "TComboBox"},     {tpListView, "TListView"}, {tpTreeView, "TTreeView"},
                  {tpPageControl, "TPageControl"}, {tpToolBar, "TToolBar"},   {tpStatusBar, "TStatusBar"},
                  {tpSpeedButton, "TSpeedButton"}, {tpScrollBar, "TScrollBar"}, {tpUpDownBtn, "TUpDown"}};
    for (const auto& l : listed) names(l.kind, l.className);
    auto* combo = add<TComboBox>(10, 10, 150, 22);
    auto* list = add<TListView>(10, 40, 200, 120);
    list->SetViewStyle(vsReport);
    for (int width : {60, 50}) list->Columns()->Add()->SetWidth(width);
    auto* tree = add<TTreeView>(220, 40, 150, 120);
    auto* pages = add<TPageControl>(380, 40, 200, 120);
    auto* sheet = new TTabSheet(form.get());
    sheet->SetCaption("Page");
    sheet->SetPageControl(pages);
    auto* tools = add<TToolBar>(10, 170, 200, 30);
    tools->SetAlign(alNone);
    tools->SetBounds(10, 170, 200, 30);
    auto* status = add<TStatusBar>(0, 0, 100, 20);
    auto* speed = new TSpeedButton(form.get());
    speed->SetBounds(220, 170, 30, 25);
    speed->SetParent(form.get());
    auto* bar = add<TScrollBar>(260, 170, 150, 17);
    auto* spin = add<TUpDown>(420, 170, 17, 30);
    auto* track = add<TTrackBar>(450, 170, 120, 30);
    showSkinned();
    ASSERT_NE(adapter(), nullptr);

    for (TWinControl* control : std::initializer_list<TWinControl*>{combo, list, tree, pages, tools, status, bar, spin})
        EXPECT_NE(adapterOf(control), nullptr) << control->ClassName();
    // No kind of the control adapter's table takes a track bar: it keeps its own look. Track bars
    // are skinned as children of skinned dialogs (DialogBars in the bar tests).
    EXPECT_EQ(adapterOf(track), nullptr);

    struct Sample {
        const char* what;
        COLORREF seen;
        COLORREF expected;
    };
    auto* comboAdapter = adapterOf<TvnComboBoxWnd>(combo);
    ASSERT_NE(comboAdapter, nullptr);
    const TRect button = comboAdapter->ButtonRect();
    RECT statusRect;
    GetClientRect(status->Handle(), &statusRect);
    RECT speedOnScreen;
    {
        POINT topLeft{220, 170};
        ClientToScreen(form->Handle(), &topLeft);
        speedOnScreen = RECT{topLeft.X, topLeft.Y, topLeft.X + 30, topLeft.Y + 25};
    }
    HWND header = FindWindowEx(list->Handle(), nullptr, "SysHeader32", nullptr);
    ASSERT_NE(header, nullptr);
    const Sample samples[] = {
        // The drop button's top-left, inside its plain section (its glyph lies in the middle).
        {"combo box button", windowPixel(combo->Handle(), POINT{button.Left + 2, button.Top + 2}), rgbOf(kComboButtonColor)},
        // The first header column, right of its (empty) text.
        {"list view header", windowPixel(header, POINT{40, 4}), rgbOf(kColumnColor)},
        // An empty tree erases with the edit section's colour.
        {"tree view", windowPixel(tree->Handle(), POINT{100, 80}), rgbOf(kEditColor)},
        // The tool bar's empty end.
        {"tool bar", windowPixel(tools->Handle(), POINT{190, 15}), rgbOf(kToolBarColor)},
        {"status bar", windowPixel(status->Handle(), POINT{statusRect.Right / 2, statusRect.Bottom / 2}),
         rgbOf(kStatusBarColor)},
        // The speed button is painted on the form at its place.
        {"speed button", screenPixel(POINT{speedOnScreen.Left + 4, speedOnScreen.Top + 4}), rgbOf(kSpeedButtonColor)},
        // The bar's track after the thumb, left of the right arrow (16 wide).
        {"scroll bar", windowPixel(bar->Handle(), POINT{150 - 16 - 4, 8}), rgbOf(kBarTrackAfter)},
        // The up-down's upper button: the skin has no small speed-button section, so "BUTTON".
        {"up-down", windowPixel(spin->Handle(), POINT{3, 3}), rgbOf(kNormalColor)},
        // The page's body, drawn in the page control's own section under its tabs.
        {"page control", windowPixel(sheet->Handle(), POINT{20, 20}), rgbOf(kPageControlColor)},
    };
    for (const Sample& s : samples) EXPECT_EQ(s.seen, s.expected) << s.what << std::hex << " got 0x" << s.seen;

    // Hovering the first column makes it hot.
    POINT over{30, 4};
    ClientToScreen(header, &over);
    SendMessage(header, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(over.X), static_cast<WORD>(over.Y)));
    EXPECT_EQ(windowPixel(header, POINT{40, 4}), rgbOf(kColumnHotColor));
}

}  // namespace
