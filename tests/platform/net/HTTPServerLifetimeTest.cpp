// The HTTP server's life: stopping and starting, answers left for later and connections closed
// from another thread.

#include "HTTPServerTestSupport.h"

using namespace httptest;

// The port read at the start must come back on each restart, since `base` and the final connection
// attempt both rely on it.
TEST_F(HttpServer, StopReleasesThePortAndEveryDescriptor) {
    const std::uint16_t port = server.Bindings[0]->Port;
    server.SetActive(false);
    // Counted with the server stopped, the same state as at the end, so that the two counts
    // compare. A descriptor left behind by each cycle would show ten times over.
    const int descriptors = openDescriptorCount();
    for (int cycle = 0; cycle < 10; ++cycle) {
        server.SetActive(true);
        ASSERT_EQ(server.Bindings[0]->Port, port);
        EXPECT_EQ(bodyOf(run("curl -s -i '" + base + "/doc'")), "<kml>" + base.substr(7) + "</kml>");
        server.SetActive(false);
    }
    EXPECT_EQ(rawConnect(port), -1);
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

// The fixture's server holds the port throughout, so the second one's activation has to throw. It
// must also leave that server inactive, not half started.
TEST_F(HttpServer, BindingAPortInUseRaisesTheSystemText) {
    TIdHTTPServer second;
    TIdSocketHandle* binding = second.Bindings.Add();
    binding->IP = "127.0.0.1";
    binding->Port = server.Bindings[0]->Port;
    try {
        second.SetActive(true);
        FAIL() << "bound a port in use";
    } catch (const EIdCouldNotBindSocket& error) {
        EXPECT_NE(error.Message().find("Address already in use"), std::string::npos) << error.Message();
    }
    EXPECT_FALSE(second.Active());
}

namespace {

// The Threads: line of this process's status.
int statusThreads() {
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    int threads = 0;
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atoi(line + 8);
    if (status) std::fclose(status);
    return threads;
}

} // namespace

TEST_F(HttpServer, AnswersLeftForLaterHoldNoThreadAndGoFromAnyThread) {
    std::vector<TIdHTTPLaterAnswer> waiting;
    restartWith(server, [&](TIdHTTPServer& s) {
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
            if (request->Document == "/dropped") {
                // Left for later and then dropped: it goes as it stands.
                const TIdHTTPLaterAnswer later = response->AnswerLater();
                later.Response().ContentText = "as filled";
                return;
            }
            TIdHTTPLaterAnswer later = response->AnswerLater();
            // The path travels in the answer's own header, so that the answering thread can later
            // build the body from the handle alone, without the request.
            later.Response().CustomHeaders.Add("X-Asked", request->Document);
            std::lock_guard<std::mutex> lock(mutex);
            waiting.push_back(std::move(later));
        };
    });
    // Taken after the restart, so that the threads the running server already has are part of the
    // baseline.
    const int threadsBefore = statusThreads();
    constexpr int requests = 40;
    std::vector<int> connections;
    for (int i = 0; i < requests; ++i) {
        connections.push_back(rawConnect(server.Bindings[0]->Port));
        ASSERT_GE(connections.back(), 0);
        sendText(connections.back(), "GET /r" + std::to_string(i) + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    }
    // Handlers push under the same mutex, so the size is read under it too.
    const auto held = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return waiting.size();
    };
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (held() < requests && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(held(), static_cast<std::size_t>(requests));
    EXPECT_LE(statusThreads(), threadsBefore) << "waiting answers took threads";

    // Sent from a thread of the program's own, in the order opposite to their arrival.
    std::thread answering([&] {
        std::lock_guard<std::mutex> lock(mutex);
        // The answer to /r39 goes first and that to /r0 last. Each connection must still get the
        // body naming its own path, which shows that a handle stays tied to its request.
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            it->Response().ContentText = "later " + it->Response().CustomHeaders.Values("X-Asked");
            it->Send();
        }
        waiting.clear();
    });
    answering.join();
    for (int i = 0; i < requests; ++i) {
        const std::string answer = receiveAll(connections[static_cast<std::size_t>(i)]);
        ::close(connections[static_cast<std::size_t>(i)]);
        EXPECT_EQ(bodyOf(answer), "later /r" + std::to_string(i)) << answer;
    }
    // An answer that never went would make curl give up at its time limit with no body, and the
    // comparison would fail.
    EXPECT_EQ(bodyOf(run("curl -s -i --max-time " + std::to_string(testing_support::mustHappenWithin.count()) + " '" + base + "/dropped'")), "as filled");
}

// The handler cannot finish until the main thread runs its closure, while the main thread is
// inside `SetActive(false)` waiting for the handler. The stop ends only if it runs synchronised
// calls as it waits; otherwise both would wait for ever.
TEST(HttpServerStop, DeactivationOnTheMainThreadServesAHandlerThatSynchronises) {
    TIdHTTPServer server;
    server.DefaultPort = 0;
    server.Bindings.Add()->IP = "127.0.0.1";
    std::atomic<bool> entered{false};
    std::atomic<bool> stopping{false};
    // Needs no atomic: the closure that writes it is run by the main thread, which also reads it.
    bool ranOnMain = false;
    server.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo*) {
        entered = true;
        while (!stopping) std::this_thread::yield();
        TThread::Synchronize(nullptr, [&] { ranOnMain = TThread::CurrentThreadIsMain(); });
    };
    server.SetActive(true);
    // The request runs on a thread of its own because curl returns only once the answer is in, and
    // the main thread must be free to stop the server.
    std::thread client([port = server.Bindings[0]->Port] {
        run("curl -s -o /dev/null 'http://127.0.0.1:" + std::to_string(port) + "/'");
    });
    while (!entered) std::this_thread::yield();
    stopping = true;
    server.SetActive(false);
    client.join();
    EXPECT_TRUE(ranOnMain);
}

namespace {

// A client that asks for `path` and never reads: its receive buffer holds a few kilobytes, so
// that the answer stays with the server.
int neverReadingClient(std::uint16_t port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before connecting, because the window offered to the server while the connection is made
    // depends on it.
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const sockaddr_in target = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    sendText(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
    return fd;
}

// Waits until the answer has stopped arriving at a client that does not read: what waits unread
// is the same on a few looks in a row.
bool stalled(int fd) {
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    int same = 0;
    for (int last = -1; std::chrono::steady_clock::now() < limit;) {
        const int now = unread(fd);
        // Nothing unread yet does not count as stalled. Looks of 0, 4000 and then 4000 five times
        // more give 0, 0, 1, 2, 3, 4, 5, and the fifth repeat ends the wait.
        same = now > 0 && now == last ? same + 1 : 0;
        if (same == 5) return true;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

TEST_F(HttpServer, ConnectionOfAnAnswerUnderWayCanBeClosedFromAnotherThread) {
    auto body = std::make_shared<const std::string>(std::string(8 << 20, 'x'));
    // Watches the body without owning it, so that its expiry tells when the last owner has let go.
    std::weak_ptr<const std::string> held = body;
    std::promise<TIdHTTPConnectionRef> handed;
    restartWith(server, [&](TIdHTTPServer& s) {
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
            response->SetSharedContent(body, body->data(), body->size());
            handed.set_value(response->Connection());
        };
    });
    const int client = neverReadingClient(server.Bindings[0]->Port, "/big");
    ASSERT_GE(client, 0);
    // Waits until the handler has shared the body with the response. Only then may the test drop
    // its own reference, as the handler captures `body` by reference and would otherwise find it
    // empty.
    const TIdHTTPConnectionRef connection = handed.get_future().get();
    body.reset();
    ASSERT_TRUE(stalled(client));
    // What the client took is known, and stays while it does not read.
    const std::int64_t taken = connection.BytesTaken();
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 8 << 20);
    EXPECT_EQ(connection.BytesTaken(), taken);
    EXPECT_FALSE(held.expired()) << "the answer is still under way";

    connection.Close();
    // The engine closes the connection and lets go of the body; the client sees its end.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    // Waits for both signs, the body released and the count at -1, as they need not come at the
    // same instant.
    while ((!held.expired() || connection.BytesTaken() != -1) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(connection.BytesTaken(), -1);
    std::string rest;
    char chunk[65536];
    ssize_t got = 0;
    while ((got = ::recv(client, chunk, sizeof chunk, 0)) > 0) rest.append(chunk, static_cast<std::size_t>(got));
    // What was still buffered, head included, falls short of the 8 MB body, so the answer was cut
    // and not completed.
    EXPECT_LT(rest.size(), std::size_t{8 << 20});
    ::close(client);
    // Closing again, or after the server has gone, does nothing.
    connection.Close();
    server.SetActive(false);
    connection.Close();
    EXPECT_EQ(connection.BytesTaken(), -1);
}

TEST(HttpServerStop, AnswersStillOwedAtTheEndOfTheWaitAreRefusedAndTheStopEnds) {
    rtl::ScopedVirtualClock clock;
    // Declared after the clock, so that the server is destroyed while the virtual clock is still
    // in place.
    TIdHTTPServer server;
    server.DefaultPort = 0;
    server.Bindings.Add()->IP = "127.0.0.1";
    server.TerminateWaitTime = 3000;
    std::mutex mutex;
    std::vector<TIdHTTPLaterAnswer> waiting;
    server.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
        std::lock_guard<std::mutex> lock(mutex);
        waiting.push_back(response->AnswerLater());
    };
    server.SetActive(true);
    constexpr int clients = 3;
    std::vector<int> connections;
    for (int i = 0; i < clients; ++i) {
        connections.push_back(rawConnect(server.Bindings[0]->Port));
        sendText(connections.back(), "GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    }
    const auto heldNow = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return waiting.size();
    };
    // This wait is on real time, as the requests arrive over real sockets and the virtual clock
    // moves only when told to.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (heldNow() < clients && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(heldNow(), static_cast<std::size_t>(clients));

    // The stop waits on the platform clock for the answers, which never come.
    std::atomic<bool> stopped{false};
    // The stop blocks until the clock is advanced, which this thread has to do.
    std::thread stopping([&] {
        server.SetActive(false);
        stopped = true;
    });
    // The clock may move only once the stop is asleep on it; time advanced earlier would not count
    // towards its wait.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    clock->advance(2999);
    // At 2999 of 3000 ms the stop must have gone back to sleep, still waiting. The single
    // millisecond that follows completes the time and lets the join return.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    EXPECT_FALSE(stopped);
    clock->advance(1);
    stopping.join();
    for (const int fd : connections) {
        const std::string answer = receiveAll(fd);
        ::close(fd);
        // `rfind` from position 0 matches only at the start, so this checks that the answer begins
        // with the 503 status line.
        EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
        EXPECT_NE(headersOf(answer).find("Retry-After: "), std::string::npos) << answer;
    }
    // Answering them now goes nowhere.
    std::lock_guard<std::mutex> lock(mutex);
    // The handles outlive the stop, and filling and sending through them must do no harm although
    // their connections have ended.
    for (const TIdHTTPLaterAnswer& later : waiting) {
        later.Response().ContentText = "too late";
        later.Send();
    }
}

