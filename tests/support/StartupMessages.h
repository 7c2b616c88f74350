#pragma once
// A launcher's listener for freedesktop.org's startup notification on an X server: it listens to
// the root's property changes, to which the messages are sent as ClientMessage events of 20 bytes
// each, and puts them together: a message begins with a piece of type _NET_STARTUP_INFO_BEGIN,
// goes on with pieces of type _NET_STARTUP_INFO from the same sender window, and ends at its first
// NUL byte. No X headers here: the class library's names and Xlib's clash.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Xlib's display and event, named without their header.
struct _XDisplay;
union _XEvent;

namespace testing_support {

class StartupMessages {
public:
    // Listens from now on. `moreRootEvents` are more of the root's events to select (a window
    // manager's redirection, say), which read() hands to its caller.
    explicit StartupMessages(const std::string& serverName, long moreRootEvents = 0);
    ~StartupMessages();
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

    bool connected() const { return display_ != nullptr; }
    _XDisplay* display() const { return display_; }

    struct Message {
        unsigned long sender = 0;  // the window the pieces came from
        std::string text;
    };
    // Takes the events that have come: pieces of startup messages are put together, every other
    // event goes to `other`.
    void read(const std::function<void(_XEvent&)>& other = {});
    // The messages completed so far, in order.
    const std::vector<Message>& messages() const { return messages_; }
    std::vector<std::string> texts() const;
    // What broke the protocol so far: pieces not of 8-bit format, continuations without a
    // beginning, messages begun and never ended.
    std::vector<std::string> faults() const;

    // The startup id that `window` carries (_NET_STARTUP_ID, of type UTF8_STRING); none without.
    std::optional<std::string> startupIdOf(unsigned long window) const;

private:
    _XDisplay* display_ = nullptr;
    unsigned long infoBegin_ = 0;
    unsigned long info_ = 0;
    std::map<unsigned long, std::string> partial_;  // by sender
    std::vector<Message> messages_;
    std::vector<std::string> faults_;
};

} // namespace testing_support
