#pragma once
// The adapter of a track bar window ("msctls_trackbar32"): it paints the whole window itself on
// WM_PAINT from the section "TRACKBAR" (background, channel image, tick marks, the thumb image
// scaled and mirrored as the control's geometry needs, a veil when disabled), asking the control
// only for its channel and thumb rectangles, its tick count and its style.
//
// Threads: the user-interface thread.

#include <vector>

#include "platform/vcl/ComCtrls.h"
#include "skin/adapters/vnSBUtils.h"

class TvnTrackWnd : public TvnMainWnd {
public:
    TvnTrackWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                bool repaint = true);
    void vnWndProc(TMessage& message) override;
    virtual bool IsVertical();

    void AC_WMPaint(TMessage& message);
    int Mode() const { return FMouseDown ? 1 : 0; }
    void PrepareCache();
    void PaintBody();
    void PaintBar();
    void PaintThumb(int position = 0);
    TRect ChannelRect();
    TRect ThumbRect();
    TTickMark TickMarks();
    TTickStyle TickStyle();
    int TickCount();
    int TickPos(int index);
    // Tick positions along the channel; none for fewer than two ticks (they have no spacing).
    std::vector<TPoint> TicksArray();
    void PaintTicksHor();
    void PaintTicksVer();
    void PaintTick(TPoint p, bool horizontal);

    bool FMouseDown = false;
    int FTrackSectionIndex = -1;
    int FTickLength = 4;
    double FTickStep = 0;
};

// Turns a picture upside down (`vertical` false) or left to right (`vertical` true).
void MirrorBitmap(TBitmap* bitmap, bool vertical);
