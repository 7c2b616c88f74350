#include "platform/net/IdUDPServer.h"

#include "platform/net/IdSocket.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace idnet {

// What a datagram costs in memory beyond its bytes while it waits, counted against the limit.
constexpr std::size_t perDatagram = 160;

struct UdpServerState {
    struct ThreadDeleter {
        void operator()(TIdUDPListenerThread* thread) const {
            thread->Terminate();
            thread->StopReading();
            thread->WaitFor();
            thread->Free();
        }
    };
    std::vector<Socket> sockets;
    std::vector<std::unique_ptr<TIdUDPListenerThread, ThreadDeleter>> threads;
    Waker waker;
};

// Datagrams read and not yet handed over, shared by a listener and its hand-overs queued to the
// user-interface thread (which may run after the listener is gone: `cancelled` tells them).
struct UdpWaiting {
    struct Received {
        TIdBytes data;
        Endpoint peer;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Received> datagrams;
    std::size_t bytes = 0;
    bool stopping = false;
    bool queued = false;  // a hand-over waits in the queue
    bool running = false; // a hand-over runs on the user-interface thread
    std::atomic<bool> cancelled{false};
};

} // namespace idnet

TIdUDPListenerThread::TIdUDPListenerThread(TIdUDPServer& server, idnet::Socket& socket, TIdSocketHandle& binding)
    : TThread(true), server_(server), socket_(socket), binding_(binding),
      waiting_(std::make_shared<idnet::UdpWaiting>()) {}

TIdUDPListenerThread::~TIdUDPListenerThread() {
    // No hand-over may touch this thread once it is gone: those still queued find the flag, and
    // one running on the user-interface thread is waited for (unless this runs inside it).
    std::unique_lock lock(waiting_->mutex);
    waiting_->cancelled = true;
    if (!CurrentThreadIsMain()) waiting_->changed.wait(lock, [&] { return !waiting_->running; });
}

void TIdUDPListenerThread::StopReading() {
    {
        std::lock_guard lock(waiting_->mutex);
        waiting_->stopping = true;
    }
    waiting_->changed.notify_all();
}

void TIdUDPListenerThread::queueHandOver() {
    waiting_->queued = true;
    ForceQueue(this, [self = this, waiting = waiting_] { handOver(self, waiting); });
}

void TIdUDPListenerThread::handOver(TIdUDPListenerThread* self, const std::shared_ptr<idnet::UdpWaiting>& waiting) {
    std::vector<idnet::UdpWaiting::Received> batch;
    {
        std::lock_guard lock(waiting->mutex);
        waiting->queued = false;
        // The listener is gone (or going): `self` may not be touched.
        if (waiting->cancelled) return;
        const std::size_t most = static_cast<std::size_t>(std::max(1, self->server_.MaxBatchDatagrams));
        while (!waiting->datagrams.empty() && batch.size() < most) {
            waiting->bytes -= waiting->datagrams.front().data.size() + idnet::perDatagram;
            batch.push_back(std::move(waiting->datagrams.front()));
            waiting->datagrams.pop_front();
        }
        // More waits: the next hand-over is queued before this one works, so that the
        // user-interface thread goes on with it without waiting for the listener.
        if (!waiting->datagrams.empty()) self->queueHandOver();
        waiting->running = true;
    }
    waiting->changed.notify_all(); // room for the reading
    for (const auto& received : batch) {
        if (waiting->cancelled) break;
        self->binding_.PeerIP = received.peer.ip;
        self->binding_.PeerPort = received.peer.port;
        self->server_.deliver(self, received.data, &self->binding_);
    }
    {
        std::lock_guard lock(waiting->mutex);
        waiting->running = false;
    }
    waiting->changed.notify_all();
}

void TIdUDPListenerThread::Execute() {
    idnet::UdpWaiting& waiting = *waiting_;
    const std::size_t largest = static_cast<std::size_t>(server_.BufferSize > 0 ? server_.BufferSize : 65536);
    const std::size_t mostWaiting = static_cast<std::size_t>(std::max(1, server_.MaxWaitingBytes));
    const std::size_t mostPerPass = static_cast<std::size_t>(std::max(1, server_.MaxBatchDatagrams));
    std::vector<std::uint8_t> buffer(largest);
    std::vector<idnet::UdpWaiting::Received> fresh;
    for (;;) {
        {
            std::unique_lock lock(waiting.mutex);
            waiting.changed.wait(lock, [&] { return waiting.bytes < mostWaiting || waiting.stopping; });
            if (waiting.stopping) break;
        }
        if (idnet::waitReadable(socket_.fd(), -1, &server_.state_->waker) != idnet::WaitResult::Ready) break;
        // Everything waiting now; under a flood that never lets up, a batch's worth at a time.
        std::size_t bytes = 0;
        while (fresh.size() < mostPerPass && bytes < mostWaiting) {
            idnet::Endpoint peer;
            const std::optional<std::size_t> size = socket_.tryReceiveFrom(buffer.data(), buffer.size(), &peer);
            if (!size) break;
            fresh.push_back({TIdBytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*size)),
                             std::move(peer)});
            bytes += *size + idnet::perDatagram;
        }
        std::lock_guard lock(waiting.mutex);
        if (waiting.stopping) break;
        for (auto& received : fresh) waiting.datagrams.push_back(std::move(received));
        waiting.bytes += bytes;
        fresh.clear();
        if (!waiting.queued && !waiting.datagrams.empty()) queueHandOver();
    }
}

TIdUDPServer::TIdUDPServer(TComponent* owner) : TComponent(owner) {}

TIdUDPServer::~TIdUDPServer() {
    if (active_) stop();
}

void TIdUDPServer::SetActive(bool active) {
    if (active == active_) return;
    if (active) {
        start();
    } else {
        stop();
    }
}

void TIdUDPServer::start() {
    auto state = std::make_unique<idnet::UdpServerState>();
    if (Bindings.Count() == 0) Bindings.Add();
    for (int i = 0; i < Bindings.Count(); ++i) {
        TIdSocketHandle* binding = Bindings[i];
        idnet::Socket socket = idnet::Socket::bindUdp(binding->IP, binding->Port != 0 ? binding->Port : DefaultPort);
        const int granted = ReceiveBufferSize > 0 ? socket.setReceiveBufferSize(ReceiveBufferSize)
                                                  : socket.receiveBufferSize();
        if (i == 0) grantedReceiveBuffer_ = granted;
        idnet::Endpoint bound = socket.localEndpoint();
        binding->IP = bound.ip;
        binding->Port = bound.port;
        state->sockets.push_back(std::move(socket));
    }
    state_ = std::move(state);
    for (int i = 0; i < Bindings.Count(); ++i) {
        auto* thread = NewObject<TIdUDPListenerThread>(*this, state_->sockets[static_cast<std::size_t>(i)], *Bindings[i]);
        state_->threads.emplace_back(thread);
        thread->Start();
    }
    active_ = true;
}

void TIdUDPServer::stop() {
    state_->waker.wake();
    state_->threads.clear();
    state_.reset();
    active_ = false;
    grantedReceiveBuffer_ = 0;
}

void TIdUDPServer::deliver(TIdUDPListenerThread* thread, const TIdBytes& data, TIdSocketHandle* binding) {
    if (!OnUDPRead) return;
    // A failing handler loses its datagram only; the listener goes on.
    try {
        OnUDPRead(thread, data, binding);
    } catch (Exception& error) {
        if (OnUDPException) OnUDPException(thread, binding, error.Message());
    } catch (std::exception& error) {
        if (OnUDPException) OnUDPException(thread, binding, error.what());
    }
}
