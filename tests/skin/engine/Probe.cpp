/*
 * Implements a test control that is skinned through the common data it owns. Messages go to
 * CommonWndProc first, and what that leaves is handled here or by TCustomControl. Painting renders
 * into the cache only while BackgroundDirty is set, then copies the cache to the window.
 */
#include "tests/skin/engine/Probe.h"

#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace testskin {

TProbe::TProbe(TComponent* owner, TWinControl* parent, const TRect& bounds, const String& section, int kind)
    : TCustomControl(owner), skinData_(std::make_unique<TvCommonData>(this, true)) {
    skinData_->CtrlKind = kind;
    SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    SetParent(parent);
    skinData_->SkinSection = section;
    // Called last, once the kind, bounds, parent and section are in place.
    skinData_->Loaded();
}

TProbe::~TProbe() {
    // The common data may still be asked while the window goes.
    DestroyHandle();
}

void TProbe::WndProc(TMessage& message) {
    const bool skinCommand = message.Msg == SM_SKINCMD && SM_SKINCMD != 0;
    if (skinCommand) {
        // Recorded before the common handling, which may end the message, so that commands it
        // consumes are logged too.
        Commands.push_back(HIWORD(message.WParam));
        if (Journal) Journal->emplace_back(Name(), HIWORD(message.WParam));
    }
    if (CommonWndProc(message, skinData_.get())) return;
    if (skinCommand) {
        // A container passes the skin broadcasts on to its own children.
        const WORD command = HIWORD(message.WParam);
        if (command == SCMD_NEWSKIN || command == SCMD_REMOVESKIN || command == SCMD_REFRESH) SkinBroadCast(this, message);
        return;
    }
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TCustomControl::WndProc(message);
}

void TProbe::PaintWindow(HDC dc) {
    TvCommonData* data = skinData_.get();
    // Nothing is drawn during an update; PaintSuspended notes that a paint is still owed.
    if (data->GetUpdating()) {
        data->PaintSuspended = true;
        return;
    }
    if (!data->Skinned()) {
        FillDC(dc, ClientRect(), Color());
        return;
    }
    if (data->BackgroundDirty) {
        InitCacheBmp(data);
        TvnBGInfo info;
        info.SourceX = Left();
        info.SourceY = Top();
        info.BgRect = ClientRect();
        GetBGInfo(&info, Parent(), false);
        // When the parent's background is unknown, the control's own cache bitmap serves as the
        // source.
        const TCacheInfo ci = info.BgKind == btUnknown ? MakeCacheInfo(data->CacheBitmap) : BGInfoToCI(&info);
        PaintItem(data, ci, true, ControlIsActive(data) ? 1 : 0, ClientRect(), TPoint(Left(), Top()), data->CacheBitmap,
                  false);
        data->BackgroundDirty = false;
        ++Paints;
    }
    CopyWinControlCache(this, data, ClientRect(), ClientRect(), dc, false);
}

}  // namespace testskin
