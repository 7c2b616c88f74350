// The live sentence monitor at a terminal's cost. The windowed station (the real program, its
// windows on the X11 backend) runs under openbox on a private Xvfb, fed AIS sentences by UDP at a
// steady rate, one sentence per datagram, each a new message, and forwarding every one to a
// destination that counts them. Each rate is run three times: with the monitor closed, with it
// open (the NMEA Dump button pressed through xdotool at its place on the screen), and, for
// reference, with xterm (80 x 30) beside the station showing the same lines at the same rate
// (cat of a FIFO fed by this program). The processor time of each run comes from /proc: the
// station's (all its threads), xterm's with its child's, and the X server's, told apart.
//
// Nothing may be lost: the destination must receive every message with the monitor closed and
// open alike. The monitor must hold the lines sent since it was last emptied, in order: the
// operator's Clear empties it before the open run, and after the run it is read back through the
// memo itself (clicked, Ctrl+A, Ctrl+C, and xclip reading the clipboard), against the lines sent
// with the emptying rule worked out here (emptied when what it holds, each line with its CR LF,
// plus the next line would reach 20000 characters).
//
// Usage: bench_monitor [seconds a run] [program]
//        (defaults: 10, the program built alongside; build with -DCMAKE_BUILD_TYPE=Release).
// With QUAYMOR_BENCH_PERF=<file> set, `perf record` samples the station while its monitor is open
// (<file>-200, <file>-1000, by rate).
// Prints, for each rate, the three runs, and `ratio:` last: the open monitor's extra processor
// time (open less closed) over xterm's, at the dearer rate.

#include "bench/support/Sentences.h"
#include "bench/support/StationProgram.h"

#include "core/main.h"
#include "platform/win/Windows.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace benchsupport;

constexpr int monitorLimit = 20000;
constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;

// ---- Processes

// Output of a shell command on display `display`.
std::string run(const std::string& display, const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds within = std::chrono::seconds(20)) {
    const auto limit = Clock::now() + within;
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A private X server; it tells the display it took through -displayfd.
class XServer {
public:
    XServer() {
        int ends[2];
        if (::pipe(ends) != 0)
            std::exit(1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string size = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
        const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", size.c_str(), "-nolisten", "tcp", nullptr};
        if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            std::fprintf(stderr, "Xvfb not found: install the Debian package xvfb\n");
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        std::string number;
        char c;
        while (::read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ends[0]);
        name_ = ":" + number;
    }
    ~XServer() { stopProcess(pid_, SIGTERM); }
    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A program on the display until the end of the bench.
class Client {
public:
    Client(const std::string& display, std::vector<std::string> arguments) {
        ::setenv("DISPLAY", display.c_str(), 1);
        pid_ = spawn(std::move(arguments), false, true);
    }
    ~Client() { stopProcess(pid_, SIGTERM); }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Processor seconds of a process and its children (those running now).
double withChildren(pid_t pid) {
    double seconds = processCpuSeconds(pid);
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; children >> child;)
        seconds += withChildren(child);
    return seconds;
}

// ---- The feeds

// The destination: counts the datagrams it receives.
class Destination {
public:
    Destination() : fd_(boundSocket(0, &port_, 16 * 1024 * 1024)), thread_([this] { drain(); }) {}
    ~Destination() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    std::size_t count() const { return count_.load(); }
    // The count once no datagram came for half a second.
    std::size_t settled() const {
        std::size_t last = count();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (count() == last)
                return last;
            last = count();
        }
    }

private:
    void drain() {
        std::vector<char> buffer(65536);
        while (!done_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            while (::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT) >= 0)
                ++count_;
        }
    }

    std::uint16_t port_ = 0;
    int fd_;
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Each sentence a new message: a position report of its own vessel.
class Sentences {
public:
    std::string next() {
        ++made_;
        return positionReport(static_cast<std::uint32_t>(made_), static_cast<std::uint32_t>(made_));
    }

private:
    std::uint64_t made_ = 0;
};

// Calls `send` with `rate` sentences a second for `seconds`; the sentences sent.
std::vector<std::string> feed(Sentences& sentences, double rate, double seconds,
                              const std::function<void(const std::string&)>& send) {
    std::vector<std::string> sent;
    const auto count = static_cast<std::size_t>(rate * seconds);
    const auto start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 * i / rate)));
        sent.push_back(sentences.next());
        send(sent.back());
    }
    return sent;
}

// ---- The station's windows

// Where the operator clicks, in the main window's own coordinates (its frame included), taken from
// the same window built in this process on the headless window system: the layout is the
// program's own.
struct Layout {
    TPoint monitorButton, clearButton, monitor;
};

TPoint middleInWindow(TControl* control, TCustomForm* form) {
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const TPoint screen = control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    return TPoint(screen.X - window.Left, screen.Y - window.Top);
}

Layout stationLayout() {
    ::setenv("QUAYMOR_BACKEND", "headless", 1);
    const fs::path folder = fs::temp_directory_path() / ("quaymor-bench-monitor-layout-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    Layout layout;
    {
        TfrmMain main(folder.string());
        main.HandleNeeded();
        layout.monitorButton = middleInWindow(main.btnMonitor, &main);
        layout.clearButton = middleInWindow(main.btnClearStatistics, &main);
        layout.monitor = middleInWindow(main.memoNMEA, &main);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return layout;
}

class StationWindow {
public:
    StationWindow(const std::string& display, const Layout& layout) : display_(display), layout_(layout) {
        if (!waitFor([&] {
                id_ = run(display_, "xdotool search --limit 1 --name '^AIS Quaymor'");
                return !id_.empty();
            })) {
            std::fprintf(stderr, "the station's window did not appear\n");
            std::exit(1);
        }
        id_.erase(id_.find_last_not_of(" \n") + 1);
        // Top left, beside the terminal's place.
        run(display_, "xdotool windowmove " + id_ + " 0 0");
    }
    int width() const {
        std::istringstream geometry(run(display_, "xdotool getwindowgeometry --shell " + id_));
        for (std::string line; std::getline(geometry, line);)
            if (line.rfind("WIDTH=", 0) == 0)
                return std::atoi(line.c_str() + 6);
        return -1;
    }
    void click(TPoint at) const {
        run(display_, "xdotool mousemove --window " + id_ + " " + std::to_string(at.X) + " " + std::to_string(at.Y) +
                          " click 1");
    }
    // Opens or closes the monitor: the window widens to show it, or narrows again.
    void showMonitor(bool open) {
        const int collapsed = TfrmMain::collapsedWidth;
        click(layout_.monitorButton);
        if (!waitFor([&] { return open ? width() > collapsed : width() == collapsed; })) {
            std::fprintf(stderr, "the NMEA Dump button did not %s the monitor\n", open ? "open" : "close");
            std::exit(1);
        }
    }
    void clearStatistics() const { click(layout_.clearButton); }
    // What the monitor holds, read through the memo and the clipboard; the clipboard may hold an
    // earlier copy until the program has taken the selection, so it is read until it is what is
    // `expected`, for a few seconds at most.
    std::string monitorText(const std::string& expected) const {
        click(layout_.monitor);
        run(display_, "xdotool key --clearmodifiers ctrl+a ctrl+c");
        std::string text;
        waitFor([&] {
            text = run(display_, "xclip -selection clipboard -o");
            return text == expected;
        }, std::chrono::seconds(5));
        return text;
    }

private:
    std::string display_;
    Layout layout_;
    std::string id_;
};

// The lines the monitor holds after `sent`, from empty: the emptying rule worked by hand.
std::string expectedMonitor(const std::vector<std::string>& sent, int* emptyings) {
    std::string held;
    for (const std::string& line : sent) {
        if (held.size() + line.size() >= static_cast<std::size_t>(monitorLimit)) {
            held.clear();
            ++*emptyings;
        }
        held += line + "\r\n";
    }
    return held;
}

struct Run {
    double seconds = 0;       // the process measured
    double serverSeconds = 0; // the X server meanwhile
    double wall = 0;
    double percent() const { return 100 * seconds / wall; }
    double serverPercent() const { return 100 * serverSeconds / wall; }
};

// `perf record` on process `pid` when QUAYMOR_BENCH_PERF names a file (with `suffix` added).
pid_t startPerf(pid_t pid, const std::string& suffix) {
    const char* perfFile = std::getenv("QUAYMOR_BENCH_PERF");
    if (!perfFile)
        return -1;
    return spawn({"perf", "record", "-q", "-g", "-o", perfFile + suffix, "-p", std::to_string(pid)}, false, true);
}

template <class Work>
Run measure(const std::function<double()>& cpu, pid_t server, Work&& work) {
    Run result;
    const double before = cpu();
    const double serverBefore = processCpuSeconds(server);
    const auto start = Clock::now();
    work();
    // What the last lines cost to show is counted too.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    result.wall = std::chrono::duration<double>(Clock::now() - start).count();
    result.seconds = cpu() - before;
    result.serverSeconds = processCpuSeconds(server) - serverBefore;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const std::string program = argc > 2 ? argv[2] : QUAYMOR_PROGRAM;
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xclip", "xterm"}) {
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
            std::fprintf(stderr, "%s not found: install the Debian packages xvfb, openbox, xdotool, xclip and xterm\n", tool);
            return 1;
        }
    }
    const Layout layout = stationLayout();
    ::unsetenv("QUAYMOR_BACKEND");

    const XServer server;
    const Client windowManager(server.name(), {"openbox", "--sm-disable"});
    if (!waitFor([&] { return run(server.name(), "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; })) {
        std::fprintf(stderr, "openbox did not take the display\n");
        return 1;
    }

    Destination destination;
    const std::uint16_t stationPort = freePort();
    const StationProgram station(
        program, "quaymor-bench-monitor",
        "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('',2,'MODE_CONFIG');"
        "REPLACE INTO netconfig (IP,PORT,NAME) VALUES ('127.0.0.1'," + std::to_string(stationPort) + ",'UDP_CONFIG');"
        "REPLACE INTO misc (NAME,VALUE) VALUES ('AUTO_CONNECT',1);"
        "INSERT INTO users (USERIP,UDPPORT,ACTIVE,NAME,DST) VALUES ('127.0.0.1'," +
            std::to_string(destination.port()) + ",1,'bench',0);",
        server.name());
    StationWindow window(server.name(), layout);

    const int sender = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in stationAddress = loopback(stationPort);
    const auto toStation = [&](const std::string& line) {
        const std::string datagram = line + "\r\n";
        ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&stationAddress),
                 sizeof stationAddress);
    };
    Sentences sentences;
    // The station forwards once it has started its input.
    if (!waitFor([&] {
            toStation(sentences.next());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return destination.count() > 0;
        })) {
        std::fprintf(stderr, "the station does not forward\n");
        return 1;
    }

    // The terminal: cat of a FIFO, in xterm beside the station.
    const fs::path fifo = fs::temp_directory_path() / ("quaymor-bench-monitor-" + std::to_string(::getpid()) + ".fifo");
    ::mkfifo(fifo.c_str(), 0600);
    const Client terminal(server.name(), {"xterm", "-geometry", "80x30+1000+0", "-e", "cat", fifo.string()});
    const int toTerminal = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    const auto toXterm = [&](const std::string& line) {
        const std::string text = line + "\n";
        if (::write(toTerminal, text.data(), text.size()) < 0)
            std::perror("write");
    };
    const pid_t stationPid = station.pid();
    std::this_thread::sleep_for(std::chrono::seconds(1));

    bool whole = true;
    double worst = 0;
    for (const double rate : {200.0, 1000.0}) {
        std::printf("%.0f lines a second, %.0f s a run:\n", rate, seconds);
        std::size_t sentCount = 0;
        destination.settled();
        std::size_t forwardedBefore = destination.count();
        const Run closed = measure([&] { return processCpuSeconds(stationPid); }, server.pid(), [&] {
            sentCount = feed(sentences, rate, seconds, toStation).size();
        });
        std::size_t forwarded = destination.settled() - forwardedBefore;
        std::printf("  station, monitor closed: %5.1f%% of a core (X server %5.1f%%); forwarded %zu of %zu\n",
                    closed.percent(), closed.serverPercent(), forwarded, sentCount);
        whole = whole && forwarded == sentCount;

        window.showMonitor(true);
        window.clearStatistics();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        forwardedBefore = destination.count();
        std::vector<std::string> shown;
        pid_t perf = startPerf(stationPid, "-" + std::to_string(static_cast<int>(rate)));
        const Run open = measure([&] { return processCpuSeconds(stationPid); }, server.pid(), [&] {
            shown = feed(sentences, rate, seconds, toStation);
        });
        stopProcess(perf, SIGINT);
        forwarded = destination.settled() - forwardedBefore;
        std::printf("  station, monitor open:   %5.1f%% of a core (X server %5.1f%%); forwarded %zu of %zu\n",
                    open.percent(), open.serverPercent(), forwarded, shown.size());
        whole = whole && forwarded == shown.size();
        int emptyings = 0;
        const std::string expected = expectedMonitor(shown, &emptyings);
        const std::string held = window.monitorText(expected);
        const bool exact = held == expected;
        std::printf("  monitor: %zu characters held, the lines since its last emptying (%d emptyings): %s\n",
                    held.size(), emptyings, exact ? "exactly, in order" : "NOT WHAT WAS SENT");
        whole = whole && exact;
        window.showMonitor(false);

        const Run terminalRun = measure([&] { return withChildren(terminal.pid()); }, server.pid(), [&] {
            feed(sentences, rate, seconds, toXterm);
        });
        std::printf("  xterm beside (and cat):  %5.1f%% of a core (X server %5.1f%%)\n", terminalRun.percent(),
                    terminalRun.serverPercent());
        const double extra = open.percent() - closed.percent();
        const double ratio = extra / std::max(terminalRun.percent(), 1e-6);
        std::printf("  the open monitor's extra %.1f%% / xterm's %.1f%%: %.2f\n\n", extra, terminalRun.percent(), ratio);
        worst = std::max(worst, ratio);
    }
    ::close(toTerminal);
    ::close(sender);
    fs::remove(fifo);
    if (!whole)
        std::printf("MESSAGES LOST OR THE MONITOR NOT AS SENT\n");
    std::printf("ratio: %.2f\n", worst);
    return whole ? 0 : 1;
}
