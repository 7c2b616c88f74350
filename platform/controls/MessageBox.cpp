// Message boxes: a "#32770" dialog laid out from the text, the icon and the buttons of the box's
// type, run modally through the dialog manager; or, in recorded mode, only recorded.

#include "platform/controls/MessageBox.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/Button.h"
#include "platform/controls/NativeClasses.h"
#include "platform/controls/Static.h"
#include "platform/rtl/ErrorOutput.h"
#include "platform/win/Backend.h"
#include "platform/win/Metrics.h"
#include "platform/win/NonClient.h"
#include "platform/win/Resources.h"
#include "platform/win/Windows.h"

namespace controls {

namespace {

// Turns a box's style bits into buttons, a default and an icon, then answers in one of two ways.
// MessageBox fills a MSGBOXPARAMS for MessageBoxIndirect, which asks for the mode. When shown,
// showBox measures the text, builds a dialog template and runs it until the dialog ends; when
// recorded, the text goes to the error output and the script or the default button answers. Both
// ways leave the finished box in the shared records, which one mutex guards and the take functions
// empty.
struct ButtonSpec {
    int id;
    const char* caption;
};

// The order counts twice: layoutBox places the buttons from left to right, and defaultButtonIndex
// counts along the same list. The list is never empty, since an unknown type gets OK. Help goes
// last, so it shifts no other button's index.
std::vector<ButtonSpec> buttonsOf(UINT style) {
    std::vector<ButtonSpec> buttons;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}; break;
    case MB_CANCELTRYCONTINUE: buttons = {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
    }
    if (style & MB_HELP) buttons.push_back({IDHELP, "Help"});
    return buttons;
}

// MB_DEFBUTTON3 is 0x200, which shifts down to index 2: Cancel in a Yes/No/Cancel box. An
// OK/Cancel box has only indexes 0 and 1, so the same bits fall back to the first button.
int defaultButtonIndex(UINT style, std::size_t count) {
    const auto index = static_cast<std::size_t>((style & MB_DEFMASK) >> 8);
    return static_cast<int>(index < count ? index : 0);
}

// The icon bits form one value, not separate flags: MB_ICONEXCLAMATION (0x30) equals MB_ICONHAND
// and MB_ICONQUESTION together, so the masked value is compared whole. Null means a box without an
// icon, which also changes the layout.
LPCSTR iconOf(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_ERROR;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_WARNING;
    case MB_ICONASTERISK: return IDI_INFORMATION;
    default: return nullptr;
    }
}

// The mutex covers every field and is not recursive: code that holds it must not call another
// function here that takes it.
struct Records {
    std::mutex mutex;
    MessageBoxMode mode = MessageBoxMode::Recorded;
    bool modeChosen = false;
    MessageBoxScript script;
    std::vector<ShownMessageBox> shown;
    std::vector<UINT> beeps;
};

// Built on the first call, so code that runs during static initialisation can use it too.
Records& records() {
    static Records instance;
    return instance;
}

void record(const ShownMessageBox& box) {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    r.shown.push_back(box);
}

// What the dialog procedure of a box needs.
struct BoxContext {
    // Borrowed from the caller of MessageBoxIndirect, which waits there until the modal dialog
    // ends.
    const MSGBOXPARAMS* params = nullptr;
    std::vector<ButtonSpec> buttons;
    int defaultId = IDOK;
};

// The callback comes first and the owner's WM_HELP second; with neither, nothing happens. The
// HELPINFO lives on this stack frame, so a receiver must copy what it wants to keep. The box stays
// open.
void askForHelp(HWND dialog, const BoxContext& context) {
    HELPINFO help;
    help.iCtrlId = IDHELP;
    help.hItemHandle = GetDlgItem(dialog, IDHELP);
    help.dwContextId = context.params->dwContextHelpId;
    GetCursorPos(&help.MousePos);
    if (context.params->lpfnMsgBoxCallback) context.params->lpfnMsgBoxCallback(&help);
    else if (context.params->hwndOwner) SendMessage(context.params->hwndOwner, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
}

INT_PTR boxProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores it, so the handlers for other messages test it before use.
    auto* context = reinterpret_cast<BoxContext*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        context = reinterpret_cast<BoxContext*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(context->defaultId), 0);
        if (!(context->params->dwStyle & MB_NOFOCUS)) SetFocus(GetDlgItem(dialog, context->defaultId));
        // FALSE tells the dialog manager to leave the focus alone; TRUE would let it move the
        // focus away from the default button chosen above.
        return FALSE;
    }
    case WM_COMMAND: {
        if (!context) return FALSE;
        const int id = LOWORD(wParam);
        if (id == IDHELP) {
            askForHelp(dialog, *context);
            return TRUE;
        }
        // Only an identifier among the box's own buttons ends the dialog. Escape arrives as
        // IDCANCEL, so a Yes/No box, which has no Cancel, ignores it and stays open.
        const bool known = std::any_of(context->buttons.begin(), context->buttons.end(),
                                       [id](const ButtonSpec& b) { return b.id == id; });
        if (known) {
            EndDialog(dialog, id);
        } else if (id == IDCANCEL && context->buttons.size() == 1 && context->buttons.front().id == IDOK) {
            // A box with only OK closes with OK on Escape.
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    case WM_COPY:
        // Ctrl+C copies what the box says, its caption above its text, so that the operator can
        // pass a message on word for word.
        if (context)
            SetClipboardText(dialog, GetWindowTextString(dialog) + "\n\n" +
                                         (context->params->lpszText ? context->params->lpszText : ""));
        return TRUE;
    default: return FALSE;
    }
}

DialogTemplate layoutBox(const MSGBOXPARAMS& params, const std::vector<ButtonSpec>& buttons, HFONT font) {
    const std::string text = params.lpszText ? params.lpszText : "";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    // Three fifths of the screen, but at least 200: a screen 1920 wide allows 1152 before the text
    // wraps.
    const int maxTextWidth = std::max(200, GetSystemMetrics(SM_CXSCREEN) * 3 / 5);
    RECT textRect = Rect(0, 0, maxTextWidth, 0);
    DrawText(dc, text.empty() ? " " : text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    // The font must leave the device context before showBox deletes it.
    SelectObject(dc, previous);
    DeleteDC(dc);

    constexpr int margin = 11;
    constexpr int gap = 7;
    constexpr int buttonWidth = 75;
    constexpr int buttonHeight = 23;
    const bool icon = iconOf(params.dwStyle) != nullptr;
    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int textLeft = margin + (icon ? iconSize + margin : 0);
    const int contentHeight = std::max(textRect.Height(), icon ? iconSize : 0);
    const int buttonsWidth = static_cast<int>(buttons.size()) * buttonWidth + static_cast<int>(buttons.size() - 1) * gap;
    // With a 32-pixel icon and text 100 by 16, textLeft is 11 + 32 + 11 = 54, the content is 32
    // high, and the buttons start at 11 + 32 + 11 = 54.
    const int buttonTop = margin + contentHeight + margin;

    DialogTemplate box;
    box.pixels = true;
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    box.exStyle = WS_EX_DLGMODALFRAME | ((params.dwStyle & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
    box.title = params.lpszCaption ? params.lpszCaption : "Error";
    // A short message does not cut its box's caption: the box is as wide as the caption needs.
    const int captionWidth = win::captionFitClientWidth(box.style, box.exStyle, box.title.c_str());
    // The widest of three rows wins. For that example with two buttons, the text needs 54 + 100 +
    // 11 = 165 and the buttons 157 + 22 = 179, so the box is 179 wide unless the caption needs
    // more.
    const int width = std::max({textLeft + textRect.Width() + margin, buttonsWidth + 2 * margin, captionWidth});
    box.cx = static_cast<short>(width);
    box.cy = static_cast<short>(buttonTop + buttonHeight + margin);
    // The icon goes in before the text because both carry the identifier 0xFFFF, and showBox sends
    // STM_SETICON to that identifier, meaning the first match.
    if (icon) {
        box.items.push_back(DialogItemTemplate{WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_ICON, 0, margin, margin,
                                               static_cast<short>(iconSize), static_cast<short>(iconSize), 0xFFFF});
    }
    // Centres a text lower than the icon: 16 beside 32 starts at 11 + 8 = 19.
    const int textTop = margin + (contentHeight - textRect.Height()) / 2;
    box.items.push_back(DialogItemTemplate{WC_STATIC, text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                                           static_cast<short>(textLeft), static_cast<short>(textTop),
                                           static_cast<short>(textRect.Width() + 1), static_cast<short>(textRect.Height()),
                                           0xFFFF});
    int x = (width - buttonsWidth) / 2;
    bool firstButton = true;
    for (const ButtonSpec& button : buttons) {
        box.items.push_back(DialogItemTemplate{WC_BUTTON, button.caption,
                                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (firstButton ? WS_GROUP : 0),
                                               0, static_cast<short>(x), static_cast<short>(buttonTop), buttonWidth,
                                               buttonHeight, button.id});
        x += buttonWidth + gap;
        firstButton = false;
    }
    return box;
}

int showBox(const MSGBOXPARAMS& params, const std::vector<ButtonSpec>& buttons, int defaultId) {
    // The template names the static and button classes, so they must exist before the dialog is
    // created.
    RegisterNativeClasses();
    NONCLIENTMETRICS metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirect(&metrics.lfMessageFont);
    DialogTemplate box = layoutBox(params, buttons, font);
    box.style |= DS_SETFONT;
    box.fontFace = metrics.lfMessageFont.lfFaceName;
    // A negative lfHeight is a character height in pixels; at 96 dots per inch, -12 gives 9
    // points. The dialog thus uses the font that layoutBox measured with.
    box.pointSize = MulDiv(metrics.lfMessageFont.lfHeight < 0 ? -metrics.lfMessageFont.lfHeight : metrics.lfMessageFont.lfHeight, 72, 96);
    DeleteObject(font);
    BoxContext context{&params, buttons, defaultId};
    struct IconSetter {
        static INT_PTR procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_INITDIALOG) {
                // Taken from lParam, because boxProcedure stores the context in the window only
                // after this step.
                auto* c = reinterpret_cast<BoxContext*>(lParam);
                if (LPCSTR icon = iconOf(c->params->dwStyle))
                    SendDlgItemMessage(dialog, 0xFFFF, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, icon)), 0);
            }
            return boxProcedure(dialog, message, wParam, lParam);
        }
    };
    MessageBeep(params.dwStyle & MB_ICONMASK);
    const INT_PTR answer = DialogBoxIndirectParam(params.hInstance, &box, params.hwndOwner, IconSetter::procedure,
                                                  reinterpret_cast<LPARAM>(&context));
    // A dialog that could not be run gives a negative result, reported as 0.
    return answer < 0 ? 0 : static_cast<int>(answer);
}

} // namespace

MessageBoxMode messageBoxMode() {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    // The backend is asked once at most; a mode set earlier through setMessageBoxMode keeps it
    // from being asked at all.
    if (!r.modeChosen) {
        r.mode = win::backend().presentsWindows() ? MessageBoxMode::Shown : MessageBoxMode::Recorded;
        r.modeChosen = true;
    }
    return r.mode;
}

void setMessageBoxMode(MessageBoxMode mode) {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    r.mode = mode;
    r.modeChosen = true;
}

void setMessageBoxScript(MessageBoxScript script) {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    r.script = std::move(script);
}

std::vector<ShownMessageBox> takeShownMessageBoxes() {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    std::vector<ShownMessageBox> taken;
    // Swapping under the lock loses nothing: a box recorded meanwhile on another thread lands in
    // either this list or the next.
    taken.swap(r.shown);
    return taken;
}

std::vector<UINT> takeBeeps() {
    Records& r = records();
    std::lock_guard lock(r.mutex);
    std::vector<UINT> taken;
    taken.swap(r.beeps);
    return taken;
}

ScopedMessageBoxes::ScopedMessageBoxes(MessageBoxMode mode, MessageBoxScript script) : previous_(messageBoxMode()) {
    setMessageBoxMode(mode);
    setMessageBoxScript(std::move(script));
}

// The script is cleared, so later recorded boxes get their default button.
ScopedMessageBoxes::~ScopedMessageBoxes() {
    setMessageBoxMode(previous_);
    setMessageBoxScript(nullptr);
}

} // namespace controls

using namespace controls;

int MessageBoxIndirect(const MSGBOXPARAMS* params) {
    if (!params) return 0;
    const std::vector<ButtonSpec> buttons = buttonsOf(params->dwStyle);
    const int defaultId = buttons[static_cast<std::size_t>(defaultButtonIndex(params->dwStyle, buttons.size()))].id;
    ShownMessageBox box;
    box.owner = params->hwndOwner;
    box.text = params->lpszText ? params->lpszText : "";
    box.caption = params->lpszCaption ? params->lpszCaption : "Error";
    box.style = params->dwStyle;
    if (messageBoxMode() == MessageBoxMode::Shown) {
        box.answer = showBox(*params, buttons, defaultId);
        record(box);
        return box.answer;
    }
    MessageBoxScript script;
    {
        Records& r = records();
        std::lock_guard lock(r.mutex);
        // Copied so that the script runs without the lock and may itself open boxes or take the
        // records.
        script = r.script;
    }
    WriteErrorLine(box.text);
    box.answer = script ? script(box) : defaultId;
    // Recorded once the answer is known, so a box opened by the script comes before this one.
    record(box);
    return box.answer;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    MSGBOXPARAMS params;
    params.hwndOwner = owner;
    params.lpszText = text;
    params.lpszCaption = caption;
    params.dwStyle = type;
    return MessageBoxIndirect(&params);
}

BOOL MessageBeep(UINT type) {
    {
        Records& r = records();
        std::lock_guard lock(r.mutex);
        r.beeps.push_back(type);
    }
    win::backend().beep();
    return TRUE;
}
