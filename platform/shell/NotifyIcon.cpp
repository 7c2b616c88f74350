#include "platform/shell/NotifyIcon.h"

#include "platform/win/Backend.h"

#include <algorithm>
#include <mutex>

namespace {

// The shell library's version that the platform answers: balloons are available from 5 on.
constexpr DWORD shellMajorVersion = 6;
constexpr DWORD shellMinorVersion = 1;
constexpr DWORD shellBuildNumber = 7601;

} // namespace

void CopyToWideField(const String& text, char16_t* field, std::size_t capacity) {
    if (capacity == 0)
        return;
    const std::u16string wide = Utf8ToUtf16(text);
    const std::size_t count = std::min(wide.size(), capacity - 1);
    std::copy_n(wide.begin(), count, field);
    std::fill(field + count, field + capacity, u'\0');
}

String WideFieldText(const char16_t* field, std::size_t capacity) {
    const char16_t* end = std::find(field, field + capacity, u'\0');
    return Utf16ToUtf8(std::u16string(field, end));
}

HRESULT ShellDllGetVersion(DLLVERSIONINFO* info) {
    if (info == nullptr || info->cbSize < sizeof(DLLVERSIONINFO))
        return E_INVALIDARG;
    info->dwMajorVersion = shellMajorVersion;
    info->dwMinorVersion = shellMinorVersion;
    info->dwBuildNumber = shellBuildNumber;
    info->dwPlatformID = DLLVER_PLATFORM_NT;
    return S_OK;
}

BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data) {
    if (data == nullptr)
        return FALSE;
    return shell::NotificationArea::current().request(message, *data);
}

namespace shell {

NotificationArea::NotificationArea() {
    win::setNotifyAreaAppearedHook([this] { forgetIcons(); });
}

NotificationArea& NotificationArea::current() {
    static NotificationArea area;
    return area;
}

BOOL NotificationArea::request(DWORD message, const NOTIFYICONDATAW& data) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(icons_.begin(), icons_.end(), [&](const NotifyIconState& state) {
        return state.window == data.hWnd && state.id == data.uID;
    });
    BOOL result = FALSE;
    switch (message) {
    case NIM_ADD:
        if (found == icons_.end()) {
            NotifyIconState state;
            state.window = data.hWnd;
            state.id = data.uID;
            apply(state, data);
            icons_.push_back(state);
            show(state, true);
            result = TRUE;
        }
        break;
    case NIM_MODIFY:
        if (found != icons_.end()) {
            apply(*found, data);
            show(*found, (data.uFlags & NIF_ICON) != 0);
            result = TRUE;
        }
        break;
    case NIM_DELETE:
        if (found != icons_.end()) {
            icons_.erase(found);
            win::backend().notifyIconRemoved(data.hWnd, data.uID);
            result = TRUE;
        }
        break;
    default:
        break;
    }
    requests_.push_back(NotifyIconRequest{message, data, result});
    return result;
}

void NotificationArea::show(const NotifyIconState& state, bool iconChanged) const {
    win::NotifyIconView view;
    view.owner = state.window;
    view.id = state.id;
    view.callbackMessage = state.callbackMessage;
    view.iconChanged = iconChanged;
    view.icon = state.icon;
    view.tip = state.tip;
    win::backend().notifyIconChanged(view);
}

void NotificationArea::apply(NotifyIconState& state, const NOTIFYICONDATAW& data) const {
    if (data.uFlags & NIF_MESSAGE)
        state.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        state.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        state.tip = WideFieldText(data.szTip, std::size(data.szTip));
    // A record without the balloon fields cannot show balloons.
    if ((data.uFlags & NIF_INFO) && data.cbSize >= NOTIFYICONDATAW_BALLOON_SIZE) {
        // An empty text takes down the balloon that is up; any other replaces it.
        state.balloonText = WideFieldText(data.szInfo, std::size(data.szInfo));
        state.balloonShown = !state.balloonText.empty();
        state.balloonTitle = state.balloonShown ? WideFieldText(data.szInfoTitle, std::size(data.szInfoTitle)) : String();
        state.balloonIcon = state.balloonShown ? data.dwInfoFlags : NIIF_NONE;
        state.balloonTimeout = state.balloonShown ? data.uTimeout : 0;
    }
}

std::optional<NotifyIconState> NotificationArea::icon(HWND window, UINT id) const {
    std::lock_guard lock(mutex_);
    for (const NotifyIconState& state : icons_)
        if (state.window == window && state.id == id)
            return state;
    return std::nullopt;
}

bool NotificationArea::shown(HWND window, UINT id) const {
    return icon(window, id).has_value() && win::backend().notifyIconShown(window, id);
}

std::size_t NotificationArea::iconCount() const {
    std::lock_guard lock(mutex_);
    return icons_.size();
}

std::vector<NotifyIconRequest> NotificationArea::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void NotificationArea::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void NotificationArea::forgetIcons() {
    std::lock_guard lock(mutex_);
    icons_.clear();
}

} // namespace shell
