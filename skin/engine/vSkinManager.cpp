#include "skin/engine/vSkinManager.h"

TvSkinManager* DefaultManager = nullptr;

TvSkinManager::TvSkinManager(TComponent* owner)
    : TComponent(owner), skinData_(std::make_unique<TvSkinData>()), masterBitmap_(std::make_unique<TBitmap>()) {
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

bool TvSkinManager::IsValidSkinIndex(int index) const {
    return skinData_ && index >= 0 && index < static_cast<int>(skinSections_.size());
}

int TvSkinManager::GetSkinIndex(const String& name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < skinSections_.size(); ++i)
        if (skinSections_[i].SectionName == name) return static_cast<int>(i);
    return -1;
}

template <typename Array>
int TvSkinManager::lookup(const Array& array, int sectionIndex, const String& sectionName, const String& keyName) const {
    // The chain of parents is followed; the step bound keeps a cycle of parents from looping.
    String name = sectionName;
    for (std::size_t step = 0; step <= skinSections_.size(); ++step) {
        if (sectionIndex < 0 || name.empty()) return -1;
        for (std::size_t i = 0; i < array.size(); ++i)
            if (array[i].SectionName == name && array[i].KeyName == keyName) return static_cast<int>(i);
        if (sectionIndex >= static_cast<int>(skinSections_.size())) return -1;
        const String parent = skinSections_[static_cast<std::size_t>(sectionIndex)].ParentSection;
        if (parent.empty() || parent == name) return -1;
        sectionIndex = GetSkinIndex(parent);
        name = parent;
    }
    return -1;
}

int TvSkinManager::GetMaskIndex(int sectionIndex, const String& sectionName, const String& keyName) const {
    return lookup(skinImages_, sectionIndex, sectionName, keyName);
}

int TvSkinManager::GetPatternIndex(int sectionIndex, const String& sectionName, const String& keyName) const {
    if (skinTextures_.empty()) return -1;
    return lookup(skinTextures_, sectionIndex, sectionName, keyName);
}

TColor TvSkinManager::GetGlobalColor() const {
    const int global = ConstData.GlobalInfo;
    if (global >= 0 && global < static_cast<int>(skinSections_.size()))
        return ColorToRGB(skinSections_[static_cast<std::size_t>(global)].Color);
    return ColorToRGB(clBtnFace);
}
