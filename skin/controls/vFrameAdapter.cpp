/*
 * Skins a frame from outside by putting a member function in place of its window procedure. A
 * message first meets the commands answered with or without a skin; then it goes to the saved
 * procedure if the skin is not in use, or else to the handlers for skin commands or window
 * messages. OurPaintHandler does the drawing: it copies a cache that PrepareCache renders when
 * BackgroundDirty is set, or fills the window directly for a frame without a cache.
 * BackgroundDirty and PaintSuspended in the skin data tie the messages and the painting together.
 */
#include "skin/controls/vFrameAdapter.h"

#include <memory>

#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vSpeedButton.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vBorders.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kFrameKind = 226;

// A null manager counts as inactive, so callers may pass on what GetSkinManager returns without a
// test of their own.
bool activeManager(TvSkinManager* manager) { return manager && manager->SkinData()->SkinActive; }

}  // namespace

TvFrameAdapter::TvFrameAdapter(TComponent* owner) : TComponent(owner) {
    // The owner is tested before anything is allocated or replaced. When a constructor throws, its
    // own destructor does not run, so work done before the throw would not be undone.
    auto* frame = dynamic_cast<TCustomFrame*>(owner);
    if (!frame) {
        adaptedFrame_ = nullptr;
        throw Exception(vns_FrameAdapterError1);
    }
    skinData_ = new TvCommonData(this, true);
    // An empty section, or one that is just the class name in capitals, counts as not chosen and
    // takes the default; another name stays.
    if (skinData_->SkinSection.empty() || skinData_->SkinSection == UpperCase(ClassName()))
        skinData_->SetSkinSection("GROUPBOX");
    skinData_->CtrlKind = kFrameKind;
    adaptedFrame_ = frame;
    skinData_->HostControl = frame;
    // Saved before the hook goes in, because oldProc and the destructor both need it. The hook
    // captures this, so the frame must not keep it after the adapter is gone.
    savedWindowProc_ = frame->WindowProc;
    frame->WindowProc = [this](TMessage& message) { NewWndProc(message); };
}

// The scroll adapter goes first, then the frame gets its procedure back, and the skin data goes
// last. Each pointer is cleared before its object is deleted, so code that runs during the
// deletion finds null instead of a half-destroyed object.
TvFrameAdapter::~TvFrameAdapter() {
    TvnScrollWnd* adapter = scrollAdapter_;
    scrollAdapter_ = nullptr;
    delete adapter;
    if (adaptedFrame_ && savedWindowProc_) adaptedFrame_->WindowProc = savedWindowProc_;
    adaptedFrame_ = nullptr;
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
}

void TvFrameAdapter::AfterConstruction() {
    TComponent::AfterConstruction();
    // A frame without a window cannot be asked, so its indexes are looked up at once. With a
    // window the question passes through NewWndProc, where skinCommand answers 1 unless the
    // adapter is being designed.
    if (adaptedFrame_ && (!adaptedFrame_->HandleAllocated() || GetBoolMsg(adaptedFrame_, SCMD_ISSKINNED)))
        skinData_->UpdateIndexes();
}

bool TvFrameAdapter::designing() const { return InState(this, csDesigning); }

// Takes only popup menus among the frame's own components. It runs at loading and again with each
// new skin, so the same menu may be passed on more than once.
void TvFrameAdapter::hookPopups() {
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (!manager || !manager->SkinnedPopups() || !manager->SkinableMenus()) return;
    for (int i = 0; i < adaptedFrame_->ComponentCount(); ++i)
        if (auto* menu = dynamic_cast<TPopupMenu*>(adaptedFrame_->Components(i))) manager->SkinableMenus()->HookPopupMenu(menu, true);
}

// A frame being designed shows its parent (the designer's form) in the skin's colour.
void TvFrameAdapter::designParentColour(bool skinned) {
    if (!InState(adaptedFrame_, csDesigning) || !adaptedFrame_->Parent()) return;
    if (adaptedFrame_->Parent()->ClassName() == "TWinControlForm") return;
    if (!skinned) {
        adaptedFrame_->Parent()->SetColor(clBtnFace);
        return;
    }
    TvSkinManager* manager = skinData_->GetSkinManager();
    // Without a manager the index is -1. The validity test has to come before the cast to size_t,
    // which would turn a negative index into a huge one.
    const int global = manager ? manager->ConstData.GlobalInfo : -1;
    if (manager && manager->IsValidSkinIndex(global))
        adaptedFrame_->Parent()->SetColor(manager->SkinSections()[static_cast<std::size_t>(global)].Color);
}

void TvFrameAdapter::Loaded() {
    TComponent::Loaded();
    if (!adaptedFrame_) return;
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (GetBoolMsg(adaptedFrame_, SCMD_ISSKINNED) && manager) skinData_->UpdateIndexes();
    // With an inactive manager the menus are not hooked here; the SCMD_NEWSKIN branch of
    // skinCommand calls hookPopups when a skin arrives.
    if (!activeManager(manager) || designing()) return;
    designParentColour(true);
    hookPopups();
    if (skinData_->Skinned() && manager->SkinningRules().Contains(srThirdParty)) AddToAdapter(adaptedFrame_);
}

void TvFrameAdapter::PrepareCache() {
    // For a frame that is not cached nothing is rendered, yet the dirty flag below is cleared all
    // the same.
    if (IsCached(skinData_)) {
        InitCacheBmp(skinData_);
        TBitmap* cache = skinData_->CacheBitmap;
        cache->Canvas()->SetFont(adaptedFrame_->Font());
        TCacheInfo ci;
        // The parent's cache and the frame's position in the parent go to PaintItem together, so
        // that background taken from the parent lines up with the frame.
        GetParentCache(skinData_, ci);
        PaintItem(skinData_, ci, false, 0, TRect{0, 0, adaptedFrame_->Width(), adaptedFrame_->Height()},
                  TPoint{adaptedFrame_->Left(), adaptedFrame_->Top()}, cache, false);
    }
    skinData_->BackgroundDirty = false;
}

void TvFrameAdapter::oldProc(TMessage& message) {
    if (savedWindowProc_) savedWindowProc_(message);
}

// ---- The frame's window procedure ----

void TvFrameAdapter::NewWndProc(TMessage& message) {
    // The test for null skin data must stay first, since everything below uses it. In both cases
    // the frame behaves as if it had no adapter.
    if (designing() || !skinData_) {
        oldProc(message);
        return;
    }
    // An SM_SKINCMD of zero would equal WM_NULL, so the test against zero keeps that message from
    // passing for a skin command. Commands that skinCommand leaves unanswered go on below.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && skinCommand(message)) return;
    TvSkinManager* manager = skinData_->GetSkinManager();
    const bool gone = InState(this, csDestroying) || InState(adaptedFrame_, csDestroying);
    if (gone || !skinData_->Skinned() || !activeManager(manager)) {
        // The frame is shown or hidden under an active manager while its skin is not in use: the
        // section is looked up again and the children get a new-skin command made up here. It
        // carries the manager in LParam because receivers such as skinCommand ignore a command
        // whose LParam is not their own manager.
        if (activeManager(manager) && (message.Msg == CM_VISIBLECHANGED || message.Msg == CM_SHOWINGCHANGED) &&
            adaptedFrame_->HandleAllocated()) {
            skinData_->UpdateIndexes();
            UpdateSkinState(skinData_, true);
            TMessage news{SM_SKINCMD, MAKEWPARAM(1, SCMD_NEWSKIN), reinterpret_cast<LPARAM>(manager), 0};
            SkinBroadCast(adaptedFrame_, news);
        }
        oldProc(message);
        return;
    }
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0)
        skinnedCommand(message);
    else
        skinnedMessage(message);
}

// The commands handled first, skinned or not; true when answered.
bool TvFrameAdapter::skinCommand(TMessage& message) {
    TvSkinManager* manager = skinData_->GetSkinManager();
    const bool own = message.LParam == reinterpret_cast<LPARAM>(manager);
    auto redraw = [this] {
        if (adaptedFrame_->HandleAllocated())
            RedrawWindow(adaptedFrame_->Handle(), nullptr, nullptr,
                         RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    };
    // SCMD_STOPFADE and the two scroll commands do their work here but still return false, so they
    // also reach skinnedCommand or the saved procedure.
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        if (!own) return false;
        SkinBroadCast(adaptedFrame_, message);
        CommonWndProc(message, skinData_);
        if (manager) {
            hookPopups();
            designParentColour(true);
        }
        return true;
    case SCMD_REMOVESKIN: {
        if (!own) return false;
        // Detached before the delete, so that messages reaching the frame meanwhile do not use a
        // dying scroll adapter.
        TvnScrollWnd* adapter = scrollAdapter_;
        scrollAdapter_ = nullptr;
        delete adapter;
        CommonWndProc(message, skinData_);
        designParentColour(false);
        SkinBroadCast(adaptedFrame_, message);
        // SWP_FRAMECHANGED makes Windows work out the non-client area again now that the skin is
        // gone; the other flags keep place, size, order and activation as they are.
        if (adaptedFrame_->HandleAllocated())
            SetWindowPos(adaptedFrame_->Handle(), nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        redraw();
        return true;
    }
    case SCMD_REFRESH:
        if (!own) return false;
        CommonWndProc(message, skinData_);
        skinData_->UpdateIndexes();
        if (manager) {
            designParentColour(true);
            SkinBroadCast(adaptedFrame_, message);
            redraw();
            RefreshScrolls(skinData_, scrollAdapter_);
        }
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_GETSKININDEX:
        // LParam is a pointer to the record to fill in. A null pointer is skipped, but the command
        // still counts as answered.
        if (message.LParam) reinterpret_cast<TvnSectionInfo*>(message.LParam)->SectionIndex = skinData_->SectionIndex;
        return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    case SCMD_STOPFADE: SkinBroadCast(adaptedFrame_, message); return false;
    case SCMD_BEFORESCROLL:
        // Redrawing is switched off for the scroll. The condition must stay the same as under
        // SCMD_AFTERSCROLL: a frame frozen here and not released there would stop repainting.
        if (adaptedFrame_->HandleAllocated() &&
            (GetBoolMsg(adaptedFrame_, SCMD_NEEDSMOVEREPAINT) || skinData_->RepaintIfMoved()))
            SendMessage(adaptedFrame_->Handle(), WM_SETREDRAW, 0, 0);
        return false;
    case SCMD_AFTERSCROLL:
        if (adaptedFrame_->HandleAllocated() &&
            (GetBoolMsg(adaptedFrame_, SCMD_NEEDSMOVEREPAINT) || skinData_->RepaintIfMoved())) {
            SendMessage(adaptedFrame_->Handle(), WM_SETREDRAW, 1, 0);
            // While WM_SETREDRAW was off nothing was drawn, so the whole frame with its children
            // is repainted now.
            RedrawWindow(adaptedFrame_->Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
        }
        return false;
    default: return false;
    }
}

// Gives the colour children should use as background. The value 0xFF00FF is a marker for "no plain
// colour", not a colour to paint with.
TColor TvFrameAdapter::backgroundColor() {
    // A frame with its own cache lets its children take the cache instead.
    if (!(skinData_->CacheState & csfNoOwnCache)) return static_cast<TColor>(0xFF00FF);
    const TvGeneralData* section = skinData_->SectionData();
    const int t = section ? section->Props[0].Transparency : 0;
    if (t == 0 && section) return section->Props[0].Color;
    // The frame's own colour serves only when there is no parent. A parent without a window, or
    // one that answers with the marker, contributes its Color property instead.
    TColor parentColour = ColorToRGB(adaptedFrame_->Color());
    if (TWinControl* parent = adaptedFrame_->Parent()) {
        const auto reply = static_cast<TColor>(parent->HandleAllocated() ? SendAMessage(parent, SCMD_GETBGCOLOR) : 0xFF00FF);
        parentColour = reply == 0xFF00FF ? ColorToRGB(parent->Color()) : reply;
    }
    if (t >= 100 || !section) return parentColour;
    // Each channel: section + (parent - section) x t / 100, rounded down; the fourth byte the parent's.
    const auto own = static_cast<std::uint32_t>(section->Props[0].Color);
    const auto behind = static_cast<std::uint32_t>(parentColour);
    std::uint32_t result = behind & 0xFF000000u;
    // With section 10, parent 5 and t = 30, the product is -150: the division gives -1 and leaves
    // a remainder of -50, so 9 drops to 8, the floor of 8.5. Without the correction negative
    // differences would round up.
    for (int shift : {0, 8, 16}) {
        const int s = static_cast<int>((own >> shift) & 0xFF), p = static_cast<int>((behind >> shift) & 0xFF);
        int value = s + (p - s) * t / 100;
        if ((p - s) * t % 100 < 0) --value;
        result |= static_cast<std::uint32_t>(value & 0xFF) << shift;
    }
    return static_cast<TColor>(result);
}

void TvFrameAdapter::skinnedCommand(TMessage& message) {
    switch (HIWORD(message.WParam)) {
    case SCMD_PARENTUPDATED:
        // Repaints a frame that was waiting for its parent, and also one without a cache, unless
        // it is still being created. RDW_UPDATENOW lets that painting happen before
        // SetParentUpdated runs.
        if (skinData_->PaintSuspended ||
            ((skinData_->CacheState & csfNoOwnCache) && !adaptedFrame_->ControlState().Contains(csCreating))) {
            skinData_->PaintSuspended = false;
            if (adaptedFrame_->HandleAllocated())
                RedrawWindow(adaptedFrame_->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
        }
        SetParentUpdated(adaptedFrame_);
        return;
    case SCMD_SETSUSPENDED:
        // A low word of 1 suspends painting and another value ends it; the command is then handed
        // to each direct child unchanged.
        skinData_->SetUpdating(LOWORD(message.WParam) == 1);
        for (int i = 0; i < adaptedFrame_->ControlCount(); ++i) adaptedFrame_->Controls(i)->Perform(message.Msg, message.WParam, message.LParam);
        return;
    case SCMD_ISWAITING:
        // Only a frame with its own cache can make others wait; one without a cache answers 0 even
        // while suspended.
        message.Result = !(skinData_->CacheState & csfNoOwnCache) && skinData_->PaintSuspended ? 1 : 0;
        return;
    case SCMD_NEEDSMOVEREPAINT: {
        const TvGeneralData* section = skinData_->SectionData();
        if (!section) {
            message.Result = 0;
            return;
        }
        // A share of gradient or image, such as 0 and 30, is enough for 1. A section with neither
        // depends on RepaintIfMoved.
        message.Result = section->GradientPercent + section->ImagePercent > 0 || skinData_->RepaintIfMoved() ? 1 : 0;
        return;
    }
    case SCMD_GETBGCOLOR: message.Result = static_cast<LRESULT>(backgroundColor()); return;
    case SCMD_GETBGINFO: {
        TvSkinManager* manager = skinData_->GetSkinManager();
        if (!manager || !manager->IsValidSkinIndex(skinData_->SectionIndex)) return;
        // A stale cache is rendered before its details are given out, so that the asker does not
        // copy an old picture. While painting is suspended it stays stale.
        if (skinData_->BackgroundDirty && !skinData_->PaintSuspended && IsCached(skinData_)) PrepareCache();
        InitBGInfo(skinData_, reinterpret_cast<TvnBGInfo*>(message.LParam), 0);
        return;
    }
    default: CommonWndProc(message, skinData_); return;
    }
}

void TvFrameAdapter::skinnedMessage(TMessage& message) {
    const bool frameDesigning = InState(adaptedFrame_, csDesigning);
    TvSkinManager* manager = skinData_->GetSkinManager();
    switch (message.Msg) {
    case WM_MOVE:
    case WM_SIZE:
        // A new size always makes the cache stale, a move only when RepaintIfMoved says so, and a
        // flag already set is kept. The children hear of the changed background before the saved
        // procedure runs.
        skinData_->BackgroundDirty = skinData_->BackgroundDirty || message.Msg == WM_SIZE || skinData_->RepaintIfMoved();
        if (skinData_->BackgroundDirty) {
            TMessage changed{SM_SKINCMD, MAKEWPARAM(1, SCMD_BGCHANGED), 0, 0};
            adaptedFrame_->Broadcast(changed);
        }
        if (message.Msg == WM_SIZE && adaptedFrame_->HandleAllocated()) InvalidateRect(adaptedFrame_->Handle(), nullptr, TRUE);
        oldProc(message);
        return;
    case WM_PAINT:
        if (frameDesigning || !adaptedFrame_->Parent() || InState(this, csDestroying)) {
            oldProc(message);
            return;
        }
        AC_WMPaint(reinterpret_cast<HDC>(message.WParam));
        message.Result = 0;
        return;
    case WM_ERASEBKGND:
        if (frameDesigning || !adaptedFrame_->Showing()) {
            oldProc(message);
            return;
        }
        if (!InAnimationProcess) {
            skinData_->PaintSuspended = skinData_->GetUpdating();
            // A frame without a cache is painted here. A cached one is copied only if its cache is
            // current; a stale one is left to WM_PAINT, which renders it.
            if (!skinData_->PaintSuspended && ((skinData_->CacheState & csfNoOwnCache) || !skinData_->BackgroundDirty))
                OurPaintHandler(reinterpret_cast<HDC>(message.WParam));
        }
        message.Result = 1;
        return;
    case WM_NCPAINT:
        if (frameDesigning) {
            oldProc(message);
            return;
        }
        // The saved procedure is not called, so no standard border is drawn; only the suspended
        // flag is brought up to date.
        skinData_->PaintSuspended = skinData_->GetUpdating();
        message.Result = 0;
        return;
    case WM_PARENTNOTIFY:
        // Children that come or go during loading or creation are left out. Later, a new child is
        // offered to the control adapter first, and the scroll bars are updated after the frame
        // has handled the change.
        if ((LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY) && !InState(this, csLoading) &&
            !adaptedFrame_->ControlState().Contains(csCreating)) {
            if (LOWORD(message.WParam) == WM_CREATE && manager && manager->SkinningRules().Contains(srThirdParty))
                AddToAdapter(adaptedFrame_);
            oldProc(message);
            UpdateScrolls(scrollAdapter_, true);
            return;
        }
        oldProc(message);
        return;
    case WM_PRINT: {
        // Ends a suspension first, because OurPaintHandler draws nothing for a cached frame that
        // is still updating.
        skinData_->SetUpdating(false);
        if (ControlIsReady(adaptedFrame_)) {
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            OurPaintHandler(dc);
            if (scrollAdapter_) Ac_NCDraw(scrollAdapter_, adaptedFrame_->Handle(), 1, 0, -1, dc);
        }
        return;
    }
    case CM_VISIBLECHANGED:
        skinData_->BackgroundDirty = true;
        UpdateSkinState(skinData_, true);
        oldProc(message);
        if (adaptedFrame_->HandleAllocated())
            SendMessage(adaptedFrame_->Handle(), SM_SKINCMD, MAKEWPARAM(0, SCMD_REFRESH), reinterpret_cast<LPARAM>(manager));
        return;
    case CM_MOUSEENTER:
        oldProc(message);
        // Speed buttons still marked as under the mouse are told that it left, except the one
        // LParam names as entered.
        for (int i = 0; i < adaptedFrame_->ControlCount(); ++i) {
            auto* button = dynamic_cast<TvSpeedButton*>(adaptedFrame_->Controls(i));
            if (button && reinterpret_cast<LPARAM>(button) != message.LParam && button->SkinData()->MouseInside)
                button->Perform(CM_MOUSELEAVE, 0, 0);
        }
        if (DefaultManager && adaptedFrame_->HandleAllocated()) DefaultManager->SetActiveControl(adaptedFrame_->Handle());
        return;
    case CM_SHOWINGCHANGED:
        UpdateSkinState(skinData_, true);
        oldProc(message);
        RefreshScrolls(skinData_, scrollAdapter_);
        if (manager && manager->SkinningRules().Contains(srThirdParty)) AddToAdapter(adaptedFrame_);
        return;
    default: oldProc(message); return;
    }
}

void TvFrameAdapter::AC_WMPaint(HDC given) {
    const bool cached = !(skinData_->CacheState & csfNoOwnCache);
    // Invalidating with erase makes BeginPaint send WM_ERASEBKGND, and that handler does the
    // painting for a frame without a cache.
    if (!InState(adaptedFrame_, csDestroying) && adaptedFrame_->Parent() && !cached)
        InvalidateRect(adaptedFrame_->Handle(), nullptr, TRUE);
    PAINTSTRUCT paint;
    BeginPaint(adaptedFrame_->Handle(), &paint);
    // BeginPaint and EndPaint run even when nothing is drawn, since otherwise WM_PAINT would keep
    // coming. Drawing uses a separate DC, which is not limited to the update region.
    HDC dc = given ? given : GetDC(adaptedFrame_->Handle());
    const int saved = SaveDC(dc);
    if (cached && !skinData_->PaintSuspended) OurPaintHandler(dc);
    RestoreDC(dc, saved);
    if (!given) ReleaseDC(adaptedFrame_->Handle(), dc);
    EndPaint(adaptedFrame_->Handle(), &paint);
}

void TvFrameAdapter::OurPaintHandler(HDC given) {
    // During an animation only the print target is served; other DCs are left untouched.
    if (!given || (InAnimationProcess && given != skinData_->PrintTarget)) return;
    TvSkinManager* manager = skinData_->GetSkinManager();
    TCustomFrame* frame = adaptedFrame_;
    const TRect whole{0, 0, frame->Width(), frame->Height()};
    if (IsCached(skinData_)) {
        const int saved = SaveDC(given);
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (!skinData_->PaintSuspended) {
            const TvGeneralData* section = skinData_->SectionData();
            const bool noBorder = !manager || !manager->IsValidImgIndex(skinData_->BorderImageIndex);
            // Noted before PrepareCache clears the flag, because PaintControls below is told
            // whether the background changed.
            const bool changed = skinData_->BackgroundDirty;
            // A borderless, fully transparent section needs no cache: the parent's picture is
            // copied straight across. With Left 10 and SourceX 5 the copy starts at 15 in the
            // parent's bitmap.
            if (noBorder && section && section->Props[0].Transparency == 100) {
                TvnBGInfo info;
                GetBGInfo(&info, frame->Parent(), false);
                if (info.BgKind == btCache && info.BgBitmap) {
                    BitBlt(given, 0, 0, frame->Width(), frame->Height(), info.BgBitmap->Canvas()->Handle(),
                           frame->Left() + info.SourceX, frame->Top() + info.SourceY, SRCCOPY);
                } else {
                    ExcludeControls(given, frame, 0, 0, 0);
                    FillDC(given, whole, GetBGColor(skinData_, 0));
                }
            } else {
                // The previous PartlyVisible marks the cache stale before the flag is worked out
                // again, since parts cut off by the parent last time may now be in view.
                skinData_->BackgroundDirty = skinData_->BackgroundDirty || skinData_->PartlyVisible;
                if (skinData_->RepaintIfMoved() && frame->Parent()) {
                    const TRect client = frame->Parent()->ClientRect();
                    // Two opposite corners, one pixel inside the frame, stand for the whole: at
                    // Left 0 and width 100 the points lie at 1 and 99.
                    const TPoint first{frame->Left() + 1, frame->Top() + 1};
                    const TPoint last{frame->Left() + frame->Width() - 1, frame->Top() + frame->Height() - 1};
                    skinData_->PartlyVisible = !client.Contains(first) || !client.Contains(last);
                } else {
                    skinData_->PartlyVisible = false;
                }
                if (skinData_->BackgroundDirty && !skinData_->PaintUrgently) PrepareCache();
                CopyWinControlCache(frame, skinData_, whole, whole, given, true);
            }
            ::PaintControls(given, frame, changed, TPoint{0, 0});
            SetParentUpdated(frame);
        }
        RestoreDC(given, saved);
        return;
    }
    skinData_->SetUpdating(false);
    const int sbw = SkinBorderMaxWidth(skinData_);
    // Unless the target is the print DC, the drawing goes to a fresh DC of the frame, which is
    // released at the end.
    const bool own = given != skinData_->PrintTarget;
    HDC dc = own ? GetDC(frame->Handle()) : given;
    const int saved = SaveDC(dc);
    ExcludeControls(dc, frame, 0, 0, 0);
    TRect fill = whole;
    if (sbw > 0) {
        if (!skinData_->CacheBitmap) skinData_->CacheBitmap = CreateBmp32(frame->Width(), frame->Height());
        InitCacheBmp(skinData_);
        PaintBorderFast(dc, whole, 0, skinData_, 0);
        fill = whole.Inflate(sbw, sbw);
    }
    FillDC(dc, fill, GetBGColor(skinData_, 0));
    RestoreDC(dc, saved);
    // RestoreDC has just dropped the clipping around the children, so the border strips are copied
    // along the full edge.
    if (sbw > 0 && skinData_->CacheBitmap)
        BitBltBorder(dc, 0, 0, frame->Width(), frame->Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, sbw);
    ::PaintControls(dc, frame, true, TPoint{0, 0});
    if (own) ReleaseDC(frame->Handle(), dc);
    // The bitmap served only for the border; a frame without a cache keeps none between paints.
    delete skinData_->CacheBitmap;
    skinData_->CacheBitmap = nullptr;
}
