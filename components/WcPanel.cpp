/*
 * Draws a panel with two nested frame styles, an optional gradient, grid and caption, and builds
 * on it a dock caption painter and a status bar. Setters store a value and ask for a repaint or,
 * where the borders move, a realignment; Paint then draws from the outside in, each step working
 * in the rectangle left by the frame. A frame controller may push settings into the panel, so the
 * link is cut on both sides before either object goes away. The dock manager lives only while both
 * dock flags are set and hooks the panel's window procedure for that time. The status bar keeps
 * its own default look until one of its border setters is called, and scales its children when its
 * width changes.
 */
#include "components/WcPanel.h"
#include "components/WcFrameSettings.h"

#include "components/WcGraphics.h"
#include "platform/rtl/Math.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr UINT themeChangedMessage = 0x031A;

// How far a frame style moves a side in.
int styleWidth(TFrameStyleEx style, int bevelWidth) {
    // These widths decide where children go, so they have to agree with what the frame drawing
    // takes up. With a bevel width of 3, fsStatus and fsPopup take 3 pixels, while fsFlat still
    // takes 1 and the styles not named here take 2.
    switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    default: return 2;
    }
}

// Works on a copy and leaves a side without a border where it is. A negative amount moves the
// sides out, which Paint uses to grow its fill by one pixel.
TRect moveSidesIn(TRect r, TSides sides, int amount) {
    if (sides.Contains(sdLeft)) r.Left += amount;
    if (sides.Contains(sdTop)) r.Top += amount;
    if (sides.Contains(sdRight)) r.Right -= amount;
    if (sides.Contains(sdBottom)) r.Bottom -= amount;
    return r;
}

} // namespace

TWcCustomPanel::TWcCustomPanel(TComponent* owner) : TCustomPanel(owner) {
    StartWcCommonUnit();
    RegisterWcProperties();
    // Without csSetCaption the caption does not follow the component's name. csOpaque matches the
    // initial, non-transparent state and is switched by SetTransparent from then on.
    controlStyle_ -= csSetCaption;
    controlStyle_ -= csParentBackground;
    controlStyle_ += csOpaque;
    // The frame comes from the two border styles, so the inherited bevel must not draw a second
    // one. BevelWidth stays in use as the width of fsStatus and fsPopup.
    SetBevelOuter(bvNone);
}

TWcCustomPanel::~TWcCustomPanel() {
    // Does nothing after BeforeDestruction, which has already cleared the pointer, so the panel is
    // not removed twice.
    if (frameController_) frameController_->RemoveControl(this);
}

void TWcCustomPanel::BeforeDestruction() {
    // Unlinked before the base class starts its teardown, so that the controller cannot update a
    // panel that is partly gone.
    if (frameController_) {
        frameController_->RemoveControl(this);
        frameController_ = nullptr;
    }
    TCustomPanel::BeforeDestruction();
}

// The border width comes off all four sides, the two frame styles only off the sides in
// borderSides_. With border width 2, an outer fsFlat and an inner fsFlat on all sides, each side
// moves in by 2 + 1 + 1 = 4, so 100 x 50 leaves 92 x 42.
TRect TWcCustomPanel::AdjustForBorders(TRect rect, bool withBorderWidth) const {
    if (withBorderWidth) rect = rect.Inflate(-borderWidth_, -borderWidth_);
    rect = moveSidesIn(rect, borderSides_, styleWidth(borderOuter_, BevelWidth()));
    return moveSidesIn(rect, borderSides_, styleWidth(borderInner_, BevelWidth()));
}

// Leaves the border width out because AdjustClientRect takes it off when children are aligned;
// taking it off here too would count it twice.
TRect TWcCustomPanel::ClientRect() { return AdjustForBorders(TCustomPanel::ClientRect(), false); }

// The client rectangle already lies inside the borders; only BorderWidth remains.
void TWcCustomPanel::AdjustClientRect(TRect& rect) { rect = rect.Inflate(-borderWidth_, -borderWidth_); }

void TWcCustomPanel::SetBounds(int left, int top, int width, int height) {
    // A bottom- or right-aligned panel grows towards the inside and keeps its outer edge.
    if (align_ == alBottom && height != height_) top = top_ + height_ - height;
    // The left value passed in is replaced. A panel at 200 with width 50 that grows to 80 gets
    // left 200 + 50 - 80 = 170, and its right edge stays at 250.
    if (align_ == alRight && width != width_) left = left_ + width_ - width;
    TCustomPanel::SetBounds(left, top, width, height);
}

// A changed frame moves the client rectangle, so the children need new places as well as the panel
// a repaint.
void TWcCustomPanel::changedBorders() {
    Realign();
    Invalidate();
}

// An equal value returns before the follow-up action, so setting the same value again costs no
// repaint or realignment.
#define WC_PANEL_SETTER(Name, field, Type, after) \
    void TWcCustomPanel::Set##Name(Type value) { \
        if (value == field) return;              \
        field = value;                           \
        after;                                   \
    }

// The three setters that change the frame's width or sides realign the children; the colour and
// style setters that follow leave the layout alone. The custom gradient's colours and direction
// also refresh transparent children, which show the panel's background through themselves.
WC_PANEL_SETTER(BorderOuter, borderOuter_, TFrameStyleEx, changedBorders())
WC_PANEL_SETTER(BorderInner, borderInner_, TFrameStyleEx, changedBorders())
WC_PANEL_SETTER(BorderSides, borderSides_, TSides, changedBorders())
WC_PANEL_SETTER(BorderColor, borderColor_, TColor, changedLook())
WC_PANEL_SETTER(BorderHighlight, borderHighlight_, TColor, changedLook())
WC_PANEL_SETTER(BorderShadow, borderShadow_, TColor, changedLook())
WC_PANEL_SETTER(FlatColor, flatColor_, TColor, changedLook())
WC_PANEL_SETTER(FlatColorAdjustment, flatColorAdjustment_, int, changedLook())
WC_PANEL_SETTER(VisualStyle, visualStyle_, TWcVisualStyle, changedLook())
WC_PANEL_SETTER(GradientColorStyle, gradientColorStyle_, TWcGradientColorStyle, changedLook())
WC_PANEL_SETTER(GradientColorStart, gradientColorStart_, TColor, (changedLook(), InvalidateTransparentChildren(this)))
WC_PANEL_SETTER(GradientColorStop, gradientColorStop_, TColor, (changedLook(), InvalidateTransparentChildren(this)))
WC_PANEL_SETTER(GradientDirection, gradientDirection_, TGradientDirection,
                (changedLook(), InvalidateTransparentChildren(this)))
WC_PANEL_SETTER(FillBackground, fillBackground_, bool, changedLook())
WC_PANEL_SETTER(CaptionVerticalAlignment, captionVerticalAlignment_, TWcCaptionVerticalAlignment, changedLook())
WC_PANEL_SETTER(WordWrap, wordWrap_, bool, changedLook())
WC_PANEL_SETTER(ShowGrid, showGrid_, bool, changedLook())
WC_PANEL_SETTER(GridColor, gridColor_, TColor, changedLook())
WC_PANEL_SETTER(GridStyle, gridStyle_, TWcGridStyle, changedLook())
WC_PANEL_SETTER(GridXSpacing, gridX_, std::uint16_t, changedLook())
WC_PANEL_SETTER(GridYSpacing, gridY_, std::uint16_t, changedLook())

#undef WC_PANEL_SETTER

void TWcCustomPanel::SetCaptionMargins(int horizontal, int vertical) {
    if (horizontal == marginHorizontal_ && vertical == marginVertical_) return;
    marginHorizontal_ = horizontal;
    marginVertical_ = vertical;
    Invalidate();
}

void TWcCustomPanel::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    // csOpaque tells the library that the control covers its whole area. It has to go while the
    // parent should show through, or the area behind the panel may be left unpainted.
    if (value)
        controlStyle_ -= csOpaque;
    else
        controlStyle_ += csOpaque;
    Invalidate();
    // Children can show the panel's background, so their present picture is out of date too.
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
}

void TWcCustomPanel::SetFrameController(TWcFrameController* value) {
    RelinkFrameController(this, frameController_, value);
}

void TWcCustomPanel::Notification(TComponent* component, TOperation operation) {
    TCustomPanel::Notification(component, operation);
    // The controller is being freed or taken away, so the pointer is dropped here; otherwise the
    // destructor would call RemoveControl on an object that no longer exists.
    if (operation == opRemove && component == frameController_) frameController_ = nullptr;
}

void TWcCustomPanel::UpdateFromController(TWcFrameController* controller) {
    ApplyBorderedFrameSettings(*this, notifications_, controller);
}

void TWcCustomPanel::GetGradientColors(TColor& start, TColor& stop) {
    if (gradientColorStyle_ == gcsCustom) {
        start = gradientColorStart_;
        stop = gradientColorStop_;
    } else {
        OfficeGradientColors(gradientColorStyle_, start, stop);
    }
}

void TWcCustomPanel::Paint() {
    TCanvas* canvas = Canvas();
    TRect r(0, 0, width_, height_);
    TColor flat = flatColor_;
    int adjustment = flatColorAdjustment_;
    // A predefined gradient scheme brings its own frame colour. The adjustment is set to 0 because
    // that colour already is the wanted one, while flatColor_ is only a base for the lightness
    // change.
    if (visualStyle_ == vsGradient && gradientColorStyle_ != gcsCustom) {
        flat = OfficeFrameColor(gradientColorStyle_);
        adjustment = 0;
    }
    TControlBorder border;
    border.outer = borderOuter_;
    border.inner = borderInner_;
    border.borderWidth = borderWidth_;
    border.sides = borderSides_;
    border.bevelWidth = BevelWidth();
    border.borderColor = borderColor_;
    border.borderHighlight = borderHighlight_;
    border.borderShadow = borderShadow_;
    border.flatColor = flat;
    border.flatColorAdjustment = adjustment;
    border.color = color_;
    // A panel without a parent uses its own colour as the surroundings.
    border.parentColor = parent_ ? parent_->Color() : color_;
    border.transparent = transparent_;
    // The returned rectangle is what the frame leaves free; the fill, the grid and the caption all
    // work from it.
    r = DrawControlBorder(canvas, r, border);
    if (fillBackground_ && !transparent_) {
        // True when the frame next to the content is the rounded one: either the inner frame, or
        // the outer one with no inner frame and no border width between it and the content.
        const bool roundedLook = (borderOuter_ == fsFlatRounded && borderInner_ == fsNone && borderWidth_ == 0) ||
                                 borderInner_ == fsFlatRounded;
        const TRect saved = r;
        // Grows the fill by one pixel on the bordered sides. If r is (2, 2, 98, 38) on all sides,
        // the fill covers (1, 1, 99, 39), and the corner pixels set below are at (1, 1) and (98,
        // 38).
        if (roundedLook) r = moveSidesIn(r, borderSides_, -1);
        if (visualStyle_ == vsGradient) {
            TColor start, stop;
            GetGradientColors(start, stop);
            FillGradient(canvas, r, gradientDirection_, start, stop, 1);
        } else {
            canvas->Brush()->SetColor(color_);
            canvas->Brush()->SetStyle(bsSolid);
            canvas->FillRect(r);
        }
        if (roundedLook) {
            const TColor corner = AdjustColorLightness(flat, adjustment);
            // The square fill has covered the corners of the rounding, so they get the frame
            // colour again. A corner is set only where both sides that meet there have a border.
            const TSides s = borderSides_;
            if (s.Contains(sdLeft) && s.Contains(sdTop)) canvas->SetPixel(r.Left, r.Top, corner);
            if (s.Contains(sdTop) && s.Contains(sdRight)) canvas->SetPixel(r.Right - 1, r.Top, corner);
            if (s.Contains(sdRight) && s.Contains(sdBottom)) canvas->SetPixel(r.Right - 1, r.Bottom - 1, corner);
            if (s.Contains(sdLeft) && s.Contains(sdBottom)) canvas->SetPixel(r.Left, r.Bottom - 1, corner);
            // The grown rectangle was for the fill only; the grid and the caption keep to the area
            // inside the frame.
            r = saved;
        }
    }
    if (showGrid_) DrawGrid(r);
    // A clear brush lets the caption stand on the fill and grid without a box behind it. OnPaint
    // comes last, so its drawing lies on top of everything here.
    canvas->Brush()->SetStyle(bsClear);
    DrawCaption(r);
    if (OnPaint) OnPaint(this);
}

void TWcCustomPanel::DrawCaption(TRect r) {
    const String text = Caption();
    if (text.empty()) return;
    TCanvas* canvas = Canvas();
    canvas->SetFont(&font_);
    r = TRect(r.Left + marginHorizontal_, r.Top + marginVertical_, r.Right - marginHorizontal_,
              r.Bottom - marginVertical_);
    const UINT alignment = Alignment() == taLeftJustify ? DT_LEFT : Alignment() == taRightJustify ? DT_RIGHT : DT_CENTER;
    const UINT flags = DT_EXPANDTABS | DT_VCENTER | (wordWrap_ ? DT_WORDBREAK : 0) | alignment;
    // DT_CALCRECT writes the measured size into the rectangle it is given, so a copy is used and r
    // keeps the full area for the placing below.
    TRect measured = r;
    const int height = DrawTextInRect(canvas, text, measured, flags | DT_CALCRECT);
    // The vertical place is set by moving the rectangle. For an area from 0 to 40 and a text
    // height of 13, cvaTop gives 0 to 13, cvaCenter 13 to 26, and cvaBottom 26 to 40, which leaves
    // one free pixel under the text. A centred text that is too high sticks out about equally
    // above and below.
    switch (captionVerticalAlignment_) {
    case cvaTop: r.Bottom = r.Top + height; break;
    case cvaCenter:
        r.Top = (r.Top + r.Bottom - height) / 2;
        r.Bottom = r.Top + height;
        break;
    case cvaBottom: r.Top = r.Bottom - height - 1; break;
    }
    if (!enabled_) canvas->Font()->SetColor(clGrayText);
    DrawTextInRect(canvas, text, r, flags);
}

void TWcCustomPanel::DrawGrid(const TRect& r) {
    TCanvas* canvas = Canvas();
    // A spacing of 0 means no lines in that direction and avoids a division by zero; with dots it
    // means no grid at all, as both counts are needed. A width of 100 with spacing 8 gives 12
    // columns, at offsets 7, 15 and so on up to 95.
    const int n = gridX_ ? r.Width() / gridX_ : 0;
    const int m = gridY_ ? r.Height() / gridY_ : 0;
    canvas->Pen()->SetColor(gridColor_);
    canvas->Pen()->SetStyle(psSolid);
    switch (gridStyle_) {
    case gsDots:
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= m; ++j) canvas->SetPixel(r.Left + i * gridX_ - 1, r.Top + j * gridY_ - 1, gridColor_);
        break;
    case gsSolidLines:
        for (int i = 1; i <= n; ++i) {
            // LineTo does not draw its end point, so ending at r.Bottom fills the last row inside
            // the rectangle and none below it.
            canvas->MoveTo(r.Left + i * gridX_ - 1, r.Top);
            canvas->LineTo(r.Left + i * gridX_ - 1, r.Bottom);
        }
        for (int j = 1; j <= m; ++j) {
            canvas->MoveTo(r.Left, r.Top + j * gridY_ - 1);
            canvas->LineTo(r.Right, r.Top + j * gridY_ - 1);
        }
        break;
    case gsDottedLines:
        // Sets every second pixel itself, starting one pixel in, so the pattern is the same for
        // each line and does not depend on a pen style.
        for (int i = 1; i <= n; ++i)
            for (int y = r.Top + 1; y < r.Bottom; y += 2) canvas->SetPixel(r.Left + i * gridX_ - 1, y, gridColor_);
        for (int j = 1; j <= m; ++j)
            for (int x = r.Left + 1; x < r.Right; x += 2) canvas->SetPixel(x, r.Top + j * gridY_ - 1, gridColor_);
        break;
    }
}

void TWcCustomPanel::enableChildren(bool enable) {
    if (!enable) {
        // Records the state of all children before the first one is disabled. The list is rebuilt
        // on every disable and is matched by index later, so the order of the children must not
        // change in between.
        childStates_.Clear();
        for (int i = 0; i < ControlCount(); ++i) childStates_.Add(Controls(i)->Enabled() ? "1" : "0");
        for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(false);
        return;
    }
    for (int i = 0; i < ControlCount(); ++i) {
        // A child that was already disabled before the panel stays disabled. A child added since
        // then has no entry and is enabled.
        const bool wasDisabled = i < childStates_.Count() && childStates_[i] == "0";
        if (!wasDisabled) Controls(i)->SetEnabled(true);
    }
}

void TWcCustomPanel::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_ENABLEDCHANGED:
        // The base class handles the change first; the children then follow the panel's new state.
        TCustomPanel::Dispatch(message);
        Invalidate();
        enableChildren(enabled_);
        return;
    case WM_WINDOWPOSCHANGED:
        // With a caption or FullRepaint the whole panel is painted again on a size change.
        Invalidate();
        TCustomPanel::Dispatch(message);
        return;
    case WM_ERASEBKGND:
        if (transparent_ && fillBackground_) {
            // Paints the parent's picture as the background, since Paint does not fill a
            // transparent panel. Result 1 tells Windows that the erasing is done.
            DrawParentBackground(this, reinterpret_cast<HDC>(message.WParam), true);
            message.Result = 1;
            return;
        }
        break;
    case themeChangedMessage:
        TCustomPanel::Dispatch(message);
        // XPColorScheme is shared and not part of this panel, so it is read again once the theme
        // has changed.
        XPColorScheme = ProbeXPColorScheme();
        return;
    case CM_MOUSEENTER:
        // The message ends here in the form designer, so the base class does not react to the
        // mouse there.
        if (ComponentState().Contains(csDesigning)) return;
        break;
    default: break;
    }
    TCustomPanel::Dispatch(message);
}

// ---- Docking ---------------------------------------------------------------------------------

void TWcCustomPanel::ReadUseGradients(bool value) {
    if (value) SetVisualStyle(vsGradient);
}

void TWcCustomPanel::SetDockSite(bool value) {
    if (value == dockSite_) return;
    dockSite_ = value;
    CreateDockManager();
}

void TWcCustomPanel::SetUseDockManager(bool value) {
    if (value == useDockManager_) return;
    useDockManager_ = value;
    CreateDockManager();
}

// Both dock setters come here, in either order. The manager exists only while both flags are set,
// a present one is kept, and double buffering is on exactly while there is one.
void TWcCustomPanel::CreateDockManager() {
    if (dockSite_ && useDockManager_) {
        if (!dockManager_) dockManager_ = std::make_unique<TWcPanelDockManager>(this);
    } else {
        dockManager_.reset();
    }
    SetDoubleBuffered(dockManager_ != nullptr);
}

TWcPanelDockManager::TWcPanelDockManager(TWcCustomPanel* panel) : panel_(panel) {
    captionFont_.SetName("Verdana");
    captionFont_.SetSize(8);
    closeFont_.SetName("Marlett");
    closeFont_.SetSize(8);
    // In the designer the window procedure is left alone. previousProc_ then stays empty, which
    // the destructor takes as nothing to restore.
    if (panel->ComponentState().Contains(csDesigning)) return;
    previousProc_ = panel->WindowProc;
    // The dock captions show which control has the focus, so messages that may move it ask for a
    // repaint. Invalidate only marks the area, so the painting happens after the message has been
    // handled. The function holds this manager's pointer and must not outlive it.
    panel->WindowProc = [this](TMessage& message) {
        if (message.Msg == WM_COMMAND || message.Msg == WM_MOUSEACTIVATE) panel_->Invalidate();
        previousProc_(message);
    };
}

TWcPanelDockManager::~TWcPanelDockManager() {
    // Puts the saved procedure back, since the hook would otherwise call into a destroyed manager.
    if (previousProc_) panel_->WindowProc = previousProc_;
}

// Panels along the top or bottom are wide and low, so a caption strip at the left costs less of
// their height; other alignments have the strip on top.
bool TWcPanelDockManager::leftGrabber() const { return panel_->Align() == alTop || panel_->Align() == alBottom; }

// Reserves the same strip that PaintDockFrame fills. Both ask leftGrabber and use grabberSize, and
// they have to stay in step or the strip would cover the docked control.
void TWcPanelDockManager::AdjustDockRect(TControl*, TRect& rect) const {
    if (leftGrabber())
        rect.Left += grabberSize;
    else
        rect.Top += grabberSize;
}

void TWcPanelDockManager::PaintDockFrame(TCanvas* canvas, TControl* control, const TRect& rect) {
    if (!panel_->DockGrabbers()) return;
    auto* windowed = dynamic_cast<TWinControl*>(control);
    // A control without a window cannot have the focus, so it is shown as active.
    const bool active = !windowed || windowed->Focused();
    const TColor background = active ? clActiveCaption : clInactiveCaption;
    const TColor text = active ? clCaptionText : clInactiveCaptionText;
    const String caption = control->Caption();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(background);
    if (!leftGrabber()) {
        const TRect grabber(rect.Left, rect.Top, rect.Right, rect.Top + grabberSize);
        canvas->FillRect(grabber);
        canvas->SetFont(&captionFont_);
        canvas->Font()->SetColor(text);
        canvas->Brush()->SetStyle(bsClear);
        // Ends 16 pixels before the right edge, because the close mark starts at 15. DT_NOPREFIX
        // below shows an ampersand in the caption as it is.
        TRect captionRect(grabber.Left + 2, grabber.Top, grabber.Right - 16, grabber.Bottom);
        DrawTextInRect(canvas, caption, captionRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        canvas->SetFont(&closeFont_);
        canvas->Font()->SetColor(text);
        TRect glyph(rect.Right - 15, rect.Top + 1, rect.Right - 2, rect.Top + 12);
        // In the Marlett symbol font the letter r is the close mark.
        DrawTextInRect(canvas, "r", glyph, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    const TRect grabber(rect.Left, rect.Top, rect.Left + grabberSize, rect.Bottom);
    canvas->FillRect(grabber);
    // Turned by 90 degrees, the caption reads from bottom to top along the strip.
    canvas->Font()->SetHandle(CreateRotatedFont(&captionFont_, 90));
    canvas->Font()->SetColor(clCaptionText);
    canvas->Brush()->SetStyle(bsClear);
    // With turned text the baseline runs upwards, so Right - 2 below places the baseline and
    // Bottom - 3 the start of the text.
    SetTextAlign(canvas->Handle(), TA_BASELINE);
    canvas->TextRect(grabber, grabber.Right - 2, grabber.Bottom - 3, caption);
    // The alignment belongs to the device context and would shift the close mark and later text if
    // it were left changed.
    SetTextAlign(canvas->Handle(), TA_LEFT | TA_TOP);
    canvas->SetFont(&closeFont_);
    canvas->Font()->SetColor(text);
    TRect glyph(rect.Left + 1, rect.Top + 1, rect.Left + 12, rect.Top + 12);
    DrawTextInRect(canvas, "r", glyph, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- Status bar ------------------------------------------------------------------------------

TWcStatusBar::TWcStatusBar(TComponent* owner) : TWcCustomPanel(owner) {
    SetFullRepaint(true);
    SetAlign(alBottom);
    applyStatusStyle();
}

void TWcStatusBar::applyStatusStyle() {
    const bool keep = autoStyle_;
    // Calls the panel's setters by their full names, because the bar's own versions clear
    // autoStyle_. The flag is kept over the whole run and put back at the end.
    TWcCustomPanel::SetBorderInner(fsNone);
    TWcCustomPanel::SetBorderOuter(fsNone);
    TWcCustomPanel::SetBorderSides(AllSides);
    SetHeight(19);
    SetBorderWidth(0);
    autoStyle_ = keep;
}

void TWcStatusBar::Loaded() {
    TWcCustomPanel::Loaded();
    // Runs after the stored properties are read. If one of the bar's border setters has been
    // called, autoStyle_ is false and the chosen look stays; otherwise the standard look, with
    // height 19 and no border width, is applied again.
    if (autoStyle_) applyStatusStyle();
}

void TWcStatusBar::SetBorderInner(TFrameStyleEx value) {
    // Cleared even if the value equals the present one, since setting a border at all counts as a
    // choice that Loaded must respect.
    autoStyle_ = false;
    TWcCustomPanel::SetBorderInner(value);
}

void TWcStatusBar::SetBorderOuter(TFrameStyleEx value) {
    autoStyle_ = false;
    TWcCustomPanel::SetBorderOuter(value);
}

void TWcStatusBar::SetBorderSides(TSides value) {
    autoStyle_ = false;
    TWcCustomPanel::SetBorderSides(value);
}

void TWcStatusBar::SetShowSizeGrip(bool value) {
    if (value == showSizeGrip_) return;
    showSizeGrip_ = value;
    refreshGrip();
    Invalidate();
}

void TWcStatusBar::SetSimpleCaption(const String& value) {
    if (value == simpleCaption_) return;
    simpleCaption_ = value;
    Invalidate();
}

void TWcStatusBar::SetSimpleFrameStyle(TFrameStyle value) {
    if (value == simpleFrameStyle_) return;
    simpleFrameStyle_ = value;
    Invalidate();
}

void TWcStatusBar::SetSimpleStatus(bool value) {
    if (value == simpleStatus_) return;
    simpleStatus_ = value;
    // Alignment is held back while the children are shown or hidden, so the layout is done once
    // and not for each child.
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetVisible(!value);
    EnableAlign();
    Invalidate();
}

void TWcStatusBar::refreshGrip() {
    // A form with a fixed border or a maximized one cannot be dragged larger. The answer is kept
    // in gripUsable_ for the mouse and cursor handling.
    TCustomForm* form = GetParentForm(this);
    gripUsable_ = form && (form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSizeToolWin) &&
                  form->WindowState() != wsMaximized;
}

void TWcStatusBar::CreateWnd() {
    TWcCustomPanel::CreateWnd();
    refreshGrip();
}

TRect TWcStatusBar::ClientRect() {
    TRect r = TWcCustomPanel::ClientRect();
    // Top is set outright, not moved. From (0, 0, 200, 19) without themes the result is (-1, 1,
    // 201, 20), or (0, 2, 200, 20) with the simple text; with themes and the simple text it is (1,
    // 1, 199, 19).
    if (!ThemesEnabled()) {
        r.Bottom += 1;
        if (simpleStatus_) {
            r.Top = 2;
        } else {
            r.Top = 1;
            r.Left -= 1;
            r.Right += 1;
        }
    } else if (simpleStatus_) {
        r.Left += 1;
        r.Top += 1;
        r.Right -= 1;
    }
    return r;
}

void TWcStatusBar::Resize() {
    TWcCustomPanel::Resize();
    // Very small widths are skipped and lastWidth_ stays as it is, so the children are not
    // squeezed to nothing and the next usable width is compared with the last usable one.
    if (width_ < 50) return;
    // The first usable width is only a starting point, so nothing is scaled yet.
    if (firstResize_) {
        firstResize_ = false;
        lastWidth_ = width_;
        widthChange_ = 0;
    } else {
        widthChange_ = width_ - lastWidth_;
    }
    if (autoScalePanes_ && ControlCount() > 0 && widthChange_ != 0) {
        DisableAlign();
        for (int i = 0; i < ControlCount(); ++i) {
            TControl* child = Controls(i);
            // Each child takes the part of the change that matches its part of the old width. If
            // the bar grows from 400 to 500, a child of width 100 has factor 0.25 and becomes 125.
            // lastWidth_ must therefore be updated only after the loop.
            const double factor = lastWidth_ > 0 ? static_cast<double>(child->Width()) / lastWidth_
                                                 : 1.0 / ControlCount();
            child->SetWidth(child->Width() + static_cast<int>(Round(widthChange_ * factor)));
        }
        EnableAlign();
    }
    lastWidth_ = width_;
}

void TWcStatusBar::GetGradientColors(TColor& start, TColor& stop) {
    if (GradientColorStyle() == gcsCustom) {
        // The custom colours are swapped against the panel's order, so the same two settings give
        // the bar a gradient running the other way.
        start = GradientColorStop();
        stop = GradientColorStart();
    } else {
        // The scheme supplies three bar colours; the gradient needs two, so the middle one is
        // dropped.
        TColor middle;
        OfficeBarColors(GradientColorStyle(), start, middle, stop);
    }
}

void TWcStatusBar::Paint() {
    TWcCustomPanel::Paint();
    if (!simpleStatus_) return;
    TRect r = ClientRect();
    // Takes back the extra pixel that ClientRect adds at the bottom without themes, so the frame
    // is not cut off there.
    r.Bottom -= 1;
    TCanvas* canvas = Canvas();
    if (VisualStyle() == vsClassic) {
        // The four lines stop one pixel short of each corner, which makes the flat frame look
        // slightly rounded.
        if (simpleFrameStyle_ == fsFlat) {
            canvas->Pen()->SetColor(AdjustColorLightness(FlatColor(), FlatColorAdjustment()));
            canvas->MoveTo(r.Left + 1, r.Top);
            canvas->LineTo(r.Right - 1, r.Top);
            canvas->MoveTo(r.Right - 1, r.Top + 1);
            canvas->LineTo(r.Right - 1, r.Bottom - 1);
            canvas->MoveTo(r.Left + 1, r.Bottom - 1);
            canvas->LineTo(r.Right - 1, r.Bottom - 1);
            canvas->MoveTo(r.Left, r.Top + 1);
            canvas->LineTo(r.Left, r.Bottom - 1);
        } else {
            DrawStyledBorder(canvas, r, simpleFrameStyle_, AllSides);
        }
    }
    r = r.Inflate(-1, -1);
    canvas->Brush()->SetStyle(bsClear);
    canvas->SetFont(&font_);
    // Measures a fixed text with a high and a low letter, not the caption, so the line does not
    // jump when the caption changes. A height of 16 and a text height of 13 give an offset of 1.
    const int y = r.Top + (r.Height() - canvas->TextHeight("Pp")) / 2;
    canvas->TextRect(r, r.Left + 2, y, simpleCaption_);
}

void TWcStatusBar::drawGrip() {
    if (!showSizeGrip_) return;
    TRect r = ClientRect();
    r.Bottom -= 1;
    TColor light = clBtnHighlight, dark = clBtnShadow;
    if (VisualStyle() == vsGradient) {
        TColor first;
        OfficeBarColors(GradientColorStyle(), first, light, dark);
    }
    HDC dc = GetDC(Handle());
    TCanvas canvas;
    canvas.SetHandle(dc);
    // Distances from the lower right corner to six squares of 2 x 2 pixels that form a triangle.
    // The dark pass is one pixel further left and up, so the light squares stay visible as an edge
    // at the right and bottom.
    const TPoint squares[] = {{5, 12}, {5, 8}, {5, 4}, {9, 8}, {9, 4}, {13, 4}};
    canvas.Brush()->SetStyle(bsSolid);
    for (int pass = 0; pass < 2; ++pass) {
        canvas.Brush()->SetColor(pass == 0 ? light : dark);
        for (const TPoint& s : squares) {
            const int x = r.Right - s.X - pass, y = r.Bottom - s.Y - pass;
            canvas.FillRect(TRect(x, y, x + 2, y + 2));
        }
    }
    // The handle is taken from the canvas before it is released, so the canvas does not use a
    // released device context when it is destroyed.
    canvas.SetHandle(nullptr);
    ReleaseDC(Handle(), dc);
}

void TWcStatusBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_PAINT:
        // The form's border style or window state may have changed since the last paint. The grip
        // is drawn after the base class has painted, or the panel's fill would cover it.
        refreshGrip();
        TWcCustomPanel::Dispatch(message);
        drawGrip();
        return;
    case WM_LBUTTONDOWN: {
        // The cast to short keeps the sign, since mouse coordinates can be negative.
        const TPoint p(static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam)));
        if (gripUsable_ && showSizeGrip_ && !ComponentState().Contains(csDesigning) && gripRect().Contains(p)) {
            // The system's sizing needs the mouse for itself, so the capture is given up first.
            // The click then ends here and does not reach the panel.
            ReleaseCapture();
            if (TCustomForm* form = GetParentForm(this)) form->Perform(WM_SYSCOMMAND, SC_SIZE + 8, 0);
            return;
        }
        break;
    }
    case WM_SETCURSOR: {
        POINT p;
        // WM_SETCURSOR carries no position, so the pointer is asked for in screen coordinates and
        // converted. Result 1 keeps Windows from setting another cursor.
        GetCursorPos(&p);
        const TPoint local = ScreenToClient(p);
        if (gripUsable_ && showSizeGrip_ && gripRect().Contains(local)) {
            ::SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
            message.Result = 1;
            return;
        }
        break;
    }
    default: break;
    }
    TWcCustomPanel::Dispatch(message);
}

// Old properties of earlier window resources: "UseGradients" chooses the gradient look, "FrameSides"
// and "ThemeAware" are read and dropped.
void TWcCustomPanel::DefineProperties(TFiler* filer) {
    TCustomPanel::DefineProperties(filer);
    // There is no writer and the last argument is false, so these names are only read and
    // disappear when the form is saved again. A stored False leaves the visual style as it is.
    filer->DefineProperty("UseGradients",
                          [this](TReader* reader) {
                              if (reader->ReadBoolean()) SetVisualStyle(vsGradient);
                          },
                          nullptr, false);
    // The dropped values still have to be read, or the reader would not stand at the next
    // property.
    filer->DefineProperty("FrameSides", TWcOldPropReader::ReadSet, nullptr, false);
    filer->DefineProperty("ThemeAware", TWcOldPropReader::ReadBoolean, nullptr, false);
}
