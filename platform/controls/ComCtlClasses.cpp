// The common controls' group of native classes (see NativeClasses.h).

#include "platform/controls/ComCtlClasses.h"

#include "platform/controls/NativeClasses.h"
#include "platform/win/SysColors.h"

namespace controls {

namespace {

// Registers the window classes of the common controls: registerCommonControlClasses passes each
// name, window procedure and style to add, which fills a NativeClass record, adds CS_GLOBALCLASS
// and registers it.
void add(const char* name, WNDPROC procedure, UINT style, int background = -1) {
    NativeClass nativeClass;
    nativeClass.name = name;
    nativeClass.procedure = procedure;
    nativeClass.style = style | CS_GLOBALCLASS;
    nativeClass.background = background;
    RegisterNativeClass(nativeClass);
}

} // namespace

void registerCommonControlClasses() {
    add(UPDOWN_CLASS, UpDownWindowProc, CS_HREDRAW | CS_VREDRAW);
    add(WC_TABCONTROL, TabControlWindowProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, COLOR_BTNFACE);
    add(TOOLBARCLASSNAME, ToolbarWindowProc, CS_DBLCLKS, COLOR_BTNFACE);
    add(STATUSCLASSNAME, StatusBarWindowProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, COLOR_BTNFACE);
    add(WC_HEADER, HeaderWindowProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    add(WC_LISTVIEW, ListViewWindowProc, CS_DBLCLKS);
    add(WC_TREEVIEW, TreeViewWindowProc, CS_DBLCLKS);
}

} // namespace controls

void InitCommonControls() { controls::RegisterNativeClasses(); }

// Fails only for null. The contents of `init` are not read, because RegisterNativeClasses takes no
// selection; the result is the same as from InitCommonControls.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (!init) return FALSE;
    controls::RegisterNativeClasses();
    return TRUE;
}
