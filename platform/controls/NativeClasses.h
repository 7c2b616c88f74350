#pragma once
// The native window classes of the platform ("button", "static", "edit", "listbox", "combobox"
// with its "ComboLBox" list, "ComboBoxEx32", "scrollbar", "SysLink", "msctls_trackbar32" and the
// common controls) and how each class joins the window system.
//
// Adding a class
//  1. Write its window procedure in a unit of this folder named after the class (Button.cpp
//     holds ButtonWindowProc). Keep the window's own state in a record reached through the
//     window's extra bytes (NativeState<T> below). The class library registers classes of its
//     own over these procedures (a "TButton" window runs ButtonWindowProc, as a subclass), so a
//     procedure never relies on the class name of the window it serves.
//  2. Describe the class with a NativeClass record and register it with RegisterNativeClass
//     from the registration function of its group.
//  3. The groups are registerStandardClasses() (NativeClasses.cpp: the standard controls) and
//     registerCommonControlClasses() (ComCtlClasses.cpp: the common controls). Each group adds
//     its classes there; RegisterNativeClasses() runs every group once.
//
// Who registers: RegisterNativeClasses() is called by the class library before it creates a
// window over a native class, by the message box and dialog functions, and by tests that create
// native windows themselves. Later calls do nothing. The dialog class "#32770" (atom 0x8002)
// belongs to the window system itself and always exists.
//
// Threads: RegisterNativeClasses may be called from any thread; the windows of a class belong to
// the thread that creates them, like every window.

#include "platform/win/WinUser.h"

namespace controls {

struct NativeClass {
    const char* name = nullptr;
    WNDPROC procedure = nullptr;
    UINT style = CS_DBLCLKS | CS_GLOBALCLASS;
    LPCSTR cursor = IDC_ARROW;
    // The class background as a system colour index (COLOR_...), or -1 for none.
    int background = -1;
    // A fixed atom for classes that programs name by atom, 0 for the next free one.
    ATOM atom = 0;
};

// Registers one class; its windows get room for one pointer-sized state record. Returns the
// class atom, 0 when a class of that name exists already.
ATOM RegisterNativeClass(const NativeClass& nativeClass);

// Registers every native class once.
void RegisterNativeClasses();

// The groups of classes (see above).
void registerStandardClasses();
void registerCommonControlClasses();

// A window's own state record of type T: made when the window is created, found again from the
// handle, freed when the window goes (call release on WM_NCDESTROY).
template <class T>
struct NativeState {
    static T* get(HWND hwnd) { return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0)); }
    // The record, made on first use (normally from WM_NCCREATE).
    static T* attach(HWND hwnd) {
        if (T* existing = get(hwnd)) return existing;
        T* state = new T();
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
        return state;
    }
    static void release(HWND hwnd) {
        T* state = get(hwnd);
        SetWindowLongPtr(hwnd, 0, 0);
        delete state;
    }
};

} // namespace controls
