// The control adapter's factory table: one row per kind of foreign control, the frame adapter
// and the speed-button handler.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnButtonWnd.h"
#include "skin/adapters/vnCheckBoxWnd.h"
#include "skin/adapters/vnComboWnd.h"
#include "skin/adapters/vnEditWnd.h"
#include "skin/adapters/vnGridWnd.h"
#include "skin/adapters/vnListViewWnd.h"
#include "skin/adapters/vnPanelWnd.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/adapters/vnSBWnd.h"
#include "skin/adapters/vnSpeedButtonHandler.h"
#include "skin/adapters/vnStatusBarWnd.h"
#include "skin/adapters/vnToolBarVCLWnd.h"
#include "skin/adapters/vnTreeViewWnd.h"
#include "skin/controls/vFrameAdapter.h"
#include "skin/engine/vCommonData.h"
#include "skin/forms/vnCtrlAdapter.h"

namespace {

// A row that makes the adapter from the control's window.
template <class Adapter>
TvnMainWnd* byHandle(TvnAdapterItem& item, TvSkinManager* manager) {
    return new Adapter(item.FControl->Handle(), item.FSkinData, manager, item.FSkinData->SkinSection, true);
}

// ---- Bars ----
// A scroll bar control is bound to its adapter, leaves the tab order and hands over its range.
TvnMainWnd* scrollBarRow(TvnAdapterItem& item, TvSkinManager* manager) {
    auto* adapter = new TvnSBWnd(item.FControl->Handle(), item.FSkinData, manager, item.FSkinData->SkinSection, true);
    if (auto* bar = dynamic_cast<TScrollBar*>(item.FControl)) {
        adapter->FScrollBar = bar;
        bar->SetTabStop(false);
        adapter->InitScrollData();
    }
    return adapter;
}

TvCommonData* frameAdapterRow(TCustomFrame* frame) { return NewObject<TvFrameAdapter>(frame)->SkinData(); }

TvnWndAdapterTable makeRows() {
    TvnWndAdapterTable rows{};
    rows[tpButton] = byHandle<TvnBtnWnd>;
    rows[tpBitBtn] = byHandle<TvnBitBtnWnd>;
    rows[tpCheckBox] = byHandle<TvnCheckBoxWnd>;
    rows[tpGroupBox] = byHandle<TvnGroupBoxWnd>;
    // Edits, memos, list boxes and scroll controls: their own painting with a skinned frame.
    rows[tpEdit] = byHandle<TvnEditWnd>;
    rows[tpScrollControl] = byHandle<TvnEditWnd>;
    rows[tpComboBox] = byHandle<TvnComboBoxWnd>;
    rows[tpGrid] = byHandle<TvnGridWnd>;
    rows[tpGridEh] = byHandle<TvnGridEhWnd>;
    rows[tpListView] = byHandle<TvnListViewWnd>;
    rows[tpTreeView] = byHandle<TvnTreeViewWnd>;
    rows[tpVirtualTree] = byHandle<TvnVirtualTreeViewWnd>;
    // A foreign combo control is adapted as the object it is.
    rows[tpwwEdit] = [](TvnAdapterItem& item, TvSkinManager* manager) -> TvnMainWnd* {
        return new TvnWWComboBoxWnd(item.FControl, item.FSkinData, manager, item.FSkinData->SkinSection, true);
    };
    rows[tpPageControl] = byHandle<TvnPageControlWnd>;
    rows[tpTabControl] = byHandle<TvnTabControlWnd>;
    rows[tpUpDownBtn] = byHandle<TvnSpinWnd>;
    rows[tpToolBar] = byHandle<TvnToolBarVCLWnd>;
    rows[tpStatusBar] = byHandle<TvnStatusBarWnd>;
    rows[tpScrollBar] = scrollBarRow;
    // Without a section of its own a panel takes the one its bevels choose.
    rows[tpPanel] = byHandle<TvnPanelWnd>;
    return rows;
}

}  // namespace

TvnWndAdapterTable WndAdapterFactories = makeRows();
TvnSpeedButtonRow SpeedButtonRow{
    [](TvnGraphItem& item, TvSkinManager* manager) -> TObject* {
        return new TvnSpeedButtonHandler(item.FControl, item.FSkinData, manager, item.FSkinData->SkinSection);
    },
    [](const TObject* handler) { return !static_cast<const TvnSpeedButtonHandler*>(handler)->FDetached; },
    // A button that may be gone is not given its procedure back.
    [](TObject* handler) { static_cast<TvnSpeedButtonHandler*>(handler)->FSpeedButton = nullptr; },
};
TvnFrameAdapterFactory FrameAdapterFactory = &frameAdapterRow;
