#include "platform/net/IdIOHandler.h"

#include "platform/rtl/Clock.h"

#include <algorithm>
#include <optional>

namespace {

// Milliseconds a ReadLn may wait; negative: no limit.
int effectiveTimeout(int timeout, int readTimeout) {
    if (timeout == IdTimeoutDefault) timeout = readTimeout > 0 ? readTimeout : IdTimeoutInfinite;
    return timeout == IdTimeoutInfinite ? -1 : timeout;
}

// How many bytes at the end of `buffer` may be the start of the terminator still arriving; all
// bytes before them are line content for certain.
std::size_t pendingEndingSize(const std::string& buffer, const std::string& ending, bool stripCR) {
    for (std::size_t length = std::min(ending.size() - 1, buffer.size()); length > 0; --length) {
        if (buffer.compare(buffer.size() - length, length, ending, 0, length) == 0) return length;
    }
    return stripCR && !buffer.empty() && buffer.back() == '\r' ? 1 : 0;
}

} // namespace

std::string TIdIOHandler::ReadLn(const std::string& terminator, int timeout, int maxLineLength) {
    const int timeoutMs = effectiveTimeout(timeout, ReadTimeout);
    // The time-out runs on the platform clock, as every wait does.
    if (timeoutMs < 0) return readLine(terminator, std::nullopt, maxLineLength);
    return readLine(terminator, rtl::Clock::current().ticks() + static_cast<rtl::Ticks>(timeoutMs), maxLineLength);
}

std::string TIdIOHandler::ReadLnUntil(const std::string& terminator, rtl::Ticks deadline, int maxLineLength) {
    return readLine(terminator, deadline, maxLineLength);
}

std::string TIdIOHandler::readLine(const std::string& terminator, std::optional<rtl::Ticks> deadline,
                                   int maxLineLength) {
    const std::string& ending = terminator.empty() ? IdLF : terminator;
    const std::size_t limit = static_cast<std::size_t>(maxLineLength < 0 ? MaxLineLength : maxLineLength);
    // With LF as the terminator a CR before it belongs to the ending, not to the line.
    const bool stripCR = ending == IdLF;
    rtl::Clock& clock = rtl::Clock::current();
    readLnTimedOut_ = false;

    std::size_t searchFrom = 0;
    bool lookedAtDeadline = false;
    for (;;) {
        std::size_t found = buffer_.find(ending, searchFrom);
        if (found != std::string::npos) {
            std::string line = buffer_.substr(0, found);
            buffer_.erase(0, found + ending.size());
            if (stripCR && !line.empty() && line.back() == '\r') line.pop_back();
            if (limit > 0 && line.size() > limit) throw EIdReadLnMaxLineLengthExceeded();
            return line;
        }
        if (limit > 0 && buffer_.size() - pendingEndingSize(buffer_, ending, stripCR) > limit)
            throw EIdReadLnMaxLineLengthExceeded();
        searchFrom = buffer_.size() >= ending.size() ? buffer_.size() - ending.size() + 1 : 0;

        if (closed_) throw EIdNotConnected();
        if (peerClosed_) throw EIdConnClosedGracefully();
        if (stopRequested()) {
            readLnTimedOut_ = true;
            return "";
        }
        int waitMs = -1;
        if (deadline) {
            const rtl::Ticks now = clock.ticks();
            if (now >= *deadline) {
                // What has arrived by the deadline counts, with a time-out of 0 too: one look
                // without waiting before giving up.
                if (!lookedAtDeadline) {
                    lookedAtDeadline = true;
                    fillBuffer(0);
                    continue;
                }
                readLnTimedOut_ = true;
                return "";
            }
            waitMs = clock.descriptorWaitSlice(*deadline - now);
        }
        fillBuffer(waitMs);
    }
}

bool TIdIOHandler::fillBuffer(int timeoutMs) {
    // A look without waiting (Connected) takes what is there even after a stop.
    idnet::Waker* waker = timeoutMs != 0 ? stopWaker_.get() : nullptr;
    if (idnet::waitReadable(socket_.fd(), timeoutMs, waker) != idnet::WaitResult::Ready) return false;
    char chunk[16384];
    std::size_t count = socket_.receive(chunk, sizeof chunk);
    if (count == 0) {
        peerClosed_ = true;
        return false;
    }
    buffer_.append(chunk, count);
    return true;
}

void TIdIOHandler::SetStopToken(std::stop_token token) {
    wakeOnStop_.reset();
    stopToken_ = std::move(token);
    // A waker fired by an earlier token's stop would end every wait at once.
    if (stopWaker_) stopWaker_->reset();
    if (!stopToken_.stop_possible()) return;
    if (!stopWaker_) stopWaker_ = std::make_unique<idnet::Waker>();
    // Fires at once when the token is stopped already.
    wakeOnStop_.emplace(stopToken_, idnet::WakeOnStop{stopWaker_.get()});
}

void TIdIOHandler::Write(const std::string& text) {
    if (closed_) throw EIdNotConnected();
    socket_.sendAll(text.data(), text.size());
}

void TIdIOHandler::Write(const TIdBytes& bytes) {
    if (closed_) throw EIdNotConnected();
    socket_.sendAll(bytes.data(), bytes.size());
}

bool TIdIOHandler::TryWrite(const std::string& text) {
    return !closed_ && socket_.trySend(text.data(), text.size());
}

bool TIdIOHandler::Connected() {
    if (closed_) return false;
    if (!buffer_.empty()) return true;
    if (peerClosed_) return false;
    fillBuffer(0);
    return !peerClosed_ || !buffer_.empty();
}

void TIdIOHandler::Close() {
    std::lock_guard<std::mutex> lock(socketMutex_);
    closed_ = true;
    socket_.shutdownBoth();
}

void TIdIOHandler::Open(idnet::Socket socket) {
    std::lock_guard<std::mutex> lock(socketMutex_);
    socket_ = std::move(socket);
    buffer_.clear();
    peerClosed_ = false;
    readLnTimedOut_ = false;
    closed_ = !socket_.valid();
}

idnet::Endpoint TIdIOHandler::PeerEndpoint() const {
    std::lock_guard<std::mutex> lock(socketMutex_);
    return socket_.peerEndpoint();
}

idnet::Endpoint TIdIOHandler::LocalEndpoint() const {
    std::lock_guard<std::mutex> lock(socketMutex_);
    return socket_.localEndpoint();
}
