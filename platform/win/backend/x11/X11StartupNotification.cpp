// The end of the desktop's startup sequence.

#include "platform/win/backend/x11/X11StartupNotification.h"

#include <algorithm>
#include <cstdlib>

namespace win {

namespace {

// Each ClientMessage carries this many bytes of the message.
constexpr std::size_t bytesPerPiece = 20;

// A value as the messages write it: as it is, or in double quotes when it holds a space (which
// would end it), a double quote or a backslash; inside the quotes those two are escaped by a
// backslash.
std::string quotedValue(const std::string& value) {
    if (value.find_first_of(" \"\\") == std::string::npos) return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The launcher's id, taken out of the environment: children started later must not inherit it.
// The backend is made before the program starts threads of its own.
std::string takeStartupId() {
    const char* given = std::getenv("DESKTOP_STARTUP_ID");
    if (!given) return {};
    std::string id = given;
    unsetenv("DESKTOP_STARTUP_ID");
    return id;
}

} // namespace

X11StartupNotification::X11StartupNotification(Display* display, ::Window sender)
    : display_(display), root_(DefaultRootWindow(display)), sender_(sender), id_(takeStartupId()) {
    startupId_ = XInternAtom(display_, "_NET_STARTUP_ID", False);
    utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
    infoBegin_ = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
    info_ = XInternAtom(display_, "_NET_STARTUP_INFO", False);
}

void X11StartupNotification::mapping(::Window xwindow) {
    if (id_.empty()) return;
    XChangeProperty(display_, xwindow, startupId_, utf8String_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(id_.data()), static_cast<int>(id_.size()));
}

void X11StartupNotification::mapped() {
    if (id_.empty()) return;
    broadcast("remove: ID=" + quotedValue(id_));
    id_.clear();
}

// The message and its terminating NUL, in pieces of 20 bytes (the last filled up with NULs): the
// first of type _NET_STARTUP_INFO_BEGIN, the others _NET_STARTUP_INFO, sent to the root for
// whoever listens to its property changes.
void X11StartupNotification::broadcast(const std::string& message) {
    std::string bytes = message;
    bytes += '\0';
    for (std::size_t at = 0; at < bytes.size(); at += bytesPerPiece) {
        XEvent piece{};
        piece.xclient.type = ClientMessage;
        piece.xclient.window = sender_;
        piece.xclient.message_type = at == 0 ? infoBegin_ : info_;
        piece.xclient.format = 8;
        const std::size_t size = std::min(bytesPerPiece, bytes.size() - at);
        std::copy_n(bytes.data() + at, size, piece.xclient.data.b);
        XSendEvent(display_, root_, False, PropertyChangeMask, &piece);
    }
}

} // namespace win
