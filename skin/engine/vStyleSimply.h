#pragma once
// The skin manager's global skin values and the application-wide skin state that the engine's
// units share: the section named by the last section-change broadcast and the flag that a skin is
// being applied.
//
// Threads: the user-interface thread.

#include <cstdint>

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
    std::int32_t ExtShadow = 0;    // EXTSHADOW
};

// The section named by the last SCMD_SECTIONCHANGED broadcast (upper case).
extern String GlobalSectionName;
// True while the skin manager applies a skin: fades become plain repaints.
extern bool aSkinChanging;
