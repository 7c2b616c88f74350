#pragma once
// Glyph buttons of the class library: TBitBtn, an owner-drawn native push button with a glyph
// beside its caption, and TSpeedButton, a windowless button painted on its parent that can stay
// down and work in groups.
//
// A glyph bitmap holds NumGlyphs images side by side: up, disabled, clicked and down; its
// bottom-left pixel is the transparent colour.
//
// Threads: the user-interface thread.

#include "platform/vcl/StdCtrls.h"

// Where a button's glyph sits relative to its caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// The look of a glyph button: up, disabled, pressed while the mouse holds it, or staying down.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
using TNumGlyphs = int;

// Places glyph and caption in `client` (moved by `offset`). Margin is the space from the edge to
// the glyph, -1 to centre the pair; Spacing the space between them, -1 to spread them evenly.
// `textBounds` receives the caption's rectangle; the caption is measured with the canvas's font.
void CalcButtonLayout(TCanvas* canvas, const TRect& client, const TPoint& offset, const String& caption,
                      TButtonLayout layout, int margin, int spacing, const TSize& glyphSize, TPoint& glyphPos,
                      TRect& textBounds);

// Draws image `state` (0 up, 1 disabled, 2 clicked, 3 down) of a glyph with `numGlyphs` images, the
// bottom-left pixel's colour left out; a missing disabled image is drawn as an embossed shape.
void DrawButtonGlyph(TCanvas* canvas, TBitmap* glyph, int numGlyphs, TButtonState state, const TPoint& at);

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// An owner-drawn push button ("BUTTON" with BS_OWNERDRAW): the classic raised face, the glyph and
// the caption laid out by CalcButtonLayout, the default frame while Active. Kind gives the
// standard caption, modal result and Default/Cancel of common buttons.
class TBitBtn : public TCustomButton {
public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;
    TBitmap* Glyph() { return glyph_; }
    void SetGlyph(TBitmap* value);
    TNumGlyphs NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(TNumGlyphs value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return margin_; }
    void SetMargin(int value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int value);
    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind value);
    // bkClose closes the button's form; others click as push buttons do.
    void Click() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void SetButtonStyle(bool isDefault) override;
    void CNDrawItem(TMessage& message) override;
    void CNMeasureItem(TMessage& message) override;
    // Paints the whole face for an owner-draw request.
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    void Dispatch(TMessage& message) override;

private:
    void glyphChanged(TObject*);

    TBitmap* glyph_;
    TNumGlyphs numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    TBitBtnKind kind_ = bkCustom;
    bool isFocused_ = false;
};

// A windowless button: pressed while the mouse holds it, clicked when released over it. With a
// GroupIndex it stays Down until another button of the group (same parent, same GroupIndex) goes
// down, or until clicked again when AllowAllUp. Flat buttons show a frame only under the mouse.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    TBitmap* Glyph() { return glyph_; }
    void SetGlyph(TBitmap* value);
    TNumGlyphs NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(TNumGlyphs value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return margin_; }
    void SetMargin(int value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    // Whether the mouse is over the button.
    bool MouseInControl() const { return mouseInControl_; }
    // The look the button paints now: up, disabled, held by the mouse, or staying down.
    TButtonState ButtonState() const { return FState; }
    void Click() override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

    TButtonState FState = bsUp;
    bool FDragging = false;

private:
    void glyphChanged(TObject*);
    // Tells the other buttons of the group that this one went down.
    void updateExclusive();

    bool allowAllUp_ = false;
    int groupIndex_ = 0;
    bool down_ = false;
    bool flat_ = false;
    TBitmap* glyph_;
    TNumGlyphs numGlyphs_ = 1;
    TButtonLayout layout_ = blGlyphLeft;
    int margin_ = -1;
    int spacing_ = 4;
    bool transparent_ = true;
    bool mouseInControl_ = false;
};
