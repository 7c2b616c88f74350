#pragma once
// Skinned labels: windowless labels that follow the default skin manager directly (they own no
// common skin data). TvCustomLabel and TvLabel take their text colour from the skin section they
// sit on and may paint a section behind the text; TvWebLabel is a link that opens its address
// with the shell and changes its font under the mouse; TvEditLabel is the caption a bound label
// puts beside an edit; TvStickyLabel keeps itself beside another control; TvLabelFX draws its
// text over a blurred shadow. Without an active default manager they paint as the host label
// (TvLabelFX still draws its shadow).
//
// Threads: the user-interface thread.

#include <cstdint>
#include <vector>

#include "platform/vcl/StdCtrls.h"
#include "skin/engine/vConst.h"

class TvBoundLabel;

// The background behind a control: its parent's answer to a background request.
TCacheInfo GetParentCache(TControl* control);

// Set while a label takes its current font inside Paint, and while one handles a font change.
extern bool LabelPainting;
extern bool LabelFontChanging;

class TvCustomLabel : public TCustomLabel {
public:
    explicit TvCustomLabel(TComponent* owner);

    const String& SkinSection() const { return skinSection_; }
    void SetSkinSection(const String& value);
    // The index of SkinSection while painting, -1 otherwise.
    int SectionIndex = -1;

    virtual TFont* GetCurrentFont();
    void WndProc(TMessage& message) override;

protected:
    void Paint() override;
    void DoDrawText(TRect& rect, UINT flags) override;
    bool destroying() const { return ComponentState().Contains(csDestroying); }

private:
    String skinSection_;
};

class TvLabel : public TvCustomLabel {
public:
    explicit TvLabel(TComponent* owner);
    bool UseSkinColor = true;
    TFont* GetCurrentFont() override;
    void WndProc(TMessage& message) override;

protected:
    // At design time on a frame the label keeps its own colours.
    bool onDesignedFrame() const;
};

// The label a bound label creates; freeing it tells the bound label that it is gone.
class TvEditLabel : public TvLabel {
public:
    TvEditLabel(TComponent* owner, TvBoundLabel* boundLabel);
    void BeforeDestruction() override;
    TvBoundLabel* BoundLabel;
};

class TvWebLabel : public TvLabel {
public:
    explicit TvWebLabel(TComponent* owner);
    ~TvWebLabel() override;

    // The published Font: what the label shows when the mouse is not over it.
    TFont* NormalFont() const { return normalFont_; }
    void SetNormalFont(TFont* value);
    TFont* HoverFont() const { return hoverFont_; }
    void SetHoverFont(TFont* value) { hoverFont_->Assign(value); }
    String URL;
    // The show command the shell is given (soHide ... soDefault are SW_HIDE ... SW_SHOWDEFAULT).
    TvWindowShowMode ShowMode = soDefault;
    bool Hovered() const { return hovered_; }

    TFont* GetCurrentFont() override;
    void WndProc(TMessage& message) override;

protected:
    void Loaded() override;

private:
    TFont* normalFont_;
    TFont* hoverFont_;
    bool hovered_ = false;
};

enum TAlignTo { altLeft, altTop, altBottom, altRight };

class TvStickyLabel : public TvLabel {
public:
    explicit TvStickyLabel(TComponent* owner);
    void BeforeDestruction() override;

    TControl* AttachTo() const { return attachTo_; }
    void SetAttachTo(TControl* value);
    TAlignTo AlignTo() const { return alignTo_; }
    void SetAlignTo(TAlignTo value);
    int Gap() const { return gap_; }
    void SetGap(int value);
    void WndProc(TMessage& message) override;
    // Places the label beside the control (moveLabel), or the control beside the label.
    void Adjust(bool moveLabel);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void NewWinProc(TMessage& message);

    TControl* attachTo_ = nullptr;
    TAlignTo alignTo_ = altLeft;
    int gap_ = 2;
    TWndMethod oldWindowProc_;
    bool adjusting_ = false;
};

class TvLabelFX;

enum TvShadowMode { smNone, smCustom, smSkin1 };

class TvShadow : public TPersistent {
public:
    TvShadow(TComponent* owner, TvLabelFX* label);
    int BlurCount() const { return blurCount_; }
    void SetBlurCount(int value);
    int Distance() const { return distance_; }
    void SetDistance(int value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TvShadowMode Mode() const { return mode_; }
    void SetMode(TvShadowMode value);
    std::uint8_t AlphaValue() const { return alphaValue_; }
    void SetAlphaValue(std::uint8_t value);
    void UpdateRGB();

    int ShadowR = 0, ShadowG = 0, ShadowB = 0;

private:
    int blurCount_ = 4;
    int distance_ = 1;
    TColor color_ = clBlack;
    TvLabelFX* fxLabel_;
    TvShadowMode mode_ = smSkin1;
    std::uint8_t alphaValue_ = 255;
};

enum TvKindType { ktStandard, ktCustom, ktSkin };

class TvKind : public TPersistent {
public:
    explicit TvKind(TControl* control) : control_(control) {}
    TvKindType KindType() const { return kindType_; }
    void SetKindType(TvKindType value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);

private:
    TControl* control_;
    TvKindType kindType_ = ktSkin;
    TColor color_ = clWhite;
};

// One in-place blur pass over a (w2 x h2) byte buffer whose outer cells stay 0: each interior
// cell, row by row from the top and left to right, becomes the sum of its four neighbours
// shifted right by 2, so that cells already done feed their right and lower neighbours.
void BlurShadowPass(std::vector<std::uint8_t>& buffer, int w2, int h2);

class TvLabelFX : public TvCustomLabel {
public:
    explicit TvLabelFX(TComponent* owner);
    ~TvLabelFX() override;

    TvShadow* Shadow() const { return shadow_; }
    TvKind* Kind() const { return kind_; }
    int ShadowLeftTop = 0;
    int ShadowRightBottom = 0;
    int LastShift = -777;

    TColor CurrentFontColor();
    struct ShadowData {
        TColor color;
        int blur;
        int offset;
        std::uint8_t alpha;
    };
    ShadowData CurrentShadowData() const;
    void UpdatePosition();
    void WndProc(TMessage& message) override;

protected:
    void DoDrawText(TRect& rect, UINT flags) override;

private:
    TBitmap* shadowBitmap_;
    std::vector<std::uint8_t> blurBuffer_;
    TvShadow* shadow_;
    TvKind* kind_;
};
