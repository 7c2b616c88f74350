#pragma once
// The display's CLIPBOARD selection for the X11 backend. It keeps a connection and a thread of its
// own, so that other programs' requests for our text are answered whatever the user-interface
// thread is doing (even while it waits in a modal loop). No X headers here.
//
// Threads: every method may be called from any thread.

#include <memory>
#include <string>

namespace win {

class X11Clipboard {
public:
    // Connects to the display `displayName`; a clipboard that cannot connect offers and finds
    // nothing.
    explicit X11Clipboard(const std::string& displayName);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // Makes the program the selection's owner with `text`.
    void offer(const std::string& text);
    // The text another program owns the selection with; false when the program owns it itself,
    // when nobody owns it, or when the owner does not answer with text in time.
    bool textOfOthers(std::string& text);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace win
