/*
 * Runs the units' start-up and shut-down functions one after another. Neither function keeps state
 * or catches errors, so an exception from one unit skips the units after it.
 */
#include "skin/engine/vnLibrary.h"

#include "skin/adapters/vnSBUtils.h"
#include "skin/adapters/vnSBWnd.h"
#include "skin/controls/vButtonGlyphs.h"
#include "skin/controls/vCalcForm.h"
#include "skin/controls/vComboBoxes.h"
#include "skin/controls/vDateUtils.h"

#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vnDials.h"

void InitSkinLibrary() {
    vConstInitialization();
    vMessagesInitialization();
    vnGlowInitialization();
    vnUtilsInitialization();
    vVclUtilsInitialization();
    vStyleSimplyInitialization();
    vSkinManagerInitialization();
    vButtonGlyphsInitialization();
    vDateUtilsInitialization();
    vnSBWndInitialization();
    vCalcFormInitialization();
}

// The vComboBoxes, vnDials, FreePageAdapters and vSkinMenus steps have no start-up call above.
// They are fitted in between the others, which run in the exact reverse of their start-up, so a
// new unit needs its place in both lists.
void DoneSkinLibrary() {
    vComboBoxesFinalization();
    vCalcFormFinalization();
    vnDialsFinalization();
    vnSBWndFinalization();
    FreePageAdapters();
    vDateUtilsFinalization();
    vButtonGlyphsFinalization();
    vSkinMenusFinalization();
    vSkinManagerFinalization();
    vStyleSimplyFinalization();
    vVclUtilsFinalization();
    vnUtilsFinalization();
    vnGlowFinalization();
    vMessagesFinalization();
    vConstFinalization();
}
