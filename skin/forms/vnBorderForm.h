#pragma once
// The extended border window of a skinned form or dialog: a borderless, layered, non-activating
// tool window kept directly behind its owner that shows the owner's whole frame image (title, borders and a
// soft shadow, with per-pixel alpha) with a hole where the owner's client area lies. It answers
// the mouse over the frame by passing non-client messages on to its owner, lets the mouse fall
// through over the shadow (a one-pixel hole travels with it), and stretches a sizeable form to
// the work area on a double click on a side.
//
// The owner is a TvSkinProvider or a skinned dialog window (TvnDialogWnd); every call that must
// reach it goes through the forwarders below, which ask which of the two it is.
//
// Threads: the user-interface thread.

#include "platform/rtl/Classes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"
#include "platform/win/WinUser.h"
#include "skin/forms/vSkinProvider.h"

class TvCommonData;
class TvnDialogWnd;

class TvnBorderForm : public TPersistent {
public:
    explicit TvnBorderForm(TObject* owner);
    ~TvnBorderForm() override;

    TForm* CreateNewForm();
    // Follows the owner and, when needed, pushes the frame image at the given constant alpha.
    void UpdateExBordersPos(bool redraw = true, int blend = 255);
    // The border window's region: the frame and shadow without the client hole; nullptr when no
    // window exists. The caller owns the region.
    HRGN MakeRgn(int newWidth = 0, int newHeight = 0);
    void UpdateRgn();
    // The region blurred behind this window: the frame without the black pixels of its four
    // corner squares (the skin's content-corner size). The caller owns the region.
    HRGN MakeBlurRgn();

    // Input (the border window's own procedure and its helpers).
    void BorderProc(TMessage& message);
    int Ex_WMNCHitTest(TMessage& message);
    bool Ex_WMSetCursor(TMessage& message);
    bool MouseAboveTheShadow(TMessage& message);

    // Forwarders to the owner.
    virtual HWND OwnerHandle();
    virtual std::uint32_t FormState();
    virtual void KillAnimations();
    virtual void SetHotHT(int code, bool repaint = true);
    virtual int CaptionHeight(bool checkSkin = true);
    virtual int MenuHeight();
    virtual TRect IconRect();
    virtual void PaintAll();
    virtual TvCaptionButton ButtonClose();
    virtual TvCaptionButton ButtonMax();
    virtual TvCaptionButton ButtonMin();
    virtual TvCaptionButton ButtonHelp();

    TRect ShadowSize();
    int OffsetX();
    int OffsetY();
    // How far the window stands above its owner: the frame and shadow, or for a maximized form
    // whose title is taller than the caption, the shadow and the title's extra height.
    int WindowOffsetY(bool tallTitle);

    TObject* ParentObject = nullptr;
    TvSkinProvider* SkinProvider = nullptr;
    // The same owner when it is a skinned dialog window, else nil.
    TvnDialogWnd* Dialog = nullptr;
    int LastLeft = -1, LastTop = -1;
    bool MouseRgnChanging = false;
    TForm* BorderWindow = nullptr;
    TWndMethod OldBorderProc;
    // Lets the window go: it gets its own procedure back and this object forgets it; the caller
    // owns it now (null when there was none).
    TForm* ReleaseWindow();
    // Lets the window go and frees it.
    void FreeWindow();
    bool InUpdate = false;
    TBitmap* ShadowTemplate = nullptr;
    HWND OldOwnerWnd = nullptr;
    TvCommonData* SkinData = nullptr;
    bool NeedRgnUpdate = false;

private:
    TvSkinManager* manager();
    void showWindowMessage(TMessage& message);
    void windowPosChanging(TMessage& message);
    void windowPosChanged(TMessage& message);
    void ncLButtonDown(TMessage& message);
    void ncLButtonDblClk(TMessage& message);
    void mouseHole(TMessage& message);
    void callOld(TMessage& message);
    // The dialog's client hole in this window's coordinates.
    TRect dialogHole(std::uint32_t flags, int newWidth, int newHeight);
    // Blur behind this window, when the effects and the skin ask for it.
    void blurBehind(HWND window);
};

// The see-through corner pixels of a frame drawn over a border window's shadow take the shadow
// template's pixels at the same place, measured from the matching template edge: the top corners
// from `topMask` (limited to 8 x 8 when it is the frame's own image, `frameMask`), the bottom
// corners from `frameMask`. `shadow` holds the image's shadow margins.
void FillShadowCorners(TBitmap* image, TBitmap* shadowTemplate, const TRect& shadow, int topMask, int frameMask,
                       TvSkinManager* manager);

// The provider's move loop of the outline mode runs (one per process).
extern bool bInProcess;
// The drag of a form by its border window has been started.
extern bool DoStartMove;
