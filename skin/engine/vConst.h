#pragma once
// The skinning library's constants and the records for what lies behind a drawn item.
// Set once at start-up (static initialisation) and only read afterwards, on the UI thread.

#include <cstdint>

#include "platform/vcl/Graphics.h"
#include "platform/win/WinTypes.h"

// What lies behind a control: a parent's bitmap at an offset, or a plain colour.
struct TCacheInfo {
    TBitmap* SourceBitmap = nullptr;  // nil when only a colour is known
    std::int32_t SourceX = 0;         // where the drawn bitmap's origin lies in SourceBitmap
    std::int32_t SourceY = 0;
    TColor PlainColor = 0xFF00FF;     // 0xFF00FF when not known
    bool IsValid = false;             // SourceBitmap may be read
};

// The library-wide value meaning no colour (a transparent pixel).
extern TColor vFuchsia;
// Nothing behind: no bitmap, position (-99, -99), no colour, not valid.
extern TCacheInfo EmptyCI;

// The skinning library's private window message; the command travels in wParam's high word.
extern UINT SM_SKINCMD;
constexpr WPARAM SCMD_ISSKINNED = 7;
constexpr WPARAM SCMD_GETBGCOLOR = 21;
constexpr WPARAM SCMD_GETSKININDEX = 26;
constexpr WPARAM SCMD_GETBGINFO = 34;

// The record the section commands point to.
struct TvnSectionInfo {
    std::int32_t SectionIndex = -1;
    String SectionName;
    std::uint8_t NeedsRepaint = 0;
};

// How a parent answered a child's request for its background.
enum TvnBGType : std::uint8_t { btUnknown, btFill, btCache, btNotReady };

// Filled by a skinned parent (skin command 34) for a child that asks what lies behind it.
struct TvnBGInfo {
    TBitmap* BgBitmap = nullptr;
    TColor BgColor = 0;
    std::int32_t SourceX = 0;
    std::int32_t SourceY = 0;
    TRect BgRect;
    TvnBGType BgKind = btUnknown;
    std::uint8_t DrawRequested = 0;  // cleared before asking when no drawing is wanted
    HDC TargetDC = nullptr;
};

// Library switches, set by a program before it paints.
// When on, graphic child controls stay in the clip region of their parent's painting.
extern bool StdTransparency;
// When on, glyph strips keep the older order whose second picture is the disabled one.
extern bool vnOldGlyphsOrder;
// When on, 32-bit images taken from icons on old systems always get their empty alpha filled.
extern bool vn_CheckEmptyAlpha;
