/*
 * Sizes and paints a text label with borders, text effects, turned or curved text, blinking and a
 * hover colour. Setters store a value, then repaint or call AdjustBounds, which measures the
 * caption and adds the borders with GrowByBorders; straight text is placed with ShrinkByBorders,
 * so the two have to agree. Dispatch turns blink, mouse and font messages into changes of
 * currentColor_ and the font's colour. Paint draws the border and hands over to the straight or
 * curved painter, which ends with the caption in currentColor_ when enabled. The frame controller
 * holds a pointer to the label, so the label leaves it before destruction.
 */
#include "components/WcLabel.h"
#include "components/WcFrameSettings.h"

#include <cmath>
#include <numbers>

#include "platform/rtl/Math.h"

namespace {

int styleAmount(TFrameStyleEx style, int bevelWidth) {
    switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    default: return 2;
    }
}

TRect moveIn(TRect r, TSides sides, int amount) {
    if (sides.Contains(sdLeft)) r.Left += amount;
    if (sides.Contains(sdTop)) r.Top += amount;
    if (sides.Contains(sdRight)) r.Right -= amount;
    if (sides.Contains(sdBottom)) r.Bottom -= amount;
    return r;
}

// The label's font turned by `tenths` of a degree: the curve turns each character by a fraction
// of a degree, finer than the whole degrees of CreateRotatedFont.
HFONT fontWithEscapement(TFont* font, int tenths) {
    HFONT upright = CreateRotatedFont(font, 0);
    LOGFONT lf;
    // If the font's description cannot be read, the upright font is returned, so the text is drawn
    // unturned. Otherwise the upright one is deleted once its description is copied. Escapement
    // counts tenths: 12.5 degrees is 125.
    if (GetObject(upright, sizeof(lf), &lf) != static_cast<int>(sizeof(lf))) return upright;
    DeleteObject(upright);
    lf.lfEscapement = tenths;
    return CreateFontIndirect(&lf);
}

} // namespace

TWcLabel::TWcLabel(TComponent* owner) : TLabel(owner) {
    StartWcCommonUnit();
    RegisterWcProperties();
    controlStyle_ += csOpaque;
    RequireBlinkingControls()->Add(this);
    savedFontColor_ = currentColor_ = mouseOverSavedColor_ = font_.Color();
    // The flag makes Dispatch swallow CM_PARENTCOLORCHANGED while the constructor sets the
    // colours.
    settingColours_ = true;
    SetColor(clBtnFace);
    SetParentColor(true);
    settingColours_ = false;
}

TWcLabel::~TWcLabel() {
    if (frameController_) frameController_->RemoveControl(this);
    if (TWcBlinkingControlsList* list = BlinkingControls()) list->Remove(this);
    FreeBlinkingListIfEmpty();
}

void TWcLabel::BeforeDestruction() {
    // Leaving the controller before the destructors run keeps a broadcast from reaching a
    // half-destroyed label. Clearing the pointer makes the same step in the destructor do nothing.
    if (frameController_) {
        frameController_->RemoveControl(this);
        frameController_ = nullptr;
    }
    TLabel::BeforeDestruction();
}

void TWcLabel::Loaded() {
    TLabel::Loaded();
    if (angle_ != 0 && rotation_ == roNone) rotation_ = roFlat;
    if (rotation_ != roNone) useVerdanaUnlessTrueType();
    // CM_FONTCHANGED does not record the colour during loading, so the loaded font's colour is
    // taken here.
    savedFontColor_ = currentColor_ = font_.Color();
    if (ComponentState().Contains(csDesigning)) Repaint();
}

// Turned text needs an outline font.
void TWcLabel::useVerdanaUnlessTrueType() {
    if (!IsTrueTypeFont(&font_)) font_.SetName("Verdana");
}

void TWcLabel::SetAngle(int value) {
    if (value == angle_) return;
    // Values from -360 upwards end in 0 to 359: -90 becomes 270 and 450 becomes 90. Sizing and
    // painting compare with 90, 180 and 270, so they rely on this range.
    angle_ = value < 0 ? 360 + value : value % 360;
    if (!ComponentState().Contains(csLoading) && angle_ != 0) useVerdanaUnlessTrueType();
    if (angle_ != 0 && rotation_ == roNone) rotation_ = roFlat;
    AdjustBounds();
    Repaint();
}

void TWcLabel::SetRotation(TRotation value) {
    if (value == rotation_) return;
    rotation_ = value;
    if (!ComponentState().Contains(csLoading) && value != roNone) useVerdanaUnlessTrueType();
    if (value == roNone) angle_ = 0;
    if (value == roFlat) {
        // Choosing flat rotation clears the angle, so code that wants turned text sets the
        // rotation first and then the angle.
        angle_ = 0;
        centerPoint_ = cpCenter;
    }
    Invalidate();
}

void TWcLabel::SetBlinking(bool value) {
    if (value == blinking_) return;
    blinking_ = value;
    // CM_WCBLINK is ignored once blinking_ is false, so a label stopped in its blink phase has to
    // get its normal colour back here. Turning blinking on waits for the next message.
    if (!value) {
        normalPhase_ = true;
        currentColor_ = savedFontColor_;
        Repaint();
    }
}

// The intervals belong to the shared list, so setting them through one label changes them for the
// other labels too.
std::uint16_t TWcLabel::BlinkIntervalOff() const { return RequireBlinkingControls()->OffInterval(); }
void TWcLabel::SetBlinkIntervalOff(std::uint16_t value) { RequireBlinkingControls()->SetOffInterval(value); }
std::uint16_t TWcLabel::BlinkIntervalOn() const { return RequireBlinkingControls()->OnInterval(); }
void TWcLabel::SetBlinkIntervalOn(std::uint16_t value) { RequireBlinkingControls()->SetOnInterval(value); }

void TWcLabel::SetCondenseCaption(TWcCondenseCaption value) {
    if (value == condenseCaption_) return;
    condenseCaption_ = value;
    // Automatic sizing would widen the label to fit the full caption, leaving nothing to shorten.
    // Going back to ccNone does not turn it on again.
    if (value != ccNone) SetAutoSize(false);
    Invalidate();
}

void TWcLabel::SetFlyByEnabled(bool value) {
    if (value == flyByEnabled_) return;
    flyByEnabled_ = value;
    if (!value && mouseOver_) font_.SetColor(mouseOverSavedColor_);
}

void TWcLabel::changedBorders() {
    AdjustBounds();
    Invalidate();
}

// The last argument runs once the field is stored. Where it holds two calls they stand in
// parentheses, as a bare comma would split the macro argument.
#define WC_LABEL_SETTER(Name, field, Type, after) \
    void TWcLabel::Set##Name(Type value) {        \
        if (value == field) return;               \
        field = value;                            \
        after;                                    \
    }

WC_LABEL_SETTER(BorderInner, borderInner_, TFrameStyleEx, changedBorders())
WC_LABEL_SETTER(BorderOuter, borderOuter_, TFrameStyleEx, changedBorders())
WC_LABEL_SETTER(BorderSides, borderSides_, TSides, changedBorders())
WC_LABEL_SETTER(BorderWidth, borderWidth_, int, changedBorders())
WC_LABEL_SETTER(BevelWidth, bevelWidth_, int, changedBorders())
WC_LABEL_SETTER(BlinkColor, blinkColor_, TColor, Invalidate())
WC_LABEL_SETTER(BorderColor, borderColor_, TColor, Invalidate())
WC_LABEL_SETTER(BorderHighlight, borderHighlight_, TColor, Invalidate())
WC_LABEL_SETTER(BorderShadow, borderShadow_, TColor, Invalidate())
WC_LABEL_SETTER(FlatColor, flatColor_, TColor, Invalidate())
WC_LABEL_SETTER(FlatColorAdjustment, flatColorAdjustment_, int, Invalidate())
WC_LABEL_SETTER(CenterPoint, centerPoint_, TCenterPoint, Invalidate())
WC_LABEL_SETTER(FlyByColor, flyByColor_, TColor, Invalidate())
WC_LABEL_SETTER(LightTextStyle, lightTextStyle_, bool, Invalidate())
WC_LABEL_SETTER(TextStyle, textStyle_, TTextStyle, (AdjustBounds(), Invalidate()))
WC_LABEL_SETTER(HighlightColor, highlightColor_, TColor, Invalidate())
WC_LABEL_SETTER(ShadowColor, shadowColor_, TColor, Invalidate())
WC_LABEL_SETTER(ShadowDepth, shadowDepth_, int, (AdjustBounds(), Invalidate()))
WC_LABEL_SETTER(TextMargin, textMargin_, int, (AdjustBounds(), Invalidate()))

#undef WC_LABEL_SETTER

void TWcLabel::SetFrameController(TWcFrameController* value) {
    RelinkFrameController(this, frameController_, value);
}

void TWcLabel::Notification(TComponent* component, TOperation operation) {
    TLabel::Notification(component, operation);
    if (operation == opRemove && component == frameController_) frameController_ = nullptr;
}

void TWcLabel::UpdateFromController(TWcFrameController* controller) {
    ApplyBorderedFrameSettings(*this, notifications_, controller);
}

void TWcLabel::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_WCQUERYBLINKING: message.Result = blinking_ ? 1 : 0; return;
    case CM_WCBLINK:
        if (blinking_) {
            normalPhase_ = message.WParam == 0;
            currentColor_ = normalPhase_ ? savedFontColor_ : blinkColor_;
            Repaint();
        }
        return;
    case CM_FONTCHANGED:
        TLabel::Dispatch(message);
        if (!ComponentState().Contains(csLoading)) {
            // While blinking, currentColor_ belongs to the blink phase and must not be overwritten
            // by a font change.
            if (!blinking_) savedFontColor_ = currentColor_ = font_.Color();
            if (angle_ != 0 && !IsTrueTypeFont(&font_)) angle_ = 0;
        }
        return;
    case CM_TEXTCHANGED:
        TLabel::Dispatch(message);
        Repaint();
        return;
    case CM_MOUSEENTER:
        TLabel::Dispatch(message);
        if (ComponentState().Contains(csDesigning)) return;
        mouseOver_ = true;
        if (flyByEnabled_) {
            // Saved first, since the next line replaces it; CM_MOUSELEAVE puts it back. In the VCL
            // a new font colour raises CM_FONTCHANGED, and that branch carries the colour on to
            // currentColor_.
            mouseOverSavedColor_ = font_.Color();
            font_.SetColor(flyByColor_);
        }
        return;
    case CM_MOUSELEAVE:
        TLabel::Dispatch(message);
        mouseOver_ = false;
        if (flyByEnabled_) font_.SetColor(mouseOverSavedColor_);
        return;
    case CM_PARENTCOLORCHANGED:
        if (settingColours_) return;
        break;
    default: break;
    }
    TLabel::Dispatch(message);
}

TRect TWcLabel::ShrinkByBorders(TRect r) const {
    // The plain border width counts on all four sides, the two styled layers just on the chosen
    // sides. A border width of 2, a flat outer layer (1) and a 2-pixel inner one, left and right,
    // turn a width of 100 into 90.
    r = r.Inflate(-borderWidth_, -borderWidth_);
    r = moveIn(r, borderSides_, styleAmount(borderOuter_, bevelWidth_));
    return moveIn(r, borderSides_, styleAmount(borderInner_, bevelWidth_));
}

TRect TWcLabel::GrowByBorders(TRect r) const {
    auto grow = [&](int amount) {
        if (borderSides_.Contains(sdLeft)) r.Right += amount;
        if (borderSides_.Contains(sdRight)) r.Right += amount;
        if (borderSides_.Contains(sdTop)) r.Bottom += amount;
        if (borderSides_.Contains(sdBottom)) r.Bottom += amount;
    };
    // Just the size matters here, so the share of both edges goes to the right and bottom. With a
    // border width of 2, layers of 1 and 2 and a text margin of 3, text 50 wide needs 50 + 2 + 4 +
    // 4 + 6 = 66. ShrinkByBorders does not take the text margin off.
    grow(styleAmount(borderOuter_, bevelWidth_));
    r.Right += 2 * borderWidth_;
    r.Bottom += 2 * borderWidth_;
    grow(styleAmount(borderInner_, bevelWidth_));
    r.Right += 2 * textMargin_;
    r.Bottom += 2 * textMargin_;
    if (rotation_ == roNone && textStyle_ == tsShadow) {
        r.Right += shadowDepth_;
        r.Bottom += shadowDepth_;
    }
    if (rotation_ == roFlat && angle_ != 0 && angle_ != 180) {
        if (textStyle_ == tsShadow) {
            r.Right += shadowDepth_ / 2;
            r.Bottom += shadowDepth_ / 2;
        }
        double a = (angle_ % 90) * std::numbers::pi / 180;
        // 90 and 270 leave a remainder of 0, which would mean no turn, so a quarter turn is added:
        // 100 by 20 becomes 20 by 100.
        if (angle_ == 90 || angle_ == 270) a += std::numbers::pi / 2;
        const double w = r.Width(), h = r.Height();
        // Size of the upright box around the turned text: at 30 degrees, 100 by 20 becomes 97 by
        // 67.
        r.Right = r.Left + static_cast<int>(Round(w * std::cos(a) + h * std::sin(a)));
        r.Bottom = r.Top + static_cast<int>(Round(w * std::sin(a) + h * std::cos(a)));
    }
    return r;
}

UINT TWcLabel::drawFlags() const {
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    UINT flags = alignments[Alignment()] | DT_EXPANDTABS;
    if (WordWrap()) flags |= DT_WORDBREAK;
    if (!ShowAccelChar()) flags |= DT_NOPREFIX;
    if (condenseCaption_ == ccAtEnd) flags |= DT_END_ELLIPSIS;
    if (condenseCaption_ == ccWithinPath) flags |= DT_PATH_ELLIPSIS;
    return flags;
}

void TWcLabel::AdjustBounds() {
    if (!AutoSize() || ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) return;
    const TRect inner = ShrinkByBorders(ClientRect());
    // With word wrap the text is measured within the present inner width; otherwise the width is
    // practically unlimited.
    TRect area(0, 0, WordWrap() ? std::max(inner.Width(), 0) : 0x7FFF, 0);
    // A blank stands in for an empty caption, so the label keeps the height of one line.
    const String text = Caption().empty() ? String(" ") : Caption();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_.Handle());
    RECT measured = area;
    DrawText(dc, text.c_str(), -1, &measured, drawFlags() | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    const TRect grown = GrowByBorders(TRect(0, 0, measured.Right - measured.Left, measured.Bottom - measured.Top));
    int left = left_;
    // Right-justified text keeps its right edge: left 100 and width 80 with a new width of 50 give
    // left 130.
    if (Alignment() == taRightJustify) left = left_ + width_ - grown.Width();
    SetBounds(left, top_, grown.Width(), grown.Height());
}

void TWcLabel::Paint() {
    TCanvas* canvas = Canvas();
    TControlBorder border;
    border.outer = borderOuter_;
    border.inner = borderInner_;
    border.borderWidth = borderWidth_;
    border.sides = borderSides_;
    border.bevelWidth = bevelWidth_;
    border.borderColor = borderColor_;
    border.borderHighlight = borderHighlight_;
    border.borderShadow = borderShadow_;
    border.flatColor = flatColor_;
    border.flatColorAdjustment = flatColorAdjustment_;
    border.color = color_;
    border.parentColor = parent_ ? parent_->Color() : color_;
    border.transparent = Transparent();
    const TRect inside = DrawControlBorder(canvas, TRect(0, 0, width_, height_), border);
    if (!Transparent()) {
        canvas->Brush()->SetColor(color_);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->FillRect(inside);
    }
    canvas->Brush()->SetStyle(bsClear);
    canvas->SetFont(&font_);
    if (rotation_ == roCurve)
        drawCurvedText();
    else
        drawStraightText();
}

void TWcLabel::drawStraightText() {
    TCanvas* canvas = Canvas();
    const String text = Caption();
    TRect r = ShrinkByBorders(ClientRect()).Inflate(-textMargin_, -textMargin_);
    const UINT flags = drawFlags();
    // Flat rotation places the text at a computed point, also at angle 0.
    const bool rotated = rotation_ == roFlat;
    const int g = textStyle_ == tsShadow ? shadowDepth_ / 2 : 0;
    int x = width_ / 2, y = height_ / 2;
    if (rotated) {
        const int w = canvas->TextWidth(text);
        const int t = canvas->TextHeight("Pp");
        const double q = t / 4.0;
        const int L = w + g;
        // This angle is at right angles to the baseline. Shifting by a quarter of the text height
        // brings the middle of the letters, rather than their baseline, near the centre: at 45
        // degrees and q = 4 the point moves 3 right and 3 down.
        const double e = angle_ * std::numbers::pi / 180 + std::numbers::pi / 2;
        UINT align = TA_CENTER | TA_BASELINE;
        bool setAlign = true;
        switch (angle_) {
        case 0:
            // Left and right alignment keep the device context's own text alignment.
            setAlign = Alignment() == taCenter;
            align = TA_CENTER;
            if (Alignment() == taLeftJustify) x = r.Left + g;
            if (Alignment() == taRightJustify) x = r.Right - w - 2 * g;
            y -= (t + g) / 2;
            break;
        case 90:
            x -= static_cast<int>(Round(std::cos(e) * q));
            // Text at 90 degrees runs upwards, so left alignment starts at the bottom and right
            // alignment starts a text length below the top. Centred, with bottom 100 and L = 60,
            // it starts at 80 and ends at 20.
            y = Alignment() == taCenter ? r.Bottom - (r.Bottom - L) / 2
                : Alignment() == taRightJustify ? r.Top + g + L : r.Bottom - g;
            align = TA_BASELINE;
            break;
        case 180:
            x = Alignment() == taCenter ? r.Right - (r.Right - L) / 2
                : Alignment() == taRightJustify ? r.Left + L : r.Right - g;
            y -= (t + g) / 4;
            align = TA_BASELINE;
            break;
        case 270:
            x -= static_cast<int>(Round(std::cos(e) * q));
            y = Alignment() == taCenter ? (r.Bottom - L) / 2
                : Alignment() == taRightJustify ? r.Bottom - L - g : r.Top + g;
            align = TA_BASELINE;
            break;
        default:
            x -= static_cast<int>(Round(std::cos(e) * q));
            y += static_cast<int>(Round(std::sin(e) * q));
            break;
        }
        canvas->Font()->SetHandle(CreateRotatedFont(&font_, angle_));
        if (setAlign) SetTextAlign(canvas->Handle(), align);
    }
    auto pass = [&](int dx, int dy, TColor colour) {
        canvas->Font()->SetColor(colour);
        if (rotated) {
            canvas->TextRect(r, x + dx, y + dy, text);
            return;
        }
        TRect placed = r.Offset(dx, dy);
        // DrawText aligns vertically for single lines only, so the text is measured and moved
        // instead: a 20-pixel text in a 60-pixel box goes down by 20 when centred and by 40 at the
        // bottom.
        if (Layout() != tlTop) {
            TRect measured = placed;
            DrawTextInRect(canvas, text, measured, flags | DT_CALCRECT);
            const int free = placed.Height() - measured.Height();
            placed.Top += Layout() == tlBottom ? free : free / 2;
        }
        DrawTextInRect(canvas, text, placed, flags);
    };
    if (!enabled_) {
        pass(0, 0, clGrayText);
        return;
    }
    switch (textStyle_) {
    // Offset copies make the relief: highlight up-left and shadow down-right look raised, the
    // reverse looks sunken. The caption comes last, over both. lightTextStyle_ leaves the shadow
    // copy out.
    case tsRaised:
        if (!lightTextStyle_) pass(1, 1, shadowColor_);
        pass(-1, -1, highlightColor_);
        break;
    case tsRecessed:
        pass(1, 1, highlightColor_);
        if (!lightTextStyle_) pass(-1, -1, shadowColor_);
        break;
    case tsShadow: {
        // Turned text keeps half the depth, which its placement above has made room for.
        const int depth = rotated ? g : shadowDepth_;
        pass(depth, depth, shadowColor_);
        if (rotated) break;
        const int dx = Alignment() == taRightJustify ? -shadowDepth_ : 0;
        const int dy = Layout() == tlBottom ? -shadowDepth_ : 0;
        pass(dx, dy, currentColor_);
        return;
    }
    default: break;
    }
    pass(0, 0, currentColor_);
}

void TWcLabel::drawCurvedText() {
    TCanvas* canvas = Canvas();
    const String text = Caption();
    SetTextAlign(canvas->Handle(), TA_CENTER | TA_BASELINE);
    const int bw = borderWidth_;
    TPoint c;
    switch (centerPoint_) {
    case cpUpperLeft: c = {bw, bw}; break;
    case cpUpperCenter: c = {width_ / 2, bw}; break;
    case cpUpperRight: c = {width_ - bw, bw}; break;
    case cpLeftCenter: c = {bw, height_ / 2}; break;
    case cpCenter: c = {width_ / 2, height_ / 2}; break;
    case cpRightCenter: c = {width_ - bw, height_ / 2}; break;
    case cpLowerLeft: c = {bw, height_ - bw}; break;
    case cpLowerCenter: c = {width_ / 2, height_ - bw}; break;
    case cpLowerRight: c = {width_ - bw, height_ - bw}; break;
    }
    // A radius spans the whole label where the centre lies on an edge in that direction, and half
    // of it where the centre is in the middle.
    int rx = width_, ry = height_;
    if (centerPoint_ == cpUpperCenter || centerPoint_ == cpLowerCenter) rx = width_ / 2;
    if (centerPoint_ == cpLeftCenter || centerPoint_ == cpRightCenter) ry = height_ / 2;
    if (centerPoint_ == cpCenter) {
        rx = width_ / 2;
        ry = height_ / 2;
    }
    rx -= 2 * bw;
    ry -= 2 * bw;
    // Stops a zero or negative radius before the division below.
    if (rx <= 0) return;
    const int th = canvas->TextHeight("Yy");
    // One fixed angle per character, from the width of "w" plus 2 pixels: 12 pixels on a radius of
    // 120 give 0.1 radian, about 5.7 degrees.
    const double step = (canvas->TextWidth("w") + 2.0) / rx;
    double theta = angle_ * std::numbers::pi / 180;
    for (char ch : text) {
        // theta is 0 at the top and grows counterclockwise, so 90 degrees lies at the left. Taking
        // off the text height leaves room for the glyphs, which stand outwards from this point.
        const int x = c.X - static_cast<int>(Round((rx - th) * std::sin(theta)));
        const int y = c.Y - static_cast<int>(Round((ry - th) * std::cos(theta)));
        // Turns radians into tenths of a degree, so that the letter leans with the curve: 0.1
        // gives 57.
        const int tenths = static_cast<int>(Round(theta * 1800 / std::numbers::pi));
        canvas->Font()->SetHandle(fontWithEscapement(&font_, tenths));
        const String one(1, ch);
        auto out = [&](int dx, int dy, TColor colour) {
            canvas->Font()->SetColor(colour);
            canvas->TextOut(x + dx, y + dy, one);
        };
        if (!enabled_) {
            out(1, 1, clBtnHighlight);
            out(0, 0, clBtnShadow);
        } else {
            if (textStyle_ == tsRaised) {
                if (!lightTextStyle_) out(1, 1, shadowColor_);
                out(-1, -1, highlightColor_);
            } else if (textStyle_ == tsRecessed) {
                out(1, 1, highlightColor_);
                if (!lightTextStyle_) out(-1, -1, shadowColor_);
            } else if (textStyle_ == tsShadow) {
                out(shadowDepth_, shadowDepth_, shadowColor_);
            }
            out(0, 0, currentColor_);
        }
        // A falling angle moves clockwise, so the caption reads from left to right over the top.
        theta -= step;
    }
}

// "FrameSides" of earlier window resources: read and dropped.
void TWcLabel::DefineProperties(TFiler* filer) {
    TLabel::DefineProperties(filer);
    // Without this entry VCL streaming would raise an error on the unknown property and the old
    // form would not load.
    filer->DefineProperty("FrameSides", TWcOldPropReader::ReadSet, nullptr, false);
}
