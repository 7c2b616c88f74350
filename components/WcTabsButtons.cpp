// The scroll arrows of a single-line bar that cannot show all its tabs.

#include "components/WcTabs.h"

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
    if (orientation_ == orHorizontal) return x < width_ / 2 + 1 ? 0 : 1;
    return y >= height_ - (height_ / 2 + 1) ? 0 : 1;
}

bool TWcTabScroller::halfScrollsBack(int half) const {
    const bool standard = control_->TabSequence() == tsStandard;
    const bool firstHalfBack = control_->TabOrientation() == toRight ? !standard : standard;
    return (half == 0) == firstHalfBack;
}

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
        const bool enabled = !halfAtLimit(half);
        TColor base = control_->ButtonColor();
        if (!enabled) base = LighterColor(clBtnShadow, 30);
        else if (pressed_ && pressedHalf_ == half) base = DarkerColor(base, 30);
        canvas->Pen()->SetColor(frame);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(base);
        canvas->Rectangle(r);
        DrawArrowGlyph(canvas, r, 0, direction, enabled);
    }
}

void TWcTabScroller::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    pressed_ = true;
    pressedHalf_ = halfAt(x, y);
    Invalidate();
}

void TWcTabScroller::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !pressed_) return;
    pressed_ = false;
    const int half = pressedHalf_;
    Invalidate();
    if (halfAt(x, y) != half || x < 0 || y < 0 || x >= width_ || y >= height_ || halfAtLimit(half)) return;
    const bool upRight = half == 1;
    if (upRight) {
        if (OnUpRightClick) OnUpRightClick(this);
    } else if (OnDownLeftClick) {
        OnDownLeftClick(this);
    }
}

void TWcTabScroller::Dispatch(TMessage& message) {
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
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
            ScrollTabs(s->halfScrollsBack(1) ? false : true);
        };
        scroller_->OnDownLeftClick = [this](TObject* sender) {
            auto* s = static_cast<TWcTabScroller*>(sender);
            ScrollTabs(s->halfScrollsBack(0) ? false : true);
        };
    }
    return scroller_;
}

void TWcCustomTabControl::PlaceBarButtons() {
    if (ComponentState().Contains(csLoading)) return;
    if (layoutDirty_) return;
    if (!scrollNeeded_) {
        if (scroller_) scroller_->SetBounds(-scroller_->Width() - 1, -scroller_->Height() - 1, scroller_->Width(),
                                            scroller_->Height());
        return;
    }
    TWcTabScroller* scroller = requireScroller();
    const int length = ButtonLength();
    const int thickness = ButtonThickness();
    const bool horizontal = horizontalBar();
    const int w = horizontal ? 2 * length - 1 : thickness;
    const int h = horizontal ? thickness : 2 * length - 1;
    const TRect bar = GetTabBarRect();
    const int m = margin_;
    const int cl = showCloseButton_ ? length + 2 : 0;
    const int ml = showMenuButton_ ? length + 2 : 0;
    const bool standard = tabSequence_ == tsStandard;
    const int e = showShadow_ ? -1 : 1;
    int x = 0, y = 0;
    switch (tabOrientation_) {
    case toTop:
        x = standard ? bar.Right + e - m - w - cl - ml : bar.Left + m + cl + ml;
        y = bar.Bottom - h - 2;
        break;
    case toLeft:
        x = bar.Right - w - 2;
        y = standard ? bar.Top + m + cl + ml : bar.Bottom - h - m + 1 - cl - ml;
        break;
    case toBottom:
        x = standard ? bar.Right - w - m + 1 - cl - ml : bar.Left + m + cl + ml;
        y = bar.Top + 2;
        break;
    case toRight:
        x = bar.Left + 2;
        y = standard ? bar.Bottom - h - m + 1 - cl - ml : bar.Top + m + cl + ml;
        break;
    }
    scroller->SetBounds(x, y, w, h);
}
