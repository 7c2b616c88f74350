/*
 * Draws and drives two kinds of picture button that share one layout routine and one glyph
 * routine. The first is a native button switched to owner drawing: the system tracks the mouse and
 * asks for painting through item messages. The second has no window of its own, so it follows the
 * mouse itself, keeps its look in FState and its lasting position in down_, and paints from both.
 * Speed buttons with the same group index keep each other in step by a message broadcast through
 * their parent. In both, changing the glyph recounts its images, and setters redraw only on a real
 * change.
 */
#include "platform/vcl/Buttons.h"

#include <algorithm>

#include "platform/controls/ControlSupport.h"
#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Forms.h"

// ---- Layout and glyphs ----------------------------------------------------------------------

void CalcButtonLayout(TCanvas* canvas, const TRect& client, const TPoint& offset, const String& caption,
                      TButtonLayout layout, int margin, int spacing, const TSize& glyphSize, TPoint& glyphPos,
                      TRect& textBounds) {
    // Works in client-relative coordinates until the end, where the client's corner and the
    // pressed offset are added. One axis is centred directly; the other, called "along" below, is
    // shared out between margin, glyph, spacing and text.
    const TPoint clientSize(client.Width(), client.Height());
    TPoint textSize(0, 0);
    textBounds = Rect(0, 0, clientSize.X, 0);
    if (!caption.empty()) {
        RECT measured = Rect(0, 0, clientSize.X, 0);
        DrawText(canvas->Handle(), caption.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
        textBounds = measured;
        textSize = TPoint(textBounds.Width(), textBounds.Height());
    }
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    // Across the layout both are centred.
    TPoint textPos;
    if (horizontal) {
        // The added 1 rounds an odd remainder up: a glyph 16 high in 25 starts at (25 - 16 + 1) /
        // 2 = 5.
        glyphPos.Y = (clientSize.Y - glyphSize.cy + 1) / 2;
        textPos.Y = (clientSize.Y - textSize.Y + 1) / 2;
    } else {
        glyphPos.X = (clientSize.X - glyphSize.cx + 1) / 2;
        textPos.X = (clientSize.X - textSize.X + 1) / 2;
    }
    const int glyphAlong = horizontal ? glyphSize.cx : glyphSize.cy;
    const int textAlong = horizontal ? textSize.X : textSize.Y;
    const int clientAlong = horizontal ? clientSize.X : clientSize.Y;
    // Without a glyph or without a caption there is nothing to space.
    if (glyphAlong == 0 || textAlong == 0) spacing = 0;
    // A value of -1 means "work it out". With 100 along, a glyph of 16 and text of 30, spacing 4
    // gives a margin of (100 - 50) / 2 = 25. With both at -1, margin and spacing are each (100 -
    // 46) / 3 = 18.
    if (margin == -1) {
        if (spacing == -1) {
            margin = (clientAlong - (glyphAlong + textAlong)) / 3;
            spacing = margin;
        } else {
            margin = (clientAlong - (glyphAlong + spacing + textAlong)) / 2;
        }
    } else if (spacing == -1) {
        // A fixed margin with free spacing centres the text in what is left beyond the glyph:
        // margin 4 in the same example gives (100 - 20 - 30) / 2 = 25.
        spacing = (clientAlong - (margin + glyphAlong) - textAlong) / 2;
    }
    int glyphAt = 0, textAt = 0;
    switch (layout) {
    case blGlyphLeft:
    case blGlyphTop:
        glyphAt = margin;
        textAt = glyphAt + glyphAlong + spacing;
        break;
    case blGlyphRight:
    case blGlyphBottom:
        // Right and bottom layouts count back from the far edge. With margin 25 and spacing 4 in
        // that example the glyph starts at 100 - 25 - 16 = 59 and the text at 59 - 4 - 30 = 25.
        glyphAt = clientAlong - margin - glyphAlong;
        textAt = glyphAt - spacing - textAlong;
        break;
    }
    if (horizontal) {
        glyphPos.X = glyphAt;
        textPos.X = textAt;
    } else {
        glyphPos.Y = glyphAt;
        textPos.Y = textAt;
    }
    glyphPos.X += client.Left + offset.X;
    glyphPos.Y += client.Top + offset.Y;
    textBounds = Bounds(textPos.X + client.Left + offset.X, textPos.Y + client.Top + offset.Y, textSize.X, textSize.Y);
}

void DrawButtonGlyph(TCanvas* canvas, TBitmap* glyph, int numGlyphs, TButtonState state, const TPoint& at) {
    if (!glyph || glyph->Empty() || numGlyphs < 1) return;
    const int width = glyph->Width() / numGlyphs;
    const int height = glyph->Height();
    if (width <= 0) return;
    int index = static_cast<int>(state);
    // When the strip has no image for the state, a button that stays down borrows the third image
    // if there is one; every other state falls back to the first.
    if (index >= numGlyphs) index = state == bsExclusive && numGlyphs > 2 ? 2 : 0;
    HDC source = glyph->Canvas()->Handle();
    // The bottom-left pixel of the strip names the transparent colour, for all of its images.
    const COLORREF key = GetPixel(source, 0, height - 1);
    HDC target = canvas->Handle();
    if (state == bsDisabled && numGlyphs < 2) {
        // No disabled image: the glyph's shape embossed, highlight under shadow.
        for (int pass = 0; pass < 2; ++pass) {
            // The highlight goes first, one pixel down and right, so that the shadow drawn second
            // covers it and leaves only a light rim.
            const COLORREF colour = GetSysColor(pass == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
            const int shift = pass == 0 ? 1 : 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const COLORREF pixel = GetPixel(source, x, y);
                    if (pixel == key) continue;
                    // Light pixels of the glyph drop out, as a monochrome copy would lose them.
                    if (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) > 3 * 192) continue;
                    SetPixel(target, at.X + x + shift, at.Y + y + shift, colour);
                }
        }
        return;
    }
    TransparentBlt(target, at.X, at.Y, width, height, source, index * width, 0, width, height, key);
}

// ---- TBitBtn --------------------------------------------------------------------------------

namespace {

struct KindDefaults {
    const char* caption;
    TModalResult result;
};

KindDefaults defaultsOf(TBitBtnKind kind) {
    switch (kind) {
    case bkOK: return {"OK", mrOk};
    case bkCancel: return {"Cancel", mrCancel};
    case bkHelp: return {"&Help", mrNone};
    case bkYes: return {"&Yes", mrYes};
    case bkNo: return {"&No", mrNo};
    // No modal result is needed because Click closes the form itself for this kind.
    case bkClose: return {"&Close", mrNone};
    case bkAbort: return {"Abort", mrAbort};
    case bkRetry: return {"&Retry", mrRetry};
    case bkIgnore: return {"&Ignore", mrIgnore};
    case bkAll: return {"&All", mrAll};
    default: return {"", mrNone};
    }
}

} // namespace

TBitBtn::TBitBtn(TComponent* owner) : TCustomButton(owner), glyph_(new TBitmap) {
    // Editing the bitmap in place also recounts the images and redraws, without a call to
    // SetGlyph.
    glyph_->OnChange = [this](TObject* sender) { glyphChanged(sender); };
}

TBitBtn::~TBitBtn() { delete glyph_; }

void TBitBtn::glyphChanged(TObject*) {
    // A glyph of several images side by side: its width a whole multiple of its height.
    if (!glyph_->Empty() && glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
        // A 48 by 16 strip counts as 3 images. One of 80 by 16 would be 5, which is out of range,
        // and 40 by 16 is no whole multiple, so both leave the earlier count alone.
        const int count = glyph_->Width() / glyph_->Height();
        if (count >= 1 && count <= 4) numGlyphs_ = count;
    }
    Invalidate();
}

void TBitBtn::SetGlyph(TBitmap* value) {
    glyph_->Assign(value);
    // The recount overrides an earlier SetNumGlyphs whenever the size fits the pattern. A 64 by 16
    // strip holding two wide images is counted as 4, so its count must be set after the glyph.
    glyphChanged(glyph_);
}

void TBitBtn::SetNumGlyphs(TNumGlyphs value) {
    value = std::clamp(value, 1, 4);
    if (value == numGlyphs_) return;
    numGlyphs_ = value;
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TBitBtn::SetMargin(int value) {
    // -1 asks the layout to work the margin out; anything lower is ignored rather than clamped.
    if (value == margin_ || value < -1) return;
    margin_ = value;
    Invalidate();
}

void TBitBtn::SetSpacing(int value) {
    if (value == spacing_) return;
    spacing_ = value;
    Invalidate();
}

void TBitBtn::SetKind(TBitBtnKind value) {
    if (value == kind_) return;
    kind_ = value;
    // Going back to bkCustom keeps the caption, modal result and default and cancel flags of the
    // former kind. Any other kind overwrites all four, so own captions must be set after the kind.
    if (kind_ == bkCustom) return;
    const KindDefaults defaults = defaultsOf(kind_);
    SetCaption(defaults.caption);
    SetModalResult(defaults.result);
    SetDefault(kind_ == bkOK || kind_ == bkYes);
    SetCancel(kind_ == bkCancel || kind_ == bkNo);
}

void TBitBtn::Click() {
    // A close button in a form returns before the inherited Click; without a parent form it acts
    // as an ordinary button.
    if (kind_ == bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            form->Close();
            return;
        }
    }
    TCustomButton::Click();
}

void TBitBtn::CreateParams(TCreateParams& params) {
    TCustomButton::CreateParams(params);
    // Button types are numbers in the low bits and not separate flags, so the old type must be
    // masked out before the owner-draw type is put in.
    params.Style = (params.Style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW;
}

void TBitBtn::SetButtonStyle(bool isDefault) {
    // An owner-drawn button keeps its type: the default frame is drawn here.
    if (isDefault == isFocused_) return;
    // Despite its name this field records whether the button is the default one; the real focus
    // arrives with each draw request.
    isFocused_ = isDefault;
    Invalidate();
}

void TBitBtn::CNMeasureItem(TMessage& message) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
    item->itemWidth = static_cast<UINT>(Width());
    item->itemHeight = static_cast<UINT>(Height());
    message.Result = 1;
}

void TBitBtn::CNDrawItem(TMessage& message) {
    DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
    message.Result = 1;
}

void TBitBtn::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_LBUTTONDBLCLK:
        // A double click is two clicks: the native button sees a second press.
        message.Msg = WM_LBUTTONDOWN;
        DefaultHandler(message);
        return;
    case CM_ENABLEDCHANGED:
        // The inherited handling comes first; the redraw is needed because the greyed look is
        // painted by DrawItem.
        TCustomButton::Dispatch(message);
        Invalidate();
        return;
    default: TCustomButton::Dispatch(message); return;
    }
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
    TCanvas canvas;
    canvas.SetHandle(item.hDC);
    TRect r = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    const bool isDefault = isFocused_ || focused;
    if (isDefault) {
        // The default button's extra black frame.
        canvas.Brush()->SetColor(clWindowFrame);
        canvas.FrameRect(r);
        // Each frame drawn shrinks r by one pixel a side, and the content is laid out in what
        // remains. A default button of 75 by 25 leaves 73 by 23, and its content gets 69 by 19.
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    if (pressed && isDefault) {
        // Pressed: flat, a shadow line round a face.
        canvas.Brush()->SetColor(clBtnShadow);
        canvas.FrameRect(r);
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
        canvas.Brush()->SetColor(clBtnFace);
        canvas.FillRect(r);
    } else {
        RECT face = r;
        DrawFrameControl(item.hDC, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
    }
    // The content moves one pixel down and right while pressed.
    const TRect content = Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
    const TPoint offset = pressed ? TPoint(1, 1) : TPoint(0, 0);
    canvas.SetFont(Font());
    // The layout needs the size of one image, not of the strip: 32 by 16 with two images gives 16
    // by 16.
    const TSize glyphSize = glyph_->Empty() ? TSize{0, 0} : TSize{glyph_->Width() / numGlyphs_, glyph_->Height()};
    TPoint glyphAt;
    TRect textBounds;
    CalcButtonLayout(&canvas, content, offset, GetText(), layout_, margin_, spacing_, glyphSize, glyphAt, textBounds);
    const bool enabled = (item.itemState & ODS_DISABLED) == 0;
    // Disabled wins over pressed, so a disabled button does not show the down image.
    const TButtonState state = !enabled ? bsDisabled : pressed ? bsDown : bsUp;
    DrawButtonGlyph(&canvas, glyph_, numGlyphs_, state, glyphAt);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, ColorToRGB(Font()->Color()));
    controls::drawControlText(item.hDC, GetText(), textBounds, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    if (focused) {
        // The focus rectangle sits inside the face, clear of the 3-D edges.
        TRect focus = Rect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);
        canvas.DrawFocusRect(focus);
    }
    // The device context belongs to the draw request, so the canvas lets go of it before it is
    // destroyed.
    canvas.SetHandle(nullptr);
}

// ---- TSpeedButton ---------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), glyph_(new TBitmap) {
    setBoundsFields(0, 0, 23, 22);
    // csCaptureMouse keeps moves and the release coming while the pointer is outside the button,
    // which MouseMove and MouseUp rely on.
    controlStyle_ = TControlStyle{csCaptureMouse, csDoubleClicks, csSetCaption};
    glyph_->OnChange = [this](TObject* sender) { glyphChanged(sender); };
}

TSpeedButton::~TSpeedButton() { delete glyph_; }

void TSpeedButton::glyphChanged(TObject*) {
    if (!glyph_->Empty() && glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
        const int count = glyph_->Width() / glyph_->Height();
        if (count >= 1 && count <= 4) numGlyphs_ = count;
    }
    Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* value) {
    glyph_->Assign(value);
    glyphChanged(glyph_);
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs value) {
    value = std::clamp(value, 1, 4);
    if (value == numGlyphs_) return;
    numGlyphs_ = value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TSpeedButton::SetMargin(int value) {
    if (value == margin_ || value < -1) return;
    margin_ = value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
    if (value == spacing_) return;
    spacing_ = value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    // csOpaque tells the VCL that the control covers its whole area, so it must be off while the
    // background is to show through.
    if (value) controlStyle_ -= csOpaque;
    else controlStyle_ += csOpaque;
    Invalidate();
}

void TSpeedButton::SetFlat(bool value) {
    if (value == flat_) return;
    flat_ = value;
    Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool value) {
    if (value == allowAllUp_) return;
    allowAllUp_ = value;
    // The broadcast lets the other buttons of the group copy the new setting.
    updateExclusive();
}

void TSpeedButton::SetGroupIndex(int value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    updateExclusive();
}

void TSpeedButton::SetDown(bool value) {
    // Only a grouped button stays down.
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    // The last button down of a group that cannot be all up stays down.
    if (down_ && !allowAllUp_) return;
    down_ = value;
    if (value) {
        // After a mouse press FState is already bsDown, and MouseUp does the repainting.
        if (FState == bsUp) Invalidate();
        FState = bsExclusive;
    } else {
        FState = bsUp;
        Repaint();
    }
    // Must follow the change of down_, because the receivers ask the sender whether it is down.
    if (value) updateExclusive();
}

void TSpeedButton::updateExclusive() {
    // Group 0 stands alone, and without a parent there is nobody to tell. The message carries the
    // group in WParam and the sender in LParam.
    if (groupIndex_ == 0 || !parent_) return;
    TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
    parent_->Broadcast(message);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled()) return;
    // A button that is already down keeps its bsExclusive look while pressed, but the drag still
    // starts so that its release counts.
    if (!down_) {
        FState = bsDown;
        Invalidate();
    }
    FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!FDragging) return;
    const bool inside = x >= 0 && x < ClientWidth() && y >= 0 && y < ClientHeight();
    // Dragging out of the button shows the look it would have if released there; dragging back in
    // presses it again.
    TButtonState wanted = down_ ? bsExclusive : bsUp;
    if (inside && !down_) wanted = bsDown;
    if (wanted != FState) {
        FState = wanted;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FDragging) return;
    // Cleared before Click runs, so a handler does not find the button still tracking the mouse.
    FDragging = false;
    const bool clicked = x >= 0 && x < ClientWidth() && y >= 0 && y < ClientHeight();
    if (groupIndex_ == 0) {
        // A plain button springs back up.
        FState = bsUp;
        Invalidate();
    } else if (clicked) {
        // For a button that is down in a group without AllowAllUp, SetDown changes nothing, yet
        // the click below still runs.
        SetDown(!down_);
        if (down_) Repaint();
    } else {
        if (down_) FState = bsExclusive;
        Repaint();
    }
    // Click comes after the state has settled, so its handler reads the new Down value.
    if (clicked) Click();
    // The pointer may still be over a flat button.
    if (flat_) Invalidate();
}

void TSpeedButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_BUTTONPRESSED: {
        auto* sender = reinterpret_cast<TSpeedButton*>(message.LParam);
        // The sender gets its own broadcast too and must skip it, or it would release itself at
        // once.
        if (static_cast<int>(message.WParam) == groupIndex_ && sender != this && sender) {
            // Another of the group went down: this one comes up, and takes the group's AllowAllUp.
            if (sender->Down() && down_) {
                down_ = false;
                FState = bsUp;
                Invalidate();
            }
            // Copied even when the sender is up, since SetAllowAllUp and SetGroupIndex broadcast
            // as well.
            allowAllUp_ = sender->AllowAllUp();
        }
        return;
    }
    case CM_DIALOGCHAR:
        // The accelerator runs Click alone, without the press and release steps, so this path does
        // not toggle Down.
        if (vcl_internal::isAccelerator(message.WParam, GetText()) && Enabled() && Visible() && parent_ &&
            parent_->Showing()) {
            Click();
            message.Result = 1;
        }
        return;
    case CM_MOUSEENTER:
        TGraphicControl::Dispatch(message);
        if (!mouseInControl_ && Enabled()) {
            mouseInControl_ = true;
            if (flat_) Repaint();
        }
        return;
    case CM_MOUSELEAVE:
        TGraphicControl::Dispatch(message);
        if (mouseInControl_) {
            mouseInControl_ = false;
            // During a drag MouseMove looks after the redraw, so leaving the button does not ask
            // for another.
            if (flat_ && Enabled() && !FDragging) Invalidate();
        }
        return;
    case CM_ENABLEDCHANGED:
        TGraphicControl::Dispatch(message);
        Invalidate();
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TGraphicControl::Dispatch(message);
        Invalidate();
        return;
    default: TGraphicControl::Dispatch(message); return;
    }
}

void TSpeedButton::Paint() {
    TCanvas* canvas = Canvas();
    if (!Enabled()) {
        // FState is brought into line with Enabled at paint time. Once the button is enabled
        // again, down_ restores the look, so a grouped button comes back down if it was down
        // before.
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    }
    canvas->SetFont(Font());
    TRect r = ClientRect();
    const bool pushed = FState == bsDown || FState == bsExclusive;
    if (flat_) {
        // A transparent flat button fills its face only while pushed; otherwise what lies behind
        // it stays visible.
        if (!transparent_ || pushed) {
            canvas->Brush()->SetColor(Color());
            canvas->FillRect(r);
        }
        // A flat button shows its edge only under the mouse or when down.
        if (pushed || (mouseInControl_ && FState != bsDisabled)) {
            RECT edge = r;
            DrawEdge(canvas->Handle(), &edge, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
    } else {
        RECT face = r;
        DrawFrameControl(canvas->Handle(), &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    }
    if (FState == bsExclusive && (!flat_ || !mouseInControl_)) {
        // A button staying down shows a checked face: highlight and face dots alternating.
        const TRect inside = Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
        HDC dc = canvas->Handle();
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        // Each row starts one pixel further on than the last, in turn: with a left edge of 2, row
        // 2 sets x = 2, 4, 6 and row 3 sets x = 3, 5, 7.
        for (int y = inside.Top; y < inside.Bottom; ++y)
            for (int x = inside.Left + ((y + inside.Left) & 1); x < inside.Right; x += 2) SetPixel(dc, x, y, light);
    }
    const TPoint offset = pushed ? TPoint(1, 1) : TPoint(0, 0);
    const TSize glyphSize = glyph_->Empty() ? TSize{0, 0} : TSize{glyph_->Width() / numGlyphs_, glyph_->Height()};
    TPoint glyphAt;
    TRect textBounds;
    const TRect content = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    // A 23 by 22 button has a content area of 21 by 20. With margin -1, no caption and a 16 by 16
    // glyph on the left, the glyph lands at 3, 3, or at 4, 4 when pushed.
    CalcButtonLayout(canvas, content, offset, GetText(), layout_, margin_, spacing_, glyphSize, glyphAt, textBounds);
    DrawButtonGlyph(canvas, glyph_, numGlyphs_, FState, glyphAt);
    SetBkMode(canvas->Handle(), TRANSPARENT);
    SetTextColor(canvas->Handle(), ColorToRGB(Font()->Color()));
    controls::drawControlText(canvas->Handle(), GetText(), textBounds, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                              FState != bsDisabled);
}
