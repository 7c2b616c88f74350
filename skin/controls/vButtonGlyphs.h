#pragma once
// The image drawing that the skinned buttons and tool bars share: a button's glyph from its host
// glyph bitmap or its image list, in its state, with its blend, grey and mirror settings; a tool
// button's image into the bitmap its bar composes; and the class names of windows the dialog hook
// leaves alone.
//
// Threads: the user-interface thread, inside a control's paint cycle or a tool bar's custom
// drawing. The unit's start-up and shut-down run once (a counter).

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

// The foreign control suite's hooks InitDevEx, CheckDevEx and RefreshDevEx are declared beside the
// broadcasts that call them, in vVclUtils.

// Window class names that the dialog hook never takes over (exact, case-sensitive); sorted, owned
// by the unit, "TApplication" and "TfcPopup" from start-up to shut-down.
extern TStringList* ThirdPartySkipForms;

// What DrawBtnGlyph reads from a button. The glyph buttons fill it from their properties:
//
//   value             TvButton           TvBitBtn              TvSpeedButton
//   SkinData          SkinData           SkinData              SkinData
//   Images            Images             Images                Images
//   Glyph             none               host Glyph            host Glyph
//   ImageIndex        GlyphIndex         ImageIndex            ImageIndex
//   GlyphRect         GlyphRect          ImgRect               ImgRect
//   NumGlyphs         1                  host NumGlyphs        host NumGlyphs
//   Enabled           Enabled            Enabled               Enabled
//   Blend             0                  Blend                 Blend
//   Down              CurrentState = 2   Down                  host Down
//   Grayed            false              Grayed                Grayed
//   State             CurrentState       CurrentState          CurrentState
//   DisabledKind      dgBlended          DisabledGlyphKind     DisabledGlyphKind
//   Reflected         Reflected          Reflected             Reflected
struct TvBtnGlyphInfo {
    TvCommonData* SkinData = nullptr;
    TCustomImageList* Images = nullptr;
    TBitmap* Glyph = nullptr;
    int ImageIndex = -1;
    TRect GlyphRect;
    int NumGlyphs = 1;
    bool Enabled = true;
    int Blend = 0;  // transparency in percent, normal state only
    bool Down = false;
    bool Grayed = false;
    int State = 0;  // 0 normal, 1 hot, 2 pressed, 3 as the control defines it
    TvDisabledGlyphKind DisabledKind = dgBlended;
    bool Reflected = false;
};

// Implemented by every control whose glyph DrawBtnGlyph draws (the push, bitmap and speed buttons
// and their descendants); other controls draw nothing.
class TvGlyphButton {
public:
    virtual ~TvGlyphButton() = default;
    virtual void GetBtnGlyphInfo(TvBtnGlyphInfo& info) = 0;
};

// The list's image count; 0 for none.
int GetImageCount(TCustomImageList* list);

// Draws the control's glyph on `canvas`; nil means the canvas of the control's skin cache.
void DrawBtnGlyph(TControl* control, TCanvas* canvas);

// Draws the tool button's image into `bitmap`, the button-sized picture being composed. The caller
// has checked that the bar has Images and that the button's ImageIndex lies in it; `stage` and
// `flags` are accepted as the custom-draw event gives them.
// The library's skinned tool bar passes its skin data: the bar's disabled list is used, the text
// height is measured on the skin cache, and a skinned bar copies a plain list's image itself.
void CopyToolBtnGlyph(TToolBar* bar, TvCommonData* barSkinData, TToolButton* button, TCustomDrawState state,
                      TCustomDrawStage stage, TTBCustomDrawFlags& flags, TBitmap* bitmap);
// A host tool bar skinned by the tool bar adapter.
void CopyToolBtnGlyph(TToolBar* bar, TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
                      TTBCustomDrawFlags& flags, TBitmap* bitmap);

// The unit's start-up (ThirdPartySkipForms) and shut-down; a second call of either does nothing.
void vButtonGlyphsInitialization();
void vButtonGlyphsFinalization();
