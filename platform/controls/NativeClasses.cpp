// Registration of the native window classes.

#include "platform/controls/NativeClasses.h"

#include <mutex>

#include "platform/controls/StandardClasses.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemClasses.h"

namespace controls {

// Registers each described class, through registerSystemClass when it has a fixed atom and through
// RegisterClass otherwise.
ATOM RegisterNativeClass(const NativeClass& nativeClass) {
    WNDCLASS windowClass;
    windowClass.style = nativeClass.style;
    windowClass.lpfnWndProc = nativeClass.procedure;
    // NativeState keeps its record pointer in these bytes, at offset 0.
    windowClass.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
    windowClass.hCursor = nativeClass.cursor ? LoadCursor(nullptr, nativeClass.cursor) : nullptr;
    // Index 0 is a real system colour, so only negative values mean no background.
    windowClass.hbrBackground = nativeClass.background >= 0 ? GetSysColorBrush(nativeClass.background) : nullptr;
    windowClass.lpszClassName = nativeClass.name;
    return nativeClass.atom ? win::registerSystemClass(windowClass, nativeClass.atom) : RegisterClass(&windowClass);
}

void registerStandardClasses() {
    for (const NativeClass& nativeClass : standardClasses()) RegisterNativeClass(nativeClass);
}

void RegisterNativeClasses() {
    static std::once_flag once;
    // A thread that arrives during the first call waits for it, so the registration has finished
    // when any call returns.
    std::call_once(once, [] {
        registerStandardClasses();
        registerCommonControlClasses();
    });
}

} // namespace controls
