#pragma once
// The skin manager: holds the loaded skin (its sections, images, textures, master bitmap, global
// values and a cache of often used indexes) and answers every lookup a skinned control, form or
// menu makes by section and key name, with the parent-section fallback. The first manager created
// becomes the application's default manager.
//
// The unit's start-up records the system version, loads the two built-in form-shadow images and
// answers the "/vnver" switch.
//
// Threads: the user-interface thread; lookups run when a control takes a section, not while
// painting (painting uses the kept indexes).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vDefaults.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vnSkinPack.h"
#include "skin/graphics/vMaskData.h"

class TPNGGraphic;
class TControl;
class TStrings;
class TvSkinManager;

// Indexes the painting code reads often, refreshed by InitConstantIndexes; -1 when the section or
// image is missing from the skin. "Mask" entries are image indexes, the others section indexes.
struct TvnSkinIndexCache {
    std::int16_t GlobalInfo = -1;              // section GLOBALINFO
    std::int16_t ExBorder = -1;                // GLOBALINFO/EXBORDER
    std::int16_t TabTop = -1, TabBottom = -1, TabLeft = -1, TabRight = -1;
    std::int16_t MaskTabTop = -1, MaskTabBottom = -1, MaskTabLeft = -1, MaskTabRight = -1;
    std::int16_t ScrollBtnTop = -1, ScrollBtnBottom = -1, ScrollBtnLeft = -1, ScrollBtnRight = -1;
    std::int16_t MaskScrollBtnTop = -1, MaskScrollBtnBottom = -1, MaskScrollBtnLeft = -1, MaskScrollBtnRight = -1;
    std::int16_t PatternScrollBtnTop = -1, PatternScrollBtnBottom = -1, PatternScrollBtnLeft = -1,
        PatternScrollBtnRight = -1;
    std::int16_t HotPatternScrollBtnTop = -1, HotPatternScrollBtnBottom = -1, HotPatternScrollBtnLeft = -1,
        HotPatternScrollBtnRight = -1;
    // Title-bar icons of GLOBALINFO: BICONCLOSE, BICLOSEALONE, BICONMAX, BICONNORM, BICONMIN,
    // BICONHELP, then the small ones SICONCLOSE, SICONMAX, SICONNORM, SICONMIN, SICONHELP.
    std::int16_t MaskCloseBtn = -1, MaskCloseAloneBtn = -1, MaskMaxBtn = -1, MaskNormBtn = -1, MaskMinBtn = -1,
        MaskHelpBtn = -1;
    std::int16_t MaskCloseSmall = -1, MaskMaxSmall = -1, MaskNormSmall = -1, MaskMinSmall = -1, MaskHelpSmall = -1;
    // GLYPHMASK of the four scroll buttons.
    std::int16_t MaskArrowTop = -1, MaskArrowBottom = -1, MaskArrowLeft = -1, MaskArrowRight = -1;
    std::int16_t ScrollSliderV = -1, ScrollSliderH = -1;
    std::int16_t MaskSliderV = -1, MaskSliderH = -1;
    std::int16_t MaskSliderGlyphV = -1, MaskSliderGlyphH = -1;
    std::int16_t PatternSliderH = -1, HotPatternSliderH = -1, PatternSliderV = -1, HotPatternSliderV = -1;
    std::int16_t ScrollBar1H = -1, ScrollBar1V = -1, ScrollBar2H = -1, ScrollBar2V = -1;
    std::int16_t MaskScrollBar1H = -1, MaskScrollBar1V = -1, MaskScrollBar2H = -1, MaskScrollBar2V = -1;
    std::int16_t PatternScrollBar1H = -1, PatternScrollBar1V = -1, PatternScrollBar2H = -1, PatternScrollBar2V = -1;
    std::int16_t HotPatternScrollBar1H = -1, HotPatternScrollBar1V = -1, HotPatternScrollBar2H = -1,
        HotPatternScrollBar2V = -1;
    // Check-box and radio-button glyphs of GLOBALINFO.
    std::int16_t CheckBoxChecked = -1, CheckBoxUnChecked = -1, CheckBoxGrayed = -1;
    std::int16_t RadioButtonChecked = -1, RadioButtonUnChecked = -1, RadioButtonGrayed = -1;
    std::int16_t SmallCheckBoxChecked = -1, SmallCheckBoxUnChecked = -1, SmallCheckBoxGrayed = -1;
    std::int32_t ComboBtn = -1;                // section COMBOBTN
    std::int32_t MaskComboBtn = -1;            // COMBOBTN/BORDERSMASK, no parent fallback
    std::int32_t PatternComboBtn = -1, HotPatternComboBtn = -1;  // texture images of COMBOBTN
    std::int32_t ComboGlyph = -1;              // COMBOBOX/GLYPHMASK, no parent fallback
    std::int32_t GripRightBottom = -1, GripHorizontal = -1, GripVertical = -1;  // GRIPIMAGE, GRIPHORZ, GRIPVERT
    std::int32_t WebBtn = -1;                  // section WEBBUTTON
};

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


// ---- Settings objects of a manager --------------------------------------------------------------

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

// ---- Skins stored inside the program ------------------------------------------------------------

// One stored skin: the bytes of a packed skin (the binary property "Data") and values that describe
// it to the designer.
class TvStoredSkin : public TCollectionItem {
public:
    explicit TvStoredSkin(TCollection* collection);
    ~TvStoredSkin() override;
    // From another stored skin: its packed bytes and every value; no source raises.
    void Assign(TPersistent* source) override;
    // The binary property "Data": its reader replaces the packed bytes, its writer writes them all.
    void ReadData(TStream* stream);
    void WriteData(TStream* stream);
    TMemoryStream* PackedData() const { return packedData_.get(); }

protected:
    // The binary property "Data", written for every item, also an empty one.
    void DefineProperties(TFiler* filer) override;

public:

    String Name;
    std::unique_ptr<TBitmap> MasterBitmap;
    double Version = 0;
    String Description;
    String Author;
    std::int32_t Shadow1Offset = 0;
    TColor Shadow1Color = 0;
    std::int32_t Shadow1Blur = -1;
    std::int32_t Shadow1Transparency = 0;
    TColor BorderColor = 0xFF00FF;

private:
    std::unique_ptr<TMemoryStream> packedData_;
};

// The stored skins of a manager; every change fires the manager's OnSkinListChanged.
class TvStoredSkins : public TOwnedCollection {
public:
    explicit TvStoredSkins(TvSkinManager* manager);
    ~TvStoredSkins() override;
    TvStoredSkin* Items(int index) const;
    void SetItems(int index, TvStoredSkin* item);
    TvStoredSkin* Add() { return static_cast<TvStoredSkin*>(TCollection::Add()); }
    // The first skin named exactly `name`; -1 when none.
    int IndexOf(const String& name) const;
    // Does nothing: stored skins reach a manager item by item.
    void Assign(TPersistent* source) override;

protected:
    void Update(TCollectionItem* item) override;

private:
    TvSkinManager* manager_;
};

// Called before a menu item is measured or drawn: the item's font may be changed.
using TvnGetPopupItemData = std::function<void(TMenuItem* Item, TOwnerDrawState State, TvnMenuItemData& ItemData)>;
// Called for the extra line beside a menu level; the handler may change every value (a glyph it
// gives is taken over by the menu skinner).
using TvnGetExtraLineData = std::function<void(TMenuItem* FirstItem, String& SkinSection, String& Caption,
                                               TBitmap*& Glyph, bool& LineVisible)>;

// A system dialog that the dialog hook is about to skin; the handler may refuse it.
struct TvnSysDlgData {
    HWND DlgHandle = nullptr;
};
using TvnSysDlgInit = std::function<void(TvnSysDlgData dlgData, bool& allowSkinning)>;

class TvSkinManager : public TComponent {
public:
    explicit TvSkinManager(TComponent* owner);
    ~TvSkinManager() override;

    // ---- Published values ----
    // The manager applies its skin (true by default; switching is the loader's business).
    bool Active() const { return active_; }
    void SetActiveValue(bool value) { active_ = value; }
    // Stored value; in effect only where layered windows exist.
    bool ExtendedBorders() const { return extendedBorders_; }
    bool GetExtendedBorders() const;
    void SetExtendedBordersValue(bool value) { extendedBorders_ = value; }
    int HueOffset() const { return hueOffset_; }
    int Saturation() const { return saturation_; }
    TvnSkinEffects* Effects() const { return effects_.get(); }
    // The active skin's version with "." as decimal separator; "N/A" without an active skin.
    String GetSkinInfo() const;
    // The library's version, "8.10".
    static String GetVersion();

    // ---- The loaded skin ----
    TvSkinData* SkinData() const { return skinData_.get(); }
    TvMaskArray& SkinImages() { return skinImages_; }
    const TvMaskArray& SkinImages() const { return skinImages_; }
    TvPatternArray& SkinTextures() { return skinTextures_; }
    const TvPatternArray& SkinTextures() const { return skinTextures_; }
    TvGeneralDataArray& SkinSections() { return skinSections_; }
    const TvGeneralDataArray& SkinSections() const { return skinSections_; }
    TvnSkinIndexCache ConstData;
    // 32 bits a pixel, 0xFF00FF transparent; an image entry without a bitmap of its own lies in it.
    TBitmap* MasterBitmap() const { return masterBitmap_.get(); }
    bool SkinIsPacked = false;  // the skin came from a packed file or a stored skin
    // Form shadows of extended borders (32-bit).
    TBitmap* ShadowTemplateActive() const { return shadowTemplateActive_.get(); }
    TBitmap* ShadowTemplateInactive() const { return shadowTemplateInactive_.get(); }
    // Margins (left, top, right, bottom) that extended borders add around a form.
    TRect FormShadowSize;

    // ---- Lookups: exact, case-sensitive names; -1 for none ----
    int GetSkinIndex(const String& sectionName) const;
    // The image of the section and key, searching the chain of parent sections up to
    // SkinMaxParentDepth of them.
    int GetMaskIndex(int sectionIndex, const String& sectionName, const String& keyName) const;
    // The image of exactly this section and key, without parents.
    int GetMaskIndex(const String& sectionName, const String& keyName) const;
    // As the parent-aware GetMaskIndex, over texture images only.
    int GetTextureIndex(int sectionIndex, const String& sectionName, const String& keyName) const;
    // As the parent-aware GetMaskIndex, over the large textures.
    int GetPatternIndex(int sectionIndex, const String& sectionName, const String& keyName) const;
    bool IsValidSkinIndex(int index) const;
    bool IsValidImgIndex(int index) const;

    // Border widths of a valid image: its own border, else its BorderSize, else the whole frame
    // (width) or picture (height). MaskWidthLeft first turns a FrameCount of 0 into 1.
    int MaskWidthLeft(int imageIndex);
    int MaskWidthTop(int imageIndex) const;
    int MaskWidthRight(int imageIndex) const;
    int MaskWidthBottom(int imageIndex) const;

    // ---- Colours ----
    TColor GetGlobalColor() const;
    TColor GetGlobalFontColor() const;
    TColor GetActiveEditColor() const;
    TColor GetActiveEditFontColor() const;
    TColor GetHighLightColor(bool active = true) const;
    TColor GetHighLightFontColor(bool active = true) const;
    // The list is cleared and, while a skin is active, takes every section name in order.
    void GetSkinSections(TStrings* list) const;

    // ---- Rebuilding after a load ----
    // The index cache, then InitMaskIndexes and CheckShadows.
    void InitConstantIndexes();
    // Every section's border, corner and texture indexes.
    void InitMaskIndexes();
    // The shadow templates and FormShadowSize for extended borders.
    void CheckShadows();
    // Frees the images' own bitmaps (last first) and the master bitmap's pixels.
    void FreeBitmaps();
    // Frees the large textures (last first).
    void FreeJpegs();

    // ---- The hot control ----
    HWND ActiveControl = nullptr;
    TControl* ActiveGraphControl = nullptr;
    // Moves the hot state to a window: the previous one gets SCMD_MOUSELEAVE, the new one
    // SCMD_MOUSEENTER, each with this manager in lParam.
    void SetActiveControl(HWND window);
    void SetActiveGraphControl(TControl* control);


    // ---- The component (vSkinManagerComponent.cpp) ----
    void AfterConstruction() override;
    // The skin's name inside SkinDirectory; setting it loads and applies the skin while Active.
    const String& SkinName() const { return skinName_; }
    void SetSkinName(const String& value);
    // The folder of the skins: absolute, relative to the program's folder, or starting with "..",
    // ".\" or "./". Setting it does not reload.
    const String& SkinDirectory() const { return skinDirectory_; }
    void SetSkinDirectory(const String& value);
    // Switching on loads SkinName; switching off removes the skin from every window.
    void SetActive(bool value);
    // Hue shift in degrees and saturation change in percent of every colour of the skin read.
    void SetHueOffset(int value);
    void SetSaturation(int value);
    void SetExtendedBorders(bool value);
    bool SkinnedPopups() const { return skinnedPopups_; }
    void SetSkinnedPopups(bool value);
    bool GetIsDefault() const;
    // Makes this manager the default one (false changes nothing) and broadcasts its skin.
    void SetIsDefault(bool value);
    // INI text whose sections and images extend every skin loaded; blanks are removed.
    TStringList* CommonSections() const { return commonSections_.get(); }
    void SetCommonSections(TStrings* value);
    TvStoredSkins* InternalSkins() const { return internalSkins_.get(); }
    void SetBuiltInSkins(TvStoredSkins* value);
    TvnAnimEffects* AnimEffects() const { return animEffects_.get(); }
    ThirdPartyList* ThirdParty() const { return thirdParty_.get(); }
    // By kind: the lines of the ThirdParty string (case-sensitive).
    std::unique_ptr<TStringList> ThirdLists[vnThirdPartyTypeCount];
    TvnSkinningRules SkinningRules() const { return skinningRules_; }
    void SetFSkinningRules(TvnSkinningRules value);
    // While set, loaded skins are not broadcast.
    void BeginUpdate();
    // With `update`: the skin is broadcast; with `animateChange` false the skin-changing animation
    // is off for that broadcast.
    void EndUpdate(bool allowAnimation, bool animateChange);

    TNotifyEvent OnActivate;
    TNotifyEvent OnAfterChange;
    TNotifyEvent OnBeforeChange;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnSkinListChanged;
    TvnGetPopupItemData OnGetPopupItemData;
    TvnGetExtraLineData OnGetMenuExtraLineData;
    TvnSysDlgInit OnSysDlgInit;
    // The menu skinner and the menu settings.
    TvSkinableMenus* SkinableMenus() const { return skinableMenus_.get(); }
    TvnMenuSupport* MenuSupport() const { return menuSupport_.get(); }
    bool NonAutoUpdate = false;
    bool HookInstalled = false;
    bool SkinRemoving = false;
    int ShowState = 0;  // last system command seen with a skin: 1 restore, 2 minimise

    // ---- Loading (vSkinManagerLoad.cpp, vSkinManagerOptions.cpp) ----
    // SkinDirectory resolved against the program's folder, without a trailing separator.
    String GetFullSkinDirectory() const;
    // Reads the skin of SkinName from its folder, the editor's text or a stored skin / from the
    // packed file; nothing unless Active. A skin that fails to load leaves the previous one whole.
    void ReloadSkin();
    void ReloadPackedSkin();
    // The messages for skins of a format older than 7.0 (design time or "/vntest") or newer than
    // 8.99.
    void CheckVersion();
    // Skin names: stored skins first (GetSkinNames only), then folders with "Options.dat" and
    // packed files; sorted. Returns the first name found, or empty.
    String GetSkinNames(TStrings* list, TvnSkinTypes skinType = stAllSkins);
    String GetExternalSkinNames(TStrings* list, TvnSkinTypes skinType = stAllSkins);
    String GetRandomSkin();
    // The readers of the options text: images, textures, sections.
    void LoadAllMasks();
    void LoadAllPatterns();
    void LoadAllGeneralData();
    // Writes stored skin `index` to `folder` + its name + " extracted.vsz".
    void ExtractByIndex(int index, const String& folder);
    void ExtractInternalSkin(const String& name, const String& folder);

    // ---- Activation (vSkinManagerActivate.cpp) ----
    void SendNewSkin(bool allowAnimation = true);
    void SendRemoveSkin();
    void RepaintForms(bool allowAnimation = true);
    // SendNewSkin when Active.
    void UpdateSkin(bool allowAnimation = true);
    // Repaints the controls whose section is `sectionName` (any case).
    void UpdateSkinSection(const String& sectionName);
    // The hook on the application's main window; true when the message is handled.
    bool MainWindowHook(TMessage& message);
    // The system-dialog hook of the default manager, at run time, once.
    void InstallHook();
    void UnInstallHook();

protected:
    void Loaded() override;

private:
    // The cached GLOBALINFO section; nil when the skin has none.
    const TvGeneralData* globalSection() const;
    int lookupImage(int sectionIndex, const String& sectionName, const String& keyName, bool texturesOnly) const;

    bool active_ = true;
    bool extendedBorders_ = false;
    int hueOffset_ = 0;
    int saturation_ = 0;
    std::unique_ptr<TvnSkinEffects> effects_;
    std::unique_ptr<TvSkinData> skinData_;
    TvMaskArray skinImages_;
    TvPatternArray skinTextures_;
    TvGeneralDataArray skinSections_;
    std::unique_ptr<TBitmap> masterBitmap_;
    std::unique_ptr<TBitmap> shadowTemplateActive_;
    std::unique_ptr<TBitmap> shadowTemplateInactive_;

    // A whole loaded skin, exchanged with the manager's so that a load fills a fresh one and the
    // previous skin returns when the load fails.
    struct LoadedSkin {
        std::unique_ptr<TvSkinData> data;
        TvMaskArray images;
        TvPatternArray textures;
        TvGeneralDataArray sections;
        TvnSkinIndexCache cache;
        std::unique_ptr<TBitmap> master;
        std::unique_ptr<TBitmap> shadowActive;
        std::unique_ptr<TBitmap> shadowInactive;
        TRect shadowSize;
        bool packed = false;
    };
    void exchangeSkin(LoadedSkin& other);
    void drawPopupBorder(const TMessage& message);
    static void freeSkin(LoadedSkin& skin);
    // Reads the options text now in SkinFile into a fresh skin; the previous one stays on failure.
    void readSkin(bool packed, const String& folder);
    void reloadAfterChange();
    void constructComponent();
    void destroyComponent();

    String skinName_;
    String skinDirectory_;
    bool skinnedPopups_ = true;
    TvnSkinningRules skinningRules_{srStdForms, srStdDialogs, srThirdParty};
    std::unique_ptr<TStringList> commonSections_;
    std::unique_ptr<TvStoredSkins> internalSkins_;
    std::unique_ptr<TvnAnimEffects> animEffects_;
    std::unique_ptr<TvnMenuSupport> menuSupport_;
    std::unique_ptr<TvSkinableMenus> skinableMenus_;
    std::unique_ptr<ThirdPartyList> thirdParty_;
    bool mainWindowHooked_ = false;
};

// The application's default manager: the first one created; none after it is destroyed.
extern TvSkinManager* DefaultManager;
// The running system's version and family, recorded at start-up.
extern OSVERSIONINFO OSVerInfo;
extern bool IsNT;
// The built-in form shadows (33 x 33, 32-bit), loaded at start-up, owned by the unit.
extern TPNGGraphic* ShdTemplateA;
extern TPNGGraphic* ShdTemplateI;
class TvAlphaImageList;
// The built-in glyph list (48 x 16, three 16 x 16 frames per image): the five RCDATA PNG resources
// named in vnGlyphsResNames (page, folder, calendar, ellipsis box, calculator), made at start-up.
extern TvAlphaImageList* vnResImgList;
extern const char* const vnGlyphsResNames[5];

// The unit's start-up (system version, shadow images, the glyph list, the "/vnver" switch) and
// shut-down.
void vSkinManagerInitialization();
void vSkinManagerFinalization();

// ---- Skin loading state shared by the unit's readers --------------------------------------------

// Set for good by the first editor data block: a folder wins over a packed file of the same name.
extern bool UnPackedFirst;
// A skin's options text, read once: a trimmed line "[name]" opens a section; "name=value" lines
// (both trimmed; a line without "=" has an empty value) belong to it; blank lines and lines
// starting with ";" are skipped, as is everything before the first section. Names keep their
// case; of two equal keys in a section the first counts; a repeated section continues the first.
class TvSkinOptions {
public:
    explicit TvSkinOptions(const TStrings& lines);
    // In file order.
    const std::vector<String>& Sections() const { return order_; }
    // The section's keys in file order, each once; empty for a missing section.
    const std::vector<String>& Keys(const String& section) const;
    bool Find(const String& section, const String& key, String& value) const;
    String ReadString(const String& section, const String& key, const String& defaultValue) const;

private:
    struct Section {
        std::vector<String> keys;
        std::vector<String> values;
        std::unordered_map<String, std::size_t> index;
    };
    const Section* section(const String& name) const;
    std::vector<String> order_;
    std::vector<Section> sections_;
    std::unordered_map<String, std::size_t> index_;
};

// The options text while a load runs.
extern std::unique_ptr<TvSkinOptions> SkinFile;
// The unpacked container of a packed file or stored skin while a load runs.
extern std::unique_ptr<TvnSkinConvertor> sc;
// The options text of an editor data block while it is applied.
extern std::unique_ptr<TStringList> vnMemSkinFile;

// The skin editor's data block: tag 0xA400, name, folder and options text, ANSI.
constexpr std::uint32_t kSkinEditorDataSize = 30646;
constexpr std::uint32_t kSkinEditorTag = 0xA400;
// Applies an editor data block (WM_COPYDATA with wParam 7) to the manager; a block shorter than
// its layout is ignored.
void ReceiveData(TMessage& message, TvSkinManager* manager);

// The switch of the framework's common dialogs follows the default manager.
void UpdateCommonDlgs(TvSkinManager* manager);
// The thumbnails of the taskbar (only with vn_ChangeThumbPreviews).
void UpdatePreview(HWND window, bool value);
// Copies the ThirdParty strings into ThirdLists (filling empty ones with the defaults, or all of
// them with `overwrite`) and back.
void LoadThirdNames(TvSkinManager* manager, bool overwrite);
void UpdateThirdNames(TvSkinManager* manager);

// ---- Colour changes (vSkinManagerColors.cpp) ----
// Hue shift by `amount` degrees of the master bitmap, the images' own bitmaps and every section
// colour; title icons kept when BIKEEPHUE asks for it.
void ChangeSkinHue(TvSkinManager* manager, int amount);
// Saturation change by `amount` mod 101 percent.
void ChangeSkinSaturation(TvSkinManager* manager, int amount);
// Brightness change of the bitmaps and the sections' own colours (not their states).
void ChangeSkinBrightness(TvSkinManager* manager, int amount);
// Replaces or adds one image or texture of the loaded skin from a file; true when changed.
bool ChangeImageInSkin(const String& skinSection, const String& propName, const String& fileName,
                       TvSkinManager* manager);

// The parents followed from a section at most (PARENTCLASS): a longer chain, which no skin
// writes, ends there.
constexpr int SkinMaxParentDepth = 64;

// The division the skin's geometry needs: 0 for a divisor of 0 or less, so that no value read
// from a skin can divide by zero.
constexpr int SkinDiv(int value, int divisor) { return divisor > 0 ? value / divisor : 0; }
