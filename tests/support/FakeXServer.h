#pragma once
// An X server of the test's own on a free display number: it listens on the display's abstract
// socket, where a real server listens and where the connection library looks first, and answers
// each connection's setup request in a chosen way: it refuses the setup with a reason; or it
// closes the connection right after reading the request, as a server that resets itself does, or
// a while after; or it hands the connection over to a real server. The answers are given in turn,
// the last one to every later connection. It counts the setup requests it read. The display is
// locked as a real server locks it (/tmp/.X<n>-lock), so that no X server a test starts takes the
// same number.
//
// Threads: the test's thread creates and ends it; it serves on a thread of its own; any thread
// may read the count.

#include <atomic>
#include <chrono>
#include <cstdint>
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
        handOver,          // the connection passed to `realServer` both ways, from its first byte
    };
    struct Way {
        std::vector<Answer> answers;
        std::uint8_t status = 0;  // refuse: 0 failed, 2 authentication asked
        std::string reason;       // refuse
        std::chrono::milliseconds delay{0};  // closeAfterADelay
        std::string realServer;              // handOver: its display name, ":n"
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

private:
    void serve();

    Way way_;
    int number_ = -1;
    int listening_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::string lockFile_;
    std::atomic<int> setupRequests_{0};
    std::thread server_;
};

} // namespace testing_support
