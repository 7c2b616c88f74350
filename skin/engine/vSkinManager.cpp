#include "skin/engine/vSkinManager.h"

TvSkinManager* DefaultManager = nullptr;

TvSkinManager::TvSkinManager(TComponent* owner) : TComponent(owner), masterBitmap_(std::make_unique<TBitmap>()) {
    masterBitmap_->SetPixelFormat(pf32bit);
    if (!DefaultManager) DefaultManager = this;
}

TvSkinManager::~TvSkinManager() {
    // The default manager's place stays empty until another manager is created.
    if (DefaultManager == this) DefaultManager = nullptr;
}

bool TvSkinManager::IsValidImgIndex(int index) const {
    return index >= 0 && index < static_cast<int>(skinImages_.size());
}
