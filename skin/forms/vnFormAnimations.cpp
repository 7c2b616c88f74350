// The form animations: the shared layered-window routines, the minimize and restore flight, and
// the blend of a form dragged by its caption.
#include "skin/forms/vnFormAnimations.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/rtl/Clock.h"
#include "platform/win/Gdi.h"
#include "platform/win/Screen.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vManagerOf.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormsUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// Nearest integer, halves to even.

// The window the taskbar shows for the form: the application's when the main form is not on it.
HWND taskbarWindowOf(TvSkinProvider* provider) {
    HWND window = provider->Form->Handle();
    if (Application && !Application->MainFormOnTaskBar() && Application->MainForm() == provider->Form)
        window = Application->Handle();
    return window;
}

}  // namespace

// ---- Shared routines ----

void SetFormBlendValue(HWND window, TBitmap* bitmap, int value, const TPoint* point) {
    // The window takes its size from the bitmap and, when a point is given, its place too. Without
    // a point it stays where it is. Without a bitmap the window turns fully transparent at its
    // present size.
    if (!window) return;
    const LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
    // UpdateLayeredWindow fails on a window that lacks the layered style. The style is written
    // only when missing, so the timers can call this on each tick.
    if (!(ex & WS_EX_LAYERED)) SetWindowLongW(window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    std::unique_ptr<TBitmap> blank;
    if (!bitmap) {
        const TRect r = windowRect(window);
        blank.reset(CreateBmp32(r.Width(), r.Height()));
        FillDC(blank->Canvas()->Handle(), TRect{0, 0, r.Width(), r.Height()}, 0);
        FillAlphaRect(blank.get(), TRect{0, 0, r.Width(), r.Height()}, 0);
        bitmap = blank.get();
    }
    const HDC screen = GetDC(nullptr);
    POINT position{};
    if (point) position = POINT{point->X, point->Y};
    SIZE size{bitmap->Width(), bitmap->Height()};
    POINT source{0, 0};
    // The clamp comes before the cast, so 300 gives 255 and -5 gives 0 instead of wrapping round
    // in a byte. This opacity is applied on top of the alpha of each pixel in the bitmap.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(value, 0, 255)), AC_SRC_ALPHA};
    UpdateLayeredWindow(window, screen, point ? &position : nullptr, &size, bitmap->Canvas()->Handle(), &source, 0x1FFFFFFF,
                        &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
}

// Lays a still picture of the window over it, at the same place and topmost, so the window beneath
// can change style or repaint unseen. The caller owns the returned form and must free it.
TForm* MakeCoverForm(HWND window) {
    auto* cover = new TForm(nullptr);
    cover->SetTag(-98);
    cover->SetVisible(false);
    cover->SetBorderStyle(bsNone);
    const HWND handle = cover->Handle();
    SetWindowLongW(handle, GWL_EXSTYLE, GetWindowLongW(handle, GWL_EXSTYLE) | 0x08000080);
    const TRect r = windowRect(window);
    cover->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    std::unique_ptr<TBitmap> snapshot(CreateBmp32(r.Width(), r.Height()));
    // The window DC includes the caption and borders, so its origin and size match windowRect and
    // the copy needs no offset.
    const HDC dc = GetWindowDC(window);
    BitBlt(snapshot->Canvas()->Handle(), 0, 0, r.Width(), r.Height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    // A GDI copy does not give usable alpha, and UpdateLayeredWindow blends by it, so the snapshot
    // is made opaque before it is shown.
    FillAlphaRect(snapshot.get(), TRect{0, 0, r.Width(), r.Height()}, 255);
    SetFormBlendValue(handle, snapshot.get(), 255);
    SetWindowPos(handle, HWND_TOPMOST, r.Left, r.Top, 0, 0, 0x659);
    return cover;
}

// Gives null when no taskbar window is found. GetRectTo and frame both have a path for that.
HWND ShellTrayWnd() { return FindWindow("Shell_TrayWnd", nullptr); }

// Paints the form into a new bitmap the size of the skin cache. Gives null when there is no skin
// data or no cache to take the size from; otherwise the caller owns the bitmap.
TBitmap* GetFormImage(TvSkinProvider* provider, bool freeCache) {
    TvCommonData* data = provider->SkinData();
    if (!data || !data->CacheBitmap) return nullptr;
    // The caller takes the picture once it is painted; a paint that throws frees it.
    std::unique_ptr<TBitmap> image(CreateBmp32(data->CacheBitmap->Width(), data->CacheBitmap->Height()));
    image->Canvas()->Lock();
    SkinPaintTo(image.get(), provider->Form, 0, 0, provider);
    image->Canvas()->Unlock();
    // Without a border form the picture is a plain rectangle and must be opaque throughout. With
    // one, the alpha left by the painting is kept.
    if (!provider->BorderForm()) FillAlphaRect(image.get(), TRect{0, 0, image->Width(), image->Height()}, 255);
    // The pointer is cleared with the cache, so a later call returns null until a new cache
    // exists.
    if (freeCache) {
        delete data->CacheBitmap;
        data->CacheBitmap = nullptr;
    }
    return image.release();
}

// ---- The minimize and restore flight ----

TvnMinTimer::TvnMinTimer(TComponent* owner) : TvnThreadedTimer(owner) {}

// InitData runs before FrameImage exists, so it must not touch that bitmap. StartMinimizing fills
// it afterwards.
TvnMinTimer::TvnMinTimer(TComponent* owner, bool useOwnHandler) : TvnThreadedTimer(owner, useOwnHandler) {
    InitData();
    FrameImage = new TBitmap();
}

// The timer stops before its images go, because a tick draws with both. The fly form is freed only
// when it is a cover made here; a border window belongs to the border form.
TvnMinTimer::~TvnMinTimer() {
    SetEnabled(false);
    if (OwnsFlyForm && FlyForm) FlyForm->Free();
    FlyForm = nullptr;
    delete FrameImage;
    delete FlyImage;
}

// Prepares a flight from the state the last one left in Alpha and AtTaskbar. It runs in the
// constructor and again when StartMinimizing reuses the timer, so it must cope with fields that
// are already set.
void TvnMinTimer::InitData() {
    SetInterval(15);
    auto* provider = dynamic_cast<TvSkinProvider*>(OwnerComponent());
    TvSkinManager* m = managerOf(provider);
    if (provider) {
        Provider = provider;
        ExBorder = provider->BorderForm();
        HighAlpha = provider->Form->AlphaBlend() ? provider->Form->AlphaBlendValue() : 255;
    } else {
        Provider = nullptr;
        HighAlpha = 255;
    }
    // The effect's time in ticks of 15 ms; at least one.
    Steps = m ? static_cast<int>(m->AnimEffects()->Minimizing()->Time) / 15 : 0;
    // Steps is a divisor in UpdateDstRect. A time of 150 gives 10 steps; a time of 10 gives 0,
    // which is raised to 1.
    if (Steps < 1) Steps = 1;
    StartAlpha = HighAlpha;
    // Only the first call finds no window. It sets Alpha to full, which leads into the branch
    // below that measures the form; later calls keep the Alpha of the last flight.
    if (!FormWnd && provider) {
        FormWnd = provider->Form->Handle();
        Alpha = HighAlpha;
    }
    // The picture rests at the taskbar, so the position starts from the target found earlier. With
    // Alpha between the two ends neither branch runs, and the position stays where the flight
    // stands.
    if (Alpha == 0 && AtTaskbar) {
        PosLeft = DstRect.Left;
        PosTop = DstRect.Top;
        PosRight = DstRect.Right;
        PosBottom = DstRect.Bottom;
    } else if (Alpha >= HighAlpha) {
        // A border window, when there is one, is measured in place of the form, since it is the
        // window that flies.
        SrcRect = ExBorder && ExBorder->BorderWindow ? windowRect(ExBorder->BorderWindow->Handle()) : windowRect(FormWnd);
        // The centre must be known before UpdateDstRect, which uses it for the target and for the
        // steps.
        SrcCenterX = SrcRect.Left + SrcRect.Width() / 2;
        SrcCenterY = SrcRect.Top + SrcRect.Height() / 2;
        UpdateDstRect();
        PosLeft = SrcRect.Left;
        PosTop = SrcRect.Top;
        PosRight = SrcRect.Right;
        PosBottom = SrcRect.Bottom;
    }
    // Alpha is rounded on each tick. From 255 with 10 steps the step is 28.33, so Alpha runs 255,
    // 227, 199 and on to 3, then reaches 0 on the tenth tick. A single step takes the whole range
    // and avoids a division by zero.
    AlphaStep = static_cast<double>(HighAlpha - LowAlpha) / (Steps < 2 ? 1 : Steps - 1);
    // FlyImage keeps the full source size during the flight; frame draws the shrinking picture
    // inside it.
    if (FlyImage) FlyImage->SetSize(SrcRect.Width(), SrcRect.Height());
    else FlyImage = CreateBmp32(SrcRect.Width(), SrcRect.Height());
    // The border window flies itself and stays the border form's property. A form without a border
    // gets a cover, and a cover from an earlier call is freed first.
    if (ExBorder) {
        FlyForm = ExBorder->BorderWindow;
        OwnsFlyForm = false;
    } else if (FormWnd) {
        if (OwnsFlyForm && FlyForm) FlyForm->Free();
        FlyForm = MakeCoverForm(FormWnd);
        SetWindowRgn(FlyForm->Handle(), nullptr, FALSE);
        OwnsFlyForm = true;
    }
}

// Gives a rectangle without width or height on the inner edge of the taskbar, level with the
// centre of the source, so the picture shrinks to a point. Without a taskbar the result is an
// empty rectangle.
TRect TvnMinTimer::GetRectTo() {
    const HWND tray = ShellTrayWnd();
    if (!tray) return TRect{};
    // The button search reads the shell's own memory, which no shell here offers: with a taskbar
    // the image flies to its edge.
    const TRect t = windowRect(tray);
    // By the cases below, 1 is a taskbar on the left, 2 on top, 4 on the right and 8 at the
    // bottom. A bar at 0,1040 to 1920,1080 has a Top other than 0 and a Left of 0, which gives 8
    // and a target height of 1040.
    if (t.Top != 0) TaskbarEdge = t.Left >= -4 && t.Left <= 0 ? 8 : 4;
    else if (t.Left == 0) TaskbarEdge = t.Width() > t.Height() ? 2 : 1;
    else TaskbarEdge = 4;
    switch (TaskbarEdge) {
    case 1: return TRect{t.Right, SrcCenterY, t.Right, SrcCenterY};
    case 4: return TRect{t.Left, SrcCenterY, t.Left, SrcCenterY};
    case 2: return TRect{SrcCenterX, t.Bottom, SrcCenterX, t.Bottom};
    default: return TRect{SrcCenterX, t.Top, SrcCenterX, t.Top};
    }
}

// Needs SrcRect, its centre and Steps to be set. The movement of the centre and the shrinking are
// kept apart, so the way back can subtract the same amounts.
void TvnMinTimer::UpdateDstRect() {
    DstRect = GetRectTo();
    DstCenterX = DstRect.Left + DstRect.Width() / 2;
    DstCenterY = DstRect.Top + DstRect.Height() / 2;
    StepX = static_cast<double>(DstCenterX - SrcCenterX) / Steps;
    StepY = static_cast<double>(DstCenterY - SrcCenterY) / Steps;
    // Each edge takes half of the shrinking, hence the 2. An 800 by 600 window centred at 500,400
    // and flying to 500,1040 in 10 steps has StepY 64, ShrinkW 40 and ShrinkH 30: the top moves 94
    // a tick, the bottom 34, and both end at 1040.
    ShrinkW = static_cast<double>(SrcRect.Width() - DstRect.Width()) / (2 * Steps);
    ShrinkH = static_cast<double>(SrcRect.Height() - DstRect.Height()) / (2 * Steps);
    LowAlpha = 0;
}

// Shows one step of the flight. The window keeps its size and only moves; the scaled picture sits
// in the middle of FlyImage, whose centre is put on the centre of the current position.
void TvnMinTimer::frame() {
    SetWindowRgn(FlyForm->Handle(), nullptr, FALSE);
    // Edges that have crossed count as size 0, and then nothing is drawn. The position itself
    // stays fractional, and rounding happens only here, so its error does not add up.
    const double w = std::max(0.0, PosRight - PosLeft), h = std::max(0.0, PosBottom - PosTop);
    const int cx = RoundHalfEven(PosLeft + w / 2), cy = RoundHalfEven(PosTop + h / 2);
    const int iw = RoundHalfEven(w), ih = RoundHalfEven(h);
    if (FrameImage && !FrameImage->Empty() && iw > 0 && ih > 0)
        StretchBlt(FlyImage->Canvas()->Handle(), (FlyImage->Width() - iw) / 2, (FlyImage->Height() - ih) / 2, iw, ih,
                   FrameImage->Canvas()->Handle(), 0, 0, FrameImage->Width(), FrameImage->Height(), SRCCOPY);
    const TPoint at{cx - FlyImage->Width() / 2, cy - FlyImage->Height() / 2};
    SetFormBlendValue(FlyForm->Handle(), FlyImage, Alpha, &at);
    // Under the taskbar, when there is one.
    SetWindowPos(FlyForm->Handle(), ShellTrayWnd() ? ShellTrayWnd() : HWND_TOP, 0, 0, 0, 0, 0x65B);
}

// Moves the flight on by one tick. AtTaskbar false means flying down to the taskbar, true means
// flying back. Reaching the end alpha, not the end position, finishes the flight.
void TvnMinTimer::TimeHandler() {
    // The window calls below can bring the handler in again; such a tick is dropped. Each later
    // return must clear the flag, or the flight would stand still.
    if (inHandler_) return;
    inHandler_ = true;
    TvSkinProvider* provider = Provider;
    // StartMinimizing and StartRestoring only set flags; the direction changes here. A flight
    // turned round midway goes on from its present position and alpha.
    if (AtTaskbar && provider && (provider->Flags & TvSkinProvider::kMinimizing)) AtTaskbar = false;
    else if (!AtTaskbar && provider && (provider->Flags & TvSkinProvider::kRestoring)) AtTaskbar = true;
    if (!FlyForm || !FlyForm->HandleAllocated()) {
        SetEnabled(false);
        inHandler_ = false;
        return;
    }
    if (ExBorder) ExBorder->InUpdate = true;
    if (!AtTaskbar) {
        // The picture gets smaller on the way down, so the larger one of the last tick must be
        // wiped first. On the way back the growing picture covers the old one.
        FillDC(FlyImage->Canvas()->Handle(), TRect{0, 0, FlyImage->Width(), FlyImage->Height()}, 0);
        FillAlphaRect(FlyImage, TRect{0, 0, FlyImage->Width(), FlyImage->Height()}, 0);
        PosLeft += StepX + ShrinkW;
        PosRight += StepX - ShrinkW;
        PosTop += StepY + ShrinkH;
        PosBottom += StepY - ShrinkH;
        Alpha = std::max(0, RoundHalfEven(Alpha - AlphaStep));
        if (Alpha == 0) {
            SetEnabled(false);
            if (provider) {
                provider->ShowAnimating = false;
                provider->SetHotHT(0, true);
                provider->Flags &= ~TvSkinProvider::kMinimizing;
                SetWindowLongW(FormWnd, GWL_EXSTYLE, GetWindowLongW(FormWnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
            }
            if (ExBorder) {
                // FlyForm is the border's own window here, so the pointer is dropped along with
                // it. StartRestoring has a new window made when it finds none.
                ExBorder->FreeWindow();
                FlyForm = nullptr;
                if (Application && Application->MainFormOnTaskBar() && Application->MainForm())
                    SetActiveWindow(Application->MainForm()->Handle());
                ExBorder->InUpdate = false;
                ExBorder->UpdateExBordersPos(true, 255);
            } else {
                // The cover is emptied and hidden but not freed, because the way back flies the
                // same form.
                FillDC(FlyImage->Canvas()->Handle(), TRect{0, 0, FlyImage->Width(), FlyImage->Height()}, 0);
                FillAlphaRect(FlyImage, TRect{0, 0, FlyImage->Width(), FlyImage->Height()}, 0);
                SetFormBlendValue(FlyForm->Handle(), FlyImage, 0);
                ShowWindow(FlyForm->Handle(), SW_HIDE);
                if (provider) provider->ProcessMessage(WM_NCPAINT, 0, 0);
            }
            AtTaskbar = true;
            inHandler_ = false;
            return;
        }
    } else {
        // The exact reverse of the step down: each edge moves back by what it gained there,
        // towards SrcRect.
        PosLeft -= StepX + ShrinkW;
        PosRight += ShrinkW - StepX;
        PosTop -= StepY + ShrinkH;
        PosBottom += ShrinkH - StepY;
        Alpha = std::min(255, RoundHalfEven(Alpha + AlphaStep));
        if (Alpha >= HighAlpha) {
            SetEnabled(false);
            const TPoint at{SrcRect.Left, SrcRect.Top};
            // The unscaled picture is put exactly over the form's place before the real form
            // appears, so the change from one to the other does not show.
            SetFormBlendValue(FlyForm->Handle(), FrameImage, StartAlpha, &at);
            // The system's own animation would play on top of this one, so it is off during
            // ShowWindow and then returns to its former setting.
            const bool systemAnimation = vnGetAnimation();
            vnSetAnimation(false);
            ShowWindow(FormWnd, IsZoomed(FormWnd) ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE);
            vnSetAnimation(systemAnimation);
            SetWindowPos(FlyForm->Handle(), HWND_TOP, 0, 0, 0, 0, 0x61B);
            // The form was given opacity 0 for the flight. It gets its own blend value back, or
            // loses the layered style if it has none.
            if (provider && provider->Form->AlphaBlend())
                SetLayeredWindowAttributes(FormWnd, 0x1FFFFFFF, provider->Form->AlphaBlendValue(), LWA_ALPHA);
            else
                SetWindowLongW(FormWnd, GWL_EXSTYLE, GetWindowLongW(FormWnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
            if (provider) {
                provider->ShowAnimating = false;
                provider->Flags &= ~TvSkinProvider::kRestoring;
            }
            if (ExBorder) ExBorder->InUpdate = false;
            if (provider && provider->Form->Menu() && !ExBorder && AeroIsEnabled()) provider->SkinData()->BackgroundDirty = true;
            RedrawWindow(FormWnd, nullptr, nullptr, 0x583);
            AtTaskbar = false;
            // A border window stays with its border form. A cover has done its work: it goes
            // behind the real form and is freed, and the next InitData makes a new one.
            if (ExBorder && FlyForm == ExBorder->BorderWindow) {
                ExBorder->UpdateExBordersPos(true, 255);
                FlyForm = nullptr;
            } else {
                SetWindowPos(FlyForm->Handle(), FormWnd, 0, 0, 0, 0, 0x61B);
                if (OwnsFlyForm) FlyForm->Free();
                FlyForm = nullptr;
                OwnsFlyForm = false;
            }
            Sleep(20);
            SetFocus(FormWnd);
            if (Application && Application->OnRestore) Application->OnRestore(Application);
            inHandler_ = false;
            return;
        }
    }
    frame();
    inHandler_ = false;
}

// Sets up the flight to the taskbar and starts the timer, whose TimeHandler does the rest. With
// the effect inactive only the taskbar preview is updated.
void StartMinimizing(TvSkinProvider* provider) {
    TvSkinManager* m = managerOf(provider);
    if (!m || !provider->Form->HandleAllocated()) return;
    const HWND formWnd = provider->Form->Handle();
    if (m->AnimEffects()->Minimizing()->Active) {
        provider->KillAnimations();
        if (provider->Flags & TvSkinProvider::kMinimizing) return;
        provider->Flags |= TvSkinProvider::kMinimizing;
        provider->ShowAnimating = true;
        auto* timer = dynamic_cast<TvnMinTimer*>(provider->AnimTimer);
        // The provider has one slot for an animation timer. One of another kind is taken out of
        // the slot before it is freed, so the slot does not point at a dead timer.
        if (provider->AnimTimer && !timer) {
            TvnThreadedTimer* other = provider->AnimTimer;
            provider->AnimTimer = nullptr;
            other->Free();
        }
        if (!timer) {
            timer = new TvnMinTimer(provider, true);
            provider->AnimTimer = timer;
        } else if (!(provider->Flags & TvSkinProvider::kRestoring)) {
            // A timer left from an earlier flight is set up again for where the form is now.
            // During a restore this is skipped, so the flight turns round from its present
            // position.
            timer->InitData();
        }
        // Cleared only after the test above, which needs to know whether a restore was running.
        provider->Flags &= ~TvSkinProvider::kRestoring;
        // A picture is taken only when the flight starts from full view. A flight that turns round
        // goes on with the picture it has.
        if (timer->Alpha >= timer->HighAlpha) {
            if (TvnBorderForm* border = provider->BorderForm()) {
                border->UpdateExBordersPos(false, 255);
                if (border->BorderWindow) {
                    EnableBlurBehind(border->BorderWindow->Handle(), false, nullptr);
                    timer->FrameImage->Assign(provider->SkinData()->CacheBitmap);
                    border->InUpdate = true;
                    SetWindowPos(border->BorderWindow->Handle(), HWND_TOPMOST, 0, 0, 0, 0, 0x60B);
                    SetWindowRgn(border->BorderWindow->Handle(), nullptr, FALSE);
                }
            } else {
                delete timer->FrameImage;
                timer->FrameImage = GetFormImage(provider, false);
                // frame and the timer's destructor work with an empty bitmap, so a form without a
                // skin cache flies without a picture.
                if (!timer->FrameImage) timer->FrameImage = new TBitmap();
            }
        }
        // The real form is invisible for the flight.
        const LONG ex = GetWindowLongW(formWnd, GWL_EXSTYLE);
        if (!(ex & WS_EX_LAYERED)) SetWindowLongW(formWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(formWnd, 0x1FFFFFFF, 0, LWA_ALPHA);
        timer->SetEnabled(true);
    }
    UpdatePreview(taskbarWindowOf(provider), true);
    DwmInvalidateIconicBitmaps(taskbarWindowOf(provider));
}

// Starts the way back with the timer StartMinimizing left behind. Without that timer, with the
// effect inactive or with a restore already running, it does nothing. The result is true in either
// case.
bool StartRestoring(TvSkinProvider* provider) {
    TvSkinManager* m = managerOf(provider);
    auto* timer = dynamic_cast<TvnMinTimer*>(provider->AnimTimer);
    if (!timer || !m || !m->AnimEffects()->Minimizing()->Active || (provider->Flags & TvSkinProvider::kRestoring)) return true;
    provider->Flags &= ~TvSkinProvider::kMinimizing;
    provider->Flags |= TvSkinProvider::kRestoring;
    provider->ShowAnimating = true;
    const HWND formWnd = provider->Form->Handle();
    // Also starts the timer, so in the border branch it may be called only after FlyForm has been
    // set.
    auto hideForm = [&] {
        const LONG ex = GetWindowLongW(formWnd, GWL_EXSTYLE);
        if (!(ex & WS_EX_LAYERED)) SetWindowLongW(formWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(formWnd, 0x1FFFFFFF, 0, LWA_ALPHA);
        timer->SetEnabled(true);
    };
    if (TvnBorderForm* border = provider->BorderForm()) {
        border->InUpdate = true;
        // A finished minimize has given up the border window, so a new one is made and shown at
        // opacity 0 first. If the minimize was still under way, its window is used again.
        if (!border->BorderWindow) {
            border->CreateNewForm();
            SetFormBlendValue(border->BorderWindow->Handle(), timer->FlyImage, 0);
        }
        timer->FlyForm = border->BorderWindow;
        timer->OwnsFlyForm = false;
        SetWindowPos(border->BorderWindow->Handle(), HWND_TOPMOST, 0, 0, 0, 0, 0x60B);
        hideForm();
        provider->FormActive = true;
        provider->SkinData()->BackgroundDirty = true;
        provider->PaintAll();
        provider->HideAnimating = false;
    } else {
        hideForm();
    }
    UpdatePreview(taskbarWindowOf(provider), false);
    return true;
}

// ---- Blend on moving ----

void TvnMoveTimer::TimeHandler() {
    // Shows the current opacity first and lowers it afterwards, so the first tick shows the
    // starting value. With a border window the blend goes on that window, otherwise on the form
    // itself.
    if (ExBorder && ExBorder->BorderWindow && ExBorder->SkinData)
        SetFormBlendValue(ExBorder->BorderWindow->Handle(), ExBorder->SkinData->CacheBitmap, CurAlpha);
    else if (FormWnd) {
        const LONG ex = GetWindowLongW(FormWnd, GWL_EXSTYLE);
        if (!(ex & WS_EX_LAYERED)) SetWindowLongW(FormWnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(FormWnd, 0x1FFFFFFF, static_cast<BYTE>(CurAlpha), LWA_ALPHA);
    }
    // At the target the opacity stops falling, but the timer runs on and shows the picture again
    // on each tick until FinishBlendOnMoving ends it.
    if (TargetAlpha >= CurAlpha) return;
    CurAlpha = std::max(0, CurAlpha - AlphaDec);
}

// Covers a whole drag, from the start of the fade to the clean-up. The move command returns only
// when the form is dropped, so the code after it runs at the end of the drag.
void StartBlendOnMoving(TvSkinProvider* provider) {
    TvSkinManager* m = managerOf(provider);
    // The flag stays set until FinishBlendOnMoving, so a second call during the drag does nothing.
    if (!m || (provider->Flags & TvSkinProvider::kBlendOnMoving)) return;
    TvnBlendOnMoving* effect = m->AnimEffects()->BlendOnMoving();
    if (!effect->Active) return;
    provider->Flags |= TvSkinProvider::kBlendOnMoving;
    if (TvnThreadedTimer* old = provider->AnimTimer) {
        provider->AnimTimer = nullptr;
        old->Free();
    }
    auto* timer = new TvnMoveTimer(provider, true);
    provider->AnimTimer = timer;
    TCustomForm* form = provider->Form;
    const HWND formWnd = form->Handle();
    timer->CurAlpha = form->AlphaBlend() ? form->AlphaBlendValue() : 255;
    timer->Provider = provider;
    timer->ExBorder = provider->BorderForm();
    timer->FormWnd = formWnd;
    // With blending disallowed the target is 255, which makes AlphaDec 0: the drag runs the same
    // way without fading.
    timer->TargetAlpha = provider->AllowBlendOnMoving ? effect->BlendValue : 255;
    const int time = static_cast<int>(effect->Time);
    // The loss per tick of 12 ms. A target of 155 and a time of 120 give 100 / 10, so 10 a tick. A
    // time under 13 takes the whole loss in one tick, which also keeps a time of 0 out of the
    // division.
    timer->AlphaDec = time < 13 ? 255 - timer->TargetAlpha : RoundHalfEven((255 - timer->TargetAlpha) / (time / 12.0));
    timer->SetInterval(12);
    if (TvnBorderForm* border = timer->ExBorder) {
        border->UpdateExBordersPos(false, 255);
        if (form->AlphaBlend()) SetLayeredWindowAttributes(formWnd, 0x1FFFFFFF, 0, LWA_ALPHA);
        border->InUpdate = true;
        if (border->BorderWindow) SetWindowPos(formWnd, border->BorderWindow->Handle(), 0, 0, 0, 0, 0x60B);
        // The real form gets an empty picture, as the border window is what the user sees and
        // drags.
        SetFormBlendValue(formWnd, nullptr, 0);
        timer->SetEnabled(true);
        // Here -1 means that no position was recorded. The check after the drag moves the window
        // only if both values have changed.
        border->LastLeft = border->LastTop = -1;
        if (border->BorderWindow) {
            border->BorderWindow->Perform(WM_SYSCOMMAND, SC_MOVE + 2, 0);
            // The system keeps a dropped caption on the screen; from version 6 on the drop above
            // the top of the screen is made to stand.
            if (border->LastLeft != -1 && border->LastTop != -1 && border->LastTop < 0 && OSVerInfo.dwMajorVersion > 5 &&
                border->BorderWindow)
                border->BorderWindow->SetBounds(border->LastLeft, border->LastTop, border->BorderWindow->Width(),
                                                border->BorderWindow->Height());
        }
    } else {
        if (!form->AlphaBlend()) {
            // The cover hides the switch to the layered style. RDW_UPDATENOW makes the form
            // repaint before the block ends and the cover is freed.
            std::unique_ptr<TForm, TvFreeForm> cover(MakeCoverForm(formWnd));
            SetWindowLongW(formWnd, GWL_EXSTYLE, GetWindowLongW(formWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
            SetLayeredWindowAttributes(formWnd, 0x1FFFFFFF, 255, LWA_ALPHA);
            RedrawWindow(formWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
        timer->SetEnabled(true);
        form->Perform(WM_SYSCOMMAND, SC_MOVE + 2, 0);
    }
    FinishBlendOnMoving(provider);
}

// Undoes what StartBlendOnMoving set up: it brings back the form's own opacity, clears the flag
// and frees the timer. With a border window the real form must also follow to where that window
// was dropped.
void FinishBlendOnMoving(TvSkinProvider* provider) {
    TCustomForm* form = provider->Form;
    const HWND formWnd = form->Handle();
    TvnBorderForm* border = provider->BorderForm();
    if (border && border->BorderWindow) {
        const HWND window = border->BorderWindow->Handle();
        SetFormBlendValue(window, provider->SkinData()->CacheBitmap, form->AlphaBlend() ? form->AlphaBlendValue() : 255);
        const int frame = SysBorderWidth(formWnd, border, false);
        const TRect shadow = provider->ShadowSize();
        const int dy = provider->TallTitle ? frame + shadow.Top + DiffTitle(border) : border->OffsetY();
        // The distance from the border window's left edge to the form's. With a skin border of 4,
        // a shadow of 10 and a system frame of 8 it is 6, so a window dropped at 300 puts the form
        // at 306.
        const int dx = SkinBorderWidth(border) + shadow.Left - frame;
        const TRect r = windowRect(window);
        SetWindowPos(formWnd, nullptr, r.Left + dx, r.Top + dy, 0, 0, 0x61D);
        provider->Flags &= ~TvSkinProvider::kBlendOnMoving;
        if (form->AlphaBlend()) {
            border->InUpdate = false;
            border->UpdateExBordersPos(true, 255);
            SetLayeredWindowAttributes(formWnd, 0x1FFFFFFF, form->AlphaBlendValue(), LWA_ALPHA);
        } else {
            SetWindowLongW(formWnd, GWL_EXSTYLE, GetWindowLongW(formWnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        }
        provider->SkinData()->BackgroundDirty = true;
        RedrawWindow(formWnd, nullptr, nullptr, 0x585);
        Sleep(20);
        SetWindowPos(formWnd, nullptr, 0, 0, 0, 0, 0x60F);
        if (AeroIsEnabled() && form->Menu()) SendMessage(formWnd, WM_NCPAINT, 0, 0);
        // For a form without its own blending, InUpdate has been set since the drag began and is
        // released only now, after the form has been moved and repainted.
        border->InUpdate = false;
        border->UpdateExBordersPos(true, 255);
    } else {
        if (form->AlphaBlend()) {
            SetLayeredWindowAttributes(formWnd, 0x1FFFFFFF, form->AlphaBlendValue(), LWA_ALPHA);
        } else {
            // The cover hides the form while it loses the layered style and repaints; it is freed
            // at the end of the block.
            std::unique_ptr<TForm, TvFreeForm> cover(MakeCoverForm(formWnd));
            SetWindowLongW(formWnd, GWL_EXSTYLE, GetWindowLongW(formWnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
            UpdateWindow(formWnd);
            // Another tick of TvnMoveTimer would set the layered style again, so the timer stops
            // before the redraw.
            if (provider->AnimTimer) provider->AnimTimer->SetEnabled(false);
            RedrawWindow(formWnd, nullptr, nullptr, 0x585);
        }
        provider->Flags &= ~TvSkinProvider::kBlendOnMoving;
    }
    if (TvnThreadedTimer* timer = provider->AnimTimer) {
        if (auto* move = dynamic_cast<TvnMoveTimer*>(timer)) move->CurAlpha = 255;
        // The slot is emptied before the timer is freed, as in StartMinimizing.
        provider->AnimTimer = nullptr;
        timer->Free();
    }
}
