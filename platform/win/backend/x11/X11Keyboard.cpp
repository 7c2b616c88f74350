/*
 * Maps X key symbols to Windows virtual keys and turns key presses into UTF-8 text. The mapping is
 * stateless: fixed ranges first, then a table, with 0 for a symbol found in neither. The text side
 * holds one input method from construction to destruction and hands out contexts that the caller
 * keeps, passes back for each press and frees with forget. A null context is an ordinary value
 * here: it selects the Latin-1 path and asks for no extra events.
 */
#include "platform/win/backend/x11/X11Keyboard.h"

#include <vector>

#include "platform/win/WinUser.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace win {

namespace {

// Several symbols may share one virtual key (both Shift keys give VK_SHIFT), so the table cannot
// be read backwards to a single symbol.
struct SymbolKey {
    KeySym symbol;
    int virtualKey;
};

// Keys whose virtual key is not found by a range below.
constexpr SymbolKey namedKeys[] = {
    {XK_BackSpace, VK_BACK},        {XK_Tab, VK_TAB},           {XK_ISO_Left_Tab, VK_TAB},
    {XK_Clear, VK_CLEAR},           {XK_Return, VK_RETURN},     {XK_KP_Enter, VK_RETURN},
    {XK_Shift_L, VK_SHIFT},         {XK_Shift_R, VK_SHIFT},     {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},     {XK_Alt_L, VK_MENU},        {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},           {XK_Meta_R, VK_MENU},       {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},     {XK_Escape, VK_ESCAPE},     {XK_space, VK_SPACE},
    {XK_KP_Space, VK_SPACE},        {XK_Prior, VK_PRIOR},       {XK_KP_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},             {XK_KP_Next, VK_NEXT},      {XK_End, VK_END},
    {XK_KP_End, VK_END},            {XK_Home, VK_HOME},         {XK_KP_Home, VK_HOME},
    {XK_Left, VK_LEFT},             {XK_KP_Left, VK_LEFT},      {XK_Up, VK_UP},
    {XK_KP_Up, VK_UP},              {XK_Right, VK_RIGHT},       {XK_KP_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},             {XK_KP_Down, VK_DOWN},      {XK_KP_Begin, VK_CLEAR},
    {XK_Print, VK_SNAPSHOT},        {XK_Insert, VK_INSERT},     {XK_KP_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},         {XK_KP_Delete, VK_DELETE},  {XK_Help, VK_HELP},
    {XK_Super_L, VK_LWIN},          {XK_Super_R, VK_RWIN},      {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY},  {XK_KP_Add, VK_ADD},        {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},  {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
    {XK_Num_Lock, VK_NUMLOCK},      {XK_Scroll_Lock, VK_SCROLL}, {XK_semicolon, VK_OEM_1},
    {XK_colon, VK_OEM_1},           {XK_equal, VK_OEM_PLUS},    {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},       {XK_minus, VK_OEM_MINUS},   {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},           {XK_grave, VK_OEM_3},       {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},       {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7},
    {XK_less, VK_OEM_102},
};

// The range also holds symbols that have no virtual key, such as XK_KP_Equal; those end as 0.
bool onKeypad(KeySym symbol) { return symbol >= XK_KP_Space && symbol <= XK_KP_Equal; }

} // namespace

int virtualKeyOfKeySym(KeySym symbol) {
    // Both cases give the capital's code: XK_b is one past XK_a, so it becomes 'B', as XK_B does.
    if (symbol >= XK_a && symbol <= XK_z) return static_cast<int>('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z) return static_cast<int>('A' + (symbol - XK_A));
    if (symbol >= XK_0 && symbol <= XK_9) return static_cast<int>('0' + (symbol - XK_0));
    if (symbol >= XK_KP_0 && symbol <= XK_KP_9) return static_cast<int>(VK_NUMPAD0 + (symbol - XK_KP_0));
    if (symbol >= XK_F1 && symbol <= XK_F24) return static_cast<int>(VK_F1 + (symbol - XK_F1));
    for (const SymbolKey& key : namedKeys)
        if (key.symbol == symbol) return key.virtualKey;
    return 0;
}

int virtualKeyOfEvent(XKeyEvent& event, KeySym typed) {
    // Index 0 is the symbol without modifiers: for Shift+1 it is XK_1, while the typed XK_exclam
    // has no entry in the table.
    const KeySym own = XLookupKeysym(&event, 0);
    if (onKeypad(typed)) return virtualKeyOfKeySym(typed);
    // Where the first level has no virtual key the typed symbol is tried: a key with XK_ampersand
    // there and XK_1 on Shift gives '1' when shifted.
    if (const int key = virtualKeyOfKeySym(own)) return key;
    return virtualKeyOfKeySym(typed);
}

KeyboardText::KeyboardText(Display* display) : display_(display) {
    // The input method of the program's locale ("C" unless the program chose one): Xlib's own,
    // with compose sequences, or the one XMODIFIERS names.
    XSetLocaleModifiers("");
    method_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    // The input method named by the environment may not be running, so Xlib's built-in one is
    // tried next. If that fails too, method_ stays null and no context is ever made.
    if (!method_) {
        XSetLocaleModifiers("@im=none");
        method_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    }
}

KeyboardText::~KeyboardText() {
    if (method_) XCloseIM(method_);
}

XIC KeyboardText::contextFor(::Window window) {
    if (!method_) return nullptr;
    // With these styles the input method needs no preedit or status drawing from the window. The
    // last nullptr ends the argument list.
    return XCreateIC(method_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window,
                     XNFocusWindow, window, nullptr);
}

void KeyboardText::forget(XIC context) {
    if (context) XDestroyIC(context);
}

long KeyboardText::eventsWanted(XIC context) const {
    long events = 0;
    if (context) XGetICValues(context, XNFilterEvents, &events, nullptr);
    return events;
}

// Only for key presses: Xutf8LookupString leaves the result for a release undefined.
std::string KeyboardText::textOf(XIC context, XKeyEvent& press) const {
    std::string text;
    if (context) {
        std::vector<char> utf8(32);
        KeySym typed = 0;
        Status status = 0;
        int length = Xutf8LookupString(context, &press, utf8.data(), static_cast<int>(utf8.size()), &typed, &status);
        // On overflow the returned length is the size needed: for 40 bytes the buffer grows from
        // 32 to 40 and the same press is looked up again.
        if (status == XBufferOverflow) {
            utf8.resize(static_cast<std::size_t>(length));
            length = Xutf8LookupString(context, &press, utf8.data(), static_cast<int>(utf8.size()), &typed, &status);
        }
        // With any other status the buffer holds no text, whatever the length says.
        if (status == XLookupChars || status == XLookupBoth) text.assign(utf8.data(), static_cast<std::size_t>(length));
    } else {
        // Without an input method Xlib types Latin-1 only.
        char latin[8] = {};
        const int length = XLookupString(&press, latin, sizeof latin, nullptr, nullptr);
        for (int index = 0; index < length; ++index) {
            // Where char is signed, a byte from 0x80 up would be negative and pass for ASCII
            // without this cast.
            const auto byte = static_cast<unsigned char>(latin[index]);
            if (byte < 0x80) {
                text.push_back(static_cast<char>(byte));
            } else {
                // Two-byte UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
                text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
                text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
            }
        }
    }
    // The Delete key types nothing on the window system's keyboards.
    std::erase(text, '\x7F');
    return text;
}

} // namespace win
