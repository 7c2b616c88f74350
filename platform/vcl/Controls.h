#pragma once
// Controls: TControl (a visual component with bounds, parent, visibility, text and a message
// procedure), TWinControl (a control with a window of its own, holding other controls),
// TGraphicControl (drawn on its parent's window) and TCustomControl (a windowed control with a
// canvas).
//
// Messages reach a control through its WindowProc, replaceable by others (restore the value you
// replaced, last in first out); WndProc handles what every control handles and passes the rest to
// Dispatch, where each class picks its own messages and hands the others to its ancestor, down to
// DefaultHandler (the window's original procedure for windowed controls).
//
// Threads: the user-interface thread, except Caption/Text, which may be read and set from any
// thread (a change made elsewhere is shown by the user-interface thread).

#include <functional>
#include <mutex>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

class TWinControl;
class TPopupMenu;
class TBasicAction;
class TControlActionLink;

using TWndMethod = std::function<void(TMessage&)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
inline constexpr auto akLeft = TAnchorKind::akLeft;
inline constexpr auto akTop = TAnchorKind::akTop;
inline constexpr auto akRight = TAnchorKind::akRight;
inline constexpr auto akBottom = TAnchorKind::akBottom;

enum class TControlStyleItem {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
    csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
    csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground
};
using TControlStyle = TSet<TControlStyleItem>;
inline constexpr auto csAcceptsControls = TControlStyleItem::csAcceptsControls;
inline constexpr auto csCaptureMouse = TControlStyleItem::csCaptureMouse;
inline constexpr auto csClickEvents = TControlStyleItem::csClickEvents;
inline constexpr auto csFramed = TControlStyleItem::csFramed;
inline constexpr auto csSetCaption = TControlStyleItem::csSetCaption;
inline constexpr auto csOpaque = TControlStyleItem::csOpaque;
inline constexpr auto csDoubleClicks = TControlStyleItem::csDoubleClicks;
inline constexpr auto csFixedWidth = TControlStyleItem::csFixedWidth;
inline constexpr auto csFixedHeight = TControlStyleItem::csFixedHeight;
inline constexpr auto csReplicatable = TControlStyleItem::csReplicatable;
inline constexpr auto csNoStdEvents = TControlStyleItem::csNoStdEvents;
inline constexpr auto csReflector = TControlStyleItem::csReflector;
inline constexpr auto csParentBackground = TControlStyleItem::csParentBackground;
inline constexpr auto csNeedsBorderPaint = TControlStyleItem::csNeedsBorderPaint;

enum class TControlStateItem {
    csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating, csPaintCopy,
    csCustomPaint, csDestroyingHandle, csDocking, csAligning
};
using TControlState = TSet<TControlStateItem>;
inline constexpr auto csLButtonDown = TControlStateItem::csLButtonDown;
inline constexpr auto csClicked = TControlStateItem::csClicked;
inline constexpr auto csAlignmentNeeded = TControlStateItem::csAlignmentNeeded;
inline constexpr auto csFocusing = TControlStateItem::csFocusing;
inline constexpr auto csCreating = TControlStateItem::csCreating;
inline constexpr auto csDestroyingHandle = TControlStateItem::csDestroyingHandle;
// Set while the control places its aligned children.
inline constexpr auto csAligning = TControlStateItem::csAligning;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
inline constexpr auto ssShift = TShiftStateItem::ssShift;
inline constexpr auto ssAlt = TShiftStateItem::ssAlt;
inline constexpr auto ssCtrl = TShiftStateItem::ssCtrl;
inline constexpr auto ssLeft = TShiftStateItem::ssLeft;
inline constexpr auto ssRight = TShiftStateItem::ssRight;
inline constexpr auto ssMiddle = TShiftStateItem::ssMiddle;
inline constexpr auto ssDouble = TShiftStateItem::ssDouble;

TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crSizeNS = -7;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Drag and drop between controls: the source calls BeginDrag; while the mouse moves the control
// under it is asked whether it accepts the source (DragOver), and releasing the left button drops
// the source on the control that accepted it (DragDrop); the source then hears of the end
// (OnEndDrag, target none when nothing accepted). Escape or the right button cancels.
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// dkDock: the dragged control docks on the dock site it is dropped on, or floats elsewhere.
enum TDragKind { dkDrag, dkDock };
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Limits on a control's size (0: no limit).
class TSizeConstraints : public TPersistent {
public:
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int value) { minWidth_ = value; changed(); }
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int value) { minHeight_ = value; changed(); }
    int MaxWidth() const { return maxWidth_; }
    void SetMaxWidth(int value) { maxWidth_ = value; changed(); }
    int MaxHeight() const { return maxHeight_; }
    void SetMaxHeight(int value) { maxHeight_ = value; changed(); }
    TNotifyEvent OnChange;
    // The size within the limits.
    void apply(int& width, int& height) const;

private:
    void changed() {
        if (OnChange) OnChange(this);
    }
    int minWidth_ = 0;
    int minHeight_ = 0;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
};

enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

struct TCreateParams {
    String Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASS WindowClass;
    String WinClassName;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    void BeforeDestruction() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect();
    int ClientWidth() { return ClientRect().Width(); }
    int ClientHeight() { return ClientRect().Height(); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    virtual TPoint ClientOrigin();
    TPoint ClientToScreen(const TPoint& point);
    TPoint ScreenToClient(const TPoint& point);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors) { anchors_ = anchors; }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and every parent up to a top-level window showing.
    virtual bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    TFont* Font() { return &font_; }
    void SetFont(TFont* font) { font_.Assign(font); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    // Thread-safe: any thread may read and set them.
    String Caption() const { return GetText(); }
    void SetCaption(const String& value) { SetText(value); }
    String Text() const { return GetText(); }
    void SetTextProperty(const String& value) { SetText(value); }

    String Hint() const { return hint_; }
    void SetHint(const String& value) { hint_ = value; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value) { showHint_ = value; parentShowHint_ = false; }
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool value) { parentShowHint_ = value; }
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* menu);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor) { cursor_ = cursor; }
    TSizeConstraints* Constraints() { return &constraints_; }
    TBiDiMode BiDiMode() const { return biDiMode_; }
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const { return parentBiDiMode_; }
    void SetParentBiDiMode(bool value) { parentBiDiMode_ = value; }
    // Right-to-left reading and alignment apply only on a Middle-Eastern system locale, which this
    // platform does not have: text flags pass unchanged.
    bool UseRightToLeftReading() const { return false; }
    bool UseRightToLeftAlignment() const { return false; }
    UINT DrawTextBiDiModeFlags(UINT flags) const { return flags; }
    UINT DrawTextBiDiModeFlagsReadingOnly() const { return 0; }

    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle style) { controlStyle_ = style; }
    TControlState ControlState() const { return controlState_; }
    void SetControlState(TControlState state) { controlState_ = state; }

    // The message procedure: WndProc unless replaced.
    TWndMethod WindowProc;
    LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void WndProc(TMessage& message);
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    virtual void Invalidate();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    virtual void Update();
    void BringToFront();
    void SendToBack();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // OnClick, or the action's execution when the control has an action and no handler of its own.
    virtual void Click();

    // The action the control stands for: its caption, enabled and visible states, hint and click
    // follow the action (ActionChange), and the control hears of the action's changes.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* action);
    TControlActionLink* ActionLink() const { return actionLink_; }

    // Starts dragging the control: at once, or when the mouse has moved `threshold` pixels
    // (-1: the system's 5) with the button held. Nothing while a drag runs.
    void BeginDrag(bool immediate, int threshold = -1);
    // Whether this control is being dragged (also before the threshold is passed).
    bool Dragging() const;
    TDragKind DragKind() const { return dragKind_; }
    void SetDragKind(TDragKind value) { dragKind_ = value; }
    // Ends the drag: drops on the accepting target when `drop`, else cancels.
    void EndDrag(bool drop);
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // Docking: the site the control is docked on (none when floating or not docked). ManualDock
    // undocks it from its site and docks it on `newDockSite`, or floats it (no parent) without one.
    TWinControl* HostDockSite() const { return hostDockSite_; }
    void ManualDock(TWinControl* newDockSite);

    // The control that has the mouse captured through a button press, if any.
    static TControl* CaptureControl();
    static void SetCaptureControl(TControl* control);

protected:
    virtual String GetText() const;
    virtual void SetText(const String& value);
    // Called on the user-interface thread after the text changed.
    virtual void TextChanged();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // Whether the control accepts `source` dropped at (x, y), its client coordinates: false
    // unless an OnDragOver handler says otherwise (it starts from true).
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual void DoEndDrag(TObject* target, int x, int y);
    // Mouse and key messages of a running drag, taken before the control sees them.
    bool dragMessage(TMessage& message);
    void dragTo(const TPoint& screenPoint);
    virtual void Resize();
    virtual void Changed();
    // The wheel turned over the control (CM_MOUSEWHEEL); true when the control used it.
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    // The action's properties are taken over; with CheckDefaults only into those left at their
    // defaults.
    virtual void ActionChange(TObject* sender, bool checkDefaults);
    void RequestAlign();
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;
    // Called when the bounds really changed (for windowed controls after the window moved).
    virtual void BoundsChanged(const TRect& oldBounds);
    void setBoundsFields(int left, int top, int width, int height);

    // Message handlers of every control.
    void WMLButtonDown(TMessage& message);
    void WMLButtonUp(TMessage& message);
    void WMRButtonDown(TMessage& message);
    void WMRButtonUp(TMessage& message);
    void WMLButtonDblClk(TMessage& message);
    void WMMouseMove(TMessage& message);
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void CMVisibleChanged(TMessage& message);
    void CMColorChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMTextChanged(TMessage& message);
    void CMParentColorChanged(TMessage& message);
    void CMParentFontChanged(TMessage& message);
    void WMContextMenu(TMessage& message);

    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TAlign align_ = alNone;
    TAnchors anchors_{akLeft, akTop};
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    TFont font_;
    bool parentFont_ = true;
    String hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TPopupMenu* popupMenu_ = nullptr;
    TCursor cursor_ = crDefault;
    TSizeConstraints constraints_;
    TBiDiMode biDiMode_ = bdLeftToRight;
    bool parentBiDiMode_ = true;
    TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState controlState_;

private:
    friend class TWinControl;
    friend class TControlActionLink;
    TWinControl* hostDockSite_ = nullptr;
    TDragKind dragKind_ = dkDrag;
    void doMouseDown(TMessage& message, TMouseButton button, TShiftState extra);
    TControlActionLink* actionLink_ = nullptr;
    void doMouseUp(TMessage& message, TMouseButton button);

    mutable std::mutex textMutex_;
    String text_;
};

// A control with a window of its own that may hold other controls.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    void BeforeDestruction() override;

    // The window, created on first use.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded();
    void DestroyHandle();
    void RecreateWnd();
    // The window's original procedure, called for what the control leaves unhandled.
    WNDPROC DefWndProc() const { return defWndProc_; }
    // A parent window for a control without a parent control.
    HWND ParentWindow() const { return parentWindow_; }
    void SetParentWindow(HWND window);

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // The visible child control at a client point (windowed controls only if allowed), or null.
    TControl* ControlAtPos(const TPoint& point, bool allowDisabled, bool allowWinControls = false);
    // The control whose window is `window`, or null.
    static TWinControl* FindControl(HWND window);

    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);
    int TabOrder() const;
    void SetTabOrder(int value);
    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool Focused() const;
    // The focusable windowed controls inside, in tab order.
    void GetTabOrderList(std::vector<TWinControl*>& list);
    // Moves the focus to the next (or previous) tab stop after `current`, wrapping around.
    void SelectNext(TWinControl* current, bool forward, bool checkTabStop);

    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();
    void Realign();
    virtual void AlignControls(TControl* control, TRect& rect);
    virtual void AdjustClientRect(TRect& rect);
    // Moves the window's content and every child by (dx, dy).
    void ScrollBy(int dx, int dy);
    TRect ClientRect() override;
    TPoint ClientOrigin() override;

    void PaintTo(HDC dc, int x, int y);
    void Broadcast(TMessage& message);
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }
    bool ParentBackground() const { return controlStyle_.Contains(csParentBackground); }
    void SetParentBackground(bool value);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);

    void SetBounds(int left, int top, int width, int height) override;
    bool Showing() const override { return showing_; }
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // Entry of the window's messages: WindowProc inside an exception guard.
    void MainWndProc(TMessage& message);
    // The brush of the control's colour, the background it gives its native window
    // (CN_CTLCOLOR... answers).
    TBrush* Brush() { return &brush_; }

    // Docking site: controls docked with ManualDock become its dock clients.
    bool DockSite() const { return dockSite_; }
    void SetDockSite(bool value) { dockSite_ = value; }
    int DockClientCount() const { return static_cast<int>(dockClients_.size()); }
    TControl* DockClients(int index) const { return dockClients_.at(static_cast<std::size_t>(index)); }

protected:
    // Whether `client` may dock here (a dock site by default).
    virtual bool CanDockClient(TControl* client);
    // Docks `client`: DoAddDockClient, then it counts among the dock clients. A failure leaves it
    // undocked and passes on.
    virtual void DockClient(TControl* client);
    // Places a docking client (by default it becomes a child of the site).
    virtual void DoAddDockClient(TControl* client);
    // `client` is about to leave the site (before it is taken from the dock clients).
    virtual void UndockClient(TControl* client);
    // `client` has left the site.
    virtual void DoRemoveDockClient(TControl* client);
    // A dock client's text or visibility changed (CM_TEXTCHANGED, CM_VISIBLECHANGED).
    virtual void DockClientChanged(TControl* client, UINT message);
    virtual void CreateParams(TCreateParams& params);
    // Makes the window a subclass of a native class ("BUTTON", "EDIT", ...): the window runs the
    // class's procedure for everything the control leaves unhandled.
    void CreateSubClass(TCreateParams& params, const char* nativeClassName);
    // Whether the window is made over a native class.
    bool NativeSubclass() const { return nativeSubclass_; }
    // The window's text changed by the window itself (typing, pasting): Text follows it.
    void TextFromWindow();
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    virtual void DestroyWnd();
    virtual void CreateHandle();
    void UpdateShowing();
    virtual void ShowingChanged();
    virtual void PaintWindow(HDC dc);
    void PaintHandler(TMessage& message);
    void PaintControls(HDC dc, TControl* first);
    void UpdateBounds();
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void DoEnter();
    virtual void DoExit();
    void BoundsChanged(const TRect& oldBounds) override;
    // A child control moved or changed size.
    virtual void ChildBoundsChanged(TControl*) {}
    void TextChanged() override;
    void Loaded() override;

    void WMPaint(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
    void WMWindowPosChanged(TMessage& message);
    void WMSize(TMessage& message);
    void WMSetFocus(TMessage& message);
    void WMKillFocus(TMessage& message);
    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);
    void WMChar(TMessage& message);
    void WMCommandFamily(TMessage& message);
    void WMSetCursor(TMessage& message);
    void WMNCDestroy(TMessage& message);
    void WMSetText(TMessage& message);
    void CNCtlColor(TMessage& message);
    void CMShowingChanged(TMessage& message);
    void CMEnabledChangedWin(TMessage& message);
    void CMVisibleChangedWin(TMessage& message);
    void CMRecreateWnd(TMessage& message);
    void CNKeyDown(TMessage& message);
    void CMInvalidate(TMessage& message);

    HWND handle_ = nullptr;
    WNDPROC objectInstance_ = nullptr;
    WNDPROC defWndProc_ = nullptr;
    bool nativeSubclass_ = false;
    bool settingText_ = false;
    TBrush brush_;
    HWND parentWindow_ = nullptr;
    std::vector<TControl*> controls_;  // back to front
    std::vector<TWinControl*> tabList_;  // the windowed children in tab order
    bool showing_ = false;
    bool tabStop_ = false;
    int alignDisabled_ = 0;
    bool aligning_ = false;
    bool doubleBuffered_ = false;
    bool ctl3D_ = true;
    int borderWidth_ = 0;
    TSize lastClientSize_;
    // Set while CreateParams runs only to learn the window's frame.
    bool measuringFrame_ = false;
    bool dockSite_ = false;
    std::vector<TControl*> dockClients_;

private:
    friend class TControl;
    friend LRESULT initialWindowProcedure(HWND, UINT, WPARAM, LPARAM);
    void anchorChildren(int dx, int dy);
    // A window can be made: the chain of parents ends in a top-level control or a parent window.
    bool canMakeHandle() const;
};

// A control drawn on its parent's window.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    TCanvas* Canvas() { return &canvas_; }
    void Dispatch(TMessage& message) override;

protected:
    virtual void Paint() {}
    void WMPaint(TMessage& message);

private:
    TCanvas canvas_;
};

// A windowed control that paints itself on a canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    TCanvas* Canvas() { return &canvas_; }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    TCanvas canvas_;
};

// A canvas on a control's window: its DC is taken when first needed (the control's own window, or
// for a graphic control its parent's, moved and clipped to the control) and given back by
// FreeHandle or when the canvas goes.
class TControlCanvas : public TCanvas {
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    TControl* Control() const { return control_; }
    void SetControl(TControl* control);
    void FreeHandle();
    // Keeps the canvas's text flags in step with the control's reading order (a no-op here: the
    // platform reads left to right).
    void UpdateTextFlags() {}

protected:
    void CreateHandle() override;

private:
    TControl* control_ = nullptr;
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// Called with the exception in flight when a message handler raised one (the application sets it).
extern std::function<void(TObject* sender)> ApplicationHandleException;

// The control under a screen point (graphic controls included), or null.
TControl* FindDragTarget(const TPoint& position, bool allowDisabled);
// A window for a non-visual component's messages, and its release.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND window);
