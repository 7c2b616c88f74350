#pragma once
// The adapter of a stand-alone class-library scroll bar (TScrollBar): it paints the whole control
// from the skin (the two track halves, the two arrow buttons, the thumb) with hot and pressed
// looks for each part, while the control's own procedure still does the scrolling. It keeps a
// mirror of the range, page and position, fed by SBM_SETSCROLLINFO, and its own geometry from the
// system's scroll-bar metrics; it sends no scroll message and runs no timer: the hot part
// follows WM_NCHITTEST, and a dragged thumb sets the control's Position.
//
// The unit's start-up binds the optional system functions the scroll-bar engine uses.
//
// Threads: the user-interface thread.

#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBUtils.h"

class TvnSBWnd : public TvnMainWnd {
public:
    TvnSBWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, bool repaint = true);
    void vnWndProc(TMessage& message) override;

    // Copies the control's range, position and page into the mirror.
    void InitScrollData();
    int FirstPoint();
    int WorkSize();
    int SliderSize();
    int PositionToCoord();
    int CoordToPosition(TPoint p);
    TRect SliderRect();
    TRect Btn1Rect();
    TRect Btn2Rect();
    TRect Btn1DRect();
    TRect Btn2DRect();
    TRect Bar1Rect();
    TRect Bar2Rect();
    // Part 0 first arrow, 1 second arrow, 2 first track part, 3 second track part, 4 thumb.
    void SetInteger(int part, int value);
    int BarIsHot();
    void UpdateBar();
    void LMouseDown(int x, int y);
    void LMouseUp(int x, int y);
    void CMMouseEnter();
    void CMMouseLeave();
    void WMNCHitTest(TMessage& message);
    void WMPaint(TMessage& message);

    int FTrack1State = 0, FTrack2State = 0, FArrow1State = 0, FArrow2State = 0, FThumbState = 0;
    SCROLLINFO FScrollInfo;
    int FShownPos = 0;
    TScrollBar* FScrollBar = nullptr;
    TRect FArrow1Rect, FArrow2Rect, FTrack1Rect, FTrack2Rect, FThumbRect;
    TCacheInfo FBgInfo;
    int FRedrawLocks = 0;
    int FGrabOffset = 0;
    int FLastCode = 0;

private:
    bool vertical() const;
    int length() const;
    int metric() const;
    int pageLess() const;
    int arrowDrawnSize(const char* name);
    void setRedraw(bool on);
    void unlock();
    void refresh();
    void relock(int count);
    void mirror(TMessage& message);
    void passOnPainted(TMessage& message);
    void drawArrow(TBitmap* target, const char* section, int sectionIndex, int border, int pattern, int hotPattern,
                   int glyph, const TRect& drawRect, const TRect& buttonRect, int state);
    void drawSlider(TBitmap* target);
    TPoint cursorInClient();
};

// The unit's start-up: binds GetScrollBarInfo of "user32" and the flat scroll-bar functions of
// "comctl32" (each nil when missing). Its shut-down frees the libraries; a second call of either
// does nothing.
void vnSBWndInitialization();
void vnSBWndFinalization();
