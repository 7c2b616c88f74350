#pragma once
// The indexes of a loaded skin that painting reads most often, kept by the skin manager so that
// no paint looks a section or image up by name.
//
// Threads: the user-interface thread.

#include <cstdint>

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
