#pragma once
// What the control classes ask of the application and forms without depending on them.
// Internal to platform/vcl.

#include <atomic>
#include <memory>

#include "platform/vcl/Controls.h"

namespace vcl_internal {

// Liveness of controls for work queued to the user-interface thread.
void registerAlive(const TControl* control);
void unregisterAlive(const TControl* control);
std::shared_ptr<std::atomic<bool>> aliveToken(const TControl* control);

// The application forgets a control that goes away (mouse tracking, active control).
void controlDestroying(TControl* control);
// Mouse tracking for CM_MOUSEENTER and CM_MOUSELEAVE.
void mouseMovedOver(TWinControl* control);
void mouseLeftWindow(TWinControl* control);
// The form of a control that received the focus records it as its active control, and tells
// the controls it leaves and enters (CM_EXIT, CM_ENTER) when the focus moved between them.
void focusChanged(TWinControl* control);
// A control that lost the focus: one that no form keeps track of is told it was left.
void focusLost(TWinControl* control);
// A control leaves `parent`: the form forgets it, and all it holds, as its focused control.
void controlRemoved(TWinControl* parent, TControl* control);
// A form with KeyPreview sees key presses before its controls; true when it consumed the key.
bool formPreviewsKey(TWinControl* control, TMessage& message);
// A key that is the shortcut of a menu item of the control's popup menus or of its form's main
// menu runs that item; true when it did.
bool menuShortCut(TWinControl* control, TMessage& message);
bool isTopLevelControl(const TWinControl* control);
HCURSOR cursorHandle(TCursor cursor);
// Whether `key` is the character marked with '&' in `caption` (letters in either case).
bool isAccelerator(WPARAM key, const String& caption);

} // namespace vcl_internal
