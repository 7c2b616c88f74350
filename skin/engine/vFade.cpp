/*
 * Blends a control's previous picture with its freshly rendered cache, frame by frame, on a timer.
 * DoChangePaint chooses between a fade and an immediate repaint; AnimChange copies the old cache,
 * has the host render the new state and starts a TvFadeTimer, whose ticks draw on the host's
 * window. TvAnimTimer blends in the same way but leaves the drawing to the host. Once Step passes
 * StepCount, ToEnd sends SCMD_STOPFADE to the host. The old picture must be copied before
 * SCMD_PREPARECACHE, which renders into the same cache.
 */
#include "skin/engine/vFade.h"

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// In milliseconds, the shortest period a Windows timer accepts; a fade of 10 steps lasts about 100
// ms or more.
constexpr UINT kFadeStepInterval = 10;

bool terminating() { return Application && Application->Terminated(); }

bool destroying(const TComponent* component) { return InState(component, csDestroying); }

bool fadingEnabled(const TvCommonData* data) {
    const TvGeneralData* section = data ? data->SectionData() : nullptr;
    return section && section->FadingEnabled;
}

int fadingIterations(const TvCommonData* data) {
    const TvGeneralData* section = data ? data->SectionData() : nullptr;
    return section ? section->FadingIterations : 0;
}

// A 32-bit device-independent copy of the bitmap.
std::unique_ptr<TBitmap> copyOrEmpty32(TBitmap* source) {
    std::unique_ptr<TBitmap> copy(CreateBmp32(source ? source->Width() : 0, source ? source->Height() : 0));
    if (source && source->Width() > 0 && source->Height() > 0)
        BitBlt(copy->Canvas()->Handle(), 0, 0, source->Width(), source->Height(), source->Canvas()->Handle(), 0, 0,
               SRCCOPY);
    return copy;
}

void refreshMagnifier() {
    // Reading Handle would create a missing window, so a form without one is left alone.
    if (vnMagnForm && vnMagnForm->HandleAllocated()) SendAMessage(vnMagnForm->Handle(), SCMD_REFRESH, 0);
}

}  // namespace

// ---- TvFadeTimer ----

TvFadeTimer::TvFadeTimer(TComponent* owner) : TTimer(owner), OldPicture(CreateBmp32(0, 0)) {
    SetEnabled(false);
    // The timer runs only while a handler is assigned; the steps come from Timer.
    SetOnTimer([](TObject*) {});
    ++vnAnimCount;
}

TvFadeTimer::~TvFadeTimer() { --vnAnimCount; }

void TvFadeTimer::SetDirection(TFadeDirection value) {
    direction_ = value;
    if (Step < 0) Step = 1;
    SetEnabled(value != fdNone);
}

void TvFadeTimer::SetOwnerData(TvCommonData* data) {
    OwnerData = data;
    TControl* host = data ? data->HostControl : nullptr;
    const bool emptyCache = !data || !data->CacheBitmap || data->CacheBitmap->Width() == 0;
    if (data && data->BackgroundDirty && emptyCache && host) {
        // A picture to start from.
        if (auto* windowed = dynamic_cast<TWinControl*>(host); windowed && windowed->HandleAllocated())
            SendAMessage(windowed->Handle(), SCMD_PREPARECACHE);
    }
    OldPicture = copyOrEmpty32(data ? data->CacheBitmap : nullptr);
    SetInterval(kFadeStepInterval);
    StepCount = fadingIterations(data);
    // When AnimChange restarts a timer, direction_ is still set and Step already holds the
    // section's count, so an upward fade of 10 iterations keeps StepCount 10.
    if (direction_ == fdUp)
        StepCount = Step;
    else if (direction_ == fdDown)
        StepCount = fadingIterations(data) - Step;
}

void TvFadeTimer::Timer() {
    // After ToEnd returns true this timer may be freed, so the method must leave without reading a
    // member.
    if (!OwnerData || destroying(this) || ToEnd() || FadingForbidden) return;
    if (direction_ == fdUp || direction_ == fdDown) Change();
}

bool TvFadeTimer::ToEnd() {
    TControl* host = OwnerData ? OwnerData->HostControl : nullptr;
    if (!host || destroying(host) || terminating()) {
        // Without a usable host the result is false, and fdNone is what keeps Timer from calling
        // Change.
        direction_ = fdNone;
        return false;
    }
    if (Step >= 0 && Step <= StepCount) return false;
    // The host's handler frees this timer; nothing here may be touched afterwards.
    host->Perform(SM_SKINCMD, SkinCommand(SCMD_STOPFADE), 0);
    return true;
}

void TvFadeTimer::Change() {
    TControl* host = OwnerData ? OwnerData->HostControl : nullptr;
    if (!host || destroying(host) || StepCount == 0 || FadingForbidden) return;
    // A control disabled during its fade gives the fade up; StepCount 0 makes a later Change
    // return early.
    if (!host->Enabled()) {
        SetEnabled(false);
        StepCount = 0;
        OwnerData->Invalidate();
        return;
    }
    // The destructor advances Step on each way out below, so the fade also runs to its end while
    // the host has no window.
    struct NextStep {
        std::int32_t& step;
        ~NextStep() { ++step; }
    } next{Step};
    std::unique_ptr<TBitmap> frame = copyOrEmpty32(OldPicture.get());
    // StepCount cannot be 0 here, as checked above. With StepCount 5, steps 1 to 5 give 51, 102,
    // 153, 204 and 255, so SumBitmaps receives 204 down to 0.
    const int a = Step * 255 / StepCount;
    if (OwnerData->CacheBitmap) SumBitmaps(frame.get(), OwnerData->CacheBitmap, static_cast<std::uint8_t>(255 - a));
    auto* windowed = dynamic_cast<TWinControl*>(host);
    if (!windowed || !windowed->HandleAllocated()) return;
    HWND window = windowed->Handle();
    HDC dc = GetDC(window);
    const int saved = SaveDC(dc);
    if (host->Perform(SM_SKINCMD, SkinCommand(SCMD_PAINTFRAME), reinterpret_cast<LPARAM>(frame.get())) == 0)
        BitBlt(dc, 0, 0, frame->Width(), frame->Height(), frame->Canvas()->Handle(), 0, 0, SRCCOPY);
    // The host has run its own handler meanwhile, so the window may be gone; the device context is
    // restored and released only if it still exists.
    if (IsWindow(window)) {
        RestoreDC(dc, saved);
        ReleaseDC(window, dc);
    }
    refreshMagnifier();
}

// ---- TvAnimTimer ----

TvAnimTimer::TvAnimTimer(TComponent* owner)
    : TTimer(owner), OldPicture(CreateBmp32(0, 0)), FramePicture(CreateBmp32(0, 0)) {
    SetEnabled(false);
    SetOnTimer([](TObject*) {});
    ++vnAnimCount;
}

TvAnimTimer::~TvAnimTimer() { --vnAnimCount; }

void TvAnimTimer::SetOwnerData(TvCommonData* data) {
    OwnerData = data;
    SetInterval(kFadeStepInterval);
    StepCount = fadingIterations(data);
}

void TvAnimTimer::Timer() {
    if (destroying(this) || ToEnd()) return;
    DoFade();
}

bool TvAnimTimer::ToEnd() {
    TControl* host = OwnerData ? OwnerData->HostControl : nullptr;
    // Unlike in TvFadeTimer, a missing host counts as ended, so Timer skips DoFade; no stop
    // command is sent.
    if (destroying(this) || !host || destroying(host) || terminating()) return true;
    if (Step >= 0 && Step <= StepCount) return false;
    host->Perform(SM_SKINCMD, SkinCommand(SCMD_STOPFADE), 0);
    return true;
}

void TvAnimTimer::DoFade() {
    TControl* host = OwnerData ? OwnerData->HostControl : nullptr;
    // A tick that arrives inside another, or has nothing to blend, still counts: with StepCount 0,
    // Step goes from 0 to 1 and the next ToEnd stops the fade.
    if (InStep || !host || destroying(host) || StepCount == 0 || Step < 0) {
        ++Step;
        return;
    }
    InStep = true;
    struct EndStep {
        TvAnimTimer& timer;
        ~EndStep() {
            ++timer.Step;
            timer.InStep = false;
        }
    } end{*this};
    FramePicture = copyOrEmpty32(OldPicture.get());
    if (OwnerData->CacheBitmap)
        SumBitmaps(FramePicture.get(), OwnerData->CacheBitmap, static_cast<std::uint8_t>(255 - Step * 255 / StepCount));
    Repaint();
    refreshMagnifier();
}

void TvAnimTimer::Repaint() {
    TControl* host = OwnerData ? OwnerData->HostControl : nullptr;
    if (!host) return;
    host->Perform(SM_SKINCMD, SkinCommand(SCMD_SETSUSPENDED, 0), 0);
    host->Perform(SM_SKINCMD, SkinCommand(SCMD_REPAINT), 0);
}

// ---- Functions ----

bool EventEnabled(TvnAnimatEvent event, const TvnAnimatEvents& events, TvSkinManager* manager) {
    if (events.Contains(event)) return true;
    if (!events.Contains(aeGlobalDef)) return false;
    if (!manager) manager = DefaultManager;
    return manager && manager->AnimEffects()->Buttons()->Events.Contains(vnBtnEvents[event]);
}

void DoChangePaint(TvFadeTimer*& timer, TvCommonData* data, bool pressed, bool allowAnimation,
                   TFadeDirection direction) {
    if (!data || !data->Skinned()) return;
    const bool hasCache = data->CacheBitmap && data->CacheBitmap->Width() > 0;
    // A fade needs a filled cache that is not dirty as its old picture; otherwise the control is
    // repainted at once.
    if (allowAnimation && !aSkinChanging && fadingEnabled(data) && !FadingForbidden && hasCache &&
        !data->BackgroundDirty) {
        data->BackgroundDirty = true;
        AnimChange(timer, data, pressed, direction);
    } else {
        data->BackgroundDirty = true;
        StopFading(timer, data);
        if (data->HostControl) data->HostControl->Repaint();
    }
    ShowGlowingIfNeeded(data, pressed, nullptr);
}

void AnimChange(TvFadeTimer*& timer, TvCommonData* data, bool pressed, TFadeDirection direction) {
    if (!fadingEnabled(data)) return;
    if (!timer) {
        timer = new TvFadeTimer(data->HostControl);
        timer->SetEnabled(false);
        timer->Step = 1;
    } else {
        timer->Step = fadingIterations(data);
    }
    timer->SetOwnerData(data);
    // A mouse-button fade takes half the steps: 10 becomes 5, and a Step of 10 left by a restart
    // then goes back to 1. A count of 1 becomes 0, which shows no frame.
    if (pressed) timer->StepCount /= 2;
    if (timer->Step >= timer->StepCount || timer->Step <= 0) timer->Step = 1;
    if (data->HostControl) data->HostControl->Perform(SM_SKINCMD, SkinCommand(SCMD_PREPARECACHE), 0);
    timer->SetDirection(direction);
}

void StopFading(TvFadeTimer*& timer, TvCommonData*) {
    if (!timer || destroying(timer)) return;
    timer->SetEnabled(false);
    timer->SetDirection(fdNone);
    TvFadeTimer* stopped = timer;
    // Cleared before Free, so that code reached from the destructor does not find the dying timer
    // in the caller's variable.
    timer = nullptr;
    stopped->Free();
}
