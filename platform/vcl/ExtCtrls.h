#pragma once
// Timers, panels and pictures.
//
// Threads: the user-interface thread.

#include "platform/vcl/Controls.h"

QUAYMOR_EXCEPTION(EOutOfResources, EOutOfMemory);

// Calls OnTimer every Interval milliseconds of the platform clock while Enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    void BeforeDestruction() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    UINT Interval() const { return interval_; }
    void SetInterval(UINT value);
    TNotifyEvent OnTimer;
    void SetOnTimer(TNotifyEvent handler);

protected:
    virtual void Timer();
    void Loaded() override;

private:
    void updateTimer();
    void windowProcedure(TMessage& message);

    bool enabled_ = true;
    UINT interval_ = 1000;
    HWND window_ = nullptr;
    bool running_ = false;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
    void SetVerticalAlignment(TVerticalAlignment value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value);
    bool FullRepaint() const { return fullRepaint_; }
    void SetFullRepaint(bool value) { fullRepaint_ = value; }

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;

private:
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    TAlignment alignment_ = taCenter;
    TVerticalAlignment verticalAlignment_ = taVerticalCenter;
    bool showCaption_ = true;
    bool fullRepaint_ = true;
};

class TPanel : public TCustomPanel {
public:
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

// A picture shown at its own size in the control's top-left corner, or stretched over the whole
// control. The graphic draws itself (a picture with alpha blends over what lies beneath).
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    TPicture* Picture() { return &picture_; }
    // Takes a copy of the picture's graphic.
    void SetPicture(TPicture* value) { picture_.Assign(value); }
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);

protected:
    void Paint() override;

private:
    TPicture picture_;
    bool stretch_ = false;
};
