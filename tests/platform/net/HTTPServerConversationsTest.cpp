// Conversations that clients cut short, heads the engine refuses or that leave it little
// memory, and stops among them: every answer is let go once, and the server serves on.

#include "HTTPServerTestSupport.h"

using namespace httptest;

namespace {

// One answer read off a raw connection.
struct RawAnswer {
    int status = 0;
    std::string body;
};

// The whole answers in what a connection received, in their order, each body as long as its
// Content-Length says; an answer cut short ends the list.
std::vector<RawAnswer> answersIn(const std::string& received) {
    std::vector<RawAnswer> answers;
    std::size_t at = 0;
    while (received.compare(at, 9, "HTTP/1.1 ") == 0) {
        const std::size_t headEnd = received.find("\r\n\r\n", at);
        if (headEnd == std::string::npos) break;
        const std::string head = received.substr(at, headEnd - at);
        const std::size_t length = head.find("\r\nContent-Length: ");
        const std::size_t size = length == std::string::npos ? 0 : std::stoul(head.substr(length + 18));
        if (headEnd + 4 + size > received.size()) break;
        answers.push_back({std::atoi(head.c_str() + 9), received.substr(headEnd + 4, size)});
        at = headEnd + 4 + size;
    }
    return answers;
}

// A body in pieces as a document composed for one host is sent: runs of a shared text with the
// host between them, far more pieces than one system call takes. Each answer holds its own
// owner of the bytes, counted as it is made and as it goes.
class PiecedBodies {
public:
    void fill(TIdHTTPResponseInfo& response) {
        auto owner = std::shared_ptr<Counted>(new Counted{*this});
        made_.fetch_add(1);
        std::vector<std::string_view> pieces;
        for (int i = 0; i < runs; ++i) {
            pieces.emplace_back(owner->shared.data() + i, 50);
            pieces.emplace_back(owner->host);
        }
        pieces.emplace_back(owner->shared);
        response.SetSharedContent(std::move(owner), std::move(pieces));
        response.ContentType = "text/plain";
    }
    // Written out by hand: the runs, then the shared text whole.
    static std::string expected() {
        std::string body;
        for (int i = 0; i < runs; ++i) body += std::string(50, 's') + "HOST";
        return body + std::string(sharedSize, 's');
    }
    int made() const { return made_.load(); }
    int released() const { return released_.load(); }
    // Waits until every owner made has gone; true when they have.
    bool allReleased() const {
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (released() != made() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return released() == made();
    }

private:
    static constexpr int runs = 1500;
    static constexpr std::size_t sharedSize = 20000;
    struct Counted {
        PiecedBodies& bodies;
        std::string shared = std::string(sharedSize, 's');
        std::string host = "HOST";
        ~Counted() { bodies.released_.fetch_add(1); }
    };
    std::atomic<int> made_{0};
    std::atomic<int> released_{0};
};

// Everything the server sends on a new connection for `sent` (one send) until it closes.
std::string converse(std::uint16_t port, const std::string& sent) {
    const int fd = rawConnect(port);
    if (fd < 0) return {};
    sendText(fd, sent);
    std::string received = receiveAll(fd, 16 << 20);
    ::close(fd);
    return received;
}

// Closes `fd` with a reset: the server's next write or read on it fails.
void resetConnection(int fd) {
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

const std::string goodHead = "GET /now HTTP/1.1\r\nHost: a\r\n";
// A head with a folded header line: the engine joins the line to the one before in memory of
// the connection's that it cannot give back before the answer.
const std::string foldedHead = "GET /now HTTP/1.1\r\nHost: a\r\nX-Folded: first\r\n second\r\n";
// A line without a colon: the engine refuses the head.
const std::string brokenHead = "GET /now HTTP/1.1\r\nHost: a\r\nno colon here\r\n";

} // namespace

TEST_F(HttpServer, BodyInPiecesGoesWholeWhateverTheRequestLeftOfTheConnectionsMemory) {
    // The engine keeps a connection's request head and its answer in one region of fixed size.
    PiecedBodies bodies;
    restartWith(server, [&](TIdHTTPServer& s) {
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) { bodies.fill(*response); };
    });
    const std::string longLine = "X-Long: " + std::string(12000, 'l') + "\r\n";
    std::string manyLines;
    for (int i = 0; i < 400; ++i) manyLines += "x:" + std::to_string(i % 10) + "\r\n";
    const struct {
        const char* what;
        std::string sent;
        std::size_t answers;
    } cases[] = {
        {"a plain head", goodHead + "Connection: close\r\n\r\n", 1},
        {"a folded header line", foldedHead + "Connection: close\r\n\r\n", 1},
        {"a folded line after a name that is no token",
         goodHead + "X\xEF\x8D\x83: \x01GET /e HT\r\n l\r\nConnection: close\r\n\r\n", 1},
        {"a long head with a folded line", goodHead + longLine + "X-Folded: a\r\n b\r\nConnection: close\r\n\r\n", 1},
        {"many short header lines", goodHead + manyLines + "Connection: close\r\n\r\n", 1},
        {"the next request's long head already in",
         goodHead + "\r\n" + goodHead + longLine + "Connection: close\r\n\r\n", 2},
        {"a folded head, the next request's long head already in",
         foldedHead + "\r\n" + goodHead + longLine + "Connection: close\r\n\r\n", 2},
    };
    for (const auto& conversation : cases) {
        const std::vector<RawAnswer> answers = answersIn(converse(server.Bindings[0]->Port, conversation.sent));
        EXPECT_EQ(answers.size(), conversation.answers) << conversation.what;
        for (const RawAnswer& answer : answers) {
            EXPECT_EQ(answer.status, 200) << conversation.what;
            EXPECT_TRUE(answer.body == PiecedBodies::expected()) << conversation.what << ": " << answer.body.size();
        }
    }
    EXPECT_TRUE(bodies.allReleased()) << bodies.released() << " of " << bodies.made();
}

TEST_F(HttpServer, BodyOfFewOrManyPiecesIsWholeOrRefusedForEveryHeadUpToTheConnectionsMemory) {
    // A body of a few pieces goes from where they lie (the engine keeps the list of them in the
    // connection's memory, beside what the head left), one of many a block at a time. Heads that
    // leave the engine ever less of that memory, up to and past its last byte: each gets its whole
    // body, or is refused (431, or the connection closed before any answer, as for every answer
    // when the head leaves no room for the answer's own headers), never a body cut short.
    // The body is a text of its own, cut into pieces; what arrives is compared with the text.
    auto text = std::make_shared<std::string>(100000, ' ');
    for (std::size_t i = 0; i < text->size(); ++i) (*text)[i] = static_cast<char>('a' + i % 26);
    std::atomic<std::size_t> pieceCount{2};
    restartWith(server, [&](TIdHTTPServer& s) {
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
            const std::size_t count = pieceCount.load();
            std::vector<std::string_view> pieces;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t from = i * text->size() / count;
                const std::size_t to = (i + 1) * text->size() / count;
                pieces.emplace_back(text->data() + from, to - from);
            }
            response->SetSharedContent(text, std::move(pieces));
            response->ContentType = "text/plain";
        };
    });
    const std::uint16_t port = server.Bindings[0]->Port;
    const std::string closing = "Connection: close\r\n\r\n";
    std::vector<std::pair<std::string, std::string>> heads;
    for (std::size_t length = 32300; length <= 32700; length += 9)
        heads.emplace_back("a line of " + std::to_string(length),
                           goodHead + "X-Long: " + std::string(length, 'v') + "\r\n" + closing);
    for (int lines = 436; lines <= 452; ++lines) {
        std::string many;
        for (int i = 0; i < lines; ++i) many += "x" + std::to_string(i) + ": y\r\n";
        heads.emplace_back(std::to_string(lines) + " lines", goodHead + many + closing);
    }
    for (std::size_t length = 16050; length <= 16450; length += 25)
        heads.emplace_back("a folded line of twice " + std::to_string(length),
                           goodHead + "X-Folded: " + std::string(length, 'v') + "\r\n " + std::string(length, 'w') +
                               "\r\n" + closing);
    // 2 and 5 pieces: a document's answer; 8 and 9: the most the engine is handed as a list and
    // the fewest copied out; 1,000: a body of many.
    for (const std::size_t count : {2u, 5u, 8u, 9u, 1000u}) {
        pieceCount = count;
        std::size_t whole = 0;
        std::size_t refused = 0;
        std::size_t longestWhole = 0;
        for (const auto& [what, head] : heads) {
            const std::string received = converse(port, head);
            const std::string where = std::to_string(count) + " pieces, " + what;
            if (received.empty() || received.rfind("HTTP/1.1 431 ", 0) == 0) {
                ++refused;
                continue;
            }
            const std::vector<RawAnswer> answers = answersIn(received);
            ASSERT_EQ(answers.size(), 1u) << where << ": " << received.substr(0, 200);
            ASSERT_EQ(answers[0].status, 200) << where;
            ASSERT_TRUE(answers[0].body == *text) << where << ": " << answers[0].body.size() << " bytes";
            ++whole;
            longestWhole = std::max(longestWhole, head.size());
        }
        // The heads reach past what the engine takes, and the longest it takes is answered whole.
        EXPECT_GT(refused, 0u) << count;
        EXPECT_GT(whole, 0u) << count;
        EXPECT_GT(longestWhole, 32700u - 400u) << count;
    }
    // The server serves on, and every answer has let go of the text.
    EXPECT_EQ(answersIn(converse(port, goodHead + closing)).size(), 1u);
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (text.use_count() > 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(text.use_count(), 1);
}

TEST_F(HttpServer, ConversationsCutShortOrStoppedLetGoOfEachAnswerOnce) {
    // Pipelined requests with heads the engine refuses, clients that leave while their answer is
    // left for later, and a stop in the middle of all of it: each answer's body is let go once,
    // and the server serves on.
    PiecedBodies bodies;
    std::mutex waitingMutex;
    std::vector<TIdHTTPLaterAnswer> waiting;
    std::set<std::string> leftForLater;
    restartWith(server, [&](TIdHTTPServer& s) {
        // A stop refuses at once what is still owed, while answers are being sent.
        s.TerminateWaitTime = 0;
        s.OnCommandGet = [&](TIdContext*, TIdHTTPRequestInfo* request, TIdHTTPResponseInfo* response) {
            if (request->Document.rfind("/later/", 0) != 0) {
                bodies.fill(*response);
                return;
            }
            TIdHTTPLaterAnswer later = response->AnswerLater();
            bodies.fill(later.Response());
            std::lock_guard<std::mutex> lock(waitingMutex);
            waiting.push_back(std::move(later));
            leftForLater.insert(request->Document);
        };
    });
    const auto isLeftForLater = [&](const std::string& path) {
        std::lock_guard<std::mutex> lock(waitingMutex);
        return leftForLater.count(path) != 0;
    };
    const auto sendWaiting = [&] {
        std::vector<TIdHTTPLaterAnswer> taken;
        {
            std::lock_guard<std::mutex> lock(waitingMutex);
            taken.swap(waiting);
        }
        for (const TIdHTTPLaterAnswer& later : taken) later.Send();
    };
    const std::string pipelined = goodHead + "\r\n" + foldedHead + "\r\n" + brokenHead + "\r\n" + goodHead + "\r\n";
    const std::uint16_t port = server.Bindings[0]->Port;

    // Each kind alone: what each client gets is known.
    {
        const std::vector<RawAnswer> answers = answersIn(converse(port, pipelined));
        ASSERT_EQ(answers.size(), 3u);
        EXPECT_EQ(answers[0].status, 200);
        EXPECT_EQ(answers[1].status, 200);
        EXPECT_TRUE(answers[1].body == PiecedBodies::expected()) << answers[1].body.size();
        EXPECT_EQ(answers[2].status, 400);
    }
    for (const bool halfClose : {false, true}) {
        // The client resets the connection, or ends its sending, once its answer waits.
        const std::string path = halfClose ? "/later/half-closed" : "/later/reset";
        const int fd = rawConnect(port);
        ASSERT_GE(fd, 0);
        sendText(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (!isLeftForLater(path) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(isLeftForLater(path));
        if (halfClose) {
            ::shutdown(fd, SHUT_WR);
        } else {
            resetConnection(fd);
        }
        std::thread answering(sendWaiting);
        answering.join();
        if (halfClose) {
            // A whole request is answered also when its client has ended its sending.
            const std::vector<RawAnswer> answers = answersIn(receiveAll(fd, 16 << 20));
            ::close(fd);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_TRUE(answers[0].body == PiecedBodies::expected());
        }
        EXPECT_TRUE(bodies.allReleased()) << path << ": " << bodies.released() << " of " << bodies.made();
    }

    // All of it at once, then a stop: clients go on until the server is gone, answers left for
    // later are sent from a thread of their own, and the stop comes in the middle.
    for (int round = 0; round < 6; ++round) {
        std::atomic<bool> stopped{false};
        std::atomic<int> conversations{0};
        std::vector<std::thread> clients;
        for (int client = 0; client < 6; ++client) {
            clients.emplace_back([&, client] {
                for (int turn = 0; !stopped; ++turn) {
                    const int fd = rawConnect(port);
                    if (fd < 0) return;
                    const std::string path = "/later/" + std::to_string(round) + "-" + std::to_string(client) + "-" +
                                             std::to_string(turn);
                    switch ((client + turn) % 4) {
                    case 0:
                        sendText(fd, pipelined);
                        break;
                    case 1: // leaves at once, its answer left for later or not yet
                        sendText(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
                        resetConnection(fd);
                        ++conversations;
                        continue;
                    case 2: // leaves once its answer waits
                        sendText(fd, "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
                        while (!stopped && !isLeftForLater(path)) std::this_thread::yield();
                        resetConnection(fd);
                        ++conversations;
                        continue;
                    default: // waits for its answer, pipelined behind a folded head
                        sendText(fd, foldedHead + "\r\nGET " + path + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
                        break;
                    }
                    const std::string received = receiveAll(fd, 16 << 20);
                    ::close(fd);
                    EXPECT_TRUE(received.empty() || received.rfind("HTTP/1.1 ", 0) == 0) << received.substr(0, 200);
                    ++conversations;
                }
            });
        }
        std::thread answering([&] {
            while (!stopped) {
                sendWaiting();
                std::this_thread::yield();
            }
        });
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (conversations < 48 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        EXPECT_GE(conversations, 48) << "round " << round;
        server.SetActive(false);
        stopped = true;
        answering.join();
        for (std::thread& client : clients) client.join();
        // Sent after the stop: they go nowhere, and let go of their bodies.
        sendWaiting();
        EXPECT_TRUE(bodies.allReleased()) << "round " << round << ": " << bodies.released() << " of " << bodies.made();
        server.SetActive(true);
        ASSERT_EQ(server.Bindings[0]->Port, port);
        const std::vector<RawAnswer> answers = answersIn(converse(port, goodHead + "Connection: close\r\n\r\n"));
        ASSERT_EQ(answers.size(), 1u) << "round " << round;
        EXPECT_TRUE(answers[0].body == PiecedBodies::expected());
    }
}

TEST_F(HttpServer, StopAmongHeadsTheEngineRefusesEndsAndTheServerStartsAgain) {
    // The engine answers a head it cannot read with 400 itself. Clients keep sending such heads,
    // alone and behind others, while the server stops and starts again.
    const std::uint16_t port = server.Bindings[0]->Port;
    const std::string heads[] = {brokenHead + "\r\n", goodHead + "\r\n" + brokenHead + "\r\n",
                                 foldedHead + "\r\n" + brokenHead + "\r\n"};
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> stopping{false};
        std::atomic<int> refused{0};
        std::vector<std::thread> clients;
        for (int client = 0; client < 4; ++client) {
            clients.emplace_back([&, client] {
                for (int turn = client; !stopping; ++turn) {
                    const std::string received = converse(port, heads[turn % 3]);
                    if (received.find("HTTP/1.1 400") != std::string::npos) ++refused;
                }
            });
        }
        const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
        while (refused < 8 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        EXPECT_GE(refused, 8) << "round " << round;
        server.SetActive(false);
        stopping = true;
        for (std::thread& client : clients) client.join();
        server.SetActive(true);
        ASSERT_EQ(server.Bindings[0]->Port, port);
    }
    EXPECT_EQ(answersIn(converse(port, "GET /doc HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n")).size(), 1u);
}

TEST(HttpServerStop, HandlerStillRunningAfterItsConnectionClosedStillHasItsContext) {
    TIdHTTPServer server;
    server.DefaultPort = 0;
    server.Bindings.Add()->IP = "127.0.0.1";
    // The stop refuses the answer at once, and the engine closes the connection under the handler.
    server.TerminateWaitTime = 0;
    std::promise<TIdHTTPConnectionRef> entered;
    std::atomic<bool> goOn{false};
    std::string peer;
    server.OnCommandGet = [&](TIdContext* context, TIdHTTPRequestInfo*, TIdHTTPResponseInfo* response) {
        entered.set_value(response->Connection());
        while (!goOn) std::this_thread::yield();
        peer = context->Binding()->PeerIP;
    };
    server.SetActive(true);
    const int fd = rawConnect(server.Bindings[0]->Port);
    ASSERT_GE(fd, 0);
    sendText(fd, "GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    const TIdHTTPConnectionRef connection = entered.get_future().get();
    std::thread stopping([&] { server.SetActive(false); });
    const std::string answer = receiveAll(fd);
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    while (connection.BytesTaken() != -1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(connection.BytesTaken(), -1) << "the connection has closed";
    goOn = true;
    stopping.join();
    EXPECT_EQ(peer, "127.0.0.1");
}
