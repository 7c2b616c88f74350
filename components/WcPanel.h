#pragma once
// The component set's panel base TWcCustomPanel (borders in the set's frame styles, flat and
// gradient looks, caption placement, a design grid, children disabled with the panel) and the
// status bar TWcStatusBar built on it (bottom-aligned, size grip, simple-text mode, proportional
// pane scaling).
//
// Threads: the user-interface thread only.

#include <memory>

#include "components/WcCommon.h"
#include "platform/rtl/Classes.h"

enum TWcCaptionVerticalAlignment { cvaTop, cvaCenter, cvaBottom };

class TWcCustomPanel;

// Draws captioned grabbers with a close glyph for the controls docked in a panel: a 14-pixel
// grabber on the left edge of a top- or bottom-aligned panel's docked controls, else on their top.
// While it exists it watches the panel's messages and repaints the panel on commands and mouse
// activation, so that the grabbers follow the focus.
class TWcPanelDockManager {
public:
    explicit TWcPanelDockManager(TWcCustomPanel* panel);
    ~TWcPanelDockManager();
    TWcPanelDockManager(const TWcPanelDockManager&) = delete;
    TWcPanelDockManager& operator=(const TWcPanelDockManager&) = delete;

    static constexpr int grabberSize = 14;
    // Reserves the grabber in a docked control's rectangle.
    void AdjustDockRect(TControl* control, TRect& rect) const;
    void PaintDockFrame(TCanvas* canvas, TControl* control, const TRect& rect);
    TFont* CaptionFont() { return &captionFont_; }
    TFont* CloseFont() { return &closeFont_; }

private:
    bool leftGrabber() const;

    TWcCustomPanel* panel_;
    TFont captionFont_;
    TFont closeFont_;
    TWndMethod previousProc_;
};
enum TWcGridStyle { gsDots, gsDottedLines, gsSolidLines };

class TWcCustomPanel : public TCustomPanel, public IWcFrameControllerNotification {
public:
    // Old properties of earlier window resources: read, never written.
    void DefineProperties(TFiler* filer) override;
    explicit TWcCustomPanel(TComponent* owner);
    ~TWcCustomPanel() override;
    void BeforeDestruction() override;

    TFrameStyleEx BorderOuter() const { return borderOuter_; }
    virtual void SetBorderOuter(TFrameStyleEx value);
    TFrameStyleEx BorderInner() const { return borderInner_; }
    virtual void SetBorderInner(TFrameStyleEx value);
    TSides BorderSides() const { return borderSides_; }
    virtual void SetBorderSides(TSides value);
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor value);
    TColor BorderHighlight() const { return borderHighlight_; }
    void SetBorderHighlight(TColor value);
    TColor BorderShadow() const { return borderShadow_; }
    void SetBorderShadow(TColor value);
    TColor FlatColor() const { return flatColor_; }
    void SetFlatColor(TColor value);
    int FlatColorAdjustment() const { return flatColorAdjustment_; }
    void SetFlatColorAdjustment(int value);
    TWcVisualStyle VisualStyle() const { return visualStyle_; }
    void SetVisualStyle(TWcVisualStyle value);
    TWcGradientColorStyle GradientColorStyle() const { return gradientColorStyle_; }
    void SetGradientColorStyle(TWcGradientColorStyle value);
    TColor GradientColorStart() const { return gradientColorStart_; }
    void SetGradientColorStart(TColor value);
    TColor GradientColorStop() const { return gradientColorStop_; }
    void SetGradientColorStop(TColor value);
    TGradientDirection GradientDirection() const { return gradientDirection_; }
    void SetGradientDirection(TGradientDirection value);
    bool FillBackground() const { return fillBackground_; }
    void SetFillBackground(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TWcCaptionVerticalAlignment CaptionVerticalAlignment() const { return captionVerticalAlignment_; }
    void SetCaptionVerticalAlignment(TWcCaptionVerticalAlignment value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    int CaptionMarginHorizontal() const { return marginHorizontal_; }
    int CaptionMarginVertical() const { return marginVertical_; }
    void SetCaptionMargins(int horizontal, int vertical);
    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool value);
    TColor GridColor() const { return gridColor_; }
    void SetGridColor(TColor value);
    TWcGridStyle GridStyle() const { return gridStyle_; }
    void SetGridStyle(TWcGridStyle value);
    std::uint16_t GridXSpacing() const { return gridX_; }
    void SetGridXSpacing(std::uint16_t value);
    std::uint16_t GridYSpacing() const { return gridY_; }
    void SetGridYSpacing(std::uint16_t value);
    TWcFrameController* FrameController() const { return frameController_; }
    void SetFrameController(TWcFrameController* value);
    TWcFrameControllerNotifications FrameControllerNotifications() const { return notifications_; }
    void SetFrameControllerNotifications(TWcFrameControllerNotifications value) { notifications_ = value; }

    void SetBounds(int left, int top, int width, int height) override;
    TRect ClientRect() override;
    void Dispatch(TMessage& message) override;
    void UpdateFromController(TWcFrameController* controller) override;
    // Moves the sides of `rect` in by the borders (and first by BorderWidth when asked).
    TRect AdjustForBorders(TRect rect, bool withBorderWidth) const;

    // Docking: a dock site that uses a dock manager gets one of ours (and double buffering).
    bool DockSite() const { return dockSite_; }
    void SetDockSite(bool value);
    bool UseDockManager() const { return useDockManager_; }
    void SetUseDockManager(bool value);
    TWcPanelDockManager* DockManager() const { return dockManager_.get(); }
    // Whether the dock manager draws its own grabbers.
    bool DockGrabbers() const { return dockGrabbers_; }
    void SetDockGrabbers(bool value) { dockGrabbers_ = value; }
    // Old properties of earlier window resources: "UseGradients" True means the gradient look.
    void ReadUseGradients(bool value);

    TNotifyEvent OnPaint;

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
    void CreateDockManager();
    void Notification(TComponent* component, TOperation operation) override;
    virtual void GetGradientColors(TColor& start, TColor& stop);
    void DrawCaption(TRect r);
    void DrawGrid(const TRect& r);
    void changedLook() { Invalidate(); }
    void changedBorders();

private:
    void enableChildren(bool enable);

    TFrameStyleEx borderOuter_ = fsRaised;
    TFrameStyleEx borderInner_ = fsNone;
    TSides borderSides_ = AllSides;
    TColor borderColor_ = clBtnFace;
    TColor borderHighlight_ = clBtnHighlight;
    TColor borderShadow_ = clBtnShadow;
    TColor flatColor_ = clBtnShadow;
    int flatColorAdjustment_ = 30;
    TWcVisualStyle visualStyle_ = vsWinXP;
    TWcGradientColorStyle gradientColorStyle_ = gcsSystem;
    TColor gradientColorStart_ = clWhite;
    TColor gradientColorStop_ = clBtnFace;
    TGradientDirection gradientDirection_ = gdHorizontalEnd;
    bool fillBackground_ = true;
    bool transparent_ = false;
    TWcCaptionVerticalAlignment captionVerticalAlignment_ = cvaCenter;
    bool wordWrap_ = true;
    int marginHorizontal_ = 0;
    int marginVertical_ = 0;
    bool showGrid_ = false;
    TColor gridColor_ = clBtnShadow;
    TWcGridStyle gridStyle_ = gsDots;
    std::uint16_t gridX_ = 8;
    std::uint16_t gridY_ = 8;
    TWcFrameController* frameController_ = nullptr;
    TWcFrameControllerNotifications notifications_ = AllFrameControllerNotifications;
    TStringList childStates_;
    bool dockSite_ = false;
    bool useDockManager_ = false;
    bool dockGrabbers_ = true;
    std::unique_ptr<TWcPanelDockManager> dockManager_;
};

class TWcPanel : public TWcCustomPanel {
public:
    explicit TWcPanel(TComponent* owner) : TWcCustomPanel(owner) {}
};

class TWcStatusBar : public TWcCustomPanel {
public:
    explicit TWcStatusBar(TComponent* owner);

    bool AutoScalePanes() const { return autoScalePanes_; }
    void SetAutoScalePanes(bool value) { autoScalePanes_ = value; }
    bool AutoStyle() const { return autoStyle_; }
    void SetAutoStyle(bool value) { autoStyle_ = value; }
    bool ShowSizeGrip() const { return showSizeGrip_; }
    void SetShowSizeGrip(bool value);
    String SimpleCaption() const { return simpleCaption_; }
    void SetSimpleCaption(const String& value);
    TFrameStyle SimpleFrameStyle() const { return simpleFrameStyle_; }
    void SetSimpleFrameStyle(TFrameStyle value);
    bool SimpleStatus() const { return simpleStatus_; }
    void SetSimpleStatus(bool value);
    // Whether the size grip can size the form: a sizeable, not maximised parent form.
    bool GripUsable() const { return gripUsable_; }

    void SetBorderInner(TFrameStyleEx value) override;
    void SetBorderOuter(TFrameStyleEx value) override;
    void SetBorderSides(TSides value) override;
    TRect ClientRect() override;
    void Dispatch(TMessage& message) override;

protected:
    void Loaded() override;
    void Resize() override;
    void Paint() override;
    void GetGradientColors(TColor& start, TColor& stop) override;
    void CreateWnd() override;

private:
    void applyStatusStyle();
    void refreshGrip();
    void drawGrip();
    TRect gripRect() const { return TRect(width_ - 13, 0, width_, height_); }

    bool autoScalePanes_ = false;
    bool autoStyle_ = true;
    bool showSizeGrip_ = true;
    String simpleCaption_;
    TFrameStyle simpleFrameStyle_ = fsFlat;
    bool simpleStatus_ = false;
    bool gripUsable_ = false;
    int lastWidth_ = 0;
    int widthChange_ = 0;
    bool firstResize_ = true;
};
