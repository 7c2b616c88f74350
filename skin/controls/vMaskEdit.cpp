/*
 * Keeps a picture of the whole edit, border and text included, in the skin data's cache bitmap and
 * answers paint messages from it. WndProc takes skin commands first, then sends a message to
 * skinnedStage when a skin is active and the control is ready, to paintUnskinned for a plain
 * paint, or else to the host. PrepareCache builds the picture; OurPaintHandler and PaintBorder
 * copy from it. They share the BackgroundDirty flag: whatever changes the look sets it, and the
 * next painter rebuilds the cache before copying.
 */
#include "skin/controls/vMaskEdit.h"

#include "platform/vcl/Forms.h"
#include "skin/controls/vEdit.h"
#include "skin/controls/vEditSkinning.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kCopiedNcBorder = 2;  // the border copied on WM_NCPAINT

}  // namespace

TvMaskEdit::TvMaskEdit(TComponent* owner)
    : TMaskEdit(owner), skinData_(new TvCtrlSkinData(this, false)), boundLabel_(nullptr) {
    TControlStyle style = ControlStyle();
    // With csSetCaption left in, the host would copy a new component name into the edit's text at
    // design time.
    style -= csSetCaption;
    SetControlStyle(style);
    skinData_->CtrlKind = kEditKind;
    skinData_->HostControl = this;
    if (skinData_->SkinSection.empty()) skinData_->SkinSection = "EDIT";
    disabledKind_ = dkBlended;
    boundLabel_ = new TvBoundLabel(skinData_);
}

TvMaskEdit::~TvMaskEdit() {
    // The bound label was built on the skin data, so it goes first. The member is then cleared
    // before the data are deleted, because WndProc takes a null skinData_ as the sign to leave
    // everything to the host.
    delete boundLabel_;
    boundLabel_ = nullptr;
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
}

void TvMaskEdit::AfterConstruction() {
    TMaskEdit::AfterConstruction();
    skinData_->Loaded();
}

void TvMaskEdit::Loaded() {
    TMaskEdit::Loaded();
    skinData_->Loaded();
}

void TvMaskEdit::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    skinData_->Invalidate();
}

void TvMaskEdit::Change() {
    // Text set while the form is being read is not a user's change, so nothing is reported until
    // loading ends.
    if (InState(this, csLoading)) return;
    TMaskEdit::Change();
}

bool TvMaskEdit::IsActive() { return ControlIsActive(skinData_); }

// Gives 3 for a single border with Ctl3D, 2 for one without, and 0 when there is no border.
int TvMaskEdit::BorderWidth() { return BorderStyle() == bsSingle ? (Ctl3D() ? 1 : 0) + 2 : 0; }

void TvMaskEdit::PrepareCache() {
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    const TRect whole{0, 0, Width(), Height()};
    if (skinData_->Skinned()) {
        TCacheInfo ci;
        GetParentCache(skinData_, ci);
        if (BorderStyle() == bsSingle)
            PaintItem(skinData_, ci, true, IsActive() ? 1 : 0, whole, TPoint{Left(), Top()}, cache, true);
        else
            PaintItemBG(skinData_, ci, 0, whole, TPoint{Left(), Top()}, cache);
        PaintText();
        // Done after the text, so that the disabled effect covers text and background alike.
        if (!Enabled()) BmpDisabledKind(cache, disabledKind_, Parent(), ci, TPoint{Left(), Top()});
        skinData_->BackgroundDirty = false;
    } else {
        // This branch leaves BackgroundDirty as it was; paintUnskinned does not consult the flag
        // and rebuilds the picture each time.
        FillDC(cache->Canvas()->Handle(), whole, Color());
        PaintText();
    }
}

void TvMaskEdit::PaintText() {
    const String text = EditText();
    if (text.empty()) return;
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    canvas->Font()->Assign(Font());
    const int b = BorderWidth();
    String shown = text;
    // DT_NOPREFIX keeps an ampersand in the text from turning into an underline.
    UINT flags = GetStringFlags(this, Alignment()) | DT_NOPREFIX;
    if (PasswordChar() != 0)
        shown = PasswordText(text, String(1, PasswordChar()));
    else
        flags |= DT_NOCLIP;
    // With a border of 3, a width of 100 and a text height of 13, the text gets the rectangle 3,
    // 3, 97, 18.
    TRect r{b, b, Width() - b, b + vnTextHeight(canvas, shown) + 2};
    vnWriteTextEx(canvas, shown, true, r, flags, skinData_, IsActive());
}

void TvMaskEdit::OurPaintHandler(HDC dc) {
    PAINTSTRUCT ps;
    // The DC from BeginPaint is not used; the call validates the update region, without which
    // Windows would go on sending WM_PAINT.
    if (!InAnimationProcess) BeginPaint(Handle(), &ps);
    HDC target = dc;
    int saved = 0;
    if (!target) {
        target = GetWindowDC(Handle());
        saved = SaveDC(target);
    }
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (!skinData_->PaintSuspended) {
        // PartlyVisible is read before it is worked out again, so a control that has just come
        // fully into view is still rebuilt once more. While it is partly hidden, the cache is
        // rebuilt on each paint.
        skinData_->BackgroundDirty = skinData_->BackgroundDirty || skinData_->PartlyVisible ||
                                     (Parent() && GetBoolMsg(Parent(), SCMD_ISPARTLYVISIBLE));
        skinData_->PartlyVisible = !Parent() || !RectInRect(Parent()->ClientRect(), BoundsRect());
        if (skinData_->BackgroundDirty) PrepareCache();
        UpdateCorners(skinData_, IsActive() ? 1 : 0, kAllCorners);
        const int d = BorderWidth() - 1;
        for (int i = 0; i < ControlCount(); ++i) {
            const TRect b = Controls(i)->BoundsRect();
            ExcludeClipRect(target, b.Left + d, b.Top + d, b.Right + d, b.Bottom + d);
        }
        const TRect whole{0, 0, Width(), Height()};
        CopyWinControlCache(this, skinData_, whole, whole, target, false, 0, 0);
        if (ControlCount() > 0) {
            const int f = BorderStyle() == bsSingle ? (Ctl3D() ? 1 : 0) + 1 : 0;
            ::PaintControls(target, this, false, TPoint{f, f});
        }
    }
    if (!dc) {
        RestoreDC(target, saved);
        ReleaseDC(Handle(), target);
    }
    if (!InAnimationProcess) EndPaint(Handle(), &ps);
}

// A DC passed in stays the caller's: its state is saved and restored, but only a window DC
// obtained here is released.
void TvMaskEdit::PaintBorder(HDC dc) {
    if (!Parent() || !Visible() || !Parent()->Visible() || ControlState().Contains(csCreating) ||
        BorderStyle() == bsNone || skinData_->GetUpdating())
        return;
    HDC target = dc ? dc : GetWindowDC(Handle());
    const int saved = SaveDC(target);
    if (skinData_->BackgroundDirty) PrepareCache();
    UpdateCorners(skinData_, IsActive() ? 1 : 0, kAllCorners);
    if (TBitmap* cache = skinData_->CacheBitmap; cache && cache->Width() > 0)
        BitBltBorder(target, 0, 0, Width(), Height(), cache->Canvas()->Handle(), 0, 0, kCopiedNcBorder);
    RestoreDC(target, saved);
    if (!dc) ReleaseDC(Handle(), target);
}

bool TvMaskEdit::skinnedStage(TMessage& message) {
    switch (message.Msg) {
    case WM_SETTEXT:
        if (InState(this, csDesigning)) skinData_->BackgroundDirty = true;
        break;
    case WM_PAINT:
        // While focused, the native edit draws its own text, selection and caret, and only the
        // border comes from the cache. Without focus the whole picture does.
        if (Focused()) {
            TMaskEdit::WndProc(message);
            PaintBorder(nullptr);
        } else {
            OurPaintHandler(reinterpret_cast<HDC>(message.WParam));
        }
        return true;
    case WM_ERASEBKGND:
    case CN_DRAWITEM:
        if (InAnimationProcess) return true;
        skinData_->SetUpdating(skinData_->GetUpdating());
        if (!skinData_->PaintSuspended) TMaskEdit::WndProc(message);
        return true;
    case WM_NCPAINT:
        if (InAnimationProcess) return true;
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (!skinData_->PaintSuspended) PaintBorder(nullptr);
        return true;
    case WM_PRINT: {
        // OurPaintHandler draws nothing while GetUpdating answers true, so the updating mark is
        // cleared before printing.
        skinData_->SetUpdating(false);
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        if (skinData_->BackgroundDirty) PrepareCache();
        UpdateCorners(skinData_, IsActive() ? 1 : 0, kAllCorners);
        OurPaintHandler(dc);
        // A printed edit takes its frame at the full BorderWidth, up to 3 pixels, not the 2 that
        // PaintBorder copies.
        if (TBitmap* cache = skinData_->CacheBitmap; cache && cache->Width() > 0)
            BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, BorderWidth());
        return true;
    }
    case CM_COLORCHANGED:
    case CM_CHANGED: skinData_->BackgroundDirty = true; break;
    default: break;
    }
    CommonWndProc(message, skinData_);
    TMaskEdit::WndProc(message);
    if (!skinData_) return true;
    switch (message.Msg) {
    // Gaining focus hands the painting from the cache to the native edit, so the client area has
    // to be drawn again.
    case WM_SETFOCUS: Invalidate(); break;
    case WM_SETFONT:
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED: skinData_->Invalidate(); break;
    default: break;
    }
    // False lets WndProc go on to the bound label; the messages stopped above never reach it.
    return false;
}

void TvMaskEdit::paintUnskinned(TMessage& message) {
    bool graphicChild = false;
    for (int i = 0; i < ControlCount() && !graphicChild; ++i) graphicChild = !dynamic_cast<TWinControl*>(Controls(i));
    // The host paints by itself when focused or when no graphic child needs to lie over the text.
    // Without a window there is nothing to paint on, and asking for Handle would create one.
    if (Focused() || !graphicChild || !HandleAllocated()) {
        TMaskEdit::WndProc(message);
        return;
    }
    PAINTSTRUCT ps;
    BeginPaint(Handle(), &ps);
    const int e = BorderStyle() == bsSingle ? 2 : 0;
    // The text once, then every visible graphic child over it, so that all of them show.
    PrepareCache();
    TBitmap* cache = skinData_->CacheBitmap;
    HDC cacheDC = cache->Canvas()->Handle();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* child = Controls(i);
        if (dynamic_cast<TWinControl*>(child) || !child->Visible()) continue;
        const int saved = SaveDC(cacheDC);
        // Moves the origin so that the child can draw from its own 0, 0. A child at 80, 0 in a
        // bordered edit draws from 82, 2; RestoreDC undoes the move before the next child.
        SetViewportOrgEx(cacheDC, child->Left() + e, child->Top() + e, nullptr);
        child->Perform(WM_PAINT, reinterpret_cast<WPARAM>(cacheDC), 0);
        RestoreDC(cacheDC, saved);
    }
    HDC window = GetWindowDC(Handle());
    // Leaves the outer 2 pixels to the native border: a bordered edit of 100 by 21 copies 96 by 17
    // from 2, 2.
    BitBlt(window, e, e, cache->Width() - 2 * e, cache->Height() - 2 * e, cacheDC, e, e, SRCCOPY);
    ReleaseDC(Handle(), window);
    EndPaint(Handle(), &ps);
}

void TvMaskEdit::WndProc(TMessage& message) {
    if (!skinData_) {
        TMaskEdit::WndProc(message);
        return;
    }
    // A message number of 0 would match WM_NULL, so skin commands are recognised only once
    // SM_SKINCMD has a value.
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        // The parent has finished its update while this edit was holding back its painting: the
        // mark is cleared, and client area and border are both asked to draw. When the edit was
        // not waiting, the command goes on to EditSkinCommand.
        if (HIWORD(message.WParam) == SCMD_PARENTUPDATED && skinData_->GetUpdating()) {
            skinData_->SetUpdating(false);
            if (HandleAllocated()) {
                InvalidateRect(Handle(), nullptr, TRUE);
                SendMessage(Handle(), WM_NCPAINT, 0, 0);
            }
            return;
        }
        TvEditSkinSteps steps;
        steps.AfterRemove = [this] { Invalidate(); };
        // SendMessage returns only after the border is drawn, so the frame is up to date before
        // Repaint draws the inside.
        steps.AfterRefresh = [this] {
            if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            Repaint();
        };
        if (EditSkinCommand(message, skinData_, steps)) return;
    }
    if (skinData_->Skinned() && ControlIsReady(this)) {
        if (skinnedStage(message)) return;
    } else if (message.Msg == WM_PAINT) {
        paintUnskinned(message);
    } else {
        TMaskEdit::WndProc(message);
    }
    if (skinData_) FollowBoundLabel(this, boundLabel_, disabledKind_, message);
}
