/*
 * Lets the native memo do its own painting and adds skin colours and an adapter for the frame and
 * scroll bars. WndProc handles skin commands first; while skinned and ready it puts the section's
 * colours into the control before a paint and keeps the adapter in step with text and visibility.
 * refreshAdapter renews the adapter after loading, a skin refresh or a change of showing, and
 * removeAdapter retires it when the skin goes.
 */
#include "skin/controls/vMemo.h"

#include "platform/vcl/Forms.h"
#include "skin/adapters/vnEditWnd.h"
#include "skin/controls/vEdit.h"
#include "skin/controls/vEditSkinning.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"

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
    // The adapters go while the skin data still exist. Deleting a null pointer does nothing, so
    // neither needs a test.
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
    // The skin data must be loaded first, as refreshAdapter works from them.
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
    // Cleared before the adapter is detached, so that a message arriving meanwhile finds no
    // adapter to update. At most one retired adapter is kept: an older one is deleted before this
    // one takes its place.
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
    // Without RDW_UPDATENOW this only marks the window, so the drawing comes later, after the host
    // has taken the new font.
    if (message.Msg == CM_FONTCHANGED && Showing() && HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        TvEditSkinSteps steps;
        steps.BeforeRemove = [this] { removeAdapter(); };
        // The native frame and scroll bars come back with a new window.
        steps.AfterRemove = [this] { RecreateWnd(); };
        steps.AfterRefresh = [this] {
            refreshAdapter();
            if (HandleAllocated() && Visible())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
        };
        if (EditSkinCommand(message, skinData_, steps)) return;
    }
    if (ControlIsReady(this) && skinData_->Skinned()) {
        switch (message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS: TMemo::WndProc(message); return;
        case WM_PAINT: {
            skinData_->SetUpdating(skinData_->GetUpdating());
            if (const TvGeneralData* section = skinData_->SectionData(); section && !skinData_->CustomColor) {
                // Colours are set only when they differ. A font change invalidates the window
                // through CM_FONTCHANGED, so setting them on every paint would cause one paint
                // after another.
                if (section->Props[0].Color != Color()) SetColor(section->Props[0].Color);
                if (section->Props[0].FontColor != Font()->Color()) Font()->SetColor(section->Props[0].FontColor);
            }
            if (skinData_->GetUpdating()) {
                PAINTSTRUCT ps;
                // Validates the window without drawing; otherwise WM_PAINT would keep coming until
                // the update ends.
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
        // The events follow the native handling, so a handler sees the memo already scrolled.
        case EM_SCROLLCARET:
            if (OnScrollCaret) OnScrollCaret(this);
            break;
        case WM_VSCROLL:
            if (OnVScroll) OnVScroll(this);
            break;
        case CM_TEXTCHANGED:
        case CM_CHANGED:
            // New text can change the scroll range, which the adapter has to show.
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
