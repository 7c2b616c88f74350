// Per-thread message queues: sends (re-entrant, and across threads delivered on the window's own
// thread while the sender waits and serves sends to itself), posts, retrieval in the host system's
// order (sent, posted, quit, paint, timer) and dispatch.

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

#include "platform/win/Backend.h"
#include "platform/win/Keyboard.h"
#include "platform/win/ThreadCalls.h"
#include "platform/win/WindowManager.h"

namespace win {

namespace {

// Each thread has a ThreadQueue with two lists under one mutex: incoming holds sends and
// handed-over calls, posted holds messages awaiting retrieval. A sender on another thread puts a
// shared SentMessage into the target's incoming list and sleeps on its own queue's wake; the
// target serves the list from PeekMessage, WaitMessage or its own SendMessage, and complete hands
// back the result. GetMessage alternates PeekMessage and WaitMessage, TranslateMessage adds
// characters to posted, and DispatchMessage calls the window procedure. The flag
// handlingOperatorInput follows the message being handled and is copied into what the thread posts
// meanwhile.
constexpr rtl::Ticks forever = std::numeric_limits<rtl::Ticks>::max();

// The first answer wins: when ReplyMessage has already answered, the call that serveIncomingSends
// makes after the procedure returns changes nothing.
void complete(SentMessage& sent, LRESULT result) {
    if (sent.done) return;
    if (sent.noReply || !sent.sender) {
        sent.done = true;
        return;
    }
    // This is the mutex under which SendMessage tests done before it sleeps. Setting done without
    // it could let the notification fall between the test and the sleep, and the sender would not
    // wake.
    std::lock_guard lock(sent.sender->mutex);
    sent.result = result;
    sent.done = true;
    sent.sender->wake.notify_all();
}

// Puts a send (or a handed-over call) into the queue of the window's thread and wakes that
// thread; false when the thread has ended, and the send is dropped.
bool queueSend(ThreadQueue& target, std::shared_ptr<SentMessage> sent) {
    std::lock_guard lock(target.mutex);
    if (target.ended) return false;
    target.incoming.push_back(std::move(sent));
    target.wake.notify_all();
    return true;
}

// Two zeros let everything through. A minimum above the maximum wraps round: 0x200 to 0x100
// accepts 0x200 and up as well as 0x100 and down, and leaves out 0x101 to 0x1FF.
bool inRange(UINT message, UINT filterMin, UINT filterMax) {
    if (filterMin == 0 && filterMax == 0) return true;
    if (filterMin <= filterMax) return message >= filterMin && message <= filterMax;
    return message >= filterMin || message <= filterMax;
}

// No filter accepts every message, -1 accepts just those without a window, and any other handle
// accepts that window and what IsChild counts as its children.
bool matchesWindow(HWND messageWindow, HWND filter) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return messageWindow == nullptr;
    return messageWindow == filter || IsChild(filter, messageWindow);
}

// Fills in only a time or position that is still zero. Posted messages bring theirs from postTo;
// the WM_QUIT and WM_PAINT built in PeekMessage get theirs here. The copy in lastMessage is what
// GetMessagePos and GetMessageTime report.
void stamp(ThreadQueue& queue, MSG& msg) {
    if (msg.time == 0) msg.time = GetTickCount();
    if (msg.pt == POINT{} ) msg.pt = Desktop::instance().cursor;
    queue.lastMessage = msg;
}

bool paintWanted(Window* window) {
    return !window->updateRect.IsEmpty() || window->internalPaint || window->frameNeeded;
}

// Searches depth first, so a window is found before its children. A hidden window ends its whole
// branch, while one that belongs to another thread or is being destroyed is only passed over and
// its children are still searched.
Window* findPaintable(Window* window, DWORD threadId, HWND filter) {
    if (!window->visible()) return nullptr;
    if (window->threadId == threadId && window->created && !window->destroying && paintWanted(window) &&
        matchesWindow(window->handle, filter))
        return window;
    for (Window* child : window->children)
        if (Window* found = findPaintable(child, threadId, filter)) return found;
    return nullptr;
}

} // namespace

// Takes one entry at a time until the list is empty, including entries that arrive meanwhile. The
// lock is let go before the procedure runs, because the procedure may send, post or come back into
// this function for the same queue.
bool serveIncomingSends(ThreadQueue& queue) {
    bool served = false;
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.incoming.empty()) break;
            sent = queue.incoming.front();
            queue.incoming.pop_front();
        }
        served = true;
        if (sent->call) {
            // Handed over, not sent: nobody waits for it, and it is no message being received.
            sent->done = true;
            sent->call();
            continue;
        }
        // Looked up only now, since the window may have been destroyed while the send waited; its
        // sender then gets 0.
        Window* window = windowOf(sent->hwnd);
        // The list holds bare pointers, so the local shared_ptr must live until the matching
        // pop_back. It works as a stack: a send served inside another lies on top, and
        // ReplyMessage answers that one.
        queue.receiving.push_back(sent.get());
        // Another thread's send is none of the operator's input that this thread handles.
        struct OperatorInputAside {
            bool& handling;
            const bool was;
            // Restores the flag on a normal end and on an exception alike. If a thread handling a
            // click serves a foreign send, posts made by that procedure carry false, and the rest
            // of the click's handling sees true again.
            ~OperatorInputAside() { handling = was; }
        } aside{queue.handlingOperatorInput, std::exchange(queue.handlingOperatorInput, false)};
        LRESULT result = 0;
        try {
            result = window ? callProcedure(window, sent->message, sent->wParam, sent->lParam) : 0;
        } catch (...) {
            queue.receiving.pop_back();
            // The sender must be released even when the procedure throws, or it would wait for
            // ever; it gets 0 while the exception goes on in this thread.
            complete(*sent, 0);
            throw;
        }
        queue.receiving.pop_back();
        complete(*sent, result);
    }
    return served;
}

Window* windowNeedingPaint(ThreadQueue& queue, HWND filter) {
    std::lock_guard lock(Desktop::instance().mutex());
    Window* found = findPaintable(Desktop::instance().desktopWindow(), queue.threadId, filter);
    // Only a search without a window filter proves that nothing is left to paint. After a filtered
    // search that finds nothing, another window of the thread may still be waiting, so the flag
    // stays.
    if (!found && !filter) {
        std::lock_guard queueLock(queue.mutex);
        queue.paintPending = false;
    }
    return found;
}

// No WM_PAINT is queued: this only sets the flag that ends WaitMessage and lets PeekMessage search
// the window tree. Many calls before the next retrieval therefore cost one flag.
void notifyPaintPending(Window* window) {
    ThreadQueue& queue = Desktop::instance().queue(window->threadId);
    std::lock_guard lock(queue.mutex);
    queue.paintPending = true;
    queue.wake.notify_all();
}

} // namespace win

using namespace win;

// On the window's own thread this is a plain call that never touches the queue; for another thread
// it blocks until that thread has answered.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Desktop& desktop = Desktop::instance();
    const DWORD threadId = desktop.threadOf(hwnd);
    if (!threadId) return 0;
    if (threadId == GetCurrentThreadId()) {
        Window* window = windowOf(hwnd);
        return window ? callProcedure(window, message, wParam, lParam) : 0;
    }

    ThreadQueue& self = desktop.currentQueue();
    ThreadQueue& target = desktop.queue(threadId);
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = &self;
    if (!queueSend(target, sent)) return 0;
    for (;;) {
        // If the receiving procedure sends something back to this thread, it waits for us while we
        // wait for it. Serving our own list on each turn is what keeps both from sleeping for
        // ever.
        serveIncomingSends(self);
        std::unique_lock lock(self.mutex);
        if (sent->done) return sent->result;
        // A new entry in our list also ends the wait, though the answer is not there yet; the loop
        // then goes round to serve it.
        rtl::Clock::current().waitUntil(lock, self.wake, forever,
                                        [&] { return sent->done || !self.incoming.empty(); });
        if (sent->done) return sent->result;
    }
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT, DWORD_PTR* result) {
    if (!IsWindow(hwnd)) return 0;
    const LRESULT answer = SendMessage(hwnd, message, wParam, lParam);
    if (result) *result = static_cast<DWORD_PTR>(answer);
    return 1;
}

// For the calling thread's own window the procedure has finished before this returns. For another
// thread the message is only queued, and without a sender complete has nobody to wake.
BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD threadId = Desktop::instance().threadOf(hwnd);
    if (!threadId) return FALSE;
    if (threadId == GetCurrentThreadId()) {
        if (Window* window = windowOf(hwnd)) callProcedure(window, message, wParam, lParam);
        return TRUE;
    }
    ThreadQueue& target = Desktop::instance().queue(threadId);
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->noReply = true;
    queueSend(target, std::move(sent));  // nobody waits: a thread that has ended just drops it
    return TRUE;
}

// Runs the call at once on the window's own thread, otherwise queues it in order among the sends.
// True then means queued, not finished; false means that the window has no thread or that its
// thread has ended, and the call is dropped.
bool win::callOnWindowThread(HWND hwnd, std::function<void()> call) {
    const DWORD threadId = Desktop::instance().threadOf(hwnd);
    if (!threadId) return false;
    if (threadId == GetCurrentThreadId()) {
        call();
        return true;
    }
    ThreadQueue& target = Desktop::instance().queue(threadId);
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->noReply = true;
    sent->call = std::move(call);
    return queueSend(target, std::move(sent));
}

// Sends within one thread and handed-over calls do not enter the receiving list, so they do not
// count here.
BOOL InSendMessage() { return Desktop::instance().currentQueue().receiving.empty() ? FALSE : TRUE; }

// Lets the sender of the innermost send go on while the procedure is still working. A second reply
// to the same send returns FALSE and leaves the first result in place.
BOOL ReplyMessage(LRESULT result) {
    ThreadQueue& queue = Desktop::instance().currentQueue();
    if (queue.receiving.empty()) return FALSE;
    SentMessage* sent = queue.receiving.back();
    if (sent->done) return FALSE;
    complete(*sent, result);
    return TRUE;
}

static BOOL postTo(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Posted while the posting thread handles the operator's input, it carries that input on.
    const ThreadQueue* poster = Desktop::instance().findQueue(GetCurrentThreadId());
    // The posting thread may have no queue of its own; its posts then do not count as the
    // operator's.
    const bool fromOperator = poster && poster->handlingOperatorInput;
    ThreadQueue& queue = Desktop::instance().queue(threadId);
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = Desktop::instance().cursor;
    {
        std::lock_guard lock(queue.mutex);
        queue.posted.emplace_back(msg, false, nullptr, fromOperator);
    }
    // Woken after the lock is let go, so that the woken thread does not at once wait for it.
    // A queue outlives its thread, so nothing is gone meanwhile.
    queue.wake.notify_all();
    return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return postTo(GetCurrentThreadId(), nullptr, message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        for (const auto& [top, threadId] : Desktop::instance().topLevelWindows())
            postTo(threadId, top, message, wParam, lParam);
        return TRUE;
    }
    const DWORD threadId = Desktop::instance().threadOf(hwnd);
    if (!threadId) return FALSE;
    return postTo(threadId, hwnd, message, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    if (threadId == 0) return FALSE;
    return postTo(threadId, nullptr, message, wParam, lParam);
}

// Quit is a flag and a code, not an entry in posted, so PeekMessage reports it only when no posted
// message matches. A second call before it is taken just replaces the code.
void PostQuitMessage(int exitCode) {
    ThreadQueue& queue = Desktop::instance().currentQueue();
    std::lock_guard lock(queue.mutex);
    queue.quitPosted = true;
    queue.quitCode = exitCode;
    queue.wake.notify_all();
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    Desktop::instance().collectReleased();
    backend().pumpEvents();
    ThreadQueue& queue = Desktop::instance().currentQueue();
    // Sends are served on every call, whatever the filters are and even without PM_REMOVE.
    serveIncomingSends(queue);
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    MSG found;
    bool have = false;
    {
        std::lock_guard lock(queue.mutex);
        catchUpKeys(queue);
        for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
            if (!inRange(it->message, filterMin, filterMax) || !matchesWindow(it->hwnd, hwnd)) continue;
            found = *it;
            // A mere look changes neither the keys nor the operator flag nor the list, so the next
            // call finds the same message. Both values are taken from the entry before erase ends
            // its life.
            if (remove) {
                takeKeysOf(queue, *it);
                queue.handlingOperatorInput = it->fromOperator;
                queue.posted.erase(it);
            }
            have = true;
            break;
        }
        // Only the number range is tested here, not the window filter. WM_QUIT is 0x12, so a
        // caller asking for 0x100 to 0x109 leaves it waiting.
        if (!have && queue.quitPosted && inRange(WM_QUIT, filterMin, filterMax)) {
            found = MSG();
            found.message = WM_QUIT;
            found.wParam = static_cast<WPARAM>(queue.quitCode);
            if (remove) queue.quitPosted = false;
            have = true;
        }
    }
    if (!have && inRange(WM_PAINT, filterMin, filterMax)) {
        bool pending;
        {
            std::lock_guard lock(queue.mutex);
            // The queue lock is let go again before windowNeedingPaint, which takes the desktop
            // lock first and the queue lock inside it; holding this one would turn that order
            // round.
            pending = queue.paintPending;
        }
        if (pending) {
            if (Window* window = windowNeedingPaint(queue, hwnd)) {
                // PM_REMOVE takes nothing away here: the message is built from the window's state
                // and comes again until painting or DispatchMessage clears that state.
                found = MSG();
                found.hwnd = window->handle;
                found.message = WM_PAINT;
                have = true;
            }
        }
    }
    if (!have && inRange(WM_TIMER, filterMin, filterMax)) {
        have = takeDueTimer(queue, &found, hwnd, remove);
        if (have && remove) queue.handlingOperatorInput = false;
    }
    if (!have) return FALSE;
    stamp(queue, found);
    if (msg) *msg = found;
    return TRUE;
}

BOOL WaitMessage() {
    ThreadQueue& queue = Desktop::instance().currentQueue();
    // A thread that waits has done with the operator's input it took.
    queue.handlingOperatorInput = false;
    // The served procedures may have posted messages or changed windows, so the caller gets to
    // look again before the thread sleeps.
    if (serveIncomingSends(queue)) return TRUE;
    // The wait also ends at the next timer's deadline, with nothing in the queue; PeekMessage then
    // finds the timer due.
    const rtl::Ticks deadline = nextTimerDeadline(queue);
    backend().wakeOnEvents(queue);
    std::unique_lock lock(queue.mutex);
    rtl::Clock::current().waitUntil(lock, queue.wake, deadline, [&] {
        return !queue.posted.empty() || !queue.incoming.empty() || queue.quitPosted || queue.paintPending ||
               queue.wakeRequested;
    });
    queue.wakeRequested = false;
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    for (;;) {
        MSG found;
        if (PeekMessage(&found, hwnd, filterMin, filterMax, PM_REMOVE)) {
            if (msg) *msg = found;
            return found.message == WM_QUIT ? FALSE : TRUE;
        }
        WaitMessage();
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // For a timer with a callback, lParam holds the function's address, and the window procedure
    // is not called.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto callback = reinterpret_cast<TIMERPROC>(msg->lParam);
        callback(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    Window* window = windowOf(msg->hwnd);
    if (!window) return 0;
    const LRESULT result = callProcedure(window, msg->message, msg->wParam, msg->lParam);
    // The handle is looked up again because the procedure may have destroyed the window, and its
    // record must not be touched then.
    if (msg->message == WM_PAINT && windowOf(msg->hwnd)) {
        // A procedure that ignored WM_PAINT would otherwise be asked again for ever.
        window->internalPaint = false;
        if (!window->updateRect.IsEmpty() || window->frameNeeded) {
            window->updateRect = RECT();
            window->eraseNeeded = false;
            window->frameNeeded = false;
        }
    }
    return result;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    const std::u32string characters = keyCharacters(msg->wParam, msg->lParam);
    if (characters.empty()) return FALSE;
    const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    Window* window = windowOf(msg->hwnd);
    ThreadQueue& queue = Desktop::instance().queue(window ? window->threadId : GetCurrentThreadId());
    // The characters of a key the operator pressed are the operator's too.
    const bool fromOperator = Desktop::instance().currentQueue().handlingOperatorInput;
    {
        std::lock_guard lock(queue.mutex);
        // The characters come next, before what the device sent after the key, and so are read
        // with the keys of the key's own moment.
        auto at = std::find_if(queue.posted.begin(), queue.posted.end(),
                               [](const QueuedMessage& waiting) { return waiting.fromDevice; });
        for (const char32_t character : characters) {
            MSG typed;
            typed.hwnd = msg->hwnd;
            typed.message = charMessage;
            typed.wParam = static_cast<WPARAM>(character);
            typed.lParam = msg->lParam;
            typed.time = msg->time;
            typed.pt = msg->pt;
            // Stepping past each inserted message keeps the typed order: for "ab", a goes before
            // the first device message and b right after a. With no device message waiting, both
            // go to the end.
            at = std::next(queue.posted.insert(at, QueuedMessage(typed, false, nullptr, fromOperator)));
        }
    }
    queue.wake.notify_all();
    return TRUE;
}

// Packs x into the low word and y into the high word: x 100 and y 50 give 0x00320064. Negative
// positions keep just their low 16 bits, so a reader must extend the sign.
DWORD GetMessagePos() {
    const POINT pt = Desktop::instance().currentQueue().lastMessage.pt;
    return MAKELONG(static_cast<WORD>(pt.X), static_cast<WORD>(pt.Y));
}

LONG GetMessageTime() { return static_cast<LONG>(Desktop::instance().currentQueue().lastMessage.time); }

UINT RegisterWindowMessage(LPCSTR name) {
    static std::mutex mutex;
    static std::map<std::string, UINT> registered;
    if (!name) return 0;
    std::lock_guard lock(mutex);
    // Numbers follow the order of registration: the first name gets 0xC100, the second 0xC101. For
    // a known name emplace inserts nothing, and the number it already has is returned.
    auto [at, inserted] = registered.emplace(name, static_cast<UINT>(0xC100 + registered.size()));
    return at->second;
}

DWORD GetQueueStatus(UINT) {
    ThreadQueue& queue = Desktop::instance().currentQueue();
    std::lock_guard lock(queue.mutex);
    return queue.posted.empty() && queue.incoming.empty() ? 0 : 1;
}
