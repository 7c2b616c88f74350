#include "platform/vcl/ExtCtrls.h"

namespace {

constexpr UINT_PTR timerId = 1;

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    window_ = AllocateHWnd([this](TMessage& message) { windowProcedure(message); });
}

void TTimer::BeforeDestruction() {
    enabled_ = false;
    updateTimer();
    DeallocateHWnd(window_);
    window_ = nullptr;
    TComponent::BeforeDestruction();
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    updateTimer();
}

void TTimer::SetInterval(UINT value) {
    if (value == interval_) return;
    interval_ = value;
    updateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    OnTimer = std::move(handler);
    updateTimer();
}

void TTimer::Loaded() {
    TComponent::Loaded();
    updateTimer();
}

// The window timer runs while the timer is enabled, has an interval and a handler, and is not
// being loaded; each change starts the interval afresh.
void TTimer::updateTimer() {
    if (running_) KillTimer(window_, timerId);
    running_ = false;
    if (!window_ || !enabled_ || interval_ == 0 || !OnTimer || ComponentState().Contains(csLoading)) return;
    if (!SetTimer(window_, timerId, interval_, nullptr)) throw EOutOfResources("Not enough timers available");
    running_ = true;
}

void TTimer::Timer() {
    if (enabled_ && OnTimer) OnTimer(this);
}

void TTimer::windowProcedure(TMessage& message) {
    if (message.Msg == WM_TIMER) {
        try {
            Timer();
        } catch (...) {
            if (!ApplicationHandleException) throw;
            ApplicationHandleException(this);
        }
        return;
    }
    message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    controlStyle_ += csAcceptsControls;
    controlStyle_ += csSetCaption;
    controlStyle_ += csOpaque;
    setBoundsFields(0, 0, 185, 41);
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    if (value == bevelInner_) return;
    bevelInner_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    if (value == bevelOuter_) return;
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int value) {
    if (value == bevelWidth_) return;
    bevelWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TCustomPanel::SetVerticalAlignment(TVerticalAlignment value) {
    if (value == verticalAlignment_) return;
    verticalAlignment_ = value;
    Invalidate();
}

void TCustomPanel::SetShowCaption(bool value) {
    if (value == showCaption_) return;
    showCaption_ = value;
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    int inset = 0;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    rect = rect.Inflate(-inset, -inset);
}

void TCustomPanel::Paint() {
    TRect rect = ClientRect();
    Canvas()->Brush()->SetColor(color_);
    Canvas()->FillRect(rect);
    HDC dc = Canvas()->Handle();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        for (int i = 0; i < bevelWidth_; ++i) {
            if (cut != bvSpace) DrawEdge(dc, &rect, cut == bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            rect = rect.Inflate(-1, -1);
        }
    };
    bevel(bevelOuter_);
    rect = rect.Inflate(-borderWidth_, -borderWidth_);
    bevel(bevelInner_);
    if (!showCaption_) return;
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    static const UINT vertical[] = {DT_TOP, DT_BOTTOM, DT_VCENTER};
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    const String caption = GetText();
    DrawText(dc, caption.c_str(), -1, &rect, alignments[alignment_] | vertical[verticalAlignment_] | DT_SINGLELINE);
    SelectObject(dc, oldFont);
}

// ---- TImage -------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(Left(), Top(), 105, 105);
    picture_.OnChange = [this](TObject*) { Invalidate(); };
}

void TImage::SetStretch(bool value) {
    if (value == stretch_) return;
    stretch_ = value;
    Invalidate();
}

void TImage::Paint() {
    TGraphic* graphic = picture_.Graphic();
    if (!graphic || graphic->Empty()) return;
    const TRect area = stretch_ ? ClientRect() : TRect(0, 0, graphic->Width(), graphic->Height());
    Canvas()->StretchDraw(area, graphic);
}
