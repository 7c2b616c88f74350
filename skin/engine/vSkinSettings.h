#pragma once
// The settings objects of a skin manager: its glow and blur permissions, which windows it skins,
// its animations and the class names of the foreign controls it adapts.
//
// Threads: the user-interface thread.

#include <cstdint>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vDefaults.h"

class TvSkinManager;

// Glow and blur permissions of a manager.
class TvnSkinEffects : public TPersistent {
public:
    explicit TvnSkinEffects(TvSkinManager* manager) : Manager(manager) {}
    // The stored value, limited by what the system offers: layered windows (or design time) and
    // not a 32-bit process on 64-bit Windows without desktop composition.
    bool GetAllowGlowing() const;

    bool AllowGlowing = true;
    bool AllowAeroBluring = true;
    TvSkinManager* Manager;
};

// Which windows a manager skins.
enum class TvnSkinningRule { srStdForms, srStdDialogs, srThirdParty };
using TvnSkinningRules = TSet<TvnSkinningRule>;
inline constexpr auto srStdForms = TvnSkinningRule::srStdForms;
inline constexpr auto srStdDialogs = TvnSkinningRule::srStdDialogs;
inline constexpr auto srThirdParty = TvnSkinningRule::srThirdParty;

// Which skins an enumeration lists: folders, packed files, or both.
enum TvnSkinTypes { stUnpacked, stPacked, stAllSkins };

// The settings of one window or control animation; a Time of 0 is a valid setting whose meaning
// each reader states.
class TvnFormAnimation : public TPersistent {
public:
    TvnFormAnimation() = default;
    std::uint16_t Time = 0;  // milliseconds
    bool Active = true;
    TvnAnimType Mode = atAero;
};
class TvnFormShow : public TvnFormAnimation {};
class TvnFormHide : public TvnFormAnimation {};
class TvnPageChange : public TvnFormAnimation {};
class TvnDialogShow : public TvnFormAnimation {};
class TvnMinimizing : public TvnFormAnimation {
public:
    TvnMinimizing() { Time = 200; }
};
class TvnSkinChanging : public TvnFormAnimation {
public:
    TvnSkinChanging() {
        Time = 100;
        Mode = atFading;
    }
};
class TvnBlendOnMoving : public TvnFormAnimation {
public:
    TvnBlendOnMoving() {
        Active = false;
        Time = 1000;
    }
    std::uint8_t BlendValue = 170;  // opacity of a window while it is moved
};

// The mouse events on which skinned buttons animate their state change.
class TvnBtnEffects : public TPersistent {
public:
    TvnBtnEvents Events{beMouseEnter, beMouseLeave, beMouseDown, beMouseUp};
    TvSkinManager* Manager = nullptr;
};

// Every animation setting of a manager.
class TvnAnimEffects : public TPersistent {
public:
    TvnAnimEffects();
    ~TvnAnimEffects() override;
    TvnBlendOnMoving* BlendOnMoving() const { return blendOnMoving_.get(); }
    TvnBtnEffects* Buttons() const { return buttons_.get(); }
    TvnDialogShow* DialogShow() const { return dialogShow_.get(); }
    TvnFormShow* FormShow() const { return formShow_.get(); }
    TvnFormHide* FormHide() const { return formHide_.get(); }
    TvnFormHide* DialogHide() const { return dialogHide_.get(); }
    TvnMinimizing* Minimizing() const { return minimizing_.get(); }
    TvnPageChange* PageChange() const { return pageChange_.get(); }
    TvnSkinChanging* SkinChanging() const { return skinChanging_.get(); }
    TvSkinManager* Manager = nullptr;

private:
    std::unique_ptr<TvnBlendOnMoving> blendOnMoving_;
    std::unique_ptr<TvnBtnEffects> buttons_;
    std::unique_ptr<TvnDialogShow> dialogShow_;
    std::unique_ptr<TvnFormShow> formShow_;
    std::unique_ptr<TvnFormHide> formHide_;
    std::unique_ptr<TvnFormHide> dialogHide_;
    std::unique_ptr<TvnMinimizing> minimizing_;
    std::unique_ptr<TvnPageChange> pageChange_;
    std::unique_ptr<TvnSkinChanging> skinChanging_;
};

// The class names of foreign controls the form skinner adapts, one string of lines per kind.
class ThirdPartyList : public TPersistent {
public:
    // An index outside 0..20 reads nothing and writes nothing.
    String GetString(int kind) const;
    void SetString(int kind, const String& value);

    // The published names of the strings, each reading and writing its kind.
    String ThirdEdits() const { return GetString(tpEdit); }
    void SetThirdEdits(const String& value) { SetString(tpEdit, value); }
    String ThirdButtons() const { return GetString(tpButton); }
    void SetThirdButtons(const String& value) { SetString(tpButton, value); }
    String ThirdBitBtns() const { return GetString(tpBitBtn); }
    void SetThirdBitBtns(const String& value) { SetString(tpBitBtn, value); }
    String ThirdCheckBoxes() const { return GetString(tpCheckBox); }
    void SetThirdCheckBoxes(const String& value) { SetString(tpCheckBox, value); }
    String ThirdGroupBoxes() const { return GetString(tpGroupBox); }
    void SetThirdGroupBoxes(const String& value) { SetString(tpGroupBox, value); }
    String ThirdListViews() const { return GetString(tpListView); }
    void SetThirdListViews(const String& value) { SetString(tpListView, value); }
    String ThirdPanels() const { return GetString(tpPanel); }
    void SetThirdPanels(const String& value) { SetString(tpPanel, value); }
    String ThirdGrids() const { return GetString(tpGrid); }
    void SetThirdGrids(const String& value) { SetString(tpGrid, value); }
    String ThirdTreeViews() const { return GetString(tpTreeView); }
    void SetThirdTreeViews(const String& value) { SetString(tpTreeView, value); }
    String ThirdComboBoxes() const { return GetString(tpComboBox); }
    void SetThirdComboBoxes(const String& value) { SetString(tpComboBox, value); }
    String ThirdWWEdits() const { return GetString(tpwwEdit); }
    void SetThirdWWEdits(const String& value) { SetString(tpwwEdit, value); }
    String ThirdVirtualTrees() const { return GetString(tpVirtualTree); }
    void SetThirdVirtualTrees(const String& value) { SetString(tpVirtualTree, value); }
    String ThirdGridEh() const { return GetString(tpGridEh); }
    void SetThirdGridEh(const String& value) { SetString(tpGridEh, value); }
    String ThirdPageControl() const { return GetString(tpPageControl); }
    void SetThirdPageControl(const String& value) { SetString(tpPageControl, value); }
    String ThirdTabControl() const { return GetString(tpTabControl); }
    void SetThirdTabControl(const String& value) { SetString(tpTabControl, value); }
    String ThirdToolBar() const { return GetString(tpToolBar); }
    void SetThirdToolBar(const String& value) { SetString(tpToolBar, value); }
    String ThirdStatusBar() const { return GetString(tpStatusBar); }
    void SetThirdStatusBar(const String& value) { SetString(tpStatusBar, value); }
    String ThirdSpeedButton() const { return GetString(tpSpeedButton); }
    void SetThirdSpeedButton(const String& value) { SetString(tpSpeedButton, value); }
    String ThirdScrollControl() const { return GetString(tpScrollControl); }
    void SetThirdScrollControl(const String& value) { SetString(tpScrollControl, value); }
    String ThirdUpDown() const { return GetString(tpUpDownBtn); }
    void SetThirdUpDown(const String& value) { SetString(tpUpDownBtn, value); }
    String ThirdScrollBar() const { return GetString(tpScrollBar); }
    void SetThirdScrollBar(const String& value) { SetString(tpScrollBar, value); }

private:
    String strings_[vnThirdPartyTypeCount];
};
