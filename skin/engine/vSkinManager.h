#pragma once
// The skin manager: owns the loaded skin's master bitmap, image entries, textures and sections and
// serves them to the painting routines. UI thread only; the painting routines read it and never
// write it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "skin/graphics/vMaskData.h"

// The skin's global values.
struct TvSkinData {
    bool SkinActive = false;  // a skin is loaded and applied
};

// Indexes the painting routines look up often; -1 when the section or image is missing.
struct TvnSkinIndexCache {
    std::int16_t GlobalInfo = -1;     // section GLOBALINFO
    std::int16_t SmallCheckBoxChecked = -1;    // images SMALLCHECKED, SMALLUNCHECKED, SMALLGRAYED of GLOBALINFO
    std::int16_t SmallCheckBoxUnChecked = -1;
    std::int16_t SmallCheckBoxGrayed = -1;
    std::int32_t WebBtn = -1;         // section WEBBUTTON
};

class TvSkinManager : public TComponent {
public:
    explicit TvSkinManager(TComponent* owner);
    ~TvSkinManager() override;

    // The skin's images; an entry without a bitmap of its own is cut from it (32-bit).
    TBitmap* MasterBitmap() const { return masterBitmap_.get(); }
    TvMaskArray& SkinImages() { return skinImages_; }
    const TvMaskArray& SkinImages() const { return skinImages_; }
    TvPatternArray& SkinTextures() { return skinTextures_; }
    const TvPatternArray& SkinTextures() const { return skinTextures_; }
    TvGeneralDataArray& SkinSections() { return skinSections_; }
    const TvGeneralDataArray& SkinSections() const { return skinSections_; }
    TvSkinData* SkinData() const { return skinData_.get(); }
    TvnSkinIndexCache ConstData;

    // True when 0 <= index < the number of skin image entries.
    bool IsValidImgIndex(int index) const;
    // True when skin data exist and 0 <= index < the number of sections.
    bool IsValidSkinIndex(int index) const;
    // The first section named exactly `name`; -1 when none.
    int GetSkinIndex(const String& name) const;
    // The image of that section and key, searching the parent sections; -1 when none.
    int GetMaskIndex(int sectionIndex, const String& sectionName, const String& keyName) const;
    // The same lookup over the textures; -1 when none.
    int GetPatternIndex(int sectionIndex, const String& sectionName, const String& keyName) const;
    // The RGB colour of the GLOBALINFO section, else of the button face.
    TColor GetGlobalColor() const;

private:
    template <typename Array>
    int lookup(const Array& array, int sectionIndex, const String& sectionName, const String& keyName) const;

    std::unique_ptr<TvSkinData> skinData_;
    TvMaskArray skinImages_;
    TvPatternArray skinTextures_;
    TvGeneralDataArray skinSections_;
    std::unique_ptr<TBitmap> masterBitmap_;
};

// The first manager created, nil when none exists; routines taking an optional manager use it.
extern TvSkinManager* DefaultManager;
