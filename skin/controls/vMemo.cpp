#include "skin/controls/vMemo.h"

#include "platform/vcl/Forms.h"
#include "skin/adapters/vnEditWnd.h"
#include "skin/controls/vEdit.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"

namespace {

constexpr int kMemoKind = 7;

}  // namespace

TvMemo::TvMemo(TComponent* owner) : TMemo(owner), skinData_(new TvCtrlSkinData(this, false)), boundLabel_(nullptr) {
    TControlStyle style = ControlStyle();
    style -= csOpaque;
    SetControlStyle(style);
    skinData_->CtrlKind = kMemoKind;
    skinData_->HostControl = this;
    if (skinData_->SkinSection.empty()) skinData_->SkinSection = "EDIT";
    disabledKind_ = dkBlended;
    boundLabel_ = new TvBoundLabel(skinData_);
}

TvMemo::~TvMemo() {
    delete scrollAdapter_;
    scrollAdapter_ = nullptr;
    delete retiredAdapter_;
    retiredAdapter_ = nullptr;
    delete boundLabel_;
    boundLabel_ = nullptr;
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
}

void TvMemo::AfterConstruction() {
    TMemo::AfterConstruction();
    skinData_->Loaded();
}

void TvMemo::Loaded() {
    TMemo::Loaded();
    skinData_->Loaded();
    refreshAdapter();
}

void TvMemo::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    skinData_->Invalidate();
}

void TvMemo::refreshAdapter() {
    delete retiredAdapter_;
    retiredAdapter_ = nullptr;
    RefreshEditScrolls(skinData_, scrollAdapter_);
}

void TvMemo::removeAdapter() {
    if (!scrollAdapter_) return;
    TvnScrollWnd* adapter = scrollAdapter_;
    scrollAdapter_ = nullptr;
    UninitializeACScroll(Handle(), false, false, adapter);
    delete retiredAdapter_;
    retiredAdapter_ = adapter;
}

void TvMemo::WndProc(TMessage& message) {
    if (!skinData_) {
        TMemo::WndProc(message);
        return;
    }
    if (message.Msg == CM_FONTCHANGED && Showing() && HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (!ownManager) break;
            CommonWndProc(message, skinData_);
            return;
        case SCMD_REMOVESKIN:
            if (!ownManager) break;
            removeAdapter();
            CommonWndProc(message, skinData_);
            // The native frame and scroll bars come back with a new window.
            RecreateWnd();
            return;
        case SCMD_REFRESH:
            if (!ownManager) break;
            CommonWndProc(message, skinData_);
            refreshAdapter();
            if (HandleAllocated() && Visible())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
    }
    if (ControlIsReady(this) && skinData_->Skinned()) {
        switch (message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS: TMemo::WndProc(message); return;
        case WM_PAINT: {
            skinData_->SetUpdating(skinData_->GetUpdating());
            if (const TvGeneralData* section = skinData_->SectionData(); section && !skinData_->CustomColor) {
                if (section->Props[0].Color != Color()) SetColor(section->Props[0].Color);
                if (section->Props[0].FontColor != Font()->Color()) Font()->SetColor(section->Props[0].FontColor);
            }
            if (skinData_->GetUpdating()) {
                PAINTSTRUCT ps;
                BeginPaint(Handle(), &ps);
                EndPaint(Handle(), &ps);
            } else {
                TMemo::WndProc(message);
            }
            return;
        }
        default: break;
        }
        CommonWndProc(message, skinData_);
        TMemo::WndProc(message);
        if (!skinData_) return;
        switch (message.Msg) {
        case WM_SETFONT:
        case CM_VISIBLECHANGED:
        case CM_ENABLEDCHANGED: skinData_->Invalidate(); break;
        case EM_SCROLLCARET:
            if (OnScrollCaret) OnScrollCaret(this);
            break;
        case WM_VSCROLL:
            if (OnVScroll) OnVScroll(this);
            break;
        case CM_TEXTCHANGED:
        case CM_CHANGED:
            if (scrollAdapter_) UpdateScrolls(scrollAdapter_, true);
            break;
        case CM_SHOWINGCHANGED: refreshAdapter(); break;
        default: break;
        }
    } else {
        TMemo::WndProc(message);
    }
    FollowBoundLabel(this, boundLabel_, disabledKind_, message);
}
