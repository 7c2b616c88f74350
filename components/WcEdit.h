#pragma once
// TWcMemo: the host's multi-line edit with colours that follow its state (disabled, focused,
// read-only), an optional custom frame painted over the non-client edge, line and column
// reporting, clipboard-state reporting, Enter as Tab and wheel scrolling.
//
// Lines, columns, the selection and scrolling are the native edit's answers (EM_ messages).
//
// Threads: the user-interface thread only. Others append through the main window, which hands
// their text to that thread.

#include <functional>

#include "components/WcCommon.h"
#include "platform/vcl/StdCtrls.h"

using TLineColChangeEvent = std::function<void(TObject* Sender, int Line, int Column)>;
using TClipboardChangeEvent = std::function<void(TObject* Sender, bool HasSelection, bool HasText)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

namespace wc_edit {
// The wheel setting that scrolls by pages.
constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFF;
} // namespace wc_edit

class TWcMemo : public TMemo {
public:
    explicit TWcMemo(TComponent* owner);
    ~TWcMemo() override;
    void BeforeDestruction() override;

    TColor DisabledColor() const { return disabledColor_; }
    virtual void SetDisabledColor(TColor value);
    TColor FocusColor() const { return focusColor_; }
    virtual void SetFocusColor(TColor value);
    TColor ReadOnlyColor() const { return readOnlyColor_; }
    virtual void SetReadOnlyColor(TColor value);
    bool ReadOnlyColorOnFocus() const { return readOnlyColorOnFocus_; }
    void SetReadOnlyColorOnFocus(bool value);
    bool ReadOnly() const { return TMemo::ReadOnly(); }
    void SetReadOnly(bool value);
    // The colour of the plain state; follows Color.
    TColor NormalColor() const { return normalColor_; }
    TColor FrameColor() const { return frameColor_; }
    virtual void SetFrameColor(TColor value);
    TWcFrameController* FrameController() const { return frameController_; }
    virtual void SetFrameController(TWcFrameController* value);
    TWcFrameControllerNotifications FrameControllerNotifications() const { return notifications_; }
    void SetFrameControllerNotifications(TWcFrameControllerNotifications value) { notifications_ = value; }
    TColor FrameHotColor() const { return frameHotColor_; }
    virtual void SetFrameHotColor(TColor value);
    bool FrameHotTrack() const { return frameHotTrack_; }
    virtual void SetFrameHotTrack(bool value);
    TFrameStyle FrameHotStyle() const { return frameHotStyle_; }
    virtual void SetFrameHotStyle(TFrameStyle value);
    TSides FrameSides() const { return frameSides_; }
    virtual void SetFrameSides(TSides value);
    TFrameStyle FrameStyle() const { return frameStyle_; }
    virtual void SetFrameStyle(TFrameStyle value);
    bool FrameVisible() const { return frameVisible_; }
    virtual void SetFrameVisible(bool value);
    TFramingPreference FramingPreference() const { return framingPreference_; }
    virtual void SetFramingPreference(TFramingPreference value);
    bool TabOnEnter() const { return tabOnEnter_; }
    void SetTabOnEnter(bool value) { tabOnEnter_ = value; }

    // 1-based caret line and column.
    virtual int GetLine();
    virtual void SetLine(int value);
    virtual int GetColumn();
    virtual void SetColumn(int value);

    // Old properties of earlier window resources: read, never written.
    void ReadFrameFlat(bool value);
    void ReadFrameFocusStyle(const String& identifier);

    TLineColChangeEvent OnLineColChange;
    TClipboardChangeEvent OnClipboardChange;
    TMouseWheelEvent OnMouseWheel;

    void Dispatch(TMessage& message) override;
    virtual void UpdateColors();
    virtual void UpdateFrame(bool viaMouse, bool mouseOver);
    virtual void RepaintFrame();
    bool UseThemes() const;

    void DefineProperties(TFiler* filer) override;

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void CreateWnd() override;
    void Change() override;
    virtual void LineColChange();
    virtual void ClipboardChange();

private:
    void paintFrame();
    bool mouseWheel(TMessage& message);
    // The client point of the caret: where the window shows it, or where the memo's caret index
    // lies when another window has the caret.
    POINT caretPoint();

    bool updatingColor_ = false;
    TColor disabledColor_ = clBtnFace;
    TColor readOnlyColor_ = clInfoBk;
    bool readOnlyColorOnFocus_ = false;
    TColor focusColor_ = clWindow;
    TColor normalColor_ = clWindow;
    TColor frameColor_ = clBtnShadow;
    TWcFrameController* frameController_ = nullptr;
    TWcFrameControllerNotifications notifications_ = AllFrameControllerNotifications;
    TColor frameHotColor_ = clBtnShadow;
    bool frameHotTrack_ = false;
    TFrameStyle frameHotStyle_ = fsFlatBold;
    TSides frameSides_ = AllSides;
    TFrameStyle frameStyle_ = fsFlat;
    bool frameVisible_ = false;
    TFramingPreference framingPreference_ = fpXPThemes;
    bool tabOnEnter_ = false;
    TCanvas frameCanvas_;
    bool mouseOver_ = false;
};
