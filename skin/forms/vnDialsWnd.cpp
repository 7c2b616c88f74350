// The skinned dialog window: its metrics, its caption buttons and their hit codes, and its window
// procedure in front of the dialog's own.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vManagerOf.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vnFormsUtils.h"
#include "skin/graphics/vGraphUtils.h"

// Shared by the dialogs. SetPressedHT raises it and SetHotHT drops it when the hot code changes,
// so in lButtonUp it tells a click on a caption button from a release after the pointer had left
// it.
bool DlgBtnPressed = false;
// While this is set wmNCPaint leaves the window region as it is. A frame paint of a visible dialog
// clears it at its end.
bool DlgRgnUpdating = false;

namespace {

// Width and height of a caption button whose picture the skin does not have.
constexpr int kDefaultButtonSize = 21;
// Re-walk of the child windows asked for by the system (a dialog page was added).
constexpr UINT kChildrenChanged = 0x052E;
// Arrives in the high word of wParam of SM_SKINCMD. skinCommand walks the children and still lets
// the message go on to the base class.
constexpr WORD kWalkChildrenCommand = 28;

// Counts the adapters of dialogs running their own handlers: those are not freed under them.
struct HandlerScope {
    // The counter is held by reference and belongs to the adapter, so the adapter must outlive the
    // scope: the destructor writes to it on each way out of the window procedure. Nested messages
    // raise it further.
    explicit HandlerScope(int& depth) : depth_(depth) { ++depth_; }
    ~HandlerScope() { --depth_; }
    int& depth_;
};

}  // namespace

// The window styles are not read here but in InitParams, which then picks the button pictures
// again for the border style it finds.
TvnDialogWnd::TvnDialogWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                           bool repaint)
    : TvnScrollWnd(handle, skinData, manager, section, repaint), FWorkBitmap(CreateBmp32(0, 0)) {
    // From Windows Vista (6) on, WM_PAINT is answered with an empty paint, and the client area
    // gets its look from WM_ERASEBKGND alone.
    FSkipClientPaint = OSVerInfo.dwMajorVersion >= 6;
    FSysMenu = new TvnSystemMenu(nullptr);
    FSysMenu->FDialog = this;
    FSysMenu->UpdateItems();
    // Holds the painting back until the first background erase or frame paint ends the update.
    FSkinData->SetUpdating(true);
    InitDwm(handle, true);
    if (DefaultManager && DefaultManager->SkinnedPopups() && DefaultManager->SkinableMenus())
        DefaultManager->SkinableMenus()->HookPopupMenu(FSysMenu, true);
    UpdateIconsIndexes();
}

// Each pointer is cleared before its object is freed, so a message that comes in meanwhile finds
// null and not a half-destroyed object. InitExBorders still marks FSkinData here, so the skin data
// must be alive at this point.
TvnDialogWnd::~TvnDialogWnd() {
    delete FWorkBitmap;
    FWorkBitmap = nullptr;
    if (TvnMoveTimer* timer = FMoveTimer) {
        FMoveTimer = nullptr;
        timer->Free();
    }
    if (TvnSystemMenu* menu = FSysMenu) {
        FSysMenu = nullptr;
        menu->Free();
    }
    KillAnimations();
    ClearGlows(false);
    InitExBorders(false);
    if (FCoverForm) FCoverForm->Free();
    FCoverForm = nullptr;
    if (dialogBrush_) DeleteObject(dialogBrush_);
}

// Reads the styles into FSavedStyle and FSavedExStyle, which the Visible tests use from then on. A
// second run on the stripped window would save a style without WS_SYSMENU, and VisibleClose would
// turn false, so the style has to be put back first.
void TvnDialogWnd::InitParams() {
    FSavedStyle = static_cast<DWORD>(GetWindowLongW(FHandle, GWL_STYLE));
    FSavedExStyle = static_cast<DWORD>(GetWindowLongW(FHandle, GWL_EXSTYLE));
    FBorderStyle = vnbsSizeable;
    // WS_CAPTION is two bits, so it is compared as a whole: a popup with just one of them has no
    // caption. A popup with the full caption, DS_MODALFRAME and no thick frame fails the first two
    // tests and ends as vnbsDialog. A window that matches none of them stays vnbsSizeable.
    if ((FSavedStyle & WS_POPUP) && (FSavedStyle & WS_CAPTION) != WS_CAPTION) FBorderStyle = vnbsNone;
    else if (FSavedStyle & WS_THICKFRAME) FBorderStyle = vnbsSizeable;
    else if (FSavedStyle & DS_MODALFRAME) FBorderStyle = vnbsDialog;
    PrepareTitleGlyph();
    // Has to follow the choice of FBorderStyle, which decides between the big and the small button
    // pictures.
    UpdateIconsIndexes();
    // Without WS_SYSMENU the system draws no caption buttons of its own under the skinned ones.
    // The saved copy keeps the bit.
    SetWindowLongW(FHandle, GWL_STYLE, static_cast<LONG>(FSavedStyle & ~WS_SYSMENU));
    // The system menu's items follow the styles just read.
    if (FSysMenu) FSysMenu->UpdateItems();
}

// Asks for the small icon first and the big one next; FTitleIcon stays null if the dialog has
// neither. The handle belongs to the dialog and is not destroyed here.
void TvnDialogWnd::PrepareTitleGlyph() {
    FTitleIcon = reinterpret_cast<HICON>(SendMessage(FHandle, WM_GETICON, ICON_SMALL, 0));
    if (!FTitleIcon) FTitleIcon = reinterpret_cast<HICON>(SendMessage(FHandle, WM_GETICON, ICON_BIG, 0));
}

// Looks up the pictures of the caption buttons and the title section for the current border style
// and skin. Without a manager or a GLOBALINFO section the old values stay. It has to run again
// whenever the skin, the border style or the saved styles change.
void TvnDialogWnd::UpdateIconsIndexes() {
    TvSkinManager* m = managerOf(this);
    if (!m) return;
    const int global = m->GetSkinIndex("GLOBALINFO");
    if (!m->IsValidSkinIndex(global)) return;
    auto mask = [&](const char* name) { return m->GetMaskIndex(global, "GLOBALINFO", name); };
    FBtnMin.HitTest = HTMINBUTTON;
    FBtnMax.HitTest = HTMAXBUTTON;
    FBtnClose.HitTest = HTCLOSE;
    FTitleSectionIdx = -1;
    auto bigSet = [&] {
        FBtnMin.MaskIndex = mask("BICONMIN");
        FBtnMax.MaskIndex = mask("BICONMAX");
        FBtnHelp.MaskIndex = mask("BICONHELP");
        FBtnMin.BigImage = FBtnMax.BigImage = FBtnClose.BigImage = FBtnHelp.BigImage = true;
    };
    if (FBorderStyle == vnbsSingle || FBorderStyle == vnbsSizeable) {
        bigSet();
        // A close button that stands alone may have a picture of its own. A skin without that
        // picture gives a negative index, and the usual close picture is taken.
        FBtnClose.MaskIndex = VisibleMax() || VisibleMin() ? mask("BICONCLOSE") : mask("BICLOSEALONE");
        if (FBtnClose.MaskIndex < 0) FBtnClose.MaskIndex = mask("BICONCLOSE");
        FTitleSection = "FORMTITLE";
    } else {
        FBtnClose.MaskIndex = mask("SICONCLOSE");
        FBtnMin.MaskIndex = mask("SICONMIN");
        FBtnMax.MaskIndex = mask("SICONMAX");
        FBtnHelp.MaskIndex = mask("SICONHELP");
        // The help picture falls back to the big one by itself, while the other small buttons keep
        // their small pictures.
        if (FBtnHelp.MaskIndex < 0) FBtnHelp.MaskIndex = mask("BICONHELP");
        FBtnMin.BigImage = FBtnMax.BigImage = FBtnClose.BigImage = FBtnHelp.BigImage = false;
        FTitleSection = "DIALOGTITLE";
        // A skin without a small close picture is taken to have no small set, so the four buttons
        // change to the big set together and do not mix sizes.
        if (FBtnClose.MaskIndex < 0) {
            bigSet();
            FBtnClose.MaskIndex = mask("BICONCLOSE");
        }
    }
    FTitleSectionIdx = m->GetSkinIndex(FTitleSection);
    // A skin without DIALOGTITLE draws the dialog's title as a form's. The index can still be
    // negative after this if FORMTITLE is missing too.
    if (FTitleSectionIdx < 0) {
        FTitleSection = "FORMTITLE";
        FTitleSectionIdx = m->GetSkinIndex(FTitleSection);
    }
}

// Stops the fades of the four caption buttons. The field is cleared before the timer is freed, so
// nothing reached from there can use the timer again. Buttons without a fade are passed over, so
// repeated calls do no harm.
void TvnDialogWnd::KillAnimations() {
    for (TvCaptionButton* button : {&FBtnMin, &FBtnMax, &FBtnClose, &FBtnHelp})
        if (TvnSBAnimation* fade = button->FadeTimer) {
            button->FadeTimer = nullptr;
            fade->Free();
        }
}

// Brings the border window in line with the flag: it makes one, removes it, or does nothing if the
// state already fits. A manager in design mode counts as a request to remove it.
void TvnDialogWnd::InitExBorders(bool active) {
    TvSkinManager* m = managerOf(this);
    if (!active || (m && InState(m, csDesigning))) {
        // The field is cleared before the delete because the metrics and paint code choose their
        // branch by FExBorderWnd, and messages may reach them during the delete.
        if (TvnBorderForm* border = FExBorderWnd) {
            FExBorderWnd = nullptr;
            delete border;
            // The dialog draws its own frame again.
            FSkinData->BackgroundDirty = true;
            FRegionDirty = true;
        }
        return;
    }
    if (FExBorderWnd) return;
    FExBorderWnd = new TvnBorderForm(this);
    // The border window works on the dialog's own skin data, not on a copy, so a dirty mark set by
    // either is seen by both.
    FExBorderWnd->SkinData = FSkinData;
    FSkinData->BackgroundDirty = true;
    FRegionDirty = true;
    // A hidden dialog keeps its border window object unplaced; wmNCPaint brings it up with the
    // first visible frame.
    if (!hidden()) FExBorderWnd->UpdateExBordersPos(true, 255);
}

bool TvnDialogWnd::visibleWithBorder() const { return FExBorderWnd && !hidden(); }

// ---- Metrics ----

void TvnDialogWnd::refreshGeometry() {
    // InitCtrlData fills these three as well, but just FWndRect and FWndSize are kept.
    HWND parent = nullptr;
    TRect parentRect;
    TPoint position;
    InitCtrlData(FHandle, parent, FWndRect, parentRect, FWndSize, position);
}

// IsWindowVisible is also false when a parent window is hidden, not just when the dialog itself
// is.
bool TvnDialogWnd::hidden() const { return !IsWindowVisible(FHandle); }
bool TvnDialogWnd::zoomed() const { return IsZoomed(FHandle) != FALSE; }
bool TvnDialogWnd::iconic() const { return IsIconic(FHandle) != FALSE; }

// Returns 0 for a window without the full caption style, except a minimised one, which is shown as
// a caption alone.
int TvnDialogWnd::CaptionHeight(bool useSkin) {
    const LONG style = GetWindowLongW(FHandle, GWL_STYLE);
    if ((style & WS_CAPTION) != WS_CAPTION && !iconic()) return 0;
    // A skin height of 0 means the skin sets none, and the system's caption height is used.
    if (useSkin)
        if (const int skin = SkinTitleHeight(FExBorderWnd)) return skin;
    const bool small = FBorderStyle == vnbsToolWindow || FBorderStyle == vnbsSizeToolWin;
    return GetSystemMetrics(small ? SM_CYSMCAPTION : SM_CYCAPTION);
}

int TvnDialogWnd::HeaderHeight() { return CaptionHeight(true) + SysBorderHeight(FHandle, FExBorderWnd, false); }
int TvnDialogWnd::BorderHeight() { return SysBorderHeight(FHandle, FExBorderWnd, true); }

// A button with a bitmap of its own takes half the bitmap's height: a bitmap 42 pixels high gives
// a button of 21. Otherwise the size comes from the mask's place in the shared skin image.
int TvnDialogWnd::ButtonHeight(int maskIndex) {
    const TvMaskData* md = maskOf(managerOf(this), maskIndex);
    if (!md) return kDefaultButtonSize;
    if (md->ImageBitmap) return md->ImageBitmap->Height() / 2;
    return HeightOfImage(*md);
}

// The frames of a button's own bitmap stand side by side, so the width is shared out among
// FrameCount of them.
int TvnDialogWnd::SysButtonWidth(const TvCaptionButton& button) {
    const TvMaskData* md = maskOf(managerOf(this), button.MaskIndex);
    if (!md) return kDefaultButtonSize;
    if (!md->ImageBitmap) return WidthOfImage(*md);
    return SkinDiv(md->ImageBitmap->Width(), md->FrameCount);
}

// Without a close button the result is 0 even if the styles ask for others. With close and help
// shown and no pictures in the skin it is 21 + 21 = 42.
int TvnDialogWnd::TitleBtnsWidth() {
    if (!VisibleClose()) return 0;
    int width = SysButtonWidth(FBtnClose);
    if (VisibleMax()) width += SysButtonWidth(FBtnMax);
    if (VisibleMin()) width += SysButtonWidth(FBtnMin);
    if (VisibleHelp()) width += SysButtonWidth(FBtnHelp);
    return width;
}

// Adds two side pieces to the buttons' width. A bitmap 90 pixels wide has pieces of 90 / 9 = 10,
// so buttons of 42 give a bar of 62.
int TvnDialogWnd::BarWidth(int maskIndex) {
    const TvMaskData* md = maskOf(managerOf(this), maskIndex);
    if (!md) return TitleBtnsWidth();
    const int frame = md->ImageBitmap ? md->ImageBitmap->Width() / 9 : WidthOfImage(*md);
    return TitleBtnsWidth() + 2 * frame;
}

// Without a border window or a manager the rectangle is all zeros, so callers can add its sides
// without a test.
TRect TvnDialogWnd::ShadowSize() const {
    TvSkinManager* m = managerOf(this);
    return FExBorderWnd && m ? m->FormShadowSize : TRect{};
}

// Distance from the left of the painted picture to the client area. The frame is taken as equal on
// both sides: a window of 406 with a client of 400 gives 3. The border window's picture is wider,
// so its extra border and shadow are added.
int TvnDialogWnd::OffsetX() {
    RECT window, client;
    GetWindowRect(FHandle, &window);
    GetClientRect(FHandle, &client);
    int x = (window.Width() - client.Width()) / 2;
    if (FExBorderWnd) x += DiffBorder(FExBorderWnd) + ShadowSize().Left;
    return x;
}

int TvnDialogWnd::OffsetY() {
    RECT window, client;
    GetWindowRect(FHandle, &window);
    GetClientRect(FHandle, &client);
    // What is left of the height after the client area is the top and the bottom frame together,
    // so the bottom one is taken off. A window of 329 with a client of 300 and a border of 3 gives
    // 26.
    int y = window.Height() - client.Height() - (CaptionHeight(true) != 0 ? SysBorderWidth(FHandle, FExBorderWnd, false) : 0);
    if (FExBorderWnd) y += ShadowSize().Top + DiffTitle(FExBorderWnd);
    return y;
}

TRect TvnDialogWnd::IconRect() {
    TvSkinManager* m = managerOf(this);
    const TRect shadow = ShadowSize();
    const int left = SysBorderWidth(FHandle, FExBorderWnd, true) + (m ? m->SkinData()->BILeft : 0) + shadow.Left;
    // Centres the icon in caption and border together: a border of 3, a caption of 23 and an icon
    // of 16 give (3 + 23 - 16) / 2 = 5, before the shadow is added.
    int top = (SysBorderHeight(FHandle, FExBorderWnd, true) + CaptionHeight(true) - GetSystemMetrics(SM_CYSMICON)) / 2 +
              shadow.Top;
    if (FExBorderWnd && m && m->SkinData()->BorderMode == 1) top += m->SkinData()->CenterOffset;
    return TRect{left, top, left + GetSystemMetrics(SM_CXSMICON), top + GetSystemMetrics(SM_CYSMICON)};
}

// Turns screen coordinates into window coordinates, counted from the window's outer corner and not
// from the client area. It also refreshes FWndRect, which AboveBorder uses for its sizes right
// after the call.
TPoint TvnDialogWnd::CursorToPoint(int x, int y) {
    GetWindowRect(FHandle, &FWndRect);
    return TPoint{x - FWndRect.Left, y - FWndRect.Top};
}

// ---- Caption buttons ----

bool TvnDialogWnd::VisibleClose() const { return (FSavedStyle & WS_SYSMENU) != 0; }
// Like the other Visible tests this reads what InitParams saved, so a style the dialog changes
// later is not seen here.
bool TvnDialogWnd::VisibleMax() const { return (FSavedStyle & WS_MAXIMIZEBOX) != 0; }
bool TvnDialogWnd::VisibleMin() const { return (FSavedStyle & WS_MINIMIZEBOX) != 0; }
bool TvnDialogWnd::VisibleHelp() const { return (FSavedExStyle & WS_EX_CONTEXTHELP) != 0; }
bool TvnDialogWnd::VisibleRestore() const {
    return (FBorderStyle == vnbsSingle || FBorderStyle == vnbsSizeable) && VisibleClose();
}
// A dialog class with CS_NOCLOSE shows the button but counts it as disabled.
bool TvnDialogWnd::EnabledClose() const { return VisibleClose() && !(GetClassLong(FHandle, GCL_STYLE) & CS_NOCLOSE); }
// False for a maximised dialog: there the same button restores, and EnabledRestore answers for it.
bool TvnDialogWnd::EnabledMax() const {
    return VisibleMax() && !zoomed() &&
           (FBorderStyle == vnbsSingle || FBorderStyle == vnbsSizeable || FBorderStyle == vnbsSizeToolWin);
}
bool TvnDialogWnd::EnabledMin() const { return VisibleMin() && !iconic(); }
bool TvnDialogWnd::EnabledRestore() const { return VisibleMax() && (iconic() || zoomed()); }

// Null for a code that is not a caption button, 0 included, so callers test the result before they
// touch a state.
TvCaptionButton* TvnDialogWnd::buttonOf(int code) {
    switch (code) {
    case HTMINBUTTON: return &FBtnMin;
    case HTMAXBUTTON: return &FBtnMax;
    case HTCLOSE: return &FBtnClose;
    case HTHELP: return &FBtnHelp;
    default: return nullptr;
    }
}

bool TvnDialogWnd::AboveBorder(TMessage& message) {
    const TPoint p = CursorToPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    // For a window of 400 by 300 the inner part runs from 2,2 to 396,296; a pointer at x = 1 or x
    // = 398 is on the border, and the highlight goes out.
    const TRect inner{2, 2, FWndRect.Width() - 4, FWndRect.Height() - 4};
    if (inner.Contains(p)) return false;
    SetHotHT(0, true);
    return true;
}

// Finds the hit code for a screen position and moves the highlight with it. When nothing matches
// it returns the Result the message came with, so that value matters to the caller.
int TvnDialogWnd::HTProcess(TMessage& message) {
    const TPoint p = CursorToPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    const int height = ButtonHeight(FBtnClose.MaskIndex);
    // The row of buttons is centred over caption and border: a caption of 23, a border of 3 and a
    // button of 21 give (23 - 21 + 3) / 2 = 2, so rows 2 to 23 count.
    const int top = (CaptionHeight(true) - height + SysBorderHeight(FHandle, FExBorderWnd, true)) / 2;
    if (p.Y >= top && p.Y <= top + height) {
        const int iconLeft = SysBorderWidth(FHandle, FExBorderWnd, true);
        if (p.X >= iconLeft && p.X <= iconLeft + GetSystemMetrics(SM_CXSMICON)) {
            SetHotHT(HTSYSMENU, true);
            return HTSYSMENU;
        }
        // Positions counted from the right: close 1, then each visible button in turn.
        const bool minShown = VisibleMin() || iconic();
        const int shown = (VisibleClose() ? 1 : 0) + (VisibleMax() ? 1 : 0) + (minShown ? 1 : 0) + (VisibleHelp() ? 1 : 0);
        // The number of a button depends on which ones are shown. With close and help alone, help
        // is number 2 and is found by the last branch of case 2; with the full set it is number 4.
        // The first rectangle that holds the pointer wins.
        int position = 0, counter = 0;
        auto probe = [&](bool visible, const TvCaptionButton& button) {
            if (!visible) return;
            ++counter;
            if (position == 0 && p.X >= button.BtnRect.Left && p.X < button.BtnRect.Right) position = counter;
        };
        probe(VisibleClose(), FBtnClose);
        probe(VisibleMax(), FBtnMax);
        probe(minShown, FBtnMin);
        probe(VisibleHelp(), FBtnHelp);
        // In the row of buttons but on none of them, the place counts as caption.
        if (position < 1 || position > shown) return HTCAPTION;
        int code = 0;
        switch (position) {
        case 1:
            if (VisibleClose()) code = HTCLOSE;
            break;
        case 2:
            // A disabled button answers as caption, so it gets no highlight and a press there acts
            // on the title bar.
            if (VisibleMax()) code = EnabledMax() || EnabledRestore() ? HTMAXBUTTON : HTCAPTION;
            else if (minShown) code = EnabledMin() ? HTMINBUTTON : HTCAPTION;
            else if (VisibleHelp()) code = HTHELP;
            break;
        case 3:
            // On a minimised dialog this button restores, so it stays active although EnabledMin
            // is false.
            if (minShown) code = iconic() || EnabledMin() ? HTMINBUTTON : HTCAPTION;
            else if (VisibleHelp()) code = HTHELP;
            break;
        case 4:
            if (VisibleHelp() && VisibleMax()) code = HTHELP;
            break;
        default: break;
        }
        if (code != 0) {
            SetHotHT(code, true);
            return code;
        }
    }
    // The outermost pixels of a maximised dialog are given up, so that no sizing border is found
    // there.
    if (zoomed() && AboveBorder(message)) return HTTRANSPARENT;
    return static_cast<int>(message.Result);
}

void TvnDialogWnd::SetHotHT(int code, bool repaint) {
    // With the same code nothing changes, and this is what keeps a pressed button pressed while
    // the pointer moves about on it.
    if (code == FHotHitCode) return;
    if (TvCaptionButton* old = buttonOf(FHotHitCode)) {
        old->BtnState = 0;
        if (repaint) RepaintButton(FHotHitCode);
    }
    FHotHitCode = code;
    if (TvCaptionButton* now = buttonOf(code)) now->BtnState = 1;
    // Leaving the button cancels the press; a release elsewhere then runs no command.
    DlgBtnPressed = false;
    if (repaint) RepaintButton(code);
}

// Button states are 0 for normal, 1 for hot and 2 for pressed. The command itself waits for the
// release in lButtonUp.
void TvnDialogWnd::SetPressedHT(int code) {
    if (code != FHotHitCode && FHotHitCode != 0)
        if (TvCaptionButton* old = buttonOf(FHotHitCode)) {
            old->BtnState = 0;
            RepaintButton(FHotHitCode);
        }
    FHotHitCode = code;
    if (TvCaptionButton* button = buttonOf(code)) {
        // The maximise button does not look pressed when it can neither maximise nor restore.
        if (code != HTMAXBUTTON || EnabledMax() || (zoomed() && EnabledRestore())) button->BtnState = 2;
    }
    DlgBtnPressed = true;
    RepaintButton(code);
}

void TvnDialogWnd::DropSysMenu(int x, int y) {
    if (!FSysMenu) return;
    // The items follow the dialog as it is now; the chosen one runs its command.
    FSysMenu->UpdateItems();
    FSysMenu->SetWindowHandle(FHandle);
    FSysMenu->Popup(x, y);
    // The chosen command may have closed the dialog while the menu was open, so the field is
    // tested again.
    if (FSysMenu) FSysMenu->SetWindowHandle(nullptr);
}

// ---- The window procedure ----

void TvnDialogWnd::passOn(TMessage& message) {
    // Goes straight to the window procedure the dialog had before, past the base adapter's own
    // handling.
    message.Result = CallPrevWndProc(FHandle, message.Msg, message.WParam, message.LParam);
}

// Takes the message through the scroll adapter's handling.
void TvnDialogWnd::inherited(TMessage& message) { TvnScrollWnd::vnWndProc(message); }

// Runs on the first erase, on frame paints and on several messages, so the provider meets the same
// children many times and has to cope with those it already knows.
void TvnDialogWnd::walkChildren() {
    if (FProvider) FProvider->InitHwndControls(FHandle);
}

// A case that returns has dealt with the message in full. One that breaks, and a skin command
// answered with false, ends in the base class.
void TvnDialogWnd::vnWndProc(TMessage& message) {
    HandlerScope running(FHandlerDepth);
    // As long as SM_SKINCMD is 0 the test must fail, or WM_NULL, which is 0 too, would be taken
    // for a skin command.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && skinCommand(message)) return;
    switch (message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY:
        if (!HasPrevProc()) {
            // Sending the message to the window again would come back here without end.
            message.Result = DefWindowProc(FHandle, message.Msg, message.WParam, message.LParam);
            return;
        }
        // The dialog's own procedure sees the message first, while the adapter is still in place;
        // the adapter is unhooked after that.
        passOn(message);
        {
            TvnMainWnd* self = this;
            UninitializeACWnd(FHandle, false, false, self);
        }
        // This write comes after the unhooking and needs the adapter to be alive still, which is
        // what the count raised by HandlerScope is for.
        FDestroyed = true;
        return;
    case WM_SIZE: wmSize(message); return;
    case WM_SETFOCUS:
        passOn(message);
        RedrawWindow(GetActiveWindow(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        return;
    case WM_ENABLE:
        if (hidden()) break;
        passOn(message);
        // The picture is marked stale before the frame is painted; the other way round the old
        // picture would be shown once more.
        FSkinData->BackgroundDirty = true;
        SendMessage(FHandle, WM_NCPAINT, 0, 0);
        return;
    case WM_SETTEXT:
        if (hidden()) break;
        passOn(message);
        FSkinData->BackgroundDirty = true;
        if (FExBorderWnd) {
            // The border window shows the caption: the new text goes into its picture now.
            FWindowText = GetWndText(FHandle);
            FExBorderWnd->UpdateExBordersPos(false, 255);
        } else {
            // wmNCPaint reads the window text itself, so FWindowText needs no update here.
            SendMessage(FHandle, WM_NCPAINT, 0, 0);
        }
        return;
    case WM_PAINT:
        if (FSkipClientPaint) {
            PAINTSTRUCT paint;
            // The empty pair marks the window as painted. Without it the system would send
            // WM_PAINT again without end. BeginPaint also sends the pending WM_ERASEBKGND, which
            // draws the background.
            BeginPaint(FHandle, &paint);
            EndPaint(FHandle, &paint);
            message.Result = 0;
        } else {
            passOn(message);
        }
        return;
    case WM_ERASEBKGND: wmEraseBkgnd(message); return;
    case WM_SHOWWINDOW: {
        if (AeroIsEnabled()) {
            // Under composition the window is layered while the system shows or hides it.
            const LONG ex = GetWindowLongW(FHandle, GWL_EXSTYLE);
            SetWindowLongW(FHandle, GWL_EXSTYLE, ex | WS_EX_LAYERED);
            passOn(message);
            // The style is read again because the dialog may have changed it while it handled the
            // message; writing the earlier value back would undo that.
            SetWindowLongW(FHandle, GWL_EXSTYLE, GetWindowLongW(FHandle, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        } else {
            passOn(message);
        }
        InitDwm(FHandle, true);
        TvSkinManager* m = managerOf(this);
        const TvnDialogShow* show = m ? m->AnimEffects()->DialogShow() : nullptr;
        if (message.WParam == 1 && show && show->Active && show->Time > 0) {
            FWindowText = GetWndText(FHandle);
            // The children get their adapters before the animation starts, so that they can appear
            // in it skinned.
            walkChildren();
            AnimShowDlg(this, show->Time, 255, show->Mode);
        }
        return;
    }
    case WM_DRAWITEM:
        if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam); item && item->CtlType == ODT_STATIC)
            SetBkMode(item->hDC, TRANSPARENT);
        break;
    case WM_WINDOWPOSCHANGED: wmWindowPosChanged(message); return;
    case WM_NCHITTEST: {
        const int code = HTProcess(message);
        // Here the dialog's own procedure decides, so sizing borders and the client area keep the
        // system's hit codes.
        if (code == HTNOWHERE || code == HTCAPTION) {
            SetHotHT(0, true);
            passOn(message);
        } else {
            message.Result = code;
        }
        return;
    }
    case WM_NCPAINT: wmNCPaint(message); return;
    case WM_NCACTIVATE:
        if (hidden()) break;
        // With redraw off the default handling cannot flash the system's own caption over the
        // skinned one. Ac_WMNCActivate repaints the dialog once redraw is on again.
        SendMessage(FHandle, WM_SETREDRAW, 0, 0);
        passOn(message);
        FFormActive = LOWORD(message.WParam) != 0;
        SendMessage(FHandle, WM_SETREDRAW, 1, 0);
        Ac_WMNCActivate();
        return;
    case WM_GETDLGCODE: message.Result = 0; return;
    case WM_NCLBUTTONDOWN: ncLButtonDown(message); return;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
        // The value -1 carries no usable hit code. The border window works it out, because
        // lButtonUp chooses the button by wParam.
        if (FExBorderWnd && message.WParam == static_cast<WPARAM>(-1))
            message.WParam = static_cast<WPARAM>(FExBorderWnd->Ex_WMNCHitTest(message));
        lButtonUp(message);
        return;
    case WM_NCLBUTTONDBLCLK:
        // A double click on the caption switches between maximised and normal size if the dialog
        // allows it; on the icon it closes the dialog.
        if (message.WParam == HTCAPTION) {
            if (EnabledMax() || EnabledRestore())
                SendMessage(FHandle, WM_SYSCOMMAND, zoomed() || iconic() ? SC_RESTORE : SC_MAXIMIZE, 0);
            message.WParam = 0;
        } else if (message.WParam == HTSYSMENU) {
            SendMessage(FHandle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return;
    case WM_NCRBUTTONDOWN:
        // The press is swallowed so that the system does not open its own menu; the skinned one
        // opens on the release.
        if (message.WParam == HTCAPTION || message.WParam == HTSYSMENU) return;
        break;
    case WM_NCRBUTTONUP:
        if (FExBorderWnd && message.WParam == static_cast<WPARAM>(-1))
            message.WParam = static_cast<WPARAM>(FExBorderWnd->Ex_WMNCHitTest(message));
        if (message.WParam == HTCAPTION || message.WParam == HTSYSMENU) {
            SetHotHT(0, true);
            DropSysMenu(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        }
        return;
    case WM_COMMAND: wmCommand(message); return;
    case WM_CTLCOLORDLG: {
        TvSkinManager* m = managerOf(this);
        const TColor colour = m ? m->GetGlobalColor() : ColorToRGB(clBtnFace);
        // The brush is kept between messages and made anew when the colour changes. The system
        // does not free a brush returned from this message, so the adapter does, here and in its
        // destructor.
        if (!dialogBrush_ || dialogBrushColor_ != colour) {
            if (dialogBrush_) DeleteObject(dialogBrush_);
            dialogBrush_ = CreateSolidBrush(colour);
            dialogBrushColor_ = colour;
        }
        message.Result = reinterpret_cast<LRESULT>(dialogBrush_);
        return;
    }
    case WM_MOUSEMOVE:
        // The message reaches the dialog when the pointer is over no child window, so no control
        // is the active one any more.
        if (IsWindowEnabled(FHandle))
            if (TvSkinManager* m = managerOf(this)) m->SetActiveControl(nullptr);
        break;
    case WM_MOUSELEAVE: SetHotHT(0, true); break;
    case DM_SETDEFID:
        inherited(message);
        walkChildren();
        return;
    case kChildrenChanged:
        passOn(message);
        walkChildren();
        RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
        return;
    case CM_VISIBLECHANGED:
        inherited(message);
        if (message.WParam == 0) KillAnimations();
        return;
    case WM_SYSCOMMAND:
        inherited(message);
        // The inherited call returns after the command has run, including a whole move loop or a
        // close, so afterSysCommand first checks that the window still exists.
        afterSysCommand(message.WParam);
        return;
    case WM_SIZING:
        inherited(message);
        // During a blended move the animation has charge of the border window, and it is not moved
        // from here.
        if (visibleWithBorder() && !(FAnimFlags & kBlendOnMoving)) FExBorderWnd->UpdateExBordersPos(false, 255);
        return;
    default: break;
    }
    inherited(message);
}

// True means the command is answered in full; false lets it go on to the base class as well.
bool TvnDialogWnd::skinCommand(TMessage& message) {
    TvSkinManager* m = managerOf(this);
    const bool fromOwnManager = message.LParam == reinterpret_cast<LPARAM>(m);
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        // The border follows the setting whichever manager sent the command, but just the dialog's
        // own manager makes it read the new skin and hand the message to its children.
        InitExBorders(m && m->ExtendedBorders());
        if (fromOwnManager) {
            FSkinData->UpdateIndexes();
            FCaptionSectionIdx = m ? m->GetSkinIndex("CAPTION") : -1;
            UpdateIconsIndexes();
            SkinBroadCast(FHandle, message);
        }
        return true;
    case SCMD_REFRESH:
        FSkinData->UpdateIndexes();
        InitExBorders(m && m->ExtendedBorders());
        FSkinData->Invalidate();
        if (visibleWithBorder()) FExBorderWnd->UpdateExBordersPos(true, 255);
        return true;
    case SCMD_REPAINT:
        if (FExBorderWnd) FExBorderWnd->UpdateExBordersPos(false, 255);
        return false;
    case SCMD_SETSUSPENDED:
        FSkinData->SetUpdating(LOWORD(message.WParam) == 1);
        // The picture may be out of date by the time painting resumes, so it is marked at once.
        if (FSkinData->GetUpdating()) FSkinData->BackgroundDirty = true;
        return false;
    case SCMD_ISWAITING: message.Result = FSkinData->PaintSuspended ? 1 : 0; return true;
    case SCMD_NEEDSMOVEREPAINT: {
        const TvGeneralData* section = FSkinData->SectionData();
        // A child has to repaint after a move if the background changes from place to place. With
        // gradient and image both at 0 per cent it is one flat colour, and the answer is 0.
        message.Result = section && section->GradientPercent + section->ImagePercent > 0 ? 1 : 0;
        return true;
    }
    case SCMD_GETBGCOLOR: message.Result = static_cast<LRESULT>(GetBGColor(FSkinData, 0, FHandle)); return true;
    case kWalkChildrenCommand: walkChildren(); return false;
    case SCMD_GETBGINFO: getBGInfo(reinterpret_cast<TvnBGInfo*>(message.LParam)); return true;
    // The horizontal offset is in the low word and the vertical one in the high word.
    case SCMD_GETFORMOFFSET: message.Result = MAKELONG(OffsetX(), OffsetY()); return true;
    default: return false;
    }
}

void TvnDialogWnd::getBGInfo(TvnBGInfo* info) {
    if (!info) return;
    // A caller that wants the background drawn gives its position in client coordinates; the
    // picture starts at the window's corner, so the offsets are added before InitBGInfo uses it.
    if (info->DrawRequested) {
        info->SourceX += OffsetX();
        info->SourceY += OffsetY();
    }
    InitBGInfo(FSkinData, info, 0, FHandle);
    if (info->BgKind != btCache || info->DrawRequested) return;
    // The cache is painted on demand if there is none. The bitmap is lent: it still belongs to
    // FSkinData.
    if (!info->BgBitmap) {
        PaintAll();
        info->BgBitmap = FSkinData->CacheBitmap;
    }
    // Set and not added, unlike above: the caller asked for the bitmap and gets the place in it
    // where the client area starts.
    info->SourceX = OffsetX();
    info->SourceY = OffsetY();
}

void TvnDialogWnd::wmSize(TMessage& message) {
    if (FExBorderWnd) {
        wmSizeWithBorder(message);
        return;
    }
    // Marked before the dialog sees the message, because its handler may already paint.
    FSkinData->BackgroundDirty = true;
    FRegionDirty = true;
    passOn(message);
    RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    RECT client;
    GetClientRect(FHandle, &client);
    FPrevClientRect = client;
}

void TvnDialogWnd::wmSizeWithBorder(TMessage& message) {
    // While updates are held back nothing is drawn, and FPrevClientRect keeps the last size that
    // was dealt with.
    if (FSkinData->GetUpdating()) {
        passOn(message);
        return;
    }
    TvSkinManager* m = managerOf(this);
    RECT client;
    GetClientRect(FHandle, &client);
    // A previous width of 0 means no size has been recorded yet.
    if (m && (client.Width() < FPrevClientRect.Width() || client.Height() < FPrevClientRect.Height() ||
              FPrevClientRect.Width() == 0)) {
        // The right corner pictures drawn at the old size would stay behind.
        for (const char* name : {"IMGTOPRIGHT", "IMGBTMRIGHT"}) {
            const int index = m->GetMaskIndex(FSkinData->SectionIndex, FSkinData->SkinSection, name);
            const TvMaskData* md = maskOf(m, index);
            if (!md) continue;
            // One frame of the picture.
            const int w = WidthOfImage(*md), h = HeightOfImage(*md);
            // With an old client of 300 by 200 and a picture of 40 by 30 the rectangle is 260,170
            // to 300,200.
            const RECT r{FPrevClientRect.Right - w, FPrevClientRect.Bottom - h, FPrevClientRect.Right, FPrevClientRect.Bottom};
            InvalidateRect(FHandle, &r, IsCached(FSkinData) ? FALSE : TRUE);
        }
    }
    const bool updating = FSkinData->GetUpdating();
    // Painting is held while the dialog's own handler lays out its children, so no half-moved
    // state is drawn; the former value comes back afterwards.
    FSkinData->SetUpdating(true);
    passOn(message);
    FSkinData->SetUpdating(updating);
    if (!InAnimationProcess) {
        refreshGeometry();
        TBitmap* cache = FSkinData->CacheBitmap;
        const bool iconicUnderComposition = iconic() && AeroIsEnabled();
        // If the cached picture already fits the new size there is nothing to redraw. A minimised
        // window under composition is compared by width alone.
        const bool sizeKept = cache && cache->Width() == FWndSize.cx && (iconicUnderComposition || cache->Height() == FWndSize.cy);
        if (hidden()) {
            FSkinData->BackgroundDirty = true;
        } else if (!sizeKept) {
            FRegionDirty = true;
            FSkinData->BackgroundDirty = true;
            const bool cacheLarger = cache && (cache->Width() > FWndSize.cx || cache->Height() > FWndSize.cy);
            // Noted before the border update, which may paint the cache at the new size; the
            // comparison below needs the old one.
            const int oldWidth = cache ? cache->Width() : 0, oldHeight = cache ? cache->Height() : 0;
            const bool bars = (FHorzBar && FHorzBar->FVisible) || (FVertBar && FVertBar->FVisible);
            if (!bars) FAnimFlags |= 0x1u;
            FExBorderWnd->UpdateExBordersPos(true, 255);
            FAnimFlags &= ~0x1u;
            SendMessage(FHandle, WM_NCPAINT, 0, 0);
            cache = FSkinData->CacheBitmap;
            const std::uint16_t kind = FSkinData->BackgroundKind;
            // Children show a piece of the dialog's background, so they hear of a change that
            // shifts it. With a vertical background a height going from 300 to 320 counts, and a
            // change of width alone does not.
            if (cache && (((kind & bkVertical) && cache->Height() != oldHeight) ||
                          ((kind & bkHorizontal) && cache->Width() != oldWidth))) {
                TMessage moved = MakeMessage(SM_SKINCMD, MAKEWPARAM(1, SCMD_MOVED), 0, 0);
                SkinBroadCast(FHandle, moved);
            }
            if (!bars) {
                RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOFRAME);
                // Puts the border window directly behind the dialog without moving, sizing or
                // activating it.
                if (FExBorderWnd && FExBorderWnd->BorderWindow)
                    SetWindowPos(FExBorderWnd->BorderWindow->Handle(), FHandle, 0, 0, 0, 0,
                                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
            } else {
                RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW | RDW_NOFRAME);
            }
            if (cacheLarger && !AeroIsEnabled()) InvalidateRect(FHandle, nullptr, FALSE);
        }
    }
    GetClientRect(FHandle, &client);
    FPrevClientRect = client;
}

void TvnDialogWnd::wmEraseBkgnd(TMessage& message) {
    refreshGeometry();
    if (!FChildrenWalked) {
        // Set before the walk, so an erase that arrives during the walk does not start a second
        // one.
        FChildrenWalked = true;
        walkChildren();
    }
    const auto dc = reinterpret_cast<HDC>(message.WParam);
    TBitmap* cache = FSkinData->CacheBitmap;
    // Without a border window and with no picture of the right width, the section's flat colour
    // covers the window until PaintForm has drawn.
    if (dc && !FExBorderWnd && (!cache || cache->Width() != FWndSize.cx))
        if (const TvGeneralData* section = FSkinData->SectionData())
            FillDC(dc, TRect{0, 0, FWndSize.cx, FWndSize.cy}, section->Color);
    // The client background: the image without the child windows' places.
    HDC target = dc ? dc : GetDC(FHandle);
    const int saved = SaveDC(target);
    FSkinData->SetUpdating(false);
    for (HWND child = GetTopWindow(FHandle); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // Looks at the child's own style bit and not at IsWindowVisible, which would be false for
        // each child while the dialog itself is still hidden.
        if (!(style & WS_VISIBLE)) continue;
        // Statics that take the focus, and group boxes, are painted over.
        if ((style & WS_TABSTOP) && AnsiLowerCase(GetWndClassName(child)) == "static") continue;
        if ((style & 7) == 7) continue;
        RECT r;
        GetWindowRect(child, &r);
        POINT topLeft{r.Left, r.Top};
        ScreenToClient(FHandle, &topLeft);
        // The child's place is cut out of the drawing area, so the background does not flicker
        // through it.
        ExcludeClipRect(target, topLeft.X, topLeft.Y, topLeft.X + r.Width(), topLeft.Y + r.Height());
    }
    PaintForm(target);
    // Also takes off the cut-outs, since a device context that came with the message is used
    // further by its sender.
    RestoreDC(target, saved);
    if (!dc) ReleaseDC(FHandle, target);
    // Tells the system the background is done, so it does not fill it with the class brush.
    message.Result = 1;
}

void TvnDialogWnd::wmNCPaint(TMessage& message) {
    if (hidden()) {
        inherited(message);
        return;
    }
    refreshGeometry();
    FWindowText = GetWndText(FHandle);
    // True when the border window has not been made yet or is not on the screen. During an
    // animation it is left alone.
    if (FExBorderWnd && (!FExBorderWnd->BorderWindow || !IsWindowVisible(FExBorderWnd->BorderWindow->Handle())) &&
        !InAnimationProcess) {
        // The border window comes with the dialog's first frame.
        if (AeroIsEnabled()) {
            UpdateRgn(false);
            FExBorderWnd->UpdateExBordersPos(true, 255);
            SetFocus(FHandle);
        } else {
            FExBorderWnd->UpdateExBordersPos(false, 255);
        }
    }
    walkChildren();
    const bool framed = FBorderStyle != vnbsNone || (GetWindowLongW(FHandle, GWL_STYLE) & WS_THICKFRAME);
    if (!DlgRgnUpdating && FRegionDirty && framed) {
        FillArOR();
        // Cleared before UpdateRgn, since a new region can bring another WM_NCPAINT, which would
        // otherwise start the same work again.
        FRegionDirty = false;
        UpdateRgn(true);
    }
    // The window's device context covers the frame and caption as well as the client area.
    const HDC dc = GetWindowDC(FHandle);
    const int saved = SaveDC(dc);
    PaintCaption(dc);
    RestoreDC(dc, saved);
    ReleaseDC(FHandle, dc);
    // The first painted frame ends the hold that the constructor put on updates.
    FSkinData->SetUpdating(false);
    DlgRgnUpdating = false;
    message.Result = 1;
}

void TvnDialogWnd::ncLButtonDown(TMessage& message) {
    if (FExBorderWnd && message.WParam == HTOBJECT) {
        passOn(message);
        return;
    }
    // Codes from HTLEFT to HTBOTTOMRIGHT are left as they came, so sizing stays with the system.
    // For the rest HTProcess finds the code again, with the skinned button places.
    if (FExBorderWnd && message.WParam == static_cast<WPARAM>(-1))
        message.WParam = static_cast<WPARAM>(FExBorderWnd->Ex_WMNCHitTest(message));
    else if (message.WParam < HTLEFT || message.WParam > HTBOTTOMRIGHT)
        message.WParam = static_cast<WPARAM>(HTProcess(message));
    const int code = static_cast<int>(message.WParam);
    switch (code) {
    case HTSYSMENU:
        SetHotHT(0, true);
        DropSysMenu(FWndRect.Left + SysBorderWidth(FHandle, FExBorderWnd, true),
                    FWndRect.Top + BorderHeight() + GetSystemMetrics(SM_CYSMICON));
        return;
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    // Not passed on, or the system would follow the press with its own buttons.
    case HTHELP: SetPressedHT(code); return;
    default: break;
    }
    if (iconic()) {
        // 0xF012 is SC_MOVE (0xF010) with HTCAPTION (2) in the low four bits: a move by the
        // caption.
        SendMessage(FHandle, WM_SYSCOMMAND, 0xF012, 0);
        return;
    }
    SetHotHT(0, true);
    if (zoomed()) {
        const TPoint p = CursorToPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        // A press on the caption of a maximised dialog gives it the focus and goes no further, so
        // it cannot be dragged away.
        if (p.Y <= SysBorderHeight(FHandle, FExBorderWnd, true) + CaptionHeight(true)) {
            if (GetActiveWindow() != FHandle) SetFocus(FHandle);
            return;
        }
    }
    if (code == HTCAPTION) {
        TvSkinManager* m = managerOf(this);
        const TvnBlendOnMoving* blend = m ? m->AnimEffects()->BlendOnMoving() : nullptr;
        // A blend value of 255 is fully opaque, so the plain move loop does for it.
        if (blend && blend->Active && blend->BlendValue != 255) {
            // The drag that blends the dialog runs the move loop itself.
            FSkinData->BackgroundDirty = true;
            FFormActive = true;
            PaintAll();
            StartBlendOnMovingDlg(this);
            return;
        }
    }
    passOn(message);
}

void TvnDialogWnd::lButtonUp(TMessage& message) {
    POINT at{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    // WM_LBUTTONUP comes with client coordinates and WM_NCLBUTTONUP with screen ones;
    // CursorToPoint needs screen coordinates.
    if (message.Msg == WM_LBUTTONUP) ClientToScreen(FHandle, &at);
    const TPoint p = CursorToPoint(at.X, at.Y);
    switch (static_cast<int>(message.WParam)) {
    case HTMINBUTTON:
        if (!DlgBtnPressed) {
            SetHotHT(0, true);
        } else if (FBtnMin.BtnRect.Contains(p)) {
            SetHotHT(0, true);
            SendMessage(FHandle, WM_SYSCOMMAND, iconic() ? SC_RESTORE : SC_MINIMIZE, 0);
        } else {
            passOn(message);
        }
        break;
    case HTMAXBUTTON:
        if (!iconic() || EnabledMax()) {
            // Read before SetHotHT, which clears the flag.
            const bool pressed = DlgBtnPressed;
            SetHotHT(0, true);
            if (pressed) SendMessage(FHandle, WM_SYSCOMMAND, zoomed() ? SC_RESTORE : SC_MAXIMIZE, 0);
        }
        break;
    case HTCLOSE:
        if (DlgBtnPressed) {
            FBtnClose.BtnState = 0;
            SetHotHT(0, true);
            SendMessage(FHandle, WM_SYSCOMMAND, SC_CLOSE, 0);
            KillAnimations();
            // The close command may have destroyed or hidden the dialog, so there may be nothing
            // left to repaint.
            if (IsWindow(FHandle) && IsWindowVisible(FHandle)) SetHotHT(0, true);
        }
        break;
    case HTHELP:
        if (DlgBtnPressed) {
            SendMessage(FHandle, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
            SetHotHT(0, true);
            SendMessage(FHandle, WM_NCPAINT, 0, 0);
        } else {
            SetHotHT(0, true);
        }
        break;
    default: passOn(message); break;
    }
    // The hit code is used up, so code that sees the message afterwards does not act on it again.
    message.WParam = 0;
}

void TvnDialogWnd::afterSysCommand(WPARAM command) {
    if (!IsWindow(FHandle)) return;
    // The system uses the low four bits of the command for itself, so they are masked off to
    // compare it. For 0xF012 the parts are 0xF010 and 2, the move by the caption.
    if ((command & 0xFFF0) == SC_MOVE && (command & 0xF) == HTCAPTION) {
        UpdateWindow(FHandle);
        if (visibleWithBorder()) FExBorderWnd->UpdateExBordersPos(false, 255);
        return;
    }
    if ((command & 0xFFF0) == SC_MAXIMIZE || (command & 0xFFF0) == SC_RESTORE) {
        // Makes the maximise button the hot one first, so that SetHotHT(0) does not return early
        // and does reset its state.
        if (VisibleMax()) FHotHitCode = HTMAXBUTTON;
        SetHotHT(0, true);
    }
    if (FSysMenu && ((command & 0xFFF0) == SC_MAXIMIZE || (command & 0xFFF0) == SC_RESTORE || (command & 0xFFF0) == SC_CONTEXTHELP))
        FSysMenu->UpdateItems();
}

void TvnDialogWnd::Ac_WMNCActivate() {
    FSkinData->BackgroundDirty = true;
    InvalidateRect(FHandle, nullptr, FALSE);
    RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
    if (visibleWithBorder()) FExBorderWnd->UpdateExBordersPos(true, 255);
}

void TvnDialogWnd::wmWindowPosChanged(TMessage& message) {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    // The dialog's procedure hides the window first, and the hide animation runs after it. The
    // border window goes in either case, as there is nothing left for it to frame.
    if (position && (position->flags & SWP_HIDEWINDOW) && vnLayered()) {
        FRegionDirty = true;
        passOn(message);
        TvSkinManager* m = managerOf(this);
        const TvnFormHide* hide = m ? m->AnimEffects()->DialogHide() : nullptr;
        if (hide && hide->Active && hide->Time > 0) {
            AnimHideDlg(this);
            DoLayered(FHandle, false);
        }
        InitExBorders(false);
        return;
    }
    passOn(message);
    if (visibleWithBorder() && !(FAnimFlags & kBlendOnMoving)) FExBorderWnd->UpdateExBordersPos(false, 255);
}

void TvnDialogWnd::wmCommand(TMessage& message) {
    // A button with another identifier takes the plain route to the base class, without a picture
    // for the hide animation.
    if (LOWORD(message.WParam) == IDCANCEL || LOWORD(message.WParam) == IDYES) {
        TvSkinManager* m = managerOf(this);
        const TvnFormHide* hide = m ? m->AnimEffects()->DialogHide() : nullptr;
        if (hide && hide->Active && hide->Time > 0 && FSkinData->CacheBitmap) {
            // The dialog's last look, with its controls, is what the hide animation shows.
            PrintDlgClient(this, FSkinData->CacheBitmap);
            if (TvnBorderForm* border = FExBorderWnd; border && border->BorderWindow) {
                // The border window holds that look while the dialog goes.
                const HWND window = border->BorderWindow->Handle();
                // The region has a hole for the client area; with it gone the border window can
                // show the picture of the whole dialog.
                SetWindowRgn(window, nullptr, FALSE);
                SetFormBlendValue(window, FSkinData->CacheBitmap, 255);
                border->InUpdate = true;
                passOn(message);
                // The handler may have removed the border window or closed the dialog. The saved
                // pointer is just compared until both are known to be there still.
                if (FExBorderWnd == border && IsWindow(FHandle) && IsWindowVisible(FHandle)) {
                    // The dialog stayed: its border window follows it again, with the client hole.
                    border->InUpdate = false;
                    border->UpdateExBordersPos(true, 255);
                }
                return;
            }
            // A cover left from an earlier command is freed before its pointer is replaced.
            if (FCoverForm) FCoverForm->Free();
            FCoverForm = MakeCoverForm(FHandle);
        }
    }
    inherited(message);
    // A dialog that stays open after all shows itself again, not a picture of itself.
    if (FCoverForm && IsWindow(FHandle) && IsWindowVisible(FHandle)) {
        FCoverForm->Free();
        FCoverForm = nullptr;
    }
}
