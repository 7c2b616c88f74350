#include "platform/net/IdTCPServer.h"

#include "platform/net/IdSocket.h"

#include <atomic>
#include <thread>
#include <vector>

namespace idnet {

struct TcpServerState {
    struct Listener {
        Socket socket;
        TIdSocketHandle* binding;
    };
    std::vector<Listener> listeners;
    Waker waker;
    std::thread acceptThread;
    std::atomic<bool> stopping{false};
};

} // namespace idnet

namespace {

// The server side of an accepted connection, opened on the accepted socket.
class ServerConnection : public TIdTCPConnection {
public:
    using TIdTCPConnection::OpenSocket;
};

// The thread that serves one connection.
class ConnectionThread : public TThread {
public:
    explicit ConnectionThread(std::function<void()> body) : TThread(true), body_(std::move(body)) {}

protected:
    void Execute() override { body_(); }

private:
    std::function<void()> body_;
};

struct ThreadDeleter {
    void operator()(ConnectionThread* thread) const {
        thread->WaitFor();
        thread->Free();
    }
};

} // namespace

struct TIdTCPServer::Served {
    Served() : context(&connection, &connection.Binding) {}
    ServerConnection connection;
    TIdContext context;
    std::unique_ptr<ConnectionThread, ThreadDeleter> thread;
    // Set when the connection has ended and OnDisconnect is about to run.
    std::atomic<bool> ending{false};
    // Set once OnDisconnect has returned; the slot then counts as free.
    std::atomic<bool> finished{false};
};

namespace {

// Whether an exception only says that the connection ended, which is no error of the handler.
bool isConnectionEnd(const Exception& error) {
    return dynamic_cast<const EIdConnClosedGracefully*>(&error) || dynamic_cast<const EIdNotConnected*>(&error);
}

} // namespace

TIdTCPServer::TIdTCPServer(TComponent* owner) : TComponent(owner) {}

TIdTCPServer::~TIdTCPServer() {
    if (active_) stop();
}

void TIdTCPServer::SetActive(bool active) {
    if (active == active_) return;
    if (active) {
        start();
    } else {
        stop();
    }
}

void TIdTCPServer::start() {
    if (!OnExecute) throw EIdException("OnExecute event is not assigned.");
    auto state = std::make_unique<idnet::TcpServerState>();
    if (Bindings.Count() == 0) Bindings.Add();
    for (int i = 0; i < Bindings.Count(); ++i) {
        TIdSocketHandle* binding = Bindings[i];
        TIdPort port = binding->Port != 0 ? binding->Port : DefaultPort;
        idnet::Socket socket = idnet::Socket::listenTcp(binding->IP, port, ListenQueue);
        binding->Port = socket.localEndpoint().port;
        state->listeners.push_back({std::move(socket), binding});
    }
    state_ = std::move(state);
    active_ = true;
    state_->acceptThread = std::thread([this] { acceptLoop(); });
}

void TIdTCPServer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_->stopping = true;
    }
    slotFreed_.notify_all();
    state_->waker.wake();
    state_->acceptThread.join();
    state_->listeners.clear();
    // Closing each connection wakes its thread out of any read; the thread then runs
    // OnDisconnect and ends.
    std::list<std::unique_ptr<Served>> ending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending.swap(served_);
    }
    for (auto& served : ending) served->connection.IOHandler->Close();
    // Each thread is waited for before its connection goes.
    for (auto& served : ending) served->thread.reset();
    state_.reset();
    active_ = false;
}

int TIdTCPServer::ContextCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slotsHeld(true);
}

int TIdTCPServer::slotsHeld(bool countEnding) const {
    int held = 0;
    for (const auto& served : served_) held += served->finished || (!countEnding && served->ending) ? 0 : 1;
    return held;
}

void TIdTCPServer::reapFinished() {
    std::list<std::unique_ptr<Served>> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = served_.begin(); it != served_.end();) {
            if ((*it)->finished) {
                finished.push_back(std::move(*it));
                it = served_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& served : finished) served->thread.reset();
}

void TIdTCPServer::acceptLoop() {
    idnet::TcpServerState& state = *state_;
    while (!state.stopping) {
        std::vector<int> fds;
        for (auto& listener : state.listeners) fds.push_back(listener.socket.fd());
        int ready = idnet::waitAnyReadable(fds, state.waker);
        reapFinished();
        if (ready < 0) continue;
        idnet::TcpServerState::Listener& listener = state.listeners[static_cast<std::size_t>(ready)];
        idnet::Socket socket = listener.socket.accept(nullptr);
        if (!socket.valid()) continue;
        // A peer beyond the limit is closed at once, before any event sees it.
        if (MaxConnections > 0 && !waitForFreeSlot()) continue;
        auto served = std::make_unique<Served>();
        served->connection.OpenSocket(std::move(socket));
        Served* raw = served.get();
        raw->thread.reset(NewObject<ConnectionThread>([this, raw] { serve(raw); }));
        std::lock_guard<std::mutex> lock(mutex_);
        served_.push_back(std::move(served));
        raw->thread->Start();
    }
}

bool TIdTCPServer::waitForFreeSlot() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits only while some connection that holds a slot has ended: its slot comes free.
    slotFreed_.wait(lock, [&] {
        return state_->stopping || slotsHeld(true) < MaxConnections || slotsHeld(false) >= MaxConnections;
    });
    return !state_->stopping && slotsHeld(true) < MaxConnections;
}

void TIdTCPServer::serve(Served* served) {
    TIdContext* context = &served->context;
    auto report = [&](Exception& error) {
        if (!isConnectionEnd(error) && OnException) OnException(context, error);
    };
    try {
        if (OnConnect) OnConnect(context);
        while (!state_->stopping && served->connection.Connected()) OnExecute(context);
    } catch (Exception& error) {
        report(error);
    } catch (std::exception& error) {
        Exception wrapped(error.what());
        report(wrapped);
    }
    served->connection.IOHandler->Close();
    served->ending = true;
    try {
        if (OnDisconnect) OnDisconnect(context);
    } catch (Exception& error) {
        report(error);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        served->finished = true;
    }
    slotFreed_.notify_all();
}
