#pragma once
// The skinned scroll box: a scrolling container with a skinned border and background that its
// children can copy from, skinned scroll bars in the non-client area (a scroll-window adapter
// while skinned), an OnPaint event that draws into the cached background, notifications before
// and after each scroll, and an optional wheel that is first offered to the focused control.
// Without a skin it is a plain scroll box with a single-line or sunken frame.
//
// Two paint modes follow the skin data's cache state: cached (the background stays in the cache
// and children copy from it) and direct (painted straight onto the window, no cache kept).
// OnPaint forces the cached mode.
//
// Threads: the user-interface thread.

#include <functional>

#include "platform/vcl/Forms.h"
#include "skin/engine/vCommonData.h"

class TvnScrollWnd;

using TvPaintEvent = std::function<void(TBitmap* ControlBmp)>;

class TvScrollBox : public TScrollingWinControl {
public:
    explicit TvScrollBox(TComponent* owner);
    ~TvScrollBox() override;
    void AfterConstruction() override;
    void SetParent(TWinControl* parent) override;

    TvCommonData* SkinData() const { return skinData_; }
    TCanvas* Canvas() { return canvas_; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    bool AutoMouseWheel() const { return autoMouseWheel_; }
    void SetAutoMouseWheel(bool value) { autoMouseWheel_ = value; }
    // The scroll-bar adapter while skinned.
    TvnScrollWnd* ScrollAdapter() const { return scrollAdapter_; }
    // The frame width: 2 for a single border, plus BorderWidth.
    int FrameWidth() const;
    // Scrolls the content, framed by the before- and after-scroll commands.
    void ScrollBy(int dx, int dy);

    TvPaintEvent OnPaint;
    TNotifyEvent OnAfterScroll;
    TNotifyEvent OnBeforeScroll;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;

protected:
    void Loaded() override;
    void CreateParams(TCreateParams& params) override;
    void PaintWindow(HDC dc) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
    virtual void PrepareCache();
    virtual void Paint(HDC dc, bool flag);

private:
    bool cachedMode();
    void paintCached(HDC dc);
    void paintDirect(HDC dc);
    void wmEraseBkgnd(TMessage& message);
    void wmNCPaint(TMessage& message);
    void wmPrint(TMessage& message);
    bool skinCommand(TMessage& message);
    void genericHandling(TMessage& message);
    TControlScrollBar* barOf(LPARAM lParam);

    TvCommonData* skinData_;
    TControlCanvas* canvas_;
    TvnScrollWnd* scrollAdapter_ = nullptr;
    TFormBorderStyle borderStyle_ = bsSingle;
    bool autoMouseWheel_ = false;
    int savedScrollPos_ = 0;
};

// Scrolls the box so that the control is in view.
void SkinScrollInView(TControl* control, TvScrollBox* box);

// A wheel step offered to the focused control is on its way.
extern bool WheelForwarding;
