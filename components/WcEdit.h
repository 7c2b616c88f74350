#pragma once
// TWcMemo: the host's multi-line edit with colours that follow its state (disabled, focused,
// read-only), an optional custom frame painted over the non-client edge, line and column
// reporting, clipboard-state reporting, Enter as Tab and wheel scrolling.
//
// The memo answers the edit-control queries it relies on (selection, line index and length, line
// from character, scrolling by lines) itself, over its own text and caret.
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

// The edit-control queries, with the window system's numbers.
namespace wc_edit {
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLL = 0x00B5;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_CHARFROMPOS = 0x00D7;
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
    int SelStart() const { return selStart_; }
    int SelLength() const { return selEnd_ - selStart_; }
    void SetSelStart(int value) { Perform(wc_edit::EM_SETSEL, value, value); }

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

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void CreateWnd() override;
    virtual void LineColChange();
    virtual void ClipboardChange();

private:
    void paintFrame();
    bool mouseWheel(TMessage& message);
    LRESULT editQuery(TMessage& message, bool& handled);
    int lineCount() const;
    int lineIndex(int line) const;
    int lineFromChar(int index) const;
    int lineLength(int line) const;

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
    int selStart_ = 0;
    int selEnd_ = 0;
    int firstVisibleLine_ = 0;
};
