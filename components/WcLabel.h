#pragma once
// TWcLabel: the host's label with borders in the set's frame styles, three-dimensional text
// styles, text turned by an angle or written along an arc, blinking, a fly-by colour under the
// mouse, a text margin and a shortened caption.
//
// Threads: the user-interface thread only (the caption itself may be set from any thread, as for
// every label; it is shown by the user-interface thread).

#include <cstdint>

#include "components/WcCommon.h"
#include "platform/vcl/StdCtrls.h"

enum TCenterPoint {
    cpUpperLeft, cpUpperCenter, cpUpperRight, cpLeftCenter, cpCenter, cpRightCenter, cpLowerLeft, cpLowerCenter,
    cpLowerRight
};
enum TRotation { roNone, roFlat, roCurve };
enum TWcCondenseCaption { ccNone, ccAtEnd, ccWithinPath };

class TWcLabel : public TLabel, public IWcFrameControllerNotification {
public:
    explicit TWcLabel(TComponent* owner);
    ~TWcLabel() override;
    void BeforeDestruction() override;

    int Angle() const { return angle_; }
    virtual void SetAngle(int value);
    TColor BlinkColor() const { return blinkColor_; }
    void SetBlinkColor(TColor value);
    bool Blinking() const { return blinking_; }
    virtual void SetBlinking(bool value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    TFrameStyleEx BorderInner() const { return borderInner_; }
    void SetBorderInner(TFrameStyleEx value);
    TFrameStyleEx BorderOuter() const { return borderOuter_; }
    void SetBorderOuter(TFrameStyleEx value);
    TSides BorderSides() const { return borderSides_; }
    void SetBorderSides(TSides value);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor value);
    TColor BorderHighlight() const { return borderHighlight_; }
    void SetBorderHighlight(TColor value);
    TColor BorderShadow() const { return borderShadow_; }
    void SetBorderShadow(TColor value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    TColor FlatColor() const { return flatColor_; }
    void SetFlatColor(TColor value);
    int FlatColorAdjustment() const { return flatColorAdjustment_; }
    void SetFlatColorAdjustment(int value);
    TWcFrameController* FrameController() const { return frameController_; }
    void SetFrameController(TWcFrameController* value);
    TWcFrameControllerNotifications FrameControllerNotifications() const { return notifications_; }
    void SetFrameControllerNotifications(TWcFrameControllerNotifications value) { notifications_ = value; }
    TCenterPoint CenterPoint() const { return centerPoint_; }
    void SetCenterPoint(TCenterPoint value);
    bool FlyByEnabled() const { return flyByEnabled_; }
    void SetFlyByEnabled(bool value);
    TColor FlyByColor() const { return flyByColor_; }
    void SetFlyByColor(TColor value);
    bool LightTextStyle() const { return lightTextStyle_; }
    void SetLightTextStyle(bool value);
    TTextStyle TextStyle() const { return textStyle_; }
    void SetTextStyle(TTextStyle value);
    TRotation Rotation() const { return rotation_; }
    virtual void SetRotation(TRotation value);
    TColor HighlightColor() const { return highlightColor_; }
    void SetHighlightColor(TColor value);
    TColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(TColor value);
    int ShadowDepth() const { return shadowDepth_; }
    void SetShadowDepth(int value);
    int TextMargin() const { return textMargin_; }
    void SetTextMargin(int value);
    TWcCondenseCaption CondenseCaption() const { return condenseCaption_; }
    void SetCondenseCaption(TWcCondenseCaption value);
    // Shared by all labels: the blinking list's intervals in milliseconds.
    std::uint16_t BlinkIntervalOff() const;
    void SetBlinkIntervalOff(std::uint16_t value);
    std::uint16_t BlinkIntervalOn() const;
    void SetBlinkIntervalOn(std::uint16_t value);
    bool TransparentProperty() const { return Transparent(); }
    void SetTransparentProperty(bool value) { SetTransparent(value); }

    // The colour the text is drawn in now (the font colour, or the blink colour in the blink phase).
    TColor TextColor() const { return currentColor_; }

    void Dispatch(TMessage& message) override;
    void UpdateFromController(TWcFrameController* controller) override;
    // The rectangle inside the borders, and a rectangle at the origin grown by the borders.
    TRect ShrinkByBorders(TRect r) const;
    TRect GrowByBorders(TRect r) const;

    void DefineProperties(TFiler* filer) override;

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void AdjustBounds() override;

private:
    void useVerdanaUnlessTrueType();
    void changedBorders();
    UINT drawFlags() const;
    void drawStraightText();
    void drawCurvedText();

    int angle_ = 0;
    TColor blinkColor_ = clHighlight;
    bool blinking_ = false;
    int bevelWidth_ = 1;
    TFrameStyleEx borderInner_ = fsNone;
    TFrameStyleEx borderOuter_ = fsNone;
    TSides borderSides_ = AllSides;
    TColor borderColor_ = clBtnFace;
    TColor borderHighlight_ = clBtnHighlight;
    TColor borderShadow_ = clBtnShadow;
    int borderWidth_ = 0;
    TColor flatColor_ = clBtnShadow;
    int flatColorAdjustment_ = 30;
    TWcFrameController* frameController_ = nullptr;
    TWcFrameControllerNotifications notifications_ = AllFrameControllerNotifications;
    TCenterPoint centerPoint_ = cpCenter;
    bool flyByEnabled_ = false;
    TColor flyByColor_ = clHighlight;
    bool lightTextStyle_ = false;
    TTextStyle textStyle_ = tsNormal;
    TRotation rotation_ = roNone;
    TColor highlightColor_ = clBtnHighlight;
    TColor shadowColor_ = clBtnShadow;
    int shadowDepth_ = 2;
    int textMargin_ = 0;
    TWcCondenseCaption condenseCaption_ = ccNone;

    bool normalPhase_ = true;
    TColor savedFontColor_ = clWindowText;
    TColor mouseOverSavedColor_ = clWindowText;
    TColor currentColor_ = clWindowText;
    bool mouseOver_ = false;
    // Set while the constructor itself sets Color and ParentColor.
    bool settingColours_ = false;
};
