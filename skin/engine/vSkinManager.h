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
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vDefaults.h"
#include "skin/engine/vSkinIndexCache.h"
#include "skin/engine/vSkinLoading.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vSkinOptions.h"
#include "skin/engine/vSkinSettings.h"
#include "skin/engine/vStoredSkins.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vnSkinPack.h"
#include "skin/graphics/vMaskData.h"

class TPNGGraphic;
class TControl;
class TStrings;
class TvSkinManager;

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

// A skin section's colour that the skin leaves unset.
constexpr TColor kColorNotSet = static_cast<TColor>(-1);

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
