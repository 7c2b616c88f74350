#include "skin/engine/vCommonData.h"

#include <algorithm>

#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

TvCommonData::TvCommonData(TObject* owner) : HostControl(dynamic_cast<TControl*>(owner)), HostObject(owner) {}

TvCommonData::~TvCommonData() { delete CacheBitmap; }

TvSkinManager* TvCommonData::GetSkinManager() const { return OwnManager ? OwnManager : DefaultManager; }

namespace {

bool beingDestroyed(const TObject* object) {
    const auto* component = dynamic_cast<const TComponent*>(object);
    return component && component->ComponentState().Contains(TComponentStateItem::csDestroying);
}

}  // namespace

bool TvCommonData::Skinned(bool needActiveSkin) const {
    TvSkinManager* manager = GetSkinManager();
    if (SkinSection.empty() || !manager || beingDestroyed(manager)) return false;
    if (!manager->IsValidSkinIndex(SectionIndex)) return false;
    if (HostObject && beingDestroyed(HostObject)) return false;
    return !needActiveSkin || (manager->SkinData() && manager->SkinData()->SkinActive);
}

TColor GetBGColor(TvCommonData* skinData, int state, HWND window) {
    if (!skinData) return clBtnFace;
    TvSkinManager* manager = skinData->GetSkinManager();
    if (!skinData->Skinned() || !manager) {
        return skinData->HostControl ? ColorToRGB(skinData->HostControl->Color()) : ColorToRGB(clBtnFace);
    }
    const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(skinData->SectionIndex)];
    const bool hot = state > 0 && section.StateCount > 1;
    const TColor colour = hot ? section.HotColor : section.Color;
    const int transparency = hot ? section.HotTransparency : section.Transparency;
    if (transparency <= 0) return colour;
    TColor parentColour = ColorToRGB(clBtnFace);
    if (skinData->HostControl && skinData->HostControl->Parent())
        parentColour = GetControlColor(skinData->HostControl->Parent());
    else if (window && GetParent(window))
        parentColour = GetControlColor(GetParent(window));
    if (transparency >= 100) return parentColour;
    return MixColors(parentColour, colour, transparency / 100.0);
}

void InitCacheBmp(TvCommonData* skinData) {
    if (!skinData) return;
    if (!skinData->CacheBitmap) skinData->CacheBitmap = CreateBmp32(0, 0);
    if (TControl* host = skinData->HostControl) {
        const int w = std::max(host->Width(), 0);
        const int h = std::max(host->Height(), 0);
        if (skinData->CacheBitmap->Width() != w || skinData->CacheBitmap->Height() != h)
            skinData->CacheBitmap->SetSize(w, h);
    }
}

int GetFontIndex(TControl* control, int defaultIndex, TvSkinManager* manager, int state) {
    if (!control || !manager) return defaultIndex;
    TWinControl* parent = control->Parent();
    while (parent) {
        TvnSectionInfo info;
        parent->Perform(SM_SKINCMD, SCMD_GETSKININDEX << 16, reinterpret_cast<LPARAM>(&info));
        if (!manager->IsValidSkinIndex(info.SectionIndex)) return defaultIndex;
        const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(info.SectionIndex)];
        const int used = std::min(state > 0 ? 1 : 0, std::max(section.StateCount - 1, 0));
        if (section.Props[used].Transparency >= 51 && parent->Parent()) {
            parent = parent->Parent();
            state = 0;
            continue;
        }
        return section.GiveOwnFont ? info.SectionIndex : defaultIndex;
    }
    return defaultIndex;
}
