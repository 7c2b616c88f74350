#pragma once
// The window manager's own records: window classes, windows, the tree they form on the desktop,
// and the per-thread message queues. Internal to platform/win: callers use WinUser.h.
//
// Threads: the handle table and the tree are guarded by Desktop::mutex(). A window's own fields
// are changed on the window's thread; window procedures are never called with the mutex held, so
// a procedure may send to windows of other threads. A thread that posts or sends to another's
// window reads nothing of it but what Desktop hands out under the mutex (threadOf,
// topLevelWindows), since the record may be freed by its own thread meanwhile.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/Clock.h"
#include "platform/win/Damage.h"
#include "platform/win/NonClient.h"
#include "platform/win/WinUser.h"

namespace win {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr;
    Window* owner = nullptr;
    // Front to back; for the desktop's children the topmost band comes first.
    std::vector<Window*> children;
    // Both in the parent's client coordinates (screen coordinates for top-level windows).
    RECT windowRect;
    RECT clientRect;
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    HMENU menu = nullptr;
    // The window's own system menu, made by GetSystemMenu on first use.
    HMENU systemMenu = nullptr;
    std::string text;
    std::map<std::string, HANDLE> properties;
    std::vector<std::uint8_t> extraBytes;
    DWORD threadId = 0;
    bool created = false;     // WM_NCCREATE accepted
    // Shown on the screen: set by showing and cleared by hiding, but not by WM_SETREDRAW, which
    // only switches WS_VISIBLE so that the pixels stay while painting is blocked.
    bool mapped = false;
    // WS_EX_LAYERED was taken off while painting was blocked (WS_VISIBLE clear): nothing paints
    // the window, so the screen keeps its layered look until WS_VISIBLE comes back.
    bool keepsLayeredLook = false;
    void paintingResumed() {
        if (!keepsLayeredLook) return;
        keepsLayeredLook = false;
        if (!(exStyle & WS_EX_LAYERED)) layeredMode = LayeredMode::None;
    }
    bool activeFrame = false;  // the caption is drawn active
    bool hiddenWithOwner = false;  // hidden because its owner was minimised
    bool followingOwner = false;   // shown or hidden for its owner's minimising or restoring now
    // The standard scroll bars' state, SB_HORZ and SB_VERT, and their arrows switched off by
    // EnableScrollBar (ESB_ bits).
    SCROLLINFO scrollInfo[2];
    UINT scrollDisabled[2] = {0, 0};
    bool destroying = false;  // DestroyWindow in progress
    // Painting state; the update area is kept in client coordinates.
    RECT updateRect;
    bool eraseNeeded = false;
    bool frameNeeded = false;
    bool internalPaint = false;
    HRGN windowRegion = nullptr;
    // Placement for minimise, maximise and restore.
    RECT normalRect;
    POINT minimizedPosition{-1, -1};
    POINT maximizedPosition{-1, -1};
    // The window's pixels, the size of its window rectangle.
    HBITMAP backingStore = nullptr;
    // Layered windows: SetLayeredWindowAttributes or UpdateLayeredWindow, never both at once.
    enum class LayeredMode { None, Attributes, Updated } layeredMode = LayeredMode::None;
    BYTE layeredAlpha = 255;
    bool layeredUsesAlpha = false;
    bool layeredUsesColorKey = false;
    COLORREF layeredColorKey = 0;
    bool layeredPerPixelAlpha = false;
    // The picture given by UpdateLayeredWindow: what such a window shows, whatever it paints.
    HBITMAP layeredPicture = nullptr;
    // Where the window showed in its top-level window when its damage was last noted (empty while
    // it did not show), and, for a top-level window, what changed since it was last presented.
    RECT shownInTop;
    PendingDamage damage;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    // Mouse tracking requested through TrackMouseEvent.
    DWORD trackFlags = 0;
    bool mouseInside = false;
    // Keyboard cues (UISF_HIDEFOCUS, UISF_HIDEACCEL, UISF_ACTIVE), kept by WM_UPDATEUISTATE.
    UINT uiState = 0;

    bool isChild() const { return (style & WS_CHILD) != 0; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
};

// A message sent from one thread to a window of another; the sender waits for `done`.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool noReply = false;  // SendNotifyMessage: the sender does not wait
    struct ThreadQueue* sender = nullptr;
    // A call handed over by callOnWindowThread, run in place of a window procedure.
    std::function<void()> call;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    rtl::Ticks due = 0;
    TIMERPROC callback = nullptr;
};

struct HookEntry {
    HHOOK handle = nullptr;
    int kind = 0;
    HOOKPROC procedure = nullptr;
};

// The keys and mouse buttons, a byte per virtual key: 0x80 while held, 0x01 toggled (the lock
// keys' state, which each press turns over).
using KeyboardState = std::array<BYTE, 256>;

// A message waiting in a thread's queue. What a device sent comes in the order it came; the
// message of a key or a mouse button going down or up carries the keys as they were once it
// went, which become the thread's key state when the message is taken from the queue.
struct QueuedMessage : MSG {
    QueuedMessage(const MSG& msg, bool fromDevice = false, std::unique_ptr<KeyboardState> keys = nullptr,
                  bool fromOperator = false)
        : MSG(msg), fromDevice(fromDevice), fromOperator(fromOperator), keys(std::move(keys)) {}
    bool fromDevice = false;
    // The operator's input: a key or a button pressed or let go (on a window or a
    // notification-area icon), or a message posted while the thread handled such input (the
    // command a menu posts for the item chosen, the characters a key typed).
    bool fromOperator = false;
    std::unique_ptr<KeyboardState> keys;
};

// One per thread that uses windows or queues.
struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QueuedMessage> posted;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    bool quitPosted = false;
    int quitCode = 0;
    bool paintPending = false;
    // Owned by the thread itself.
    std::vector<Timer> timers;
    std::vector<HookEntry> hooks;
    std::vector<SentMessage*> receiving;  // cross-thread sends being handled, innermost last
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    MSG lastMessage;
    // The keys as of the last key or button message taken from the queue (GetKeyState), and the
    // count of the device's changes they are known to include (0: not known).
    KeyboardState keys{};
    std::uint64_t keysAsOf = 0;
    // The message the thread took last came from the operator (QueuedMessage::fromOperator): it
    // handles the operator's input until it takes another message or waits for one.
    bool handlingOperatorInput = false;
    // What the active window was last told by WM_NCACTIVATE: its caption looks active.
    bool activeLooksActive = false;
    bool wakeRequested = false;
    // The thread has ended: sends to it answer 0 at once.
    bool ended = false;
};

class Desktop {
public:
    static Desktop& instance();

    std::recursive_mutex& mutex() { return mutex_; }
    Window* find(HWND hwnd);
    Window* desktopWindow() { return desktop_.get(); }
    HWND allocate(std::unique_ptr<Window> window);
    // The handle stops being valid at once; the record itself is freed once no window procedure
    // of the thread is running, so that callers further up the stack never touch freed memory.
    void release(HWND hwnd);
    void collectReleased();

    std::shared_ptr<WindowClass> findClass(const std::string& name, HINSTANCE instance);
    std::shared_ptr<WindowClass> findClass(ATOM atom);
    // A class gets the next free atom, or `fixedAtom` when one is given (the system's own classes).
    ATOM addClass(std::shared_ptr<WindowClass> windowClass, ATOM fixedAtom = 0);
    bool removeClass(const std::string& name);

    ThreadQueue& queue(DWORD threadId);
    ThreadQueue& currentQueue();
    ThreadQueue* findQueue(DWORD threadId);

    // Every window, for searches; copy taken under the mutex.
    std::vector<Window*> allWindows();
    // The thread of a window, 0 when the handle is not one; any thread may ask.
    DWORD threadOf(HWND hwnd);
    // The top-level windows with their threads, as of one moment; any thread may ask.
    std::vector<std::pair<HWND, DWORD>> topLevelWindows();

    // Moved by the operator's input on the window thread, and read by every thread that posts (its
    // message carries the pointer's place) or asks for the foreground window.
    std::atomic<HWND> foreground{nullptr};
    std::atomic<POINT> cursor{POINT{0, 0}};
    std::atomic<HCURSOR> currentCursor{nullptr};
    // The window thread's alone.
    HWND lockedWindow = nullptr;
    RECT cursorClip;

private:
    Desktop();

    std::recursive_mutex mutex_;
    std::map<HWND, std::unique_ptr<Window>> windows_;
    std::vector<std::pair<DWORD, std::unique_ptr<Window>>> released_;
    std::unique_ptr<Window> desktop_;
    std::map<std::string, std::shared_ptr<WindowClass>> classes_;
    std::map<DWORD, std::unique_ptr<ThreadQueue>> queues_;
    std::uintptr_t nextHandle_ = 0x10010;
    ATOM nextAtom_ = 0xC000;
};

// ---- The system's own window classes ----
// Popup menus, "#32768" with the atom 0x8000.
constexpr ATOM popupMenuAtom = 0x8000;
LRESULT popupMenuProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The client window of a multiple-document frame, "MDIClient".
LRESULT mdiClientProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Helpers shared by the window manager's units ----
Window* windowOf(HWND hwnd);
LRESULT callProcedure(Window* window, UINT message, WPARAM wParam, LPARAM lParam);
// Screen position of the window's client origin and of its window rectangle.
POINT clientOriginOnScreen(const Window* window);
RECT windowRectOnScreen(const Window* window);
RECT clientRectOnScreen(const Window* window);
bool isTopLevel(const Window* window);
bool reallyVisible(const Window* window);
Window* rootOf(Window* window);
// Whether `owner` is among `window`'s chain of owners.
bool ownedThrough(const Window* window, const Window* owner);
// The top-level windows `owner` owns, and theirs in turn, go just above it in the desktop's
// order, each window's own windows above it.
void bringOwnedAbove(Window* owner);
// `owned` (windows `owner` owns, front first) go just above it in that order.
void placeJustAbove(Window* owner, const std::vector<Window*>& owned);
// Z-order on the parent's child list.
void unlinkFromParent(Window* window);
void linkIntoParent(Window* window, Window* parent, HWND insertAfter);
// Non-client geometry from the styles and system metrics (window rect -> client rect).
RECT defaultClientFromWindow(const Window* window, const RECT& windowRect);
LRESULT defaultHitTest(Window* window, POINT screenPoint);
NonClientLayout layoutOf(const Window* window);  // in screen coordinates
// The height of the window's menu bar for a window rectangle (0 without a menu bar).
int menuBarHeightOf(const Window* window, const RECT& windowRect);
void trackCaptionButton(Window* window, LRESULT hitCode);
// Whether the caption button of `hitCode` acts; a button that does not is drawn greyed.
bool captionButtonEnabled(const Window* window, LRESULT hitCode);
// Whether the window may be maximised from its caption or its system menu.
bool canMaximize(const Window* window);
// Whether a point relative to the window's top-left corner lies inside its window region.
bool windowRegionContains(const Window* window, POINT windowRelative);
// Runs the move or size loop of DefWindowProc; `hitCode` chooses the edges.
void runMoveSizeLoop(Window* window, WPARAM command, LRESULT hitCode, POINT start);
// Process the cross-thread sends waiting for this thread.
bool serveIncomingSends(ThreadQueue& queue);
// Runs the thread's CBT hooks; returns the chain's answer.
LRESULT callCbtHooks(int code, WPARAM wParam, LPARAM lParam);
// Painting entry points used by geometry changes.
void invalidateWindow(Window* window, const RECT* clientRect, bool erase, bool frame, bool children);
void invalidateParentArea(Window* parent, const RECT& rectInParentClient);
void notifyPaintPending(Window* window);
// Focus, activation and capture bookkeeping when a window goes away or hides.
void forgetWindowInput(Window* window);
// The thread's key state as a message is taken from its queue: the keys the message carries, or,
// once no key or button message waits any more, the device's own. Called with queue.mutex held.
void takeKeysOf(ThreadQueue& queue, const QueuedMessage& message);
void catchUpKeys(ThreadQueue& queue);
void activateWindow(Window* window, bool byMouse);
void queueTimersOfWindowRemoved(Window* window);
// Window-position core shared by SetWindowPos, ShowWindow and the move/size loop.
BOOL setWindowPosition(Window* window, WINDOWPOS position);
MINMAXINFO minMaxInfo(Window* window);
// Device contexts over a window's backing store: the whole window or its client area, clipped to
// `clip` (in the DC's coordinates) when given. Released with releaseWindowDC.
HDC acquireWindowDC(Window* window, bool wholeWindow, const RECT* clip);
// The same with a region in screen coordinates that limits the DC further (or, with
// `excludeRegion`, that the DC may not touch). The region is copied.
HDC acquireWindowDC(Window* window, bool wholeWindow, const RECT* clip, HRGN screenRegion, bool excludeRegion);
void releaseWindowDC(HDC dc);
Window* windowOfDC(HDC dc);
RECT regionBounds(HRGN region);
// Default painting of DefWindowProc: the class background and the classic frame.
bool eraseWithClassBackground(Window* window, HDC dc);
void paintNonClientFrame(Window* window, bool active);
// Backing stores follow the window's size; discarded with the window.
void resizeBackingStore(Window* window);
void discardBackingStore(Window* window);
// The thumb of a standard scroll bar inside the bar's rectangle (the bar's own coordinates).
RECT scrollThumbRect(const Window* window, int bar, const RECT& barRect);
// Clicks on a standard scroll bar: arrows, pages and thumb, as WM_HSCROLL/WM_VSCROLL.
void trackScrollBar(Window* window, int bar, POINT screenPoint);
// The modal-loop idle hook used by tests to script loops; see ModalLoop.h.
bool runModalIdle();
// The rectangle a thread is waiting on (next timer deadline) and timer generation.
bool takeDueTimer(ThreadQueue& queue, MSG* msg, HWND filter, bool remove);
rtl::Ticks nextTimerDeadline(ThreadQueue& queue);
// First window of this thread needing WM_PAINT (matching the filter), or null.
Window* windowNeedingPaint(ThreadQueue& queue, HWND filter);

} // namespace win
