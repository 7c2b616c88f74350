// The control adapter's factory table: one row per kind of foreign control, the frame adapter
// and the speed-button handler.
#include "skin/adapters/vnPanelWnd.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vCommonData.h"
#include "skin/forms/vnCtrlAdapter.h"

namespace {

// A row that makes the adapter from the control's window.
template <class Adapter>
TvnMainWnd* byHandle(TvnAdapterItem& item, TvSkinManager* manager) {
    return new Adapter(item.FControl->Handle(), item.FSkinData, manager, item.FSkinData->SkinSection, true);
}

TvnWndAdapterTable makeRows() {
    TvnWndAdapterTable rows{};
    // Without a section of its own a panel takes the one its bevels choose.
    rows[tpPanel] = &byHandle<TvnPanelWnd>;
    return rows;
}

}  // namespace

TvnWndAdapterTable WndAdapterFactories = makeRows();
TvnFrameAdapterFactory FrameAdapterFactory = nullptr;
TvnSpeedButtonRow SpeedButtonRow;
