// The standard controls' class records.

#include "platform/controls/StandardClasses.h"

#include "platform/controls/Button.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ComboBoxEx.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/ScrollBar.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Static.h"
#include "platform/controls/SysLink.h"
#include "platform/controls/TrackBar.h"

namespace controls {

namespace {

// Builds the table that ties each standard control's class name to its window procedure, style and
// cursor, with record filling in one entry and standardClasses holding the finished list.
NativeClass record(const char* name, WNDPROC procedure, UINT style, LPCSTR cursor = IDC_ARROW) {
    NativeClass nativeClass;
    nativeClass.name = name;
    nativeClass.procedure = procedure;
    // CS_GLOBALCLASS lets every module in the process create the class, not just the one that
    // registers it.
    nativeClass.style = style | CS_GLOBALCLASS;
    nativeClass.cursor = cursor;
    return nativeClass;
}

} // namespace

// The list is built on the first call and kept for the life of the program, so callers may hold on
// to the reference. WC_LISTBOX and WC_COMBOLBOX share one procedure and differ in style bits.
const std::vector<NativeClass>& standardClasses() {
    static const std::vector<NativeClass> classes = {
        record(WC_BUTTON, ButtonWindowProc, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_PARENTDC),
        record(WC_STATIC, StaticWindowProc, CS_DBLCLKS | CS_PARENTDC),
        record(WC_LINK, SysLinkWindowProc, CS_DBLCLKS),
        record(WC_EDIT, EditWindowProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM),
        record(WC_LISTBOX, ListBoxWindowProc, CS_DBLCLKS | CS_PARENTDC),
        record(WC_COMBOLBOX, ListBoxWindowProc, CS_DBLCLKS | CS_SAVEBITS),
        record(WC_COMBOBOX, ComboBoxWindowProc, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW),
        record(WC_COMBOBOXEX, ComboBoxExWindowProc, CS_DBLCLKS),
        record(WC_SCROLLBAR, ScrollBarWindowProc, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_PARENTDC),
        record(TRACKBAR_CLASS, TrackBarWindowProc, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW),
    };
    return classes;
}

} // namespace controls
