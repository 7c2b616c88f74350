#include "skin/engine/vMessages.h"

UINT SM_SKINCMD = 0;

namespace {
int vMessagesInitCount = 0;
}  // namespace

void vMessagesInitialization() {
    if (vMessagesInitCount++ != 0) return;
    SM_SKINCMD = 0xA100;
}

void vMessagesFinalization() {
    if (vMessagesInitCount == 0 || --vMessagesInitCount != 0) return;
    // The number stays: windows may still be destroyed (and answer commands) after the library.
}
