#pragma once
// One skin image entry: a rectangle of a bitmap holding the state frames of one control part side
// by side, with their masks below. The skin manager keeps the entries and owns their bitmaps.

#include <cstdint>

#include "platform/rtl/Types.h"
#include "platform/vcl/Graphics.h"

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
