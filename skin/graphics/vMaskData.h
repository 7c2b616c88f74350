#pragma once
// One skin image entry: a rectangle of a bitmap holding the state frames of one control part side
// by side, with their masks below. The skin manager keeps the entries and owns their bitmaps.

#include <cstdint>
#include <vector>

#include "platform/rtl/Types.h"
#include "platform/vcl/Graphics.h"
#include "skin/graphics/vGradient.h"

class TvSkinManager;

// The kind of a skin image entry.
enum TvnImgType : std::uint8_t { itisaBorder, itisaTexture, itisaGlyph, itisaGlow, itisaPngGlyph };

struct TvMaskData {
    TBitmap* ImageBitmap = nullptr;  // the entry's own bitmap; nil: the owner manager's master bitmap
    String SectionName;
    String KeyName;
    TRect SrcRect;                   // the entry's area in its bitmap: all frames and mask parts
    std::int16_t FrameCount = 1;
    std::int16_t MaskKind = 0;
    std::int16_t BorderSize = 0;
    std::int16_t DrawFlags = 0;      // for a texture entry, its fill mode
    TvnImgType EntryType = itisaBorder;
    TvSkinManager* OwnerManager = nullptr;
    std::int16_t LeftBorder = 0;
    std::int16_t TopBorder = 0;
    std::int16_t RightBorder = 0;
    std::int16_t BottomBorder = 0;
    std::int16_t CornerKind = 0;
};

// One drawing state of a skin section (normal or hot). Colours of -1 mean none.
struct TvGenState {
    TColor Color = 0;
    TColor FontColor = 0;
    TColor TCLeft = static_cast<TColor>(-1);  // text contours
    TColor TCTop = static_cast<TColor>(-1);
    TColor TCRight = static_cast<TColor>(-1);
    TColor TCBottom = static_cast<TColor>(-1);
    std::int32_t GradientPercent = 0;
    String GradientData;
    TvGradArray GradientArray;
    std::int32_t ImagePercent = 0;
    std::int32_t TextureIndex = -1;
    TColor GlowColor = 0;
    std::uint8_t GlowSize = 0;
    std::int32_t Transparency = 0;  // percent of the background that shows through
};
// Index 0 the normal state, 1 the hot state.
using TvProps = TvGenState[2];

// One large texture of a skin; the manager owns its picture.
struct TvPatternData {
    TGraphic* Image = nullptr;
    String SectionName;
    String KeyName;
};

// One skin section.
struct TvGeneralData {
    String ParentSection;
    String SectionName;
    std::int32_t StateCount = 3;
    TvProps Props;
    bool GiveOwnFont = false;
    bool ReservedBoolean = false;
    bool ShowFocus = false;
    std::int32_t Glow = 0;
    std::int32_t GlowMargin = 0;
    std::int32_t BorderIndex = -1;
    std::int32_t ImgTopLeft = -1;
    std::int32_t ImgTopRight = -1;
    std::int32_t ImgBottomLeft = -1;
    std::int32_t ImgBottomRight = -1;
    std::int32_t TextureIndex = -1;
    TColor Color = 0xFFFFFF;
    std::int32_t Transparency = 0;
    std::int32_t GradientPercent = 0;
    String GradientData = " ";
    TvGradArray GradientArray;
    std::int32_t ImagePercent = 0;
    TColor FontColor = 0;
    TColor TCLeft = static_cast<TColor>(-1);
    TColor TCTop = static_cast<TColor>(-1);
    TColor TCRight = static_cast<TColor>(-1);
    TColor TCBottom = static_cast<TColor>(-1);
    TColor HotColor = 0xFFFFFF;
    std::int32_t HotTransparency = 0;
    std::int32_t HotGradientPercent = 0;
    String HotGradientData;
    TvGradArray HotGradientArray;
    std::int32_t HotImagePercent = 0;
    TColor HotFontColor = 0;
    TColor HotTCLeft = static_cast<TColor>(-1);
    TColor HotTCTop = static_cast<TColor>(-1);
    TColor HotTCRight = static_cast<TColor>(-1);
    TColor HotTCBottom = static_cast<TColor>(-1);
    bool FadingEnabled = false;
    std::int32_t FadingIterations = 5;
    TColor HotGlowColor = 0xFFFFFF;
    TColor GlowColor = 0xFFFFFF;
    std::uint8_t HotGlowSize = 0;
    std::uint8_t GlowSize = 0;
};

using TvMaskArray = std::vector<TvMaskData>;
using TvPatternArray = std::vector<TvPatternData>;
using TvGeneralDataArray = std::vector<TvGeneralData>;
