#pragma once
// The skinning of windows nobody skinned: while a skin is active the default manager keeps a
// thread hook (SkinHookCBT) that watches each new, activated and destroyed window of the
// user-interface thread. A class-library form without a provider gets a run-time provider
// (TvnProvider making a TvSkinProvider), a standard system dialog ("#32770": message boxes,
// common dialogs) a TvnProvider whose dialog adapter (TvnDialogWnd) draws its frame, caption and
// background from the skin and whose child adapters skin its controls, and a popup menu window
// ("#32768") a menu window adapter.
//
// Threads: the user-interface thread only; the hook is installed for the thread that installs it
// and every list here is touched from inside that thread's window creation, activation and
// destruction.

#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Messages.h"
#include "platform/win/WinUser.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/forms/vSkinProvider.h"

class TCustomForm;
class TForm;
class TvnBorderForm;
class TvnMnuWnd;
class TvnMoveTimer;
class TvnProvider;
class TvSkinManager;

// ---- The dialog hook ----------------------------------------------------------------------------

// The thread's CBT hook; 0 when none.
extern HHOOK HookCallback;
// Every run-time provider the hook made (TvnProvider*); an entry becomes nil when its provider
// goes, so the list may hold nil entries. Made by the manager's InstallHook, freed by its
// UnInstallHook.
extern TList* vnSupportedList;
// The adapters of skinned popup-menu windows, in order of creation.
using TvnMnuArray = std::vector<TvnMnuWnd*>;
extern TvnMnuArray MnuArray;
// Where the next skinned standard dialog is placed on the screen; -1 and -1: where the system
// put it.
extern int DlgLeft;
extern int DlgTop;

// The hook procedure: always returns the next hook's answer, so no creation or activation is
// ever prevented.
LRESULT SkinHookCBT(int code, WPARAM wParam, LPARAM lParam);
// Decides whether the window is skinned now and skins it. `createStruct` is read only for a class
// name given as a string.
bool AddSupportedForm(HWND handle, const CREATESTRUCT* createStruct = nullptr);
TvnProvider* FindFormInList(HWND handle);
TCustomForm* FindFormOnScreen(HWND handle);
// The skinned dialogs whose window is visible.
int VisibleDlgCount();
// A window below `handle` (at any depth) whose lower-cased class name is `className`.
bool ControlExists(HWND handle, const String& className);
// Frees the providers of dialogs whose window is gone.
void CleanArray();
// Frees every menu window adapter and empties MnuArray.
void ClearMnuArray();
// The last live menu window closed: its adapters are freed at the next hook event, outside their
// own handlers.
void MenuAdaptersAllDead();
void ClearDeadMenuAdapters();

// Frees every provider of vnSupportedList, then the list.
void FreeSupportedList();
// The unit's shut-down: the hook, the menu adapters and the run-time providers go; a second
// call does nothing.
void vnDialsFinalization();

// ---- The run-time provider -----------------------------------------------------------------------

class TvnDialogWnd;
class TvnSystemMenu;

class TvnProvider : public TComponent {
public:
    // The owner is the form of a form provider, nil for a dialog provider.
    explicit TvnProvider(TComponent* owner);
    ~TvnProvider() override;

    // Skins a class-library form through a run-time TvSkinProvider.
    void InitForm(TCustomForm* form);
    // Skins a standard dialog: its adapter, then its child windows. False when a child could not
    // be taken (the caller frees the provider).
    bool InitSkin(HWND handle);
    // Adapts the child windows of `handle`, grandchildren before their parents.
    bool InitHwndControls(HWND handle);
    // Attaches the adapter of its class and style to one window; false only for a zero handle.
    bool AddControl(HWND handle);
    TvnMainWnd* FindCtrlInList(HWND handle) const;
    // Prints the visible child windows of `handle` into the DC, recursively; always false.
    bool PrintHwndControls(HWND handle, HDC dc);

    HWND FDlgHandle = nullptr;
    TvSkinProvider* FFormProvider = nullptr;      // owned by its form
    TvnDialogWnd* FDlgAdapter = nullptr;          // owned
    std::vector<TvnMainWnd*> FChildAdapters;      // owned, in order of making
};

// The blend of a dialog dragged by its caption: the drag (the system's move loop) runs inside and
// the dialog is back in place, opaque, when it returns.
void StartBlendOnMovingDlg(TvnDialogWnd* dialog);
void FinishBlendOnMovingDlg(TvnDialogWnd* dialog);

// Creates the dialog adapter (or drops it without an active default manager).
void InitDialog(HWND handle, TvnDialogWnd*& adapter);
// The window's text.
String GetWndText(HWND handle);

// ---- The class table of a dialog's child windows ----
// A row: the lower-cased class name, a test of the window's style (nil: any), the section, and
// the adapter it makes (nil: the window keeps its system look). The first row whose class and
// test match decides.
struct TvnDialogControlRow {
    const char* ClassName;
    bool (*Matches)(HWND window, DWORD style, DWORD exStyle);
    const char* Section;
    TvnMainWnd* (*Create)(TvnProvider& provider, HWND window, TvSkinManager* manager, const String& section,
                          bool repaint);
    // The adapter repaints at once only when the dialog's image has been painted.
    bool RepaintWithImageOnly;
};
extern std::vector<TvnDialogControlRow> DialogControlRows;

// ---- The skinned dialog window -------------------------------------------------------------------

enum TvnBorderStyle { vnbsDialog, vnbsSingle, vnbsNone, vnbsSizeable, vnbsToolWindow, vnbsSizeToolWin };

// A caption button of some skinned dialog is pressed.
extern bool DlgBtnPressed;
// The window region of a dialog is being set; the non-client paint it causes ends it.
extern bool DlgRgnUpdating;

class TvnDialogWnd : public TvnScrollWnd {
public:
    TvnDialogWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                 bool repaint = true);
    ~TvnDialogWnd() override;
    void vnWndProc(TMessage& message) override;

    // Reads the dialog's styles and border style once its children are adapted, then takes
    // WS_SYSMENU away so that the system draws no caption buttons.
    void InitParams();
    void PrepareTitleGlyph();
    void UpdateIconsIndexes();
    // Frees the fades of the caption buttons.
    void KillAnimations();
    bool FormActive() const { return FFormActive; }
    // Makes the extended border window (shown at once when the dialog is visible), or drops it.
    void InitExBorders(bool active);

    // ---- Metrics (pixels) ----
    int CaptionHeight(bool useSkin = true);
    int HeaderHeight();
    int BorderHeight();
    int ButtonHeight(int maskIndex);
    int SysButtonWidth(const TvCaptionButton& button);
    int TitleBtnsWidth();
    int BarWidth(int maskIndex);
    int OffsetX();
    int OffsetY();
    // The skin's shadow margins with a border window, else none.
    TRect ShadowSize() const;
    TRect IconRect();
    TPoint CursorToPoint(int x, int y);

    // ---- Caption buttons and input ----
    bool VisibleClose() const;
    bool VisibleMax() const;
    bool VisibleMin() const;
    bool VisibleHelp() const;
    bool VisibleRestore() const;
    bool EnabledClose() const;
    bool EnabledMax() const;
    bool EnabledMin() const;
    bool EnabledRestore() const;
    int HTProcess(TMessage& message);
    bool AboveBorder(TMessage& message);
    void SetHotHT(int code, bool repaint = true);
    void SetPressedHT(int code);
    // Pops the dialog's system menu up at the screen point and carries out the chosen command.
    void DropSysMenu(int x, int y);

    // ---- Painting (vnDialsPaint.cpp) ----
    void PaintAll();
    void PaintBorderIcons();
    void RepaintButton(int code);
    void PaintCaption(HDC dc);
    void PaintForm(HDC dc);
    void Ac_WMNCActivate();
    void FillArOR();
    void UpdateRgn(bool redraw);
    HRGN GetRgnFromArOR(int x = 0, int y = 0);

    TAOR FRegionCuts;
    int FHotHitCode = 0;
    bool FFormActive = true;
    bool FSkipClientPaint = false;
    int FCaptionSectionIdx = -1;
    bool FChildrenWalked = false;
    TForm* FCoverForm = nullptr;  // owned
    TvnBorderForm* FExBorderWnd = nullptr;  // owned; nil without extended borders
    TvnMoveTimer* FMoveTimer = nullptr;     // owned; only while the dialog is dragged blended
    TvCaptionButton FBtnMin, FBtnMax, FBtnClose, FBtnHelp;
    TRect FPrevClientRect;
    HICON FTitleIcon = nullptr;  // not owned
    std::uint32_t FAnimFlags = 0;
    // The dialog is dragged with blend on moving: set when the blended drag starts, cleared when
    // it ends or is given up. Its picture is not rebuilt meanwhile (as for forms).
    static constexpr std::uint32_t kBlendOnMoving = 0x80;
    DWORD FSavedStyle = 0;
    DWORD FSavedExStyle = 0;
    bool FRegionDirty = true;
    TRect FWndRect;
    TSize FWndSize{0, 0};
    TvnBorderStyle FBorderStyle = vnbsSingle;
    TBitmap* FWorkBitmap = nullptr;  // owned
    // Nesting of this adapter's own handler: an adapter inside it is not freed under it.
    int FHandlerDepth = 0;
    TvnProvider* FProvider = nullptr;
    // The skinned system menu, owned.
    TvnSystemMenu* FSysMenu = nullptr;
    int FTitleSectionIdx = -1;
    String FTitleSection;

private:
    void refreshGeometry();
    void walkChildren();
    bool hidden() const;
    bool zoomed() const;
    bool iconic() const;
    void inherited(TMessage& message);
    void passOn(TMessage& message);
    bool skinCommand(TMessage& message);
    void wmSize(TMessage& message);
    void wmEraseBkgnd(TMessage& message);
    void wmNCPaint(TMessage& message);
    void ncLButtonDown(TMessage& message);
    void lButtonUp(TMessage& message);
    void afterSysCommand(WPARAM command);
    void getBGInfo(TvnBGInfo* info);
    TvCaptionButton* buttonOf(int code);
    void drawAppIcon(TBitmap* image);
    void paintCaptionText(TBitmap* image, const TRect& frame, int captionBottom, bool templateMode);
    void paintButton(TBitmap* image, TvCaptionButton& button, int maskIndex, bool enabled);
    void paintTitleLayer(TBitmap* image, const TRect& frame, int captionBottom, bool templateMode);
    void paintShadow(TBitmap* image, int captionBottom, bool templateMode);
    void showButton(TvCaptionButton& button, int code);
    void wmCommand(TMessage& message);
    void wmSizeWithBorder(TMessage& message);
    void wmWindowPosChanged(TMessage& message);
    bool visibleWithBorder() const;
    // One brush of the skin's global colour serves every WM_CTLCOLORDLG.
    HBRUSH dialogBrush_ = nullptr;
    TColor dialogBrushColor_ = clNone;
};
