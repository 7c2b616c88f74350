#pragma once
// The skinning library's shared control utilities: the senders and broadcasters of the skin
// command protocol, and small queries over the host library's controls and windows (is a control
// ready, which form owns it, which text flags suit it, how much room its aligned children take).
//
// The unit's start-up binds the visual-styles call SetWindowTheme when the system offers it.
//
// Threads: the user-interface thread.

#include <cmath>
#include <functional>
#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Messages.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vnThreadedTimer.h"

class TCustomForm;
class TCustomFrame;
class TCustomEdit;

// True while a show or hide animation is prepared or runs: skinned controls skip painting.
extern bool InAnimationProcess;
// A foreign control suite's test whether a control's subtree is its own (a broadcast then skips
// it). Unset unless a program sets it.
extern std::function<bool(TControl* control)> CheckDevEx;
// A foreign control suite's notices from the skin manager: true after a skin was applied, false
// when it is removed; and a refresh after a new skin. Unset unless a program sets them.
extern std::function<void(bool skinApplied)> InitDevEx;
extern std::function<void()> RefreshDevEx;
// The visual-styles library and its SetWindowTheme, bound at start-up; none without visual styles.
extern HMODULE uxthemeLib;
using TSetWindowThemeProc = LONG (*)(HWND, const wchar_t*, const wchar_t*);
extern TSetWindowThemeProc Ac_SetWindowTheme;

// True when the component exists and its state holds the item (loading, destroying...).
inline bool InState(const TComponent* component, TComponentStateItem item) {
    return component && component->ComponentState().Contains(item);
}

// The skin's index of a control's border look: 1 for a 3-D border (Ctl3D), else 0.
inline int Ctl3DIndex(const TWinControl* control) { return control->Ctl3D() ? 1 : 0; }

// A window's style and rectangle on the screen.
inline DWORD WindowStyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)); }
inline TRect WindowRectOf(HWND window) {
    TRect r{};
    GetWindowRect(window, &r);
    return r;
}
// Turns a window's WS_EX_LAYERED on or off.
inline void SetLayered(HWND window, bool layered) {
    const LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
    SetWindowLongW(window, GWL_EXSTYLE, layered ? ex | WS_EX_LAYERED : ex & ~WS_EX_LAYERED);
}

// RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME: a control redrawn whole, at once.
constexpr UINT kRedrawAll = 0x505;

// Rounds to the nearest whole number, halves to even (the current rounding mode's default).
inline int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// ---- Sending skin commands ----
// SendMessage of the command with lParam; the reply.
LRESULT SendAMessage(HWND window, WORD command, LPARAM lParam = 0);
// To a windowed control's window (0, nothing sent, while it is being destroyed or has no window
// yet), or by Perform to a graphic control.
LRESULT SendAMessage(TControl* control, WORD command, LPARAM lParam = 0);
// True when the low byte of the reply is not zero.
bool GetBoolMsg(TWinControl* control, WORD command);
// True only for a reply of exactly 1.
bool GetBoolMsg(HWND window, WORD command);
// The command with 1 or 0 in the low word (SCMD_SETSUSPENDED, SCMD_SETURGENT).
void SetBoolMsg(HWND window, WORD command, bool value);

// ---- Broadcasts ----
// Down a control tree, depth first: a child outside the protocol is descended into, a
// participant is sent the message and passes it on itself. A child being destroyed ends the
// broadcast among its siblings: they and their trees get nothing.
void SkinBroadCast(TWinControl* control, TMessage& message);
// To every window whose parent is `window`.
void SkinBroadCast(HWND window, TMessage& message);
// To the window's direct child windows (WS_CHILD), from the top of the z-order.
void BroadCastMsg(HWND window, TMessage& message);
// SCMD_PARENTUPDATED to the children that wait for their parent's update.
void SetParentUpdated(TWinControl* control);
void SetParentUpdated(HWND window);

// ---- Colours and sections ----
// A participant's skin background colour, else the control's Color, as RGB; 0xFF00FF for none.
TColor GetControlColor(TControl* control);
// The window's answer to SCMD_GETBGCOLOR as RGB (black from a window outside the protocol).
TColor GetControlColor(HWND window);
// Asks the control's form to adapt the control (SCMD_ADDTOADAPTER).
void AddToAdapter(TWinControl* control);
// Asks any control to take a section; controls outside the protocol ignore it.
void TrySetSkinSection(TControl* control, const String& name);
// The topmost ancestor window.
HWND GetParentFormHandle(HWND window);

// ---- Control utilities ----
// False for none, a windowed control without a window, one being created, read, loaded or
// destroyed, and one without a parent.
bool ControlIsReady(TControl* control);
TCustomForm* GetOwnerForm(TComponent* component);
TCustomFrame* GetOwnerFrame(TComponent* component);
// Enables or disables the direct children; panels keep their own state.
void SetControlsEnabled(TWinControl* control, bool value);
// Invalidates the direct windowed children that are ready.
void RepaintsControls(TWinControl* control, bool all = true);
// DrawText flags for the alignment: DT_EXPANDTABS | DT_VCENTER and the control's bidi adjustment.
UINT GetStringFlags(TControl* control, TAlignment alignment);
bool LeftToRight(TControl* control, bool normal = true);
// The children's extent: direction 0 horizontal, 1 vertical; 0 for an empty one.
int GetCtrlRange(TWinControl* control, int direction);
// The room the visible children aligned `align` take (heights for top and bottom, widths for
// left and right); graphic children only when asked.
int GetAlignShift(TWinControl* control, TAlign align, bool includeGraphic = false);
// The client rectangle relative to the window rectangle.
TRect ACClientRect(HWND window);
bool AllEditSelected(TCustomEdit* edit);
void vnMousePos(TPoint& point);

// The unit's start-up (binds SetWindowTheme) and shut-down; a second call of either does nothing.
void vVclUtilsInitialization();
void vVclUtilsFinalization();

// ---- Painting control trees off screen (vVclUtilsPaint.cpp) ----
class TBitmap;
class TvSkinProvider;
// True while PaintControls runs: a nested call does nothing.
extern bool vnGraphPainting;
// Draws the control and its visible windowed descendants into the 32-bit bitmap with its top-left
// at (left, top). `provider` is the skin provider of the form being drawn, or nil.
void SkinPaintTo(TBitmap* bitmap, TControl* control, int left = 0, int top = 0, TvSkinProvider* provider = nullptr);
// Paints the owner's graphic children onto the DC, each at its position plus `offset`, through one
// off-screen picture. `changeCache` and `handle` are not read.
void PaintControls(HDC dc, TWinControl* owner, bool changeCache, TPoint offset, HWND handle = nullptr,
                   bool checkVisible = true);

// ---- Show and hide animations (vVclUtilsAnim.cpp) ----
// The plain window over a control that shows the blend of the old screen and the new picture.
class TOutputWindow : public TCustomControl {
public:
    explicit TOutputWindow(TComponent* owner);

protected:
    void CreateParams(TCreateParams& params) override;
    void WndProc(TMessage& message) override;
};

class TvnHideTimer;
class TForm;
// The output window of a control animation and the screen picture under the control; nil when
// none.
extern TOutputWindow* ow;
extern std::unique_ptr<TBitmap> AnimBmp;
// The one timer of hide animations, owned by the application; nil until the first hide.
extern TvnHideTimer* vnHideTimer;

// The form's own opacity: its AlphaBlendValue when it blends, else opaque.
int FormOpacity(const TCustomForm* form);

// Shows a skinned form through a layered window in steps of 12 ms: its opacity rises to
// `blendValue` (and with atAero its picture grows from three quarters to full size). The window
// is the form's extended border window when it has one (it gets its shape back at the end), else
// an overlay made for the purpose.
void AnimShowForm(TvSkinProvider* provider, int time, int blendValue, TvnAnimType kind);
// Hides a skinned form with the manager's form-hide settings; the steps run on vnHideTimer (in
// the call while the program ends). The hide window is the border window, which the border
// object lets go, else the provider's prepared cover window or a new one.
void AnimHideForm(TvSkinProvider* provider);
// Shows a windowed control (or a whole form after a skin change) by blending from what was on
// the screen; a form with a border window cross-fades from its old picture into a new border
// window.
void AnimShowControl(TWinControl* control, int time, int blendValue, TvnAnimType kind);
// Takes the screen picture under the control into AnimBmp and puts ow over it.
void PrepareForAnimation(TWinControl* control);
// The common hide: `window` shows `picture` (both taken over) fading out from `startAlpha`.
void HideHelper(TForm* window, TBitmap* picture, int time, TvnAnimType kind, int startAlpha);
class TvnDialogWnd;
// The same for a skinned system dialog: its picture with its child windows printed in, opacity
// growing by a (n + 1)th per step, shown in the dialog's border window when it has one (which
// then follows the dialog again) and a dialog that the system is about to show shown under it;
// the hide takes the border window (the border object goes), else the dialog's cover window (or
// a new one), and runs with the manager's dialog-hide settings.
void AnimShowDlg(TvnDialogWnd* dialog, int time, int blendValue, TvnAnimType kind);
void AnimHideDlg(TvnDialogWnd* dialog);
// The dialog's client area into the bitmap at the dialog's client offsets, from its window as it
// shows now, or printed from its child windows. The client is made opaque; a picture printed
// from the children is opaque everywhere unless the dialog has a border window, whose shadow
// keeps its alpha.
void PrintDlgClient(TvnDialogWnd* dialog, TBitmap* bitmap, bool fromScreen = true);

// Runs the steps of a hide animation every 12 ms.
class TvnHideTimer : public TvnThreadedTimer {
public:
    explicit TvnHideTimer(TComponent* owner);
    ~TvnHideTimer() override;
    void Anim_Init();
    void Anim_DoNext();
    void Anim_GoToNext();
    void OnTimerProc(TObject* sender);

    TForm* HideWindow = nullptr;       // owned
    TBitmap* SourcePicture = nullptr;  // owned
    std::unique_ptr<TBitmap> FramePicture;
    int StartAlpha = 255;
    TvnAnimType AnimKind = atFading;
    int StepDelay = 12;
    int StepCount = 0;
    int StepIndex = 0;
    SIZE PictureSize{0, 0};
    POINT PictureOrigin{0, 0};
    BLENDFUNCTION Blend;
    HDC ScreenDC = nullptr;
    double CurrentAlpha = 0;
    double AlphaStep = 0;
    double ShrinkX = 0, ShrinkY = 0;
    struct { double Left, Top, Right, Bottom; } FrameRect{0, 0, 0, 0};
};
