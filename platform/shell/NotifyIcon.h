#pragma once
// The notification area of the desktop: small icons with a tool tip that a program keeps there,
// and the balloon notifications shown beside them.
//
// Programs talk to it through Shell_NotifyIconW with a NOTIFYICONDATAW record, with Windows' own
// message, flag and icon-kind numbers. The area keeps the state of every icon it holds (tip,
// balloon) and records each request it got, so that tests can see what the desktop would show.
// Icons are also handed to the window system's backend, which shows them in the display's system
// tray when there is one and turns the mouse on them into the icon's callback message (wParam
// the icon's id, lParam the mouse message) and shows the tip while the pointer is on the icon.
// Balloons are only kept. When a tray appears
// on the display the area forgets its icons, as a restarted shell does, and the top-level windows
// get the registered "TaskbarCreated" message to add theirs again.
//
// Thread safety: every function may be called from any thread; the area has its own lock.

#include "platform/rtl/SysUtils.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Requests.
constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

// Which fields of the record a request carries.
constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_ICON = 0x02;
constexpr UINT NIF_TIP = 0x04;
constexpr UINT NIF_STATE = 0x08;
constexpr UINT NIF_INFO = 0x10;

// Balloon icon kinds.
constexpr DWORD NIIF_NONE = 0;
constexpr DWORD NIIF_INFO = 1;
constexpr DWORD NIIF_WARNING = 2;
constexpr DWORD NIIF_ERROR = 3;

// Balloon notifications sent back through the icon's callback message (in lParam).
constexpr UINT NIN_BALLOONSHOW = 0x402;
constexpr UINT NIN_BALLOONHIDE = 0x403;
constexpr UINT NIN_BALLOONTIMEOUT = 0x404;
constexpr UINT NIN_BALLOONUSERCLICK = 0x405;

// The size that the shell's record has when it carries the balloon fields; cbSize tells the shell
// which fields it may read.
constexpr DWORD NOTIFYICONDATAW_BALLOON_SIZE = 936;

// One icon's request record. Texts are UTF-16 and zero-terminated within their arrays.
struct NOTIFYICONDATAW {
    DWORD cbSize = 0;
    HWND hWnd = nullptr;       // window that receives the callback message
    UINT uID = 0;              // the program's number for the icon, unique per window
    UINT uFlags = 0;           // NIF_ bits
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    char16_t szTip[128] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    char16_t szInfo[256] = {};
    UINT uTimeout = 0;         // milliseconds
    char16_t szInfoTitle[64] = {};
    DWORD dwInfoFlags = 0;     // NIIF_ kind
};

// Adds, changes or removes an icon. FALSE when the icon to add is already there or the icon to
// change or remove is not.
BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data);

// The version record of the shell library.
struct DLLVERSIONINFO {
    DWORD cbSize = 0;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformID = 0;
};
constexpr DWORD DLLVER_PLATFORM_NT = 2;

// The shell library's version entry: fills the record (cbSize must be at least 20).
HRESULT ShellDllGetVersion(DLLVERSIONINFO* info);

// Copies `text` into a zero-terminated UTF-16 array of `capacity` units, cut to capacity - 1.
void CopyToWideField(const String& text, char16_t* field, std::size_t capacity);
// The zero-terminated UTF-16 text of an array, as UTF-8.
String WideFieldText(const char16_t* field, std::size_t capacity);

namespace shell {

// What the area shows of one icon.
struct NotifyIconState {
    HWND window = nullptr;
    UINT id = 0;
    HICON icon = nullptr;
    UINT callbackMessage = 0;
    String tip;               // empty while the record carries no tip
    bool balloonShown = false;
    String balloonTitle;
    String balloonText;
    DWORD balloonIcon = NIIF_NONE;
    UINT balloonTimeout = 0;  // milliseconds
};

// One request as the area received it.
struct NotifyIconRequest {
    DWORD message = NIM_ADD;
    NOTIFYICONDATAW data;
    BOOL result = FALSE;
};

// The desktop's notification area.
class NotificationArea {
public:
    static NotificationArea& current();

    BOOL request(DWORD message, const NOTIFYICONDATAW& data);

    // The icon of `window` and `id`, when the area holds it.
    std::optional<NotifyIconState> icon(HWND window, UINT id) const;
    // Whether the area holds the icon and the display shows it where a person can click it.
    bool shown(HWND window, UINT id) const;
    std::size_t iconCount() const;
    // Every request since the last clear, oldest first.
    std::vector<NotifyIconRequest> requests() const;
    // Forgets the requests; the icons stay.
    void clearRequests();
    // Forgets the icons without asking the backend: the display's new tray holds none of them.
    void forgetIcons();

private:
    NotificationArea();

    void apply(NotifyIconState& state, const NOTIFYICONDATAW& data) const;
    // Hands the icon to the backend; `iconChanged` when the request carried a picture.
    void show(const NotifyIconState& state, bool iconChanged) const;

    mutable std::mutex mutex_;
    std::vector<NotifyIconState> icons_;
    std::vector<NotifyIconRequest> requests_;
};

} // namespace shell
