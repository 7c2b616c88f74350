// Show and hide animations: the finished picture of a window is shown in a separate layered
// window whose opacity (and, with atAero, size) changes every 12 ms; at the end the real window
// takes its place. Controls, and forms where layered windows are missing, blend from the old
// screen inside a plain output window.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/rtl/Clock.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Screen.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vnDials.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

TOutputWindow* ow = nullptr;
std::unique_ptr<TBitmap> AnimBmp;
TvnHideTimer* vnHideTimer = nullptr;

namespace {

constexpr int kStepTime = 12;
constexpr UINT kPlaceFlags = SWP_NOSENDCHANGING | SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW;

// A borderless tool window of the library (never skinned, never activated) that shows a picture.
class TvnOverlayForm : public TForm {
public:
    explicit TvnOverlayForm(TComponent* owner) : TForm(owner) {
        SetTag(kLibraryTag);
        SetBorderStyle(bsNone);
    }

protected:
    void CreateParams(TCreateParams& params) override {
        TForm::CreateParams(params);
        params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    }
};

// Components go through Free, which runs their BeforeDestruction (windows, timers).
struct FreeComponent {
    void operator()(TObject* object) const {
        if (object) object->Free();
    }
};
using OverlayPtr = std::unique_ptr<TvnOverlayForm, FreeComponent>;

struct AnimationFlag {
    AnimationFlag() { InAnimationProcess = true; }
    ~AnimationFlag() { InAnimationProcess = false; }
};

void makeLayered(HWND window) {
    SetWindowLongPtr(window, GWL_EXSTYLE,
                     GetWindowLongPtr(window, GWL_EXSTYLE) | static_cast<LONG_PTR>(WS_EX_LAYERED | WS_EX_NOACTIVATE));
}

// One layered update: the picture at (0, 0), its size, at the constant opacity.
void showLayered(HWND window, TBitmap* picture, int opacity) {
    HDC screen = GetDC(nullptr);
    SIZE size{picture->Width(), picture->Height()};
    POINT origin{0, 0};
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = static_cast<BYTE>(std::clamp(opacity, 0, 255));
    blend.AlphaFormat = AC_SRC_ALPHA;
    UpdateLayeredWindow(window, screen, nullptr, &size, picture->Canvas()->Handle(), &origin, 0x1FFFFFFF, &blend,
                        ULW_ALPHA);
    ReleaseDC(nullptr, screen);
}

struct ZoomRect {
    double Left, Top, Right, Bottom;
};

// The frame of a step: with atAero the picture stretched into the zoom rectangle over transparent
// black (unscaled when the rectangle starts left of or above the frame).
void makeFrame(TBitmap* frame, TBitmap* picture, TvnAnimType kind, const ZoomRect& r) {
    HDC dc = frame->Canvas()->Handle();
    if (kind != atAero) {
        BitBlt(dc, 0, 0, picture->Width(), picture->Height(), picture->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
    }
    FillRect32(frame, TRect{0, 0, frame->Width(), frame->Height()}, 0, 0);
    if (r.Left < 0 || r.Top < 0) {
        BitBlt(dc, 0, 0, picture->Width(), picture->Height(), picture->Canvas()->Handle(), 0, 0, SRCCOPY);
        return;
    }
    const int left = static_cast<int>(std::lround(r.Left)), top = static_cast<int>(std::lround(r.Top));
    const int right = static_cast<int>(std::lround(r.Right)), bottom = static_cast<int>(std::lround(r.Bottom));
    const int oldMode = SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, left, top, right - left, bottom - top, picture->Canvas()->Handle(), 0, 0, picture->Width(),
               picture->Height(), SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

// The overlay's opacity rises by final / n per step (final / divisor when one is given; capped at
// final); n + 1 frames, 12 ms apart on the platform clock, so that the loop ends after n + 1 waits
// whatever the clock does. `afterFrame` hears each frame's opacity.
void fadeIn(HWND overlay, TBitmap* picture, int n, int finalOpacity, TvnAnimType kind, int divisor = 0,
            const std::function<void(int)>& afterFrame = {}) {
    if (n <= 0) return;
    if (divisor <= 0) divisor = n;
    std::unique_ptr<TBitmap> frame(CreateBmp32(picture->Width(), picture->Height()));
    const double w = picture->Width(), h = picture->Height();
    const double insetX = w / (8.0 * n), insetY = h / (8.0 * n);
    ZoomRect zoom{w / 8, h / 8, w - w / 8, h - h / 8};
    double opacity = 0;
    for (int step = 0; step <= n; ++step) {
        opacity = std::min<double>(finalOpacity, opacity + static_cast<double>(finalOpacity) / divisor);
        makeFrame(frame.get(), picture, kind, zoom);
        const int shown = static_cast<int>(std::nearbyint(opacity));
        showLayered(overlay, frame.get(), shown);
        if (afterFrame) afterFrame(shown);
        zoom = ZoomRect{zoom.Left - insetX, zoom.Top - insetY, zoom.Right + insetX, zoom.Bottom + insetY};
        Sleep(kStepTime);
    }
}

// The window that lies right above `window` in z-order, for placing another window there.
HWND placeAbove(HWND window) {
    HWND above = GetWindow(window, GW_HWNDPREV);
    return above ? above : HWND_TOP;
}

bool isTopmost(HWND window) { return (GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// A 32-bit copy of the picture, its alpha kept.
std::unique_ptr<TBitmap> copyOf(TBitmap* source) {
    std::unique_ptr<TBitmap> copy(CreateBmp32(source->Width(), source->Height()));
    BitBlt(copy->Canvas()->Handle(), 0, 0, source->Width(), source->Height(), source->Canvas()->Handle(), 0, 0, SRCCOPY);
    return copy;
}

std::unique_ptr<TBitmap> opaqueCopy(TBitmap* source) {
    std::unique_ptr<TBitmap> copy = copyOf(source);
    FillAlphaRect(copy.get(), TRect{0, 0, copy->Width(), copy->Height()}, 255);
    return copy;
}

// A hidden library window over `window`'s rectangle; the hide shows the picture in it.
TForm* makeCoverForm(HWND window) {
    auto* cover = new TvnOverlayForm(nullptr);
    RECT r;
    GetWindowRect(window, &r);
    cover->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    if (isTopmost(window)) cover->SetFormStyle(fsStayOnTop);
    cover->HandleNeeded();
    return cover;
}

void redrawAll(HWND window, UINT extra = 0) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | extra);
}

}  // namespace

// ---- The output window ----

TOutputWindow::TOutputWindow(TComponent* owner) : TCustomControl(owner) {
    SetCaption("vnOutputWindow");
    SetVisible(false);
    SetColor(0xFF00FF);
    SetTag(kLibraryTag);
}

void TOutputWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (Parent() || ParentWindow()) return;
    params.Style = WS_POPUP;
    auto* owner = dynamic_cast<TWinControl*>(Owner());
    if (owner && owner->HandleAllocated() && isTopmost(owner->Handle())) params.ExStyle |= WS_EX_TOPMOST;
    if (Application) params.WndParent = Application->Handle();
}

void TOutputWindow::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND: message.Result = 1; return;
    case WM_NCPAINT: message.Result = 0; return;
    default: TCustomControl::WndProc(message);
    }
}

// ---- Forms and dialogs: what their show and hide share ----

namespace {

// Where the border window stands for its owner's window rectangle: left and up by the frame and
// shadow it adds (a maximized form whose title is taller than the caption has its own offset).
POINT borderOrigin(TvnBorderForm* border, const RECT& ownerRect, bool tallTitle) {
    return POINT{ownerRect.Left - border->OffsetX(), ownerRect.Top - border->WindowOffsetY(tallTitle)};
}

// The border window, made when missing, as the window an animation is drawn in.
HWND borderWindowOf(TvnBorderForm* border) {
    if (!border->BorderWindow) border->CreateNewForm();
    return border->BorderWindow->Handle();
}

// The border window as the window of a show: the whole of it shows the picture (its shape comes
// back at the end), and the frame picture is painted afresh.
HWND borderWindowForShow(TvnBorderForm* border) {
    const HWND window = borderWindowOf(border);
    SetWindowRgn(window, nullptr, FALSE);
    border->PaintAll();
    return window;
}

// A new overlay of the picture's size at `at`, the window of a show without border window.
OverlayPtr newOverlay(TComponent* owner, POINT at, TBitmap* picture, bool stayOnTop) {
    OverlayPtr overlay(new TvnOverlayForm(owner));
    overlay->SetBounds(at.X, at.Y, picture->Width(), picture->Height());
    if (stayOnTop) overlay->SetFormStyle(fsStayOnTop);
    overlay->HandleNeeded();
    return overlay;
}

// The picture fades in: `window` stands at `at` with the picture's size, topmost with a topmost
// owner, else right above the owner; after n + 1 frames it shows the whole picture, with no
// shape of its own, at the final opacity.
void fadeInAbove(HWND owner, HWND window, POINT at, TBitmap* picture, int n, int finalOpacity, TvnAnimType kind,
                 int divisor) {
    SetWindowPos(window, isTopmost(owner) ? HWND_TOPMOST : placeAbove(owner), at.X, at.Y, picture->Width(),
                 picture->Height(), kPlaceFlags);
    makeLayered(window);
    showLayered(window, picture, n < 1 ? finalOpacity : 0);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    fadeIn(window, picture, n, finalOpacity, kind, divisor);
    SetWindowRgn(window, nullptr, FALSE);
    showLayered(window, picture, finalOpacity);
}

// The owner goes right under the finished picture and draws again. With `showNow` the owner is
// one that the system is only about to show (its show animation runs as it is told so): it is
// shown there now, since switching its drawing on marks it visible but puts nothing of it on the
// screen.
void ownerUnder(HWND owner, HWND window, bool showNow) {
    SetWindowPos(owner, window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | kPlaceFlags | (showNow ? SWP_SHOWWINDOW : 0));
    SendMessage(owner, WM_SETREDRAW, 1, 0);
}

// The end of a show, after the animation flag is down: the owner is redrawn entirely under the
// picture and then stands above the window again; a border window gets its client hole back.
void endShow(HWND owner, HWND window, TvnBorderForm* border) {
    // The border window already shows the finished picture: it sits this redraw out.
    if (border) border->InUpdate = true;
    redrawAll(owner);
    if (border) border->InUpdate = false;
    if (AeroIsEnabled()) Sleep(48);
    SetWindowPos(window, owner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | kPlaceFlags);
    if (border) SetWindowRgn(window, border->MakeRgn(0, 0), FALSE);
}

// The border window becomes the hide window: it goes back to the owner it had before it served
// the border (none when it had none: it must outlive the window it bordered) and to its own
// procedure, and the border object lets it go.
TForm* takeBorderWindow(TvnBorderForm* border) {
    SetWindowLongPtr(borderWindowOf(border), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(border->OldOwnerWnd));
    return border->ReleaseWindow();
}

}  // namespace

// ---- Forms ----

int FormOpacity(const TCustomForm* form) { return form->AlphaBlend() ? form->AlphaBlendValue() : 255; }

void AnimShowForm(TvSkinProvider* provider, int time, int blendValue, TvnAnimType kind) {
    if (!provider || !provider->SkinData() || !provider->Form) return;
    TCustomForm* form = provider->Form;
    TvnBorderForm* border = provider->BorderForm();
    std::unique_ptr<TBitmap> picture;
    OverlayPtr overlay;
    HWND window = nullptr;
    {
        AnimationFlag animating;
        if (border)
            window = borderWindowForShow(border);
        else
            provider->PaintAll();
        TBitmap* cache = provider->SkinData()->CacheBitmap;
        // Without a picture there is nothing to animate, but the form is still shown: its
        // drawing, switched off for the animation, is switched on again.
        if (!cache || cache->Width() == 0 || cache->Height() == 0) {
            provider->PaintingLocked = false;
            SendMessage(form->Handle(), WM_SETREDRAW, 1, 0);
            InAnimationProcess = false;
            redrawAll(form->Handle());
            if (border && border->BorderWindow) SetWindowRgn(window, border->MakeRgn(0, 0), FALSE);
            if (provider->OnAfterAnimation) provider->OnAfterAnimation(aeShowing);
            return;
        }
        picture.reset(CreateBmp32(cache->Width(), cache->Height()));
        SkinPaintTo(picture.get(), form, 0, 0, provider);
        if (!border) FillAlphaRect(picture.get(), TRect{0, 0, picture->Width(), picture->Height()}, 255);

        const int n = time / kStepTime;
        RECT target;
        GetWindowRect(form->Handle(), &target);
        POINT at{target.Left, target.Top};
        if (border) {
            at = borderOrigin(border, target, provider->TallTitle);
        } else {
            overlay = newOverlay(Application, at, picture.get(), false);
            window = overlay->Handle();
        }
        fadeInAbove(form->Handle(), window, at, picture.get(), n, blendValue, kind, n);
        provider->PaintingLocked = false;
        if (form->AlphaBlend()) form->SetAlphaBlendValue(static_cast<BYTE>(blendValue));
        ownerUnder(form->Handle(), window, false);
    }
    endShow(form->Handle(), window, border);
    overlay.reset();
    if (provider->OnAfterAnimation) provider->OnAfterAnimation(aeShowing);
}

void AnimHideForm(TvSkinProvider* provider) {
    ClearGlows(true);
    if (!provider || !provider->Form || provider->Form->FormStyle() == fsMDIChild) return;
    TvCommonData* data = provider->SkinData();
    if (!data || !data->CacheBitmap) return;
    AnimationFlag animating;
    constexpr std::uint32_t kImageHidden = 0x200;
    if (!(provider->Flags & kImageHidden)) provider->PaintAll();
    TForm* window = nullptr;
    std::unique_ptr<TBitmap> picture;
    if (TvnBorderForm* border = provider->BorderForm()) {
        window = takeBorderWindow(border);
        picture = copyOf(data->CacheBitmap);
    } else {
        window = provider->HideCover ? provider->HideCover.release() : makeCoverForm(provider->Form->Handle());
        picture = opaqueCopy(data->CacheBitmap);
    }
    TvSkinManager* manager = data->GetSkinManager();
    const TvnFormHide* settings = manager ? manager->AnimEffects()->FormHide() : nullptr;
    HideHelper(window, picture.release(), settings ? settings->Time : 0, settings ? settings->Mode : atFading, 255);
    // A program that ends keeps no border object behind.
    if (Application && Application->Terminated()) provider->InitExBorders(false);
}

void HideHelper(TForm* window, TBitmap* picture, int time, TvnAnimType kind, int startAlpha) {
    if (vnHideTimer && vnHideTimer->HideWindow) {
        vnHideTimer->HideWindow->Free();
        vnHideTimer->HideWindow = nullptr;
    }
    if (time / kStepTime == 0) {
        window->Free();
        delete picture;
        return;
    }
    if (!vnHideTimer) vnHideTimer = new TvnHideTimer(Application);
    TvnHideTimer& t = *vnHideTimer;
    t.SetEnabled(false);
    t.StepIndex = 0;
    if (t.SourcePicture != picture) delete t.SourcePicture;
    t.SourcePicture = picture;
    t.StartAlpha = startAlpha;
    t.HideWindow = window;
    t.AnimKind = kind;
    t.SetInterval(kStepTime);
    t.StepDelay = kStepTime;
    t.StepCount = time / kStepTime;
    t.PictureSize = SIZE{picture->Width(), picture->Height()};
    t.Blend.SourceConstantAlpha = static_cast<BYTE>(startAlpha);

    window->HandleNeeded();
    HWND hideWindow = window->Handle();
    makeLayered(hideWindow);
    showLayered(hideWindow, picture, startAlpha);
    ShowWindow(hideWindow, SW_SHOWNOACTIVATE);
    SetWindowPos(hideWindow, HWND_TOPMOST, window->Left(), window->Top(), picture->Width(), picture->Height(),
                 SWP_NOOWNERZORDER | SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW);
    t.FramePicture.reset(CreateBmp32(picture->Width(), picture->Height()));
    t.Anim_Init();

    if (Application && Application->Terminated()) {
        // No timer runs any more: the steps run here, 12 ms apart, up to the last. The loop
        // counts its passes: StepCount + 1 steps and the one that ends the hide. A hide that has
        // not ended by then (its steps stopped advancing) is ended here.
        for (int pass = 0; vnHideTimer->HideWindow && pass <= vnHideTimer->StepCount + 1; ++pass) {
            vnHideTimer->OnTimerProc(vnHideTimer);
            if (vnHideTimer->HideWindow) Sleep(kStepTime);
        }
        if (vnHideTimer->HideWindow) {
            vnHideTimer->StepIndex = vnHideTimer->StepCount + 1;
            vnHideTimer->OnTimerProc(vnHideTimer);
        }
        return;
    }
    t.SetOnTimer([](TObject* sender) { static_cast<TvnHideTimer*>(sender)->OnTimerProc(sender); });
    t.OnTimerProc(&t);
    if (t.HideWindow) t.SetEnabled(true);
}

// ---- The hide timer ----

TvnHideTimer::TvnHideTimer(TComponent* owner) : TvnThreadedTimer(owner, false) {
    Blend.BlendOp = AC_SRC_OVER;
    Blend.AlphaFormat = AC_SRC_ALPHA;
}

TvnHideTimer::~TvnHideTimer() {
    delete SourcePicture;
    FramePicture.reset();
    if (HideWindow) HideWindow->Free();
    if (vnHideTimer == this) vnHideTimer = nullptr;
}

void TvnHideTimer::Anim_Init() {
    CurrentAlpha = StartAlpha;
    AlphaStep = StepCount > 0 ? static_cast<double>(StartAlpha) / StepCount : 0;
    if (AnimKind == atAero && StepCount > 0) {
        ShrinkX = PictureSize.cx / (8.0 * StepCount);
        ShrinkY = PictureSize.cy / (8.0 * StepCount);
        FrameRect = {0, 0, static_cast<double>(PictureSize.cx), static_cast<double>(PictureSize.cy)};
    } else {
        ShrinkX = ShrinkY = 0;
        FrameRect = {0, 0, 0, 0};
    }
}

void TvnHideTimer::Anim_DoNext() {
    CurrentAlpha = std::max(CurrentAlpha - AlphaStep, 0.0);
    Blend.SourceConstantAlpha = static_cast<BYTE>(std::nearbyint(CurrentAlpha));
    if (AnimKind == atAero)
        makeFrame(FramePicture.get(), SourcePicture, atAero,
                  ZoomRect{FrameRect.Left, FrameRect.Top, FrameRect.Right, FrameRect.Bottom});
    else if (StepIndex == 0)
        makeFrame(FramePicture.get(), SourcePicture, atFading, ZoomRect{});
}

void TvnHideTimer::Anim_GoToNext() {
    FrameRect = {FrameRect.Left + ShrinkX, FrameRect.Top + ShrinkY, FrameRect.Right - ShrinkX,
                 FrameRect.Bottom - ShrinkY};
}

void TvnHideTimer::OnTimerProc(TObject*) {
    if (StepIndex > StepCount) {
        SetInterval(65535);
        SetOnTimer(nullptr);
        if (HideWindow) HideWindow->Free();
        HideWindow = nullptr;
        delete SourcePicture;
        SourcePicture = nullptr;
        FramePicture.reset();
        return;
    }
    if (!HideWindow || !SourcePicture || !FramePicture) return;
    Anim_DoNext();
    showLayered(HideWindow->Handle(), FramePicture.get(), Blend.SourceConstantAlpha);
    Anim_GoToNext();
    ++StepIndex;
}

// ---- Controls ----

void PrepareForAnimation(TWinControl* control) {
    if (!control || !control->HandleAllocated()) return;
    RECT r;
    GetWindowRect(control->Handle(), &r);
    if (!AnimBmp) AnimBmp.reset(CreateBmp32(control->Width(), control->Height()));
    HDC screen = GetDC(nullptr);
    BitBlt(AnimBmp->Canvas()->Handle(), 0, 0, AnimBmp->Width(), AnimBmp->Height(), screen, r.Left, r.Top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    if (!ow) ow = new TOutputWindow(control);
    if (TWinControl* parent = control->Parent()) {
        ow->SetParent(parent);
        ow->SetBounds(control->Left(), control->Top(), control->Width(), control->Height());
        ow->HandleNeeded();
        // Right after the control in the parent's child order: above it on the screen.
        SetWindowPos(ow->Handle(), placeAbove(control->Handle()), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        ow->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        ow->HandleNeeded();
        SetWindowPos(ow->Handle(), placeAbove(control->Handle()), r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top,
                     SWP_NOACTIVATE);
    }
    ShowWindow(ow->Handle(), SW_SHOWNOACTIVATE);
}

namespace {

// A skin change of a form with a border window: the old picture fades out in the old border
// window while the new one fades in, three times as fast, in a new border window.
void crossFadeBorder(TCustomForm* form, TvSkinProvider* provider, TvnBorderForm* border, std::unique_ptr<TBitmap> old,
                     TBitmap* picture, int n, int finalOpacity, TvnAnimType kind) {
    // The old window keeps showing the old picture; it leaves the border object.
    std::unique_ptr<TForm, FreeComponent> previous(border->ReleaseWindow());
    const HWND window = borderWindowOf(border);
    SetWindowRgn(window, nullptr, FALSE);
    RECT r;
    GetWindowRect(form->Handle(), &r);
    const POINT at = borderOrigin(border, r, provider->TallTitle);
    SetWindowPos(window, placeAbove(form->Handle()), at.X, at.Y, picture->Width(), picture->Height(), kPlaceFlags);
    makeLayered(window);
    showLayered(window, picture, n < 1 ? finalOpacity : 0);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    fadeIn(window, picture, n, finalOpacity, kind, 0, [&](int shown) {
        if (previous && old) SetFormBlendValue(previous->Handle(), old.get(), std::min(255, std::max(0, (finalOpacity - shown) * 3)));
    });
    showLayered(window, picture, finalOpacity);
    SendMessage(form->Handle(), WM_SETREDRAW, 1, 0);
    border->InUpdate = true;
    redrawAll(form->Handle());
    border->InUpdate = false;
    // The new window takes its shape, its place behind the form and the frame picture.
    InAnimationProcess = false;
    SetWindowRgn(window, border->MakeRgn(0, 0), FALSE);
    provider->SkinData()->BackgroundDirty = true;
    border->UpdateExBordersPos(true, finalOpacity);
}

}  // namespace

void AnimShowControl(TWinControl* control, int time, int blendValue, TvnAnimType kind) {
    if (!control || !control->HandleAllocated()) return;
    AnimationFlag animating;
    auto* form = dynamic_cast<TCustomForm*>(control);
    auto* provider = form ? reinterpret_cast<TvSkinProvider*>(SendAMessage(form->Handle(), SCMD_GETPROVIDER)) : nullptr;
    const int n = time / kStepTime;
    if (vnLayered() && form && provider && provider->SkinData()) {
        TvnBorderForm* border = provider->BorderForm();
        // The picture before the change: the one the provider kept, else its form image as it is.
        std::unique_ptr<TBitmap> old = std::move(provider->KeptPicture);
        if (border && !old && provider->SkinData()->CacheBitmap) old = copyOf(provider->SkinData()->CacheBitmap);
        provider->PaintAll();
        TBitmap* cache = provider->SkinData()->CacheBitmap;
        if (!cache || cache->Empty()) return;
        std::unique_ptr<TBitmap> picture(CreateBmp32(cache->Width(), cache->Height()));
        SkinPaintTo(picture.get(), form, 0, 0, provider);
        if (border) {
            crossFadeBorder(form, provider, border, std::move(old), picture.get(), n, blendValue, kind);
        } else {
            FillAlphaRect(picture.get(), TRect{0, 0, picture->Width(), picture->Height()}, 255);
            OverlayPtr overlay(new TvnOverlayForm(nullptr));
            RECT r;
            GetWindowRect(form->Handle(), &r);
            overlay->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            if (isTopmost(form->Handle())) overlay->SetFormStyle(fsStayOnTop);
            overlay->HandleNeeded();
            SetWindowPos(overlay->Handle(), placeAbove(form->Handle()), 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | kPlaceFlags);
            makeLayered(overlay->Handle());
            showLayered(overlay->Handle(), picture.get(), n < 1 ? blendValue : 0);
            ShowWindow(overlay->Handle(), SW_SHOWNOACTIVATE);
            fadeIn(overlay->Handle(), picture.get(), n, blendValue, kind);
            SendMessage(form->Handle(), WM_SETREDRAW, 1, 0);
            redrawAll(form->Handle());
            overlay.reset();
        }
        if (form->AlphaBlend()) form->SetAlphaBlendValue(static_cast<BYTE>(blendValue));
        return;
    }
    if (!ow) PrepareForAnimation(control);
    if (!ow || !AnimBmp) return;
    std::unique_ptr<TBitmap> picture(CreateBmp32(control->Width(), control->Height()));
    SkinPaintTo(picture.get(), control, 0, 0, nullptr);
    std::unique_ptr<TBitmap> frame(CreateBmp32(control->Width(), control->Height()));
    // A skinned form without border window has a shaped window: the output window takes the shape.
    if (provider && provider->SkinData() && provider->SkinData()->Skinned(true) && !provider->BorderForm() &&
        provider->DrawNonClientArea()) {
        provider->FillArOR();
        SetWindowRgn(ow->Handle(), provider->GetRgnFromArOR(0, 0), FALSE);
    }
    HDC target = GetWindowDC(ow->Handle());
    if (n > 0 && AnimBmp->Width() == picture->Width() && AnimBmp->Height() == picture->Height()) {
        int weight = 255;
        for (int step = 0; step <= n; ++step) {
            TBitmap* output = frame.get();
            TBitmap* first = AnimBmp.get();
            TBitmap* second = picture.get();
            SumBitmapsByMask(output, first, second, nullptr, static_cast<std::uint16_t>(weight));
            BitBlt(target, 0, 0, frame->Width(), frame->Height(), frame->Canvas()->Handle(), 0, 0, SRCCOPY);
            if (vnMagnForm && vnMagnForm->HandleAllocated()) SendAMessage(vnMagnForm->Handle(), SCMD_REFRESH);
            weight = std::max(0, weight - 255 / n);
            if (step < n) Sleep(kStepTime);
        }
    }
    BitBlt(target, 0, 0, picture->Width(), picture->Height(), picture->Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(ow->Handle(), target);
    InAnimationProcess = false;
    if (control->Visible()) {
        SendMessage(control->Handle(), WM_SETREDRAW, 1, 0);
        redrawAll(control->Handle());
    }
    ShowWindow(ow->Handle(), SW_HIDE);
    ow->Free();
    ow = nullptr;
    AnimBmp.reset();
}

// ---- Skinned system dialogs ----

void PrintDlgClient(TvnDialogWnd* dialog, TBitmap* bitmap, bool fromScreen) {
    if (!dialog || !bitmap || !IsWindow(dialog->FHandle)) return;
    const HWND window = dialog->FHandle;
    const int x = dialog->OffsetX(), y = dialog->OffsetY();
    RECT client;
    GetClientRect(window, &client);
    const TRect clientArea{x, y, std::min(x + client.Width(), bitmap->Width()), std::min(y + client.Height(), bitmap->Height())};
    if (fromScreen) {
        // What the dialog's client shows now, read from its window.
        const TRect source = ACClientRect(window);
        const HDC dc = GetWindowDC(window);
        const int saved = SaveDC(dc);
        BitBlt(bitmap->Canvas()->Handle(), x, y, source.Width(), source.Height(), dc, source.Left, source.Top, SRCCOPY);
        RestoreDC(dc, saved);
        ReleaseDC(window, dc);
        FillAlphaRect(bitmap, clientArea, 255);
        return;
    }
    // The child windows printed at the client origin.
    TCanvas* canvas = bitmap->Canvas();
    canvas->Lock();
    const HDC dc = canvas->Handle();
    const int saved = SaveDC(dc);
    SetWindowOrgEx(dc, -x, -y, nullptr);
    IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
    if (dialog->FProvider) dialog->FProvider->PrintHwndControls(window, dc);
    RestoreDC(dc, saved);
    // Around the client of a border window lies its shadow, which keeps its own alpha.
    FillAlphaRect(bitmap, dialog->FExBorderWnd ? clientArea : TRect{0, 0, bitmap->Width(), bitmap->Height()}, 255);
    canvas->Unlock();
}

void AnimShowDlg(TvnDialogWnd* dialog, int time, int blendValue, TvnAnimType kind) {
    if (!dialog || !dialog->FSkinData || !IsWindow(dialog->FHandle)) return;
    const HWND owner = dialog->FHandle;
    // Shown as the system is about to show it: not on the screen yet.
    const bool aboutToShow = !IsWindowVisible(owner);
    TvnBorderForm* border = dialog->FExBorderWnd;
    OverlayPtr overlay;
    HWND window = nullptr;
    {
        AnimationFlag animating;
        dialog->FSkinData->BackgroundDirty = true;
        if (border)
            window = borderWindowForShow(border);
        else
            dialog->PaintAll();
        TBitmap* cache = dialog->FSkinData->CacheBitmap;
        if (!cache || cache->Empty()) {
            // Nothing to show: a border window gets its shape back.
            if (border && border->BorderWindow) SetWindowRgn(window, border->MakeRgn(0, 0), FALSE);
            return;
        }
        // The dialog's image with its child windows printed at the client origin.
        std::unique_ptr<TBitmap> picture = copyOf(cache);
        PrintDlgClient(dialog, picture.get(), false);

        const int n = time / kStepTime;
        RECT target;
        GetWindowRect(owner, &target);
        POINT at{target.Left, target.Top};
        if (border) {
            at = borderOrigin(border, target, false);
        } else {
            overlay = newOverlay(nullptr, at, picture.get(), isTopmost(owner));
            window = overlay->Handle();
        }
        // A dialog's opacity grows by a (n + 1)th of the final one at each step.
        fadeInAbove(owner, window, at, picture.get(), n, blendValue, kind, n + 1);
        ownerUnder(owner, window, aboutToShow);
    }
    endShow(owner, window, border);
    // The border window follows the dialog again, with the frame picture around its client.
    if (border && dialog->FExBorderWnd == border) border->UpdateExBordersPos(true, blendValue);
}

void AnimHideDlg(TvnDialogWnd* dialog) {
    if (!dialog || !dialog->FSkinData || !dialog->FSkinData->CacheBitmap || !IsWindow(dialog->FHandle)) return;
    AnimationFlag animating;
    ClearGlows(false);
    TvnBorderForm* border = dialog->FExBorderWnd;
    TForm* window = nullptr;
    std::unique_ptr<TBitmap> picture;
    if (border) {
        window = takeBorderWindow(border);
        // The whole picture fades, where the client was too.
        SetWindowRgn(window->Handle(), nullptr, FALSE);
        picture = copyOf(dialog->FSkinData->CacheBitmap);
    } else {
        window = dialog->FCoverForm ? dialog->FCoverForm : makeCoverForm(dialog->FHandle);
        dialog->FCoverForm = nullptr;
        picture = opaqueCopy(dialog->FSkinData->CacheBitmap);
    }
    TvSkinManager* manager = dialog->FSkinData->GetSkinManager();
    const TvnFormHide* settings = manager ? manager->AnimEffects()->DialogHide() : nullptr;
    HideHelper(window, picture.release(), settings ? settings->Time : 0, settings ? settings->Mode : atFading, 255);
    // The border object, without a window now, goes.
    if (border) dialog->InitExBorders(false);
}
