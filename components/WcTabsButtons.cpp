// The scroll arrows of a single-line bar that cannot show all its tabs.

#include "components/WcTabs.h"

#include "components/WcGraphics.h"

#include <algorithm>
#include <cctype>

// Supplies the buttons of a tab bar: the two-half scroller, the close and menu buttons at the
// bar's end, and the close button inside the active tab. The tab control creates each one on first
// need and positions it in PlaceBarButtons or PlaceActiveTabCloseButton. The buttons read colours
// and tab state back through control_, and clicks return as callbacks to ScrollTabs and
// RequestCloseActiveTab, while the menu sets the tab index itself. Which end of the bar is its end
// depends on orientation and tab sequence, so scrolling, placement and menu alignment have to
// agree on it.
TWcTabScroller::TWcTabScroller(TComponent* owner, TWcCustomTabControl* control)
    : TCustomControl(owner), control_(control) {
    controlStyle_ += csOpaque;
}

void TWcTabScroller::SetOrientation(TOrientation value) {
    if (value == orientation_) return;
    orientation_ = value;
    Invalidate();
}

void TWcTabScroller::SetFrameColor(TColor value) {
    if (value == frameColor_) return;
    frameColor_ = value;
    Invalidate();
}

// 0 is the left (or lower) half, 1 the right (or upper) half.
int TWcTabScroller::halfAt(int x, int y) const {
    // The split must match the rectangles in Paint, whose halves overlap on a shared frame line.
    // With a width of 29 the halves cover 0 to 14 and 14 to 28, and the shared column 14 counts as
    // half 0. The vertical case likewise gives the shared row to the lower half.
    if (orientation_ == orHorizontal) return x < width_ / 2 + 1 ? 0 : 1;
    return y >= height_ - (height_ / 2 + 1) ? 0 : 1;
}

// Tells whether a half moves towards the first tab. In standard sequence the left or lower half
// does, except on a right-hand bar, where the tabs run downwards and the lower half moves forward.
// Reversed sequence swaps both cases.
bool TWcTabScroller::halfScrollsBack(int half) const {
    const bool standard = control_->TabSequence() == tsStandard;
    const bool firstHalfBack = control_->TabOrientation() == toRight ? !standard : standard;
    return (half == 0) == firstHalfBack;
}

// Backward scrolling ends at the first tab, forward scrolling once the last visible tab is shown.
// A negative last index means there is no visible tab, so forward counts as at its limit too.
bool TWcTabScroller::halfAtLimit(int half) const {
    if (halfScrollsBack(half)) return control_->FirstTab() <= 0;
    const int last = control_->LastVisibleTab();
    return last < 0 || control_->IsTabShown(last);
}

void TWcTabScroller::Paint() {
    TCanvas* canvas = Canvas();
    const TColor frame = LighterColor(frameColor_, 30);
    for (int half = 0; half < 2; ++half) {
        TRect r;
        int direction;
        if (orientation_ == orHorizontal) {
            const int size = width_ / 2 + 1;
            r = half == 0 ? TRect{0, 0, size, height_} : TRect{width_ - size, 0, width_, height_};
            direction = half == 0 ? 0 : 1;  // left, right
        } else {
            const int size = height_ / 2 + 1;
            r = half == 0 ? TRect{0, height_ - size, width_, height_} : TRect{0, 0, width_, size};
            direction = half == 0 ? 3 : 2;  // down, up
        }
        // The limit is asked for on each paint, so a half greys out as soon as scrolling reaches
        // its end, provided the scroller is invalidated afterwards.
        const bool enabled = !halfAtLimit(half);
        DrawTabButtonFace(control_, canvas, r, enabled, frame, false, pressedLook_ && pressedHalf_ == half);
        DrawArrowGlyph(canvas, r, 0, direction, enabled);
    }
}

namespace {
// SetTimer, KillTimer and the WM_TIMER test must all use this same id.
constexpr UINT_PTR repeatTimerId = 1;
constexpr UINT firstRepeatDelay = 400;
constexpr UINT repeatInterval = 100;
} // namespace

// Tests the limit again, because a repeating hold can reach the end between ticks and MouseUp
// calls this even for a half that was disabled when pressed. The repaint follows the callback so
// that both halves show their new enabled state.
void TWcTabScroller::runHalf(int half) {
    if (halfAtLimit(half)) return;
    if (half == 1) {
        if (OnUpRightClick) OnUpRightClick(this);
    } else if (OnDownLeftClick) {
        OnDownLeftClick(this);
    }
    Invalidate();
}

// Clearing the flag matters as much as killing the timer: KillTimer does not remove a WM_TIMER
// already queued, and Dispatch ignores such a late tick because repeating_ is false.
void TWcTabScroller::stopRepeat() {
    if (repeating_ && HandleAllocated()) KillTimer(handle_, repeatTimerId);
    repeating_ = false;
}

// Pressing does not scroll yet; the first step comes from the timer or from the release. The half
// is remembered here, so sliding onto the other half during the hold never switches direction.
void TWcTabScroller::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    pressed_ = true;
    pressedLook_ = true;
    pressedHalf_ = halfAt(x, y);
    // Held down, the half repeats its action: first after 400 ms, then every 100 ms.
    if (!halfAtLimit(pressedHalf_)) {
        SetTimer(Handle(), repeatTimerId, firstRepeatDelay, nullptr);
        repeating_ = true;
    }
    Invalidate();
}

void TWcTabScroller::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    if (!pressed_) return;
    // Leaving the pressed half lifts its look and pauses the repeat, since the timer handler tests
    // pressedLook_. The timer itself keeps running, so moving back resumes the scrolling.
    const bool look = inside(x, y) && halfAt(x, y) == pressedHalf_;
    if (look == pressedLook_) return;
    pressedLook_ = look;
    Invalidate();
}

void TWcTabScroller::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !pressed_) return;
    // The timer and the press state are cleared before the action runs, so a callback that handles
    // messages finds no hold in progress. A quick click therefore scrolls once, here, and a hold
    // of about 650 ms scrolls near 400, 500 and 600 ms and once more on release.
    stopRepeat();
    pressed_ = false;
    pressedLook_ = false;
    Invalidate();
    if (inside(x, y) && halfAt(x, y) == pressedHalf_) runHalf(pressedHalf_);
}

void TWcTabScroller::Dispatch(TMessage& message) {
    switch (message.Msg) {
    // A nonzero result tells Windows the background is done. Paint covers the whole area, so
    // erasing first would only cause flicker.
    case WM_ERASEBKGND: message.Result = 1; return;
    case WM_TIMER:
        if (message.WParam == repeatTimerId && repeating_) {
            // Setting a timer with the same id replaces the old one, which is how the first delay
            // of 400 ms turns into the 100 ms interval.
            SetTimer(handle_, repeatTimerId, repeatInterval, nullptr);
            try {
                // The capture test stops scrolling when another window has taken the mouse, in
                // which case no release may arrive here.
                if (pressedLook_ && GetCapture() == handle_) runHalf(pressedHalf_);
            } catch (...) {
                // Without this, a callback that throws would be called again on each following
                // tick and raise the same error repeatedly.
                stopRepeat();
                throw;
            }
            return;
        }
        break;
    default: break;
    }
    TCustomControl::Dispatch(message);
}

TWcTabScroller* TWcCustomTabControl::requireScroller() {
    if (!scroller_) {
        scroller_ = new TWcTabScroller(this, this);
        scroller_->SetOrientation(horizontalBar() ? orHorizontal : orVertical);
        scroller_->SetFrameColor(AdjustedFlatColor());
        scroller_->SetParent(this);
        scroller_->OnUpRightClick = [this](TObject* sender) {
            auto* s = static_cast<TWcTabScroller*>(sender);
            // ScrollTabs takes true for forward. The direction is worked out at click time rather
            // than when the scroller is created, so a later change of sequence or orientation is
            // respected.
            ScrollTabs(s->halfScrollsBack(1) ? false : true);
        };
        scroller_->OnDownLeftClick = [this](TObject* sender) {
            auto* s = static_cast<TWcTabScroller*>(sender);
            ScrollTabs(s->halfScrollsBack(0) ? false : true);
        };
    }
    return scroller_;
}

// Lays the buttons out from the bar's end inward: close button, menu button, scroller. While
// loading or with a dirty layout it does nothing, as the bar rectangle and scrollNeeded_ may not
// be current, so it has to be called again once the layout is done.
void TWcCustomTabControl::PlaceBarButtons() {
    if (ComponentState().Contains(csLoading) || layoutDirty_) return;
    const int length = ButtonLength();
    const int thickness = ButtonThickness();
    const bool horizontal = horizontalBar();
    const TRect bar = GetTabBarRect();
    const int m = margin_;
    // The space each shown button takes, including a gap of 2 pixels; a hidden button takes none,
    // so the next one moves up. With a length of 15 and both shown, the menu button starts 17
    // pixels inward and the scroller 34.
    const int cl = showCloseButton_ ? length + 2 : 0;
    const int ml = showMenuButton_ ? length + 2 : 0;
    const bool standard = tabSequence_ == tsStandard;
    const int e = showShadow_ ? -1 : 1;
    // The place of a button of w x h that lies `before` pixels inward from the bar's end.
    auto place = [&](int w, int h, int before) {
        switch (tabOrientation_) {
        // With bar.Right 300, margin 4, width 15 and no shadow, the close button starts at 300 + 1
        // - 4 - 15 = 282. The menu button, 17 further in, starts at 265 and ends at 280, which
        // leaves the gap of 2.
        case toTop: return TPoint{standard ? bar.Right + e - m - w - before : bar.Left + m + before, bar.Bottom - h - 2};
        case toLeft: return TPoint{bar.Right - w - 2, standard ? bar.Top + m + before : bar.Bottom - h - m + 1 - before};
        case toBottom: return TPoint{standard ? bar.Right - w - m + 1 - before : bar.Left + m + before, bar.Top + 2};
        case toRight: return TPoint{bar.Left + 2, standard ? bar.Bottom - h - m + 1 - before : bar.Top + m + before};
        }
        return TPoint{};
    };
    const int bw = horizontal ? length : thickness;
    const int bh = horizontal ? thickness : length;
    if (showCloseButton_) {
        TWcTabControlCloseButton* close = requireCloseButton();
        const TPoint at = place(bw, bh, 0);
        close->SetBounds(at.X, at.Y, bw, bh);
        if (!close->Visible()) close->SetVisible(true);
    } else if (closeButton_ && closeButton_->Visible()) {
        closeButton_->SetVisible(false);
    }
    if (showMenuButton_) {
        TWcTabMenuButton* menu = requireMenuButton();
        const TPoint at = place(bw, bh, cl);
        menu->SetBounds(at.X, at.Y, bw, bh);
        if (!menu->Visible()) menu->SetVisible(true);
    } else if (menuButton_ && menuButton_->Visible()) {
        menuButton_->SetVisible(false);
    }
    if (!scrollNeeded_) {
        // An unneeded scroller is moved outside the client area with its size kept, rather than
        // hidden like the other buttons. One that was never created is not created for this.
        if (scroller_)
            scroller_->SetBounds(-scroller_->Width() - 1, -scroller_->Height() - 1, scroller_->Width(),
                                 scroller_->Height());
        return;
    }
    TWcTabScroller* scroller = requireScroller();
    // Two halves of one button length share a frame line, hence the minus 1. A length of 15 gives
    // 29, which Paint splits back into halves of 29 / 2 + 1 = 15.
    const int w = horizontal ? 2 * length - 1 : thickness;
    const int h = horizontal ? thickness : 2 * length - 1;
    const TPoint at = place(w, h, cl + ml);
    scroller->SetBounds(at.X, at.Y, w, h);
}

// Draws the frame and face beneath a glyph. A disabled face ignores both hot and pressed, and
// pressed wins over hot. The glyph must be drawn afterwards, since the face fills the whole
// rectangle.
void DrawTabButtonFace(TWcCustomTabControl* control, TCanvas* canvas, const TRect& rect, bool enabled,
                       TColor frameColor, bool hot, bool pressed) {
    const TColor base = control->ButtonColor();
    canvas->Pen()->SetColor(frameColor);
    canvas->Brush()->SetStyle(bsSolid);
    if (!enabled) {
        canvas->Brush()->SetColor(LighterColor(clBtnShadow, 30));
        canvas->Rectangle(rect);
        return;
    }
    if (!control->UseGradients()) {
        canvas->Brush()->SetColor(pressed ? DarkerColor(base, 30) : hot ? LighterColor(base, 30) : base);
        canvas->Rectangle(rect);
        return;
    }
    TColor light = LighterColor(base, 20);
    TColor dark = DarkerColor(base, 20);
    if (pressed) {
        light = DarkerColor(light, 30);
        dark = DarkerColor(dark, 30);
    } else if (hot) {
        light = LighterColor(light, 30);
        dark = LighterColor(dark, 30);
    }
    // The gradient fills the inside only, and the frame is then drawn with a clear brush, because
    // a solid one would paint over the gradient. The solid style is restored for whatever is drawn
    // next on this canvas.
    FillGradient(canvas, rect.Inflate(-1, -1), gdHorizontalEnd, light, dark, 1);
    canvas->Brush()->SetStyle(bsClear);
    canvas->Rectangle(rect);
    canvas->Brush()->SetStyle(bsSolid);
}

TWcTabControlCloseButton::TWcTabControlCloseButton(TComponent* owner, TWcCustomTabControl* control)
    : TCustomControl(owner), control_(control) {
    controlStyle_ += csOpaque;
}

void TWcTabControlCloseButton::SetFrameColor(TColor value) {
    if (value == frameColor_) return;
    frameColor_ = value;
    Invalidate();
}

void TWcTabControlCloseButton::Paint() {
    const TRect all{0, 0, width_, height_};
    DrawTabButtonFace(control_, Canvas(), all, true, LighterColor(frameColor_, 30), false, pressed_);
    DrawThemedCrossGlyph(Canvas(), all, 0, true);
}

void TWcTabControlCloseButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    pressed_ = true;
    Invalidate();
}

void TWcTabControlCloseButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !pressed_) return;
    // The state is reset before OnClose, and nothing touches the button after that call. Releasing
    // outside the button cancels the close.
    pressed_ = false;
    Invalidate();
    if (x >= 0 && y >= 0 && x < width_ && y < height_ && OnClose) OnClose(this);
}

void TWcTabControlCloseButton::Dispatch(TMessage& message) {
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

TWcTabControlCloseButton* TWcCustomTabControl::requireCloseButton() {
    if (!closeButton_) {
        closeButton_ = new TWcTabControlCloseButton(this, this);
        closeButton_->SetFrameColor(AdjustedFlatColor());
        closeButton_->SetParent(this);
        closeButton_->OnClose = [this](TObject*) { RequestCloseActiveTab(); };
    }
    return closeButton_;
}

TWcTabMenuButton::TWcTabMenuButton(TComponent* owner, TWcCustomTabControl* control)
    : TCustomControl(owner), control_(control), menu_(new TPopupMenu(this)) {
    controlStyle_ += csOpaque;
}

void TWcTabMenuButton::SetFrameColor(TColor value) {
    if (value == frameColor_) return;
    frameColor_ = value;
    Invalidate();
}

// Rebuilds the menu from the current tabs on each display, so the tab indexes stored in the items
// match the list at that moment. Invisible tabs are left out, and disabled ones appear greyed.
void TWcTabMenuButton::BuildTabMenu() {
    menu_->Items()->Clear();
    std::vector<std::pair<String, int>> entries;
    TWcTabDataList* tabs = control_->Tabs();
    for (int i = 0; i < tabs->Count(); ++i)
        if (tabs->Items(i)->Visible) entries.emplace_back(tabs->Items(i)->Caption, i);
    if (control_->SortTabMenu())
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                                [](unsigned char x, unsigned char y) {
                                                    return std::tolower(x) < std::tolower(y);
                                                });
        });
    for (const auto& [caption, index] : entries) {
        const TWcTabData* tab = tabs->Items(index);
        auto* item = new TMenuItem(control_);
        item->SetCaption(caption);
        item->SetEnabled(tab->Enabled);
        item->SetChecked(index == control_->TabIndex());
        // A DisabledIndex of -1 means no separate image: a disabled tab with ImageIndex 3 then
        // still shows image 3.
        item->SetImageIndex(!tab->Enabled && tab->DisabledIndex != -1 ? tab->DisabledIndex : tab->ImageIndex);
        item->SetTag(index);
        item->OnClick = [this](TObject* sender) {
            control_->SetTabIndex(static_cast<int>(static_cast<TMenuItem*>(sender)->Tag()));
        };
        menu_->Items()->Add(item);
    }
}

// Picks the button corner, in client coordinates, from which the menu opens. Where the button sits
// at the right end of the bar, or the bar is on the right, the menu is right-aligned so that it
// extends leftwards, over the control instead of past its edge.
void TWcTabMenuButton::DisplayTabMenu() {
    BuildTabMenu();
    const bool standard = control_->TabSequence() == tsStandard;
    TPoint corner{0, 0};
    bool rightAligned = false;
    switch (control_->TabOrientation()) {
    case toTop:
        corner = standard ? TPoint{width_ - 1, height_} : TPoint{0, height_};
        rightAligned = standard;
        break;
    case toLeft: corner = TPoint{width_, 0}; break;
    case toBottom:
        corner = standard ? TPoint{width_, 0} : TPoint{0, 0};
        rightAligned = standard;
        break;
    case toRight: rightAligned = true; break;
    }
    menu_->SetAlignment(rightAligned ? paRight : paLeft);
    const TPoint at = ClientToScreen(corner);
    menu_->Popup(at.X, at.Y);
}

void TWcTabMenuButton::Paint() {
    const TRect all{0, 0, width_, height_};
    DrawTabButtonFace(control_, Canvas(), all, true, LighterColor(frameColor_, 30), false, false);
    DrawArrowGlyph(Canvas(), all, 0, 3, true);
}

void TWcTabMenuButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    // The menu opens on the press, unlike the close buttons, which act on release.
    if (button == mbLeft) DisplayTabMenu();
}

void TWcTabMenuButton::Dispatch(TMessage& message) {
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

TWcTabMenuButton* TWcCustomTabControl::requireMenuButton() {
    if (!menuButton_) {
        menuButton_ = new TWcTabMenuButton(this, this);
        menuButton_->SetFrameColor(AdjustedFlatColor());
        menuButton_->SetParent(this);
    }
    return menuButton_;
}

TWcActiveTabCloseButton::TWcActiveTabCloseButton(TComponent* owner, TWcCustomTabControl* control)
    : TGraphicControl(owner), control_(control) {}

void TWcActiveTabCloseButton::SetFrameColor(TColor value) {
    if (value == frameColor_) return;
    frameColor_ = value;
    Invalidate();
}

void TWcActiveTabCloseButton::Paint() {
    const TRect all{0, 0, width_, height_};
    // Until the pointer is over it, just the cross is drawn, so the tab shows through around it.
    // The pressed face also appears only while hot.
    if (hot_) {
        DrawTabButtonFace(control_, Canvas(), all, true, frameColor_, true, pressed_);
        DrawCrossGlyph(Canvas(), all, control_->TabColors()->HighlightBar());
    } else {
        DrawCrossGlyph(Canvas(), all, frameColor_);
    }
}

void TWcActiveTabCloseButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    pressed_ = true;
    Invalidate();
}

void TWcActiveTabCloseButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !pressed_) return;
    pressed_ = false;
    Invalidate();
    if (x >= 0 && y >= 0 && x < width_ && y < height_ && OnClose) OnClose(this);
}

void TWcActiveTabCloseButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // The message still goes on to the base class after the flag is set, so the inherited
        // enter and leave handling is kept.
        hot_ = message.Msg == CM_MOUSEENTER;
        Invalidate();
        break;
    default: break;
    }
    TGraphicControl::Dispatch(message);
}

// Puts the close button into the given contents rectangle of the active tab. It is shown only if
// the text runs along the bar, that is horizontal text on a horizontal bar or vertical text on a
// vertical one; otherwise an existing button is hidden.
void TWcCustomTabControl::PlaceActiveTabCloseButton(const TRect& contents) {
    const bool horizontal = horizontalBar();
    const bool fits = horizontal == (textOrientation_ == orHorizontal);
    if (!showCloseButtonOnActiveTab_ || !fits) {
        if (activeCloseButton_ && activeCloseButton_->Visible()) activeCloseButton_->SetVisible(false);
        return;
    }
    if (!activeCloseButton_) {
        activeCloseButton_ = new TWcActiveTabCloseButton(this, this);
        activeCloseButton_->SetFrameColor(AdjustedFlatColor());
        activeCloseButton_->SetParent(this);
        activeCloseButton_->OnClose = [this](TObject*) { RequestCloseActiveTab(); };
    }
    const int w = contents.Width();
    const int h = contents.Height();
    const bool standard = tabSequence_ == tsStandard;
    TRect r;
    if (horizontal) {
        const bool large = h > 12;
        const int bw = large ? 15 : 10;
        const int bh = large ? 13 : 9;
        // Centres the button across the tab. A height of 20 gives the large size at an offset of
        // 10 - 6 = 4; a height of 12 gives the small one at 6 - 6 + 2 = 2, leaving rows 2 to 10.
        const int top = contents.Top + h / 2 - 6 + (large ? 0 : 2);
        const int left = standard ? contents.Right - bw : contents.Left;
        r = TRect{left, top, left + bw, top + bh};
    } else {
        const bool large = w > 14;
        const int bw = large ? 15 : 10;
        const int bh = large ? 13 : 9;
        const int left = contents.Left + w / 2 - (large ? 7 : 5);
        // The button goes to the end of the tab that faces the bar's end: the top for a left bar
        // in standard sequence or a right bar in reversed sequence, otherwise the bottom.
        const bool atTop = (tabOrientation_ == toLeft) == standard;
        const int top = atTop ? contents.Top : contents.Bottom - bh;
        r = TRect{left, top, left + bw, top + bh};
    }
    // Bounds and visibility are set only when they differ, so repeated calls with an unchanged
    // layout do not move or show the button again.
    if (!(activeCloseButton_->BoundsRect() == r)) activeCloseButton_->SetBoundsRect(r);
    if (!activeCloseButton_->Visible()) activeCloseButton_->SetVisible(true);
}
