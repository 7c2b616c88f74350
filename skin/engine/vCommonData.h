#pragma once
// The skinning state every skinned control, form and window adapter owns: its section and the
// section's indexes, its cache bitmap and its colour changes. UI thread only.

#include <cstdint>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vConst.h"

class TvSkinManager;

class TvCommonData : public TPersistent {
public:
    // `owner` becomes HostObject, and HostControl when it is a control.
    explicit TvCommonData(TObject* owner);
    ~TvCommonData() override;

    // The own manager, else the default one; may be nil.
    TvSkinManager* GetSkinManager() const;
    void SetSkinManager(TvSkinManager* manager) { OwnManager = manager; }
    // True when the owner has a section known to a manager that is not being destroyed (and,
    // when asked, whose skin is active).
    bool Skinned(bool needActiveSkin = false) const;

    String SkinSection;           // upper case; empty until set
    bool CustomFont = false;      // keep the owner's own font colour
    bool CustomColor = false;     // keep the owner's own background colour
    std::int32_t HUEOffset = 0;
    std::int32_t Saturation = 0;
    TvSkinManager* OwnManager = nullptr;
    std::int32_t BorderImageIndex = -1;
    std::int32_t SectionIndex = -1;
    std::int32_t PatternIndex = -1;
    std::int32_t HotPatternIndex = -1;
    TControl* HostControl = nullptr;
    TObject* HostObject = nullptr;
    TBitmap* CacheBitmap = nullptr;  // owned; created on demand
    std::int32_t CtrlKind = 0;
};

// The owner's background colour for a state (the hot colour above state 0), mixed with the
// parent's colour by the section's transparency; unskinned, the control's own colour.
TColor GetBGColor(TvCommonData* skinData, int state, HWND window = nullptr);
// Creates the cache when missing and gives it the host control's size.
void InitCacheBmp(TvCommonData* skinData);
// The section whose font colours the control shows: its parent's when the parent gives its own
// font, looking further up past parents that are at least 51 percent transparent.
int GetFontIndex(TControl* control, int defaultIndex, TvSkinManager* manager, int state);
