#pragma once
// Fading of state changes: a skinned button-like control that changes state (the mouse enters or
// leaves it, it goes down or up) cross-fades from its old picture to the new one. The old picture
// is kept, the new one rendered into the control's cache, and every 10 ms a blend with a growing
// share of the new picture is shown, until the section's number of fading steps is reached.
//
// Threads: the user-interface thread; the timers are window-message timers of that thread.

#include <cstdint>
#include <memory>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vConst.h"

class TvCommonData;
class TvSkinManager;

// The fade of a control that shows its own frames: each tick blends the next frame and draws it
// on the host's window (unless the host answers SCMD_PAINTFRAME with 1).
class TvFadeTimer : public TTimer {
public:
    explicit TvFadeTimer(TComponent* owner);
    ~TvFadeTimer() override;

    // Stores the direction; a negative Step becomes 1; runs exactly while not fdNone.
    void SetDirection(TFadeDirection value);
    TFadeDirection Direction() const { return direction_; }
    // Takes the control's current cache as the old picture and the section's step count.
    void SetOwnerData(TvCommonData* data);
    // One frame.
    void Change();
    // True when the fade is over (the host was told to stop it).
    bool ToEnd();

    TvCommonData* OwnerData = nullptr;
    std::int32_t StepCount = 0;
    std::int32_t Step = 0;
    std::unique_ptr<TBitmap> OldPicture;

protected:
    void Timer() override;

private:
    TFadeDirection direction_ = fdNone;
};

// The fade of a control that repaints its frames itself (FramePicture) on SCMD_REPAINT.
class TvAnimTimer : public TTimer {
public:
    explicit TvAnimTimer(TComponent* owner);
    ~TvAnimTimer() override;

    void SetOwnerData(TvCommonData* data);
    void DoFade();
    void Repaint();
    bool ToEnd();

    bool InStep = false;
    TvCommonData* OwnerData = nullptr;
    std::int32_t StepCount = 0;
    std::int32_t Step = 0;
    std::unique_ptr<TBitmap> OldPicture;    // filled by the user
    std::unique_ptr<TBitmap> FramePicture;  // the blended frame

protected:
    void Timer() override;
};

// True when the event is in `events`; with aeGlobalDef there, when the matching button event is
// in the manager's (nil: the default manager's) button animation events.
bool EventEnabled(TvnAnimatEvent event, const TvnAnimatEvents& events, TvSkinManager* manager = nullptr);
// Reacts to a state change: starts a fade or repaints at once. `pressed` for mouse-button events.
void DoChangePaint(TvFadeTimer*& timer, TvCommonData* data, bool pressed, bool allowAnimation,
                   TFadeDirection direction = fdUp);
// Starts or restarts a fade.
void AnimChange(TvFadeTimer*& timer, TvCommonData* data, bool pressed, TFadeDirection direction = fdUp);
// Stops and frees a running fade; the variable becomes nil.
void StopFading(TvFadeTimer*& timer, TvCommonData* data = nullptr);
