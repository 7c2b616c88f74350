// The skin manager as a component: its settings objects, construction and destruction, loading
// from a window resource, the default-manager rules and the setters that reload the skin.

#include "platform/vcl/Forms.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"

namespace {

constexpr const char* kDefaultSkinDirectory = "c:\\Skins";

bool loadingOrReading(const TComponent* component) {
    const TComponentState state = component->ComponentState();
    return state.Contains(csLoading) || state.Contains(csReading);
}

std::unique_ptr<TStringList> caseSensitiveList() {
    auto list = std::make_unique<TStringList>();
    list->SetCaseSensitive(true);
    return list;
}

}  // namespace

void TvSkinManager::constructComponent() {
    thirdParty_ = std::make_unique<ThirdPartyList>();
    for (auto& list : ThirdLists) list = caseSensitiveList();
    internalSkins_ = std::make_unique<TvStoredSkins>(this);
    commonSections_ = caseSensitiveList();
    menuSupport_ = std::make_unique<TvnMenuSupport>();
    animEffects_ = std::make_unique<TvnAnimEffects>();
    animEffects_->Manager = this;
    animEffects_->Buttons()->Manager = this;
    // The default manager watches the application's main window.
    if (DefaultManager == this && IsNT && !ComponentState().Contains(csDesigning) && Application) {
        Application->HookMainWindow([this](TMessage& message) { return MainWindowHook(message); });
        mainWindowHooked_ = true;
    }
    skinableMenus_ = std::make_unique<TvSkinableMenus>(this);
}

void TvSkinManager::destroyComponent() {
    SetActive(false);
    SetExtendedBordersValue(false);
    if (mainWindowHooked_ && Application) Application->UnhookMainWindow();
    mainWindowHooked_ = false;
    UpdateThirdNames(this);
}

void TvSkinManager::AfterConstruction() {
    TComponent::AfterConstruction();
    LoadThirdNames(this, false);
    if (skinDirectory_.empty()) skinDirectory_ = kDefaultSkinDirectory;
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading) && InitDevEx)
        InitDevEx(Active() && !skinName_.empty());
}

void TvSkinManager::Loaded() {
    TComponent::Loaded();
    if (skinDirectory_.empty()) skinDirectory_ = kDefaultSkinDirectory;
    if (menuSupport_->IcoLineSkin.empty()) menuSupport_->IcoLineSkin = "ICOLINE";
    LoadThirdNames(this, false);
    if (Active() && !skinName_.empty()) SendNewSkin(false);
    UpdateCommonDlgs(this);
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading) && InitDevEx)
        InitDevEx(Active() && !skinName_.empty());
    if (OnActivate && Active() && !ComponentState().Contains(csDesigning)) OnActivate(this);
}

bool TvSkinManager::GetIsDefault() const { return DefaultManager == this; }

void TvSkinManager::SetIsDefault(bool value) {
    if (!value && DefaultManager) return;
    // There is one dialog hook, and it serves whichever manager is default: it passes to this one
    // rather than being installed a second time, which would make the hook call itself as its
    // own successor.
    if (DefaultManager && DefaultManager != this && DefaultManager->HookInstalled) {
        DefaultManager->HookInstalled = false;
        HookInstalled = true;
    }
    DefaultManager = this;
    if (Active()) SendNewSkin(true);
    else SendRemoveSkin();
}

void TvSkinManager::SetSkinnedPopups(bool value) {
    if (value == skinnedPopups_) return;
    skinnedPopups_ = value;
    // Switching off leaves the hooked menus as they are.
    if (value && skinableMenus_ && DefaultManager == this && !ComponentState().Contains(csDesigning))
        skinableMenus_->UpdateMenus();
}

void TvSkinManager::SetCommonSections(TStrings* value) {
    commonSections_->Assign(value);
    for (int i = 0; i < commonSections_->Count(); ++i) {
        String line = commonSections_->Strings(i);
        if (line.empty() || line[0] == ';') continue;
        line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
        commonSections_->SetStrings(i, line);
    }
    SetSkinName(skinName_);
}

void TvSkinManager::SetBuiltInSkins(TvStoredSkins* value) { internalSkins_->Assign(value); }

void TvSkinManager::SetFSkinningRules(TvnSkinningRules value) {
    skinningRules_ = value;
    UpdateCommonDlgs(this);
}

void TvSkinManager::BeginUpdate() { NonAutoUpdate = true; }

void TvSkinManager::EndUpdate(bool allowAnimation, bool animateChange) {
    NonAutoUpdate = false;
    if (animateChange) {
        UpdateSkin(allowAnimation);
        return;
    }
    TvnSkinChanging* changing = animEffects_->SkinChanging();
    const bool remembered = changing->Active;
    changing->Active = false;
    try {
        UpdateSkin(allowAnimation);
    } catch (...) {
        changing->Active = remembered;
        throw;
    }
    changing->Active = remembered;
}

// Hue, saturation and extended borders apply to freshly read colours: the skin is read again
// from its source. Errors reach the caller; the previous skin then stays.
void TvSkinManager::reloadAfterChange() {
    aSkinChanging = true;
    SkinIsPacked = !FindFileIgnoringCase(NormalDir(GetFullSkinDirectory()) + skinName_ + ".vsz").empty();
    if (SkinIsPacked) ReloadPackedSkin();
    else ReloadSkin();
    aSkinChanging = false;
}

void TvSkinManager::SetHueOffset(int value) {
    if (value == hueOffset_) return;
    hueOffset_ = value;
    // Only a skin that is there is read again: without one a reload would switch the manager off.
    if (!Active() || loadingOrReading(this) || !skinData_->SkinActive) return;
    reloadAfterChange();
    if (!NonAutoUpdate) RepaintForms(true);
}

void TvSkinManager::SetSaturation(int value) {
    if (value == saturation_) return;
    saturation_ = value;
    if (!Active() || loadingOrReading(this) || !skinData_->SkinActive) return;
    reloadAfterChange();
    if (!NonAutoUpdate) RepaintForms(true);
}

void TvSkinManager::SetExtendedBorders(bool value) {
    if (value == ExtendedBorders()) return;
    SetExtendedBordersValue(value);
    if (!skinData_->SkinActive) return;
    CheckShadows();
    reloadAfterChange();
    if (!loadingOrReading(this) && !ComponentState().Contains(csDesigning)) RepaintForms(true);
}
