// The class table of a skinned dialog's child windows: which adapter a window of each class and
// style gets. A row without an adapter leaves the window as the system draws it.
#include "skin/forms/vnDials.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/win/WinCtrls.h"
#include "skin/adapters/vnButtonWnd.h"
#include "skin/adapters/vnCheckBoxWnd.h"
#include "skin/adapters/vnComboWnd.h"
#include "skin/adapters/vnEditWnd.h"
#include "skin/adapters/vnListViewWnd.h"
#include "skin/adapters/vnPanelWnd.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/adapters/vnStaticWnd.h"
#include "skin/adapters/vnToolBarWnd.h"
#include "skin/adapters/vnTrackWnd.h"
#include "skin/adapters/vnTreeViewWnd.h"
#include "skin/engine/vSkinManager.h"

namespace {

// A row that makes the adapter for the window with its own skin data.
template <class Adapter>
TvnMainWnd* byHandle(TvnProvider&, HWND window, TvSkinManager* manager, const String& section, bool repaint) {
    return new Adapter(window, nullptr, manager, section, repaint);
}

DWORD staticType(DWORD style) { return style & 0x1F; }
// Icons, bitmaps and etched frames (the simple static aside).
bool staticPicture(DWORD style) {
    return ((style & 3) == 3 || (style & 0xE) == 0xE) && staticType(style) != SS_SIMPLE;
}
bool staticEdge(HWND, DWORD style, DWORD exStyle) { return staticPicture(style) && (exStyle & WS_EX_STATICEDGE); }
bool staticIcon(HWND, DWORD style, DWORD exStyle) { return staticPicture(style) && !(exStyle & WS_EX_STATICEDGE); }
// Owner-drawn statics, and the black and grey frames.
bool staticLeftAlone(HWND, DWORD style, DWORD) {
    return (style & 0xD) == 0xD || staticType(style) == 5 || staticType(style) == 6;
}
bool visibleWindow(HWND window, DWORD, DWORD) { return IsWindowVisible(window) != FALSE; }
// By the button type (style and 15): 7 and 15 group boxes; 2 to 6 and 9 to 14 check boxes.
bool groupBox(HWND, DWORD style, DWORD) { return (style & 7) == 7; }
bool checkBoxByLowBits(HWND, DWORD style, DWORD) { return (style & 3) == 3 || (style & 2) == 2 || (style & 5) == 5; }
bool checkBoxByOtherBits(HWND, DWORD style, DWORD) { return (style & 9) == 9 || (style & 4) == 4; }
bool sizeGrip(HWND, DWORD style, DWORD) { return (style & SBS_SIZEGRIP) != 0; }
bool notOwnerDrawnTabs(HWND, DWORD style, DWORD) { return !(style & 0x2000); }
bool wrapableToolBar(HWND, DWORD style, DWORD) { return (style & 0x200) != 0; }

// A dialog's up-down leaves its two leftmost columns to the buddy's edge.
TvnMainWnd* dialogSpin(TvnProvider&, HWND window, TvSkinManager* manager, const String& section, bool repaint) {
    auto* adapter = new TvnSpinWnd(window, nullptr, manager, section, repaint);
    adapter->FLeftGap = 2;
    return adapter;
}

// An application's panel on a dialog: its labels take the skin's font colour over the skinned
// background, its windowed children are adapted, and it takes the skin's global colour.
TvnMainWnd* dialogPanel(TvnProvider& provider, HWND window, TvSkinManager* manager, const String& section, bool repaint) {
    auto* adapter = new TvnPanelWnd(window, nullptr, manager, section, repaint);
    TWinControl* panel = TWinControl::FindControl(window);
    adapter->SetOwnerControl(panel);
    if (!panel) return adapter;
    for (int i = 0; i < panel->ControlCount(); ++i) {
        TControl* child = panel->Controls(i);
        if (auto* label = dynamic_cast<TCustomLabel*>(child)) {
            if (manager) label->Font()->SetColor(manager->GetGlobalFontColor());
            label->SetTransparent(true);
        } else if (auto* control = dynamic_cast<TWinControl*>(child)) {
            provider.AddControl(control->Handle());
        }
    }
    if (manager) panel->SetColor(manager->GetGlobalColor());
    return adapter;
}

// A panel that paints nothing itself: it shows no text and its picture is drawn anew.
TvnMainWnd* silentPanel(TvnProvider&, HWND window, TvSkinManager* manager, const String& section, bool repaint) {
    auto* adapter = new TvnPanelWnd(window, nullptr, manager, section, repaint);
    TWinControl* panel = TWinControl::FindControl(window);
    adapter->SetOwnerControl(panel);
    if (panel) panel->SetCaption("");
    if (adapter->FSkinData) adapter->FSkinData->BackgroundDirty = true;
    return adapter;
}

}  // namespace

std::vector<TvnDialogControlRow> DialogControlRows = {
    {"static", staticEdge, "EDIT", byHandle<TvnEdgeWnd>, false},
    {"static", staticIcon, "CHECKBOX", byHandle<TvnIconWnd>, false},
    {"static", staticLeftAlone, nullptr, nullptr, false},
    {"static", nullptr, "CHECKBOX", byHandle<TvnStaticWnd>, false},
    {"#32770", nullptr, "CHECKBOX", byHandle<TvnTransPanelWnd>, false},
    {"tpanel", nullptr, "CHECKBOX", dialogPanel, false},
    {"tsilentpaintpanel", nullptr, "GROUPBOX", silentPanel, false},
    {"edit", visibleWindow, "EDIT", byHandle<TvnEditWnd>, true},
    {"button", groupBox, "GROUPBOX", byHandle<TvnGroupBoxWnd>, false},
    {"button", checkBoxByLowBits, "CHECKBOX", byHandle<TvnCheckBoxWnd>, false},
    {"button", checkBoxByOtherBits, "CHECKBOX", byHandle<TvnCheckBoxWnd>, false},
    {"button", nullptr, "BUTTON", byHandle<TvnBtnWnd>, false},
    {"combobox", nullptr, "COMBOBOX", byHandle<TvnComboBoxWnd>, true},
    {"combolbox", nullptr, "COMBOBOX", byHandle<TvnEditWnd>, false},
    {"comboboxex32", nullptr, "COMBOBOX", byHandle<TvnComboBoxWnd>, false},
    {"scrollbar", sizeGrip, "CHECKBOX", byHandle<TvnSizerWnd>, false},
    {"systabcontrol32", notOwnerDrawnTabs, "PAGECONTROL", byHandle<TvnTabControlWnd>, false},
    {"syslistview32", nullptr, "EDIT", byHandle<TvnListViewWnd>, false},
    {"msctls_updown32", nullptr, "SPEEDBUTTON_SMALL", dialogSpin, false},
    {"msctls_trackbar32", nullptr, "TRACKBAR", byHandle<TvnTrackWnd>, false},
    {"listbox", nullptr, "EDIT", byHandle<TvnEditWnd>, false},
    {"link window", nullptr, "CHECKBOX", byHandle<TvnLinkWnd>, false},
    {"syslink", nullptr, "CHECKBOX", byHandle<TvnLinkWnd>, false},
    {"toolbarwindow32", wrapableToolBar, "BAR", byHandle<TvnToolBarWnd>, false},
    {"toolbarwindow32", nullptr, "CHECKBOX", byHandle<TvnToolBarWnd>, false},
    {"systreeview32", nullptr, "EDIT", byHandle<TvnTreeViewWnd>, false},
    {"shbrowseforfolder", nullptr, "CHECKBOX", byHandle<TvnTransPanelWnd>, false},
};
