#pragma once
// Message boxes and the warning sound: MessageBox and MessageBoxIndirect build a "#32770" dialog
// (atom 0x8002) with a "Static" text, an optional icon and "Button" children, and run it modally
// until a button closes it; MessageBeep sounds the display's bell.
//
// How a box is shown depends on the mode: shown for real (the default on a display), or
// recorded (the default without one): the box is not built, its text goes to standard error, and
// the answer is the script's (tests) or the default button's. Every box is recorded either way,
// so tests can read what was shown.
//
// Threads: a box runs on the calling thread (its owner's thread when one is given); the mode,
// the script and the records may be used from any thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinCtrls.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_USERICON = 0x00000080;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_HELP = 0x00004000;
constexpr UINT MB_NOFOCUS = 0x00008000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT MB_RIGHT = 0x00080000;
constexpr UINT MB_RTLREADING = 0x00100000;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;

constexpr int HELPINFO_WINDOW = 0x0001;

struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = HELPINFO_WINDOW;
    int iCtrlId = 0;
    HANDLE hItemHandle = nullptr;
    DWORD_PTR dwContextId = 0;
    POINT MousePos;
};
using MSGBOXCALLBACK = void (*)(HELPINFO* helpInfo);

struct MSGBOXPARAMS {
    UINT cbSize = sizeof(MSGBOXPARAMS);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR lpszText = nullptr;
    LPCSTR lpszCaption = nullptr;
    DWORD dwStyle = 0;
    LPCSTR lpszIcon = nullptr;
    DWORD_PTR dwContextHelpId = 0;
    MSGBOXCALLBACK lpfnMsgBoxCallback = nullptr;
    DWORD dwLanguageId = 0;
};
using MSGBOXPARAMSW = MSGBOXPARAMS;

// Returns the identifier of the button that closed the box (IDOK ... IDCONTINUE), 0 on failure.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxIndirect(const MSGBOXPARAMS* params);
BOOL MessageBeep(UINT type);

inline int MessageBoxW(HWND o, LPCSTR t, LPCSTR c, UINT s) { return MessageBox(o, t, c, s); }
inline int MessageBoxA(HWND o, LPCSTR t, LPCSTR c, UINT s) { return MessageBox(o, t, c, s); }
inline int MessageBoxIndirectW(const MSGBOXPARAMS* p) { return MessageBoxIndirect(p); }

namespace controls {

struct ShownMessageBox {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT style = 0;
    int answer = 0;
};

enum class MessageBoxMode { Shown, Recorded };
// The mode in force: Shown when the window system presents windows on a display.
MessageBoxMode messageBoxMode();
void setMessageBoxMode(MessageBoxMode mode);

// In recorded mode, the script answers each box (an ID); without one the default button does.
using MessageBoxScript = std::function<int(const ShownMessageBox&)>;
void setMessageBoxScript(MessageBoxScript script);

// The boxes shown (in either mode) since the last call, oldest first; empties the list.
std::vector<ShownMessageBox> takeShownMessageBoxes();
// The sounds asked for since the last call (the MessageBeep types), oldest first.
std::vector<UINT> takeBeeps();

// The mode and the script for a scope (tests).
class ScopedMessageBoxes {
public:
    ScopedMessageBoxes(MessageBoxMode mode, MessageBoxScript script = nullptr);
    ~ScopedMessageBoxes();
    ScopedMessageBoxes(const ScopedMessageBoxes&) = delete;
    ScopedMessageBoxes& operator=(const ScopedMessageBoxes&) = delete;

private:
    MessageBoxMode previous_;
};

} // namespace controls
