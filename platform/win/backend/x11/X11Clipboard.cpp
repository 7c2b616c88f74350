// The CLIPBOARD selection: while the program owns it, requests of other programs are answered
// with its text (as UTF8_STRING, TEXT or Latin-1 STRING, and the TARGETS list); while another
// program owns it, its text is asked for as UTF8_STRING, then as STRING. Every X call is made on
// the clipboard's own thread, over its own connection.

#include "platform/win/backend/x11/X11Clipboard.h"
#include "platform/win/backend/x11/X11Errors.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace win {

namespace {

// How long a program that owns the selection may take to answer.
constexpr auto answerTime = std::chrono::seconds(1);

std::string latin1FromUtf8(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            result += static_cast<char>(c);
            ++i;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::uint32_t code = length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        result += code <= 0xFF && length == 2 ? static_cast<char>(code) : '?';
        i += length;
    }
    return result;
}

std::string utf8FromLatin1(const std::string& text) {
    std::string result;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            result += ch;
        } else {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

} // namespace

struct X11Clipboard::Connection {
    Display* display = nullptr;
    ::Window window = 0;
    Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, property = 0;

    std::mutex mutex;
    std::condition_variable answered;
    bool stopping = false;
    // Our text and whether we own the selection with it.
    std::string ownText;
    bool owned = false;
    bool offerWaiting = false;
    // Asks for others' text: each ask has a number; `done` is the last number answered.
    std::uint64_t asked = 0;
    std::uint64_t done = 0;
    bool found = false;
    std::string fetched;
    // On the thread only: the ask in flight and when it was sent.
    std::uint64_t inFlight = 0;
    Atom inFlightTarget = 0;
    std::chrono::steady_clock::time_point sentAt;

    int wake = -1;
    std::thread thread;

    explicit Connection(const std::string& displayName) {
        display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        if (!display) return;
        // A requestor may close before our answer reaches it: errors here are expected.
        watchErrors(display, true);
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window = XCreateWindow(display, RootWindow(display, screen), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                               CWEventMask, &attributes);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        targets = XInternAtom(display, "TARGETS", False);
        utf8 = XInternAtom(display, "UTF8_STRING", False);
        text = XInternAtom(display, "TEXT", False);
        property = XInternAtom(display, "QUAYMOR_CLIPBOARD", False);
        XFlush(display);
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread = std::thread([this] { run(); });
    }

    ~Connection() {
        if (!display) return;
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        nudge();
        thread.join();
        close(wake);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        watchErrors(display, false);
    }

    void nudge() {
        const std::uint64_t one = 1;
        // Cannot fail: the counter is far from its limit.
        [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
    }

    void finishAsk(bool ok, std::string answer) {
        std::lock_guard lock(mutex);
        found = ok;
        fetched = std::move(answer);
        done = inFlight;
        inFlight = 0;
        answered.notify_all();
    }

    void run() {
        const int fd = ConnectionNumber(display);
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (stopping) return;
                if (offerWaiting) {
                    offerWaiting = false;
                    XSetSelectionOwner(display, clipboard, window, CurrentTime);
                    owned = XGetSelectionOwner(display, clipboard) == window;
                    answered.notify_all();
                }
                if (!inFlight && asked > done) {
                    const std::uint64_t ask = asked;
                    const ::Window owner = XGetSelectionOwner(display, clipboard);
                    if (owner == None || owner == window) {
                        found = false;
                        done = ask;
                        answered.notify_all();
                    } else {
                        inFlight = ask;
                        inFlightTarget = utf8;
                        sentAt = std::chrono::steady_clock::now();
                        XDeleteProperty(display, window, property);
                        XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
                    }
                }
                XFlush(display);
            }
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            int timeout = -1;
            if (inFlight) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    sentAt + answerTime - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    finishAsk(false, {});
                    continue;
                }
                timeout = static_cast<int>(left.count());
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (poll(fds, 2, timeout) > 0 && fds[1].revents) {
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(wake, &count, sizeof count);
            }
        }
    }

    void handle(XEvent& event) {
        switch (event.type) {
        case SelectionRequest: answerRequest(event.xselectionrequest); break;
        case SelectionClear:
            if (event.xselectionclear.selection == clipboard) {
                std::lock_guard lock(mutex);
                owned = false;
            }
            break;
        case SelectionNotify:
            if (event.xselection.selection == clipboard && inFlight) receive(event.xselection);
            break;
        default: break;
        }
    }

    void answerRequest(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // Old clients name no property: the target's name serves.
        const Atom target = request.property == None ? request.target : request.property;
        std::string mine;
        bool mineOwned;
        {
            std::lock_guard lock(mutex);
            mine = ownText;
            mineOwned = owned;
        }
        if (request.selection == clipboard && mineOwned) {
            if (request.target == targets) {
                const Atom list[] = {targets, utf8, text, XA_STRING};
                XChangeProperty(display, request.requestor, target, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list), 4);
                reply.property = target;
            } else if (request.target == utf8 || request.target == text) {
                XChangeProperty(display, request.requestor, target, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(mine.data()), static_cast<int>(mine.size()));
                reply.property = target;
            } else if (request.target == XA_STRING) {
                const std::string latin1 = latin1FromUtf8(mine);
                XChangeProperty(display, request.requestor, target, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
                reply.property = target;
            }
        }
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }

    void receive(const XSelectionEvent& notice) {
        if (notice.property == None) {
            // No UTF-8 from this owner: ask once more for Latin-1 text.
            if (inFlightTarget == utf8) {
                inFlightTarget = XA_STRING;
                XConvertSelection(display, clipboard, XA_STRING, property, window, CurrentTime);
                XFlush(display);
                return;
            }
            finishAsk(false, {});
            return;
        }
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, window, property, 0, 0x7FFFFFF, True, AnyPropertyType, &type,
                                              &format, &count, &after, &data);
        std::string answer;
        const bool ok = status == Success && data && format == 8 && (type == utf8 || type == XA_STRING);
        if (ok) {
            answer.assign(reinterpret_cast<const char*>(data), count);
            if (type == XA_STRING) answer = utf8FromLatin1(answer);
        }
        if (data) XFree(data);
        // Texts sent in increments (very large ones) are not taken.
        finishAsk(ok, std::move(answer));
    }
};

X11Clipboard::X11Clipboard(const std::string& displayName) : connection_(std::make_unique<Connection>(displayName)) {}

X11Clipboard::~X11Clipboard() = default;

void X11Clipboard::offer(const std::string& text) {
    Connection& c = *connection_;
    if (!c.display) return;
    std::unique_lock lock(c.mutex);
    c.ownText = text;
    c.offerWaiting = true;
    c.nudge();
    // Owned once this returns: a paste that other programs make next finds the new text.
    c.answered.wait(lock, [&] { return !c.offerWaiting || c.stopping; });
}

bool X11Clipboard::textOfOthers(std::string& text) {
    Connection& c = *connection_;
    if (!c.display) return false;
    std::unique_lock lock(c.mutex);
    // The server says who owns the selection now: a SelectionClear may still be on its way.
    const std::uint64_t ask = ++c.asked;
    c.nudge();
    // The thread answers every ask: from the owner, or as failed after answerTime.
    c.answered.wait(lock, [&] { return c.done >= ask || c.stopping; });
    if (c.done < ask || !c.found) return false;
    text = c.fetched;
    return true;
}

} // namespace win
