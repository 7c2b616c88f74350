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
#include "platform/win/WinUser.h"
#include "skin/engine/vStyleSimply.h"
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
    // The image of the section and key, searching the chain of parent sections.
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
};

// The application's default manager: the first one created; none after it is destroyed.
extern TvSkinManager* DefaultManager;
// The running system's version and family, recorded at start-up.
extern OSVERSIONINFO OSVerInfo;
extern bool IsNT;
// The built-in form shadows (33 x 33, 32-bit), loaded at start-up, owned by the unit.
extern TPNGGraphic* ShdTemplateA;
extern TPNGGraphic* ShdTemplateI;

// The unit's start-up (system version, shadow images, the "/vnver" switch) and shut-down.
void vSkinManagerInitialization();
void vSkinManagerFinalization();
