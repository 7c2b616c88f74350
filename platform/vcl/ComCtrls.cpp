#include "platform/vcl/ComCtrls.h"

#include <algorithm>

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
    setBoundsFields(0, 0, 150, 45);
}

void TTrackBar::SetRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
    SetPosition(position_);
}

void TTrackBar::SetPosition(int value) {
    value = std::clamp(value, min_, max_);
    if (value == position_) return;
    position_ = value;
    Invalidate();
    if (OnChange) OnChange(this);
}

void TTrackBar::PaintWindow(HDC dc) {
    RECT client = ClientRect();
    HBRUSH background = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &client, background);
    DeleteObject(background);
    const int thumbWidth = 11;
    const int left = client.Left + 8;
    const int width = std::max(1, static_cast<int>(client.Right) - 16 - thumbWidth);
    RECT channel = Rect(left, client.Top + 8, left + width + thumbWidth, client.Top + 12);
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    const int span = std::max(1, max_ - min_);
    const int thumbLeft = left + static_cast<int>(static_cast<long long>(position_ - min_) * width / span);
    RECT thumb = Rect(thumbLeft, client.Top + 2, thumbLeft + thumbWidth, client.Top + 20);
    DrawFrameControl(dc, &thumb, DFC_BUTTON, DFCS_BUTTONPUSH | (enabled_ ? 0 : DFCS_INACTIVE));
    if (frequency_ <= 0) return;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ previous = SelectObject(dc, pen);
    for (int tick = min_; tick <= max_; tick += frequency_) {
        const int x = left + thumbWidth / 2 + static_cast<int>(static_cast<long long>(tick - min_) * width / span);
        MoveToEx(dc, x, client.Top + 24, nullptr);
        LineTo(dc, x, client.Top + 28);
    }
    SelectObject(dc, previous);
    DeleteObject(pen);
}
