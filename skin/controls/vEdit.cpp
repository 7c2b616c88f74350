/*
 * Draws a single-line edit with the skin by way of a cache bitmap and leaves the painting to the
 * native edit while the control is active. WndProc receives each message, answers skin commands,
 * sends the rest through skinnedStage or straight to TEdit, and finally lets the bound label
 * follow. BackgroundDirty links the parts: state changes set it, PrepareCache redraws the bitmap
 * and clears it, and OurPaintHandler and PaintBorder copy the whole face or just the frame to the
 * window. While skinData_ reports an update in progress, these two draw nothing.
 */
#include "skin/controls/vEdit.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "skin/controls/vEditSkinning.h"
#include "skin/controls/vLabel.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

// Meant to run after the control has handled the message, because it reads the control's new
// Visible, Enabled and BiDiMode values. A control without an active label is left alone.
void FollowBoundLabel(TControl* control, TvBoundLabel* boundLabel, TvDisabledKind disabledKind,
                      const TMessage& message) {
    TvEditLabel* label = boundLabel ? boundLabel->FActiveLabel() : nullptr;
    if (!label) return;
    switch (message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED: boundLabel->AlignLabel(); break;
    case CM_VISIBLECHANGED:
        label->SetVisible(control->Visible());
        boundLabel->AlignLabel();
        break;
    case CM_ENABLEDCHANGED:
        // The label is greyed only if the control is disabled and its disabled kind includes
        // dkBlended; with other kinds it stays enabled beside a disabled control.
        label->SetEnabled(control->Enabled() || !(disabledKind & dkBlended));
        boundLabel->AlignLabel();
        break;
    case CM_BIDIMODECHANGED:
        label->SetBiDiMode(control->BiDiMode());
        boundLabel->AlignLabel();
        break;
    default: break;
    }
}

// Repeats the mask once for each UTF-16 unit, not for each byte: a two-byte "é" gives one mark, a
// character outside the basic plane two. The mask is a string because a single mark may itself
// take several bytes.
String PasswordText(const String& text, const String& mask) {
    String shown;
    const std::size_t count = Utf8ToUtf16(text).size();
    for (std::size_t i = 0; i < count; ++i) shown += mask;
    return shown;
}

// ---- TvEdit -------------------------------------------------------------------------------------

TvEdit::TvEdit(TComponent* owner)
    : TEdit(owner), skinData_(new TvCtrlSkinData(this, false)), boundLabel_(nullptr) {
    skinData_->CtrlKind = kEditKind;
    skinData_->HostControl = this;
    disabledKind_ = dkBlended;
    boundLabel_ = new TvBoundLabel(skinData_);
}

TvEdit::~TvEdit() {
    // The label was built on the skin data and so goes first. The member is then cleared before
    // the data is deleted, so messages arriving during the deletion take WndProc's plain TEdit
    // path.
    delete boundLabel_;
    boundLabel_ = nullptr;
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
}

void TvEdit::AfterConstruction() {
    TEdit::AfterConstruction();
    // Loaded runs only for controls read from a form resource; this call prepares the skin data of
    // those created in code as well.
    skinData_->Loaded();
}

void TvEdit::Loaded() {
    TEdit::Loaded();
    skinData_->Loaded();
}

void TvEdit::CreateParams(TCreateParams& params) { TEdit::CreateParams(params); }

void TvEdit::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    skinData_->Invalidate();
}

// Distance from the window edge to the text. If Ctl3DIndex gives 1 and both bevels are on, a
// bsSingle edit gets 2 + 1 + 1 = 4; without the border it is 0.
int TvEdit::TextInset() {
    if (BorderStyle() != bsSingle) return 0;
    int inset = Ctl3DIndex(this) + 1;
    if (BevelKind() != bkNone) inset += (BevelInner() != bvNone ? 1 : 0) + (BevelOuter() != bvNone ? 1 : 0);
    return inset;
}

// Width of the frame that PaintBorder copies. Unlike in TextInset, the bevels count only when
// there is no single border.
int TvEdit::BorderFrameWidth() {
    if (BorderStyle() == bsSingle) return Ctl3DIndex(this) + 1;
    return (BevelInner() != bvNone ? 1 : 0) + (BevelOuter() != bvNone ? 1 : 0);
}

int TvEdit::PrintFrameWidth() { return BorderStyle() == bsSingle ? Ctl3DIndex(this) + 1 : 0; }

void TvEdit::PrepareCache() {
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    const int state = ControlIsActive(skinData_) ? 1 : 0;
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    const TRect whole{0, 0, Width(), Height()};
    if (BorderStyle() == bsSingle)
        PaintItem(skinData_, ci, true, state, whole, TPoint{Left(), Top()}, cache, true);
    else
        PaintItemBG(skinData_, ci, state, whole, TPoint{Left(), Top()}, cache);
    PaintText();
    // Comes after the text, so that the disabled look covers the text as well as the background.
    if (!Enabled()) BmpDisabledKind(cache, disabledKind_, Parent(), ci, TPoint{Left(), Top()});
    skinData_->BackgroundDirty = false;
}

void TvEdit::PaintText() {
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    canvas->Font()->Assign(Font());
    const int i = TextInset();
    const int f = BorderStyle() == bsSingle ? 1 : 0;
    // The bottom edge keeps the whole inset: the text sits at the top of the rectangle.
    TRect r{i + f, i + f, Width() - i - f, Height() - i};
    // Vertical centring is removed to hold the text at the top, and DT_NOPREFIX shows an ampersand
    // as a character instead of an underline.
    const UINT flags = (GetStringFlags(this, Alignment()) & ~static_cast<UINT>(DT_VCENTER)) | DT_NOPREFIX | DT_SINGLELINE;
    const String text = Text();
    if (!text.empty()) {
        String shown = text;
        if (PasswordChar() != 0)
            // The usual "*" shows as a black circle.
            shown = PasswordText(text, PasswordChar() == '*' ? String("\u25CF") : String(1, PasswordChar()));
        vnWriteTextEx(canvas, shown, true, r, flags, skinData_, ControlIsActive(skinData_));
    } else if (!TextHint().empty()) {
        canvas->Brush()->SetStyle(bsClear);
        // The hint's colour lies between the text and background colours. It is set on the canvas
        // font, a copy, so the control's own Font keeps its colour.
        canvas->Font()->SetColor(MixColors(ColorToRGB(Font()->Color()), ColorToRGB(Color()), 0.65));
        vnDrawText(canvas->Handle(), TextHint(), r, flags);
    }
}

// Keeps the later copy of the cache from painting over child controls. Their bounds are client
// coordinates while the DC covers the whole window, hence the shift: with a border and Ctl3DIndex
// 1, a child at 0 to 20 is cut out at 2 to 22.
void TvEdit::ExcludeChildControls(HDC dc) {
    if (ControlCount() == 0) return;
    const int d = BorderStyle() == bsSingle ? Ctl3DIndex(this) + 1 : -1;
    for (int i = 0; i < ControlCount(); ++i) {
        const TRect b = Controls(i)->BoundsRect();
        ExcludeClipRect(dc, b.Left + d, b.Top + d, b.Right + d, b.Bottom + d);
    }
}

void TvEdit::OurPaintHandler(HDC dc) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint mark the window as painted even when nothing is drawn; otherwise
    // WM_PAINT would keep coming. Drawing goes to the DC passed in or to a window DC, which
    // includes the frame.
    if (!InAnimationProcess) BeginPaint(Handle(), &ps);
    HDC target = dc;
    int saved = 0;
    if (!target) {
        target = GetWindowDC(Handle());
        saved = SaveDC(target);
    }
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (!skinData_->PaintSuspended) {
        // Uses PartlyVisible as the previous paint left it, before the next statement renews it. A
        // control that was cut off last time therefore gets a fresh cache even if it is now fully
        // inside its parent.
        skinData_->BackgroundDirty = skinData_->BackgroundDirty || skinData_->PartlyVisible ||
                                     (Parent() && GetBoolMsg(Parent(), SCMD_ISPARTLYVISIBLE));
        skinData_->PartlyVisible = !Parent() || !RectInRect(Parent()->ClientRect(), BoundsRect());
        if (skinData_->BackgroundDirty && !skinData_->PaintUrgently) PrepareCache();
        UpdateCorners(skinData_, ControlIsActive(skinData_) ? 1 : 0, kAllCorners);
        ExcludeChildControls(target);
        if (TBitmap* cache = skinData_->CacheBitmap; cache && cache->Width() > 0)
            BitBlt(target, 0, 0, Width(), Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    // A DC passed in belongs to the caller; only the one fetched here is restored and released.
    if (!dc) {
        RestoreDC(target, saved);
        ReleaseDC(Handle(), target);
    }
    if (!InAnimationProcess) EndPaint(Handle(), &ps);
}

void TvEdit::PaintBorder() {
    if (InAnimationProcess) return;
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (skinData_->PaintSuspended) return;
    HDC dc = GetWindowDC(Handle());
    const int saved = SaveDC(dc);
    // Rebuilds the entire bitmap although only the frame is copied, so a following OurPaintHandler
    // can use it without drawing again.
    if (skinData_->BackgroundDirty) PrepareCache();
    UpdateCorners(skinData_, ControlIsActive(skinData_) ? 1 : 0, kAllCorners);
    if (TBitmap* cache = skinData_->CacheBitmap; cache && cache->Width() > 0)
        BitBltBorder(dc, 0, 0, Width(), Height(), cache->Canvas()->Handle(), 0, 0, BorderFrameWidth());
    RestoreDC(dc, saved);
    ReleaseDC(Handle(), dc);
}

void TvEdit::print(TMessage& message) {
    // OurPaintHandler below would draw nothing while the update flag is on.
    skinData_->SetUpdating(false);
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    PrepareCache();
    UpdateCorners(skinData_, ControlIsActive(skinData_) ? 1 : 0, kAllCorners);
    TBitmap* cache = skinData_->CacheBitmap;
    const int frame = PrintFrameWidth();
    BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, frame);
    OurPaintHandler(dc);
    // The native edit then prints its client area inside the frame.
    const int saved = SaveDC(dc);
    // The native edit prints from its own origin, so the origin moves inside the frame and the
    // clip protects the border: a 100 by 24 cache with a frame of 2 leaves 96 by 20.
    OffsetViewportOrgEx(dc, frame, frame, nullptr);
    IntersectClipRect(dc, 0, 0, cache->Width() - 2 * frame, cache->Height() - 2 * frame);
    if (!CommonWndProc(message, skinData_)) TEdit::WndProc(message);
    RestoreDC(dc, saved);
}

// True ends the message here and also skips the bound label; false lets WndProc go on to
// FollowBoundLabel.
bool TvEdit::skinnedStage(TMessage& message) {
    switch (message.Msg) {
    case WM_PAINT: {
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (InAnimationProcess || skinData_->PaintSuspended) {
            // Only validates the window, so that the system stops asking for a paint that is being
            // held back.
            PAINTSTRUCT ps;
            BeginPaint(Handle(), &ps);
            EndPaint(Handle(), &ps);
        } else if (Enabled() && ControlIsActive(skinData_)) {
            TEdit::WndProc(message);
        } else {
            OurPaintHandler(reinterpret_cast<HDC>(message.WParam));
        }
        return true;
    }
    case WM_ERASEBKGND:
    case CN_DRAWITEM:
        if (InAnimationProcess) return true;
        skinData_->PaintSuspended = skinData_->GetUpdating();
        // A disabled edit needs no erasing, since OurPaintHandler covers its whole face from the
        // cache.
        if (!skinData_->PaintSuspended && Enabled()) TEdit::WndProc(message);
        return true;
    case WM_NCPAINT:
        if (!InAnimationProcess) PaintBorder();
        return true;
    case WM_PRINT:
        print(message);
        // Returns instead of breaking because print has already passed the message to
        // CommonWndProc and, if needed, to TEdit; a break would print twice.
        return false;
    case CM_COLORCHANGED:
        if (skinData_->CustomColor) skinData_->BackgroundDirty = true;
        break;
    default: break;
    }
    if (CommonWndProc(message, skinData_)) return true;
    TEdit::WndProc(message);
    // Checked again after the inherited handler, because the cases below use the pointer.
    if (!skinData_) return true;
    switch (message.Msg) {
    case WM_SIZE: SendMessage(Handle(), WM_NCPAINT, 0, 0); break;
    case WM_KILLFOCUS:
    case CM_EXIT:
        skinData_->HasFocus = false;
        skinData_->MouseInside = false;
        // While active the native edit painted itself, so the cache may hold an old text; the
        // rebuild picks up the current one.
        skinData_->BackgroundDirty = true;
        if (Visible()) Repaint();
        break;
    case WM_SETTEXT:
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        if (!InState(this, csLoading) && !InAnimationProcess) {
            skinData_->BackgroundDirty = true;
            // Repaint renews the client area and the WM_NCPAINT message the frame, both from the
            // cache just marked dirty.
            Repaint();
            SendMessage(Handle(), WM_NCPAINT, 0, 0);
        }
        break;
    default:
        if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_PARENTUPDATED && skinData_->GetUpdating()) {
            skinData_->SetUpdating(false);
            Repaint();
            SendMessage(Handle(), WM_NCPAINT, 0, 0);
        }
        break;
    }
    return false;
}

void TvEdit::WndProc(TMessage& message) {
    if (!skinData_) {
        TEdit::WndProc(message);
        return;
    }
    // The test for 0 keeps an unset SM_SKINCMD from matching message number 0.
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        switch (HIWORD(message.WParam)) {
        case SCMD_NEEDSMOVEREPAINT: message.LParam = 0; return;
        case SCMD_GETBGCOLOR:
            // A skinned edit leaves the question to EditSkinCommand; an unskinned one answers with
            // its plain colour.
            if (skinData_->Skinned()) break;
            message.Result = static_cast<LRESULT>(ColorToRGB(Color()));
            return;
        default: break;
        }
        TvEditSkinSteps steps;
        steps.AfterRefresh = [this] {
            // HandleAllocated is asked first because reading Handle() would create the window.
            if (!InAnimationProcess && HandleAllocated() && Visible())
                RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
        };
        if (EditSkinCommand(message, skinData_, steps)) return;
    }
    if (ControlIsReady(this) && skinData_->Skinned()) {
        if (skinnedStage(message)) return;
    } else {
        TEdit::WndProc(message);
    }
    FollowBoundLabel(this, boundLabel_, disabledKind_, message);
}
