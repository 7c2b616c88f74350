// The class library's track bar over the native "msctls_trackbar32".

#include <algorithm>

#include "platform/controls/TrackBar.h"
#include "platform/vcl/ComCtrls.h"

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
    setBoundsFields(0, 0, 150, 45);
    tabStop_ = true;
    controlStyle_ = TControlStyle{csSetCaption, csDoubleClicks};
}

// The fields turn into style bits here, so the setters for orientation, tick marks, tick style and
// slider visibility rebuild the window instead of sending a message.
void TTrackBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, controls::TRACKBAR_CLASS);
    // Later messages depend on both bits: without TBS_ENABLESELRANGE the bar shows no selection
    // range, and without TBS_FIXEDLENGTH TBM_SETTHUMBLENGTH does not resize the thumb.
    params.Style |= TBS_ENABLESELRANGE | TBS_FIXEDLENGTH;
    if (orientation_ == trVertical) params.Style |= TBS_VERT;
    if (tickMarks_ == tmTopLeft) params.Style |= TBS_TOP;
    else if (tickMarks_ == tmBoth) params.Style |= TBS_BOTH;
    // A style other than tsAuto and tsNone sets neither bit, which leaves the ticks to those sent
    // one by one from ticks_.
    if (tickStyle_ == tsAuto) params.Style |= TBS_AUTOTICKS;
    else if (tickStyle_ == tsNone) params.Style |= TBS_NOTICKS;
    if (!sliderVisible_) params.Style |= TBS_NOTHUMB;
}

// Replays the stored fields into a new native bar, so values set before the window existed are
// kept. The range goes in ahead of ticks, selection and position because the bar limits those to
// its current range: sent first, a position of 500 in a 0..1000 bar would be cut to the native
// default maximum of 100.
void TTrackBar::CreateWnd() {
    TWinControl::CreateWnd();
    SendMessage(handle_, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(thumbLength_), 0);
    SendMessage(handle_, TBM_SETLINESIZE, 0, lineSize_);
    SendMessage(handle_, TBM_SETPAGESIZE, 0, pageSize_);
    SendMessage(handle_, TBM_SETRANGEMIN, FALSE, min_);
    SendMessage(handle_, TBM_SETRANGEMAX, FALSE, max_);
    SendMessage(handle_, TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
    for (int tick : ticks_) SendMessage(handle_, TBM_SETTIC, 0, tick);
    updateSelection();
    SendMessage(handle_, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetRange(int min, int max) {
    min_ = min;
    // A maximum below the minimum is raised to it, so SetRange(10, 3) gives 10..10 and std::clamp
    // in SetPosition does not get reversed bounds.
    max_ = std::max(min, max);
    if (HandleAllocated()) {
        SendMessage(handle_, TBM_SETRANGEMIN, FALSE, min_);
        SendMessage(handle_, TBM_SETRANGEMAX, TRUE, max_);
    }
    // Pulls the position into the new range: 50 under a range of 0..20 becomes 20 and raises
    // OnChange, while a position still inside changes nothing.
    SetPosition(position_);
}

void TTrackBar::SetPosition(int value) {
    value = std::clamp(value, min_, max_);
    if (value == position_) return;
    position_ = value;
    if (HandleAllocated()) SendMessage(handle_, TBM_SETPOS, TRUE, value);
    Changed();
}

void TTrackBar::SetFrequency(int value) {
    if (value == frequency_) return;
    frequency_ = value;
    if (HandleAllocated()) SendMessage(handle_, TBM_SETTICFREQ, static_cast<WPARAM>(value), 0);
}

void TTrackBar::SetLineSize(int value) {
    if (value == lineSize_) return;
    lineSize_ = value;
    if (HandleAllocated()) SendMessage(handle_, TBM_SETLINESIZE, 0, value);
}

void TTrackBar::SetPageSize(int value) {
    if (value == pageSize_) return;
    pageSize_ = value;
    if (HandleAllocated()) SendMessage(handle_, TBM_SETPAGESIZE, 0, value);
}

void TTrackBar::SetOrientation(TTrackBarOrientation value) {
    if (value == orientation_) return;
    orientation_ = value;
    // The bar turns: width and height change places.
    SetBounds(left_, top_, height_, width_);
    RecreateWnd();
}

void TTrackBar::SetTickMarks(TTickMark value) {
    if (value == tickMarks_) return;
    tickMarks_ = value;
    RecreateWnd();
}

void TTrackBar::SetTickStyle(TTickStyle value) {
    if (value == tickStyle_) return;
    tickStyle_ = value;
    RecreateWnd();
}

void TTrackBar::SetSliderVisible(bool value) {
    if (value == sliderVisible_) return;
    sliderVisible_ = value;
    RecreateWnd();
}

void TTrackBar::SetThumbLength(int value) {
    if (value == thumbLength_) return;
    thumbLength_ = value;
    if (HandleAllocated()) SendMessage(handle_, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(value), 0);
}

void TTrackBar::updateSelection() {
    if (!HandleAllocated()) return;
    // An end before the start stands for no selection: 2 and 5 mark a range, 5 and 3 clear it.
    if (selEnd_ >= selStart_) SendMessage(handle_, TBM_SETSEL, TRUE, MAKELPARAM(static_cast<WORD>(selStart_), static_cast<WORD>(selEnd_)));
    else SendMessage(handle_, TBM_CLEARSEL, TRUE, 0);
}

void TTrackBar::SetSelStart(int value) {
    if (value == selStart_) return;
    selStart_ = value;
    updateSelection();
}

void TTrackBar::SetSelEnd(int value) {
    if (value == selEnd_) return;
    selEnd_ = value;
    updateSelection();
}

void TTrackBar::SetTick(int value) {
    // Remembered once per value, so that CreateWnd can set the tick again in a new window.
    if (std::find(ticks_.begin(), ticks_.end(), value) == ticks_.end()) ticks_.push_back(value);
    if (HandleAllocated()) SendMessage(handle_, TBM_SETTIC, 0, value);
}

void TTrackBar::Changed() {
    if (OnChange) OnChange(this);
}

void TTrackBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL: {
        // The bar moved itself; the control takes its place.
        const int now = static_cast<int>(SendMessage(handle_, TBM_GETPOS, 0, 0));
        message.Result = 0;
        // Scroll notices can arrive without a new position, for example when tracking ends;
        // OnChange is not raised for those.
        if (now == position_) return;
        position_ = now;
        Changed();
        return;
    }
    default: TWinControl::Dispatch(message); return;
    }
}
