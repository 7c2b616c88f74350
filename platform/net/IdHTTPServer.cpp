#include "platform/net/IdHTTPServer.h"

#include "platform/net/IdSocket.h"
#include "platform/net/IdThreadSupport.h"

#include <microhttpd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <limits>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <system_error>
#include <thread>

namespace {

bool sameName(const String& a, const String& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

String TIdHeaderList::Values(const String& name) const {
    for (const auto& [lineName, value] : lines_) {
        if (sameName(lineName, name)) return value;
    }
    return "";
}

void TIdHeaderList::SetValue(const String& name, const String& value) {
    for (auto& line : lines_) {
        if (sameName(line.first, name)) {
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
    sharedOwner_ = std::move(owner);
    sharedData_ = data;
    sharedSize_ = size;
}

std::string_view TIdHTTPResponseInfo::SharedBody() const {
    if (!sharedOwner_) return {};
    std::size_t size = sharedSize_;
    if (ContentLength >= 0 && static_cast<std::uint64_t>(ContentLength) < size) size = static_cast<std::size_t>(ContentLength);
    return {sharedData_, size};
}

std::string TIdHTTPResponseInfo::Body() const {
    if (sharedOwner_) return std::string(SharedBody());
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
// Descriptors the rest of the program keeps for itself beside the server's connections.
constexpr int descriptorReserve = 64;
// Handler threads kept waiting for the next request once their own has been answered.
constexpr std::size_t idleHandlersKept = 2;

} // namespace

// Runs the request handlers away from the engine's threads: a handler may wait (for a resource
// another thread holds, for the user-interface thread) without holding up the connections that
// share its engine thread. A thread is made when no idle one is there, and at most a few idle
// ones are kept.
class HandlerPool {
public:
    explicit HandlerPool(std::size_t idleKept) : idleKept_(idleKept) {}
    ~HandlerPool() {
        drain();
        std::list<Worker> workers;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            workers.swap(workers_);
        }
        changed_.notify_all();
        for (Worker& worker : workers) worker.thread.join();
    }
    HandlerPool(const HandlerPool&) = delete;
    HandlerPool& operator=(const HandlerPool&) = delete;

    // Books a place for one job, unless the pool drains; each booking is followed by run().
    bool admit() {
        std::lock_guard lock(mutex_);
        if (draining_) return false;
        ++booked_;
        return true;
    }
    void run(std::function<void()> job) {
        std::unique_lock lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() <= idle_) {
            changed_.notify_one();
            return;
        }
        reapFinished();
        workers_.emplace_back();
        Worker& worker = workers_.back();
        try {
            worker.thread = std::thread([this, &worker] { work(worker); });
        } catch (const std::system_error&) {
            // No thread to be had: a thread of the pool takes the job when it is free, and without
            // one the caller runs it, late rather than never.
            workers_.pop_back();
            if (!workers_.empty()) return;
            std::function<void()> late = std::move(jobs_.back());
            jobs_.pop_back();
            lock.unlock();
            late();
            lock.lock();
            finishedOne();
        }
    }
    // Admits no more jobs and waits until every booked one has run.
    void drain() {
        std::unique_lock lock(mutex_);
        draining_ = true;
        drained_.wait(lock, [this] { return booked_ == 0; });
    }

private:
    struct Worker {
        std::thread thread;
        bool finished = false;
    };

    // A booked job ran; the caller holds the mutex.
    void finishedOne() {
        if (--booked_ == 0) drained_.notify_all();
    }

    void work(Worker& self) {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            finishedOne();
            if (idle_ >= idleKept_) {
                self.finished = true;
                return;
            }
        }
    }
    // Joins the threads that left; the caller holds the mutex.
    void reapFinished() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->finished) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    const std::size_t idleKept_;
    std::mutex mutex_;
    // Idle workers wait on `changed_` for jobs; a drain waits on `drained_` alone, so that the
    // wake-up meant for a worker cannot go to it instead.
    std::condition_variable changed_;
    std::condition_variable drained_;
    std::deque<std::function<void()>> jobs_;
    std::list<Worker> workers_;
    std::size_t idle_ = 0;
    std::size_t booked_ = 0;
    bool draining_ = false;
    bool stopping_ = false;
};

struct HttpServerState {
    // One engine instance per binding, each on its own listening socket.
    struct Engine {
        MHD_Daemon* daemon = nullptr;
        TIdSocketHandle* binding = nullptr;
    };
    explicit HttpServerState(TIdHTTPServer& owner) : server(owner) {}
    ~HttpServerState();

    // The per-connection context, made when the engine accepts and freed when it closes.
    struct Connection {
        TIdSocketHandle binding;
        TIdContext context{nullptr, &binding};
    };
    // A request from its headers to its answer. While its handler runs on a handler thread the
    // connection is suspended; the handler leaves the answer here and resumes the connection,
    // whose engine thread then sends it.
    struct Request {
        std::string body;
        bool refused = false; // answered 413; what still arrives is dropped
        bool handling = false;
        std::atomic<MHD_Response*> reply{nullptr};
        unsigned status = MHD_HTTP_OK;
        ~Request() {
            if (MHD_Response* left = reply.exchange(nullptr)) MHD_destroy_response(left);
        }
    };
    // Answers 413 for a body beyond the server's limit.
    static MHD_Result refuseBody(MHD_Connection* connection, Request& request);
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
    // On a handler thread: runs the event and leaves its answer in `request`.
    void respond(TIdHTTPRequestInfo& info, TIdContext* context, Request& request);

    TIdHTTPServer& server;
    std::vector<Engine> engines;
    // Drained before the engines stop; its idle threads are joined after them.
    HandlerPool handlers{idleHandlersKept};
};

HttpServerState::~HttpServerState() {
    // No engine may be stopped with a connection suspended: every handler under way finishes and
    // hands its connection back first; requests that come meanwhile are turned away.
    handlers.drain();
    // Stopping closes the listening socket too. It is not quiesced first: with a pool of engine
    // threads, quiescing races an engine that takes the socket out of its set at the connection
    // limit, and the library aborts the process when both try.
    for (Engine& engine : engines) MHD_stop_daemon(engine.daemon);
}

void HttpServerState::notifyConnection(void*, MHD_Connection* connection, void** socketContext,
                                       MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* served = new Connection;
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (info && info->client_addr && info->client_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(info->client_addr);
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
            served->binding.PeerIP = text;
            served->binding.PeerPort = ntohs(address->sin_port);
        }
        *socketContext = served;
    } else {
        delete static_cast<Connection*>(*socketContext);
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
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        const bool chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                         MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
        std::uint64_t announced = 0;
        if (length) announced = std::strtoull(length, nullptr, 10);
        if (self->bodyTooLarge(announced) || (chunked && self->bodyTooLarge(1))) return refuseBody(connection, *request);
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
        // Called again after the handler resumed the connection: its answer goes out.
        MHD_Response* reply = request->reply.exchange(nullptr);
        if (!reply) return MHD_NO;
        const MHD_Result queued = MHD_queue_response(connection, request->status, reply);
        MHD_destroy_response(reply);
        return queued;
    }

    // The whole request is in: its handler runs on a handler thread while the connection waits.
    std::shared_ptr<TIdHTTPRequestInfo> info = describe(connection, url, method, version, std::move(request->body));
    const MHD_ConnectionInfo* socketInfo = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* served = socketInfo ? static_cast<Connection*>(socketInfo->socket_context) : nullptr;
    if (served) info->RemoteIP = served->binding.PeerIP;
    TIdContext* context = served ? &served->context : nullptr;
    // A stopping server takes no new request: the connection closes.
    if (!self->handlers.admit()) return MHD_NO;
    request->handling = true;
    MHD_suspend_connection(connection);
    self->handlers.run([self, connection, request, context, info = std::move(info)] {
        self->respond(*info, context, *request);
        // From here on the request belongs to the engine again.
        MHD_resume_connection(connection);
    });
    return MHD_YES;
}

MHD_Result HttpServerState::refuseBody(MHD_Connection* connection, Request& request) {
    request.refused = true;
    request.body.clear();
    static const char text[] = "Request body not accepted";
    MHD_Response* reply =
        MHD_create_response_from_buffer(sizeof text - 1, const_cast<char*>(text), MHD_RESPMEM_PERSISTENT);
    if (!reply) return MHD_NO;
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
    // The unread body cannot be skipped safely: the connection ends with this answer.
    MHD_add_response_header(reply, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_CONTENT_TOO_LARGE, reply);
    MHD_destroy_response(reply);
    return queued;
}

void HttpServerState::requestCompleted(void*, MHD_Connection*, void** requestContext, MHD_RequestTerminationCode) {
    delete static_cast<Request*>(*requestContext);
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

void HttpServerState::respond(TIdHTTPRequestInfo& info, TIdContext* context, Request& request) {
    TIdHTTPResponseInfo response;
    const bool common = info.Command == "GET" || info.Command == "HEAD" || info.Command == "POST";
    const TIdHTTPCommandEvent& handler = common ? server.OnCommandGet : server.OnCommandOther;
    try {
        if (handler) handler(context, &info, &response);
    } catch (const std::exception& error) {
        // A failing handler answers with a server error carrying its text.
        response.SetContentStream(nullptr);
        response.SetSharedContent(nullptr, nullptr, 0);
        response.ResponseNo = 500;
        response.ContentType = "text/plain";
        response.CharSet.clear();
        response.ContentLength = -1;
        response.ContentText = error.what();
    }

    MHD_Response* reply = nullptr;
    if (response.HasSharedContent()) {
        // Sent from the shared bytes; the engine lets go of its share once the answer is gone.
        const std::string_view body = response.SharedBody();
        auto* share = new std::shared_ptr<const void>(response.SharedOwner());
        reply = MHD_create_response_from_buffer_with_free_callback_cls(
            body.size(), const_cast<char*>(body.data()),
            [](void* held) { delete static_cast<std::shared_ptr<const void>*>(held); }, share);
        if (!reply) delete share;
    } else {
        std::string content = response.Body();
        reply = MHD_create_response_from_buffer(content.size(), content.data(), MHD_RESPMEM_MUST_COPY);
    }
    if (!reply) return;
    String type = response.ContentTypeHeader();
    if (!type.empty()) MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, type.c_str());
    for (int i = 0; i < response.CustomHeaders.Count(); ++i) {
        MHD_add_response_header(reply, response.CustomHeaders.Names(i).c_str(),
                                response.CustomHeaders.ValueFromIndex(i).c_str());
    }
    if (!server.KeepAlive) MHD_add_response_header(reply, MHD_HTTP_HEADER_CONNECTION, "close");
    request.status = static_cast<unsigned>(response.ResponseNo);
    request.reply.store(reply);
}

} // namespace idnet

TIdHTTPServer::TIdHTTPServer(TComponent* owner) : TComponent(owner) {}

TIdHTTPServer::~TIdHTTPServer() {
    if (active_) stop();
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
    // Every connection holds a descriptor (and no thread): the limit is what the process may open.
    // Without a limit of its own, the server may take as many as the system allows.
    const int wanted =
        MaxConnections > 0 ? MaxConnections + idnet::descriptorReserve : std::numeric_limits<int>::max();
    const int room = idnet::reserveDescriptors(wanted) - idnet::descriptorReserve;
    const int limit = std::max(1, MaxConnections > 0 ? std::min(MaxConnections, room) : room);
    for (int i = 0; i < Bindings.Count(); ++i) {
        TIdSocketHandle* binding = Bindings[i];
        // The socket is bound here, so that a failure raises with the system's own text.
        idnet::Socket listening =
            idnet::Socket::listenTcp(binding->IP, binding->Port != 0 ? binding->Port : DefaultPort, ListenQueue);
        binding->Port = listening.localEndpoint().port;
        // poll() rather than epoll: the engine's epoll loop misses a client's end of sending that
        // comes with the last bytes it sent, and then holds a half-sent request's connection
        // until the idle limit (with none, for ever).
        const unsigned flags = MHD_USE_POLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
        MHD_Daemon* daemon = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &idnet::HttpServerState::answer, state.get(),
            MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listening.fd()),
            MHD_OPTION_THREAD_POOL_SIZE, idnet::engineThreads,
            MHD_OPTION_NOTIFY_CONNECTION, &idnet::HttpServerState::notifyConnection, state.get(),
            MHD_OPTION_NOTIFY_COMPLETED, &idnet::HttpServerState::requestCompleted, state.get(),
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limit),
            MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(std::max(MaxConnectionsPerAddress, 0)),
            MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(std::max(ConnectionTimeout, 0)),
            MHD_OPTION_END);
        if (!daemon) throw EIdException("Could not start the HTTP server on port " + std::to_string(binding->Port) + ".");
        static_cast<void>(listening.release());
        state->engines.push_back({daemon, binding});
    }
    state_ = std::move(state);
    active_ = true;
}

void TIdHTTPServer::stop() {
    // Stopping waits for every running handler, which may be synchronising with this thread.
    idnet::runServingSynchronize([this] { state_.reset(); });
    active_ = false;
}
