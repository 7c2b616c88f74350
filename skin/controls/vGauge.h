#pragma once
// The skinned gauge: a windowless progress indicator showing a value between MinValue and
// MaxValue as text only, a horizontal or vertical bar, a pie or a needle, with an optional centred
// text (the number and a suffix). Without a skin it paints the classic way: the kind composed on
// black and the text inverted over it. With a skin it renders a fresh 32-bit cache at each paint:
// the gauge section, the bar from a progress section, the text in the section's font colours, and
// on bars a light band that sweeps along the filled part every AnimLongDelay milliseconds.
//
// Threads: the user-interface thread; the band runs on a TTimer of 22 ms (the platform clock).

#include <functional>
#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vCommonData.h"

enum TvGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

using TPrintTextEvent = std::function<void(TObject* Sender, String& TextToPrint)>;

// Milliseconds between the starts of two sweeps of the light band.
extern int AnimLongDelay;

class TvGauge : public TGraphicControl {
public:
    explicit TvGauge(TComponent* owner);
    ~TvGauge() override;
    void AfterConstruction() override;
    void Loaded() override;
    void WndProc(TMessage& message) override;

    TvGaugeKind Kind() const { return kind_; }
    void SetKind(TvGaugeKind value);
    bool CalcPercents() const { return calcPercents_; }
    void SetCalcPercents(bool value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    bool Animated() const { return animated_; }
    void SetAnimated(bool value);
    TvCommonData* SkinData() const { return skinData_.get(); }
    TColor BackColor() const { return backColor_; }
    void SetBackColor(TColor value);
    TColor ForeColor() const { return foreColor_; }
    void SetForeColor(TColor value);
    // Raise EInvalidOperation "Value must be between %d and %d" for a range turned inside out,
    // except while loading.
    int MinValue() const { return minValue_; }
    void SetMinValue(int value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value);
    // Clamped into the range.
    int Progress() const { return progress_; }
    void SetProgress(int value);
    const String& ProgressSkin() const { return progressSkin_; }
    void SetProgressSkin(const String& value);
    bool ShowText() const { return showText_; }
    void SetShowText(bool value);
    const String& Suffix() const { return suffix_; }
    void SetSuffix(const String& value);

    TNotifyEvent OnChange;
    TPrintTextEvent OnPaintText;

    // The percentage of Progress within the range, truncated; 0 for an empty range.
    int GetPercentDone() const;
    void AddProgress(int value);
    // Band length in pixels.
    static constexpr int AnimSize = 300;
    // The band's advance per tick: the extent along the bar over AnimLongDelay / 44, rounded;
    // at least 15 pixels.
    int AnimStep() const;

    // The band's state, for the painting and its tests.
    TTimer* LightTimer() const { return lightTimer_; }
    int LightPos() const { return lightPos_; }
    TBitmap* LightBmp() const { return lightBmp_.get(); }

protected:
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void WMEraseBkGND(TMessage& message);
    void TimerAction(TObject* sender);
    void UpdateLighting();
    void PrepareCache();
    void SkinPaintBody(TRect r);
    void SkinPaintAsText(TRect r);
    void SkinPaintAsBar(TRect r);
    void SkinPaintAsPie(const TRect& r);
    void SkinPaintAsNeedle(const TRect& r);
    void paintUnskinned();
    void PaintAsBar(TCanvas* canvas, const TRect& r);
    void PaintAsPie(TCanvas* canvas, const TRect& r);
    void PaintAsNeedle(TCanvas* canvas, const TRect& r);
    void PaintAsText(TBitmap* target, const TRect& r);
    String text();
    void freeProgressCache() { progressCache_.reset(); }
    void enableTimer(bool value) {
        if (lightTimer_) lightTimer_->SetEnabled(value);
    }
    bool loading() const;
    bool designing() const;
    int extent() const { return kind_ == gkVerticalBar ? Height() : Width(); }

    TvGaugeKind kind_ = gkHorizontalBar;
    bool calcPercents_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    bool animated_ = true;
    std::unique_ptr<TvCommonData> skinData_;
    TColor backColor_ = clWhite;
    TColor foreColor_ = clBlack;
    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 47;
    String progressSkin_;
    bool showText_ = true;
    String suffix_ = "%";

    TTimer* lightTimer_ = nullptr;  // owned by the gauge as its component
    int lightElapsed_ = 0;
    int lightPos_ = 9999;
    std::unique_ptr<TBitmap> lightBmp_;
    std::unique_ptr<TBitmap> progressCache_;
};

// The integer part of part x 100 / whole; 0 for a whole of 0.
int ValueToPercent(double part, double whole);
// The integer part of extent x percent / 100.
int PercentToLength(int percent, int extent);
