/*
 * Keeps the state of a progress bar and draws it from that state. Progress comes in either as a
 * percentage or as parts done out of a total, which are turned into a percentage; the setters
 * ignore a value that is already stored and otherwise ask for a redraw. Painting builds the
 * border, an optional inner margin and then the bar for the chosen style in a bitmap before
 * copying it to the screen. A frame controller can push its look into the same setters, and the
 * link to it has to be cut before either side goes away.
 */
#include "components/WcPrgres.h"

#include "components/WcPanel.h"
#include "platform/rtl/Math.h"

TWcCustomProgressBar::TWcCustomProgressBar(TComponent* owner) : TGraphicControl(owner) {
    StartWcCommonUnit();
    RegisterWcProperties();
    // The bar paints its whole rectangle itself, so the parent need not draw behind it.
    controlStyle_ += csOpaque;
    SetBounds(left_, top_, 200, 24);
}

TWcCustomProgressBar::~TWcCustomProgressBar() {
    // Still set only if BeforeDestruction did not run for this object, as that clears the pointer
    // after unregistering.
    if (frameController_) frameController_->RemoveControl(this);
}

void TWcCustomProgressBar::BeforeDestruction() {
    if (frameController_) {
        frameController_->RemoveControl(this);
        frameController_ = nullptr;
    }
    TGraphicControl::BeforeDestruction();
}

// Setters that store a changed value and repaint at once.
#define WC_BAR_SETTER(Name, field, Type)              \
    void TWcCustomProgressBar::Set##Name(Type value) { \
        if (value == field) return;                    \
        field = value;                                 \
        Repaint();                                     \
    }

// These repaint immediately, so several changes in a row cost one full drawing each.
WC_BAR_SETTER(BackColor, backColor_, TColor)
WC_BAR_SETTER(BackColorStop, backColorStop_, TColor)
WC_BAR_SETTER(BarColorStop, barColorStop_, TColor)
WC_BAR_SETTER(BorderColor, borderColor_, TColor)
WC_BAR_SETTER(BorderInner, borderInner_, TFrameStyleEx)
WC_BAR_SETTER(BorderOuter, borderOuter_, TFrameStyleEx)
WC_BAR_SETTER(GradientDirection, gradientDirection_, TGradientDirection)
WC_BAR_SETTER(InteriorOffset, interiorOffset_, std::uint8_t)
WC_BAR_SETTER(Orientation, orientation_, TOrientation)
WC_BAR_SETTER(ShowPercent, showPercent_, bool)
WC_BAR_SETTER(ShowParts, showParts_, bool)

#undef WC_BAR_SETTER

void TWcCustomProgressBar::SetBevelWidth(int value) {
    // A value out of range is ignored, not clamped: 0 leaves the old width in place.
    if (value < 1 || value == bevelWidth_) return;
    bevelWidth_ = value;
    Repaint();
}

void TWcCustomProgressBar::SetBorderWidth(int value) {
    if (value < 0 || value == borderWidth_) return;
    borderWidth_ = value;
    Repaint();
}

void TWcCustomProgressBar::SetNumSegments(std::uint8_t value) {
    // Accepts 1 to 100; 0 or 150 keeps the previous count.
    if (value < 1 || value > 100 || value == numSegments_) return;
    numSegments_ = value;
    Repaint();
}

void TWcCustomProgressBar::SetFlatColor(TColor value) {
    if (value == flatColor_) return;
    flatColor_ = value;
    // Invalidate only marks the area, so a flat colour and its adjustment set together can share
    // one paint.
    Invalidate();
}

void TWcCustomProgressBar::SetFlatColorAdjustment(int value) {
    if (value == flatColorAdjustment_) return;
    flatColorAdjustment_ = value;
    Invalidate();
}

void TWcCustomProgressBar::SetThemeAware(bool value) {
    if (value == themeAware_) return;
    themeAware_ = value;
    Invalidate();
}

void TWcCustomProgressBar::SetPercent(std::uint16_t value) {
    if (value == percent_) return;
    percent_ = value;
    // The handler runs after the new value is stored and before the repaint, so property changes
    // it makes show in the same drawing.
    Change();
    Repaint();
}

void TWcCustomProgressBar::Change() {
    if (OnChange) OnChange(this, percent_);
}

void TWcCustomProgressBar::SetBarColor(TColor value) {
    if (value == barColor_) return;
    barColor_ = value;
    // The text beside the bar is written in the bar's colour.
    font_.SetColor(value);
    Repaint();
}

void TWcCustomProgressBar::SetBarStyle(TBarStyle value) {
    if (value == barStyle_) return;
    barStyle_ = value;
    // Picking a style overwrites both settings: LED gets no text and a 1-pixel margin, the others
    // get text and no margin. Set own values for these two after the style, not before.
    SetShowPercent(value != bsLED);
    SetInteriorOffset(value == bsLED ? 1 : 0);
    Repaint();
}

void TWcCustomProgressBar::SetPartsComplete(std::uint32_t value) {
    if (value == partsComplete_) return;
    // With a total of 6, a value of 9 is stored as 6 and gives 100 percent.
    if (value > totalParts_) value = totalParts_;
    partsComplete_ = value;
    // For 3 of 6 parts, 3 / 6 * 100 gives 50. The zero test prevents a division by zero, and
    // during loading the stored percentage is left alone.
    if (!ComponentState().Contains(csLoading) && totalParts_ != 0)
        SetPercent(static_cast<std::uint16_t>(Round(static_cast<double>(partsComplete_) / totalParts_ * 100)));
}

void TWcCustomProgressBar::SetTotalParts(std::uint32_t value) {
    if (value == totalParts_) return;
    totalParts_ = value;
    if (!ComponentState().Contains(csLoading)) {
        // A new total starts the count again. If the parts are already 0 this call returns early,
        // so the percentage, which may have been set directly, needs its own reset below.
        SetPartsComplete(0);
        SetPercent(0);
    }
}

void TWcCustomProgressBar::SetBounds(int left, int top, int width, int height) {
    TGraphicControl::SetBounds(left, top, width, height);
    // The shape decides the direction: 200 by 24 is horizontal, 24 by 200 vertical, and a square
    // counts as horizontal. An orientation set by hand lasts until the next call here.
    SetOrientation(width_ < height_ ? orVertical : orHorizontal);
}

void TWcCustomProgressBar::Dispatch(TMessage& message) {
    if (message.Msg == CM_HITTEST) {
        message.Result = HTCLIENT;
        // Inside a status bar the right-most pixels belong to the bar's size grip.
        if (auto* statusBar = dynamic_cast<TWcStatusBar*>(parent_)) {
            // The cast to short keeps the sign of a negative coordinate, which LOWORD alone would
            // turn into a large positive one.
            const int x = static_cast<short>(LOWORD(message.LParam));
            // In a bar 200 pixels wide this covers x from 188 to 199; the status bar's answer
            // replaces HTCLIENT there.
            if (x >= ClientWidth() - 12)
                message.Result = statusBar->Perform(WM_NCHITTEST, message.WParam, message.LParam);
        }
        return;
    }
    TGraphicControl::Dispatch(message);
}

void TWcCustomProgressBar::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    // The controller is being destroyed, so the pointer is just dropped without calling back into
    // it.
    if (operation == opRemove && component == frameController_) frameController_ = nullptr;
}

void TWcCustomProgressBar::SetFrameController(TWcFrameController* value) {
    RelinkFrameController(this, frameController_, value);
}

void TWcCustomProgressBar::UpdateFromController(TWcFrameController* controller) {
    // A controller with a hidden frame changes nothing here, not even the colours.
    if (!controller->FrameVisible()) return;
    if (notifications_.Contains(fcpFrameStyle)) SetBorderOuter(controller->FrameStyle());
    if (notifications_.Contains(fcpFrameColor)) {
        SetFlatColor(controller->FrameColor());
        // Replaces the bar's own adjustment, 30 by default, so that none is applied to the
        // controller's colour.
        SetFlatColorAdjustment(0);
    }
    if (notifications_.Contains(fcpColor)) SetBackColor(controller->Color());
    if (notifications_.Contains(fcpParentColor)) SetParentColor(controller->ParentColor());
    Invalidate();
}

bool TWcCustomProgressBar::UsesThemes() const {
    if (!ThemesEnabled() || !themeAware_) return false;
    // Inside a status bar the bar follows that bar's visual style, whatever its own setting allows
    // beyond that.
    if (auto* statusBar = dynamic_cast<TWcStatusBar*>(parent_)) return statusBar->VisualStyle() == vsWinXP;
    return true;
}

void TWcCustomProgressBar::Paint() {
    // One off-screen picture, copied in one piece: the percentage may change many times a second.
    TBitmap picture(width_, height_);
    picture.SetPixelFormat(pf32bit);
    TCanvas* canvas = picture.Canvas();
    canvas->SetFont(&font_);
    TRect r = ClientRect();
    canvas->Brush()->SetColor(borderColor_);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(r);
    TControlBorder border;
    border.outer = borderOuter_;
    border.inner = borderInner_;
    border.borderWidth = borderWidth_;
    border.bevelWidth = bevelWidth_;
    border.borderColor = borderColor_;
    border.flatColor = flatColor_;
    border.flatColorAdjustment = flatColorAdjustment_;
    border.color = backColor_;
    border.parentColor = parent_ ? parent_->Color() : clBtnFace;
    border.roundedFlatInner = true;
    // The border drawing returns the rectangle left inside it, and everything after this works in
    // that smaller area.
    r = DrawControlBorder(canvas, r, border);
    if (interiorOffset_ > 0) {
        canvas->Pen()->SetWidth(interiorOffset_);
        // An inside-frame pen keeps a thick outline within the rectangle, so the margin does not
        // run over the border just drawn.
        canvas->Pen()->SetStyle(psInsideFrame);
        canvas->Pen()->SetColor(backColor_);
        canvas->Brush()->SetStyle(bsClear);
        canvas->Rectangle(r);
        // Puts the pen back to one solid pixel before the bar routines use the same canvas.
        canvas->Pen()->SetWidth(1);
        canvas->Pen()->SetStyle(psSolid);
        // Moves each side in by the margin: with an offset of 1, a rectangle of 196 by 20 becomes
        // 194 by 18.
        r = r.Inflate(-interiorOffset_, -interiorOffset_);
    }
    switch (barStyle_) {
    case bsTraditional:
        DrawTraditionalBar(canvas, r, orientation_, barColor_, backColor_, percent_, showPercent_, false, showParts_,
                           partsComplete_, totalParts_);
        break;
    case bsLED:
        DrawSegmentedBar(canvas, r, orientation_, barColor_, backColor_, numSegments_, percent_, themeAware_, false);
        break;
    case bsGradient:
        DrawGradientBar(canvas, r, orientation_, barColor_, barColorStop_, backColor_, backColorStop_,
                        gradientDirection_, percent_, showPercent_, false, showParts_, partsComplete_, totalParts_);
        break;
    }
    BitBlt(Canvas()->Handle(), 0, 0, width_, height_, canvas->Handle(), 0, 0, SRCCOPY);
}
