#pragma once
// An X server of the test's own on a free display number: it listens on the display's abstract
// socket, where a real server listens and where the connection library looks first (and, when
// asked, on the display's TCP port of the loopback address as well), and answers each
// connection's setup request in a chosen way: it refuses the setup with a reason (which may be
// empty); or it closes the connection right after reading the request, as a server that resets
// itself does, or a while after; or it never answers, keeping the connection open, as a frozen
// server does; or it hands the connection over to a real server. The answers are given in turn,
// the last one to every later connection. It counts the connections and the setup requests it
// read, keeps each whole request read and the time each began. The display is locked as a real
// server locks it (/tmp/.X<n>-lock), so that no X server a test starts takes the same number.
//
// Threads: the test's thread creates and ends it; it serves on a thread of its own; any thread
// may read the counts and the requests.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

class FakeXServer {
public:
    enum class Answer {
        refuse,            // a setup reply with `status` and `reason`
        closeAtOnce,       // the connection closed as soon as its request was read
        closeAfterADelay,  // the connection closed `delay` after its request was read
        neverAnswer,       // the request read, the connection kept open and nothing sent
        handOver,          // the connection passed to `realServer` both ways, from its first byte
    };
    struct Way {
        std::vector<Answer> answers;
        std::uint8_t status = 0;  // refuse: 0 failed, 2 authentication asked
        std::string reason;       // refuse
        std::chrono::milliseconds delay{0};  // closeAfterADelay
        std::string realServer;              // handOver: its display name, ":n"
        bool tcp = false;                    // also listening on 127.0.0.1, port 6000 + n
    };

    explicit FakeXServer(Way way) : way_(std::move(way)) {}
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;
    ~FakeXServer();

    // Listens and serves; false when no display number could be had.
    bool start();
    // ":n".
    std::string name() const { return ":" + std::to_string(number_); }
    // The connections that sent (the start of) a setup request so far; a connection that sends
    // nothing, such as a look whether the server listens, is none.
    int setupRequests() const { return setupRequests_.load(); }
    // The connections accepted so far, whether they sent anything or not.
    int connections() const { return connections_.load(); }
    // The whole setup requests read so far (not those handed over), in the order they came.
    std::vector<std::string> requestsRead() const;
    // When each setup request so far began to come in.
    std::vector<std::chrono::steady_clock::time_point> requestTimes() const;

private:
    void serve();
    int accepted(int listening);

    Way way_;
    int number_ = -1;
    int listening_ = -1;
    int listeningTcp_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::string lockFile_;
    std::atomic<int> setupRequests_{0};
    std::atomic<int> connections_{0};
    mutable std::mutex readMutex_;
    std::vector<std::string> requestsRead_;
    std::vector<std::chrono::steady_clock::time_point> requestTimes_;
    std::thread server_;
};

} // namespace testing_support
