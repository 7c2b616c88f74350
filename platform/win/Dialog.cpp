// The dialog manager: the "#32770" class (atom 0x8002) and its default procedure, dialogs made
// from templates built in code, modal dialogs, and the keyboard interface of IsDialogMessage
// (Tab and Shift+Tab between tab stops, arrows within a group, Enter for the default button,
// Escape for Cancel, mnemonics).
//
// A dialog's controls are made in template order and keep that order in the z-order, which is
// the order Tab follows. The default push button is the one DM_SETDEFID names (IDOK at first);
// while the focus is on another push button, that button shows the default look instead.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "platform/rtl/Math.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/SysColors.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// Byte offset of the DialogInfo pointer in the window's extra bytes, one pointer past DWLP_USER.
// The bytes the class reserves must reach past this slot.
constexpr int infoSlot = DWLP_USER + static_cast<int>(sizeof(LONG_PTR));

// Per-dialog state. DefDlgProc allocates it on WM_NCCREATE and frees it on WM_NCDESTROY, so a
// pointer to it must not be kept across calls that may destroy the dialog; fetch it again with
// infoOf.
struct DialogInfo {
    HFONT font = nullptr;
    // True only when the font was made from the template's face. The stock font must stay false
    // here, because WM_NCDESTROY deletes what is owned.
    bool ownsFont = false;
    int defaultId = IDOK;
    // The child that had the focus when the dialog was last deactivated or hidden. It may have
    // been destroyed since, so users test it with IsWindow first.
    HWND savedFocus = nullptr;
    // Set by EndDialog and polled by the modal loop, which is how a procedure deep in a message
    // tells DialogBoxIndirectParam to return `result`.
    bool ended = false;
    INT_PTR result = 0;
    // The window that a modal dialog disabled, enabled again when the dialog ends.
    HWND disabledOwner = nullptr;
    // Pixel size of an average character: four horizontal dialog units make one cx, eight vertical
    // units one cy.
    SIZE baseUnits{6, 13};
};

DialogInfo* infoOf(HWND dialog) {
    // The extra slot means something only for windows whose class uses DefDlgProc, so other
    // windows give null. The class's procedure is compared, not the window's own, so a subclassed
    // dialog still passes.
    if (!IsWindow(dialog) || GetClassLongPtr(dialog, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&DefDlgProc))
        return nullptr;
    return reinterpret_cast<DialogInfo*>(GetWindowLongPtr(dialog, infoSlot));
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// With a message the control can decide about that very key; without one it describes itself in
// general.
LRESULT dialogCodeOf(HWND hwnd, const MSG* msg = nullptr) {
    return SendMessage(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

bool isPushButton(HWND hwnd) { return (dialogCodeOf(hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Dialog children in z-order, going into controls that are containers of controls themselves.
void collect(HWND parent, std::vector<HWND>& out) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG_PTR exStyle = GetWindowLongPtr(child, GWL_EXSTYLE);
        // A visible, enabled container is replaced by its own controls. A hidden or disabled one
        // is listed as a single entry, which canTakeFocus then rejects, so nothing inside it can
        // be reached by keyboard.
        if ((exStyle & WS_EX_CONTROLPARENT) && (styleOf(child) & WS_VISIBLE) && !(styleOf(child) & WS_DISABLED)) {
            collect(child, out);
            continue;
        }
        out.push_back(child);
    }
}

// By the control's own styles: a dialog that is not shown yet still has its tab stops.
bool canTakeFocus(HWND hwnd) { return (styleOf(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The control of `dialog` that holds `hwnd` (the control itself, or the control a child window
// such as a combo box's edit belongs to).
HWND controlOf(HWND dialog, HWND hwnd) {
    // Climbs until the parent is the dialog, so the edit inside a combo box gives the combo box. A
    // window outside the dialog, or the dialog itself, comes back unchanged.
    while (hwnd && GetParent(hwnd) != dialog && IsChild(dialog, hwnd)) {
        HWND parent = GetParent(hwnd);
        // The children of a control container are controls in their own right, as in collect, so
        // the climb stops below it.
        if (GetWindowLongPtr(parent, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) break;
        hwnd = parent;
    }
    return hwnd;
}

void showDefaultLook(HWND button, bool isDefault) {
    // BM_SETSTYLE would turn a check box or radio button into a push button, so anything else is
    // left alone.
    if (!button || !isPushButton(button)) return;
    SendMessage(button, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// The default look follows the focus: a focused push button has it, otherwise the dialog's
// default button.
void updateDefaultLook(HWND dialog, HWND oldFocus, HWND newFocus) {
    DialogInfo* info = infoOf(dialog);
    if (!info) return;
    // A default id of 0 means that the dialog has no default button.
    HWND defaultButton = info->defaultId ? GetDlgItem(dialog, info->defaultId) : nullptr;
    const bool newIsButton = newFocus && isPushButton(newFocus);
    // The button losing the focus drops the default look unless it is the dialog's default, whose
    // look is settled below. With IDOK as default, moving from a Help button to an edit makes Help
    // plain and then gives OK its look back.
    if (oldFocus && oldFocus != newFocus && isPushButton(oldFocus) && oldFocus != defaultButton)
        showDefaultLook(oldFocus, false);
    if (newIsButton) {
        // Only one button may look like the default, so the dialog's own gives way while another
        // push button has the focus.
        if (defaultButton && defaultButton != newFocus) showDefaultLook(defaultButton, false);
        showDefaultLook(newFocus, true);
    } else if (defaultButton) {
        showDefaultLook(defaultButton, true);
    }
}

void focusControl(HWND dialog, HWND control) {
    if (!control) return;
    // Must be read before SetFocus, since updateDefaultLook needs to know which button is losing
    // the focus.
    HWND old = GetFocus();
    // An edit that gets the focus from the keyboard has its whole text selected.
    if (dialogCodeOf(control) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
    SetFocus(control);
    updateDefaultLook(dialog, old, control);
}

// A null start is not in the list, so the search begins at the first control.
HWND firstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// Presses the button with `id` as a click would: the dialog hears of it by WM_COMMAND.
bool pressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A disabled button swallows the key: the caller still sees it as handled, but no WM_COMMAND
    // is sent.
    if (button && !IsWindowEnabled(button)) return true;
    // Also sent when no such control exists, with a null handle, so Escape reaches a dialog that
    // has no Cancel button.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}

// The control whose text marks `letter` as its mnemonic ("&O" in "&OK").
HWND mnemonicControl(HWND dialog, char letter) {
    std::vector<HWND> controls;
    collect(dialog, controls);
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F
    // can have.
    const int wanted = std::tolower(static_cast<unsigned char>(letter));
    for (HWND control : controls) {
        if (!IsWindowVisible(control)) continue;
        const LRESULT code = dialogCodeOf(control);
        // Only buttons and labels carry mnemonics. An ampersand in the text of an edit or list is
        // just text.
        if (!(code & (DLGC_BUTTON | DLGC_STATIC | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON))) continue;
        const std::string text = GetWindowTextString(control);
        // Stopping one short of the end keeps text[i + 1] in range, so a lone trailing ampersand
        // marks nothing.
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '&') continue;
            // A doubled ampersand stands for a literal one and both are skipped: in "Save &&
            // E&xit" the mnemonic is x.
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(text[i + 1])) == wanted) return control;
            // Only the first single ampersand counts; after a mismatch the search goes on with the
            // next control.
            break;
        }
    }
    return nullptr;
}

// Returns true whenever a control claims the letter, even if it is disabled and nothing happens,
// so that the key is not passed on.
bool activateMnemonic(HWND dialog, char letter) {
    HWND control = mnemonicControl(dialog, letter);
    if (!control) return false;
    const LRESULT code = dialogCodeOf(control);
    if (code & DLGC_STATIC) {
        // A label hands the focus to the control after it.
        HWND next = GetNextDlgTabItem(dialog, control, FALSE);
        if (next) focusControl(dialog, next);
        return true;
    }
    if (!IsWindowEnabled(control)) return true;
    // Push buttons are clicked without going through focusControl first; the remaining buttons,
    // such as check boxes and radio buttons, take the focus and are then clicked.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(control, BM_CLICK, 0, 0);
        return true;
    }
    focusControl(dialog, control);
    SendMessage(control, BM_CLICK, 0, 0);
    return true;
}

// Measures the average character of `font` in pixels; a null font stands for the stock GUI font.
SIZE baseUnitsOf(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size;
    GetTextExtentPoint32(dc, alphabet, 52, &size);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    // The font must be out of the device context before that is deleted, since the caller goes on
    // using the font and may delete it later.
    SelectObject(dc, previous);
    DeleteDC(dc);
    // Half the width of an upper and lower case pair, rounded up: 338 pixels for the 52 letters
    // give 338 / 26 = 13 and (13 + 1) / 2 = 7.
    return SIZE{(size.cx / 26 + 1) / 2, metrics.tmHeight};
}

} // namespace

WindowClass dialogClassRecord() {
    WindowClass record;
    record.name = "#32770";
    record.atom = WC_DIALOG_ATOM;
    record.style = CS_DBLCLKS | CS_SAVEBITS;
    record.procedure = DefDlgProc;
    // Room for the DWLP slots and for the DialogInfo pointer at infoSlot.
    record.windowExtra = DLGWINDOWEXTRA;
    record.cursor = LoadCursor(nullptr, IDC_ARROW);
    return record;
}

} // namespace win

using namespace win;

// The dialog's own procedure sees each message first, except WM_NCCREATE; a zero answer lets the
// default handling below run.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NCCREATE) {
        // This slot is filled only after the controls exist, so messages sent during creation go
        // straight to the defaults.
        if (auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC))) {
            // Cleared first, so that a procedure that returns TRUE without setting a result does
            // not hand back the one from an earlier message.
            SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
            const INT_PTR answer = procedure(dialog, message, wParam, lParam);
            // The procedure may have destroyed the dialog, and then neither the extra bytes nor
            // DialogInfo can be read any more.
            if (!IsWindow(dialog)) return answer;
            if (answer) {
                switch (message) {
                // These answer with the procedure's return value; the others with DWLP_MSGRESULT.
                case WM_CTLCOLORMSGBOX:
                case WM_CTLCOLOREDIT:
                case WM_CTLCOLORLISTBOX:
                case WM_CTLCOLORBTN:
                case WM_CTLCOLORDLG:
                case WM_CTLCOLORSCROLLBAR:
                case WM_CTLCOLORSTATIC:
                case WM_COMPAREITEM:
                case WM_VKEYTOITEM:
                case WM_CHARTOITEM:
                case WM_INITDIALOG: return answer;
                default: return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
                }
            }
        }
    }
    // Read after the procedure ran. It is null before WM_NCCREATE and after WM_NCDESTROY, hence
    // the tests in the cases below.
    DialogInfo* info = reinterpret_cast<DialogInfo*>(GetWindowLongPtr(dialog, infoSlot));
    switch (message) {
    case WM_NCCREATE: {
        auto* created = new DialogInfo;
        SetWindowLongPtr(dialog, infoSlot, reinterpret_cast<LONG_PTR>(created));
        return DefWindowProc(dialog, message, wParam, lParam);
    }
    case WM_NCDESTROY:
        if (info) {
            if (info->ownsFont) DeleteObject(info->font);
            delete info;
            // With the slot at zero, infoOf and any late message find no state instead of freed
            // memory.
            SetWindowLongPtr(dialog, infoSlot, 0);
        }
        return DefWindowProc(dialog, message, wParam, lParam);
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Sent to the dialog itself, so that its procedure can choose the background brush;
        // without one the system default is asked for.
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProc(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(dc, &client, brush);
        return 1;
    }
    case WM_SETFONT:
        // Only remembers the font. CreateDialogIndirectParam sends WM_SETFONT to each control
        // itself.
        if (info) info->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT: return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case WM_ACTIVATE:
        if (!info) return 0;
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // The IsChild test keeps a focus that belongs to some other window from being
            // remembered as this dialog's.
            if (focus && IsChild(dialog, focus)) info->savedFocus = focus;
        } else {
            // Goes back to the control the user left, or to the first tab stop if there was none
            // or it is gone.
            HWND target = info->savedFocus && IsWindow(info->savedFocus) ? info->savedFocus : firstTabItem(dialog);
            if (target) SetFocus(target);
        }
        return 0;
    case WM_SETFOCUS: {
        // The dialog window does not keep the focus while it has a control to pass it to.
        HWND target = info && info->savedFocus && IsWindow(info->savedFocus) ? info->savedFocus : firstTabItem(dialog);
        if (target) SetFocus(target);
        return 0;
    }
    case WM_SHOWWINDOW:
        // Hiding, with wParam 0, remembers the focus just as deactivation does.
        if (!wParam && info) {
            HWND focus = GetFocus();
            if (focus && IsChild(dialog, focus)) info->savedFocus = focus;
        }
        return DefWindowProc(dialog, message, wParam, lParam);
    case WM_CLOSE: {
        // Closing is pressing Cancel, unless Cancel is there and disabled.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Posted, so the command is handled after WM_CLOSE has returned; this message destroys
        // nothing itself.
        if (!cancel || IsWindowEnabled(cancel)) PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID:
        if (!info || !info->defaultId) return 0;
        // The id goes in the low word and DC_HASDEFID in the high word, which lets IsDialogMessage
        // tell an answer from none.
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(info->defaultId), DC_HASDEFID));
    case DM_SETDEFID: {
        if (!info) return FALSE;
        // The old button has to be looked up before defaultId is overwritten.
        HWND old = info->defaultId ? GetDlgItem(dialog, info->defaultId) : nullptr;
        info->defaultId = static_cast<int>(wParam);
        HWND now = GetDlgItem(dialog, info->defaultId);
        if (old != now) showDefaultLook(old, false);
        HWND focus = GetFocus();
        // A focused push button keeps the default look until the focus leaves it.
        if (!(focus && IsChild(dialog, focus) && isPushButton(focus) && focus != now)) showDefaultLook(now, true);
        return TRUE;
    }
    case DM_REPOSITION: return 0;
    case WM_NEXTDLGCTL: {
        HWND target;
        // A nonzero low word of lParam means wParam is the control to focus. Otherwise wParam is a
        // direction: nonzero goes to the previous tab stop, zero to the next.
        if (LOWORD(lParam)) target = reinterpret_cast<HWND>(wParam);
        else target = GetNextDlgTabItem(dialog, controlOf(dialog, GetFocus()), wParam != 0);
        focusControl(dialog, target);
        return 0;
    }
    case WM_GETDLGCODE: return 0;
    default: return DefWindowProc(dialog, message, wParam, lParam);
    }
}

// Builds the dialog hidden, then its controls, and only then connects `procedure` and sends
// WM_INITDIALOG, so the procedure finds every control that could be made. Returns null on failure
// or if the dialog was destroyed during WM_INITDIALOG.
HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM initParam) {
    if (!dialogTemplate) return nullptr;
    const DialogTemplate& t = *dialogTemplate;
    HFONT font = nullptr;
    bool ownsFont = false;
    if ((t.style & DS_SETFONT) && !t.fontFace.empty()) {
        // A negative height asks for the character height without internal leading. At 96 dots per
        // inch, 8 points become MulDiv(8, 96, 72) = 11 pixels.
        font = CreateFont(-MulDiv(t.pointSize, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                          t.fontFace.c_str());
        ownsFont = true;
    } else {
        font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    const SIZE units = baseUnitsOf(font);
    // Dialog units become pixels unless the template is already in pixels: with a cx of 6, a width
    // of 200 units gives 200 * 6 / 4 = 300.
    auto toPixelsX = [&](int value) { return t.pixels ? value : MulDiv(value, units.cx, 4); };
    auto toPixelsY = [&](int value) { return t.pixels ? value : MulDiv(value, units.cy, 8); };

    // Visibility is held back until the end, so the user does not see the controls being made or
    // filled in.
    const DWORD style = t.style & ~WS_VISIBLE;
    RECT frame = Rect(0, 0, toPixelsX(t.cx), toPixelsY(t.cy));
    AdjustWindowRectEx(&frame, style, FALSE, t.exStyle);
    // The template gives the client area. The adjusted frame starts at zero or below, so adding
    // its left and top puts the client corner, not the border, at the template's position.
    int x = toPixelsX(t.x) + frame.Left;
    int y = toPixelsY(t.y) + frame.Top;
    if (t.style & DS_CENTER) {
        RECT area;
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        // Centres on the owner's top-level window when that can be seen, otherwise on the work
        // area.
        if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(GetAncestor(owner, GA_ROOT), &area);
        x = area.Left + (area.Width() - frame.Width()) / 2;
        y = area.Top + (area.Height() - frame.Height()) / 2;
    } else if (owner && !(t.style & DS_ABSALIGN) && !(style & WS_CHILD)) {
        // The template position counts from the owner's client area, while a top-level window is
        // placed in screen coordinates. A child dialog needs no shift.
        POINT origin{0, 0};
        ClientToScreen(owner, &origin);
        x += origin.X;
        y += origin.Y;
    }
    HWND dialog = CreateWindowEx(t.exStyle, MAKEINTATOM(WC_DIALOG_ATOM), t.title.c_str(), style, x, y, frame.Width(),
                                 frame.Height(), owner, nullptr, instance, reinterpret_cast<void*>(initParam));
    if (!dialog) {
        // No DialogInfo owns the font yet, so it has to be deleted here.
        if (ownsFont) DeleteObject(font);
        return nullptr;
    }
    SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (DialogInfo* info = infoOf(dialog)) {
        // From here on WM_NCDESTROY deletes the font, which is why the failure path in the loop
        // below only destroys the dialog.
        info->ownsFont = ownsFont;
        info->baseUnits = units;
    }
    for (const DialogItemTemplate& item : t.items) {
        HWND control = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                                      item.style | WS_CHILD, toPixelsX(item.x), toPixelsY(item.y), toPixelsX(item.cx),
                                      toPixelsY(item.cy), dialog, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)),
                                      instance, nullptr);
        if (!control) {
            // With DS_NOFAILCREATE a control that cannot be made is left out; otherwise one
            // failure gives up the whole dialog.
            if (t.style & DS_NOFAILCREATE) continue;
            DestroyWindow(dialog);
            return nullptr;
        }
        // Template order is z-order, and so the Tab order.
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    HWND first = firstTabItem(dialog);
    // A nonzero answer asks for the focus to go to `first`; zero leaves it where the procedure put
    // it.
    const LRESULT focusDefault = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!IsWindow(dialog)) return nullptr;
    if (focusDefault && first) focusControl(dialog, first);
    if (DialogInfo* info = infoOf(dialog); info && GetDlgItem(dialog, info->defaultId))
        updateDefaultLook(dialog, nullptr, GetFocus() && IsChild(dialog, GetFocus()) ? GetFocus() : nullptr);
    if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner, DLGPROC procedure,
                               LPARAM initParam) {
    // A modal dialog blocks the whole top-level window, even when the caller passes one of its
    // controls as owner.
    HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND dialog = CreateDialogIndirectParam(instance, dialogTemplate, root, procedure, initParam);
    if (!dialog) return -1;
    // An owner that was already disabled, for example by another modal dialog, must stay so
    // afterwards.
    const bool ownerWasEnabled = root && IsWindowEnabled(root);
    if (ownerWasEnabled) EnableWindow(root, FALSE);
    DialogInfo* info = infoOf(dialog);
    // Lets EndDialog enable the owner before it hides the dialog. If EndDialog already ran during
    // WM_INITDIALOG, this comes too late for it, and the call after the loop enables the owner.
    if (info && ownerWasEnabled) info->disabledOwner = root;
    // The procedure may have ended the dialog in WM_INITDIALOG, and then it is not shown at all.
    if (info && !info->ended) {
        ShowWindow(dialog, SW_SHOW);
        SetActiveWindow(dialog);
    }
    // The first function offers each message to the keyboard interface; the second ends the loop
    // once EndDialog was called or the window is gone.
    runModalLoop([dialog](MSG& msg) { return IsDialogMessage(dialog, &msg) != FALSE; },
                 [dialog] {
                     DialogInfo* current = infoOf(dialog);
                     return !current || current->ended;
                 });
    info = infoOf(dialog);
    // Taken before DestroyWindow, which frees DialogInfo. A dialog destroyed without EndDialog
    // gives -1.
    const INT_PTR result = info ? info->result : -1;
    // The owner comes back before the dialog goes, so that it takes the activation.
    if (ownerWasEnabled) EnableWindow(root, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (ownerWasEnabled && IsWindow(root)) SetActiveWindow(root);
    return result;
}

// Only marks the dialog as ended and hides it. DialogBoxIndirectParam destroys the window after
// its loop; a modeless dialog stays in existence, hidden.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogInfo* info = infoOf(dialog);
    if (!info) return FALSE;
    info->ended = true;
    info->result = result;
    // The owner comes back before the dialog hides, so that it takes the activation: the program
    // stays the active one.
    if (const HWND owner = std::exchange(info->disabledOwner, nullptr); owner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    // Wakes a modal loop waiting for messages.
    PostMessage(dialog, WM_NULL, 0, 0);
    return TRUE;
}

// TRUE means the message is finished with, either used as a dialog key or dispatched here, so the
// caller must not dispatch it again. FALSE means it is not for this dialog or an argument is
// unusable.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN: {
        const LRESULT code = dialogCodeOf(msg->hwnd, msg);
        // Leaving the switch leads to the dispatch at the end, so the control gets the key as
        // ordinary input.
        if (code & DLGC_WANTMESSAGE) break;
        switch (static_cast<int>(msg->wParam)) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) break;
            // GetKeyState is negative while the key is down, so Shift asks for the previous tab
            // stop. Going through the message lets the dialog's procedure step in.
            SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            const bool backwards = msg->wParam == static_cast<WPARAM>(VK_LEFT) || msg->wParam == static_cast<WPARAM>(VK_UP);
            HWND next = GetNextDlgGroupItem(dialog, controlOf(dialog, msg->hwnd), backwards);
            // Both sides are resolved to controls, so a group with nowhere else to go keeps its
            // focus, and a lone radio button is not clicked again.
            if (next && next != controlOf(dialog, msg->hwnd)) {
                focusControl(dialog, next);
                // Arrows check the automatic radio button they move to.
                if ((dialogCodeOf(next) & DLGC_RADIOBUTTON) && (styleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessage(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND focus = controlOf(dialog, msg->hwnd);
            int id = 0;
            // A focused push button takes Enter ahead of the dialog's default.
            if (focus && isPushButton(focus)) {
                id = static_cast<int>(GetDlgCtrlID(focus));
            } else {
                const LRESULT defId = SendMessage(dialog, DM_GETDEFID, 0, 0);
                // Without a default button Enter still sends IDOK.
                id = HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : IDOK;
            }
            pressButton(dialog, id);
            return TRUE;
        }
        case VK_ESCAPE: pressButton(dialog, IDCANCEL); return TRUE;
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        const LRESULT code = dialogCodeOf(msg->hwnd, msg);
        // Tab, Enter and Escape act on WM_KEYDOWN, so their characters are dropped here unless the
        // control wants them.
        if (msg->wParam == '\t' && !(code & DLGC_WANTTAB)) return TRUE;
        if ((msg->wParam == '\r' || msg->wParam == 0x1B) && !(code & DLGC_WANTALLKEYS)) return TRUE;
        // Typing a letter into an edit must reach the edit, so plain mnemonics work only while the
        // focused control takes no characters.
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
        // Ctrl+C where no control takes it: the dialog may copy what it shows.
        if (msg->wParam == 0x03) {
            SendMessage(dialog, WM_COPY, 0, 0);
            return TRUE;
        }
        // Limited to ASCII above the space. The character is used up even if no control has it as
        // a mnemonic.
        if (msg->wParam > ' ' && msg->wParam < 0x80) activateMnemonic(dialog, static_cast<char>(msg->wParam));
        return TRUE;
    }
    case WM_SYSCHAR:
        // With Alt held the control's wishes are not asked, so mnemonics work from an edit too. A
        // letter that matches nothing is dispatched, which leaves it to the default handling.
        if (msg->wParam > ' ' && msg->wParam < 0x80 && activateMnemonic(dialog, static_cast<char>(msg->wParam))) return TRUE;
        break;
    default: break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> controls;
    collect(dialog, controls);
    if (controls.empty()) return nullptr;
    // Reversing the list makes the backward search the same forward walk.
    if (previous) std::reverse(controls.begin(), controls.end());
    auto at = std::find(controls.begin(), controls.end(), control);
    // A control not in the list counts as the last one, so the first step wraps to index 0: with
    // five controls, (4 + 1) % 5 = 0.
    const std::size_t start = at == controls.end() ? controls.size() - 1 : static_cast<std::size_t>(at - controls.begin());
    // The last step comes back to the start, so a sole tab stop returns itself.
    for (std::size_t step = 1; step <= controls.size(); ++step) {
        HWND candidate = controls[(start + step) % controls.size()];
        if ((styleOf(candidate) & WS_TABSTOP) && canTakeFocus(candidate)) return candidate;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> controls;
    collect(dialog, controls);
    auto at = std::find(controls.begin(), controls.end(), control);
    if (at == controls.end()) return nullptr;
    // The group: from the nearest control at or before this one with WS_GROUP, up to the next.
    std::size_t first = static_cast<std::size_t>(at - controls.begin());
    while (first > 0 && !(styleOf(controls[first]) & WS_GROUP)) --first;
    // One past the group's end. With WS_GROUP on controls 2 and 5, control 4 gives first 2 and
    // last 5, and the next control after 4 wraps round to 2.
    std::size_t last = first + 1;
    while (last < controls.size() && !(styleOf(controls[last]) & WS_GROUP)) ++last;
    std::vector<HWND> group(controls.begin() + static_cast<std::ptrdiff_t>(first), controls.begin() + static_cast<std::ptrdiff_t>(last));
    if (previous) std::reverse(group.begin(), group.end());
    auto self = std::find(group.begin(), group.end(), control);
    const std::size_t from = static_cast<std::size_t>(self - group.begin());
    for (std::size_t step = 1; step <= group.size(); ++step) {
        HWND candidate = group[(from + step) % group.size()];
        // WS_TABSTOP is not required here, unlike for Tab: in a radio group often only one button
        // is a tab stop, yet arrows must reach the others.
        if (canTakeFocus(candidate)) return candidate;
    }
    return control;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    // A missing control gives 0, which callers cannot tell from a control that answered 0.
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // Leaves the caller an empty string rather than an unset buffer when the control is
        // missing.
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowText(item, buffer, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits read two ways: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
    // when not.
    const std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    HWND item = GetDlgItem(dialog, id);
    // Set to failure first, so the early returns need not do it. Since 0 is also a valid number,
    // only this flag tells the two apart.
    if (translated) *translated = FALSE;
    if (!item) return 0;
    const std::string text = GetWindowTextString(item);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text has to be a number: "12" is accepted, "12 px" is not, nor is "-5" when
    // unsigned.
    if (text.empty() || (end && *end) || (!isSigned && value < 0)) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) { return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    // Clears each button in the id range except `check`, so the ids of a group should be
    // consecutive. Gaps do no harm, and a `check` outside the range leaves all of them clear.
    for (int id = first; id <= last; ++id) SendDlgItemMessage(dialog, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    DialogInfo* info = infoOf(dialog);
    if (!info || !rect) return FALSE;
    // With base units of 6 by 13, a left of 10 becomes 10 * 6 / 4 = 15 and a top of 16 becomes 16
    // * 13 / 8 = 26.
    rect->Left = MulDiv(rect->Left, info->baseUnits.cx, 4);
    rect->Right = MulDiv(rect->Right, info->baseUnits.cx, 4);
    rect->Top = MulDiv(rect->Top, info->baseUnits.cy, 8);
    rect->Bottom = MulDiv(rect->Bottom, info->baseUnits.cy, 8);
    return TRUE;
}

// Measures the stock GUI font, with the width in the low word and the height in the high word. A
// dialog with its own font has other units, which MapDialogRect uses.
LONG GetDialogBaseUnits() {
    const SIZE units = baseUnitsOf(nullptr);
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(units.cx), static_cast<WORD>(units.cy)));
}
