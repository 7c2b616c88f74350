#pragma once
// The skinned bitmap button: the host bitmap button (glyph, NumGlyphs, Layout, Margin, Spacing,
// Kind) with an image list as glyph source, glyph blending and greying, horizontal alignment of
// the glyph-and-caption block, a reflected glyph and an OnPaint hook on the finished picture. Its
// skinned painting, corner region, fading, mouse handling and window procedure are the push
// button's (TvButtonControl).
//
// Threads: the user-interface thread.

#include "skin/controls/vButton.h"

class TvBitBtn : public TvButtonControl<TBitBtn> {
public:
    explicit TvBitBtn(TComponent* owner);
    ~TvBitBtn() override;
    void GetBtnGlyphInfo(TvBtnGlyphInfo& info) override;

    TBmpPaintEvent OnPaint;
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
    void SetImages(TCustomImageList* value);
    bool ShowCaption() const { return showCaption_; }
    void SetShowCaption(bool value);
    bool DrawOverBorder() const { return drawOverBorder_; }
    void SetDrawOverBorder(bool value);
    int TextOffset() const { return textOffset_; }
    void SetTextOffset(int value);
    TAlignment TextAlignment() const { return textAlignment_; }
    void SetTextAlignment(TAlignment value);
    // On a change the button is repainted at once.
    void SetDown(bool value) override;
    // 0 for a negative Margin, else Margin + 3.
    int GenMargin() const { return Margin() < 0 ? 0 : Margin() + 3; }

    bool ImagesInUse() const;
    int GlyphWidth() const;
    int GlyphHeight() const;
    TSize TextRectSize();
    // Lays glyph and caption out (GlyphPos, TextBounds).
    void CalcLayout();
    TRect ImgRect();
    TPoint GlyphPos() const { return glyphPos_; }
    TRect TextBounds() const { return textBounds_; }

    void Invalidate() override;
    int CurrentState() override;

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void SetButtonStyle(bool isDefault) override;
    void ActionChange(TObject* sender, bool checkDefaults) override;
    void CNDrawItem(TMessage& message) override;

    void DrawContent() override;
    bool ContentOverBorder() const override { return drawOverBorder_; }
    void AfterRender(TBitmap* cache) override;
    void BeforePaint() override;
    void StdDrawItem(const DRAWITEMSTRUCT& item) override;
    virtual void DrawCaption(TCanvas* canvas);

private:
    int maxTextWidth() const;
    void changed();

    TChangeLink* imageChangeLink_;
    TPoint glyphPos_;
    TRect textBounds_;
    int lastSpacing_ = 4;
    TButtonLayout lastLayout_ = blGlyphLeft;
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
};
