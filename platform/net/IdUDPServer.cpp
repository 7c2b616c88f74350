#include "platform/net/IdUDPServer.h"

#include "platform/net/IdSocket.h"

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
    TIdBytes buffer(static_cast<std::size_t>(server_.BufferSize > 0 ? server_.BufferSize : 8192));
    while (!Terminated()) {
        if (idnet::waitReadable(socket_.fd(), -1, &server_.state_->waker) != idnet::WaitResult::Ready) break;
        idnet::Endpoint peer;
        std::size_t size = socket_.receiveFrom(buffer.data(), buffer.size(), &peer);
        TIdBytes data(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
        Synchronize(this, [&] {
            binding_.PeerIP = peer.ip;
            binding_.PeerPort = peer.port;
            server_.deliver(this, data, &binding_);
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
