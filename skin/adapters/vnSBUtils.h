#pragma once
// Window adapters and the skinned non-client scroll bars.
//
// An adapter (TvnMainWnd) takes over one existing window: a class-library control (through its
// WindowProc), a form skinned by a TvSkinProvider (in front of the provider's procedure) or a raw
// window of any class (through an object-instance procedure). It keeps the previous procedure,
// answers the skin commands that all adapters share and passes everything else on. The window
// carries its adapter under the property "ACSBSC"; one window has at most one adapter.
//
// TvnScrollWnd adapts a window with standard scroll bars: the window keeps its scroll information
// and receives the usual WM_HSCROLL / WM_VSCROLL, while the scroll-bar engine below reserves the
// bars' room in the non-client area (geometry), paints them from the skin (painting) and drives
// them with the mouse and three window timers (input).
//
// Threads: the user-interface thread only. The engine's hot and pressed state is one set for the
// whole process: only one bar can be hot and one pressed at a time.

#include <functional>
#include <memory>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vCommonData.h"

class TvSkinManager;
class TvSkinProvider;
class TvnScrollWnd;

// ---- What the adapters ask of the form skinner ----------------------------------------------
// The extended border window and the control adapter fill these when they come; unset, an
// adapter behaves as for a provider without extended borders and no removal pass.
struct TvnFormSkinnerSeams {
    // Where the form's non-client picture starts inside the provider's form image: (0, 0) without
    // the extended border window, else its border and shadow sizes. Unset: (0, 0).
    std::function<TPoint(TvSkinProvider*)> FormImageOffset;
    // A removal pass of the control adapter is running (adapters then leave the window procedures
    // to the pass). Unset: false.
    std::function<bool()> RemovingAdapters;
};
extern TvnFormSkinnerSeams FormSkinnerSeams;

// ---- Unit-level values ------------------------------------------------------------------------
// Adapters being made belong to a skinned system dialog.
extern bool vnDlgMode;
// comctl32's InitializeFlatSB and UninitializeFlatSB; none on this platform.
using TFlatSBProc = BOOL (*)(HWND);
extern TFlatSBProc Ac_InitializeFlatSB;
extern TFlatSBProc Ac_UninitializeFlatSB;
// user32's GetScrollBarInfo, bound at start-up; none makes the bars' activity follow the style.
using TGetScrollBarInfoProc = BOOL (*)(HWND, LONG, SCROLLBARINFO*);
extern TGetScrollBarInfoProc Ac_GetScrollBarInfo;

// The window property that holds a window's adapter.
inline constexpr const char* kAdapterProperty = "ACSBSC";

// ---- The adapter base -------------------------------------------------------------------------
// A skin command (lParam: the manager it is about) concerns `manager`.
inline bool fromManager(const TMessage& message, const TvSkinManager* manager) {
    return message.LParam == reinterpret_cast<LPARAM>(manager);
}

class TvnMainWnd : public TObject {
public:
    // Hooks the window at once. Without skin data the adapter makes and owns its own (section
    // `section`, "UNKNOWN" when empty). A descendant's SaveStdParams runs from its own constructor.
    TvnMainWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
               bool repaint = true);
    ~TvnMainWnd() override;

    virtual void SaveStdParams() {}
    virtual void RestoreStdParams() {}
    virtual void SetSkinParams() { FSkinParamsApplied = true; }
    virtual void vnWndProc(TMessage& message);

    // To the previous procedure (the replaced WindowProc, else the raw procedure, else 0); the
    // message's lParam is written back.
    LRESULT CallPrevWndProc(HWND handle, UINT msg, WPARAM wParam, LPARAM& lParam);
    bool HasPrevProc() const { return static_cast<bool>(FPrevWindowProc) || FPrevWin32Proc != nullptr; }

    bool FDialogMode = false;
    String FWindowText;
    TRect FWindowRect;
    TSize FWindowSize;
    TPoint FWindowPos;
    TRect FParentRect;
    HWND FParentHandle = nullptr;
    TControlStyle FSavedControlStyle;
    TWndMethod FPrevWindowProc;
    WNDPROC FPrevWin32Proc = nullptr;
    HWND FHandle = nullptr;
    TvSkinManager* FSkinManager = nullptr;
    TvCommonData* FSkinData = nullptr;
    bool FSendingScroll = false;
    bool FSkinParamsApplied = false;
    TColor FSavedColor = clNone;
    TColor FSavedFontColor = clNone;
    bool FDestroyed = false;
    bool FOwnSkinData = false;
    WNDPROC FWndProcStub = nullptr;

protected:
    enum class HookWay { Plain, Scrolls };
    // Whether construction switches the window's visual style off by the rule all adapters share,
    // or leaves it to the descendant, which has a rule of its own.
    enum class ThemeRule { Shared, Own };
    // Steps shared by every constructor; `way` says who hooks the window afterwards.
    TvnMainWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, HookWay way,
               ThemeRule rule = ThemeRule::Shared);
    // Adds csOpaque to a host control after hooking.
    void keepHostStyle();
    // The skin manager is there and active.
    bool managerActive() const;
    // Calls the previous procedure with the message; its reply becomes the message's result.
    void passOn(TMessage& message);

private:
    void construct(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, ThemeRule rule);
};

// ---- Scroll-bar state -------------------------------------------------------------------------
class TvnScrollBar : public TObject {
public:
    std::uint16_t FStyleFlags = 0;  // 8: the window style has this bar
    bool FVisible = false;          // the bar takes non-client room now
    SCROLLINFO FScrollInfo;
    int FArrowLength = -1;  // >= 0 as is; -N: N times the default length
    int FThickness = -1;    // >= 0 as is; -N: N times the system metric
    int FMarginBefore = 0;
    int FMarginAfter = 0;
    bool FHasMarginBefore = false;
    bool FHasMarginAfter = false;
    std::uint16_t FBarType = SB_HORZ;
    std::uint16_t FBarStyle = 0;
    int FMinThumbSize = 10;
    TvnScrollWnd* FOwner = nullptr;
};

// ---- The scroll-window adapter ----------------------------------------------------------------
class TvnScrollWnd : public TvnMainWnd {
public:
    TvnScrollWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                 bool repaint = true);
    ~TvnScrollWnd() override;
    void vnWndProc(TMessage& message) override;

    TvnScrollBar* FHorzBar = nullptr;  // owned
    TvnScrollBar* FVertBar = nullptr;  // owned
    bool FDraggingThumb = false;
    bool FVertBarOnLeft = false;
    int FBorderLeft = 0;
    int FBorderRight = 0;
    int FBorderTop = 0;
    int FBorderBottom = 0;
    bool FChangingOwnStyle = false;

    // Frees both bar states (each field cleared first).
    void freeBars();

protected:
    // For descendants that hook the window themselves (InitializeACScrolls) once they are whole,
    // so that the first messages of the hooked window already reach their own procedure.
    TvnScrollWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, HookWay way,
                 ThemeRule rule = ThemeRule::Shared)
        : TvnMainWnd(handle, skinData, manager, section, way, rule) {}
};

// ---- Creating, finding and removing adapters ---------------------------------------------------
void InitializeACWnd(TvnMainWnd* adapter, HWND handle);
void UninitializeACWnd(HWND handle, bool freeAdapter, bool repaint, TvnMainWnd*& adapter);
void InitializeACScrolls(TvnScrollWnd* adapter, HWND handle, bool repaint);
void UninitializeACScroll(HWND handle, bool freeAdapter, bool repaint, TvnScrollWnd*& adapter);
// A new scroll adapter for a window that has none; nil otherwise.
TvnScrollWnd* HookScrollWnd(HWND handle, TvSkinManager* manager, TvCommonData* skinData);
TvnScrollWnd* InitControl(HWND handle, TvCommonData* skinData, TvSkinManager* manager);
// After a skin change: a skinned library control gets a scroll adapter, an unskinned one loses it.
void RefreshScrolls(TvCommonData* skinData, TvnScrollWnd*& scrollWnd);
// A right click on an adapted control: its popup menu is hooked to the skinned menus (or let go
// of while the manager is inactive).
void HookHostPopupMenu(TvCommonData* skinData, TvSkinManager* manager);
// Reads both bars' scroll information again and, with `repaint`, repaints them.
void UpdateScrolls(TvnScrollWnd* scrollWnd, bool repaint);
bool Scrolls_SetStyle(HWND handle, int bar, int style);
TvnMainWnd* Ac_GetAdapterFromHwnd(HWND handle);
TvnScrollWnd* Ac_GetScrollWndFromHwnd(HWND handle);
TvnScrollBar* Ac_GetScrollBarFromHwnd(HWND handle, WORD bar);
void InitCtrlData(HWND handle, HWND& parentHandle, TRect& windowRect, TRect& parentRect, TSize& windowSize,
                  TPoint& windowPos);
void SkinBroadCastCheck(TControl* control, HWND handle, TMessage& message);
bool MayBeHot(TvCommonData* skinData);

// ---- Small shared routines ----
// A DC for the time of one paint: the caller's, else the window's own (the whole window's, or the
// client area's with `clientArea`), given back at the end also when painting raises.
class TvnWindowDC {
public:
    TvnWindowDC(HWND handle, HDC given, bool clientArea = false)
        : handle_(handle), dc_(given ? given : (clientArea ? GetDC(handle) : GetWindowDC(handle))), own_(!given) {}
    ~TvnWindowDC() {
        if (own_ && dc_) ReleaseDC(handle_, dc_);
    }
    TvnWindowDC(const TvnWindowDC&) = delete;
    TvnWindowDC& operator=(const TvnWindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND handle_;
    HDC dc_;
    bool own_;
};

// Kind 1 caption, 2 small caption, 3 menu, 4 status, 5 message font; the caller owns it. Nil for
// any other kind or when the metrics cannot be read.
HFONT CreateSystemFont(int kind);
void AssignSystemFont(TCanvas* canvas, int kind);
void SetIntPropIfPresent(TObject* object, const String& name, int value);
TColor GetColorPropIfPresent(TObject* object, const String& name);
TWinControl* FindControlByHandle(HWND handle, TComponent* component);
void AdaptTopLevelControls(HWND handle);

// ---- Geometry (rectangles in screen coordinates) ------------------------------------------------
// Metric 0: arrow length along the bar; any other: bar thickness.
int GetScrollMetric(TvnScrollBar* bar, int metric, bool useSkin);
void AC_GetHScrollRect(TvnScrollWnd* scrollWnd, HWND handle, TRect& r);
void AC_GetVScrollRect(TvnScrollWnd* scrollWnd, HWND handle, TRect& r);
bool Ac_GetBarRect(TvnScrollWnd* scrollWnd, int barType, HWND handle, TRect& r);
LRESULT Ac_NCCalcSize(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
LRESULT Ac_NCHitTest(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
bool Ac_IsSizeGripCorner(TvnScrollWnd* scrollWnd, HWND handle, const TRect& corner);
bool Ac_CalcThumbSize(TvnScrollBar* bar, const TRect& r, int& thumbSize, int& thumbPos, bool flag = false);
int Ac_GetHorzScrollPortion(TvnScrollBar* bar, HWND handle, const TRect& r, int x, int y);
int Ac_GetVertScrollPortion(TvnScrollBar* bar, HWND handle, const TRect& r, int x, int y);
int Ac_GetHorzPortion(TvnScrollBar* bar, HWND handle, const TRect& r, int x, int y);
int Ac_GetVertPortion(TvnScrollBar* bar, HWND handle, const TRect& r, int x, int y);
int Ac_GetPortion(TvnScrollBar* bar, HWND handle, const TRect& r, int x, int y);
bool Ac_IsScrollInfoActive(const SCROLLINFO& info);
bool Ac_IsScrollbarActive(TvnScrollBar* bar);
void Ac_GetRealScrollRect(TvnScrollBar* bar, TRect& r);
TRect RotateRect0(TvnScrollBar* bar, const TRect& r);
int Ac_GetDefaultMinThumbSize();
bool Ac_SetMinThumbSize(HWND handle, WORD bar, WORD size);
// SetScrollInfo for windows that may carry the engine; with an adapter the new values are
// computed (and kept in the bar's mirror) and the new position returned.
int Ac_SetScrollInfo(HWND handle, int bar, const SCROLLINFO& info, bool redraw);
SCROLLINFO Ac_GetBarInfo(HWND handle, int bar);
bool Ac_ShowBar(HWND handle, int bar, bool show);
bool Ac_IsDraggingThumb(HWND handle);

// ---- Painting ----------------------------------------------------------------------------------
// Both bars and the size box; dc 0: the window DC. Result 0.
LRESULT Ac_NCDraw(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam, int thumbPos, HDC dc);
// R relative to the window rectangle; 1 when painted.
int Ac_NCDrawHScrollbar(TvnScrollBar* bar, HWND handle, HDC dc, const TRect& r, int pressedPart, int thumbPos);
int Ac_NCDrawVScrollbar(TvnScrollBar* bar, HWND handle, HDC dc, const TRect& r, int pressedPart, int thumbPos);
int Ac_NCDrawScrollbar(TvnScrollBar* bar, HWND handle, HDC dc, const TRect& r, int pressedPart, int thumbPos);
void PaintLeftArrow(const TRect& r, int state, TBitmap* target, TvSkinManager* manager);
void PaintRightArrow(const TRect& r, int state, TBitmap* target, TvSkinManager* manager);
void PaintTopArrow(const TRect& r, int state, TBitmap* target, TvSkinManager* manager);
void PaintBottomArrow(const TRect& r, int state, TBitmap* target, TvSkinManager* manager);
void PaintHThumb(const TRect& r, int state, TBitmap* target, TvSkinManager* manager);
void PaintVThumb(const TRect& r, int state, TBitmap* target, TvSkinManager* manager);
void DrawScrollGlyph(TBitmap* target, int glyphIndex, int state, const TRect& r, TvSkinManager* manager);
void PrepareCache(TvCommonData* skinData, HWND handle, bool simpleBorder);
void UpdateCornerPixels(TvCommonData* skinData, int state, TvnMainWnd* adapter);
void Ac_RedrawNonClient(HWND handle, bool frameChanged);

// ---- Input -------------------------------------------------------------------------------------
// The engine's timers on the adapted window.
inline constexpr UINT_PTR kHotTimerId = 0xFFF2;     // 20 ms: hot tracking
inline constexpr UINT_PTR kRepeatDelayId = 0xFFFD;  // 300 ms: before auto-repeat
inline constexpr UINT_PTR kRepeatTimerId = 0xFFFE;  // 55 ms: auto-repeat

// The engine's state, one set for the process.
struct TvnScrollEngineState {
    HWND HotWindow = nullptr;
    int HotBar = -1;
    int HotPart = -1;
    int LastHotPart = -1;
    TRect HotBarRect;
    UINT_PTR HotTimerId = 0;
    int PressedBar = -1;
    int PressedPart = -1;
    int ActivePart = -1;
    UINT ScrollMsg = 0;
    UINT_PTR RepeatTimerId = 0;
    int TrackThumbSize = 0;
    int TrackThumbPos = 0;
    TRect TrackBarRect;
    int TrackMouseOffset = 0;
};
extern TvnScrollEngineState ScrollEngine;
// The last position sent during a thumb drag.
extern int nLastSBPos;

LRESULT Ac_NCMouseMove(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
LRESULT Ac_NCLButtonDown(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
LRESULT Ac_MouseMove(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
LRESULT Ac_LButtonUp(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
// A dropped list's adapter (not a simple combo box's, not a library control's): the end of a press
// on its bar neither releases the mouse nor passes the release on.
bool Ac_ListKeepsMouse(TvnScrollWnd* scrollWnd);
LRESULT Ac_Timer(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
LRESULT Ac_ThumbTrackHorz(TvnScrollBar* bar, HWND handle, int x, int y);
LRESULT Ac_ThumbTrackVert(TvnScrollBar* bar, HWND handle, int x, int y);
LRESULT Ac_SetCursor(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
LRESULT Ac_Notify(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
LRESULT Ac_StyleChange(TvnScrollWnd* scrollWnd, HWND handle, WPARAM wParam, LPARAM lParam);
// WM_HSCROLL or WM_VSCROLL framed by SCMD_BEFORESCROLL and SCMD_AFTERSCROLL; the latter's reply.
LRESULT SendScrollMessage(HWND handle, UINT msg, int code, int pos);

// ---- Up-down, tab and dialog-container adapters ------------------------------------------------
// Each paints one window of another class from the skin: up-down buttons, tab controls and the
// pages of page controls, size grips and the containers of skinned dialogs. Constructed with the
// base's arguments; freeing an adapter gives the window its own procedure back.

// An up-down control ("msctls_updown32"): two buttons in their own states with arrow glyphs over
// the parent's skinned background. A skin without the section paints with "BUTTON".
class TvnSpinWnd : public TvnMainWnd {
public:
    TvnSpinWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
               bool repaint = true);
    void vnWndProc(TMessage& message) override;
    // Not UDS_HORZ.
    virtual bool IsVertical();
    void AC_WMPaint(TMessage& message);
    // Renders both buttons into the cache.
    void PrepareCache();

    int FLeftGap = 0;      // columns at the left a vertical up-down leaves unpainted
    bool FPressed = false;  // the left button went down on the window
    int FFirstBtnState = 0;  // 0 normal, 1 hot, 2 pressed: the upper (left) button
    int FSecondBtnState = 0;  // the lower (right) button
};

// A tab control window ("SysTabControl32", also under a page control): the strip's background,
// every unselected tab row by row and the body composed in the cache; the selected tab drawn
// last, enlarged, on the window. Its tab scroller gets a TvnSpinWnd.
class TvnTabControlWnd : public TvnMainWnd {
public:
    TvnTabControlWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                     bool repaint = true);
    ~TvnTabControlWnd() override;
    void vnWndProc(TMessage& message) override;
    virtual void ClientRect(TRect& r);
    virtual void PageRect(TRect& r);
    void TabsRect(TRect& r);
    int TabCount();
    int ActiveTabIndex();
    void TabRect(int index, TRect& r);
    TTabPosition TabPosition();
    TTabStyle Style();
    int TabRow(int index);
    void SkinTabRect(int index, bool selected, TRect& r);
    void DrawSkinTabs(const TCacheInfo& ci);
    void DrawSkinTab(int index, int state, TBitmap* target, TPoint offset);
    void DrawSkinTab(int index, int state, HDC dc);
    void CheckUpDown();
    void AC_WMPaint(TMessage& message);

    TvnSpinWnd* FUpDownAdapter = nullptr;  // owned
};

// A page of a tab window: painted from the background the tab window's adapter publishes.
class TvnPageWnd : public TvnMainWnd {
public:
    TvnPageWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
               bool repaint = true);
    void vnWndProc(TMessage& message) override;
    void AC_WMEraseBKGnd(TMessage& message);
    TTabPosition TabPosition();
    void PrepareCache() {}

    TTabSheet* FTabSheet = nullptr;  // the page's sheet, nil for a page found among child windows
};

// A page control window: the tab control's painting, and a page adapter for every page.
class TvnPageControlWnd : public TvnTabControlWnd {
public:
    TvnPageControlWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                      bool repaint = true);
    void vnWndProc(TMessage& message) override;
    void ClientRect(TRect& r) override;
    void PageRect(TRect& r) override;
    // Attaches a page adapter to every page that has none; `flag` changes nothing.
    void InitPages(bool flag = false);
};

// Every page adapter made, kept until the program ends; nil until the first.
extern TList* vnPageAdapters;
// Frees every page adapter, from the first on, and the list.
void FreePageAdapters();
// The child-window callback of InitPages for tab windows outside the class library; always TRUE.
BOOL EnumPageProc(HWND child, LPARAM parentHandle);

// A size-grip scroll bar: the skin's grip image in the bottom-right corner over the parent's
// background; hit tests answer the bottom-right sizing corner.
class TvnSizerWnd : public TvnMainWnd {
public:
    using TvnMainWnd::TvnMainWnd;
    void vnWndProc(TMessage& message) override;
    void AC_WMPaint();
};

// A container inside a skinned dialog: its background is the dialog's skinned background.
class TvnTransPanelWnd : public TvnMainWnd {
public:
    using TvnMainWnd::TvnMainWnd;
    void vnWndProc(TMessage& message) override;
    virtual void AC_WMPaint(TMessage& message);
};

// A tab window that paints only the strips above and left of its display area.
class TvnTabWnd : public TvnMainWnd {
public:
    using TvnMainWnd::TvnMainWnd;
    void vnWndProc(TMessage& message) override;
    void AC_WMPaint();
    void AC_WMNCPaint();
    // Sizes the cache to the window; draws nothing.
    void PrepareCache();
    void DisplayRect(TRect& r);
};
