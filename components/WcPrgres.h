/*
 * Holds the settings and progress of the bar, with the percentage as the value its length is drawn
 * from. Part counts feed that percentage and can also be shown as text. Some setters call others,
 * so one change can alter several properties: the style sets the text and margin, the bounds set
 * the orientation, and a new total clears the progress. Set the total before the parts, because
 * the parts are limited by it and cleared when it changes.
 */
#pragma once
// TWcProgressBar: a window-less control that shows a percentage as a bar (traditional, LED
// segments or gradient), horizontally or vertically, with an optional centred text ("50%" or
// "3 / 6"), inside a border in the set's frame styles.
//
// Threads: the user-interface thread only; a change of a property repaints at once. Values coming
// from other threads (the sound levels) are handed to the user-interface thread first.

#include <cstdint>
#include <functional>

#include "components/WcCommon.h"

using TProgressChangeEvent = std::function<void(TObject* Sender, int Percent)>;

// Derived updates go through the virtual setters too, so an override of SetPercent also sees
// changes that come from the part counts, and one of SetOrientation sees those from resizing.
class TWcCustomProgressBar : public TGraphicControl, public IWcFrameControllerNotification {
public:
    explicit TWcCustomProgressBar(TComponent* owner);
    ~TWcCustomProgressBar() override;
    void BeforeDestruction() override;

    TColor BackColor() const { return backColor_; }
    virtual void SetBackColor(TColor value);
    TColor BackColorStop() const { return backColorStop_; }
    void SetBackColorStop(TColor value);
    TColor BarColor() const { return barColor_; }
    virtual void SetBarColor(TColor value);
    TColor BarColorStop() const { return barColorStop_; }
    void SetBarColorStop(TColor value);
    TBarStyle BarStyle() const { return barStyle_; }
    // Also changes ShowPercent and InteriorOffset.
    virtual void SetBarStyle(TBarStyle value);
    int BevelWidth() const { return bevelWidth_; }
    virtual void SetBevelWidth(int value);
    TColor BorderColor() const { return borderColor_; }
    virtual void SetBorderColor(TColor value);
    TFrameStyleEx BorderInner() const { return borderInner_; }
    virtual void SetBorderInner(TFrameStyleEx value);
    TFrameStyleEx BorderOuter() const { return borderOuter_; }
    virtual void SetBorderOuter(TFrameStyleEx value);
    int BorderWidth() const { return borderWidth_; }
    virtual void SetBorderWidth(int value);
    TColor FlatColor() const { return flatColor_; }
    virtual void SetFlatColor(TColor value);
    int FlatColorAdjustment() const { return flatColorAdjustment_; }
    virtual void SetFlatColorAdjustment(int value);
    TWcFrameController* FrameController() const { return frameController_; }
    virtual void SetFrameController(TWcFrameController* value);
    TWcFrameControllerNotifications FrameControllerNotifications() const { return notifications_; }
    void SetFrameControllerNotifications(TWcFrameControllerNotifications value) { notifications_ = value; }
    TGradientDirection GradientDirection() const { return gradientDirection_; }
    void SetGradientDirection(TGradientDirection value);
    std::uint8_t InteriorOffset() const { return interiorOffset_; }
    virtual void SetInteriorOffset(std::uint8_t value);
    std::uint8_t NumSegments() const { return numSegments_; }
    virtual void SetNumSegments(std::uint8_t value);
    TOrientation Orientation() const { return orientation_; }
    virtual void SetOrientation(TOrientation value);
    std::uint32_t PartsComplete() const { return partsComplete_; }
    // Limited to TotalParts; with a total of 0 the result is 0.
    virtual void SetPartsComplete(std::uint32_t value);
    std::uint16_t Percent() const { return percent_; }
    // Can be called directly without any parts; the part counts then stay as they are.
    virtual void SetPercent(std::uint16_t value);
    bool ShowPercent() const { return showPercent_; }
    virtual void SetShowPercent(bool value);
    bool ShowParts() const { return showParts_; }
    virtual void SetShowParts(bool value);
    std::uint32_t TotalParts() const { return totalParts_; }
    // A changed total sets parts and percentage back to 0, except while the component is loading.
    virtual void SetTotalParts(std::uint32_t value);
    bool ThemeAware() const { return themeAware_; }
    virtual void SetThemeAware(bool value);

    TProgressChangeEvent OnChange;

    void SetBounds(int left, int top, int width, int height) override;
    void Dispatch(TMessage& message) override;
    void UpdateFromController(TWcFrameController* controller) override;
    // Visual styles in use for this bar.
    bool UsesThemes() const;

protected:
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Called once for each real change of the percentage; an override that skips the base version
    // silences OnChange.
    virtual void Change();

private:
    TColor backColor_ = clWhite;
    // Used only by the gradient style, like the bar's stop colour and the gradient direction.
    TColor backColorStop_ = clBtnFace;
    TColor barColor_ = clHighlight;
    TColor barColorStop_ = clHotLight;
    TBarStyle barStyle_ = bsTraditional;
    int bevelWidth_ = 1;
    TColor borderColor_ = clBtnFace;
    TFrameStyleEx borderInner_ = fsNone;
    TFrameStyleEx borderOuter_ = fsLowered;
    int borderWidth_ = 0;
    TColor flatColor_ = clBtnShadow;
    // Passed to the border drawing with the flat colour; a controller that supplies the colour
    // sets this to 0.
    int flatColorAdjustment_ = 30;
    TGradientDirection gradientDirection_ = gdHorizontalCenter;
    // Width in pixels of a margin in the background colour between border and bar; 0 draws none.
    std::uint8_t interiorOffset_ = 0;
    // Counts for the LED style only.
    std::uint8_t numSegments_ = 20;
    TOrientation orientation_ = orHorizontal;
    std::uint32_t partsComplete_ = 0;
    // A 16-bit value, while OnChange receives it as int.
    std::uint16_t percent_ = 0;
    bool showPercent_ = true;
    bool showParts_ = false;
    std::uint32_t totalParts_ = 0;
    bool themeAware_ = true;
    // Not owned. It is cleared when the controller is removed, and the bar unregisters from it
    // before its own destruction.
    TWcFrameController* frameController_ = nullptr;
    // Selects which of the controller's settings the bar takes over; frame style, frame colour,
    // colour and parent colour are tested one by one.
    TWcFrameControllerNotifications notifications_ = AllFrameControllerNotifications;
};

// Adds no behaviour of its own to the base class.
class TWcProgressBar : public TWcCustomProgressBar {
public:
    explicit TWcProgressBar(TComponent* owner) : TWcCustomProgressBar(owner) {}
};
