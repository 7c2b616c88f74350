#pragma once
// An X server of the test's own on a free display number: it listens on the display's abstract
// socket, where a real server listens and where the connection library looks first, and answers
// each connection's setup request in one chosen way. It refuses the setup with a reason; or it
// closes each connection a while after reading its request; or it closes the first connection
// right after reading its request, as a server that resets itself does, and hands every later one
// over to a real server. It counts the setup requests it read. The display is locked as a real
// server locks it (/tmp/.X<n>-lock), so that no X server a test starts takes the same number.
//
// Threads: the test's thread creates and ends it; it serves on a thread of its own; any thread
// may read the count.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

namespace testing_support {

class FakeXServer {
public:
    enum class Answer {
        refuse,                 // a setup reply with `status` and `reason`
        closeAfterADelay,       // the connection closed `delay` after its request was read
        closeOnceThenHandOver,  // the first connection closed at once, the later ones `realServer`'s
    };
    struct Way {
        Answer answer = Answer::refuse;
        std::uint8_t status = 0;  // refuse: 0 failed, 2 authentication asked
        std::string reason;       // refuse
        std::chrono::milliseconds delay{0};  // closeAfterADelay
        std::string realServer;              // closeOnceThenHandOver: its display name, ":n"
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
