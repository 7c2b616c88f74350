#pragma once
// The small animations of skinned forms: the fade of one caption button (a layered window laid
// over the button that fades the new state's image in or out) and the shared routines of the
// form animations (a bitmap shown in a layered window, a cover form over a window, a skinned
// form's whole picture, the taskbar window).
//
// Threads: the user-interface thread.

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vnThreadedTimer.h"

struct TvCaptionButton;
class TvCommonData;
class TvSkinProvider;
class TvnBorderForm;

// The fade of one caption button. Created by StartSBAnimation, owned by the form's provider (or
// the dialog's owner component), and freed with it or by the owner's KillAnimations; its
// destructor clears the button's reference. The fade of a caption-bar item is a descendant that
// takes its image and place from the item.
class TvnSBAnimation : public TTimer {
public:
    explicit TvnSBAnimation(TComponent* owner);
    ~TvnSBAnimation() override;

    virtual void StartAnimation(int state, bool up);
    void ChangeState(int state, bool up);
    void OnAnimTimer(TObject* sender);
    virtual void CheckMouseLeave();
    // The alpha step: 255 div MaxSteps, 0 for no steps.
    int Step() const;
    // The glow's margin around a hot system button; 0 without a glow.
    int Offset() const;
    virtual TRect GetFormBounds() const;
    void MakeForm();
    virtual void MakeImg();
    void UpdateForm(int alpha);
    // The window the fade is placed relative to and shown above: the border window when there is
    // one, else the owner's window.
    virtual HWND AnchorWindow() const;
    // The fade window's constant alpha as last pushed (for the owner's own checks).
    int ShownAlpha() const { return shownAlpha_; }

    TvnBorderForm* ExBorder = nullptr;
    TvCommonData* SkinData = nullptr;
    HWND OwnerWnd = nullptr;
    TvCaptionButton* Button = nullptr;
    // A provider's user title buttons take their glyphs from it.
    TvSkinProvider* Provider = nullptr;
    int CurStep = 0;
    int TargetState = 0;
    bool Rising = false;
    int MaxSteps = 0;
    TForm* FadeForm = nullptr;
    TBitmap* FadeImage = nullptr;

protected:
    // Each tick after the fade-in completed.
    virtual void FadedIn() {}
    void freeWindow();

private:
    int glowImage() const;
    int shownAlpha_ = -1;
};

// Starts or retargets the fade of a caption button of a provider's form.
void StartSBAnimation(TvCaptionButton& button, int state, int steps, bool up, TvSkinProvider* provider);
// The same for any owner: its component (which owns the fade), its border window object, its
// window and its skin data (a dialog window passes its own).
void StartSBAnimation(TvCaptionButton& button, int state, int steps, bool up, TComponent* owner, TvnBorderForm* exBorder,
                      HWND ownerWnd, TvCommonData* skinData);

// Shows the bitmap in the window (made layered when it is not) at one constant alpha, at the
// point or where the window is; a nil bitmap shows a blank one of the window's size.
void SetFormBlendValue(HWND window, TBitmap* bitmap, int value, const TPoint* point = nullptr);
// A new borderless, hidden-from-the-taskbar form over the window that shows a copy of its pixels,
// topmost and shown without activation; the caller owns it.
TForm* MakeCoverForm(HWND window);
// Frees a form held by a std::unique_ptr (a cover form, say): forms are freed, not deleted.
struct TvFreeForm {
    void operator()(TForm* form) const { form->Free(); }
};
// The taskbar window; none on this platform's desktops unless a shell registers one.
HWND ShellTrayWnd();
// A new 32-bit picture of the provider's form painted with its skin and controls; nil without a
// form image. With `freeCache` the provider's form image is dropped.
TBitmap* GetFormImage(TvSkinProvider* provider, bool freeCache);

// The flight of a minimizing form's picture to its taskbar button and back. Owned by the form's
// provider (its animation timer), reused for the restore so that it plays the same path back.
class TvnMinTimer : public TvnThreadedTimer {
public:
    explicit TvnMinTimer(TComponent* owner);
    TvnMinTimer(TComponent* owner, bool useOwnHandler);
    ~TvnMinTimer() override;

    void InitData();
    TRect GetRectTo();
    void UpdateDstRect();
    void TimeHandler() override;

    TRect SrcRect, DstRect;
    double PosLeft = 0, PosTop = 0, PosRight = 0, PosBottom = 0;
    double StepX = 0, StepY = 0;
    int SrcCenterX = 0, DstCenterX = 0, SrcCenterY = 0, DstCenterY = 0;
    double ShrinkW = 0, ShrinkH = 0;
    int StartAlpha = 255, HighAlpha = 255, LowAlpha = 0, Alpha = 255;
    double AlphaStep = 0;
    TForm* FlyForm = nullptr;
    int TaskbarEdge = 0;
    TvSkinProvider* Provider = nullptr;
    TvnBorderForm* ExBorder = nullptr;
    HWND FormWnd = nullptr;
    TBitmap* FrameImage = nullptr;
    TBitmap* FlyImage = nullptr;
    bool AtTaskbar = false;
    int Steps = 1;
    bool OwnsFlyForm = false;

private:
    bool inHandler_ = false;
    void frame();
};

// Starts the flight to the taskbar when the minimizing effect is active (and asks for new taskbar
// pictures in any case); StartRestoring turns a flight made before around. Always true.
void StartMinimizing(TvSkinProvider* provider);
bool StartRestoring(TvSkinProvider* provider);

// The fade of a form dragged by its caption with the blend-on-moving effect.
class TvnMoveTimer : public TvnThreadedTimer {
public:
    using TvnThreadedTimer::TvnThreadedTimer;
    void TimeHandler() override;

    int TargetAlpha = 255;
    int CurAlpha = 255;
    int AlphaDec = 0;
    TvSkinProvider* Provider = nullptr;
    TvnBorderForm* ExBorder = nullptr;
    HWND FormWnd = nullptr;
};

// Runs the whole drag (the system's move loop) and returns when it ended and the form is back.
void StartBlendOnMoving(TvSkinProvider* provider);
void FinishBlendOnMoving(TvSkinProvider* provider);
