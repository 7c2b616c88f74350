#include "platform/net/IdUDPServer.h"

#include "platform/net/IdSocket.h"

#include <algorithm>
#include <optional>

namespace idnet {

struct UdpServerState {
    struct ThreadDeleter {
        void operator()(TIdUDPListenerThread* thread) const {
            thread->Terminate();
            thread->WaitFor();
            thread->Free();
        }
    };
    std::vector<Socket> sockets;
    std::vector<std::unique_ptr<TIdUDPListenerThread, ThreadDeleter>> threads;
    Waker waker;
};

} // namespace idnet

TIdUDPListenerThread::TIdUDPListenerThread(TIdUDPServer& server, idnet::Socket& socket, TIdSocketHandle& binding)
    : TThread(true), server_(server), socket_(socket), binding_(binding) {}

void TIdUDPListenerThread::Execute() {
    struct Received {
        TIdBytes data;
        idnet::Endpoint peer;
    };
    const std::size_t largest = static_cast<std::size_t>(server_.BufferSize > 0 ? server_.BufferSize : 65536);
    const std::size_t maxDatagrams = static_cast<std::size_t>(std::max(1, server_.MaxBatchDatagrams));
    const std::size_t maxBytes = static_cast<std::size_t>(std::max(1, server_.MaxBatchBytes));
    std::vector<std::uint8_t> buffer(largest);
    // Kept from batch to batch, so that their storage is reused.
    std::vector<Received> batch;
    while (!Terminated()) {
        if (idnet::waitReadable(socket_.fd(), -1, &server_.state_->waker) != idnet::WaitResult::Ready) break;
        // Everything waiting now, within the batch's limits.
        std::size_t count = 0;
        std::size_t bytes = 0;
        while (count < maxDatagrams && bytes < maxBytes) {
            idnet::Endpoint peer;
            const std::optional<std::size_t> size = socket_.tryReceiveFrom(buffer.data(), buffer.size(), &peer);
            if (!size) break;
            if (batch.size() == count) batch.emplace_back();
            Received& received = batch[count++];
            received.data.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*size));
            received.peer = std::move(peer);
            bytes += *size;
        }
        if (count == 0) continue;
        Synchronize(this, [&] {
            for (std::size_t i = 0; i < count; ++i) {
                binding_.PeerIP = batch[i].peer.ip;
                binding_.PeerPort = batch[i].peer.port;
                server_.deliver(this, batch[i].data, &binding_);
            }
        });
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
