#include "platform/net/IdHTTPServer.h"

#include "platform/net/IdHTTPConnectionWatch.h"
#include "platform/net/IdHTTPRequestHead.h"
#include "platform/net/IdSocket.h"
#include "platform/net/IdTcpInfo.h"
#include "platform/net/IdThreadSupport.h"
#include "platform/rtl/Clock.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

String TIdHeaderList::Values(const String& name) const {
    for (const auto& [lineName, value] : lines_) {
        if (SameText(lineName, name)) return value;
    }
    return "";
}

void TIdHeaderList::SetValue(const String& name, const String& value) {
    for (auto& line : lines_) {
        if (SameText(line.first, name)) {
            line.second = value;
            return;
        }
    }
    Add(name, value);
}

TIdHTTPResponseInfo::~TIdHTTPResponseInfo() { SetContentStream(nullptr); }

void TIdHTTPResponseInfo::SetContentStream(TStream* stream) {
    if (stream == contentStream_) return;
    if (contentStream_ && FreeContentStream) contentStream_->Free();
    contentStream_ = stream;
}

void TIdHTTPResponseInfo::SetSharedContent(std::shared_ptr<const void> owner, const char* data, std::size_t size) {
    std::vector<std::string_view> pieces;
    if (owner) pieces.emplace_back(data, size);
    SetSharedContent(std::move(owner), std::move(pieces));
}

void TIdHTTPResponseInfo::SetSharedContent(std::shared_ptr<const void> owner, TIdBodyPieces pieces) {
    sharedOwner_ = std::move(owner);
    sharedPieces_ = sharedOwner_ ? std::move(pieces) : TIdBodyPieces();
}

std::vector<std::string_view> TIdHTTPResponseInfo::SharedPieces() const {
    std::vector<std::string_view> pieces;
    std::uint64_t room = ContentLength >= 0 ? static_cast<std::uint64_t>(ContentLength) : UINT64_MAX;
    for (std::size_t index = 0; index < sharedPieces_.count() && room > 0; ++index) {
        std::string_view piece = sharedPieces_[index];
        if (piece.size() > room) piece = piece.substr(0, static_cast<std::size_t>(room));
        room -= piece.size();
        if (!piece.empty()) pieces.push_back(piece);
    }
    return pieces;
}

std::string_view TIdHTTPResponseInfo::SharedBody() const {
    const std::vector<std::string_view> pieces = SharedPieces();
    if (!sharedOwner_ || pieces.size() > 1) return {};
    return pieces.empty() ? std::string_view("", 0) : pieces.front();
}

std::string TIdHTTPResponseInfo::Body() const {
    if (sharedOwner_) {
        std::string body;
        for (const std::string_view piece : SharedPieces()) body.append(piece);
        return body;
    }
    std::string body;
    if (contentStream_) {
        contentStream_->Seek(std::int64_t(0), soBeginning);
        char chunk[65536];
        while (std::int32_t read = contentStream_->Read(chunk, sizeof chunk)) {
            if (read < 0) break;
            body.append(chunk, static_cast<std::size_t>(read));
        }
    } else {
        body = ContentText;
    }
    if (ContentLength >= 0 && static_cast<std::size_t>(ContentLength) < body.size()) {
        body.resize(static_cast<std::size_t>(ContentLength));
    }
    return body;
}

String TIdHTTPResponseInfo::ContentTypeHeader() const {
    String type = ContentType;
    if (type.empty()) {
        if (!contentStream_ && !sharedOwner_ && ContentText.empty()) return "";
        type = "text/html";
    }
    return CharSet.empty() ? type : type + "; charset=" + CharSet;
}

namespace idnet {

namespace {

// Threads of the engine's event loop: each watches its share of the connections, so that an idle
// connection costs no thread of its own.
constexpr unsigned engineThreads = 2;
// Threads that run the handlers. A handler that has to wait leaves its answer for later instead
// of holding one, so that a crowd of waiting requests holds none.
constexpr unsigned handlerThreads = 4;
// Descriptors the rest of the program keeps for itself beside the server's connections.
constexpr int descriptorReserve = 64;
// Connections the engine may hold beyond the server's limit: those ended to make room, or refused,
// and those their clients closed, until the engine has closed them, so that it never stops taking
// newcomers while they go. The engine shares its limit evenly among its threads, whichever takes
// more of the newcomers: a crowd that leaves and another that comes at once fill one thread's share
// twice.
int engineSlack(int limit) { return limit + 64; }
// Milliseconds after which an answer its client has taken nothing of (counted from its first byte)
// is no longer being taken: a viewer reading at once shows progress every moment.
constexpr std::int64_t answerTakenRecently = 2000;
// Milliseconds within which a reader shows that it reads, its window opening again after it was
// full, and after which an answer its client has taken nothing of has stalled, unless the server's
// AnswerTimeout says otherwise. With the system's default receive buffer a client's system opens
// its window again only once its client has read nearly all of it (122 to 128 kB on loopback and
// on 1,448-byte segments alike): a minute apart at 2 kB a second, over two minutes at 1 kB.
constexpr std::int64_t readerHorizon = 150000;
// Milliseconds a connection with no request under way is left before it may give room: a
// newcomer's request follows its connection within a round trip.
constexpr std::int64_t idleGrace = 1000;
// Newcomers taken beyond the limit while no connection can give room yet (a crowd that asked a
// moment ago): they are served at once, and the room is made as soon as a connection can give it.
int roomOwedAtMost(int limit) { return std::max(8, limit / 16); }
// The memory of one connection for its request's head and its answer's headers; a request whose
// head does not fit is refused by the engine.
constexpr std::size_t connectionMemory = 32 * 1024;
// The seconds an answer refused by a stopping server tells its client to wait.
constexpr unsigned stoppingRetryAfter = 5;
// The most pieces of a body the engine is handed as a list, sent from where they lie. The engine
// (version 0.9.75) copies the list into the connection's own memory once the answer's headers are
// out; what the request's head left there holds 9 pieces at least, whatever the head (long lines,
// many lines, folded lines; a head that leaves less is refused with 431 or the connection closed
// before any answer, as for every answer), but at the longest heads not 10: the body then ends
// after its headers, and with hundreds of pieces the process aborts.
constexpr std::size_t mostListedPieces = 8;
// The bytes of a body of more pieces that the engine copies out of them at a time: the buffer
// such an answer keeps beside the list of its pieces, while its client takes nothing too. Each
// block is a send of its own: viewers served 8 kB at a time got about a third of the answers of
// those sent from where the bytes lie (bench_serve). Bodies of many pieces are the rare ones (the
// document for a host beyond those it keeps a copy of its head for), and a crowd of clients that
// never read asking under hosts of their own holds one block each.
constexpr std::size_t pieceBlock = 8 * 1024;
// Milliseconds a stopping server waits for the engine to send the answers handed to it meanwhile.
constexpr rtl::Ticks handedWait = 1000;
// The most of an answer the system keeps unsent for a connection, beyond what is on its way to
// the client. The rest waits where it lies (a shared body, not a copy per client), and the engine
// writes again each time a client has taken a part, so that its idle limit counts from the
// client's last progress: left to itself, the system grows a connection's buffer to megabytes,
// which a client reading a few kilobytes a second takes for many minutes while the engine, unable
// to write, counts it idle and closes it in the middle of its answer.
constexpr int unsentLimit = 64 * 1024;
// Milliseconds a stopping server waits for the engine to close the connections it ended.
constexpr rtl::Ticks closingWait = 1000;

} // namespace

// A fixed set of threads that run the request handlers away from the engine's threads: a
// handler may block (for the user-interface thread, for a lock) without holding up the
// connections that share its engine thread.
class HandlerPool {
public:
    // Raises std::system_error when a thread cannot be made.
    explicit HandlerPool(unsigned threads) {
        try {
            for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
        } catch (...) {
            stop();
            throw;
        }
    }
    ~HandlerPool() { stop(); }
    HandlerPool(const HandlerPool&) = delete;
    HandlerPool& operator=(const HandlerPool&) = delete;

    void run(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        changed_.notify_one();
    }

private:
    // Runs what is queued, then lets the threads go.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

namespace {

// The client's address and port as the handlers see them: an IPv4 address dotted, an IPv6 one in
// its short form, and an IPv4 address that reaches an IPv6 socket (::ffff:a.b.c.d) as the IPv4
// address it is, so that one client has one address whichever way it came.
void describePeer(const sockaddr& peer, TIdSocketHandle& binding) {
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.sa_family == AF_INET) {
        const auto& address = reinterpret_cast<const sockaddr_in&>(peer);
        inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        binding.PeerPort = ntohs(address.sin_port);
    } else if (peer.sa_family == AF_INET6) {
        const auto& address = reinterpret_cast<const sockaddr_in6&>(peer);
        if (IN6_IS_ADDR_V4MAPPED(&address.sin6_addr))
            inet_ntop(AF_INET, &address.sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &address.sin6_addr, text, sizeof text);
        binding.PeerPort = ntohs(address.sin6_port);
    }
    binding.PeerIP = text;
}

} // namespace

class PendingAnswer;

struct HttpServerState {
    // One engine instance per binding, each on its own listening socket.
    struct Engine {
        MHD_Daemon* daemon = nullptr;
        TIdSocketHandle* binding = nullptr;
        // The listening socket, which the engine closes as it stops.
        int listening = -1;
    };
    explicit HttpServerState(TIdHTTPServer& owner) : server(owner) {}
    ~HttpServerState();

    // The per-connection context, made when the engine accepts. The engine holds it while the
    // connection is open (its socket context points to a share), and a handler while it runs: a
    // stopping server may close the connection under a handler that has yet to return.
    struct Connection {
        TIdSocketHandle binding;
        TIdContext context{nullptr, &binding};
        std::uint64_t watchMark = 0;
    };
    // A request from its headers to its answer. While its handler runs, and while its answer waits
    // for later, the connection is suspended; the answer is left here and the connection resumed,
    // whose engine thread then sends it.
    struct Request {
        std::string body;
        // The path the handler sees, and the host an absolute-form target names ("" for others).
        std::string document;
        std::string authority;
        bool refused = false; // answered 400 or 413; what still arrives is dropped
        bool handling = false;
        std::atomic<MHD_Response*> reply{nullptr};
        unsigned status = MHD_HTTP_OK;
        // Handed to the engine while the server stops: the stop waits until it has gone.
        bool awaited = false;
        // The connection's mark at the connection watch (0: none).
        std::uint64_t watchMark = 0;
        ~Request() {
            if (MHD_Response* left = reply.exchange(nullptr)) MHD_destroy_response(left);
        }
    };
    // Answers 413 for a body beyond the server's limit.
    MHD_Result refuseBody(MHD_Connection* connection, Request& request);
    // Answers `status` with `text` at once and ends the connection with it; the request's body,
    // if any, is dropped unread.
    MHD_Result refuse(MHD_Connection* connection, Request& request, unsigned status, const std::string& text);
    // The server's record of the connection, while the engine holds it.
    static std::shared_ptr<Connection> servedBy(MHD_Connection* connection);
    // What the head of the request whose head is in makes of its Host lines and target.
    static RequestHead readHead(MHD_Connection* connection, const char* method, const char* url, const char* version);
    bool bodyTooLarge(std::uint64_t size) const {
        return server.MaxRequestBodySize >= 0 && size > static_cast<std::uint64_t>(server.MaxRequestBodySize);
    }

    static void notifyConnection(void* state, MHD_Connection* connection, void** socketContext,
                                 MHD_ConnectionNotificationCode code);
    static MHD_Result answer(void* state, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char* uploadData, std::size_t* uploadSize,
                             void** requestContext);
    static void requestCompleted(void* state, MHD_Connection* connection, void** requestContext,
                                 MHD_RequestTerminationCode code);
    // On the engine's thread: everything the handler may read of the request, which the engine
    // gives only inside its callbacks.
    static std::unique_ptr<TIdHTTPRequestInfo> describe(MHD_Connection* connection, const char* url,
                                                        const char* method, const char* version, std::string body);
    // On a handler thread: runs the event; its answer goes now or, when the handler left it for
    // later, when that is sent.
    void respond(const std::shared_ptr<PendingAnswer>& pending, TIdHTTPRequestInfo& info, TIdContext* context);
    // The engine's answer for a filled response; null when it cannot be made.
    MHD_Response* reply(const TIdHTTPResponseInfo& response) const;

    // Answers owed: one per request handed to a handler, until its answer has been handed to the
    // engine. A stopping server owes none before its engines stop, and waits for the answers
    // handed to the engine while it stops to go out.
    bool admit(const std::shared_ptr<PendingAnswer>& answer);
    // Before the engine is given the answer back (handedOver after): it is owed no more.
    void handOver(const PendingAnswer* answer, Request& request);
    void handedOver();
    // The engine is done with a request (its answer has gone, or its connection closed).
    void finished(const Request& request);
    // Admits no more requests and waits, up to the server's TerminateWaitTime, until every answer
    // owed has gone to the engine; those still owed then are answered 503. Then waits, a little,
    // for the engine to send what it was handed meanwhile.
    void drain();

    TIdHTTPServer& server;
    std::vector<Engine> engines;
    std::mutex owedMutex;
    std::condition_variable settled;
    std::unordered_map<const PendingAnswer*, std::weak_ptr<PendingAnswer>> owed;
    // Answers between leaving `owed` and the engine taking them back.
    std::size_t handing = 0;
    // Answers handed to the engine while the server stops, not sent yet.
    std::size_t awaited = 0;
    bool draining = false;
    // Both are made before the engines start and go after they stop: the engines' threads call
    // them. The watch stays while answers' connection references do.
    std::shared_ptr<ConnectionWatch> connections;
    std::optional<HandlerPool> handlers;
};

// One request's answer, from the start of its handler until it has been handed to the engine.
class PendingAnswer {
public:
    PendingAnswer(HttpServerState& state, MHD_Connection* connection, HttpServerState::Request& request)
        : state_(state), connection_(connection), request_(request) {}
    // An answer left for later whose every handle went unsent goes with what its response holds.
    ~PendingAnswer() { send(); }
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    TIdHTTPResponseInfo response;
    // Set when the handler left the answer for later.
    std::atomic<bool> later{false};

    // Hands the response to the engine and resumes the connection, the first time only.
    void send() { send(response); }
    // The same with another response in its place, which a thread that may still be filling the
    // response leaves alone; what it fills afterwards is not sent.
    void send(const TIdHTTPResponseInfo& what) {
        if (sent_.exchange(true)) return;
        request_.status = static_cast<unsigned>(what.ResponseNo);
        if (MHD_Response* reply = state_.reply(what)) request_.reply.store(reply);
        state_.connections->answerGoes(request_.watchMark);
        // From here on the request belongs to the engine again, which stays until it is handed over.
        state_.handOver(this, request_);
        MHD_resume_connection(connection_);
        state_.handedOver();
    }
    bool sent() const { return sent_; }
    // For an answer that was never owed: going, it sends nothing.
    void markSent() { sent_ = true; }

private:
    HttpServerState& state_;
    MHD_Connection* const connection_;
    HttpServerState::Request& request_;
    std::atomic<bool> sent_{false};
};

bool HttpServerState::admit(const std::shared_ptr<PendingAnswer>& answer) {
    std::lock_guard lock(owedMutex);
    if (draining) return false;
    owed.emplace(answer.get(), answer);
    return true;
}

void HttpServerState::handOver(const PendingAnswer* answer, Request& request) {
    std::lock_guard lock(owedMutex);
    owed.erase(answer);
    ++handing;
    if (draining) {
        request.awaited = true;
        ++awaited;
    }
}

void HttpServerState::handedOver() {
    std::lock_guard lock(owedMutex);
    --handing;
    settled.notify_all();
}

void HttpServerState::finished(const Request& request) {
    std::lock_guard lock(owedMutex);
    if (!request.awaited) return;
    --awaited;
    settled.notify_all();
}

void HttpServerState::drain() {
    std::unique_lock lock(owedMutex);
    draining = true;
    rtl::Clock& clock = rtl::Clock::current();
    const auto allHanded = [this] { return owed.empty() && handing == 0; };
    const rtl::Ticks deadline = clock.ticks() + static_cast<rtl::Ticks>(std::max(server.TerminateWaitTime, 0));
    if (!clock.waitUntil(lock, settled, deadline, allHanded)) {
        // Those that would not be ready in time are told so: a handler still filling its response
        // is left to finish it, unsent.
        std::vector<std::shared_ptr<PendingAnswer>> late;
        for (const auto& [address, answer] : owed)
            if (std::shared_ptr<PendingAnswer> held = answer.lock()) late.push_back(std::move(held));
        lock.unlock();
        TIdHTTPResponseInfo stopping;
        stopping.ResponseNo = MHD_HTTP_SERVICE_UNAVAILABLE;
        stopping.ContentType = "text/plain";
        stopping.ContentText = "Service Unavailable: the server is stopping";
        stopping.CustomHeaders.Add(MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(stoppingRetryAfter));
        for (const std::shared_ptr<PendingAnswer>& answer : late) answer->send(stopping);
        late.clear();
        // An answer whose last handle went meanwhile is handed over as it goes.
        lock.lock();
        settled.wait(lock, allHanded);
    }
    // What was handed over meanwhile is short or refused: it goes out before the engines stop,
    // unless its client takes nothing.
    clock.waitUntil(lock, settled, clock.ticks() + handedWait, [this] { return awaited == 0; });
}

HttpServerState::~HttpServerState() {
    // No engine may be stopped with a connection suspended: every answer owed is handed to the
    // engine first, ready or refused; requests that come meanwhile are turned away.
    drain();
    // The engine answers a request head it cannot read with a 400 of its own, and one that it reads
    // while it stops makes it (version 0.9.75) follow a null pointer: it stops only once it has no
    // connection left and takes no new one. The listening sockets are shut (the engine's threads
    // see them closed, and turn without work until they stop), not quiesced: with a pool of engine
    // threads, quiescing races an engine that takes the socket out of its set at the connection
    // limit, and the library aborts the process when both try. Then every connection is ended, and
    // the engine closes them without reading on. Stopping closes the listening sockets.
    for (const Engine& engine : engines) ::shutdown(engine.listening, SHUT_RDWR);
    if (connections) {
        connections->endAll();
        connections->awaitAllClosed(rtl::Clock::current().ticks() + closingWait);
    }
    for (Engine& engine : engines) MHD_stop_daemon(engine.daemon);
    // Handlers still running (their answers refused) end on their own; what they send goes nowhere.
    handlers.reset();
    connections.reset();
}

void HttpServerState::notifyConnection(void* state, MHD_Connection* connection, void** socketContext,
                                       MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<HttpServerState*>(state);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto served = std::make_shared<Connection>();
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        std::string client;
        if (info && info->client_addr) {
            describePeer(*info->client_addr, served->binding);
            client = clientOf(served->binding.PeerIP);
        }
        const MHD_ConnectionInfo* socket = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (socket) served->watchMark = self->connections->opened(socket->connect_fd, std::move(client));
        *socketContext = new std::shared_ptr<Connection>(std::move(served));
    } else {
        auto* served = static_cast<std::shared_ptr<Connection>*>(*socketContext);
        if (served) self->connections->closed((*served)->watchMark);
        delete served;
        *socketContext = nullptr;
    }
}

MHD_Result HttpServerState::answer(void* state, MHD_Connection* connection, const char* url, const char* method,
                                   const char* version, const char* uploadData, std::size_t* uploadSize,
                                   void** requestContext) {
    auto* self = static_cast<HttpServerState*>(state);
    auto* request = static_cast<Request*>(*requestContext);
    if (!request) {
        // The headers are in; the body, if any, follows in further calls. A body announced beyond
        // the limit is refused before any of it is read (no "100 Continue" is sent for it).
        request = new Request;
        *requestContext = request;
        if (const std::shared_ptr<Connection> served = servedBy(connection)) request->watchMark = served->watchMark;
        self->connections->requestBegan(request->watchMark);
        // A head that breaks HTTP's rules on the host is refused before its body.
        RequestHead head = readHead(connection, method, url, version);
        if (!head.refusal.empty()) return self->refuse(connection, *request, MHD_HTTP_BAD_REQUEST, head.refusal);
        request->document = std::move(head.document);
        request->authority = std::move(head.authority);
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        const bool chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
        std::uint64_t announced = 0;
        if (length) announced = std::strtoull(length, nullptr, 10);
        if (self->bodyTooLarge(announced) || (chunked && self->bodyTooLarge(1)))
            return self->refuseBody(connection, *request);
        return MHD_YES;
    }
    if (request->refused) {
        *uploadSize = 0;
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        // A body without an announced length that grows beyond the limit: an answer cannot be
        // queued in the middle of a body, so the connection is closed.
        if (self->bodyTooLarge(request->body.size() + *uploadSize)) return MHD_NO;
        request->body.append(uploadData, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    if (request->handling) {
        // Called again after the answer resumed the connection: it goes out.
        MHD_Response* reply = request->reply.exchange(nullptr);
        if (!reply) return MHD_NO;
        const MHD_Result queued = MHD_queue_response(connection, request->status, reply);
        MHD_destroy_response(reply);
        return queued;
    }

    // The whole request is in: its handler runs on a handler thread while the connection waits.
    std::shared_ptr<TIdHTTPRequestInfo> info =
        describe(connection, request->document.c_str(), method, version, std::move(request->body));
    info->Authority = request->authority;
    std::shared_ptr<Connection> served = servedBy(connection);
    if (served) info->RemoteIP = served->binding.PeerIP;
    auto pending = std::make_shared<PendingAnswer>(*self, connection, *request);
    pending->response.pending_ = pending;
    if (served) pending->response.connection_ = TIdHTTPConnectionRef(self->connections, served->watchMark);
    // A stopping server takes no new request: the connection closes.
    if (!self->admit(pending)) {
        // Nothing to send: the answer never was owed.
        pending->markSent();
        return MHD_NO;
    }
    request->handling = true;
    MHD_suspend_connection(connection);
    self->handlers->run([self, served = std::move(served), info = std::move(info), pending = std::move(pending)]() mutable {
        self->respond(pending, *info, served ? &served->context : nullptr);
        // The handler's share goes here, on its thread: an answer it did not leave for later has gone.
        pending.reset();
    });
    return MHD_YES;
}

std::shared_ptr<HttpServerState::Connection> HttpServerState::servedBy(MHD_Connection* connection) {
    const MHD_ConnectionInfo* socketInfo = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (!socketInfo || !socketInfo->socket_context) return nullptr;
    return *static_cast<const std::shared_ptr<Connection>*>(socketInfo->socket_context);
}

MHD_Result HttpServerState::refuseBody(MHD_Connection* connection, Request& request) {
    return refuse(connection, request, MHD_HTTP_CONTENT_TOO_LARGE, "Request body not accepted");
}

MHD_Result HttpServerState::refuse(MHD_Connection* connection, Request& request, unsigned status,
                                   const std::string& text) {
    request.refused = true;
    request.body.clear();
    connections->answerGoes(request.watchMark);
    MHD_Response* reply =
        MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_MUST_COPY);
    if (!reply) return MHD_NO;
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
    // The unread body cannot be skipped safely: the connection ends with this answer.
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_Result queued = MHD_queue_response(connection, status, reply);
    MHD_destroy_response(reply);
    return queued;
}

RequestHead HttpServerState::readHead(MHD_Connection* connection, const char* method, const char* url,
                                      const char* version) {
    std::vector<HeaderLine> lines;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* found, MHD_ValueKind, const char* name, const char* value) -> MHD_Result {
            static_cast<std::vector<HeaderLine>*>(found)->emplace_back(name ? name : "", value ? value : "");
            return MHD_YES;
        },
        &lines);
    return readRequestHead(method ? method : "", version ? version : "", url ? url : "", lines);
}

void HttpServerState::requestCompleted(void* state, MHD_Connection*, void** requestContext,
                                       MHD_RequestTerminationCode) {
    auto* request = static_cast<Request*>(*requestContext);
    auto* self = static_cast<HttpServerState*>(state);
    if (request) {
        self->connections->requestEnded(request->watchMark);
        self->finished(*request);
    }
    delete request;
    *requestContext = nullptr;
}

std::unique_ptr<TIdHTTPRequestInfo> HttpServerState::describe(MHD_Connection* connection, const char* url,
                                                              const char* method, const char* version,
                                                              std::string body) {
    auto request = std::make_unique<TIdHTTPRequestInfo>();
    request->Command = method;
    request->Document = url;
    request->Version = version;
    request->PostData = std::move(body);
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* headers, MHD_ValueKind, const char* name, const char* value) -> MHD_Result {
            static_cast<TIdHeaderList*>(headers)->Add(name, value ? value : "");
            return MHD_YES;
        },
        &request->RawHeaders);
    return request;
}

void HttpServerState::respond(const std::shared_ptr<PendingAnswer>& pending, TIdHTTPRequestInfo& info,
                              TIdContext* context) {
    // Answered already (the server stopping before the handler could run): nothing left to do.
    if (pending->sent()) return;
    TIdHTTPResponseInfo& response = pending->response;
    const bool common = info.Command == "GET" || info.Command == "HEAD" || info.Command == "POST";
    const TIdHTTPCommandEvent& handler = common ? server.OnCommandGet : server.OnCommandOther;
    if (!handler) {
        // Nothing here takes this method: saying so, rather than an empty success, and which
        // methods are taken.
        response.ResponseNo = MHD_HTTP_METHOD_NOT_ALLOWED;
        response.ContentType = "text/plain";
        response.ContentText = "Method Not Allowed";
        response.CustomHeaders.SetValue(MHD_HTTP_HEADER_ALLOW, server.OnCommandGet ? "GET, HEAD, POST" : "");
        pending->send();
        return;
    }
    try {
        handler(context, &info, &response);
    } catch (const std::exception& error) {
        // A failing handler answers with a server error carrying its text, at once, also when it
        // had left its answer for later.
        response.SetContentStream(nullptr);
        response.SetSharedContent(nullptr, nullptr, 0);
        response.ResponseNo = 500;
        response.ContentType = "text/plain";
        response.CharSet.clear();
        response.ContentLength = -1;
        response.ContentText = error.what();
        pending->send();
        return;
    }
    if (!pending->later) pending->send();
}

namespace {

// What the engine holds of a shared body while the answer goes: the owner's share, and where the
// body's pieces lie (not a copy of their list: a text with a host put in at many places takes
// none).
class SharedBody {
public:
    SharedBody(std::shared_ptr<const void> owner, TIdBodyPieces pieces)
        : owner_(std::move(owner)), pieces_(std::move(pieces)) {}

    // The engine's reader, called on its thread under the answer's lock: copies up to `room`
    // bytes of the body from `position` on into `into`.
    static ssize_t read(void* body, std::uint64_t position, char* into, std::size_t room) {
        const std::size_t copied = static_cast<SharedBody*>(body)->copy(position, into, room);
        // The engine asks only for bytes within the length the pieces make up.
        return copied > 0 ? static_cast<ssize_t>(copied) : MHD_CONTENT_READER_END_WITH_ERROR;
    }
    static void letGo(void* body) { delete static_cast<SharedBody*>(body); }

private:
    std::size_t copy(std::uint64_t position, char* into, std::size_t room) {
        // The engine reads on from where the last read ended; a read from further back starts over.
        if (position < pieceStart_) {
            piece_ = 0;
            pieceStart_ = 0;
        }
        std::size_t copied = 0;
        while (copied < room && piece_ < pieces_.count()) {
            const std::string_view current = pieces_[piece_];
            const std::uint64_t within = position + copied - pieceStart_;
            if (within >= current.size()) {
                pieceStart_ += current.size();
                ++piece_;
                continue;
            }
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(current.size() - within, room - copied));
            std::memcpy(into + copied, current.data() + within, count);
            copied += count;
        }
        return copied;
    }

    const std::shared_ptr<const void> owner_;
    const TIdBodyPieces pieces_;
    // The piece where the next read is expected to begin, and the body's offset at its start.
    std::size_t piece_ = 0;
    std::uint64_t pieceStart_ = 0;
};

} // namespace

MHD_Response* HttpServerState::reply(const TIdHTTPResponseInfo& response) const {
    MHD_Response* reply = nullptr;
    if (response.HasSharedContent()) {
        // Sent from the shared bytes; the engine lets go of its share once the answer is gone.
        const TIdBodyPieces& pieces = response.sharedPieces_;
        const std::uint64_t whole = pieces.size();
        const std::uint64_t size =
            response.ContentLength >= 0 ? std::min(whole, static_cast<std::uint64_t>(response.ContentLength)) : whole;
        // The pieces with bytes in them, cut at the length sent, while they are few enough to list.
        std::vector<MHD_IoVec> listed;
        std::uint64_t room = size;
        for (std::size_t index = 0; index < pieces.count() && room > 0 && listed.size() <= mostListedPieces; ++index) {
            const std::string_view piece = pieces[index].substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                                       pieces[index].size(), room)));
            room -= piece.size();
            if (!piece.empty()) listed.push_back({piece.data(), piece.size()});
        }
        auto* body = new SharedBody(response.SharedOwner(), pieces);
        if (listed.size() <= 1) {
            // Goes from where it lies.
            const void* bytes = listed.empty() ? "" : listed.front().iov_base;
            reply = MHD_create_response_from_buffer_with_free_callback_cls(
                static_cast<std::size_t>(size), const_cast<void*>(bytes), &SharedBody::letGo, body);
        } else if (listed.size() <= mostListedPieces) {
            // Goes from where the pieces lie; the engine keeps its own copy of the list.
            reply = MHD_create_response_from_iovec(listed.data(), static_cast<unsigned>(listed.size()),
                                                   &SharedBody::letGo, body);
        } else {
            // More are copied out a block at a time as the client takes them, rather than listed for
            // an engine that has no room for the list.
            const auto block = static_cast<std::size_t>(std::min<std::uint64_t>(size, pieceBlock));
            reply = MHD_create_response_from_callback(size, block, &SharedBody::read, body, &SharedBody::letGo);
        }
        if (!reply) delete body;
    } else {
        std::string content = response.Body();
        reply = MHD_create_response_from_buffer(content.size(), content.data(), MHD_RESPMEM_MUST_COPY);
    }
    if (!reply) return nullptr;
    String type = response.ContentTypeHeader();
    if (!type.empty()) MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
    for (int i = 0; i < response.CustomHeaders.Count(); ++i) {
        MHD_add_response_header(reply, response.CustomHeaders.Names(i).c_str(),
                                response.CustomHeaders.ValueFromIndex(i).c_str());
    }
    if (!server.KeepAlive) MHD_add_response_header(reply, MHD_HTTP_HEADER_CONNECTION, "close");
    return reply;
}

} // namespace idnet

TIdHTTPLaterAnswer TIdHTTPResponseInfo::AnswerLater() {
    std::shared_ptr<idnet::PendingAnswer> pending = pending_.lock();
    if (!pending) throw EIdException("This answer does not belong to a request of a server.");
    pending->later = true;
    return TIdHTTPLaterAnswer(std::move(pending));
}

void TIdHTTPConnectionRef::Close() const {
    if (watch_) watch_->cut(mark_);
}

std::int64_t TIdHTTPConnectionRef::BytesTaken() const { return watch_ ? watch_->taken(mark_) : -1; }

TIdHTTPResponseInfo& TIdHTTPLaterAnswer::Response() const { return pending_->response; }

void TIdHTTPLaterAnswer::Send() const { pending_->send(); }

TIdHTTPServer::TIdHTTPServer(TComponent* owner) : TComponent(owner) {}

TIdHTTPServer::~TIdHTTPServer() {
    if (active_) stop();
}

TIdHTTPServer::TAdmissionWork TIdHTTPServer::AdmissionWork() const {
    if (!state_) return {};
    const idnet::AdmissionWork work = state_->connections->admissionWork();
    return {work.newcomers, work.counterReads};
}

void TIdHTTPServer::SetActive(bool active) {
    if (active == active_) return;
    if (active) {
        start();
    } else {
        stop();
    }
}

void TIdHTTPServer::start() {
    auto state = std::make_unique<idnet::HttpServerState>(*this);
    if (Bindings.Count() == 0) Bindings.Add();
    // Every connection holds a descriptor (and no thread): the limit is what the process may open,
    // beside those the engine holds while it closes the connections that made room. Without a
    // limit of its own, the server may take as many as the system allows.
    const int wanted = MaxConnections > 0
                           ? MaxConnections + idnet::engineSlack(MaxConnections) + idnet::descriptorReserve
                           : std::numeric_limits<int>::max();
    const int room = idnet::reserveDescriptors(wanted) - idnet::descriptorReserve;
    // The most that leaves the engine its slack within the room.
    const int fitting = std::max(1, (room - idnet::engineSlack(0)) / 2);
    const int limit = MaxConnections > 0 ? std::min(MaxConnections, fitting) : fitting;
    idnet::ConnectionShares shares;
    shares.connections = limit;
    shares.perClient = std::max(MaxConnectionsPerAddress, 0);
    shares.wholeHead = std::int64_t{1000} * std::max(RequestHeadTimeout, 0);
    shares.recentlyTaken = idnet::answerTakenRecently;
    shares.horizon = AnswerTimeout > 0 ? std::int64_t{1000} * AnswerTimeout : idnet::readerHorizon;
    shares.idleGrace = idnet::idleGrace;
    // The watch closes idle connections and stalled answers by their clients' counters; the
    // engine's own limit, counted from its last write, stays behind them: its writes lag what a
    // client takes by up to the half of the unsent limit, a long time at a slow pace.
    shares.idleLimit = std::int64_t{1000} * std::max(ConnectionTimeout, 0);
    shares.closeStalled = AnswerTimeout > 0;
    const int engineTimeout =
        AnswerTimeout > 0 ? std::max(ConnectionTimeout, 2 * AnswerTimeout) : std::max(ConnectionTimeout, 0);
    shares.overflow = idnet::roomOwedAtMost(limit);
    try {
        state->connections = std::make_shared<idnet::ConnectionWatch>(shares);
        state->handlers.emplace(idnet::handlerThreads);
    } catch (const std::system_error& error) {
        throw EIdException(std::string("Could not start the HTTP server: ") + error.what() + ".");
    }
    for (int i = 0; i < Bindings.Count(); ++i) {
        TIdSocketHandle* binding = Bindings[i];
        // The socket is bound here, so that a failure raises with the system's own text.
        idnet::Socket listening =
            idnet::Socket::listenTcp(binding->IP, binding->Port != 0 ? binding->Port : DefaultPort, ListenQueue);
        binding->Port = listening.localEndpoint().port;
        // Taken by every connection accepted on it. A system without the limit keeps more of an
        // answer, and a slow client may then be closed as idle.
        idnet::limitUnsent(listening.fd(), idnet::unsentLimit);
        // The system's event notification: a request costs the same however many connections
        // are idle (poll() looks at every one of them on each turn). The half-close watch makes
        // up for what the engine's loop misses.
        const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
        MHD_Daemon* daemon = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &idnet::HttpServerState::answer, state.get(),
            MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listening.fd()),
            MHD_OPTION_THREAD_POOL_SIZE, idnet::engineThreads,
            MHD_OPTION_NOTIFY_CONNECTION, &idnet::HttpServerState::notifyConnection, state.get(),
            MHD_OPTION_NOTIFY_COMPLETED, &idnet::HttpServerState::requestCompleted, state.get(),
            // The server's own shares keep to the limits; the engine's stand beyond them.
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limit + idnet::engineSlack(limit)),
            MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(engineTimeout),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, idnet::connectionMemory,
            MHD_OPTION_END);
        if (!daemon) throw EIdException("Could not start the HTTP server on port " + std::to_string(binding->Port) + ".");
        state->engines.push_back({daemon, binding, listening.release()});
    }
    state_ = std::move(state);
    active_ = true;
}

void TIdHTTPServer::stop() {
    // Stopping waits for every running handler, which may be synchronising with this thread.
    idnet::runServingSynchronize([this] { state_.reset(); });
    active_ = false;
}
