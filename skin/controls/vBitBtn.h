#pragma once
// The skinned bitmap button: the host bitmap button (glyph, NumGlyphs, Layout, Margin, Spacing,
// Kind) with an image list as glyph source, glyph blending and greying, horizontal alignment of
// the glyph-and-caption block, a reflected glyph and an OnPaint hook on the finished picture. Its
// skinned painting, corner region, fading, mouse handling and window procedure are the push
// button's (TvButtonControl).
//
// Threads: the user-interface thread.

#include "skin/controls/vButton.h"

class TvBitBtn : public TvButtonControl<TBitBtn>, public TvGlyphProperties {
public:
    explicit TvBitBtn(TComponent* owner);
    ~TvBitBtn() override;
    void GetBtnGlyphInfo(TvBtnGlyphInfo& info) override;

    TBmpPaintEvent OnPaint;
    // The glyph properties, not the host button's image list.
    using TvGlyphProperties::ImageIndex;
    using TvGlyphProperties::Images;
    using TvGlyphProperties::SetImageIndex;
    using TvGlyphProperties::SetImages;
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
    // The glyph properties' fields, not the host button's.
    using TvGlyphProperties::imageChangeLink_;
    using TvGlyphProperties::imageIndex_;
    using TvGlyphProperties::images_;

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void SetButtonStyle(bool isDefault) override;
    void ActionChange(TObject* sender, bool checkDefaults) override;
    void CNDrawItem(TMessage& message) override;

    // Every property change renders the button anew.
    void GlyphPropertyChanged(Change) override { skinData_->Invalidate(); }
    void DrawContent() override;
    bool ContentOverBorder() const override { return drawOverBorder_; }
    void AfterRender(TBitmap* cache) override;
    void BeforePaint() override;
    void StdDrawItem(const DRAWITEMSTRUCT& item) override;
    virtual void DrawCaption(TCanvas* canvas);

private:
    int maxTextWidth() const;

    TPoint glyphPos_;
    TRect textBounds_;
    int lastSpacing_ = 4;
    TButtonLayout lastLayout_ = blGlyphLeft;
};
