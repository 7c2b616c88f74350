/*
 * Answers lookups of a loaded skin's sections, images and textures by name, and keeps the most
 * used results as plain indexes. Callers start from GetSkinIndex, and the parent-aware lookups
 * then climb from a section to its parents until one has the key. After the arrays change,
 * InitConstantIndexes has to run: it fills ConstData, then lets InitMaskIndexes fill the sections
 * and CheckShadows rebuild the form shadows, both of which read ConstData. Indexes are positions
 * in the arrays, so they hold only until those arrays change, and -1 stands for nothing found. The
 * rest moves the hot state between windows and graphic controls and loads the shared shadow and
 * glyph resources.
 */
#include "skin/engine/vSkinManager.h"

#include <algorithm>
#include <unordered_map>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/Resources.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vnAlphaImageList.h"
#include "skin/graphics/vnPNG.h"

TvSkinManager* DefaultManager = nullptr;
OSVERSIONINFO OSVerInfo;
bool IsNT = false;
// The shadow templates serve as the fallback in CheckShadows for a skin whose ExBorder index is
// not valid.
TPNGGraphic* ShdTemplateA = nullptr;
TvAlphaImageList* vnResImgList = nullptr;
const char* const vnGlyphsResNames[5] = {"SF", "SR", "SD", "SE", "SC"};
TPNGGraphic* ShdTemplateI = nullptr;

namespace {

constexpr const char* kVersion = "8.10";

}  // namespace

// ---- TvnSkinEffects ----

bool TvnSkinEffects::GetAllowGlowing() const {
    // x64woAero overrules everything else, design time included. Without it, glowing needs the
    // stored AllowGlowing and either layered windows or a manager being designed.
    return AllowGlowing && (vnLayered() || InState(Manager, csDesigning)) && !x64woAero;
}

// ---- Construction ----

TvSkinManager::TvSkinManager(TComponent* owner)
    : TComponent(owner),
      effects_(std::make_unique<TvnSkinEffects>(this)),
      skinData_(std::make_unique<TvSkinData>()),
      masterBitmap_(std::make_unique<TBitmap>()),
      shadowTemplateActive_(std::make_unique<TBitmap>()),
      shadowTemplateInactive_(std::make_unique<TBitmap>()) {
    masterBitmap_->SetPixelFormat(pf32bit);
    // Only the first manager takes the place. A second one created while the first lives leaves
    // DefaultManager alone and does not inherit it when the first is destroyed.
    if (!DefaultManager) DefaultManager = this;
    // Called last, so that it finds the members built, the master bitmap set to 32 bits and
    // DefaultManager already decided.
    constructComponent();
}

TvSkinManager::~TvSkinManager() {
    destroyComponent();
    // The image and texture entries hold raw bitmap pointers, which these two calls delete.
    // FreeBitmaps also resizes masterBitmap_, so it must run here, while the members still exist.
    FreeJpegs();
    FreeBitmaps();
    // The application stays without a default manager until another one is created.
    if (DefaultManager == this) DefaultManager = nullptr;
}

bool TvSkinManager::GetExtendedBorders() const { return extendedBorders_ && vnLayered(); }

String TvSkinManager::GetSkinInfo() const {
    if (!skinData_ || !skinData_->SkinActive) return "N/A";
    // A copy is changed, not the global FormatSettings, so the rest of the program keeps its own
    // separator. A version of 8.5 reads "8.5" even where the system writes "8,5".
    TFormatSettings settings = FormatSettings;
    settings.DecimalSeparator = '.';
    return FloatToStr(skinData_->SkinVersion, settings);
}

String TvSkinManager::GetVersion() { return kVersion; }

// ---- Lookups ----

bool TvSkinManager::IsValidSkinIndex(int index) const {
    // The sign is tested before the size, so the -1 of a failed GetSkinIndex is refused and
    // callers can pass its result straight in.
    return skinData_ && index >= 0 && index < static_cast<int>(skinSections_.size());
}

bool TvSkinManager::IsValidImgIndex(int index) const {
    return index >= 0 && index < static_cast<int>(skinImages_.size());
}

int TvSkinManager::GetSkinIndex(const String& sectionName) const {
    if (sectionName.empty()) return -1;
    // A linear search in load order: when two sections share a name, the first one answers.
    // SectionImageTable keeps the same rule.
    for (std::size_t i = 0; i < skinSections_.size(); ++i)
        if (skinSections_[i].SectionName == sectionName) return static_cast<int>(i);
    return -1;
}

namespace {

// Walks a section and its chain of parents (PARENTCLASS), calling `find` with each section's name
// until it answers an index. A section that names itself ends the chain; so does a parent met a
// second time, which keeps a cycle of parents (A names B, B names A) from running for ever, and
// the parent SkinMaxParentDepth steps up.
template <typename Find>
int searchParentChain(const TvGeneralDataArray& sections, int sectionIndex, String sectionName,
                      const TvSkinManager& manager, Find find) {
    // Holds the names already searched. With A naming B and B naming A and no match, the walk
    // tries A, then B, then finds A in this list and answers -1.
    std::vector<String> visited;
    for (int depth = 0; sectionIndex >= 0 && !sectionName.empty(); ++depth) {
        // The section's own name is tried before its index is checked against the array, so the
        // nearest match wins and a parent is read only after a miss.
        const int found = find(sectionName);
        if (found >= 0) return found;
        // Depth counts the parents already followed. The section itself is depth 0, so with a
        // limit of 64 at most 65 names are tried: the section and 64 parents.
        if (sectionIndex >= static_cast<int>(sections.size()) || depth == SkinMaxParentDepth) return -1;
        visited.push_back(sectionName);
        const String& parent = sections[static_cast<std::size_t>(sectionIndex)].ParentSection;
        if (parent.empty() || parent == sectionName) return -1;
        if (std::find(visited.begin(), visited.end(), parent) != visited.end()) return -1;
        // A parent name without a section gives -1 here and ends the loop, so images filed under
        // such a name are not reached through the chain.
        sectionIndex = manager.GetSkinIndex(parent);
        sectionName = parent;
    }
    return -1;
}

// Both names must match exactly, including case, and the first accepted entry in array order wins
// over later duplicates. An entry that `accept` refuses does not stop the search.
template <typename Array, typename Accept>
int firstEntry(const Array& array, const String& sectionName, const String& keyName, Accept accept) {
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i].SectionName == sectionName && array[i].KeyName == keyName && accept(array[i]))
            return static_cast<int>(i);
    return -1;
}

}  // namespace

int TvSkinManager::lookupImage(int sectionIndex, const String& sectionName, const String& keyName,
                               bool texturesOnly) const {
    return searchParentChain(skinSections_, sectionIndex, sectionName, *this, [&](const String& name) {
        // With texturesOnly, an image of another type under the right key is passed over and the
        // walk goes on to the parents. A section whose PATTERN is no texture can therefore still
        // take its parent's texture.
        return firstEntry(skinImages_, name, keyName,
                          [&](const TvMaskData& md) { return !texturesOnly || md.EntryType == itisaTexture; });
    });
}

int TvSkinManager::GetMaskIndex(int sectionIndex, const String& sectionName, const String& keyName) const {
    return lookupImage(sectionIndex, sectionName, keyName, false);
}

int TvSkinManager::GetMaskIndex(const String& sectionName, const String& keyName) const {
    if (sectionName.empty()) return -1;
    // Needs no section entry at all: an image is found by its own SectionName even when
    // skinSections_ has no such section, which the parent-aware overload cannot do.
    return firstEntry(skinImages_, sectionName, keyName, [](const TvMaskData&) { return true; });
}

int TvSkinManager::GetTextureIndex(int sectionIndex, const String& sectionName, const String& keyName) const {
    if (skinImages_.empty()) return -1;
    return lookupImage(sectionIndex, sectionName, keyName, true);
}

int TvSkinManager::GetPatternIndex(int sectionIndex, const String& sectionName, const String& keyName) const {
    if (skinTextures_.empty()) return -1;
    return searchParentChain(skinSections_, sectionIndex, sectionName, *this, [&](const String& name) {
        return firstEntry(skinTextures_, name, keyName, [](const TvPatternData&) { return true; });
    });
}

// ---- Border widths ----

int TvSkinManager::MaskWidthLeft(int imageIndex) {
    // The index is not checked here or in the three methods below, so callers test it with
    // IsValidImgIndex first. The widths fall back in order: LeftBorder 0 with BorderSize 4 gives
    // 4, and both at 0 give the image width.
    TvMaskData& md = skinImages_[static_cast<std::size_t>(imageIndex)];
    if (md.LeftBorder > 0) return md.LeftBorder;
    if (md.BorderSize > 0) return md.BorderSize;
    // The correction is stored in the entry, so later readers of FrameCount see 1 as well. This
    // write is why the method is not const like the other three.
    if (md.FrameCount == 0) md.FrameCount = 1;
    return WidthOfImage(md);
}

int TvSkinManager::MaskWidthRight(int imageIndex) const {
    const TvMaskData& md = skinImages_[static_cast<std::size_t>(imageIndex)];
    if (md.RightBorder > 0) return md.RightBorder;
    if (md.BorderSize > 0) return md.BorderSize;
    return WidthOfImage(md);
}

int TvSkinManager::MaskWidthTop(int imageIndex) const {
    const TvMaskData& md = skinImages_[static_cast<std::size_t>(imageIndex)];
    if (md.TopBorder > 0) return md.TopBorder;
    if (md.BorderSize > 0) return md.BorderSize;
    return HeightOfImage(md);
}

int TvSkinManager::MaskWidthBottom(int imageIndex) const {
    const TvMaskData& md = skinImages_[static_cast<std::size_t>(imageIndex)];
    if (md.BottomBorder > 0) return md.BottomBorder;
    if (md.BorderSize > 0) return md.BorderSize;
    return HeightOfImage(md);
}

// ---- Colours ----

const TvGeneralData* TvSkinManager::globalSection() const {
    // The cached index is checked against the array at each call, so a skin without GLOBALINFO, or
    // an emptied section list, gives nullptr and the colour getters use their defaults.
    const int global = ConstData.GlobalInfo;
    if (global < 0 || global >= static_cast<int>(skinSections_.size())) return nullptr;
    return &skinSections_[static_cast<std::size_t>(global)];
}

TColor TvSkinManager::GetGlobalColor() const {
    const TvGeneralData* global = globalSection();
    // clBtnFace names a system colour rather than an RGB value; ColorToRGB turns it into the
    // colour the system uses at present.
    return ColorToRGB(global ? global->Color : clBtnFace);
}

TColor TvSkinManager::GetGlobalFontColor() const {
    const TvGeneralData* global = globalSection();
    // 0xFF00FF, the answer without a global section, is the same value that the highlight getters
    // below treat as no colour.
    return global ? ColorToRGB(global->FontColor) : 0xFF00FF;
}

TColor TvSkinManager::GetActiveEditColor() const {
    const TvGeneralData* global = globalSection();
    // The background comes from the global section's HotColor, while GetActiveEditFontColor reads
    // the first state of the EDIT section.
    return ColorToRGB(global ? global->HotColor : clWindow);
}

TColor TvSkinManager::GetActiveEditFontColor() const {
    const int edit = GetSkinIndex("EDIT");
    if (IsValidSkinIndex(edit)) return ColorToRGB(skinSections_[static_cast<std::size_t>(edit)].Props[0].FontColor);
    return clWindowText;
}

TColor TvSkinManager::GetHighLightColor(bool active) const {
    TColor value = kColorNotSet;
    const int selection = GetSkinIndex("SELECTION");
    if (IsValidSkinIndex(selection)) {
        const TvGeneralData& s = skinSections_[static_cast<std::size_t>(selection)];
        // The second state is read only when the section has one. With a StateCount of 1, an
        // active request gets the colour of Props[0].
        value = active && s.StateCount > 1 ? s.Props[1].Color : s.Props[0].Color;
    }
    // SELECTION counts as silent when it is missing, unset or 0xFF00FF; then the hot colour of
    // MENUITEM is tried. White is refused from the menu item but accepted from SELECTION, and the
    // last resort is clHighlight.
    if (value == kColorNotSet || value == 0xFF00FF) {
        const int menuItem = GetSkinIndex("MENUITEM");
        if (!IsValidSkinIndex(menuItem)) return clHighlight;
        const TColor hot = skinSections_[static_cast<std::size_t>(menuItem)].HotColor;
        if (hot == 0xFF00FF || hot == 0xFFFFFF || hot == kColorNotSet) return clHighlight;
        value = hot;
    }
    return ColorToRGB(value);
}

TColor TvSkinManager::GetHighLightFontColor(bool active) const {
    const int selection = GetSkinIndex("SELECTION");
    if (IsValidSkinIndex(selection)) {
        const TvGeneralData& s = skinSections_[static_cast<std::size_t>(selection)];
        const TColor value = active && s.StateCount > 1 ? s.Props[1].FontColor : s.Props[0].FontColor;
        // A usable SELECTION colour ends the search. Otherwise the hot font colour of MENUITEM is
        // tried, and clHighlightText remains when that is unset or 0xFF00FF too.
        if (value != kColorNotSet && value != 0xFF00FF) return value;
    }
    const int menuItem = GetSkinIndex("MENUITEM");
    if (IsValidSkinIndex(menuItem)) {
        const TColor hot = skinSections_[static_cast<std::size_t>(menuItem)].HotFontColor;
        if (hot != kColorNotSet && hot != 0xFF00FF) return ColorToRGB(hot);
    }
    return clHighlightText;
}

void TvSkinManager::GetSkinSections(TStrings* list) const {
    if (!list) return;
    // Cleared before the test for an active skin, so a list filled from an earlier skin does not
    // keep its names.
    list->Clear();
    if (!skinData_ || !skinData_->SkinActive) return;
    for (const TvGeneralData& section : skinSections_) list->Add(section.SectionName);
}

// ---- Index cache ----

void TvSkinManager::InitConstantIndexes() {
    TvnSkinIndexCache& c = ConstData;
    auto section = [this](const char* name) { return GetSkinIndex(name); };
    // The parent-aware image lookup with the section's own index.
    auto image = [this](int sectionIndex, const char* sectionName, const char* key) {
        return GetMaskIndex(sectionIndex, sectionName, key);
    };
    // Narrows to the 16-bit fields of the cache. The -1 for nothing found passes unchanged; an
    // index has to stay below 32768 to survive.
    auto i16 = [](int value) { return static_cast<std::int16_t>(value); };

    // Found first because the lookups below branch on it, InitMaskIndexes skips this section by
    // it, and the colour getters read the section through it.
    c.GlobalInfo = i16(section("GLOBALINFO"));
    const int g = c.GlobalInfo;
    // Runs in step with checkKeys: the entry at a position receives the image of the key at the
    // same position, so both lists must be extended or reordered together.
    std::int16_t* checkGlyphs[] = {&c.CheckBoxChecked,      &c.CheckBoxUnChecked,      &c.CheckBoxGrayed,
                                   &c.RadioButtonChecked,   &c.RadioButtonUnChecked,   &c.RadioButtonGrayed,
                                   &c.SmallCheckBoxChecked, &c.SmallCheckBoxUnChecked, &c.SmallCheckBoxGrayed};
    const char* checkKeys[] = {"BOXCHECKED",    "BOXUNCHECKED",   "BOXGRAYED",   "RADIOCHECKED", "RADIOUNCHECKED",
                               "RADIOGRAYED",   "SMALLCHECKED",   "SMALLUNCHECKED", "SMALLGRAYED"};
    if (g < 0) {
        c.ExBorder = -1;
        for (std::int16_t* entry : checkGlyphs) *entry = -1;
        c.GripRightBottom = c.GripHorizontal = c.GripVertical = -1;
    } else {
        c.ExBorder = i16(image(g, "GLOBALINFO", "EXBORDER"));
        for (std::size_t i = 0; i < std::size(checkGlyphs); ++i) *checkGlyphs[i] = i16(image(g, "GLOBALINFO", checkKeys[i]));
        c.GripRightBottom = image(g, "GLOBALINFO", "GRIPIMAGE");
        c.GripHorizontal = image(g, "GLOBALINFO", "GRIPHORZ");
        c.GripVertical = image(g, "GLOBALINFO", "GRIPVERT");
    }

    c.ComboBtn = section("COMBOBTN");
    // This lookup and the COMBOBOX glyph below ignore parents, so a BORDERSMASK held only by a
    // parent of COMBOBTN gives -1. The two patterns between them do follow parents, and take
    // textures only.
    c.MaskComboBtn = GetMaskIndex("COMBOBTN", "BORDERSMASK");
    c.PatternComboBtn = GetTextureIndex(c.ComboBtn, "COMBOBTN", "PATTERN");
    c.HotPatternComboBtn = GetTextureIndex(c.ComboBtn, "COMBOBTN", "HOTPATTERN");
    c.ComboGlyph = GetMaskIndex("COMBOBOX", "GLYPHMASK");

    // Ties each name to its two cache fields by position; the scroll button and scroll bar arrays
    // below work the same way.
    struct Four {
        const char* names[4];
        std::int16_t* sections[4];
        std::int16_t* masks[4];
    };
    const Four tabs{{"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"},
                    {&c.TabTop, &c.TabBottom, &c.TabLeft, &c.TabRight},
                    {&c.MaskTabTop, &c.MaskTabBottom, &c.MaskTabLeft, &c.MaskTabRight}};
    for (int i = 0; i < 4; ++i) {
        *tabs.sections[i] = i16(section(tabs.names[i]));
        *tabs.masks[i] = i16(image(*tabs.sections[i], tabs.names[i], "BORDERSMASK"));
    }

    const char* buttons[] = {"SCROLLBTNTOP", "SCROLLBTNBOTTOM", "SCROLLBTNLEFT", "SCROLLBTNRIGHT"};
    std::int16_t* buttonSections[] = {&c.ScrollBtnTop, &c.ScrollBtnBottom, &c.ScrollBtnLeft, &c.ScrollBtnRight};
    std::int16_t* buttonMasks[] = {&c.MaskScrollBtnTop, &c.MaskScrollBtnBottom, &c.MaskScrollBtnLeft,
                                   &c.MaskScrollBtnRight};
    std::int16_t* buttonArrows[] = {&c.MaskArrowTop, &c.MaskArrowBottom, &c.MaskArrowLeft, &c.MaskArrowRight};
    std::int16_t* buttonPatterns[] = {&c.PatternScrollBtnTop, &c.PatternScrollBtnBottom, &c.PatternScrollBtnLeft,
                                      &c.PatternScrollBtnRight};
    std::int16_t* buttonHotPatterns[] = {&c.HotPatternScrollBtnTop, &c.HotPatternScrollBtnBottom,
                                         &c.HotPatternScrollBtnLeft, &c.HotPatternScrollBtnRight};
    for (int i = 0; i < 4; ++i) {
        const int s = section(buttons[i]);
        *buttonSections[i] = i16(s);
        *buttonMasks[i] = i16(image(s, buttons[i], "BORDERSMASK"));
        *buttonArrows[i] = i16(s < 0 ? -1 : image(s, buttons[i], "GLYPHMASK"));
    }
    c.ScrollSliderV = i16(section("SCROLLSLIDERV"));
    c.ScrollSliderH = i16(section("SCROLLSLIDERH"));
    c.MaskSliderV = i16(image(c.ScrollSliderV, "SCROLLSLIDERV", "BORDERSMASK"));
    c.MaskSliderH = i16(image(c.ScrollSliderH, "SCROLLSLIDERH", "BORDERSMASK"));
    c.MaskSliderGlyphV = i16(c.ScrollSliderV < 0 ? -1 : image(c.ScrollSliderV, "SCROLLSLIDERV", "GLYPHMASK"));
    c.MaskSliderGlyphH = i16(c.ScrollSliderH < 0 ? -1 : image(c.ScrollSliderH, "SCROLLSLIDERH", "GLYPHMASK"));
    // These patterns go through `image` and so accept any entry type, whereas the sections' own
    // texture indexes, set in InitMaskIndexes, come from texture entries only.
    for (int i = 0; i < 4; ++i) {
        *buttonPatterns[i] = i16(image(*buttonSections[i], buttons[i], "PATTERN"));
        *buttonHotPatterns[i] = i16(image(*buttonSections[i], buttons[i], "HOTPATTERN"));
    }
    c.PatternSliderH = i16(image(c.ScrollSliderH, "SCROLLSLIDERH", "PATTERN"));
    c.HotPatternSliderH = i16(image(c.ScrollSliderH, "SCROLLSLIDERH", "HOTPATTERN"));
    c.PatternSliderV = i16(image(c.ScrollSliderV, "SCROLLSLIDERV", "PATTERN"));
    c.HotPatternSliderV = i16(image(c.ScrollSliderV, "SCROLLSLIDERV", "HOTPATTERN"));

    if (g < 0) {
        for (std::int16_t* entry : {&c.MaskCloseBtn, &c.MaskCloseAloneBtn, &c.MaskMaxBtn, &c.MaskNormBtn,
                                    &c.MaskMinBtn, &c.MaskHelpBtn, &c.MaskCloseSmall, &c.MaskMaxSmall,
                                    &c.MaskNormSmall, &c.MaskMinSmall, &c.MaskHelpSmall})
            *entry = -1;
    } else {
        c.MaskCloseBtn = i16(image(g, "GLOBALINFO", "BICONCLOSE"));
        c.MaskCloseAloneBtn = i16(image(g, "GLOBALINFO", "BICLOSEALONE"));
        c.MaskMaxBtn = i16(image(g, "GLOBALINFO", "BICONMAX"));
        c.MaskNormBtn = i16(image(g, "GLOBALINFO", "BICONNORM"));
        c.MaskMinBtn = i16(image(g, "GLOBALINFO", "BICONMIN"));
        c.MaskHelpBtn = i16(image(g, "GLOBALINFO", "BICONHELP"));
        c.MaskCloseSmall = i16(image(g, "GLOBALINFO", "SICONCLOSE"));
        c.MaskMaxSmall = i16(image(g, "GLOBALINFO", "SICONMAX"));
        c.MaskNormSmall = i16(image(g, "GLOBALINFO", "SICONNORM"));
        c.MaskMinSmall = i16(image(g, "GLOBALINFO", "SICONMIN"));
        c.MaskHelpSmall = i16(image(g, "GLOBALINFO", "SICONHELP"));
    }

    const char* bars[] = {"SCROLLBAR1H", "SCROLLBAR1V", "SCROLLBAR2H", "SCROLLBAR2V"};
    std::int16_t* barSections[] = {&c.ScrollBar1H, &c.ScrollBar1V, &c.ScrollBar2H, &c.ScrollBar2V};
    std::int16_t* barMasks[] = {&c.MaskScrollBar1H, &c.MaskScrollBar1V, &c.MaskScrollBar2H, &c.MaskScrollBar2V};
    std::int16_t* barPatterns[] = {&c.PatternScrollBar1H, &c.PatternScrollBar1V, &c.PatternScrollBar2H,
                                   &c.PatternScrollBar2V};
    std::int16_t* barHotPatterns[] = {&c.HotPatternScrollBar1H, &c.HotPatternScrollBar1V, &c.HotPatternScrollBar2H,
                                      &c.HotPatternScrollBar2V};
    for (int i = 0; i < 4; ++i) {
        const int s = section(bars[i]);
        *barSections[i] = i16(s);
        *barMasks[i] = i16(image(s, bars[i], "BORDERSMASK"));
        *barPatterns[i] = i16(image(s, bars[i], "PATTERN"));
        *barHotPatterns[i] = i16(image(s, bars[i], "HOTPATTERN"));
    }

    c.WebBtn = section("WEBBUTTON");

    // Must follow the cache: InitMaskIndexes compares against GlobalInfo, and CheckShadows draws
    // from ExBorder.
    InitMaskIndexes();
    CheckShadows();
}

namespace {

// The parent-aware lookups of every section at once, with what GetMaskIndex and GetTextureIndex
// find one by one: each section's parent and each section's own images are found once, so that
// the pass costs the sections times the length of their chains, not that times the number of
// sections and images.
class SectionImageTable {
public:
    // Reads the images only while it is built, but keeps a reference to the sections, so that
    // array must not be resized while the table lives. Changing the sections' index fields, as
    // InitMaskIndexes does, is harmless to it.
    SectionImageTable(const TvGeneralDataArray& sections, const TvMaskArray& images)
        : sections_(sections), canonical_(sections.size()), parent_(sections.size(), -1), visited_(sections.size(), 0) {
        // Maps each name to its first section. For sections named A, B, A the second A finds the
        // entry already there, and canonical_ becomes 0, 1, 0.
        std::unordered_map<String, int> first;
        for (std::size_t i = 0; i < sections.size(); ++i)
            canonical_[i] = first.try_emplace(sections[i].SectionName, static_cast<int>(i)).first->second;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const String& parent = sections[i].ParentSection;
            if (parent.empty() || parent == sections[i].SectionName) continue;
            // A parent that names no section leaves -1, which ends the chain just as a failed
            // GetSkinIndex does in searchParentChain.
            if (const auto at = first.find(parent); at != first.end()) parent_[i] = at->second;
        }
        for (Key& key : keys_) key.own.assign(sections.size(), -1);
        for (std::size_t i = 0; i < images.size(); ++i) {
            const auto section = first.find(images[i].SectionName);
            if (section == first.end()) continue;
            for (Key& key : keys_) {
                if (images[i].KeyName != key.name || (key.texturesOnly && images[i].EntryType != itisaTexture)) continue;
                int& own = key.own[static_cast<std::size_t>(section->second)];
                // Only an empty slot is filled, so the first matching image keeps its place, as in
                // firstEntry.
                if (own < 0) own = static_cast<int>(i);
            }
        }
    }

    // The values index keys_, so both must stay in the same order and of the same length.
    enum KeyIndex { BordersMask, TopLeft, TopRight, BottomLeft, BottomRight, Pattern, HotPattern };

    // The image of `key` of the section or its nearest parent that has one; -1 when none.
    int find(std::size_t section, KeyIndex key) {
        if (sections_[section].SectionName.empty()) return -1;
        const std::vector<int>& own = keys_[key].own;
        // A new stamp makes all marks of earlier calls stale at once, so visited_ need not be
        // cleared for each search.
        ++stamp_;
        int at = static_cast<int>(section);
        for (int depth = 0;; ++depth) {
            // Images are looked up under the first section of the name, but the parent comes from
            // the section itself. Two sections with one name thus share images and may still climb
            // to different parents.
            const auto c = static_cast<std::size_t>(canonical_[static_cast<std::size_t>(at)]);
            if (own[c] >= 0) return own[c];
            visited_[c] = stamp_;
            const int parent = parent_[static_cast<std::size_t>(at)];
            // The limit and the cycle test match searchParentChain. If A and B name each other and
            // neither has the key, A and then B are marked, and B's parent A already carries the
            // stamp, so the answer is -1.
            if (parent < 0 || depth == SkinMaxParentDepth || visited_[static_cast<std::size_t>(parent)] == stamp_)
                return -1;
            at = parent;
        }
    }

private:
    struct Key {
        const char* name;
        bool texturesOnly;
        std::vector<int> own;  // by the first section of each name
    };
    const TvGeneralDataArray& sections_;
    std::vector<int> canonical_;  // the first section of the same name
    std::vector<int> parent_;     // the first section named PARENTCLASS, -1 when none
    std::vector<unsigned> visited_;
    // Starts equal to the zeros in visited_, but find raises it before use, so nothing counts as
    // visited at the first search.
    unsigned stamp_ = 0;
    Key keys_[7] = {{"BORDERSMASK", false, {}}, {"IMGTOPLEFT", false, {}}, {"IMGTOPRIGHT", false, {}},
                    {"IMGBTMLEFT", false, {}},  {"IMGBTMRIGHT", false, {}}, {"PATTERN", true, {}},
                    {"HOTPATTERN", true, {}}};
};

}  // namespace

void TvSkinManager::InitMaskIndexes() {
    SectionImageTable table(skinSections_, skinImages_);
    for (std::size_t i = 0; i < skinSections_.size(); ++i) {
        // The global section keeps the index values it already has; its images are reached through
        // ConstData instead.
        if (static_cast<int>(i) == ConstData.GlobalInfo) continue;
        TvGeneralData& s = skinSections_[i];
        s.BorderIndex = table.find(i, SectionImageTable::BordersMask);
        s.ImgTopLeft = table.find(i, SectionImageTable::TopLeft);
        s.ImgTopRight = table.find(i, SectionImageTable::TopRight);
        s.ImgBottomLeft = table.find(i, SectionImageTable::BottomLeft);
        s.ImgBottomRight = table.find(i, SectionImageTable::BottomRight);
        s.TextureIndex = table.find(i, SectionImageTable::Pattern);
        // The first state shares the section's PATTERN texture. The second takes HOTPATTERN, and
        // only when StateCount says that state exists.
        s.Props[0].TextureIndex = s.TextureIndex;
        if (s.StateCount > 1) s.Props[1].TextureIndex = table.find(i, SectionImageTable::HotPattern);
    }
}

void TvSkinManager::CheckShadows() {
    // Without an active skin or effective extended borders only the margins are reset to zero; the
    // old templates stay as they were.
    if (!Active() || !GetExtendedBorders()) {
        FormShadowSize = TRect{};
        return;
    }
    shadowTemplateActive_ = std::make_unique<TBitmap>();
    shadowTemplateInactive_ = std::make_unique<TBitmap>();
    const int exBorder = ConstData.ExBorder;
    if (IsValidImgIndex(exBorder)) {
        const TvMaskData& md = skinImages_[static_cast<std::size_t>(exBorder)];
        // In BorderMode 0 the offset is taken off each border: a LeftBorder of 12 with an offset
        // of 5 leaves a margin of 7, and a border of 3 would give -2 and is raised to 0. In other
        // modes the offset itself is the margin on all four sides.
        const int offset = skinData_->FormOffset;
        const int w = WidthOfImage(md);
        const int h = HeightOfImage(md);
        // The shadow around a form reaches no further than the image it is drawn from, and never
        // into the form.
        auto across = [w](int margin) { return std::clamp(margin, 0, std::max(w, 0)); };
        // The inner maximum keeps the upper limit from falling below 0, since std::clamp is
        // undefined when its limits are reversed.
        auto along = [h](int margin) { return std::clamp(margin, 0, std::max(h, 0)); };
        if (skinData_->BorderMode == 0)
            FormShadowSize = TRect{across(md.LeftBorder - offset), along(md.TopBorder - offset),
                                   across(md.RightBorder - offset), along(md.BottomBorder - offset)};
        else
            FormShadowSize = TRect{across(offset), along(offset), across(offset), along(offset)};
        // An entry cut from the master bitmap is copied from its place there.
        TBitmap* source = md.ImageBitmap ? md.ImageBitmap : masterBitmap_.get();
        const TPoint origin = md.ImageBitmap ? TPoint{0, 0} : md.SrcRect.TopLeft();
        shadowTemplateInactive_ = CopyBmp32Part(source, origin.X, origin.Y, w, h);
        // The first frame is the inactive shadow and the second, one width to the right, the
        // active one. A picture with a single frame serves for both.
        shadowTemplateActive_ = md.FrameCount == 1 ? CopyBmp32Part(source, origin.X, origin.Y, w, h)
                                                   : CopyBmp32Part(source, origin.X + w, origin.Y, w, h);
    } else if (ShdTemplateA && ShdTemplateI) {
        // Assign copies the picture, so changes to the manager's templates do not reach the shared
        // built-in ones.
        shadowTemplateActive_->Assign(ShdTemplateA);
        shadowTemplateInactive_->Assign(ShdTemplateI);
        FormShadowSize = TRect{9, 9, 9, 9};
    }
    if (skinData_->SkinVersion < 7.6) {
        UpdateTransPixels(shadowTemplateActive_.get());
        UpdateTransPixels(shadowTemplateInactive_.get());
    }
}

void TvSkinManager::FreeBitmaps() {
    while (!skinImages_.empty()) {
        // An entry that lies in the master bitmap has no bitmap of its own, and deleting its null
        // pointer does nothing. Each entry leaves the array right after its delete, so no dangling
        // pointer remains there.
        delete skinImages_.back().ImageBitmap;
        skinImages_.pop_back();
    }
    // Only the pixels go. The bitmap object stays, so a pointer taken from MasterBitmap() remains
    // valid.
    masterBitmap_->SetSize(0, 0);
}

void TvSkinManager::FreeJpegs() {
    while (!skinTextures_.empty()) {
        delete skinTextures_.back().Image;
        skinTextures_.pop_back();
    }
}

// ---- The hot control ----

void TvSkinManager::SetActiveControl(HWND window) {
    if (window == ActiveControl) return;
    // The graphic control has to give up the hot state first. It may refuse because the mouse is
    // still inside it, and then the whole change is dropped and no window gets a message.
    if (ActiveControl && ActiveGraphControl) {
        SetActiveGraphControl(nullptr);
        if (ActiveGraphControl) return;
    }
    const HWND previous = ActiveControl;
    // Set before the messages go out, so a handler that asks for the same window again returns at
    // the first test instead of sending them twice.
    ActiveControl = window;
    const auto self = reinterpret_cast<LPARAM>(this);
    if (previous) SendAMessage(previous, SCMD_MOUSELEAVE, self);
    if (window) SendAMessage(window, SCMD_MOUSEENTER, self);
}

void TvSkinManager::SetActiveGraphControl(TControl* control) {
    if (control == ActiveGraphControl) return;
    // Only clearing asks the old control. Handing over to another graphic control replaces it
    // without this question. A control that answers 0 counts as not having the mouse.
    if (!control && ActiveGraphControl) {
        // A graphic control that still has the mouse stays hot.
        const auto* data = reinterpret_cast<const TvCommonData*>(
            ActiveGraphControl->Perform(SM_SKINCMD, SkinCommand(SCMD_GETCOMMONDATA), 0));
        if (data && data->MouseInside) return;
    }
    TControl* previous = ActiveGraphControl;
    ActiveGraphControl = control;
    // A graphic control and a window trade places here: the window handle is dropped without a
    // leave message, and only the previous graphic control is told.
    if (control) ActiveControl = nullptr;
    if (previous) previous->Perform(SM_SKINCMD, SkinCommand(SCMD_MOUSELEAVE), reinterpret_cast<LPARAM>(this));
}

// ---- The unit's start-up ----

namespace {

// Counts the start-up calls. The first one loads the resources and the matching last finalization
// frees them; with two starts, the first finalization only lowers the count to 1. A finalization
// at 0 does nothing.
int vSkinManagerInitCount = 0;

TPNGGraphic* loadShadow(const char* name) {
    TResourceStream stream(HInstance, name, RT_RCDATA);
    // Held by a unique_ptr so that the picture is freed if reading it throws. On success the
    // caller owns the returned pointer, and vSkinManagerFinalization deletes it.
    auto picture = std::make_unique<TPNGGraphic>();
    picture->LoadFromStream(&stream);
    UpdateTransPixels(picture.get());
    return picture.release();
}

}  // namespace

void vSkinManagerInitialization() {
    if (vSkinManagerInitCount++ != 0) return;
    OSVerInfo = OSVERSIONINFO{};
    // GetVersionExW fails unless the size is set beforehand. The structure is zeroed first, so a
    // failed call leaves IsNT false.
    OSVerInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    GetVersionExW(&OSVerInfo);
    IsNT = OSVerInfo.dwPlatformId == VER_PLATFORM_WIN32_NT;
    ShdTemplateA = loadShadow("vnSHDA");
    ShdTemplateI = loadShadow("vnSHDI");
    vnResImgList = NewObject<TvAlphaImageList>(nullptr);
    vnResImgList->SetWidth(48);
    vnResImgList->SetHeight(16);
    for (const char* name : vnGlyphsResNames) {
        TResourceStream stream(HInstance, name, RT_RCDATA);
        auto* item = static_cast<TvImgListItem*>(vnResImgList->Items().Add());
        item->ImageFormat = ifPNG;
        item->PixelFormat = pf32bit;
        // A count of 0 makes CopyFrom take the whole stream from its start.
        item->ImgData->CopyFrom(&stream, 0);
    }
    vnResImgList->GenerateStdList();
    // Starts at 1 because ParamStr(0) is the program's own path. The switch is matched in any
    // case, so "/VNVER" works too, and the break shows the message once even if it is given twice.
    for (int i = 1; i <= ParamCount(); ++i)
        if (AnsiLowerCase(ParamStr(i)) == "/vnver") {
            ShowMessage(String("Skinning library v") + kVersion);
            break;
        }
}

void vSkinManagerFinalization() {
    if (vSkinManagerInitCount == 0 || --vSkinManagerInitCount != 0) return;
    // Each global is set to nullptr after it is freed, so CheckShadows skips the missing templates
    // and a later initialization can build them again.
    delete ShdTemplateA;
    ShdTemplateA = nullptr;
    delete ShdTemplateI;
    ShdTemplateI = nullptr;
    vnResImgList->Free();
    vnResImgList = nullptr;
}
