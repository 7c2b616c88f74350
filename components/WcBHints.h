#pragma once
// Balloon hints: while a TWcBalloonHints exists, the application's hint window is a
// TWcCustomHintWindow, which shows every tool-tip as a speech balloon (a box with stepped corners
// and a tail pointing at the mouse position), placed at one of four corners around that point and
// flipped to stay inside the monitor's work area.
//
// Threads: the user-interface thread only.

#include <functional>
#include <memory>

#include "components/WcCommon.h"
#include "platform/vcl/Forms.h"

enum TWcHintCorner { hcLowerRight, hcLowerLeft, hcUpperLeft, hcUpperRight, hcNone };

using TSetHintWinSizeEvent = std::function<void(TObject* Sender, TCanvas* Canvas, int& Width, int& Height,
                                                const String& Hint, TWcHintCorner Corner)>;
using TSetHintRectEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, TRect& Rect, const String& Hint, TWcHintCorner Corner)>;

// Optional pictures of the balloon, one per tail corner.
class TWcBalloonBitmaps : public TPersistent {
public:
    TWcBalloonBitmaps();
    ~TWcBalloonBitmaps() override;
    void Assign(TPersistent* source) override;

    TBitmap* LowerRight() const { return pictures_[hcLowerRight].get(); }
    TBitmap* LowerLeft() const { return pictures_[hcLowerLeft].get(); }
    TBitmap* UpperLeft() const { return pictures_[hcUpperLeft].get(); }
    TBitmap* UpperRight() const { return pictures_[hcUpperRight].get(); }
    // Copies the picture and reports the change.
    void SetPicture(TWcHintCorner corner, TBitmap* picture);
    TBitmap* Picture(TWcHintCorner corner) const { return pictures_[corner].get(); }
    bool AnyPicture() const;
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor value);

    TNotifyEvent OnChange;

private:
    std::unique_ptr<TBitmap> pictures_[4];
    TColor transparentColor_ = clOlive;
};

class TWcBalloonHints;

class TWcCustomHintWindow : public THintWindow {
public:
    explicit TWcCustomHintWindow(TComponent* owner);
    ~TWcCustomHintWindow() override;

    void ActivateHint(const TRect& rect, const String& hint) override;
    void Dispatch(TMessage& message) override;

    int CaptionWidth() const { return captionWidth_; }
    void SetCaptionWidth(int value) { captionWidth_ = value; }
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value) { frameColor_ = value; }
    TAlignment HintAlignment() const { return alignment_; }
    void SetHintAlignment(TAlignment value) { alignment_ = value; }
    TWcHintCorner Corner() const { return corner_; }
    void SetCorner(TWcHintCorner value) { corner_ = value; }
    bool ShowBalloon() const { return showBalloon_; }
    void SetShowBalloon(bool value);
    int CenterThreshold() const { return centerThreshold_; }
    void SetCenterThreshold(int value) { centerThreshold_ = value; }
    void SetBitmaps(TWcBalloonBitmaps* bitmaps) { bitmaps_ = bitmaps; }
    void SetHintFont(TFont* font);

    // What the application's show-hint step hands over for the next balloon.
    void SetHintInfo(const THintInfo& info) { hintInfo_ = info; }
    TWcHintCorner CurrentCorner() const { return currentCorner_; }
    TRect BalloonRect() const { return balloonRect_; }
    bool Tracking() const { return tracking_; }
    TWcBalloonHints* Linked() const { return linked_; }
    // The window's region: the body with stepped corners and, unless cornerless, the tail.
    HRGN BuildBalloonRegion() const;

    TSetHintWinSizeEvent OnSetHintWinSize;
    TSetHintRectEvent OnSetHintRect;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;

private:
    friend class TWcBalloonHints;
    friend void LinkBalloonHints(TWcBalloonHints* component, TWcCustomHintWindow* window);
    // The body: the client rectangle less the tail zone.
    TRect bodyRect() const;
    void tailPoints(const TRect& body, TPoint points[3]) const;
    void showHint(String& hintStr, bool& canShow, THintInfo& info);
    void paintPicture();
    void paintFrameRing();

    bool tracking_ = false;
    TApplication* application_ = nullptr;
    TWcBalloonHints* linked_ = nullptr;
    TWcBalloonBitmaps* bitmaps_ = nullptr;
    int captionWidth_ = 100;
    TColor frameColor_ = clInfoText;
    THintInfo hintInfo_;
    TAlignment alignment_ = taLeftJustify;
    TWcHintCorner corner_ = hcUpperRight;
    bool showBalloon_ = true;
    int centerThreshold_ = 80;
    TWcHintCorner currentCorner_ = hcUpperRight;
    TRect balloonRect_;
};

void LinkBalloonHints(TWcBalloonHints* component, TWcCustomHintWindow* window);

class TWcBalloonHints : public TComponent {
public:
    explicit TWcBalloonHints(TComponent* owner);
    ~TWcBalloonHints() override;
    // Old properties of earlier window resources ("BalloonStyle", "Shadow"): read and dropped.
    void DefineProperties(TFiler* filer) override;

    TWcBalloonBitmaps* Bitmaps() const { return bitmaps_.get(); }
    int CaptionWidth() const { return captionWidth_; }
    void SetCaptionWidth(int value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TWcHintCorner Corner() const { return corner_; }
    void SetCorner(TWcHintCorner value);
    bool ShowBalloon() const { return showBalloon_; }
    void SetShowBalloon(bool value);
    int HintPause() const;
    void SetHintPause(int value);
    int HintShortPause() const;
    void SetHintShortPause(int value);
    int CenterThreshold() const { return centerThreshold_; }
    void SetCenterThreshold(int value);
    void SetOnSetHintWinSize(TSetHintWinSizeEvent handler);
    void SetOnSetHintRect(TSetHintRectEvent handler);
    TWcCustomHintWindow* HintWindow() const { return hintWindow_; }

    TSetHintWinSizeEvent OnSetHintWinSize;
    TSetHintRectEvent OnSetHintRect;
    TShowHintEvent OnShowHint;

private:
    friend class TWcCustomHintWindow;
    friend void LinkBalloonHints(TWcBalloonHints* component, TWcCustomHintWindow* window);

    TWcCustomHintWindow* hintWindow_ = nullptr;
    THintWindowClass previousClass_;
    std::unique_ptr<TWcBalloonBitmaps> bitmaps_;
    int captionWidth_ = 100;
    TColor color_ = clInfoBk;
    TColor frameColor_ = clInfoText;
    std::unique_ptr<TFont> font_;
    TAlignment alignment_ = taLeftJustify;
    TWcHintCorner corner_ = hcUpperRight;
    bool showBalloon_ = true;
    int hintPause_ = 500;
    int hintShortPause_ = 0;
    int centerThreshold_ = 80;
    // The application asks for a hint's details before it makes its first hint window; they wait
    // here for the window that links itself.
    THintInfo pendingInfo_;
    bool handlesShowHint_ = false;
};
