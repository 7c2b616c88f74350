#include "platform/net/IdUDPServer.h"

#include "platform/net/IdSocket.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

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

// Datagrams read and not yet handed over, shared by a listener and its reading thread.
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
    bool reading = true;
};

} // namespace idnet

TIdUDPListenerThread::TIdUDPListenerThread(TIdUDPServer& server, idnet::Socket& socket, TIdSocketHandle& binding)
    : TThread(true), server_(server), socket_(socket), binding_(binding),
      waiting_(std::make_unique<idnet::UdpWaiting>()) {}

TIdUDPListenerThread::~TIdUDPListenerThread() = default;

void TIdUDPListenerThread::StopReading() {
    {
        std::lock_guard lock(waiting_->mutex);
        waiting_->stopping = true;
    }
    waiting_->changed.notify_all();
}

void TIdUDPListenerThread::readDatagrams() {
    idnet::UdpWaiting& waiting = *waiting_;
    const std::size_t largest = static_cast<std::size_t>(server_.BufferSize > 0 ? server_.BufferSize : 65536);
    const std::size_t mostWaiting = static_cast<std::size_t>(std::max(1, server_.MaxWaitingBytes));
    const std::size_t mostPerPass = static_cast<std::size_t>(std::max(1, server_.MaxBatchDatagrams));
    std::vector<std::uint8_t> buffer(largest);
    std::vector<idnet::UdpWaiting::Received> fresh;
    try {
        for (;;) {
            {
                std::unique_lock lock(waiting.mutex);
                waiting.changed.wait(lock, [&] { return waiting.bytes < mostWaiting || waiting.stopping; });
                if (waiting.stopping) break;
            }
            if (idnet::waitReadable(socket_.fd(), -1, &server_.state_->waker) != idnet::WaitResult::Ready) break;
            // Everything waiting now; under a flood that never lets up, a batch's worth at a time.
            std::size_t bytes = 0;
            while (fresh.size() < mostPerPass) {
                idnet::Endpoint peer;
                const std::optional<std::size_t> size = socket_.tryReceiveFrom(buffer.data(), buffer.size(), &peer);
                if (!size) break;
                fresh.push_back({TIdBytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*size)),
                                 std::move(peer)});
                bytes += *size + idnet::perDatagram;
                if (bytes >= mostWaiting) break;
            }
            {
                std::lock_guard lock(waiting.mutex);
                for (auto& received : fresh) waiting.datagrams.push_back(std::move(received));
                waiting.bytes += bytes;
            }
            fresh.clear();
            waiting.changed.notify_all();
        }
    } catch (const std::exception&) {
        // A socket that fails ends the reading; what was read is still handed over.
    }
    {
        std::lock_guard lock(waiting.mutex);
        waiting.reading = false;
    }
    waiting.changed.notify_all();
}

void TIdUDPListenerThread::Execute() {
    idnet::UdpWaiting& waiting = *waiting_;
    const std::size_t mostPerBatch = static_cast<std::size_t>(std::max(1, server_.MaxBatchDatagrams));
    std::thread reader([this] { readDatagrams(); });
    std::vector<idnet::UdpWaiting::Received> batch;
    for (;;) {
        {
            std::unique_lock lock(waiting.mutex);
            waiting.changed.wait(lock, [&] { return !waiting.datagrams.empty() || !waiting.reading || waiting.stopping; });
            // Stopped, or the reading failed and everything went over. What waits when the
            // server stops is dropped, as what still waits in the socket is.
            if (waiting.stopping || waiting.datagrams.empty()) break;
            while (!waiting.datagrams.empty() && batch.size() < mostPerBatch) {
                waiting.bytes -= waiting.datagrams.front().data.size() + idnet::perDatagram;
                batch.push_back(std::move(waiting.datagrams.front()));
                waiting.datagrams.pop_front();
            }
        }
        waiting.changed.notify_all(); // room for the reader
        Synchronize(this, [&] {
            for (const auto& received : batch) {
                binding_.PeerIP = received.peer.ip;
                binding_.PeerPort = received.peer.port;
                server_.deliver(this, received.data, &binding_);
            }
        });
        batch.clear();
    }
    reader.join();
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
