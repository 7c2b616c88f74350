#pragma once
// The skin manager's global skin values and the application-wide skin state that the engine's
// units share: the section named by the last section-change broadcast and the flag that a skin is
// being applied.
//
// Threads: the user-interface thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"

// The loaded skin's global values (its GLOBALINFO section), one object per skin manager.
class TvSkinData : public TObject {
public:
    String SkinFolder;             // the skin's files, with a trailing separator; empty when stored
    bool SkinActive = false;       // a skin is loaded and applied
    double SkinVersion = 0;        // VERSION
    String Author;                 // AUTHOR
    String Description;            // DESCRIPTION
    TColor Shadow1Color = 0;       // SHADOW1COLOR
    std::int16_t Shadow1Offset = 0;
    std::int16_t Shadow1Blur = -1;
    std::int16_t Shadow1Transparency = 0;
    std::int16_t BorderWidth = 4;
    std::int16_t TitleHeight = 30;
    std::int16_t MaxHeight = 0;    // 0: TitleHeight
    std::int16_t FormOffset = 0;   // FORMOFFSET; the reader's default is the system frame width
    std::int16_t AlignOffset = 0;
    std::int16_t CenterOffset = 0;
    std::int16_t BorderMode = 0;
    TColor BorderColor = 0;
    std::int16_t BISpace = 0;      // title-bar icons
    std::int16_t BIVAlign = 0;
    std::int16_t BIRight = 0;
    std::int16_t BILeft = 0;
    std::int16_t BITop = 0;
    std::int16_t BIKeepHue = 0;
    std::int16_t BICloseGlow = 0;
    std::int16_t BICloseGlowMargin = 0;
    std::int16_t BIMaxGlow = 0;
    std::int16_t BIMaxGlowMargin = 0;
    std::int16_t BIMinGlow = 0;
    std::int16_t BIMinGlowMargin = 0;
    bool AeroBlur = false;         // AEROBLUR
    std::int16_t ContentCorner = 0;  // the frame's corner squares that blur behind leaves out
    std::int32_t ExtShadow = 0;    // EXTSHADOW
};

// The section named by the last SCMD_SECTIONCHANGED broadcast (upper case).
extern String GlobalSectionName;
// True while the skin manager applies a skin: fades become plain repaints.
extern bool aSkinChanging;
class TIcon;
// The program file's small and large icons, taken at start-up; nil when the shell has none.
extern TIcon* AppIcon;
extern TIcon* AppIconLarge;

// The unit's start-up (the icons) and shut-down (the icons freed, the registry emptied,
// GlobalSectionName cleared); a second call of either does nothing.
void vStyleSimplyInitialization();
void vStyleSimplyFinalization();

// ---- The registry of skinned forms and the application-wide broadcasts (vStyleSimplyForms.cpp)

class TComponent;
class TvSkinManager;
struct TMessage;

// The forms that skin providers registered.
extern std::vector<TComponent*> HookedComponents;

void IntSkinForm(TComponent* form);
// Every entry of the form is replaced by the last one, which is cleared; the list shrinks by one
// when its last entry is then empty.
void IntUnSkinForm(TComponent* form);
// The message to every plain form of the application (last first) and down its controls, then to
// the registered forms. A form freed on the way ends the broadcast.
void AppBroadCastS(TMessage& message);
// The message to every registered form that exists and down its controls, then to every skinned
// system dialog that is shown.
void SendToHooked(TMessage& message);
// Visits the window of each skinned system dialog (of the dialog hook's list) that is shown. The
// list is read again at each step: a dialog may close while it is visited.
void ForEachShownDialog(const std::function<void(HWND)>& visit);
// Takes pictures of the manager's forms with extended borders before an animated change.
void CopyExForms(TvSkinManager* manager);
// Stops the visible registered forms of the manager from redrawing while a skin is applied...
void LockForms(TvSkinManager* manager);
// ...and lets them redraw again, repainting them with `animate`.
void UnLockForms(TvSkinManager* manager, bool animate);
