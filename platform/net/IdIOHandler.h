#pragma once
// The reading and writing side of one TCP connection: a receive buffer cut into lines, writes of
// text and bytes, and the connection's open/closed state.
//
// Thread safety: ReadLn, Write and Connected belong to the thread that serves the connection.
// Close may be called from any thread; it wakes a ReadLn blocked on that connection, which then
// raises EIdConnClosedGracefully.

#include "platform/net/IdGlobal.h"
#include "platform/net/IdSocket.h"

#include <atomic>
#include <mutex>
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
    idnet::Endpoint PeerEndpoint() const;
    idnet::Endpoint LocalEndpoint() const;

private:
    // Appends what arrives within `timeoutMs` (negative: no limit); false when nothing came in time.
    bool fillBuffer(int timeoutMs);

    mutable std::mutex socketMutex_;
    idnet::Socket socket_;
    std::atomic<bool> closed_{true};
    bool peerClosed_ = false;
    bool readLnTimedOut_ = false;
    std::string buffer_;
};
