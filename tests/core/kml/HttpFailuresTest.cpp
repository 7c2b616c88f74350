// The HTTP output when things go wrong: a failed build, a stop with answers owed, heads that
// leave the server little memory, viewers that leave while their document is built.

#include "HttpTestSupport.h"

using namespace kml_http_test;

TEST_F(HttpServerTest, FailedBuildIsRefusedWith503AndRetryAfter) {
    addTwoVessels();
    // No memory for the document's text: the build fails. (Set as the builder would, holding it.)
    const auto setDocumentSize = [&](std::size_t size) {
        TKmlBuilderLock builder(station->kmlBuilderMutex);
        station->servedDocumentSize = size;
    };
    setDocumentSize(std::numeric_limits<std::size_t>::max() / 4);
    const HttpAnswer failed = curlGet("/");
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(failed.body.find("<?xml"), std::string::npos);
    EXPECT_FALSE(failed.retryAfter.empty());
    EXPECT_GE(std::atoi(failed.retryAfter.c_str()), 1);
    // The next request builds again.
    setDocumentSize(0);
    const HttpAnswer answer = curlGet("/");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.rfind("<?xml", 0), 0u);
}

TEST_F(HttpServerTest, StopRefusesViewersStillWaitingAndEndsWithinItsGrace) {
    // A document of about 10 MB: more than the system keeps of an answer for a client.
    addManyVessels(*station, 10000);
    // A client holds an answer it does not read; then the state changes and an export's upload
    // holds the builder without letting go.
    NeverReader slow("127.0.7.1", port, "slow");
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(slow.stalled());
    clock->advance(1000);
    TKmlBuilderLock exportRunning(station->kmlBuilderMutex);
    HttpAnswer waited;
    std::thread viewer([&] { waited = curlGet("/"); });
    // The build waits for the builder, polling on the platform clock.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));

    // The stop ends within its grace on the platform clock: the clock moves on only that far.
    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        station->stopHttpOutput();
        stopped = true;
    });
    // The stop waits on the clock beside the build.
    ASSERT_TRUE(clock->awaitSleepers(2, testing_support::mustHappenWithinMs));
    const auto grace = static_cast<rtl::Ticks>(station->httpServer->TerminateWaitTime);
    rtl::Ticks moved = 0;
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (!stopped && std::chrono::steady_clock::now() < giveUp) {
        if (moved < grace && clock->sleepers() > 0) {
            clock->advance(10);
            moved += 10;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_TRUE(stopped) << "still stopping after " << moved << " ms of its grace of " << grace;
    stopping.join();
    viewer.join();
    EXPECT_EQ(waited.status, 503);
    EXPECT_FALSE(waited.retryAfter.empty());
    EXPECT_TRUE(slow.endedByStation());
    EXPECT_FALSE(station->httpServer->Active());
}

namespace {

// A request with a folded header line: the engine joins the line to the one before in memory of
// the connection's that it keeps until the connection's next request.
const std::string foldedDocumentRequest = "GET / HTTP/1.1\r\nHost: a\r\nX-Folded: first\r\n second\r\n\r\n";

// Closes `fd` with a reset, as a viewer that goes away without a word.
void leaveAbruptly(int fd) {
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

} // namespace

TEST_F(HttpServerTest, DocumentGoesWholeToRequestsWhoseHeadsLeaveTheServerLittleMemory) {
    addTwoVessels();
    const std::string expected = build(false, "a");
    std::string manyLines;
    for (int i = 0; i < 400; ++i)
        manyLines += "x:" + std::to_string(i % 10) + "\r\n";
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"a folded header line", foldedDocumentRequest},
        {"many header lines", "GET / HTTP/1.1\r\nHost: a\r\n" + manyLines + "\r\n"},
        {"a name that is no token and a folded line", "GET / HTTP/1.1\r\nX\xEF\x8D\x83: \x01GET /e HT\r\n l\r\nHost: a\r\n\r\n"},
    };
    for (const auto& request : cases) {
        RawConnection viewer("127.0.0.1", port);
        ASSERT_TRUE(viewer.connected());
        const HttpAnswer answer = viewer.request(request.request);
        EXPECT_EQ(answer.status, 200) << request.what;
        EXPECT_TRUE(answer.body == expected) << request.what << ": " << answer.body.size() << " bytes";
    }
    // Pipelined: the document, then a head the engine refuses, on one connection.
    RawConnection viewer("127.0.0.1", port);
    const HttpAnswer document = viewer.request(foldedDocumentRequest + "GET / HTTP/1.1\r\nHost: a\r\nno colon\r\n\r\n");
    EXPECT_TRUE(document.body == expected) << document.body.size() << " bytes";
    EXPECT_EQ(viewer.request("").status, 400);
    EXPECT_TRUE(curlGet("/").body == build(false, "127.0.0.1:" + std::to_string(port)));
}

TEST_F(HttpServerTest, ViewersThatLeaveWhileTheirDocumentIsBuiltLetGoOfItAndTheStationServesOn) {
    addTwoVessels();
    // A document is held only by the cache and here once no answer holds it any more.
    const auto heldByAnswers = [&] {
        const std::shared_ptr<const TKmlDocument> kept = station->kmlDocuments.last();
        return kept ? kept.use_count() - 2 : -1;
    };
    // An export's upload holds the builder while a viewer asks and leaves.
    auto exportRunning = std::make_unique<TKmlBuilderLock>(station->kmlBuilderMutex);
    const int leaving = connectFrom("127.0.0.1", port);
    ASSERT_GE(leaving, 0);
    ::send(leaving, foldedDocumentRequest.data(), foldedDocumentRequest.size(), MSG_NOSIGNAL);
    // The build polls for the builder on the platform clock: its sleep shows that it waits.
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    leaveAbruptly(leaving);
    exportRunning.reset();
    // The answer is made, finds its viewer gone and lets go of the document.
    const auto giveUp = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (heldByAnswers() != 0 && std::chrono::steady_clock::now() < giveUp) {
        if (clock->sleepers() > 0)
            clock->advance(10);
        std::this_thread::yield();
    }
    EXPECT_EQ(heldByAnswers(), 0);
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), 0u);
    EXPECT_EQ(curlGet("/").status, 200);

    // Another leaves while the next build waits for the builder, and the output stops meanwhile.
    clock->advance(1000);
    exportRunning = std::make_unique<TKmlBuilderLock>(station->kmlBuilderMutex);
    const int alsoLeaving = connectFrom("127.0.0.1", port);
    ASSERT_GE(alsoLeaving, 0);
    ::send(alsoLeaving, foldedDocumentRequest.data(), foldedDocumentRequest.size(), MSG_NOSIGNAL);
    ASSERT_TRUE(clock->awaitSleepers(1, testing_support::mustHappenWithinMs));
    leaveAbruptly(alsoLeaving);
    std::atomic<bool> stopped{false};
    std::thread stopping([&] {
        station->stopHttpOutput();
        stopped = true;
    });
    while (!stopped && std::chrono::steady_clock::now() < giveUp) {
        if (clock->sleepers() > 0)
            clock->advance(10);
        std::this_thread::yield();
    }
    stopping.join();
    exportRunning.reset();
    EXPECT_EQ(station->kmlDocuments.documentsHeld(), 0u);
    // Started again, the station serves the document.
    station->startHttpOutput();
    port = station->httpServer->Bindings[0]->Port;
    const HttpAnswer answer = curlGet("/");
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body == build(false, "127.0.0.1:" + std::to_string(port)));
}
