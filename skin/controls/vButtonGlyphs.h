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

// The glyph and caption properties of the bitmap and speed buttons. A setter does nothing when
// the value is the same; otherwise it keeps the value and tells the button what kind of property
// changed, and the button repaints as its kind needs.
class TvGlyphProperties {
public:
    enum class Change {
        Look,           // alignments, the caption shown, the disabled glyph's look
        Picture,        // the glyph's picture: images, index, blend, grey
        TextAlignment,  // the caption's alignment
    };

    // `button` is told when the image list goes away.
    explicit TvGlyphProperties(TComponent* button);
    virtual ~TvGlyphProperties();
    TvGlyphProperties(const TvGlyphProperties&) = delete;
    TvGlyphProperties& operator=(const TvGlyphProperties&) = delete;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    int Blend() const { return blend_; }
    // Kept within 0..100.
    void SetBlend(int value);
    TvDisabledGlyphKind DisabledGlyphKind() const { return disabledGlyphKind_; }
    void SetDisabledGlyphKind(TvDisabledGlyphKind value);
    bool Grayed() const { return grayed_; }
    void SetGrayed(bool value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    TCustomImageList* Images() const { return images_; }
    // The button follows the list's changes through imageChangeLink_.
    void SetImages(TCustomImageList* value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value);
    bool DrawOverBorder() const { return drawOverBorder_; }
    void SetDrawOverBorder(bool value);
    int TextOffset() const { return textOffset_; }
    void SetTextOffset(int value);
    TAlignment TextAlignment() const { return textAlignment_; }
    void SetTextAlignment(TAlignment value);

protected:
    virtual void GlyphPropertyChanged(Change change) = 0;
    // From the button's Notification: the image list is gone.
    void ImagesRemoved(TComponent* component) {
        if (component == images_) images_ = nullptr;
    }

    TChangeLink* imageChangeLink_;
    TAlignment alignment_ = taCenter;
    int blend_ = 0;
    TvDisabledGlyphKind disabledGlyphKind_ = dgBlended;
    bool grayed_ = false;
    int imageIndex_ = -1;
    TCustomImageList* images_ = nullptr;
    bool showCaption_ = true;
    bool drawOverBorder_ = true;
    int textOffset_ = 0;
    TAlignment textAlignment_ = taCenter;

private:
    template <class T>
    void set(T& field, T value, Change change) {
        if (value == field) return;
        field = value;
        GlyphPropertyChanged(change);
    }

    TComponent* button_;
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
