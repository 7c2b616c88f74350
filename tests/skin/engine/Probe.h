#pragma once
// Skinned test controls: each owns common data, hands every message to the common handling first
// (as the skinned controls do), passes skin broadcasts on to its children, repaints when the parent
// it waited for has finished, and paints with the common paint cycle: its section for its state
// over its parent's background into the cache, then the cache to the window (after which its own
// waiting children are told). Each keeps the skin commands it received, in order.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/support/FreeObject.h"

namespace testskin {

template <class Base>
class TProbeOf : public Base {
public:
    // `kind` is the control-kind code (51 a panel, 32 a check box, 3 an edit).
    TProbeOf(TComponent* owner, TWinControl* parent, const TRect& bounds, const String& section, int kind = 32)
        : Base(owner), skinData_(std::make_unique<TvCtrlSkinData>(this, true)) {
        skinData_->CtrlKind = kind;
        skinData_->SkinSection = section;
        this->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        this->SetParent(parent);
        skinData_->Loaded();
    }
    ~TProbeOf() override { this->DestroyHandle(); }

    TvCtrlSkinData* SkinData() const { return skinData_.get(); }
    std::vector<WORD> Commands;  // the skin commands that reached the control
    // Shared by several controls: each skin command as (control name, command), in arrival order.
    std::vector<std::pair<String, WORD>>* Journal = nullptr;
    int Paints = 0;  // caches rendered

    void WndProc(TMessage& message) override {
        const bool skinCommand = message.Msg == SM_SKINCMD && SM_SKINCMD != 0;
        if (skinCommand) {
            Commands.push_back(HIWORD(message.WParam));
            if (Journal) Journal->emplace_back(this->Name(), HIWORD(message.WParam));
        }
        TvCommonData* data = skinData_.get();
        if (CommonWndProc(message, data)) return;
        if (skinCommand) {
            switch (HIWORD(message.WParam)) {
                case SCMD_NEWSKIN:
                case SCMD_REMOVESKIN:
                case SCMD_REFRESH:
                    SkinBroadCast(this, message);
                    break;
                case SCMD_PARENTUPDATED:
                    if (data->PaintSuspended) {
                        data->PaintSuspended = false;
                        this->Invalidate();
                    }
                    break;
                default:
                    break;
            }
            return;
        }
        if (message.Msg == WM_ERASEBKGND && data->Skinned()) {
            message.Result = 1;
            return;
        }
        Base::WndProc(message);
    }

protected:
    void PaintWindow(HDC dc) override {
        TvCommonData* data = skinData_.get();
        if (!data->Skinned()) {
            Base::PaintWindow(dc);
            return;
        }
        if (data->GetUpdating()) {
            data->PaintSuspended = true;
            return;
        }
        if (data->BackgroundDirty) {
            InitCacheBmp(data);
            TvnBGInfo info;
            info.SourceX = this->Left();
            info.SourceY = this->Top();
            info.BgRect = this->ClientRect();
            GetBGInfo(&info, this->Parent(), false);
            const TCacheInfo ci = info.BgKind == btUnknown ? MakeCacheInfo(data->CacheBitmap) : BGInfoToCI(&info);
            PaintItem(data, ci, true, ControlIsActive(data) ? 1 : 0, this->ClientRect(),
                      TPoint(this->Left(), this->Top()), data->CacheBitmap, false);
            data->BackgroundDirty = false;
            ++Paints;
        }
        CopyWinControlCache(this, data, this->ClientRect(), this->ClientRect(), dc, false);
        SetParentUpdated(this);
    }

private:
    std::unique_ptr<TvCtrlSkinData> skinData_;
};

using TProbe = TProbeOf<TCustomControl>;
using TPanelProbe = TProbeOf<TPanel>;
using TEditProbe = TProbeOf<TEdit>;

// Whether `command` is among the skin commands a probe received (its Commands).
inline bool received(const std::vector<WORD>& commands, WORD command) {
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

}  // namespace testskin
