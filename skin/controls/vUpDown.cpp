/*
 * Turns mouse messages into one drawing state and paints the two halves of the control from it.
 * WndProc lets the host handle a mouse message first, then the hit test picks the hot button, and
 * press, release and leave move the state on. SetDrawingState repaints on a change, and
 * paintSkinned has DrawBtn compose the halves one after the other in a single bitmap. The order
 * matters: pressButton can only turn a hot state, set by an earlier hit test, into a pressed one.
 */
#include "skin/controls/vUpDown.h"

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/controls/vPageControl.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

TvUpDown::TvUpDown(TComponent* owner) : TCustomUpDown(owner) {
    TControlStyle style = ControlStyle();
    // Without this style the VCL treats the second click of a quick pair as a plain press, so fast
    // clicking keeps stepping the position.
    style.Exclude(csDoubleClicks);
    SetControlStyle(style);
}

void TvUpDown::SetButtonSkin(const String& value) {
    if (value == buttonSkin_) return;
    buttonSkin_ = value;
    Invalidate();
}

void TvUpDown::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    Repaint();
}

void TvUpDown::SetShowInaccessibility(bool value) {
    if (value == showInaccessibility_) return;
    showInaccessibility_ = value;
    Repaint();
}

void TvUpDown::SetDrawingState(TvDrawingState value) {
    // Hit tests arrive with every mouse move, so an unchanged state must not cause a repaint.
    if (value == drawingState_) return;
    drawingState_ = value;
    Repaint();
}

TRect TvUpDown::BtnRect() {
    // An odd size leaves the spare pixel to the second button: a height of 25 gives 12 rows here
    // and 13 below. DrawBtn and paintSkinned split the control by the same division, so change
    // them together.
    return Orientation() == udVertical ? TRect{0, 0, Width(), Height() / 2} : TRect{0, 0, Width() / 2, Height()};
}

int TvUpDown::limitOf(bool firstButton) const {
    const bool vertical = Orientation() == udVertical;
    // Vertical: the top button moves toward Max; horizontal: the right (second) button does.
    return firstButton == vertical ? Max() : Min();
}

bool TvUpDown::atLimit(bool firstButton) { return Position() == limitOf(firstButton); }

// Expects the hot state left by the last hit test. With no hot button, or with the hot one at its
// limit, only the flag is set and the look stays as it is.
void TvUpDown::pressButton() {
    mousePressed_ = true;
    if (drawingState_ == dsPrevUp && !atLimit(true))
        SetDrawingState(dsPrevDown);
    else if (drawingState_ == dsNextUp && !atLimit(false))
        SetDrawingState(dsNextDown);
}

void TvUpDown::DrawBtn(TBitmap* bmp, TvBtnKind kind) {
    TvSkinManager* manager = DefaultManager;
    TCacheInfo ci = EmptyCI;
    ci.IsValid = false;
    // On a page control the manager comes from the parent and ci stays invalid, which later
    // selects the plain fade for the disabled look.
    if (auto* pageControl = dynamic_cast<TvPageControl*>(Parent())) {
        manager = pageControl->SkinData()->GetSkinManager();
    } else if (HandleAllocated()) {
        GetParentCacheHwnd(Handle(), ci);
    }
    if (!manager || !bmp) return;
    // These arrays are indexed by kind, so their order must follow TvBtnKind.
    static const char* const names[] = {"SCROLLBTNTOP", "SCROLLBTNLEFT", "SCROLLBTNBOTTOM", "SCROLLBTNRIGHT"};
    const TvnSkinIndexCache& c = manager->ConstData;
    const int sections[] = {c.ScrollBtnTop, c.ScrollBtnLeft, c.ScrollBtnBottom, c.ScrollBtnRight};
    const int glyphs[] = {c.MaskArrowTop, c.MaskArrowLeft, c.MaskArrowBottom, c.MaskArrowRight};
    String name = names[kind];
    int section = sections[kind];
    if (!buttonSkin_.empty()) {
        const int own = manager->GetSkinIndex(buttonSkin_);
        // A name the skin doesn't know leaves the scroll-button section in place.
        if (own >= 0) {
            section = own;
            name = buttonSkin_;
        }
    }
    TPoint offset{0, 0};
    // The bitmap must come in with the first button's size, as the second gets what remains. With
    // a control height of 25 and a bitmap of 12 rows, it grows to 13 and the offset becomes 25 -
    // 13 = 12, just below the first button.
    if (kind == sbkBottom) {
        bmp->SetHeight(Height() - bmp->Height());
        offset.Y = Height() - bmp->Height();
    } else if (kind == sbkRight) {
        bmp->SetWidth(Width() - bmp->Width());
        offset.X = Width() - bmp->Width();
    }
    const bool first = kind == sbkTop || kind == sbkLeft;
    int state = 0;
    if (first && drawingState_ == dsPrevUp) state = 1;
    if (first && drawingState_ == dsPrevDown) state = 2;
    if (!first && drawingState_ == dsNextUp) state = 1;
    if (!first && drawingState_ == dsNextDown) state = 2;
    const int bw = bmp->Width(), bh = bmp->Height();
    // The point is the button's place in the parent's coordinates, so that a see-through section
    // picks up the background that lies behind it.
    PaintItem(section, name, ci, true, state, TRect{0, 0, bw, bh}, TPoint{Left() + offset.X, Top() + offset.Y}, bmp,
              manager);
    if (manager->IsValidImgIndex(glyphs[kind])) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(glyphs[kind])];
        int x = 0, y = 0;
        bool place = true;
        if (md.ImageBitmap) {
            // Three states side by side over a mask row; a bitmap at least twice as tall as the
            // button has no place in it.
            place = md.ImageBitmap->Height() / 2 < bh;
            // A bitmap of 48 by 32 holds frames of 16 by 16; in a button of 20 by 22 the glyph
            // goes to x = (20 - 16) / 2 = 2 and y = (22 - 16) / 2 = 3.
            x = (bw - md.ImageBitmap->Width() / 3) / 2;
            y = (bh - md.ImageBitmap->Height() / 2) / 2;
        } else {
            // The frame count and mask kind come from the skin.
            x = (bw - SkinDiv(md.SrcRect.Width(), md.FrameCount)) / 2;
            y = (bh - SkinDiv(md.SrcRect.Height(), md.MaskKind + 1)) / 2;
        }
        if (place) {
            // Division truncates toward zero, so a glyph one pixel too large still gives 0 and is
            // drawn; from two pixels on the result is negative.
            if (x < 0 || y < 0) return;
            DrawSkinGlyph(bmp, TPoint{x, y}, state, 1, md, MakeCacheInfo(bmp, 0, 0));
        }
    }
    // The limit is tested per button: a vertical control standing at Max dims its top button while
    // the bottom one keeps its normal look.
    if (!Enabled() || (showInaccessibility_ && atLimit(first))) {
        if (ci.IsValid)
            BmpDisabledKind(bmp, disabledKind_, Parent(), ci, TPoint{Left() + offset.X, Top() + offset.Y});
        else
            FadeBmp(bmp, TRect{0, 0, bw + 1, bh + 1}, 60,
                    SwapColor(ColorToRGB(Parent() ? Parent()->Color() : clBtnFace)), 0, 0);
    }
}

bool TvUpDown::paintSkinned(TMessage& message) {
    if (!DefaultManager || !DefaultManager->SkinData()->SkinActive) return false;
    const TvnSkinIndexCache& c = DefaultManager->ConstData;
    const bool vertical = Orientation() == udVertical;
    // Both sections of the orientation are required. Returning before BeginPaint leaves the update
    // region untouched, so the host can still paint the control itself.
    if (vertical ? (c.ScrollBtnTop < 0 || c.ScrollBtnBottom < 0) : (c.ScrollBtnLeft < 0 || c.ScrollBtnRight < 0))
        return false;
    PAINTSTRUCT ps;
    // A DC in WParam comes from the caller, as with WM_PRINT below, and must not go through
    // BeginPaint and EndPaint.
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    const bool painting = !dc;
    if (painting) dc = BeginPaint(Handle(), &ps);
    const int saved = SaveDC(dc);
    std::unique_ptr<TBitmap> b(vertical ? CreateBmp32(Width(), Height() / 2) : CreateBmp32(Width() / 2, Height()));
    DrawBtn(b.get(), vertical ? sbkTop : sbkLeft);
    BitBlt(dc, 0, 0, b->Width(), b->Height(), b->Canvas()->Handle(), 0, 0, SRCCOPY);
    // The first half has to be on the DC by now, because this call resizes the bitmap and paints
    // over it.
    DrawBtn(b.get(), vertical ? sbkBottom : sbkRight);
    BitBlt(dc, vertical ? 0 : Width() / 2, vertical ? Height() / 2 : 0, b->Width(), b->Height(), b->Canvas()->Handle(),
           0, 0, SRCCOPY);
    RestoreDC(dc, saved);
    if (painting) EndPaint(Handle(), &ps);
    message.Result = 0;
    return true;
}

void TvUpDown::WndProc(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    // While SM_SKINCMD is zero it would match WM_NULL, hence the first test.
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        switch (HIWORD(message.WParam)) {
        case SCMD_REMOVESKIN:
        case SCMD_REFRESH:
            if (DefaultManager && message.LParam == reinterpret_cast<LPARAM>(DefaultManager)) Repaint();
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
        TCustomUpDown::WndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_NCHITTEST: {
        TCustomUpDown::WndProc(message);
        if (designing) return;
        const TPoint p = ScreenToClient(TPoint{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)});
        const bool first = BtnRect().Contains(p);
        if (showInaccessibility_ && atLimit(first)) {
            SetDrawingState(dsDefault);
        } else {
            const TvDrawingState hot = first ? dsPrevUp : dsNextUp;
            // A held button keeps its pressed look while the mouse moves across the control; the
            // hot state changes only after release or leave.
            if (hot != drawingState_ && !mousePressed_) SetDrawingState(hot);
        }
        return;
    }
    case WM_LBUTTONDOWN:
        TCustomUpDown::WndProc(message);
        if (designing) return;
        // The host has already handled the press, so the limit test sees the position as it stands
        // after that.
        pressButton();
        message.Result = 1;
        return;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
        TCustomUpDown::WndProc(message);
        pressButton();
        return;
    case WM_LBUTTONUP: {
        TCustomUpDown::WndProc(message);
        if (designing || !mousePressed_) return;
        mousePressed_ = false;
        const bool first = drawingState_ == dsPrevDown;
        // A button that has just reached its limit doesn't turn hot again; the next hit test over
        // it sets dsDefault.
        if (!(showInaccessibility_ && atLimit(first))) SetDrawingState(first ? dsPrevUp : dsNextUp);
        message.Result = 1;
        return;
    }
    case CM_MOUSELEAVE:
        TCustomUpDown::WndProc(message);
        if (designing) return;
        // Leaving also ends the press, so a release that arrives later returns early above.
        mousePressed_ = false;
        SetDrawingState(dsDefault);
        return;
    case WM_PAINT:
        if (paintSkinned(message)) return;
        break;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
        // The two buttons cover the whole client area, so erasing first would only add flicker.
        if (DefaultManager && DefaultManager->Active()) return;
        break;
    // Passes the caller's DC on in WParam, so paintSkinned draws there instead of on the window.
    case WM_PRINT: message.Result = Perform(WM_PAINT, message.WParam, message.LParam); return;
    default: break;
    }
    TCustomUpDown::WndProc(message);
}
