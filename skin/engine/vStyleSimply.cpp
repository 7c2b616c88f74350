/*
 * Holds the skin state shared by the engine and counts start-ups: the first loads the program's
 * icons, and the shut-down matching it frees them and empties the form registry.
 */
#include "skin/engine/vStyleSimply.h"

#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellApi.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vnUtils.h"

String GlobalSectionName;
bool aSkinChanging = false;
TIcon* AppIcon = nullptr;
TIcon* AppIconLarge = nullptr;

namespace {
int vStyleSimplyInitCount = 0;
}

void vStyleSimplyInitialization() {
    if (vStyleSimplyInitCount++ != 0) return;
    const String program = ParamStr(0);
    AppIconLarge = GetIconForFile(program, SHGFI_LARGEICON);
    AppIcon = GetIconForFile(program, SHGFI_SMALLICON);
}

void vStyleSimplyFinalization() {
    // Surplus calls stop at zero, so the count never goes negative.
    if (vStyleSimplyInitCount == 0 || --vStyleSimplyInitCount != 0) return;
    delete AppIcon;
    AppIcon = nullptr;
    delete AppIconLarge;
    AppIconLarge = nullptr;
    HookedComponents.clear();
    GlobalSectionName.clear();
}
