#pragma once
// The skinning library's shared control utilities: the senders and broadcasters of the skin
// command protocol, and small queries over the host library's controls and windows (is a control
// ready, which form owns it, which text flags suit it, how much room its aligned children take).
//
// The unit's start-up binds the visual-styles call SetWindowTheme when the system offers it.
//
// Threads: the user-interface thread.

#include <functional>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Messages.h"
#include "skin/engine/vMessages.h"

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
