/*
 * Hosts scrolling children inside a skinned frame and supplies the background they may copy.
 * WndProc offers skin commands to skinCommand first, then handles painting and focus itself and
 * leaves the rest to genericHandling, while Dispatch takes the frame, erase and print messages. In
 * cached mode WM_PAINT draws everything from the cache bitmap; in direct mode the background is
 * painted during WM_ERASEBKGND and WM_PAINT adds only the controls. BackgroundDirty and
 * PaintSuspended in the skin data link these paths: the first forces a new rendering, the second
 * records a skipped paint. A scroll must be framed by the before and after commands, which share
 * savedScrollPos_.
 */
#include "skin/controls/vScrollBox.h"

#include <memory>

#include "platform/win/Gdi.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vBorders.h"
#include "skin/graphics/vGraphUtils.h"

// One flag serves all boxes. If the focused control passes the forwarded step back to a box with
// AutoMouseWheel on, that box returns false instead of forwarding it again, which would recurse
// without end.
bool WheelForwarding = false;

namespace {

constexpr int kScrollBoxKind = 58;
constexpr int kWheelDelta = 120;

// A box without a section counts as opaque (0); 100 means that the parent's background shows
// through completely.
int scrollBoxTransparency(TvCommonData* data) {
    const TvGeneralData* section = data->SectionData();
    return section ? section->Props[0].Transparency : 0;
}

}  // namespace

TvScrollBox::TvScrollBox(TComponent* owner)
    : TScrollingWinControl(owner), skinData_(new TvCommonData(this, true)), canvas_(new TControlCanvas) {
    skinData_->CtrlKind = kScrollBoxKind;
    skinData_->HostControl = this;
    TControlStyle style = ControlStyle();
    style += csAcceptsControls;
    SetControlStyle(style);
    canvas_->SetControl(this);
    SetBounds(Left(), Top(), 185, 41);
    SetAutoScroll(true);
}

TvScrollBox::~TvScrollBox() {
    // Each field is cleared before its object is deleted, so code entered during the deletion
    // finds null instead of a dying object. The adapter goes first, while the skin data still
    // exists.
    TvnScrollWnd* adapter = scrollAdapter_;
    scrollAdapter_ = nullptr;
    delete adapter;
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
    TControlCanvas* canvas = canvas_;
    canvas_ = nullptr;
    canvas->SetControl(nullptr);
    delete canvas;
}

void TvScrollBox::AfterConstruction() {
    TScrollingWinControl::AfterConstruction();
    skinData_->Loaded();
}

void TvScrollBox::Loaded() {
    TScrollingWinControl::Loaded();
    skinData_->Loaded();
}

void TvScrollBox::SetParent(TWinControl* parent) {
    TScrollingWinControl::SetParent(parent);
    // Removing the box from its parent passes null and loads nothing.
    if (parent && skinData_) skinData_->Loaded();
}

void TvScrollBox::SetBorderStyle(TFormBorderStyle value) {
    // The frame is a window creation style, so a change needs a new window; an equal value returns
    // early to avoid that cost.
    if (value == borderStyle_) return;
    borderStyle_ = value;
    RecreateWnd();
}

int TvScrollBox::FrameWidth() const { return (borderStyle_ == bsSingle ? 2 : 0) + BorderWidth(); }

void TvScrollBox::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    if (borderStyle_ != bsSingle) return;
    params.Style |= WS_BORDER;
    // The platform's controls are new-style: a 3-D box has a sunken client edge instead.
    if (Ctl3D()) {
        params.Style &= ~static_cast<DWORD>(WS_BORDER);
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }
}

void TvScrollBox::PaintWindow(HDC) {}

void TvScrollBox::ScrollBy(int dx, int dy) {
    if (HandleAllocated()) SendAMessage(Handle(), SCMD_BEFORESCROLL, 0);
    TScrollingWinControl::ScrollBy(dx, dy);
    if (HandleAllocated()) SendAMessage(Handle(), SCMD_AFTERSCROLL, 0);
}

void SkinScrollInView(TControl* control, TvScrollBox* box) {
    if (box) box->ScrollInView(control);
}

// ---- Painting ----

void TvScrollBox::PrepareCache() {
    // The cache holds the whole box, frame included, so its coordinates are window coordinates and
    // not client ones. OnPaint runs last to draw over the finished background. BackgroundDirty is
    // cleared before it, so a handler that sets the flag again gets a new rendering at the next
    // paint.
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    PaintSkinControl(skinData_, Parent(), true, 0, TRect{0, 0, Width(), Height()}, TPoint{Left(), Top()}, cache, true);
    skinData_->BackgroundDirty = false;
    if (OnPaint) {
        cache->Canvas()->Lock();
        OnPaint(cache);
        cache->Canvas()->Unlock();
    }
}

// A custom colour leads to direct painting even for a cached section, unless OnPaint is set, since
// that event needs a bitmap to draw on.
bool TvScrollBox::cachedMode() { return (IsCached(skinData_) && !skinData_->CustomColor) || OnPaint; }

void TvScrollBox::paintCached(HDC dc) {
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (skinData_->PaintSuspended) return;
    // Read before PartlyVisible is recomputed below: a previous paint that was clipped makes this
    // one render the cache again.
    const bool changed = skinData_->PartlyVisible || skinData_->BackgroundDirty;
    if (skinData_->RepaintIfMoved()) {
        RECT clip;
        GetClipBox(dc, &clip);
        skinData_->PartlyVisible = clip.Width() != Width() || clip.Height() != Height();
    } else {
        skinData_->PartlyVisible = false;
    }
    if (changed || !skinData_->CacheBitmap || skinData_->CacheBitmap->Width() == 0) PrepareCache();
    const int bw = FrameWidth();
    // Skips the frame in the cache and fills the client area. A box of 185 by 41 with a frame of 2
    // copies 181 by 37 pixels, starting at (2, 2) in the cache.
    CopyWinControlCache(this, skinData_, TRect{bw, bw, Width(), Height()}, TRect{0, 0, Width() - 2 * bw, Height() - 2 * bw},
                        dc, false);
    ::PaintControls(dc, this, changed && skinData_->RepaintIfMoved(), TPoint{0, 0});
}

void TvScrollBox::paintDirect(HDC dc) {
    skinData_->SetUpdating(false);
    const int bw = FrameWidth();
    const int sbw = SkinBorderMaxWidth(skinData_);
    const int saved = SaveDC(dc);
    // The child controls are taken out of the clip region so that the fills below do not paint
    // over them. RestoreDC must undo this before PaintControls draws in those places.
    ExcludeControls(dc, this, 0, 0, 0);
    // Moves the origin to the outer corner of the window, so the rectangles below can use the full
    // Width and Height although the context starts at the client area.
    OffsetViewportOrgEx(dc, -bw, -bw, nullptr);
    TvnBGInfo info;
    info.BgRect = TRect{0, 0, Width(), Height()};
    // A custom colour replaces the query for the background and sets btFill, which also rules out
    // the picture copy below.
    if (skinData_->CustomColor) {
        info.BgKind = btFill;
        info.BgColor = ColorToRGB(Color());
    } else {
        GetBGInfo(&info, this, false);
    }
    const TRect whole{0, 0, Width(), Height()};
    const int transparency = scrollBoxTransparency(skinData_);
    if (transparency == 100 && info.BgKind == btCache && info.BgBitmap) {
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (!skinData_->PaintSuspended) {
            HDC source = info.BgBitmap->Canvas()->Handle();
            if (sbw == 0) {
                BitBlt(dc, 0, 0, Width(), Height(), source, info.SourceX, info.SourceY, SRCCOPY);
            } else {
                InitCacheBmp(skinData_);
                // The order matters: the border is prepared and its inner rectangle filled, then
                // the border strips are copied from the cache, and last the parent's picture goes
                // inside them. With a border of 4, a box of 185 by 41 receives 177 by 33 pixels,
                // read from the source offset plus 4 in both directions.
                const TRect inside = PaintBorderFast(dc, whole, 0, skinData_, 0);
                FillDC(dc, inside, info.BgColor);
                BitBltBorder(dc, 0, 0, Width(), Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, sbw);
                BitBlt(dc, sbw, sbw, Width() - 2 * sbw, Height() - 2 * sbw, source, info.SourceX + sbw, info.SourceY + sbw,
                       SRCCOPY);
            }
        }
    } else if (sbw == 0) {
        FillDC(dc, whole, info.BgColor);
    } else {
        InitCacheBmp(skinData_);
        const TRect inside = PaintBorderFast(dc, whole, 0, skinData_, 0);
        // A fully transparent section takes the background colour found above; any other takes the
        // colour of its own section.
        FillDC(dc, inside, transparency == 100 ? info.BgColor : GetBGColor(skinData_, 0));
        BitBltBorder(dc, 0, 0, Width(), Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, sbw);
    }
    RestoreDC(dc, saved);
    ::PaintControls(dc, this, true, TPoint{0, 0});
    // The direct mode keeps no cache.
    delete skinData_->CacheBitmap;
    skinData_->CacheBitmap = nullptr;
}

void TvScrollBox::Paint(HDC given, bool) {
    // A context fetched here is also released here; a given one stays with the caller.
    HDC dc = given ? given : GetDC(Handle());
    if (cachedMode())
        paintCached(dc);
    else
        paintDirect(dc);
    if (!given) ReleaseDC(Handle(), dc);
    SetParentUpdated(this);
}

void TvScrollBox::wmEraseBkgnd(TMessage& message) {
    if (!skinData_->Skinned()) {
        TScrollingWinControl::Dispatch(message);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // While an animation runs, only the context being printed to is painted; other erase requests
    // are dropped.
    if ((InAnimationProcess && dc != skinData_->PrintTarget) || !ControlIsReady(this)) return;
    // The lowest bit of the parent's reply tells whether it keeps a cache.
    const bool parentCached = Parent() && Parent()->HandleAllocated() &&
                              (SendAMessage(Parent()->Handle(), SCMD_CACHESTATE, 0) & 1) != 0;
    if (scrollBoxTransparency(skinData_) == 0 || parentCached) Paint(dc, true);
    // Reports the background as erased even when nothing was drawn, so no default erase follows.
    message.Result = 1;
}

void TvScrollBox::wmNCPaint(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    if (!skinData_->Skinned() || borderStyle_ == bsNone || !Visible() || designing) {
        TScrollingWinControl::Dispatch(message);
        // At design time the standard frame is drawn first and the skinned one then goes over it;
        // in the other cases the standard handling is enough.
        if (!designing || !skinData_->Skinned() || borderStyle_ == bsNone) return;
    }
    if (InAnimationProcess) return;
    const int bw = FrameWidth();
    // A window context starts at the outer corner of the box, so the frame is copied without an
    // offset.
    HDC dc = GetWindowDC(Handle());
    const int saved = SaveDC(dc);
    if (IsCached(skinData_)) {
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (ControlIsReady(this) && !skinData_->PaintSuspended) {
            if (skinData_->BackgroundDirty || !skinData_->CacheBitmap || skinData_->CacheBitmap->Width() == 0)
                PrepareCache();
            // The corners are updated in the cache, so this has to come after rendering and before
            // the strips are copied out.
            UpdateCorners(skinData_, 0, scLeftTop | scLeftBottom | scRightTop | scRightBottom);
            BitBltBorder(dc, 0, 0, Width(), Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, bw);
            if (scrollAdapter_ && scrollAdapter_->FVertBar) Ac_NCDraw(scrollAdapter_, Handle(), 1, 0, -1, dc);
        }
    } else {
        PaintBorderFast(dc, TRect{0, 0, Width(), Height()}, bw, skinData_, 0);
        delete skinData_->CacheBitmap;
        skinData_->CacheBitmap = nullptr;
    }
    RestoreDC(dc, saved);
    ReleaseDC(Handle(), dc);
}

void TvScrollBox::wmPrint(TMessage& message) {
    if (!skinData_->Skinned()) {
        DefaultHandler(message);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // Ends any pending update state, since a suspended paint would leave the printed picture
    // empty.
    skinData_->SetUpdating(false);
    if (!ControlIsReady(this) || !dc) return;
    const int bw = FrameWidth();
    // Rendered in both modes, because the frame strips are copied from the cache.
    PrepareCache();
    BitBltBorder(dc, 0, 0, Width(), Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, bw);
    if (scrollAdapter_) Ac_NCDraw(scrollAdapter_, Handle(), 1, 0, -1, dc);
    // The print context starts at the outer corner, so it is shifted by the frame to bring the
    // client painting inside. SaveDC comes after the shift, so RestoreDC returns to the shifted
    // origin and the shift must be undone by hand at the end.
    OffsetViewportOrgEx(dc, bw, bw, nullptr);
    const int saved = SaveDC(dc);
    const TRect client = ClientRect();
    IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
    skinData_->PartlyVisible = false;
    Paint(dc, true);
    RestoreDC(dc, saved);
    OffsetViewportOrgEx(dc, -bw, -bw, nullptr);
}

void TvScrollBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_CTL3DCHANGED:
        // CreateParams picks the sunken edge or the plain border from Ctl3D, so the window is
        // built again.
        if (borderStyle_ == bsSingle) RecreateWnd();
        TScrollingWinControl::Dispatch(message);
        return;
    case WM_NCHITTEST: message.Result = DefWindowProc(Handle(), message.Msg, message.WParam, message.LParam); return;
    case WM_NCPAINT: wmNCPaint(message); return;
    case WM_ERASEBKGND: wmEraseBkgnd(message); return;
    case WM_PRINT: wmPrint(message); return;
    default: TScrollingWinControl::Dispatch(message); return;
    }
}

// ---- The window procedure ----

TControlScrollBar* TvScrollBox::barOf(LPARAM lParam) {
    // The high word names the scroll message. Anything but WM_HSCROLL, zero included, selects the
    // vertical bar.
    return HIWORD(static_cast<std::uintptr_t>(lParam)) == WM_HSCROLL ? HorzScrollBar() : VertScrollBar();
}

// The skin commands handled before everything else; true when the message is answered.
bool TvScrollBox::skinCommand(TMessage& message) {
    // For the new-skin, remove and refresh commands LParam carries the sending manager. A command
    // from another manager is only passed on to the children.
    const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        SkinBroadCast(this, message);
        if (ownManager) CommonWndProc(message, skinData_);
        return true;
    case SCMD_REMOVESKIN:
        if (ownManager) {
            // The adapter is detached before the skin data handles the removal and before the
            // window is created again. The two indexes then return to -1, meaning nothing is
            // resolved. A box being destroyed skips the new window.
            TvnScrollWnd* adapter = scrollAdapter_;
            scrollAdapter_ = nullptr;
            delete adapter;
            if (Ac_InitializeFlatSB && HandleAllocated()) Ac_InitializeFlatSB(Handle());
            CommonWndProc(message, skinData_);
            if (!InState(this, csDestroying)) {
                skinData_->BorderImageIndex = -1;
                skinData_->SectionIndex = -1;
                RecreateWnd();
            }
        }
        SkinBroadCast(this, message);
        return true;
    case SCMD_REFRESH:
        if (ownManager && HandleAllocated()) {
            CommonWndProc(message, skinData_);
            skinData_->PaintSuspended = skinData_->GetUpdating();
            UINT flags = RDW_FRAME | RDW_ERASE | RDW_INVALIDATE;
            // An immediate paint is requested only if it can draw now; otherwise the area stays
            // invalid and is painted later.
            if (!skinData_->PaintSuspended && !InAnimationProcess) flags |= RDW_UPDATENOW;
            RedrawWindow(Handle(), nullptr, nullptr, flags);
            RefreshScrolls(skinData_, scrollAdapter_);
        }
        SkinBroadCast(this, message);
        return true;
    case SCMD_PARENTUPDATED:
        if (skinData_->GetUpdating()) {
            // No immediate update is requested, so the paint arrives after the update state is
            // cleared on the next line and is not suspended again.
            RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            skinData_->SetUpdating(false);
        } else {
            CommonMessage(message, skinData_);
        }
        return true;
    // The answer is 1 whether or not a skin is active at the moment.
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    case SCMD_REPAINT:
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
        genericHandling(message);
        return true;
    case SCMD_BEFORESCROLL: {
        if (OnBeforeScroll) OnBeforeScroll(this);
        TControlScrollBar* bar = barOf(message.LParam);
        // Kept for the after-scroll command, which works out the distance from it.
        savedScrollPos_ = bar->Position();
        // Drawing is switched off during a tracked scroll in cached mode, so no half-moved
        // background is seen. The after-scroll command must follow to switch it on again, or the
        // box stays frozen.
        if (cachedMode() && bar->Tracking()) SendMessage(Handle(), WM_SETREDRAW, 0, 0);
        genericHandling(message);
        return true;
    }
    case SCMD_AFTERSCROLL: {
        TControlScrollBar* bar = barOf(message.LParam);
        // The cached background stays in place while the content moves, so shifted pixels cannot
        // be reused and the whole box is drawn again.
        if (cachedMode()) {
            if (!bar->Tracking()) {
                RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
            } else {
                SendMessage(Handle(), WM_SETREDRAW, 1, 0);
                RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
                savedScrollPos_ -= bar->Position();
            }
        } else if (bar->Tracking()) {
            // Only the strip that came into view is drawn again.
            const int d = savedScrollPos_ - bar->Position();
            // Going from position 40 to 60 gives d = -20, so a vertical scroll in a box of 185 by
            // 41 redraws the rows from 21 to 41. Going back gives d = 20 and redraws the top 20
            // rows.
            TRect strip;
            if (bar->Kind() == sbHorizontal)
                strip = d < 0 ? TRect{Width() + d, 0, Width(), Height()} : TRect{0, 0, d, Height()};
            else
                strip = d < 0 ? TRect{0, Height() + d, Width(), Height()} : TRect{0, 0, Width(), d};
            RedrawWindow(Handle(), &strip, nullptr,
                         RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
        }
        if (OnAfterScroll) OnAfterScroll(this);
        genericHandling(message);
        return true;
    }
    default: return false;
    }
}

void TvScrollBox::genericHandling(TMessage& message) {
    CommonWndProc(message, skinData_);
    TScrollingWinControl::WndProc(message);
    // A negative result ends the handling here. The skin data is tested again because the standard
    // handling has run in between and the destructor clears the field.
    if (message.Result < 0 || !skinData_ || !skinData_->Skinned()) return;
    switch (message.Msg) {
    case WM_SIZE: RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE); break;
    case CM_FOCUSCHANGED: UpdateScrolls(scrollAdapter_, true); break;
    case CM_SHOWINGCHANGED: RefreshScrolls(skinData_, scrollAdapter_); break;
    case WM_WINDOWPOSCHANGING:
    case WM_MOUSEWHEEL:
    case CM_CONTROLLISTCHANGE:
        // These messages can change the scroll range, which follows the content only with
        // AutoScroll on.
        if (AutoScroll()) UpdateScrolls(scrollAdapter_, true);
        break;
    case CM_CONTROLCHANGE:
        if (AutoScroll() && !skinData_->GetUpdating()) UpdateScrolls(scrollAdapter_, true);
        break;
    case WM_PARENTNOTIFY:
        // The low word tells the event. Mouse presses in a child also arrive as this message and
        // do not affect the bars.
        if ((LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY) && AutoScroll())
            UpdateScrolls(scrollAdapter_, true);
        break;
    default: break;
    }
}

void TvScrollBox::WndProc(TMessage& message) {
    // The test for 0 keeps WM_NULL, whose number is 0, from being taken for a skin command while
    // the identifier is unset.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && skinCommand(message)) return;
    if (message.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
    if (message.Msg == CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
    if (!ControlIsReady(this)) {
        TScrollingWinControl::WndProc(message);
        return;
    }
    if (skinData_->Skinned()) {
        if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
            switch (HIWORD(message.WParam)) {
            case SCMD_ISWAITING:
                // Children learn to wait only if the box is cached and its last paint was skipped.
                message.Result = IsCached(skinData_) && skinData_->PaintSuspended ? 1 : 0;
                return;
            case SCMD_GETBGINFO: {
                auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
                InitBGInfo(skinData_, info, 0);
                // Children address the client area of the cached picture.
                if (info && info->BgKind == btCache && !info->DrawRequested) {
                    // With a frame of 2, a child reading at client point (0, 0) has to start at
                    // (2, 2) in the cache.
                    info->SourceX += FrameWidth();
                    info->SourceY += FrameWidth();
                }
                return;
            }
            default: CommonMessage(message, skinData_); return;
            }
        }
        switch (message.Msg) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            if (cachedMode()) {
                BeginPaint(Handle(), &paint);
                // Without a context in WParam, Paint fetches its own, which is not limited to the
                // update region.
                Paint(reinterpret_cast<HDC>(message.WParam), true);
                EndPaint(Handle(), &paint);
            } else {
                // The background comes from WM_ERASEBKGND.
                InvalidateRect(Handle(), nullptr, TRUE);
                // The whole client area was just invalidated with erasing, so BeginPaint sends
                // WM_ERASEBKGND and the background is in place before the controls are drawn.
                HDC dc = BeginPaint(Handle(), &paint);
                HDC given = reinterpret_cast<HDC>(message.WParam);
                ::PaintControls(given ? given : dc, this, true, TPoint{0, 0});
                EndPaint(Handle(), &paint);
            }
            return;
        }
        case CM_VISIBLECHANGED: skinData_->BackgroundDirty = true; break;
        case CM_ENTER:
        case CM_EXIT:
            // No repaint for a change of focus.
            skinData_->BeginUpdate();
            TScrollingWinControl::WndProc(message);
            skinData_->EndUpdate(false);
            return;
        default: break;
        }
    }
    genericHandling(message);
}

bool TvScrollBox::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    if (!autoMouseWheel_) return TScrollingWinControl::DoMouseWheel(shift, wheelDelta, mousePos);
    if (WheelForwarding) return false;
    TCustomForm* form = GetParentForm(this);
    // Without a form there is no focused control to ask, and the step is swallowed without
    // scrolling.
    if (!form) return true;
    LRESULT handled = 0;
    TWinControl* active = form->ActiveControl();
    if (active && active->HandleAllocated()) {
        WheelForwarding = true;
        WORD keys = 0;
        if (shift.Contains(ssShift)) keys |= MK_SHIFT;
        if (shift.Contains(ssCtrl)) keys |= MK_CONTROL;
        handled = SendMessage(active->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(wheelDelta)),
                              MAKELPARAM(static_cast<WORD>(mousePos.X), static_cast<WORD>(mousePos.Y)));
        UpdateScrolls(scrollAdapter_, true);
        WheelForwarding = false;
    }
    // Zero means that the focused control did not use the step, or that there was none with a
    // window; the box then scrolls itself.
    if (handled == 0) {
        if (OnBeforeScroll) OnBeforeScroll(this);
        TControlScrollBar* bar = VertScrollBar();
        // A delta of 120 is one wheel notch. From position 100 with an increment of 8, a delta of
        // 120 gives 92 and -240 gives 116. The division drops fractions, so a delta of 60 keeps
        // the position.
        SendScrollMessage(Handle(), WM_VSCROLL, SB_THUMBTRACK, bar->Position() - (wheelDelta / kWheelDelta) * bar->Increment());
        if (OnAfterScroll) OnAfterScroll(this);
    }
    return true;
}
