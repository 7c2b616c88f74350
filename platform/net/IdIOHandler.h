#pragma once
// The reading and writing side of one TCP connection: a receive buffer cut into lines, writes of
// text and bytes, and the connection's open/closed state.
//
// Thread safety: ReadLn, Write, Connected and SetStopToken belong to the thread that serves the
// connection. Close may be called from any thread; it wakes a ReadLn blocked on that connection,
// which then raises EIdConnClosedGracefully. A stop requested through the token (from any thread)
// ends a ReadLn's wait at once.

#include "platform/net/IdGlobal.h"
#include "platform/net/IdSocket.h"
#include "platform/rtl/Clock.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

class TIdIOHandler {
public:
    TIdIOHandler() = default;
    TIdIOHandler(const TIdIOHandler&) = delete;
    TIdIOHandler& operator=(const TIdIOHandler&) = delete;

    // Milliseconds ReadLn waits when given IdTimeoutDefault; 0 or IdTimeoutInfinite: no limit.
    int ReadTimeout = 0;
    // Longest line ReadLn accepts when given no limit of its own.
    int MaxLineLength = IdMaxLineLengthDefault;

    // The next line without its terminator. A terminator of LF also takes a CR before it away.
    // Returns "" when no whole line arrived within `timeout` (ReadLnTimedOut() then tells it apart
    // from an empty line); raises EIdConnClosedGracefully when the peer closed before a whole line
    // and EIdReadLnMaxLineLengthExceeded ("Max line length exceeded.") when more than
    // `maxLineLength` bytes arrived without the terminator.
    std::string ReadLn(const std::string& terminator = IdLF, int timeout = IdTimeoutDefault,
                       int maxLineLength = -1);
    // The same, waiting until the platform clock reaches `deadline` at the latest: a wait that
    // must end at a moment fixed beforehand (a silence limit) ends then, however the clock moved
    // since that moment was taken.
    std::string ReadLnUntil(const std::string& terminator, rtl::Ticks deadline, int maxLineLength = -1);
    bool ReadLnTimedOut() const { return readLnTimedOut_; }

    void Write(const std::string& text);
    void Write(const TIdBytes& bytes);
    void WriteLn(const std::string& text) { Write(text + IdEOL); }
    // Writes when the connection is still there; false when it is not.
    bool TryWrite(const std::string& text);

    // Open while the socket is attached, not closed by us, and the peer has not closed with
    // nothing left to read.
    bool Connected();
    bool InputBufferIsEmpty() const { return buffer_.empty(); }

    // Ends the connection in both directions; the descriptor is released by Open or destruction.
    void Close();

    // Takes over a connected socket (the previous one, if any, is released).
    void Open(idnet::Socket socket);
    // Once a stop is requested through `token`, ReadLn stops waiting for data and returns as on a
    // time-out, now and in every later call.
    void SetStopToken(std::stop_token token);
    idnet::Endpoint PeerEndpoint() const;
    idnet::Endpoint LocalEndpoint() const;

private:
    // ReadLn's work, with no limit when `deadline` is empty.
    std::string readLine(const std::string& terminator, std::optional<rtl::Ticks> deadline, int maxLineLength);
    // Appends what arrives within `timeoutMs` (negative: no limit); false when nothing came in time.
    bool fillBuffer(int timeoutMs);
    bool stopRequested() const { return stopToken_.stop_requested(); }

    mutable std::mutex socketMutex_;
    idnet::Socket socket_;
    std::atomic<bool> closed_{true};
    bool peerClosed_ = false;
    bool readLnTimedOut_ = false;
    std::string buffer_;
    std::stop_token stopToken_;
    // Fired by a stop request, once for the token, so that every wait after it ends at once; made
    // with the first token that can stop.
    std::unique_ptr<idnet::Waker> stopWaker_;
    std::optional<std::stop_callback<idnet::WakeOnStop>> wakeOnStop_;
};
