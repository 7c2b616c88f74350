#pragma once
// The skinning state that every skinned control, skinned form and window adapter owns: the skin
// section it is drawn with and that section's indexes, its 32-bit cache bitmap and the flags that
// say whether the cache is valid, whether painting must wait and whether the owner is hot; the
// background a control shows its children; and the common handling of the skin commands and of
// the window messages that change the skinned state.
//
// The paint cycle of a skinned control: when GetUpdating says so, wait (the parent sends
// SCMD_PARENTUPDATED later); when BackgroundDirty, render the cache (InitCacheBmp, the parent's
// background through GetBGInfo, PaintItem for the state, the control's own content, the disabled
// look) and clear the flag; then copy the cache to the window (CopyWinControlCache around the
// children).
//
// Threads: the user-interface thread.

#include <cstdint>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "skin/engine/vConst.h"

class TvSkinManager;
class TvSkinProvider;

// CacheState flags.
constexpr std::uint16_t csfNoOwnCache = 0x0001;     // painted without a cache of its own
constexpr std::uint16_t csfNotComputed = 0x0002;    // the state is not computed yet
constexpr std::uint16_t csfPrintMode = 0x0200;      // paint into PrintTarget
constexpr std::uint16_t csfInUpdate = 0x0800;       // inside BeginUpdate
constexpr std::uint16_t csfComboFocus = 0x1000;     // one-shot focus flag of the extended combo box

// BackgroundKind flags.
constexpr std::uint16_t bkHorizontal = 0x0001;  // changes along the width
constexpr std::uint16_t bkVertical = 0x0002;    // changes along the height
constexpr std::uint16_t bkImage = 0x0004;       // the section has an image

class TvCommonData : public TPersistent {
public:
    // `owner` becomes HostObject, and HostControl when it is a control. With `createCache` the
    // cache bitmap is made at once (0 by 0).
    explicit TvCommonData(TObject* owner, bool createCache = false);
    ~TvCommonData() override;

    // ---- Published properties ----
    // The own manager, else the default one; nil when neither exists.
    TvSkinManager* GetSkinManager() const;
    void SetSkinManager(TvSkinManager* value);
    // Upper case; an empty name is stored as "UNKNOWN".
    void SetSkinSection(const String& value);
    void SetCustomColor(bool value);
    void SetCustomFont(bool value);
    // The published SkinManager is stored only when an own manager is set.
    bool ManagerStored() const { return OwnManager != nullptr; }

    // ---- Painting state ----
    void SetUpdating(bool value) { PaintSuspended = value; }
    // Must the owner wait before painting?
    bool GetUpdating() const;
    void BeginUpdate();
    void EndUpdate(bool repaint = true);
    // Marks the cache dirty and repaints the ready host (at once with `updateNow`).
    void Invalidate(bool updateNow = false);
    // The default section and indexes; for a skinned host also its adapter and colours.
    void Loaded();
    // Must the owner repaint after it moved?
    bool RepaintIfMoved() const;
    // A section known to a manager that is not being destroyed, an owner that is not being
    // destroyed (and, when asked, an active skin). Any failure while testing gives false.
    bool Skinned(bool needActiveSkin = false) const;
    // Looks the section up again and recomputes the cache state.
    void UpdateIndexes();

    // The owner is a skinned form (its provider).
    TvSkinProvider* SkinProvider() const;
    // The section of SectionIndex in the control's manager; nil when the index is not valid there.
    const TvGeneralData* SectionData() const;
    // Hides a shown glow; GlowIndex becomes -1.
    void HideOwnGlow();

    // ---- Fields ----
    String SkinSection;            // section name, upper case; empty until set
    bool CustomFont = false;       // keep the owner's own font colour
    bool CustomColor = false;      // keep the owner's own background colour
    std::int32_t UpdateLevel = 0;  // nesting of BeginUpdate
    std::int32_t HUEOffset = 0;    // hue shift of the section colours copied to the owner
    std::int32_t Saturation = 0;
    std::int32_t GlowIndex = -1;   // the owner's glow in the glow list
    bool PaintSuspended = false;
    TvSkinManager* OwnManager = nullptr;  // nil: the default manager
    std::int32_t BorderImageIndex = -1;
    std::int32_t SectionIndex = -1;
    std::int32_t PatternIndex = -1;
    std::int32_t HotPatternIndex = -1;
    bool PaintUrgently = false;
    bool BackgroundDirty = true;   // the cache must be rendered before it is shown
    bool PartlyVisible = true;
    TControl* HostControl = nullptr;
    TObject* HostObject = nullptr;
    TBitmap* CacheBitmap = nullptr;  // owned
    std::int32_t CtrlKind = 0;
    bool HasFocus = false;
    bool MouseInside = false;
    std::uint16_t CacheState = csfNotComputed;
    std::uint16_t BackgroundKind = 0;
    HDC PrintTarget = nullptr;
    TRect ChangedStripRight;   // Right 0: none
    TRect ChangedStripBottom;  // Bottom 0: none
};

// The common data as controls publish it in their SkinData property.
class TvCtrlSkinData : public TvCommonData {
public:
    using TvCommonData::TvCommonData;
    void SetHUEOffset(int value);
    void SetSaturation(int value);
};

// The skin section that a control kind takes when none was set ("" for the kinds that take the
// owner's class name).
String DefaultSectionOfKind(int kind);

// ---- Common data functions ----
// The default section of the kind when none is set, else UpdateIndexes.
void UpdateData(TvCommonData* data);
// Computes CacheState flag 1 (and tells the children with `tellChildren`).
void UpdateSkinState(TvCommonData* data, bool tellChildren);
// 1: painted without an own cache, 0: with one, 2 (or a parent's whole state): cannot tell yet.
int IsCacheRequired(TvCommonData* data);
bool IsCached(TvCommonData* data);
// Drawn in its active (hot) state?
bool ControlIsActive(TvCommonData* data);
bool BgIsTransparent(TvCommonData* data);
// Creates the cache when missing and gives it the host control's size.
void InitCacheBmp(TvCommonData* data);
int SkinBorderMaxWidth(TvCommonData* data);
// The section whose font colours a control shows: its parent's when that gives its own font,
// looking further up past parents at least 51 percent transparent.
int GetFontIndex(TControl* control, int defaultIndex, TvSkinManager* manager, int state);
// Shows or hides the owner's glow.
void ShowGlowingIfNeeded(TvCommonData* data, bool pressed = false, HWND window = nullptr);
// Edit-like owners take the section's colours (hue and saturation changed).
void UpdateColors(TvCommonData* data, bool repaint = true);
void UpdateBackgroundKind(TvCommonData* data);
void AlignShadow(TvCommonData* data);

// ---- The background behind a control and in front of its children ----
// The owner's background colour for a state (colours not converted).
TColor GetBGColor(TvCommonData* data, int state, HWND window = nullptr);
// Answers a child's background request.
void InitBGInfo(TvCommonData* data, TvnBGInfo* info, int state, HWND window = nullptr);
// The background behind the owner.
void GetParentCache(TvCommonData* data, TCacheInfo& ci);
void GetParentCacheHwnd(HWND window, TCacheInfo& ci);
bool ParentTextured(TvCommonData* data);
// Copy the owner's cache to a DC without painting over the children.
void CopyWinControlCache(TWinControl* control, TvCommonData* data, const TRect& source, const TRect& dest, HDC dc,
                         bool updateCorners, int offsetX = 0, int offsetY = 0);
void CopyHwndCache(HWND window, TvCommonData* data, const TRect& source, const TRect& dest, HDC dc, bool updateCorners,
                   int offsetX = 0, int offsetY = 0);

// ---- Common message handling ----
// Cleared on a new skin and on a section change; the skin manager sets it while applying a skin.
extern bool RestrictDrawing;
// The skin commands; true when the message is answered (its Result holds the reply).
bool CommonMessage(TMessage& message, TvCommonData* data);
// Every message a skinned control gets before its own handling: the skin commands, then the
// messages that change the skinned state. True when the message is answered and must not go on.
bool CommonWndProc(TMessage& message, TvCommonData* data);
