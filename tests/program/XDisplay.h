#pragma once
// A private X server (Xvfb) for one test, with or without a window manager, and xdotool to find
// the program's windows on it and to click and type into them as a person would.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/BoundedCommand.h"
#include "tests/support/Waits.h"
#include "tests/support/X11Fixture.h"

namespace program_test {

class XDisplay {
public:
    static bool available() {
        return testing_support::PrivateXServer::installed() && std::system("command -v xdotool >/dev/null") == 0;
    }

    // Starts the server, of 1024 x 768 without autorepeat.
    bool start() {
        testing_support::PrivateXServer::Options options;
        options.width = 1024;
        options.height = 768;
        options.autorepeat = false;
        return server_.start(options);
    }

    const std::string& name() const { return server_.name(); }
    // What became of the server, for a failure's message.
    std::string state() const { return server_.state(); }

    // Runs a window manager on the server until the display ends; false when it is not installed
    // or does not take the display over.
    bool startWindowManager(testing_support::WindowManagerKind kind = testing_support::WindowManagerKind::openbox) {
        if (!testing_support::PrivateWindowManager::installed(kind))
            return false;
        windowManager_ = std::make_unique<testing_support::PrivateWindowManager>();
        return windowManager_->start(name(), kind);
    }
    bool hasWindowManager() const { return windowManager_ != nullptr; }

    // The whole output of a command run against the display (xprop, xwininfo, xclip), which is
    // ended when it has not finished within the limit of a wait for what must happen.
    std::string output(const std::string& command) const { return run(command).output; }

    // Runs xdotool with `arguments`; its first line of output, and whether it succeeded.
    bool xdotool(const std::string& arguments, std::string* output = nullptr) const {
        // The limit bounds the searches and activations that wait (--sync) for the program's windows.
        const testing_support::CommandResult result = run("xdotool " + arguments);
        if (output) {
            *output = result.output.substr(0, result.output.find('\n'));
            while (!output->empty() && output->back() == '\r')
                output->pop_back();
        }
        return result.succeeded();
    }

    // The shown window captioned exactly `caption`, once it is there (the search waits for it);
    // "" when none shows within the search's time.
    std::string waitForWindow(const std::string& caption) const {
        std::string id;
        return xdotool("search --sync --onlyvisible --name '^" + caption + "$'", &id) ? id : "";
    }
    // The window captioned exactly `caption`, shown or not (a window that starts minimised may be
    // an icon before the search looks), once it is there; "" when none comes within the search's
    // time.
    std::string waitForNamedWindow(const std::string& caption) const {
        std::string id;
        return xdotool("search --sync --name '^" + caption + "$'", &id) ? id : "";
    }
    // Whether a window captioned `caption` is shown now. A search that meets a window the window
    // manager is just destroying ends in an X error and finds nothing: a window that must still be
    // shown is awaited (eventually) rather than looked for once.
    bool shows(const std::string& caption) const {
        std::string id;
        return xdotool("search --onlyvisible --name '^" + caption + "$'", &id) && !id.empty();
    }
    // Waits until no window captioned `caption` is shown; false when one still is after the limit of
    // a wait for what must happen. A search that met another window going finds nothing too, so the
    // window is gone once two searches in a row have not found it.
    bool waitUntilGone(const std::string& caption) const {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        for (int missed = 0; missed < 2;) {
            missed = shows(caption) ? 0 : missed + 1;
            if (missed == 0 && std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // A left click at `x`, `y` of window `id` (window coordinates, its frame included).
    bool click(const std::string& id, int x, int y) const {
        return xdotool("mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    bool key(const std::string& keys) const { return xdotool("key " + keys); }
    // "--" ends the options: a text may begin with a minus sign.
    bool type(const std::string& text) const { return xdotool("type -- '" + text + "'"); }

private:
    testing_support::CommandResult run(const std::string& command) const {
        return testing_support::runBounded(command, {"DISPLAY=" + name()}, testing_support::mustHappenWithin);
    }

    // Declared after the server, so that the window manager ends first.
    testing_support::PrivateXServer server_;
    std::unique_ptr<testing_support::PrivateWindowManager> windowManager_;
};

} // namespace program_test
