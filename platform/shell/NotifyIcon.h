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
// A balloon is shown as a popup window of our own beside the icon (NotifyBalloon.h), or in the
// corner of the work area when no tray shows the icon. Its window belongs to the thread of the
// icon's window (the program's user-interface thread): a request from another thread is handed
// over to that thread. The owner hears of the balloon through the callback message, posted with
// lParam NIN_BALLOONSHOW when it shows, NIN_BALLOONHIDE when it is taken down (an empty balloon
// text, a new balloon in its place, the icon removed or forgotten), NIN_BALLOONTIMEOUT when its time is up
// and NIN_BALLOONUSERCLICK when it is clicked; the last two also end the balloon in the icon's
// state. An icon of no window keeps its balloon in its state only. When a tray appears on the
// display the area forgets its icons and their balloons, as a restarted shell does, and the
// top-level windows get the registered "TaskbarCreated" message to add theirs again. When the
// tray goes away the area keeps its icons for the next one and tells each owner, through the
// callback message with lParam NIN_AREAGONE, that nobody can see or click its icon now.
//
// Thread safety: every function may be called from any thread; the area has its own lock. The
// balloon windows live on the icons' threads.

#include "platform/rtl/SysUtils.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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
constexpr DWORD NIIF_ICON_MASK = 0x0F;  // the kind; the bits above it are options

// Balloon notifications sent back through the icon's callback message (in lParam).
constexpr UINT NIN_BALLOONSHOW = 0x402;
constexpr UINT NIN_BALLOONHIDE = 0x403;
constexpr UINT NIN_BALLOONTIMEOUT = 0x404;
constexpr UINT NIN_BALLOONUSERCLICK = 0x405;
// The platform's own notice, beyond the shell's: the display's notification area went away with
// the icon (its tray program ended). A window hidden there has no way back until a new area
// shows the icon, so its owner brings it back by other means.
constexpr UINT NIN_AREAGONE = 0x480;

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

// Names an icon of the notification area: its window and the program's number for it.
struct NOTIFYICONIDENTIFIER {
    DWORD cbSize = 0;
    HWND hWnd = nullptr;
    UINT uID = 0;
};
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// Where the display shows the icon, in screen coordinates: S_OK, or E_FAIL when the area does not
// hold it or the display shows it nowhere a person could point at.
HRESULT Shell_NotifyIconGetRect(const NOTIFYICONIDENTIFIER* identifier, RECT* place);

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
    // Their balloons are taken down.
    void forgetIcons();
    // The display's tray went away: tells the owner of every icon (NIN_AREAGONE).
    void areaGone();

    // The window showing the icon's balloon; null while none is shown.
    HWND balloonWindow(HWND window, UINT id) const;

    // The balloon window's own reports, on its thread: it ended by itself (NIN_BALLOONTIMEOUT or
    // NIN_BALLOONUSERCLICK), which the area records, tells the owner and then destroys the
    // window; or it is being destroyed.
    void balloonEnded(HWND balloon, UINT notification);
    void balloonWindowGone(HWND balloon);

private:
    using Key = std::pair<HWND, UINT>;
    // An icon and the number of the last balloon it asked for.
    struct Held {
        NotifyIconState state;
        std::uint64_t balloon = 0;
    };
    // A balloon window up for an icon, and what it shows.
    struct ShownBalloon {
        HWND window = nullptr;
        std::uint64_t balloon = 0;
        UINT callbackMessage = 0;
    };

    NotificationArea();

    // Applies a request's fields; true when it shows or takes down a balloon.
    bool apply(Held& held, const NOTIFYICONDATAW& data);
    // Hands the icon to the backend; `iconChanged` when the request carried a picture.
    void show(const NotifyIconState& state, bool iconChanged) const;
    // Brings the icon's balloon window in line with its state, on the window's thread.
    void handOverBalloon(const Key& key);
    void updateBalloon(const Key& key);
    // Under the lock: takes `balloon` out of the windows up, with its icon and what it showed.
    std::optional<std::pair<Key, ShownBalloon>> takeShownLocked(HWND balloon);
    // Under the lock: the icon that asked for balloon number `balloon` and has asked for none
    // since; null otherwise.
    Held* askerLocked(const Key& key, std::uint64_t balloon);

    mutable std::mutex mutex_;
    std::vector<Held> icons_;
    std::vector<NotifyIconRequest> requests_;
    std::uint64_t lastBalloon_ = 0;
    std::map<Key, ShownBalloon> balloons_;
};

} // namespace shell
