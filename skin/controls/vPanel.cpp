/*
 * Draws panels through a skin: a plain panel, a bar that drags another control, a corner grip and
 * a grid of colour cells. Window messages enter at WndProc, which answers skin commands first and
 * then takes a skinned or an unskinned route. Skinned painting ends in OurPaint, which either
 * copies a prepared cache bitmap or draws straight on the DC. These steps share the skin data
 * object: BackgroundDirty asks for a new cache picture, and PaintSuspended holds painting back
 * during an update. The derived controls keep this message route and change the painting or react
 * around it.
 */
#include "skin/controls/vPanel.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vBorders.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kPanelKind = 51;
constexpr int kDragBarKind = 56;
// The system move command with the caption hit code in its low bits.
constexpr WPARAM kMoveByCaption = 0xF012;

bool isControlState(const TControl* control, TControlStateItem item) { return control->ControlState().Contains(item); }

// ControlState is read as a set, changed and written back whole, so the other states keep their
// values.
void setControlState(TControl* control, TControlStateItem item, bool on) {
    TControlState state = control->ControlState();
    if (on)
        state.Include(item);
    else
        state.Exclude(item);
    control->SetControlState(state);
}

const TvGeneralData* sectionOf(TvCommonData* data) { return data ? data->SectionData() : nullptr; }

// Without data or without a section the answer is 0, which callers treat as opaque.
int sectionTransparency(TvCommonData* data) {
    const TvGeneralData* section = sectionOf(data);
    return section ? section->Transparency : 0;
}

// A canvas lent a device context for one drawing: the DC stays the caller's.
class BorrowedCanvas {
public:
    BorrowedCanvas(HDC dc, TFont* font) {
        canvas_.SetHandle(dc);
        canvas_.Font()->Assign(font);
        // A clear brush lets text be drawn without a filled box behind it, so the skin picture
        // stays visible between the letters.
        canvas_.Brush()->SetStyle(bsClear);
    }
    // Letting go of the handle before canvas_ is destroyed leaves the DC with the caller, who
    // still has to release it.
    ~BorrowedCanvas() { canvas_.SetHandle(nullptr); }
    BorrowedCanvas(const BorrowedCanvas&) = delete;
    BorrowedCanvas& operator=(const BorrowedCanvas&) = delete;
    TCanvas* get() { return &canvas_; }

private:
    TCanvas canvas_;
};

// A control's own canvas lent a device context while it paints, locked meanwhile; given back also
// when painting raises.
class LentCanvas {
public:
    // The lock comes before the handle is set and goes after it is taken back, so no other thread
    // that locks the canvas meets the borrowed DC.
    LentCanvas(TCanvas* canvas, HDC dc) : canvas_(canvas) {
        canvas_->Lock();
        canvas_->SetHandle(dc);
    }
    ~LentCanvas() {
        canvas_->SetHandle(nullptr);
        canvas_->Unlock();
    }
    LentCanvas(const LentCanvas&) = delete;
    LentCanvas& operator=(const LentCanvas&) = delete;

private:
    TCanvas* canvas_;
};

}  // namespace

// ---- TvPanel ----------------------------------------------------------------------------------

TvPanel::TvPanel(TComponent* owner) : TPanel(owner), skinData_(new TvCommonData(this, true)) {
    skinData_->CtrlKind = kPanelKind;
    skinData_->HostControl = this;
    // A panel made at run time follows its first bevel change too.
    lastBevelOuter_ = BevelOuter();
}

// The member is cleared before the object is deleted, so that a message arriving during the
// deletion finds null; WndProc then hands it to TPanel instead of reading half-destroyed skin
// data.
TvPanel::~TvPanel() {
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
}

// A panel created in code gets no Loaded call from the form streaming, so its skin data is set up
// here. A streamed panel passes through both methods.
void TvPanel::AfterConstruction() {
    TPanel::AfterConstruction();
    skinData_->Loaded();
}

void TvPanel::Loaded() {
    TPanel::Loaded();
    skinData_->Loaded();
    // The streamed bevel becomes the starting point, so followBevel does not take the loading of
    // the property for a later change of it.
    lastBevelOuter_ = BevelOuter();
}

// Distance from the panel's edge to the area inside the bevels. BorderWidth 2 and BevelWidth 1
// with both bevels on give 2 + 1 * 2 = 4; with only one bevel on they give 3.
int TvPanel::BevelInset() const {
    const int bevels = (BevelInner() != bvNone ? 1 : 0) + (BevelOuter() != bvNone ? 1 : 0);
    return BorderWidth() + BevelWidth() * bevels;
}

bool TvPanel::IsColorsPanel() const { return dynamic_cast<const TvColorsPanel*>(this) != nullptr; }

// A control with csOpaque promises to fill its whole area, and the VCL then leaves out what lies
// behind it. A panel whose section is transparent cannot keep that promise.
void TvPanel::removeOpaque() {
    TControlStyle style = ControlStyle();
    style.Exclude(csOpaque);
    SetControlStyle(style);
}

void TvPanel::Paint() {
    TPanel::Paint();
    if (Showing() && OnPaint) OnPaint(this, Canvas());
}

// While a skinned panel is being copied (csPaintCopy), TPanel's own painting is left out and
// OurPaint alone supplies the picture. Without a skin OurPaint returns at once here, so TPanel's
// painting stands.
void TvPanel::PaintWindow(HDC dc) {
    if (!(skinData_ && skinData_->Skinned() && isControlState(this, TControlStateItem::csPaintCopy)))
        TPanel::PaintWindow(dc);
    OurPaint(dc, true);
}

// Paints the skinned panel on dc or, when that is null, on the panel's canvas, provided the canvas
// already has a handle. With report set, SetParentUpdated follows, except during a csPaintCopy
// pass. Even a pass held back by PaintSuspended gets as far as that report.
void TvPanel::OurPaint(HDC dc, bool report) {
    if (!Showing() || !skinData_ || !skinData_->Skinned()) return;
    HDC target = dc ? dc : (Canvas()->HandleAllocated() ? Canvas()->Handle() : nullptr);
    if (!target) return;
    // A panel in its own colour leaves the cache route, unless it is a colours panel or an
    // animation is running.
    const bool cached = (IsCached(skinData_) && !skinData_->CustomColor) || IsColorsPanel() || InAnimationProcess;
    if (cached) {
        RECT clip{};
        // Nothing of the panel is visible through this DC.
        if (GetClipBox(target, &clip) <= NULLREGION) return;
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (!skinData_->PaintSuspended) {
            // Must be read before PartlyVisible is overwritten below: it asks whether the previous
            // paint saw only a part. If a 200 by 100 panel was clipped to 200 by 40 and
            // RepaintIfMoved holds, PartlyVisible becomes true now and the next paint rebuilds the
            // cache.
            const bool rebuild = skinData_->PartlyVisible || skinData_->BackgroundDirty;
            skinData_->PartlyVisible =
                skinData_->RepaintIfMoved() && (clip.Width() != Width() || clip.Height() != Height());
            if (rebuild && !skinData_->PaintUrgently) PrepareCache();
            CopyWinControlCache(this, skinData_, TRect{0, 0, Width(), Height()}, TRect{0, 0, Width(), Height()}, target,
                                false, 0, 0);
            ::PaintControls(target, this, rebuild && skinData_->RepaintIfMoved(), TPoint{0, 0});
        }
    } else {
        paintDirect(target, dc);
    }
    if (report && !isControlState(this, TControlStateItem::csPaintCopy)) SetParentUpdated(this);
}

// A plain section, or a panel in its own colour: drawn on the DC without a cache of the panel's
// whole picture (the cache holds only the border strips).
void TvPanel::paintDirect(HDC target, HDC given) {
    const TRect whole{0, 0, Width(), Height()};
    skinData_->PaintSuspended = false;
    const int w = SkinBorderMaxWidth(skinData_);
    // Held in an optional so that the DC state can be given back before the end of the method:
    // ExcludeControls changes the clipping, and the child controls are drawn on the same DC
    // afterwards.
    std::optional<SavedDC> saved(std::in_place, target);
    ExcludeControls(target, this, 0, 0, 0);
    TvnBGInfo background;
    // In its own colour the panel does not ask the parent for a background. Both colours mixed
    // further down then come from Color(), and the branch that copies the parent's bitmap is not
    // taken, as the kind is btFill.
    if (skinData_->CustomColor) {
        background.BgKind = btFill;
        background.BgColor = ColorToRGB(Color());
    } else {
        GetBGInfo(&background, Parent(), false);
    }
    if (skinData_->CacheBitmap && skinData_->CacheBitmap->Empty()) skinData_->CacheBitmap->SetSize(1, 1);
    const TvGeneralData* section = skinData_->SectionData();
    const int t = section->Transparency;
    const TColor own = skinData_->CustomColor ? Color() : section->Color;
    // Makes a bitmap only where there is none; an existing one is kept with whatever size it has.
    // It is called only on the routes that have a border to draw.
    auto ensureCache = [this] {
        if (!skinData_->CacheBitmap) skinData_->CacheBitmap = CreateBmp32(Width(), Height());
    };
    HDC cacheDC = nullptr;
    // Fully transparent over a parent that has a picture: the parent's pixels are copied instead
    // of a colour being filled in. SourceX and SourceY say where the panel lies in that picture.
    if (t == 100 && background.BgKind == btCache && background.BgBitmap) {
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (!skinData_->PaintSuspended) {
            HDC parentDC = background.BgBitmap->Canvas()->Handle();
            if (w == 0) {
                BitBlt(target, 0, 0, Width(), Height(), parentDC, background.SourceX, background.SourceY, SRCCOPY);
            } else {
                ensureCache();
                const TRect inner = PaintBorderFast(target, whole, w, skinData_, 0);
                FillDC(target, inner, ColorToRGB(background.BgColor));
                cacheDC = skinData_->CacheBitmap->Canvas()->Handle();
                BitBltBorder(target, 0, 0, Width(), Height(), cacheDC, 0, 0, w);
                // The centre without the border strips, shifted by the same width in the source.
                // For a 200 by 100 panel with w = 4 and SourceX = 30, a piece of 192 by 92 is
                // copied from x = 34.
                BitBlt(target, w, w, Width() - 2 * w, Height() - 2 * w, parentDC, background.SourceX + w,
                       background.SourceY + w, SRCCOPY);
            }
        }
    } else {
        const TColor behind = ColorToRGB(background.BgColor);
        // Transparency 0 keeps the panel's own colour and 100 takes the one behind it. A value
        // between them mixes the two: 30 passes 0.3 to MixColors.
        TColor fill = own;
        if (t == 100)
            fill = behind;
        else if (t != 0)
            fill = MixColors(behind, ColorToRGB(own), t / 100.0);
        if (w == 0) {
            FillDC(target, whole, fill);
        } else {
            ensureCache();
            TvSkinManager* manager = skinData_->GetSkinManager();
            const bool borderValid = manager && manager->IsValidImgIndex(skinData_->BorderImageIndex);
            const bool centreFilled =
                borderValid &&
                (manager->SkinImages()[static_cast<std::size_t>(skinData_->BorderImageIndex)].DrawFlags & 4);
            // The strips and the centre are put on the DC separately here. Only a fully
            // transparent section whose border image is missing or has its centre filled goes the
            // other way, where the whole cache is copied and no centre is filled in beforehand.
            if (t != 100 || (borderValid && !centreFilled)) {
                const TRect inner = PaintBorderFast(target, whole, w, skinData_, 0);
                FillDC(target, inner, fill);
                cacheDC = skinData_->CacheBitmap->Canvas()->Handle();
                BitBltBorder(target, 0, 0, Width(), Height(), cacheDC, 0, 0, w);
            } else {
                PaintBorderFast(target, whole, 0, skinData_, 0);
                BitBlt(target, 0, 0, Width(), Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
            }
        }
    }
    // The caption over it, inside the bevels.
    TRect r = ClientRect().Inflate(-BevelInset(), -BevelInset());
    if (given) {
        BorrowedCanvas canvas(given, Font());
        WriteText(r, canvas.get(), nullptr);
        if (OnPaint) OnPaint(this, canvas.get());
    } else {
        WriteText(r, Canvas(), nullptr);
        if (OnPaint) OnPaint(this, Canvas());
    }
    // Cleared only after OnPaint has run, so the flag stays set if a handler raises.
    skinData_->BackgroundDirty = false;
    saved.reset();
    ::PaintControls(target, this, true, TPoint{0, 0});
}

// Builds the whole picture in the cache bitmap: skin, then caption, then whatever OnPaint adds on
// top. For a panel that is not drawn from a cache it does nothing and leaves BackgroundDirty as it
// was. The flag is cleared last, so it tells callers that the picture was finished.
void TvPanel::PrepareCache() {
    if (!skinData_) return;
    if (!(IsCached(skinData_) || InAnimationProcess || IsColorsPanel())) return;
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    PaintSkinControl(skinData_, Parent(), true, 0, TRect{0, 0, Width(), Height()}, TPoint{Left(), Top()}, cache, true);
    const TRect r = ClientRect().Inflate(-BevelInset(), -BevelInset());
    WriteText(r, cache->Canvas(), nullptr);
    if (OnPaint) OnPaint(this, cache->Canvas());
    skinData_->BackgroundDirty = false;
}

// Draws the caption inside r on canvas or, when that is null, on a temporary canvas around dc. If
// both are null, or ShowCaption is off, nothing is drawn.
void TvPanel::WriteText(TRect r, TCanvas* canvas, HDC dc) {
    if (!ShowCaption() || (!canvas && !dc)) return;
    std::unique_ptr<BorrowedCanvas> temporary;
    if (!canvas) {
        temporary = std::make_unique<BorrowedCanvas>(dc, Font());
        canvas = temporary->get();
    }
    // A canvas passed in, such as the one of the cache bitmap, may hold another font, so the
    // panel's font is set in either case.
    canvas->Font()->Assign(Font());
    const UINT base = GetStringFlags(this, Alignment());
    UINT flags;
    if (VerticalAlignment() == taVerticalCenter) {
        flags = base | DT_WORDBREAK;
        TRect measured = r;
        // DrawText centres vertically only single lines, so wrapped text is measured first and its
        // rectangle placed by hand. Without bevels, with BorderWidth 2 and a height of 40, r is 36
        // high; text 16 high gets Top = 10 + 2 = 12 and Bottom = 28. The measuring works on a
        // copy, since DT_CALCRECT changes the rectangle it is given.
        const int h = vnDrawText(canvas->Handle(), Caption(), measured, flags | DT_CALCRECT);
        // The centre counts BorderWidth but not the bevels from the panel's top edge.
        r.Top = (r.Height() - h) / 2 + BorderWidth();
        r.Bottom = r.Top + h;
    } else {
        // Top and bottom alignment use a single line, because DT_BOTTOM has no effect without
        // DT_SINGLELINE. The flags for centring and wrapping are removed, as they would work
        // against it.
        flags = (base | DT_SINGLELINE) & ~static_cast<UINT>(DT_VCENTER | DT_WORDBREAK);
        if (VerticalAlignment() == taAlignBottom) flags |= DT_BOTTOM;
    }
    vnWriteTextEx(canvas, Caption(), Enabled(), r, flags, skinData_, false);
}

// Keeps the skin section in step with BevelOuter, where no bevel goes with CHECKBOX, lowered with
// PANEL_LOW and raised with PANEL. The section changes only if it was the one belonging to the
// previous bevel: raised to lowered turns PANEL into PANEL_LOW, while a panel given some other
// section keeps it.
void TvPanel::followBevel() {
    const TBevelCut now = BevelOuter();
    if (now != lastBevelOuter_) {
        const String& section = skinData_->SkinSection;
        String next;
        if (lastBevelOuter_ == bvNone && section == "CHECKBOX") {
            if (now == bvLowered) next = "PANEL_LOW";
            if (now == bvRaised) next = "PANEL";
        } else if (lastBevelOuter_ == bvLowered && section == "PANEL_LOW") {
            if (now == bvNone) next = "CHECKBOX";
            if (now == bvRaised) next = "PANEL";
        } else if (lastBevelOuter_ == bvRaised && section == "PANEL") {
            if (now == bvNone) next = "CHECKBOX";
            if (now == bvLowered) next = "PANEL_LOW";
        }
        if (!next.empty()) skinData_->SetSkinSection(next);
    }
    // Recorded also when the section was left alone, so the next comparison starts from the
    // current bevel.
    lastBevelOuter_ = now;
}

void TvPanel::WndProc(TMessage& message) {
    if (!skinData_) {
        TPanel::WndProc(message);
        return;
    }
    // The test against 0 matters because message 0 is WM_NULL: while SM_SKINCMD has no number,
    // such a message must not be read as a skin command.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && skinCommand(message)) return;
    if (ControlIsReady(this) && skinData_->Skinned()) {
        if (skinnedMessage(message)) return;
    } else {
        unskinnedMessage(message);
    }
    // The host fires OnMouseEnter and OnMouseLeave on CM_MOUSEENTER and CM_MOUSELEAVE.
}

// The skin commands answered whatever the skin state; false sends the others on.
bool TvPanel::skinCommand(TMessage& message) {
    // For the commands that announce a skin change, LParam holds the manager concerned. A command
    // from another manager is passed on to the child controls but does not change this panel.
    // SCMD_GETBGINFO uses LParam for a pointer to the answer instead, so this result means nothing
    // there.
    const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        removeOpaque();
        SkinBroadCast(this, message);
        if (ownManager) CommonWndProc(message, skinData_);
        return true;
    case SCMD_REMOVESKIN:
        // The panel drops its own skin before the children hear of it, the reverse of the order
        // for SCMD_NEWSKIN, where the children are told first.
        removeOpaque();
        if (ownManager) {
            CommonWndProc(message, skinData_);
            Invalidate();
        }
        SkinBroadCast(this, message);
        return true;
    case SCMD_REFRESH:
        if (!ownManager) {
            SkinBroadCast(this, message);
            return true;
        }
        CommonWndProc(message, skinData_);
        // The children are refreshed only when the panel has a window, is visible and has finished
        // loading; otherwise the command ends with the panel's own data.
        if (HandleAllocated() && !InState(this, csLoading) && Visible()) {
            InvalidateRect(Handle(), nullptr, TRUE);
            RedrawWindow(Handle(), nullptr, nullptr, kRedrawAll);
            SkinBroadCast(this, message);
        }
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_GETBGINFO: {
        TvSkinManager* manager = skinData_->GetSkinManager();
        // Without a valid section the panel has no background to describe, so false sends the
        // request on to the other handlers.
        if (!manager || !manager->IsValidSkinIndex(skinData_->SectionIndex)) return false;
        auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam);
        if (!info) return true;
        InitBGInfo(skinData_, info, 0);
        // A window border moves the client area inside the panel's picture.
        if (ClientWidth() < Width() && info->BgKind == btCache && !info->DrawRequested) {
            // The requester counts from the client area, the picture from the panel's outer edge.
            // With a BevelInset of 2, client point 0 lies at 2 in the picture.
            info->SourceX += BevelInset();
            info->SourceY += BevelInset();
        }
        return true;
    }
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: return false;
    }
}

// Handles messages for a panel that is ready and skinned, and returns true on each path. Cases
// that return are finished here; cases that break only adjust flags or the section first and then
// go through genericHandling.
bool TvPanel::skinnedMessage(TMessage& message) {
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        switch (HIWORD(message.WParam)) {
        case SCMD_PARENTUPDATED:
            // Makes up for a painting that was skipped during an update: the state is worked out
            // again, and the window is redrawn only if nothing holds it back any longer.
            if (skinData_->PaintSuspended) {
                skinData_->PaintSuspended = false;
                skinData_->PaintSuspended = skinData_->GetUpdating();
                if (!skinData_->PaintSuspended) RedrawWindow(Handle(), nullptr, nullptr, kRedrawAll);
            }
            SetParentUpdated(this);
            return true;
        case SCMD_ISWAITING: {
            TBitmap* cache = skinData_->CacheBitmap;
            // A cache of another size than the panel means its picture is still to come, so the
            // panel reports that it is waiting. A panel in its own colour is left out, as it is
            // not drawn from that cache.
            const bool cacheWrongSize =
                IsCached(skinData_) && !skinData_->CustomColor &&
                (!cache || cache->Width() != Width() || cache->Height() != Height());
            message.Result = skinData_->GetUpdating() || cacheWrongSize ? 1 : 0;
            return true;
        }
        default: CommonMessage(message, skinData_); return true;
        }
    }
    switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: TPanel::WndProc(message); return true;
    case WM_PAINT:
        if (!Visible() && !InState(this, csDesigning)) break;
        paintMessage(message);
        return true;
    case WM_ERASEBKGND: eraseMessage(message); return true;
    case WM_PRINT:
        // Printing wants the picture at once, so a pending suspension is lifted first. The false
        // given to OurPaint keeps this extra drawing from being reported through SetParentUpdated.
        skinData_->PaintSuspended = false;
        if (ControlIsReady(this)) {
            if (!IsCached(skinData_) && !IsColorsPanel() && !skinData_->CacheBitmap)
                skinData_->CacheBitmap = CreateBmp32(0, 0);
            PrepareCache();
            OurPaint(reinterpret_cast<HDC>(message.WParam), false);
        }
        return true;
    case CM_VISIBLECHANGED:
        // Marked before TPanel handles the change, so that a paint started from inside it already
        // builds a new picture.
        skinData_->BackgroundDirty = true;
        skinData_->PaintSuspended = false;
        TPanel::WndProc(message);
        return true;
    case CM_TEXTCHANGED:
        if (Parent()) skinData_->Invalidate();
        return true;
    case WM_SIZE: skinData_->BackgroundDirty = true; break;
    case WM_WINDOWPOSCHANGING:
        // A transparent section shows a piece of the parent, and another position shows another
        // piece, so the cached picture is out of date after a move.
        if (sectionTransparency(skinData_) != 0) skinData_->BackgroundDirty = true;
        break;
    case CM_COLORCHANGED:
        if (skinData_->CustomColor) skinData_->BackgroundDirty = true;
        break;
    case CM_SHOWINGCHANGED:
        if (vn_OptimizeMemory && Visible()) skinData_->PaintSuspended = false;
        break;
    // Setting BevelOuter makes the VCL invalidate the control, and this is where the panel notices
    // the new bevel.
    case CM_INVALIDATE: followBevel(); break;
    default: break;
    }
    genericHandling(message);
    return true;
}

// CommonWndProc has the first say, and true from it ends the handling. What follows TPanel's own
// handling concerns the caption, which is part of the cached picture and depends on the font and
// on Enabled().
void TvPanel::genericHandling(TMessage& message) {
    if (CommonWndProc(message, skinData_)) return;
    TPanel::WndProc(message);
    if (!skinData_) return;
    if (message.Msg == WM_SETFONT && !Caption().empty()) {
        skinData_->BackgroundDirty = true;
        Repaint();
    } else if (message.Msg == CM_ENABLEDCHANGED) {
        skinData_->Invalidate();
    }
}

void TvPanel::paintMessage(TMessage& message) {
    PAINTSTRUCT ps;
    HDC paintDC = BeginPaint(Handle(), &ps);
    // EndPaint has to follow BeginPaint on every way out, also when an OnPaint handler raises, so
    // a destructor calls it.
    struct EndOfPaint {
        HWND window;
        PAINTSTRUCT* paint;
        ~EndOfPaint() { EndPaint(window, paint); }
    } end{Handle(), &ps};
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (IsCached(skinData_) && !skinData_->PaintSuspended) {
        // The whole window is drawn from the cache, not only the update region.
        HDC given = reinterpret_cast<HDC>(message.WParam);
        // A DC from GetDC is released here, while one that came with the message belongs to its
        // sender and is left alone. The helpers in this block end in reverse order: the canvas is
        // given back, csCustomPaint is removed, the DC state is restored, and only then is the DC
        // released.
        struct WindowDC {
            HWND window;
            HDC dc;
            bool own;
            ~WindowDC() {
                if (own) ReleaseDC(window, dc);
            }
        } target{Handle(), given ? given : GetDC(Handle()), !given};
        SavedDC saved(target.dc);
        struct CustomPaint {
            TControl* control;
            ~CustomPaint() { setControlState(control, TControlStateItem::csCustomPaint, false); }
        } customPaint{this};
        setControlState(this, TControlStateItem::csCustomPaint, true);
        LentCanvas canvas(Canvas(), target.dc);
        OurPaint(target.dc, true);
    } else if (!ParentBackground()) {
        OurPaint(paintDC, true);
    }
    message.Result = 0;
}

// Serves two callers, told apart by the parameters: when WParam and LParam are equal, the DC is
// one that wants a copy of the panel's picture. Result 1 is given in both cases and tells Windows
// that no further erasing is needed.
void TvPanel::eraseMessage(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (message.WParam != static_cast<WPARAM>(message.LParam)) {
        // The system erases: a panel without a cache of its own paints here.
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (!IsCached(skinData_) && !skinData_->PaintSuspended)
            OurPaint(dc, true);
        else if (InState(this, csDesigning))
            TPanel::WndProc(message);
    } else if (dc) {
        // A request for the panel's picture on that DC.
        if (skinData_->BackgroundDirty) PrepareCache();
        // PrepareCache clears the flag once the picture is complete, so testing it again keeps an
        // outdated cache from being copied.
        if (!skinData_->BackgroundDirty) {
            if (IsCached(skinData_))
                BitBlt(dc, 0, 0, Width(), Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
            else
                FillDC(dc, TRect{0, 0, Width(), Height()}, GetControlColor(Handle()));
        }
    }
    message.Result = 1;
}

// Only erasing and printing differ from TPanel here, and both depend on whether OnPaint is set.
void TvPanel::unskinnedMessage(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // OnPaint draws the whole panel: the system's erase would only flicker.
        if (!OnPaint) TPanel::WndProc(message);
        return;
    case WM_PRINT: {
        if (!OnPaint || !HandleAllocated()) return;
        HDC given = reinterpret_cast<HDC>(message.WParam);
        HDC windowDC = GetDC(Handle());
        {
            LentCanvas canvas(Canvas(), windowDC);
            OnPaint(this, Canvas());
        }
        if (given) BitBlt(given, 0, 0, Width(), Height(), windowDC, 0, 0, SRCCOPY);
        ReleaseDC(Handle(), windowDC);
        return;
    }
    default: TPanel::WndProc(message); return;
    }
}

// ---- TvDragBar --------------------------------------------------------------------------------

TvDragBar::TvDragBar(TComponent* owner) : TvPanel(owner) {
    skinData_->CtrlKind = kDragBarKind;
    SetCaption(" ");
    SetAlign(alTop);
    SetHeight(20);
    Font()->SetColor(clCaptionText);
    Font()->SetStyle(TFontStyles{fsBold});
    SetColor(clActiveCaption);
    SetCursor(crHandPoint);
    SetParentBackground(false);
}

// Registers for the notice the VCL sends when the control is freed, and withdraws the registration
// from the one before. Null is allowed and leaves the bar with nothing to drag.
void TvDragBar::SetDraggedControl(TControl* value) {
    if (value == draggedControl_) return;
    if (draggedControl_) draggedControl_->RemoveFreeNotification(this);
    draggedControl_ = value;
    if (draggedControl_) draggedControl_->FreeNotification(this);
}

void TvDragBar::Notification(TComponent* component, TOperation operation) {
    TvPanel::Notification(component, operation);
    // The dragged control may be destroyed before the bar; without this the next mouse press would
    // use a dangling pointer.
    if (operation == opRemove && component == draggedControl_) draggedControl_ = nullptr;
}

void TvDragBar::Loaded() {
    // The form holding the bar is the default, chosen only if streaming has not already set a
    // control.
    if (!draggedControl_ && Parent()) SetDraggedControl(GetParentForm(Parent()));
    TvPanel::Loaded();
}

void TvDragBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TvPanel::MouseDown(button, shift, x, y);
    if (button != mbLeft || !draggedControl_) return;
    // The press has given the bar the mouse capture. It must be let go, or the system's move loop
    // could not follow the mouse for the other control.
    ReleaseCapture();
    SetCaptureControl(nullptr);
    draggedControl_->Perform(WM_SYSCOMMAND, kMoveByCaption, 0);
    // The move loop took the button's release: the click and the release are reported here.
    if (OnClick) OnClick(this);
    // The coordinates are those of the press, not of the place where the button was released.
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TvDragBar::WndProc(TMessage& message) {
    if (message.Msg == WM_ACTIVATEAPP) {
        // The active pair of the system's caption colours, or the inactive one, so that the text
        // stays readable on the bar.
        const bool active = message.WParam != 0;
        SetColor(active ? clActiveCaption : clInactiveCaption);
        Font()->SetColor(active ? clCaptionText : clInactiveCaptionText);
    }
    TvPanel::WndProc(message);
    // Runs after the panel has dropped its skin. An unskinned bar shows its own colour, and for
    // that ParentBackground has to be off.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && HIWORD(message.WParam) == SCMD_REMOVESKIN) {
        SetColor(clActiveCaption);
        SetParentBackground(false);
    }
}

// ---- TvGrip -----------------------------------------------------------------------------------

TvGrip::TvGrip(TComponent* owner) : TvPanel(owner) {
    SetCaption(" ");
    skinData_->SetSkinSection("CHECKBOX");
    SetAlign(alNone);
    SetHeight(20);
    SetWidth(20);
}

// Replaces the panel's painting entirely: no caption, border or OnPaint, only a piece of the
// linked control's background or a plain colour.
void TvGrip::Paint() {
    if (!ControlIsReady(this)) return;
    skinData_->BackgroundDirty = false;
    TCacheInfo ci;
    // Unlinked, the grip shows its own colour.
    ci.PlainColor = ColorToRGB(Color());
    if (UseControlBackground && BackgroundControl) {
        TvnBGInfo info;
        GetBGInfo(&info, BackgroundControl, false);
        ci = BGInfoToCI(&info);
    }
    HDC dc = Canvas()->Handle();
    if (ci.IsValid && ci.SourceBitmap) {
        TBitmap* source = ci.SourceBitmap;
        // Takes the bottom right corner of the source, where a size grip sits. With a source 300
        // wide and a grip 20 wide, copying starts at x = 280 plus SourceX.
        BitBlt(dc, 0, 0, Width(), Height(), source->Canvas()->Handle(), source->Width() - Width() + ci.SourceX,
               source->Height() - Height() + ci.SourceY, SRCCOPY);
    } else {
        FillDC(dc, TRect{0, 0, Width(), Height()}, ci.PlainColor);
    }
}

// ---- TvColorsPanel ----------------------------------------------------------------------------

TvColorsPanel::TvColorsPanel(TComponent* owner) : TvPanel(owner), colors_(new TStringList) {
    SetCaption(" ");
    SetItemHeight(21);
    SetItemWidth(21);
    // These fields are set directly and so do not lay out the cells; AfterConstruction does that
    // once the object is complete. With these values the last cell ends at 135 across and 54 down,
    // inside the 140 by 60 panel.
    colCount_ = 5;
    rowCount_ = 2;
    itemMargin_ = 6;
    SetHeight(60);
    SetWidth(140);
}

TvColorsPanel::~TvColorsPanel() { delete colors_; }

void TvColorsPanel::AfterConstruction() {
    TvPanel::AfterConstruction();
    GenerateColors();
}

// Streaming may have replaced the colour list and the measures since AfterConstruction, so the
// cells are built again from the final values.
void TvColorsPanel::Loaded() {
    TvPanel::Loaded();
    GenerateColors();
}

void TvColorsPanel::SetColors(TStrings* value) {
    colors_->Assign(value);
    GenerateColors();
    skinData_->Invalidate();
}

// Common path of the five setters, which pass their field by reference. An unchanged value returns
// early and saves the new layout and repaint.
void TvColorsPanel::geometryChanged(int& field, int value) {
    if (value == field) return;
    field = value;
    GenerateColors();
    skinData_->Invalidate();
}

void TvColorsPanel::SetItemWidth(int value) { geometryChanged(itemWidth_, value); }
void TvColorsPanel::SetItemHeight(int value) { geometryChanged(itemHeight_, value); }
void TvColorsPanel::SetItemMargin(int value) { geometryChanged(itemMargin_, value); }
void TvColorsPanel::SetColCount(int value) { geometryChanged(colCount_, value); }
void TvColorsPanel::SetRowCount(int value) { geometryChanged(rowCount_, value); }

// White stands for no selection as well as for a white cell, so the result alone does not tell
// them apart.
TColor TvColorsPanel::ColorValue() const {
    if (itemIndex_ < 0 || itemIndex_ >= static_cast<int>(cells_.size())) return clWhite;
    return static_cast<TColor>(cells_[static_cast<std::size_t>(itemIndex_)].Color);
}

// Rebuilds the cells row by row from the text list, taking the first word of each line as a
// hexadecimal colour. If the list is shorter than the grid it is itself filled up with FFFFFF;
// lines beyond the grid stay in the list without a cell. It has to run after each change to the
// list or to a measure.
void TvColorsPanel::GenerateColors() {
    cells_.clear();
    const TSysCharSet delimiters{' ', '\r', '\n'};
    int i = 0;
    for (int r = 0; r < rowCount_; ++r)
        for (int k = 0; k < colCount_; ++k, ++i) {
            TvColorCell cell;
            if (i < Count()) {
                const auto rrggbb = static_cast<std::int32_t>(HexToInt(ExtractWord(1, colors_->Strings(i), delimiters)));
                // The text has red first, while a TColor keeps red in its lowest byte: FF8000 has
                // to become 0x0080FF.
                cell.Color = SwapInteger(rrggbb);
            } else {
                cell.Color = static_cast<std::int32_t>(clWhite);
                colors_->Add("FFFFFF");
            }
            cell.Index = i;
            cell.Selected = i == itemIndex_ ? 1 : 0;
            // One step is a cell plus a margin, with one margin more at the edge. For width 21 and
            // margin 6, column 2 begins at 27 * 2 + 6 = 60 and ends at 81.
            cell.Left = (itemWidth_ + itemMargin_) * k + itemMargin_;
            cell.Top = (itemHeight_ + itemMargin_) * r + itemMargin_;
            cell.Right = cell.Left + itemWidth_;
            cell.Bottom = cell.Top + itemHeight_;
            cells_.push_back(cell);
        }
}

// Each cell is grown by the margin, so a click in a gap still counts. The grown cells overlap
// there and the earlier one wins: with cells at 6 to 27 and 33 to 54, x = 30 gives the first. A
// point outside them all gives -1.
int TvColorsPanel::GetItemByCoord(const TPoint& point) const {
    for (const TvColorCell& cell : cells_) {
        const TRect grown = cell.Rect().Inflate(itemMargin_, itemMargin_);
        if (grown.Contains(point)) return cell.Index;
    }
    return -1;
}

void TvColorsPanel::PaintColors(HDC dc) {
    for (const TvColorCell& cell : cells_) FillDC(dc, cell.Rect(), static_cast<TColor>(cell.Color));
}

void TvColorsPanel::SetItemIndex(int value) {
    // The list may have become shorter since the selection was made; an index past its end is
    // dropped first, without calling OnChange.
    if (itemIndex_ > Count() - 1) itemIndex_ = -1;
    if (value == itemIndex_) return;
    // Only an existing cell can be selected.
    if (value < -1 || value >= static_cast<int>(cells_.size())) return;
    const int old = itemIndex_;
    if (old >= 0 && old < static_cast<int>(cells_.size())) cells_[static_cast<std::size_t>(old)].Selected = 0;
    oldItemIndex_ = old;
    itemIndex_ = value;
    if (value >= 0) cells_[static_cast<std::size_t>(value)].Selected = 1;
    // Called after the indexes and the Selected marks are updated, so a handler that reads
    // ColorValue gets the new colour.
    if (OnChange) OnChange(this);
    Repaint();
}

// Unlike the panel's version it also paints without a skin. An OnPaint handler takes over the
// cells and the selection marks, which are then not drawn here. The marks go straight on the
// target and not into the cache, so moving the selection needs no change to the stored picture.
void TvColorsPanel::OurPaint(HDC dc, bool report) {
    HDC target = dc ? dc : (Canvas()->HandleAllocated() ? Canvas()->Handle() : nullptr);
    if (InState(this, csDestroying) || !skinData_ || !target) return;
    // While the parent is still being created, its background cannot be relied on, so nothing is
    // painted yet.
    if (Parent() && isControlState(Parent(), TControlStateItem::csCreating)) return;
    if (skinData_->Skinned()) {
        skinData_->SetUpdating(skinData_->GetUpdating());
        if (!skinData_->PaintSuspended) {
            InitCacheBmp(skinData_);
            TBitmap* cache = skinData_->CacheBitmap;
            if (TWinControl* parent = Parent()) {
                const TRect client = parent->ClientRect();
                const TPoint topLeft{Left(), Top()}, bottomRight{Left() + Width(), Top() + Height()};
                // Both corners have to lie in the parent's client area; if either is outside, the
                // panel counts as partly visible.
                skinData_->PartlyVisible = !(client.Contains(topLeft) && client.Contains(bottomRight));
            }
            if (!skinData_->PaintUrgently) {
                TCacheInfo ci;
                GetParentCache(skinData_, ci);
                PaintItem(skinData_, ci, false, 0, TRect{0, 0, Width(), Height()}, TPoint{Left(), Top()}, cache, true);
                skinData_->BackgroundDirty = false;
                if (!OnPaint) PaintColors(cache->Canvas()->Handle());
            }
            if (OnPaint) OnPaint(this, cache->Canvas());
            CopyWinControlCache(this, skinData_, TRect{0, 0, Width(), Height()}, TRect{0, 0, Width(), Height()}, target,
                                true, 0, 0);
            ::PaintControls(target, this, true, TPoint{0, 0});
            if (report) SetParentUpdated(this);
        }
    } else {
        TvPanel::OurPaint(dc, report);
        Perform(WM_NCPAINT, 0, 0);
        if (!OnPaint) PaintColors(target);
    }
    if (itemIndex_ < 0 || itemIndex_ >= static_cast<int>(cells_.size()) || OnPaint) return;
    // The selection: a white ring, a black ring around it, and the focus outside both.
    TRect r = cells_[static_cast<std::size_t>(itemIndex_)].Rect().Inflate(1, 1);
    HBRUSH white = CreateSolidBrush(clWhite);
    FrameRect(target, &r, white);
    DeleteObject(white);
    r = r.Inflate(1, 1);
    HBRUSH black = CreateSolidBrush(clBlack);
    FrameRect(target, &r, black);
    DeleteObject(black);
    if (Focused()) {
        r = r.Inflate(2, 2);
        DrawFocusRect(target, &r);
    }
}

void TvColorsPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TvPanel::MouseDown(button, shift, x, y);
    // SetFocus raises an exception for a control that is hidden or disabled, hence the test.
    if (CanFocus()) SetFocus();
    // A click outside the cells yields -1 and so clears the selection.
    SetItemIndex(GetItemByCoord(TPoint{x, y}));
}

void TvColorsPanel::WndProc(TMessage& message) {
    TvPanel::WndProc(message);
    // The focus rectangle is drawn only around a selected cell, so without a selection no repaint
    // is needed. The base handling runs first, and the repaint then sees the new focus state.
    if ((message.Msg == WM_SETFOCUS || message.Msg == WM_KILLFOCUS) && itemIndex_ != -1) Repaint();
}
