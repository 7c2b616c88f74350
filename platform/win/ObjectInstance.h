#pragma once
// Window procedures bound to an object. A class library control subclasses its window with a
// procedure that calls a member of the control; the procedure must be a plain WNDPROC whose
// value can be stored with SetWindowLongPtr and compared later ("is my procedure still the
// current one?"). Each instance is a distinct function from a fixed pool.
//
// Threads: any thread; the pool is guarded.

#include <functional>

#include "platform/win/WinUser.h"

namespace win {

using ObjectProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A fresh procedure that calls `target`. Throws std::runtime_error when the pool is exhausted.
WNDPROC MakeObjectInstance(ObjectProcedure target);
// Returns the procedure to the pool; calling it afterwards does nothing and answers 0.
void FreeObjectInstance(WNDPROC procedure);
// Points an instance at another target; the procedure's value stays the same, so windows that
// hold it keep working (an adapter removed while not on top becomes a pass-through).
void ReplaceObjectInstanceTarget(WNDPROC procedure, ObjectProcedure target);
// Instances in use (tests).
int ObjectInstancesInUse();

} // namespace win
