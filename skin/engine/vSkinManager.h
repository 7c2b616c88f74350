#pragma once
// The skin manager: owns the loaded skin's master bitmap and image entries and serves them to
// the painting routines. UI thread only; the painting routines read it and never write it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "skin/graphics/vMaskData.h"

using TvMaskArray = std::vector<TvMaskData>;

class TvSkinManager : public TComponent {
public:
    explicit TvSkinManager(TComponent* owner);
    ~TvSkinManager() override;

    // The skin's images; an entry without a bitmap of its own is cut from it (32-bit).
    TBitmap* MasterBitmap() const { return masterBitmap_.get(); }
    TvMaskArray& SkinImages() { return skinImages_; }
    const TvMaskArray& SkinImages() const { return skinImages_; }

    // True when 0 <= index < the number of skin image entries.
    bool IsValidImgIndex(int index) const;

private:
    std::unique_ptr<TBitmap> masterBitmap_;
    TvMaskArray skinImages_;
};

// The first manager created, nil when none exists; routines taking an optional manager use it.
extern TvSkinManager* DefaultManager;
