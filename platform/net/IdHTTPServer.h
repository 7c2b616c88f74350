#pragma once
// An HTTP server on the system's embedded HTTP engine. A few engine threads watch every
// connection for traffic through the system's event notification, so that an idle connection
// costs a descriptor, no thread and nothing per request of another connection; each request whose
// headers and body are in is handed to a small fixed pool of handler threads, which calls
// OnCommandGet for a GET, HEAD or POST request (OnCommandOther for the other methods), and the
// response object the handler fills is sent when it returns. A handler whose answer has to wait
// (for a document another request is building) takes AnswerLater() and returns: its connection
// waits, holding no thread, until the answer is sent from whichever thread has it ready. A handler
// that blocks holds one of the pool's threads. An unfilled response is status 200 with an empty
// body; a request whose method has no event set is answered 405 Method Not Allowed. A request line that does not
// begin with a method (a token), and a request that breaks HTTP/1.1's rules on the host (no Host line, an empty one,
// more than one), are answered 400 before any handler sees them; a target in absolute form is handed over
// as its path, its authority as the host (IdHTTPRequestHead.h). Limits per client address, on
// idle connections, on a request head's time, on each connection's memory and on request bodies
// keep one client from holding the server, and a newcomer finds room past the limit of
// connections (IdHTTPConnectionShares.h); a client that ends its sending in the middle of a request is closed at
// once. An answer's connection can be closed from any thread
// while the answer goes out (TIdHTTPConnectionRef), so that an owner of shared bodies can take
// them back from clients that do not read.
//
// Thread safety: the settings and events are set before activation; SetActive and the destructor
// are called by the owner's thread. Deactivation admits no more requests and waits, up to
// TerminateWaitTime milliseconds of the platform clock, for every answer owed (handlers running,
// answers left for later); those still owed then are answered 503 with Retry-After, and the
// connections close. It then waits for the handlers still running to return (serving Synchronize
// requests when called on the UI thread). OnCommandGet and OnCommandOther run on handler threads,
// several at once; the context a handler is given stays until it returns, also when a stopping
// server has closed its connection meanwhile.

#include "platform/net/IdBodyPieces.h"
#include "platform/net/IdContext.h"
#include "platform/net/IdGlobal.h"
#include "platform/net/IdSocketHandle.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// Header lines in their arrival order; names compare without regard to case.
class TIdHeaderList {
public:
    void Add(const String& name, const String& value) { lines_.emplace_back(name, value); }
    // The value of the first line called `name`; "" when there is none.
    String Values(const String& name) const;
    void SetValue(const String& name, const String& value);
    int Count() const { return static_cast<int>(lines_.size()); }
    const String& Names(int index) const { return lines_.at(static_cast<std::size_t>(index)).first; }
    const String& ValueFromIndex(int index) const { return lines_.at(static_cast<std::size_t>(index)).second; }
    void Clear() { lines_.clear(); }

private:
    std::vector<std::pair<String, String>> lines_;
};

class TIdHTTPRequestInfo {
public:
    // "GET", "POST"...
    String Command;
    // The decoded path without the query, e.g. "/getkml.html"; for a target in absolute form
    // ("http://station:7080/getkml.html"), its path.
    String Document;
    // The host and port of a target in absolute form; "" for a target that is a path.
    String Authority;
    String Version;
    TIdHeaderList RawHeaders;
    // The client's address: IPv4 dotted, IPv6 in its short form; an IPv4 client that reaches an
    // IPv6 socket gives its IPv4 address.
    String RemoteIP;
    // The request's body (POST and the like).
    String PostData;
    // The host the request is for: a target's authority, which takes the Host line's place, else
    // the Host line's value ("" without one: HTTP/1.0).
    String Host() const { return Authority.empty() ? RawHeaders.Values("Host") : Authority; }
};

namespace idnet {
struct HttpServerState;
class PendingAnswer;
class ConnectionWatch;
} // namespace idnet

class TIdHTTPLaterAnswer;

// The connection an answer goes out on, for whoever gave the answer its body. Copies refer to the
// same connection; usable from any thread, also after the connection or the server has gone (then
// it does nothing). Empty for a response that no server handed out.
class TIdHTTPConnectionRef {
public:
    TIdHTTPConnectionRef() = default;
    // Ends the connection at once: what has not gone out is dropped, and the engine lets go of the
    // answer (and of its share of a body) as it closes it.
    void Close() const;
    // The bytes sent on the connection that the client has acknowledged so far, a count that grows
    // only as the client reads; -1 once the connection has closed, or when it is not known.
    std::int64_t BytesTaken() const;

private:
    friend struct idnet::HttpServerState;
    TIdHTTPConnectionRef(std::shared_ptr<idnet::ConnectionWatch> watch, std::uint64_t mark)
        : watch_(std::move(watch)), mark_(mark) {}
    std::shared_ptr<idnet::ConnectionWatch> watch_;
    std::uint64_t mark_ = 0;
};

class TIdHTTPResponseInfo {
public:
    TIdHTTPResponseInfo() = default;
    ~TIdHTTPResponseInfo();
    TIdHTTPResponseInfo(const TIdHTTPResponseInfo&) = delete;
    TIdHTTPResponseInfo& operator=(const TIdHTTPResponseInfo&) = delete;

    int ResponseNo = 200;
    String ContentType;
    String CharSet;
    // -1: the body's own length. A smaller value sends that many bytes of the body.
    std::int64_t ContentLength = -1;
    // Sent when no ContentStream is set.
    String ContentText;
    TIdHeaderList CustomHeaders;
    // Freed by the response when FreeContentStream is set.
    bool FreeContentStream = true;
    TStream* ContentStream() const { return contentStream_; }
    // Takes the stream (freeing a previous owned one); its whole content, from the start, is
    // the body.
    void SetContentStream(TStream* stream);

    // A body that other answers share, sent from where it lies without a copy: `size` bytes at
    // `data`, which `owner` keeps alive until the answer has gone (a slow client holds a share, not
    // a copy). Takes the place of the content stream and ContentText; ContentLength applies.
    void SetSharedContent(std::shared_ptr<const void> owner, const char* data, std::size_t size);
    // The same for a body in pieces, sent one after another (parts that every answer shares and
    // parts of this answer's own), without joining them: a few pieces go from where they lie; a
    // body of many is copied out a block at a time as the client takes it.
    void SetSharedContent(std::shared_ptr<const void> owner, TIdBodyPieces pieces);
    bool HasSharedContent() const { return sharedOwner_ != nullptr; }

    // Marks the answer complete; it goes out as soon as the handler returns.
    void WriteContent() { written_ = true; }
    bool HeaderHasBeenWritten() const { return written_; }

    // The body as it will be sent.
    std::string Body() const;
    // The Content-Type line's value ("" when neither type nor body is there).
    String ContentTypeHeader() const;

    // The body's bytes when they lie in one piece (shared content): no copy is made. Null
    // otherwise.
    std::string_view SharedBody() const;
    // The pieces of a shared body as they will be sent (ContentLength applied).
    std::vector<std::string_view> SharedPieces() const;
    const std::shared_ptr<const void>& SharedOwner() const { return sharedOwner_; }

    // The connection this answer goes out on (empty when no server handed the response out).
    const TIdHTTPConnectionRef& Connection() const { return connection_; }

    // Keeps the answer back when the handler returns: the connection waits for it, holding no
    // thread, until the returned handle sends it. Only a response that a server handed to its
    // handler can wait; for another, raises EIdException.
    TIdHTTPLaterAnswer AnswerLater();

private:
    friend struct idnet::HttpServerState;
    // The server's record of the request this response answers.
    std::weak_ptr<idnet::PendingAnswer> pending_;
    TStream* contentStream_ = nullptr;
    bool written_ = false;
    std::shared_ptr<const void> sharedOwner_;
    TIdBodyPieces sharedPieces_;
    TIdHTTPConnectionRef connection_;
};

// An answer that its handler left to be sent later. Copies share one answer; it goes out, as its
// response is filled then, at the first Send() or when the last copy goes, from any thread. The
// request's details are the handler's alone: whoever answers later keeps what it needs of them. A
// stopping server may have answered it (503) before: what is filled and sent after goes nowhere.
class TIdHTTPLaterAnswer {
public:
    // The response the handler was given; filled by one thread at a time, before the answer goes.
    TIdHTTPResponseInfo& Response() const;
    void Send() const;

private:
    friend class TIdHTTPResponseInfo;
    explicit TIdHTTPLaterAnswer(std::shared_ptr<idnet::PendingAnswer> pending) : pending_(std::move(pending)) {}
    std::shared_ptr<idnet::PendingAnswer> pending_;
};

using TIdHTTPCommandEvent =
    std::function<void(TIdContext* Context, TIdHTTPRequestInfo* RequestInfo, TIdHTTPResponseInfo* ResponseInfo)>;

class TIdHTTPServer : public TComponent {
public:
    explicit TIdHTTPServer(TComponent* owner = nullptr);
    // Deactivates first.
    ~TIdHTTPServer() override;

    // Where to listen; with none, one binding on every address at DefaultPort is added.
    // A binding's Port 0 means DefaultPort; after activation each Port holds the bound port.
    TIdSocketHandles Bindings;
    TIdPort DefaultPort = 80;
    int ListenQueue = 15;
    // Connections held at once. 0: as many as the process may open descriptors (whose limit
    // activation raises as far as the system allows). Past it, a newcomer gets room by the server
    // closing an idle connection, a slow request head or a stalled answer, shared out among the
    // clients as IdHTTPConnectionShares.h says; with none to close, it is closed as it arrives.
    int MaxConnections = 0;
    // Connections at once from one client (an address; an IPv6 client's /64); more are closed as
    // they arrive. 0: no limit.
    int MaxConnectionsPerAddress = 0;
    // Seconds a whole request head may take to arrive, however it trickles in; a connection whose
    // head takes longer is closed. 0: no limit.
    int RequestHeadTimeout = 0;
    // Seconds a connection may stay without traffic before the server closes it: between requests
    // and, when AnswerTimeout is 0, in the middle of one or with an answer its client takes nothing
    // of. 0: no limit. The system keeps little of an answer unsent, so that an answer under way
    // shows traffic each time its client has taken a part of it.
    int ConnectionTimeout = 0;
    // Seconds an answer under way may go without its client taking any of it before the server
    // closes it, what its client has not taken dropped; and the time within which a client shows
    // that it reads, its window opening again after it was full. 0: 150 s for the latter, and
    // answers keep ConnectionTimeout. A client reading slowly takes its answer in bursts of nearly
    // its whole receive buffer: with the system's default of 128 kB, over two minutes apart at a
    // kilobyte a second. When it is set, a request whose head or body stops arriving is closed
    // after twice as long (RequestHeadTimeout may close a head sooner).
    int AnswerTimeout = 0;
    // Milliseconds deactivation waits for the answers owed before it answers them 503.
    int TerminateWaitTime = 5000;
    // Longest request body taken, in bytes; a request announcing more (or announcing a chunked
    // body when the limit is 0) is answered 413 before any of the body is read, and one whose
    // chunked body grows beyond it is cut off; neither reaches the events. -1: no limit.
    std::int64_t MaxRequestBodySize = -1;
    // Whether a connection stays open for further requests.
    bool KeepAlive = false;

    TIdHTTPCommandEvent OnCommandGet;
    TIdHTTPCommandEvent OnCommandOther;

    bool Active() const { return active_; }
    // What admitting newcomers has cost the active server's engine threads so far: the newcomers
    // it admitted or refused, and the readings of connections' counters meanwhile, one each at the
    // most however many connections are held.
    struct TAdmissionWork {
        std::uint64_t Newcomers = 0;
        std::uint64_t CounterReads = 0;
    };
    TAdmissionWork AdmissionWork() const;
    // Opens every binding (raising EIdCouldNotBindSocket with the system's text when one cannot
    // be bound; then none stays open) or closes them, ending every connection.
    void SetActive(bool active);

private:
    friend struct idnet::HttpServerState;
    void start();
    void stop();

    bool active_ = false;
    std::unique_ptr<idnet::HttpServerState> state_;
};
