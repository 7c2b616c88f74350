// A launcher's listener for startup messages.

#include "tests/support/StartupMessages.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testing_support {

StartupMessages::StartupMessages(const std::string& serverName, long moreRootEvents)
    : display_(XOpenDisplay(serverName.c_str())) {
    if (!display_) return;
    infoBegin_ = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
    info_ = XInternAtom(display_, "_NET_STARTUP_INFO", False);
    XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask | moreRootEvents);
    // Waits until the server has handled the selection, so a message that another client sends
    // after the constructor returns is not missed.
    XSync(display_, False);
}

StartupMessages::~StartupMessages() {
    if (display_) XCloseDisplay(display_);
}

void StartupMessages::read(const std::function<void(_XEvent&)>& other) {
    if (!display_) return;
    // XNextEvent blocks on an empty queue; asking XPending first lets read() return once nothing
    // is waiting.
    while (XPending(display_) > 0) {
        XEvent event{};
        XNextEvent(display_, &event);
        const XClientMessageEvent& piece = event.xclient;
        if (event.type != ClientMessage || (piece.message_type != infoBegin_ && piece.message_type != info_)) {
            if (other) other(event);
            continue;
        }
        if (piece.format != 8) {
            faults_.push_back("a piece of format " + std::to_string(piece.format));
            continue;
        }
        auto open = partial_.find(piece.window);
        if (piece.message_type == infoBegin_) {
            open = partial_.insert_or_assign(piece.window, std::string()).first;
        } else if (open == partial_.end()) {
            faults_.push_back("a continuation without a beginning");
            continue;
        }
        // The text carries on across pieces until a NUL, and whatever follows the NUL in its piece
        // is padding. A text of 45 bytes takes three pieces (20, 20, then 5 and the NUL); one of
        // exactly 20 needs a second piece that starts with the NUL.
        for (const char byte : piece.data.b) {
            if (byte == '\0') {
                messages_.push_back({piece.window, open->second});
                partial_.erase(open);
                break;
            }
            open->second += byte;
        }
    }
    XFlush(display_);
}

std::vector<std::string> StartupMessages::texts() const {
    std::vector<std::string> all;
    for (const Message& message : messages_) all.push_back(message.text);
    return all;
}

// Unfinished messages are worked out at each call and not stored: one whose last piece has not
// been read yet counts as a fault now and no longer does once read() completes it.
std::vector<std::string> StartupMessages::faults() const {
    std::vector<std::string> all = faults_;
    for (const auto& [sender, text] : partial_) all.push_back("a message begun and never ended: " + text);
    return all;
}

std::optional<std::string> StartupMessages::startupIdOf(unsigned long window) const {
    if (!display_) return std::nullopt;
    const Atom name = XInternAtom(display_, "_NET_STARTUP_ID", False);
    const Atom utf8String = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> id;
    // The length is in units of 32 bits, so 1024 reads up to 4096 bytes. Success alone does not
    // mean the id is there: a missing property or one of another type also returns it, hence the
    // checks of type and format.
    if (XGetWindowProperty(display_, window, name, 0, 1024, False, utf8String, &type, &format, &count, &after,
                           &data) == Success &&
        type == utf8String && format == 8)
        id = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return id;
}

} // namespace testing_support
