#pragma once
// Common controls of the class library: the track bar.
//
// Threads: the user-interface thread.

#include "platform/vcl/Controls.h"

// A slider over the whole numbers Min to Max; Position is kept within them and every change of it
// fires OnChange.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* owner);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetRange(int min, int max);
    int Position() const { return position_; }
    void SetPosition(int value);
    int Frequency() const { return frequency_; }
    void SetFrequency(int value) { frequency_ = value; }
    TNotifyEvent OnChange;

protected:
    void PaintWindow(HDC dc) override;

private:
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    int frequency_ = 1;
};
