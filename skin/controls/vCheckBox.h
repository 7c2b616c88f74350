#pragma once
// The skinned check box. Without an active skin it is the standard check box (the platform's
// button window paints it) with a read-only mode, its own auto-size rule and OnValueChanged. With
// one it paints itself: the section's background and frame, the caption, and the check glyph from
// the skin (GLOBALINFO's BOXCHECKED, BOXUNCHECKED, BOXGRAYED), from the user's glyph strips or
// from an image list; state changes cross-fade.
//
// The paint cycle: WM_PAINT copies the cache to the window; the cache is rendered again (parent's
// background, section, caption, glyph, disabled look) whenever BackgroundDirty is set. While a
// fade runs the fade timer owns the window's picture and paints are skipped.
//
// Threads: the user-interface thread.

#include <functional>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/graphics/vAlphaGraph.h"

class TvFadeTimer;

// When not -1, the skin glyph of this state (0 unchecked, 1 checked, 2 grayed) is drawn whatever
// the box's state. The library never changes it.
extern int PaintState;

// What the painting of a check box or radio button needs to know of its control. Both controls
// paint through the functions below.
struct TvCheckView {
    TWinControl* Control = nullptr;
    TvCommonData* SkinData = nullptr;
    int Margin = 2;
    int TextIndent = 0;
    bool ShowFocus = true;
    bool WordWrap = false;
    TvaAlign VerticalAlign = TvaAlign::vaMiddle;
    TvDisabledKind DisabledKind = dkBlended;
    TLeftRight ControlsAlignment = taRightJustify;  // taRightJustify: glyph left, text right
    TLeftRight Alignment = taRightJustify;
    bool Checked = false;
    bool Pressed = false;
    bool ReadOnly = false;
    TBitmap* GlyphChecked = nullptr;
    TBitmap* GlyphUnChecked = nullptr;
    // The image list and the index of the current state; the list is in use only when set and
    // both indexes are not negative (the check box only).
    TCustomImageList* Images = nullptr;
    bool ImagesInUse = false;
    int ImageIndex = -1;
    // The skin glyph to draw and the one that gives the geometry when no user glyph does.
    int SkinGlyph = -1;
    int GeometryGlyph = -1;
};

// The glyph's rectangle in the control.
TRect CheckRect(const TvCheckView& view);
// Renders the whole picture into the control's cache.
void PrepareCheckCache(const TvCheckView& view);
// Renders when needed and copies the cache to the DC.
void PaintCheckControl(const TvCheckView& view, HDC dc);
// The hot and focused states, shared by the check box and the radio button: getting the focus
// repaints, or joins a fade that runs; losing it stops the fade and repaints without flicker;
// the mouse entering or leaving fades to the new state. `host` hands a message to the control's
// host class. True when the message has been handled.
struct TvCheckControlState {
    TvCommonData* skinData;
    TvFadeTimer*& fadeTimer;
    bool& pressed;
    const TvnAnimatEvents& animatEvents;
};
bool CheckHotAndFocusStage(TWinControl& control, const TvCheckControlState& state, TMessage& message,
                           const std::function<void(TMessage&)>& host);
// The auto-size rule of both controls; false when the sizes were not computed.
bool CheckCanAutoSize(const TvCheckView& view, bool autoSize, int& newWidth, int& newHeight);

// The properties, skin commands, hot and focused states, auto-size rule and skinned input that
// the check box (Host = TCustomCheckBox) and the radio button (Host = TRadioButton) share. Each
// control adds its glyphs, its painting and what a check means to it.
// Whether a left press starts dragging the control by itself (dmAutomatic): the drag begins once
// the mouse has moved the drag threshold with the button held, so a press released before that
// is still an ordinary click. With dmManual only the program starts drags (BeginDrag).
enum TDragMode { dmManual, dmAutomatic };

template <class Host>
class TvCheckControl : public Host {
public:
    TvCheckControl(TComponent* owner, int kind);
    ~TvCheckControl() override;
    void AfterConstruction() override;
    // The fade stops before the owned components (its timer among them) go.
    void BeforeDestruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    int Margin() const { return margin_; }
    void SetMargin(int value);
    int TextIndent() const { return textIndent_; }
    void SetTextIndent(int value);
    bool ShowFocus() const { return showFocus_; }
    void SetShowFocus(bool value);
    TvaAlign VerticalAlign() const { return verticalAlign_; }
    void SetVerticalAlign(TvaAlign value);
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    TBitmap* GlyphChecked() const { return glyphChecked_; }
    TBitmap* GlyphUnChecked() const { return glyphUnChecked_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    TDragMode DragMode() const { return dragMode_; }
    void SetDragMode(TDragMode value) { dragMode_ = value; }
    TvnAnimatEvents AnimatEvents{aeGlobalDef};
    TNotifyEvent OnValueChanged;

    // Applies the auto-size rule now.
    void AdjustSize();
    // The state of the control's paint cycle, for its fade and its tests.
    bool Pressed() const { return pressed_; }
    TvFadeTimer* FadeTimer() const { return fadeTimer_; }

protected:
    void Loaded() override;
    virtual bool CanAutoSize(int& newWidth, int& newHeight);
    void WndProc(TMessage& message) override;
    virtual bool GetReadOnly() const { return readOnly_; }
    TLeftRight GetControlsAlignment() const override;
    void Notification(TComponent* component, TOperation operation) override;

    // What the painting needs of the control; the base fills all but the glyphs of its kind.
    virtual TvCheckView view() const;
    virtual void PaintHandler(TMessage& message) = 0;
    // The check state the host window gets back when the skin goes.
    virtual WPARAM hostCheckState() const = 0;
    // Before the control takes a changed skin.
    virtual void beforeRefresh() {}
    // After the parent's update has ended.
    virtual void repaintForParent() = 0;
    // The skinned messages; true when the message is swallowed. The base answers the messages
    // both controls handle alike.
    virtual bool skinnedStage(TMessage& message);
    void stopFading();
    void takeFocusWithoutClick();

    TvCommonData* skinData_;
    TvFadeTimer* fadeTimer_ = nullptr;
    bool pressed_ = false;
    bool autoSize_ = true;
    int margin_ = 2;
    int textIndent_ = 0;
    bool showFocus_ = true;
    TvaAlign verticalAlign_ = TvaAlign::vaMiddle;
    TvDisabledKind disabledKind_ = dkBlended;
    TBitmap* glyphChecked_;
    TBitmap* glyphUnChecked_;
    bool readOnly_ = false;
    TDragMode dragMode_ = dmManual;
    // A press of a control that drags itself, waiting for the mouse to move far enough.
    bool dragArmed_ = false;
    POINT dragFrom_{};

private:
    // The messages of a drag the press started; true when the drag took the message.
    bool dragStage(TMessage& message);
    void dispatchMessage(TMessage& message);
    bool skinCommandStage(TMessage& message);
    bool unskinnedStage(TMessage& message);
};

class TvCheckBox : public TvCheckControl<TCustomCheckBox> {
public:
    explicit TvCheckBox(TComponent* owner);

    // Ignored while the control is being loaded; otherwise sets the state and, when it changed,
    // repaints and fires OnValueChanged.
    void SetChecked(bool value) override;

    void SetGlyphChecked(TBitmap* value);
    void SetGlyphUnChecked(TBitmap* value);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    int ImgChecked() const { return imgChecked_; }
    void SetImgChecked(int value);
    int ImgUnchecked() const { return imgUnchecked_; }
    void SetImgUnchecked(int value);

protected:
    void ActionChange(TObject* sender, bool checkDefaults) override;
    void Notification(TComponent* component, TOperation operation) override;

    TvCheckView view() const override;
    void PaintHandler(TMessage& message) override;
    WPARAM hostCheckState() const override { return static_cast<WPARAM>(State()); }
    void repaintForParent() override;
    bool skinnedStage(TMessage& message) override;

private:
    void PrepareCache();
    void releaseFadeCheck();

    TCustomImageList* images_ = nullptr;
    int imgChecked_ = 0;
    int imgUnchecked_ = 0;
};

extern template class TvCheckControl<TCustomCheckBox>;
extern template class TvCheckControl<TRadioButton>;
