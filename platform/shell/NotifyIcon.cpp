/*
 * Keeps the notification icons and balloons that programs ask for, and mirrors them to the backend
 * and to balloon windows. A request changes the icon list under the lock; if the balloon is
 * affected, the icon's key then goes to the thread of its window, where updateBalloon compares the
 * wanted balloon with the one that is up. Balloon windows report their end through balloonEnded
 * and balloonWindowGone, which bring both collections up to date. Balloon numbers tie the two
 * together, so a late report about an old balloon cannot wipe the state of a newer one. Owner
 * messages and balloon window calls are made with the lock released.
 */
#include "platform/shell/NotifyIcon.h"

#include "platform/shell/NotifyBalloon.h"
#include "platform/win/Backend.h"
#include "platform/win/ThreadCalls.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <mutex>

namespace {

// The shell library's version that the platform answers: balloons are available from 5 on.
constexpr DWORD shellMajorVersion = 6;
constexpr DWORD shellMinorVersion = 1;
constexpr DWORD shellBuildNumber = 7601;

} // namespace

void CopyToWideField(const String& text, char16_t* field, std::size_t capacity) {
    // A field of no units has no room even for the terminator, and capacity - 1 below would wrap
    // around to a huge count.
    if (capacity == 0)
        return;
    const std::u16string wide = Utf8ToUtf16(text);
    const std::size_t count = std::min(wide.size(), capacity - 1);
    std::copy_n(wide.begin(), count, field);
    // Clears the whole rest, so no older text stays behind the new one: "ab" in a field of 5 gives
    // two letters and three zeros.
    std::fill(field + count, field + capacity, u'\0');
}

String WideFieldText(const char16_t* field, std::size_t capacity) {
    // Without a terminator the search ends at the capacity, so a completely filled field is read
    // whole and not beyond.
    const char16_t* end = std::find(field, field + capacity, u'\0');
    return Utf16ToUtf8(std::u16string(field, end));
}

HRESULT ShellDllGetVersion(DLLVERSIONINFO* info) {
    // A larger record passes too; only the fields known here are written.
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

HRESULT Shell_NotifyIconGetRect(const NOTIFYICONIDENTIFIER* identifier, RECT* place) {
    if (!identifier || !place)
        return E_INVALIDARG;
    if (!shell::NotificationArea::current().icon(identifier->hWnd, identifier->uID))
        return E_FAIL;
    return win::backend().notifyIconPlace(identifier->hWnd, identifier->uID, *place) ? S_OK : E_FAIL;
}

namespace shell {

namespace {

// Tells the icon's owner about its balloon through the callback message, as the shell posts it.
void notifyOwner(HWND owner, UINT id, UINT callbackMessage, UINT notification) {
    if (callbackMessage) PostMessage(owner, callbackMessage, id, static_cast<LPARAM>(notification));
}

// The held icon of `window` and `id` in the area's list, or its end.
template <typename Icons>
auto findIcon(Icons& icons, HWND window, UINT id) {
    // Callers hold mutex_ for as long as they use the iterator, since another thread's add or
    // delete would invalidate it.
    return std::find_if(icons.begin(), icons.end(),
                        [&](const auto& held) { return held.state.window == window && held.state.id == id; });
}

} // namespace

NotificationArea::NotificationArea() {
    // The hooks may keep `this` because the only instance is the static one in current().
    win::setNotifyAreaAppearedHook([this] { forgetIcons(); });
    win::setNotifyAreaGoneHook([this] { areaGone(); });
}

NotificationArea& NotificationArea::current() {
    static NotificationArea area;
    return area;
}

// Changes the list, tells the backend and records the request in one locked step, so the recorded
// order is the order in which the icons changed.
BOOL NotificationArea::request(DWORD message, const NOTIFYICONDATAW& data) {
    const Key key(data.hWnd, data.uID);
    BOOL result = FALSE;
    bool balloonChanged = false;
    {
        std::lock_guard lock(mutex_);
        const auto found = findIcon(icons_, key.first, key.second);
        switch (message) {
        case NIM_ADD:
            if (found == icons_.end()) {
                Held held;
                held.state.window = data.hWnd;
                held.state.id = data.uID;
                balloonChanged = apply(held, data);
                icons_.push_back(held);
                // A new icon counts as a changed picture even when the record carries none.
                show(held.state, true);
                result = TRUE;
            }
            break;
        case NIM_MODIFY:
            if (found != icons_.end()) {
                balloonChanged = apply(*found, data);
                show(found->state, (data.uFlags & NIF_ICON) != 0);
                result = TRUE;
            }
            break;
        case NIM_DELETE:
            if (found != icons_.end()) {
                // The iterator is dead after this, so the next line names the icon from the
                // request.
                icons_.erase(found);
                win::backend().notifyIconRemoved(data.hWnd, data.uID);
                balloonChanged = true;  // its balloon goes with it
                result = TRUE;
            }
            break;
        // An unknown message changes nothing and answers FALSE, but is still recorded below.
        default:
            break;
        }
        requests_.push_back(NotifyIconRequest{message, data, result});
    }
    // The lock must be released by now: updateBalloon locks mutex_ itself, and a std::mutex held
    // here would block it.
    if (balloonChanged) handOverBalloon(key);
    return result;
}

// Runs with mutex_ held by request(), so the backend must not call back into the area from here on
// the same thread.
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

// Fields whose flag is missing keep their old value: a change with only NIF_TIP leaves picture and
// balloon alone. The caller holds mutex_, which also guards lastBalloon_.
bool NotificationArea::apply(Held& held, const NOTIFYICONDATAW& data) {
    NotifyIconState& state = held.state;
    if (data.uFlags & NIF_MESSAGE)
        state.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        state.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        state.tip = WideFieldText(data.szTip, std::size(data.szTip));
    // A record without the balloon fields cannot show balloons.
    if (!(data.uFlags & NIF_INFO) || data.cbSize < NOTIFYICONDATAW_BALLOON_SIZE)
        return false;
    // An empty text takes down the balloon that is up; any other replaces it.
    state.balloonText = WideFieldText(data.szInfo, std::size(data.szInfo));
    // Title, kind and timeout follow the text: an empty szInfo with a uTimeout of 5000 still
    // leaves a timeout of 0 and NIIF_NONE.
    state.balloonShown = !state.balloonText.empty();
    state.balloonTitle = state.balloonShown ? WideFieldText(data.szInfoTitle, std::size(data.szInfoTitle)) : String();
    state.balloonIcon = state.balloonShown ? data.dwInfoFlags : NIIF_NONE;
    state.balloonTimeout = state.balloonShown ? data.uTimeout : 0;
    // Every balloon asked for gets a fresh number, even with the same text as before, so a repeat
    // counts as a new balloon. Numbers start at 1; 0 means the icon has asked for none.
    if (state.balloonShown)
        held.balloon = ++lastBalloon_;
    return true;
}

// Passes on only the key, not the content. updateBalloon reads the state when it runs, so after
// two quick requests the later one is shown and the second run finds it up already.
void NotificationArea::handOverBalloon(const Key& key) {
    // The balloon's window lives on the thread of the icon's window; when that window is gone,
    // on the thread of the balloon window still up for it.
    if (win::callOnWindowThread(key.first, [this, key] { updateBalloon(key); }))
        return;
    HWND shown = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto found = balloons_.find(key);
        if (found != balloons_.end())
            shown = found->second.window;
    }
    if (shown)
        win::callOnWindowThread(shown, [this, key] { updateBalloon(key); });
}

// Copies what is wanted and what is up under the lock, then works on the windows without it. If
// balloon 3 is up and the icon now wants 4, the owner gets NIN_BALLOONHIDE, the old window is
// passed on for reuse, and NIN_BALLOONSHOW follows.
void NotificationArea::updateBalloon(const Key& key) {
    std::optional<BalloonContent> wanted;
    std::uint64_t number = 0;
    UINT callbackMessage = 0;
    ShownBalloon current;
    {
        std::lock_guard lock(mutex_);
        const auto held = findIcon(icons_, key.first, key.second);
        if (held != icons_.end() && held->state.balloonShown) {
            const NotifyIconState& state = held->state;
            // The mask drops the option bits: flags of 0x12 give kind 2, NIIF_WARNING.
            wanted = BalloonContent{state.balloonTitle, state.balloonText, state.balloonIcon & NIIF_ICON_MASK,
                                    state.balloonTimeout};
            number = held->balloon;
            callbackMessage = state.callbackMessage;
        }
        const auto shown = balloons_.find(key);
        if (shown != balloons_.end())
            current = shown->second;
    }
    if (current.window && wanted && current.balloon == number)
        return;  // up already
    // The hide notice uses the callback message stored when the balloon went up, because the icon
    // may be gone or have changed its message since.
    if (current.window) {
        // The balloon up goes; a new one takes its window.
        notifyOwner(key.first, key.second, current.callbackMessage, NIN_BALLOONHIDE);
        if (!wanted) {
            {
                std::lock_guard lock(mutex_);
                // The entry goes before the window does, so a balloonWindowGone report caused by
                // the destruction finds nothing to change.
                balloons_.erase(key);
            }
            DestroyWindow(current.window);
            return;
        }
    }
    if (!wanted)
        return;
    RECT place;
    const bool placed = win::backend().notifyIconPlace(key.first, key.second, place);
    HWND window = showBalloonWindow(current.window, *wanted, placed ? &place : nullptr);
    if (!window)
        return;
    {
        std::lock_guard lock(mutex_);
        // Stores the number read at the start, not the icon's latest. If another balloon was asked
        // for meanwhile, the numbers differ and the next update replaces this one.
        balloons_[key] = ShownBalloon{window, number, callbackMessage};
    }
    notifyOwner(key.first, key.second, callbackMessage, NIN_BALLOONSHOW);
}

std::optional<std::pair<NotificationArea::Key, NotificationArea::ShownBalloon>>
NotificationArea::takeShownLocked(HWND balloon) {
    const auto found = std::find_if(balloons_.begin(), balloons_.end(),
                                    [&](const auto& shown) { return shown.second.window == balloon; });
    if (found == balloons_.end())
        return std::nullopt;
    // Copied out first, because the erase destroys the entry.
    const std::pair<Key, ShownBalloon> taken = *found;
    balloons_.erase(found);
    return taken;
}

// If the window showed balloon 3 and the icon has since asked for 4, this gives null and the state
// of 4 stays untouched. The pointer leads into icons_, so it is valid only until the lock is
// released or the list changes.
NotificationArea::Held* NotificationArea::askerLocked(const Key& key, std::uint64_t balloon) {
    const auto held = findIcon(icons_, key.first, key.second);
    return held != icons_.end() && held->balloon == balloon ? &*held : nullptr;
}

void NotificationArea::balloonEnded(HWND balloon, UINT notification) {
    std::optional<std::pair<Key, ShownBalloon>> ended;
    {
        std::lock_guard lock(mutex_);
        // Taking the entry out here also means that a second report for the same window tells the
        // owner nothing.
        ended = takeShownLocked(balloon);
        if (Held* held = ended ? askerLocked(ended->first, ended->second.balloon) : nullptr) {
            NotifyIconState& state = held->state;
            state.balloonShown = false;
            state.balloonTitle.clear();
            state.balloonText.clear();
            state.balloonIcon = NIIF_NONE;
            state.balloonTimeout = 0;
        }
    }
    // Outside the lock, since balloonWindowGone takes it too.
    DestroyWindow(balloon);
    if (ended)
        notifyOwner(ended->first.first, ended->first.second, ended->second.callbackMessage, notification);
}

void NotificationArea::balloonWindowGone(HWND balloon) {
    std::lock_guard lock(mutex_);
    // Destroyed from outside: the balloon is no longer shown.
    if (const auto gone = takeShownLocked(balloon))
        if (Held* held = askerLocked(gone->first, gone->second.balloon))
            held->state.balloonShown = false;
}

std::optional<NotifyIconState> NotificationArea::icon(HWND window, UINT id) const {
    std::lock_guard lock(mutex_);
    const auto held = findIcon(icons_, window, id);
    // Returns a copy, which stays valid after the lock is released.
    return held == icons_.end() ? std::nullopt : std::optional<NotifyIconState>(held->state);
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
    std::vector<Key> balloons;
    {
        std::lock_guard lock(mutex_);
        // With the icons gone, updateBalloon finds no balloon wanted and takes each window down.
        icons_.clear();
        // The keys are copied because updateBalloon erases from balloons_, which would upset a
        // loop running over it.
        for (const auto& [key, shown] : balloons_)
            balloons.push_back(key);
    }
    for (const Key& key : balloons)
        handOverBalloon(key);
}

void NotificationArea::areaGone() {
    std::vector<NotifyIconState> told;
    {
        std::lock_guard lock(mutex_);
        // Copies the states so that the messages are posted without the lock.
        for (const Held& held : icons_)
            told.push_back(held.state);
    }
    for (const NotifyIconState& icon : told)
        notifyOwner(icon.window, icon.id, icon.callbackMessage, NIN_AREAGONE);
}

HWND NotificationArea::balloonWindow(HWND window, UINT id) const {
    std::lock_guard lock(mutex_);
    const auto found = balloons_.find(Key(window, id));
    return found == balloons_.end() ? nullptr : found->second.window;
}

} // namespace shell
