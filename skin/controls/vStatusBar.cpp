/*
 * Paints a status bar from a skin into an off-screen cache bitmap and copies that bitmap to the
 * window; an unskinned bar is left to the host. WndProc takes skin commands first, lets
 * skinnedStage answer or prepare other messages, then runs the host and marks the cache stale when
 * panel texts change. Painting goes through PrepareCache, which rebuilds the bitmap when it is
 * dirty or the bar is partly hidden. The client area and the border are copied separately from
 * that one bitmap, so it must be current before either copy. PaintSuspended holds drawing back
 * until the parent reports its own update.
 */
#include "skin/controls/vStatusBar.h"

#include <algorithm>
#include <memory>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kStatusBarKind = 151;
// Room the host's grip takes at the right end of the bar.
constexpr int kGripRoom = 18;

}  // namespace

TvStatusBar::TvStatusBar(TComponent* owner) : TStatusBar(owner), skinData_(new TvCommonData(this, true)) {
    skinData_->CtrlKind = kStatusBarKind;
    skinData_->HostControl = this;
    TControlStyle style = ControlStyle();
    style += csAcceptsControls;
    style += csOpaque;
    SetControlStyle(style);
}

TvStatusBar::~TvStatusBar() {
    delete skinData_;
    skinData_ = nullptr;
}

// AfterConstruction runs for a bar created in code too, while Loaded runs only after streaming, so
// the skin data is readied on both paths.
void TvStatusBar::AfterConstruction() {
    TStatusBar::AfterConstruction();
    skinData_->Loaded();
}

void TvStatusBar::Loaded() {
    TStatusBar::Loaded();
    skinData_->Loaded();
}

// An index past the last panel gives the sum of all widths, and a negative one gives 0. With
// widths 50, 80 and 100, index 2 gives 130.
int TvStatusBar::PanelOffset(int index) {
    int offset = 0;
    for (int i = 0; i < index && i < Panels()->Count(); ++i) offset += Panels()->Items(i)->Width();
    return offset;
}

void TvStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
    if (skinData_ && skinData_->Skinned())
        InternalDrawPanel(panel, String(), rect.Inflate(-1, -1));
    else
        TStatusBar::DrawPanel(panel, rect);
}

void TvStatusBar::PaintWindow(HDC dc) {
    TStatusBar::PaintWindow(dc);
    if (skinData_ && skinData_->Skinned()) OurPaintHandler(dc);
}

// ---- The cache ----

void TvStatusBar::PrepareCache() {
    // PartlyVisible still holds the previous call's answer here and is renewed below, so a bar
    // that was cut off is rebuilt once more when it comes fully into view.
    bool rebuild = skinData_->BackgroundDirty || skinData_->PartlyVisible;
    TWinControl* parent = Parent();
    if (parent && parent->HandleAllocated()) rebuild = rebuild || GetBoolMsg(parent, SCMD_ISPARTLYVISIBLE);
    if (parent) {
        // A bar whose bottom-right corner touches the parent's client edge counts as partly visible.
        const TRect client = parent->ClientRect();
        const TPoint first{Left(), Top()}, last{Left() + Width(), Top() + Height()};
        skinData_->PartlyVisible = !(client.Contains(first) && client.Contains(last));
    }
    if (!rebuild || skinData_->PaintUrgently) return;
    TCacheInfo ci;
    // The order matters: the parent's cache supplies what lies behind the bar, the bitmap is
    // readied, the background is painted into it, and panels and grip go on top.
    GetParentCache(skinData_, ci);
    InitCacheBmp(skinData_);
    PaintItem(skinData_, ci, false, 0, TRect{0, 0, Width(), Height()}, TPoint{Left(), Top()}, skinData_->CacheBitmap,
              false);
    PaintPanels();
    if (SizeGrip()) PaintGrip();
    skinData_->BackgroundDirty = false;
}

// With a width of 300 and a size grip, the panels end at 282. The last panel is stretched or cut
// to that edge whatever its own width; simple text ends one pixel earlier, at 281.
void TvStatusBar::PaintPanels() {
    const int a = SizeGrip() ? Width() - kGripRoom : Width();
    const int count = Panels()->Count();
    if (SimplePanel() || count == 0) {
        InternalDrawPanel(nullptr, SimpleText(), TRect{0, 1, a - 1, Height() - 1});
        return;
    }
    for (int i = 0; i < count; ++i) {
        TStatusPanel* panel = Panels()->Items(i);
        const int left = PanelOffset(i);
        const int right = i == count - 1 ? a : left + panel->Width();
        DrawPanel(panel, TRect{left, 0, right, Height()});
    }
}

void TvStatusBar::InternalDrawPanel(TStatusPanel* panel, const String& text, const TRect& r) {
    TvSkinManager* manager = skinData_->GetSkinManager();
    TBitmap* cache = skinData_->CacheBitmap;
    if (!manager || !cache) return;
    TRect t = r.Inflate(-1, -1);
    const int count = Panels()->Count();
    if (manager->IsValidSkinIndex(skinData_->SectionIndex)) {
        const int m = manager->GetMaskIndex(skinData_->SectionIndex, skinData_->SkinSection, "STATUSPANELMASK");
        if (manager->IsValidImgIndex(m)) {
            const TRect area = SimplePanel() || count == 0 ? TRect{0, 0, Width(), Height()} : r;
            DrawSkinRect(cache, area, true, EmptyCI, manager->SkinImages()[static_cast<std::size_t>(m)], 0, true,
                         manager);
        } else if (!SimplePanel() && count > 0 && panel && panel->Index() < count - 1) {
            // The last panel and the simple text get no separator. A skin without the DIVIDER
            // section or its mask draws none at all.
            const int s = manager->GetSkinIndex("DIVIDER");
            const int d = manager->IsValidSkinIndex(s) ? manager->GetMaskIndex(s, "DIVIDER", "BORDERSMASK") : -1;
            if (manager->IsValidImgIndex(d)) {
                const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(d)];
                // The separator is as wide as the mask's two side borders together, but at least 2
                // pixels: borders of 3 and 3 give 6, borders of 0 and 0 give 2.
                const int dw = std::max(md.LeftBorder + md.RightBorder, 2);
                const int dh = Height() - 2;
                if (dh > 0) {
                    // The separator is centred on the panel's right edge.
                    const TPoint at{r.Right - dw / 2 - 1, 1};
                    std::unique_ptr<TBitmap> b(CreateBmp32(dw, dh));
                    PaintItem(s, "DIVIDER", MakeCacheInfo(cache, 0, 0), true, 0, TRect{0, 0, dw, dh}, at, b.get(),
                              manager);
                    BitBlt(cache->Canvas()->Handle(), at.X, at.Y, dw, dh, b->Canvas()->Handle(), 0, 0, SRCCOPY);
                }
            }
        }
    }
    // The bar's own Canvas borrows the cache's device context for the event, so the handler's
    // drawing lands in the cache. SaveDC and RestoreDC undo what the handler selects or clips. An
    // owner-drawn panel without a handler gets plain text below.
    if (panel && panel->Style() == psOwnerDraw && OnDrawPanel) {
        HDC dc = cache->Canvas()->Handle();
        const int saved = SaveDC(dc);
        Canvas()->Lock();
        Canvas()->SetHandle(dc);
        OnDrawPanel(this, panel, r);
        Canvas()->SetHandle(nullptr);
        Canvas()->Unlock();
        RestoreDC(dc, saved);
        return;
    }
    // For a panel from 0 to 100 in a bar 20 high, DrawPanel passes {1, 1, 99, 19} and the text
    // ends up in {4, 2, 94, 17}.
    t.Bottom -= 1;
    t.Left += 2;
    t.Right -= 4;
    if (panel)
        DoDrawText(panel->Text(), t, GetStringFlags(this, panel->Alignment()) | DT_END_ELLIPSIS);
    else
        DoDrawText(text, t, GetStringFlags(this, taLeftJustify) | DT_END_ELLIPSIS);
}

void TvStatusBar::DoDrawText(const String& text, TRect r, UINT flags) {
    flags = DrawTextBiDiModeFlags(flags);
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsClear);
    flags |= DT_VCENTER | DT_SINGLELINE;
    if (UseRightToLeftReading()) flags |= DT_RIGHT;
    vnWriteTextEx(canvas, text, true, r, flags, skinData_, ControlIsActive(skinData_));
}

// Sets the image into the bottom-right corner, inside the border: 16 by 16 in a 300 by 20 bar
// without a border starts at (284, 4). Without a valid image nothing is drawn, though PaintPanels
// has still kept the room free.
void TvStatusBar::PaintGrip() {
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (!manager) return;
    const int grip = manager->ConstData.GripRightBottom;
    if (!manager->IsValidImgIndex(grip)) return;
    const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(grip)];
    TBitmap* cache = skinData_->CacheBitmap;
    DrawSkinGlyph(cache, TPoint{Width() - WidthOfImage(md) - BorderWidth(), Height() - HeightOfImage(md) - BorderWidth()},
                  0, 1, md, MakeCacheInfo(cache, 0, 0));
}

// ---- Painting ----

void TvStatusBar::OurPaintHandler(HDC dc) {
    PAINTSTRUCT paint;
    // BeginPaint and EndPaint are here to validate the update region, so that Windows stops asking
    // for a paint. The drawing itself goes to the caller's context or, without one, to a context
    // for the whole client area.
    BeginPaint(Handle(), &paint);
    HDC target = dc ? dc : GetDC(Handle());
    const int saved = SaveDC(target);
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (!skinData_->PaintSuspended) {
        PrepareCache();
        // The cache spans the whole window while a client context starts inside the border, so the
        // copy begins BorderWidth pixels into the cache.
        CopyWinControlCache(this, skinData_, TRect{BorderWidth(), BorderWidth(), Width(), Height()},
                            TRect{0, 0, Width(), Height()}, target, false);
        ::PaintControls(target, this, skinData_->BackgroundDirty, TPoint{0, 0});
        SetParentUpdated(this);
        skinData_->BackgroundDirty = false;
    }
    RestoreDC(target, saved);
    if (!dc) ReleaseDC(Handle(), target);
    EndPaint(Handle(), &paint);
}

void TvStatusBar::copyBorder(HDC dc) {
    if (BorderWidth() > 0)
        BitBltBorder(dc, 0, 0, Width(), Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, BorderWidth());
}

void TvStatusBar::WndProc(TMessage& message) {
    // Message 0 is WM_NULL, so the second test keeps null messages from being read as skin
    // commands while SM_SKINCMD is 0. The command sits in the high word of WParam, the manager it
    // concerns in LParam.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
        case SCMD_REFRESH:
            // A command meant for another manager leaves the switch and takes the normal path
            // below.
            if (!ownManager) break;
            if (HandleAllocated()) SetBkMode(Canvas()->Handle(), TRANSPARENT);
            SkinBroadCast(this, message);
            CommonWndProc(message, skinData_);
            if (HIWORD(message.WParam) == SCMD_REFRESH) {
                Repaint();
                Perform(WM_NCPAINT, 0, 0);
            }
            return;
        case SCMD_REMOVESKIN:
            if (!ownManager) break;
            if (HandleAllocated()) SetBkMode(Canvas()->Handle(), OPAQUE);
            CommonWndProc(message, skinData_);
            // The host window is made again and paints itself.
            RecreateWnd();
            SkinBroadCast(this, message);
            return;
        case SCMD_PARENTUPDATED:
            if (skinData_->PaintSuspended) {
                skinData_->PaintSuspended = false;
                Repaint();
                Perform(WM_NCPAINT, 0, 0);
            }
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
    }
    if (!ControlIsReady(this) || !skinData_->Skinned()) {
        TStatusBar::WndProc(message);
        return;
    }
    if (skinnedStage(message)) return;
    // skinnedStage sets csCustomPaint for WM_PAINT, so the host sees the flag while it handles the
    // message; it is taken back right after.
    const bool customPaint = message.Msg == WM_PAINT;
    TStatusBar::WndProc(message);
    if (customPaint) {
        TControlState state = ControlState();
        state -= TControlStateItem::csCustomPaint;
        SetControlState(state);
    }
    if (!skinData_ || !skinData_->Skinned()) return;
    switch (message.Msg) {
    case WM_SIZE:
        if (Visible() && BorderWidth() > 0) Perform(WM_NCPAINT, 0, 0);
        break;
    // The cached picture may no longer match the host's texts or mode after these messages, so the
    // next paint rebuilds it.
    case SB_SETTEXTA:
    case SB_SETTEXTW:
    case SB_SIMPLE:
    case SB_GETRECT: skinData_->BackgroundDirty = true; break;
    default: break;
    }
}

// Before the host; true when the message is answered.
bool TvStatusBar::skinnedStage(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case WM_MOVE: {
        const TvGeneralData* section = skinData_->SectionData();
        // A transparent section shows the parent through, so after a move the cached background no
        // longer matches what lies beneath. An opaque section keeps its cache.
        if (section && (section->Props[0].Transparency >= 1 || section->Props[1].Transparency >= 1)) {
            skinData_->BackgroundDirty = true;
            if (designing) {
                Repaint();
                Perform(WM_NCPAINT, 0, 0);
            }
        }
        return CommonWndProc(message, skinData_);
    }
    case WM_PAINT: {
        if (InAnimationProcess) return true;
        TControlState state = ControlState();
        state += TControlStateItem::csCustomPaint;
        SetControlState(state);
        OurPaintHandler(reinterpret_cast<HDC>(message.WParam));
        return CommonWndProc(message, skinData_);
    }
    case WM_ERASEBKGND: {
        skinData_->PaintSuspended = skinData_->GetUpdating();
        // A stale cache is not copied: the message is answered and the picture left to the next
        // paint, which avoids a flash of old content.
        if (skinData_->PaintSuspended || skinData_->BackgroundDirty) return true;
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (dc) {
            CopyWinControlCache(this, skinData_, TRect{BorderWidth(), BorderWidth(), Width(), Height()},
                                TRect{0, 0, Width(), Height()}, dc, false);
            ::PaintControls(dc, this, false, TPoint{0, 0});
        }
        message.Result = 1;
        return true;
    }
    case WM_NCPAINT:
        if (!Visible() && !designing) break;
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (!InAnimationProcess && !skinData_->PaintSuspended) {
            PrepareCache();
            if (BorderWidth() > 0) {
                HDC dc = GetWindowDC(Handle());
                copyBorder(dc);
                ReleaseDC(Handle(), dc);
            }
        }
        return true;
    case WM_PRINT: {
        if (!Visible() && !designing) break;
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (skinData_->GetUpdating() || !dc) return true;
        PrepareCache();
        // The border is copied in window coordinates. Only then does the origin move in by the
        // border width, with clipping to the client area, because OurPaintHandler draws the client
        // from (0, 0).
        copyBorder(dc);
        const int saved = SaveDC(dc);
        OffsetViewportOrgEx(dc, BorderWidth(), BorderWidth(), nullptr);
        const TRect client = ClientRect();
        IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
        OurPaintHandler(dc);
        RestoreDC(dc, saved);
        return true;
    }
    default: break;
    }
    return CommonWndProc(message, skinData_);
}
