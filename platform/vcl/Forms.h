#pragma once
// Forms, the application and the screen.
//
// A form is a top-level windowed control. Forms are built in code: the derived form's constructor
// opens a TFormLoadScope, creates its components and sets their properties in the order a stored
// form would, and the scope's end calls Loaded on each component once. OnCreate runs after the
// constructor (NewObject or Application->CreateForm), OnDestroy before destruction.
//
// TApplication runs the message loop of the user-interface thread: it serves the main-thread
// hand-off of TThread (Synchronize and Queue) between messages, reflects key messages to the
// focused control first (CN_KEYDOWN...), and generates CM_MOUSEENTER/CM_MOUSELEAVE as the mouse
// crosses controls.
//
// Threads: the user-interface thread.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"

class TMainMenu;
class TMenuItem;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
inline constexpr auto biSystemMenu = TBorderIcon::biSystemMenu;
inline constexpr auto biMinimize = TBorderIcon::biMinimize;
inline constexpr auto biMaximize = TBorderIcon::biMaximize;
inline constexpr auto biHelp = TBorderIcon::biHelp;

enum TPosition {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

enum class TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem>;
inline constexpr auto fsCreating = TFormStateItem::fsCreating;
inline constexpr auto fsShowing = TFormStateItem::fsShowing;
inline constexpr auto fsModal = TFormStateItem::fsModal;
inline constexpr auto fsActivated = TFormStateItem::fsActivated;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TTileMode { tbHorizontal, tbVertical };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

// ---- Scrolling controls ---------------------------------------------------------------------

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollingWinControl;

// One of the two window scroll bars of a scrolling control. Range is the extent of the content
// (set by the control itself while AutoScroll); the bar shows while Range exceeds the client
// size, and Position is how far the content is scrolled. Increment is the arrows' step; with
// Tracking the content follows the thumb while it is dragged.
class TControlScrollBar : public TPersistent {
public:
    TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind) : control_(control), kind_(kind) {}
    TScrollBarKind Kind() const { return kind_; }
    int Increment() const { return increment_; }
    void SetIncrement(int value) { increment_ = value; }
    int Margin() const { return margin_; }
    void SetMargin(int value);
    int Range() const { return range_; }
    // Setting the range by hand ends the control's AutoScroll.
    void SetRange(int value);
    int Position() const { return position_; }
    void SetPosition(int value);
    // Position while the bar shows, else 0.
    int ScrollPos() const { return IsScrollBarVisible() ? position_ : 0; }
    bool Tracking() const { return tracking_; }
    void SetTracking(bool value) { tracking_ = value; }
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    bool IsScrollBarVisible() const { return visible_ && shown_; }

private:
    friend class TScrollingWinControl;
    void setRangeInternal(int value);
    void scrollMessage(TMessage& message);

    TScrollingWinControl* control_;
    TScrollBarKind kind_;
    int increment_ = 8;
    int margin_ = 0;
    int range_ = 0;
    int position_ = 0;
    int page_ = 0;
    bool tracking_ = false;
    bool visible_ = true;
    bool shown_ = false;
};

// A windowed control whose children may reach beyond its client area: the window's scroll bars
// move them into view. With AutoScroll the ranges follow the children's extent.
class TScrollingWinControl : public TWinControl {
public:
    explicit TScrollingWinControl(TComponent* owner);
    TControlScrollBar* HorzScrollBar() { return &horzScrollBar_; }
    TControlScrollBar* VertScrollBar() { return &vertScrollBar_; }
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool value);
    // Scrolls so that `control` (a child) is wholly in view where it can be.
    void ScrollInView(TControl* control);
    void DisableAutoRange() { ++autoRangeCount_; }
    void EnableAutoRange();
    void Dispatch(TMessage& message) override;

protected:
    void AdjustClientRect(TRect& rect) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void ChildBoundsChanged(TControl* child) override;
    void CreateWnd() override;
    // The ranges from the children's extent (AutoScroll), then the bars.
    void CalcAutoRange();
    void UpdateScrollBars();

private:
    friend class TControlScrollBar;

    TControlScrollBar horzScrollBar_{this, sbHorizontal};
    TControlScrollBar vertScrollBar_{this, sbVertical};
    bool autoScroll_ = true;
    int autoRangeCount_ = 0;
    bool updatingBars_ = false;
};

// A plain container that scrolls its children, framed by a single line or a sunken edge.
class TScrollBox : public TScrollingWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    TFormBorderStyle borderStyle_ = bsSingle;
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TScrollingWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    // A form destroyed without Free (on the stack) leaves the screen's lists all the same.
    ~TCustomForm() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition value) { position_ = value; }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState value);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle value);
    TFormState FormState() const { return formState_; }
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // The control (or the form itself) that received the focus; tells the control left and the
    // one entered when the focus moved between two of them.
    void SetFocusedControl(TWinControl* control);
    // `control` leaves the form, with all it holds.
    void controlLeaving(TControl* control);
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }
    bool Active() const { return active_; }
    // The main menu shown in the form's menu bar.
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* value);
    // The form's own icon, empty unless set; a set icon becomes the window's big icon.
    TIcon* Icon();
    void SetIcon(TIcon* value);

    // Multiple documents: an fsMDIForm holds its fsMDIChild forms in its client window
    // (ClientHandle, of the class "MDIClient"), which lists them in WindowMenu.
    HWND ClientHandle() const { return clientHandle_; }
    TCustomForm* ActiveMDIChild() const;
    int MDIChildCount() const;
    // The children, front to back.
    TCustomForm* MDIChildren(int index) const;
    TMenuItem* WindowMenu() const { return windowMenu_; }
    void SetWindowMenu(TMenuItem* value);
    TTileMode TileMode() const { return tileMode_; }
    void SetTileMode(TTileMode value) { tileMode_ = value; }
    void Cascade();
    void Tile();
    void ArrangeIcons();
    void Next();
    void Previous();
    // Layered forms: the whole window at a constant opacity and/or with a colour shown as a hole.
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool value);
    BYTE AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(BYTE value);
    bool TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool value);
    TColor TransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(TColor value);

    TCanvas* Canvas() { return &canvas_; }
    void Show();
    void Hide() { SetVisible(false); }
    void Close();
    virtual bool CloseQuery();
    // Runs the form modally: other windows of the application are disabled until ModalResult is
    // set (Close sets mrCancel); returns ModalResult.
    virtual TModalResult ShowModal();
    // Frees the form once the messages already queued for it have been handled.
    void Release();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void Dispatch(TMessage& message) override;
    // KeyPreview: the form's own key handling before its control's; true when the key was eaten.
    bool previewKey(TMessage& message);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CreateWindowHandle(const TCreateParams& params) override;
    void DestroyWnd() override;
    void DefaultHandler(TMessage& message) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void Notification(TComponent* component, TOperation operation) override;
    void ShowingChanged() override;
    void PaintWindow(HDC dc) override;
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();
    virtual void Paint();

private:
    void applyPosition();
    void applyLayering();
    void setActive(bool active);
    void leaveActiveForms();
    void WMActivate(TMessage& message);
    void WMClose(TMessage& message);
    void WMSysCommand(TMessage& message);
    void WMSizeForm(TMessage& message);
    // An MDI child's menu joins (or leaves) the menu bar of its frame, the application's main form.
    void mergeMenu(bool on);
    bool isActiveMDIChild() const;

    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    TFormStyle formStyle_ = fsNormal;
    TFormState formState_;
    bool keyPreview_ = false;
    TWinControl* activeControl_ = nullptr;
    // The control last told it was entered; none while the focus is on the form itself.
    TWinControl* focusedControl_ = nullptr;
    unsigned focusMoves_ = 0;
    TMainMenu* menu_ = nullptr;
    std::unique_ptr<TIcon> icon_;
    HWND clientHandle_ = nullptr;
    TMenuItem* windowMenu_ = nullptr;
    TTileMode tileMode_ = tbHorizontal;
    TModalResult modalResult_ = mrNone;
    bool active_ = false;
    bool positioned_ = false;
    bool alphaBlend_ = false;
    BYTE alphaBlendValue_ = 255;
    bool transparentColor_ = false;
    TColor transparentColorValue_ = 0;
    TCanvas canvas_;
};

// A reusable group of controls placed on a form like a panel.
class TCustomFrame : public TScrollingWinControl {
public:
    explicit TCustomFrame(TComponent* owner);
};

class TFrame : public TCustomFrame {
public:
    explicit TFrame(TComponent* owner) : TCustomFrame(owner) {}
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

// The loading scope of a form built in code: components created inside it are loading; its end
// calls Loaded once on each of them and then on the form.
class TFormLoadScope {
public:
    explicit TFormLoadScope(TComponent* form) : form_(form) { form_->BeginLoad(); }
    ~TFormLoadScope() noexcept(false) { form_->EndLoad(); }
    TFormLoadScope(const TFormLoadScope&) = delete;
    TFormLoadScope& operator=(const TFormLoadScope&) = delete;

private:
    TComponent* form_;
};

// The hint shown for a control, as CM_HINTSHOW and OnShowHint may change it.
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos;
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect;
    TPoint CursorPos;
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    String HintStr;
    void* HintData = nullptr;
};

// The small window that shows a hint.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner);
    // Shows `hint` in the rectangle (screen coordinates), above every other window, without
    // taking the activation.
    virtual void ActivateHint(const TRect& rect, const String& hint);
    // The rectangle a hint needs, at the origin, lines broken at `maxWidth`.
    virtual TRect CalcHintRect(int maxWidth, const String& hint, void* data);
    void ReleaseHandle() { DestroyHandle(); }

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
};

using THintWindowClass = std::function<THintWindow*(TComponent* owner)>;
using TShowHintEvent = std::function<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// The parent form of a control, or null.
TCustomForm* GetParentForm(TControl* control);

// The windows a modal window keeps waiting: every visible, enabled top-level window of the
// thread but `activeWindow` is disabled; EnableTaskWindows enables them again.
using TTaskWindowList = std::vector<HWND>;
TTaskWindowList DisableTaskWindows(HWND activeWindow);
void EnableTaskWindows(const TTaskWindowList& list);
// The window of the thread's active form (the active window), null when none.
HWND GetActiveFormHandle();

using TWindowHook = std::function<bool(TMessage& Message)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
// Help requests: Command is HELP_CONTEXT with the topic's number in Data.
constexpr WORD HELP_CONTEXT = 0x0001;
using THelpEvent = std::function<bool(WORD Command, int Data, bool& CallHelp)>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    void BeforeDestruction() override;

    void Initialize();
    String Title() const { return title_; }
    void SetTitle(const String& value);
    // The application's icon: the program's icon resource "MAINICON", read when first asked for
    // (an empty icon when the program has none). SetIcon takes a copy.
    TIcon* Icon();
    void SetIcon(TIcon* value);
    // The hidden application window.
    HWND Handle();
    TCustomForm* MainForm() const { return mainForm_; }
    // Makes `form` the main form (the first form CreateForm makes is the main form).
    void SetMainForm(TCustomForm* form);
    bool MainFormOnTaskBar() const { return mainFormOnTaskBar_; }
    void SetMainFormOnTaskBar(bool value) { mainFormOnTaskBar_ = value; }
    bool ShowMainForm() const { return showMainForm_; }
    void SetShowMainForm(bool value) { showMainForm_ = value; }
    bool Terminated() const { return terminated_; }
    bool Active() const { return active_; }
    // The reading order of the program's texts; left to right unless set.
    TBiDiMode BiDiMode() const { return biDiMode_; }
    void SetBiDiMode(TBiDiMode value) { biDiMode_ = value; }

    // Creates a form owned by the application; `reference` is set before OnCreate runs.
    template <class T>
    void CreateForm(T*& reference) {
        T* form = new T(this);
        reference = form;
        if (!mainForm_) SetMainForm(form);
        form->AfterConstruction();
    }

    // Shows the main form and runs the message loop until Terminate.
    void Run();
    void Terminate();
    void ProcessMessages();
    // Handles one message, or waits for the next one when there is none.
    void HandleMessage();
    void HandleException(TObject* sender);
    void ShowException(const std::exception& error);
    void Minimize();
    void Restore();
    void BringToFront();
    void HookMainWindow(TWindowHook hook);
    void UnhookMainWindow();
    void ModalStarted();
    void ModalFinished();
    // Asks for the help topic `context`: OnHelp answers; false when nothing showed help.
    bool HelpContext(int context);
    THelpEvent OnHelp;

    // Hints: shown for the control under the mouse after HintPause (HintShortPause while another
    // hint was just shown), hidden after HintHidePause or when the mouse moves on.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    int HintPause() const { return hintPause_; }
    void SetHintPause(int value) { hintPause_ = value; }
    int HintShortPause() const { return hintShortPause_; }
    void SetHintShortPause(int value) { hintShortPause_ = value; }
    int HintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int value) { hintHidePause_ = value; }
    TColor HintColor() const { return hintColor_; }
    void SetHintColor(TColor value) { hintColor_ = value; }
    THintWindowClass HintWindowClass;
    TShowHintEvent OnShowHint;
    void CancelHint();
    // The hint window on screen, or null.
    THintWindow* HintWindow() const { return hintShowing_ ? hintWindow_ : nullptr; }

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TNotifyEvent OnModalBegin;
    TNotifyEvent OnModalEnd;
    TIdleEvent OnIdle;
    TExceptionEvent OnException;

    // Inside the class library: message preprocessing and application activation.
    bool preprocess(MSG& msg);
    void appActivated(bool active);
    void trackMouse();
    void controlGone(TControl* control);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool processMessage(MSG& msg);
    void ensureWakeHook();
    void idle(const MSG& msg);
    bool isKeyMessage(MSG& msg);
    void windowProcedure(TMessage& message);
    void hintMouseMoved(TControl* control);
    void hintTimerElapsed();
    void startHintTimer(int milliseconds, bool hiding);
    void stopHintTimer();

    String title_;
    std::unique_ptr<TIcon> icon_;
    // Read by the wake-up from other threads.
    std::atomic<HWND> handle_{nullptr};
    TCustomForm* mainForm_ = nullptr;
    bool mainFormOnTaskBar_ = true;
    bool showMainForm_ = true;
    bool terminated_ = false;
    bool active_ = false;
    TBiDiMode biDiMode_ = bdLeftToRight;
    bool minimized_ = false;
    int modalLevel_ = 0;
    std::vector<TWindowHook> hooks_;
    TControl* mouseControl_ = nullptr;
    bool wakeHookInstalled_ = false;
    bool showHint_ = true;
    int hintPause_ = 500;
    int hintShortPause_ = 50;
    int hintHidePause_ = 2500;
    TColor hintColor_ = clInfoBk;
    THintWindow* hintWindow_ = nullptr;
    bool hintShowing_ = false;
    bool hintTimerHides_ = false;
    bool hintTimerRunning_ = false;
    TControl* hintControl_ = nullptr;
    HWND hintTimerWindow_ = nullptr;
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner);
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int index) const { return forms_.at(static_cast<std::size_t>(index)); }
    int CustomFormCount() const { return FormCount(); }
    TCustomForm* CustomForms(int index) const { return Forms(index); }
    TCustomForm* ActiveForm() const;
    TWinControl* ActiveControl() const;
    int Width() const;
    int Height() const;
    TRect WorkAreaRect() const;
    TRect DesktopRect() const;
    int MonitorCount() const;
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    // The font of menu texts, as the system's non-client metrics give it.
    TFont* MenuFont();
    // The forms' alignment is held while the level is above 0.
    void DisableAlign() { ++alignLevel_; }
    void EnableAlign() {
        if (alignLevel_ > 0) --alignLevel_;
    }
    int AlignLevel() const { return alignLevel_; }

    void addForm(TCustomForm* form) { forms_.push_back(form); }
    void removeForm(TCustomForm* form);
    // The form of the application that was activated last; it stays while another program is
    // active, so that coming back to the application changes no form's activation.
    TCustomForm* ActiveCustomForm() const { return activeCustomForm_; }
    void setActiveCustomForm(TCustomForm* form) { activeCustomForm_ = form; }

private:
    std::vector<TCustomForm*> forms_;
    TCustomForm* activeCustomForm_ = nullptr;
    TCursor cursor_ = crDefault;
    TFont menuFont_;
    int alignLevel_ = 0;
};

extern TApplication* Application;
extern TScreen* Screen;
