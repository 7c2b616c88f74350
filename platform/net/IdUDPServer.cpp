#include "platform/net/IdUDPServer.h"

#include "platform/net/IdSocket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace idnet {

// What a datagram costs in memory beyond its bytes while it waits, counted against the limit.
constexpr std::size_t perDatagram = 160;
// Datagrams taken from the socket by one system call at most.
constexpr std::size_t receivedAtOnce = 64;
// Batches kept for their memory once handed over, and the most memory such a batch may keep, so
// that a flood's peak is given back.
constexpr std::size_t sparesKept = 2;
constexpr std::size_t spareBytesKept = 1024 * 1024;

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
};

// Datagrams read together, one after the other in one piece of memory, handed over together.
struct UdpBatch {
    struct Datagram {
        std::size_t offset;
        std::size_t size;
        Endpoint peer;
    };
    std::vector<std::uint8_t> bytes;
    std::vector<Datagram> datagrams;

    std::size_t cost() const { return bytes.size() + datagrams.size() * perDatagram; }
};

// Datagrams read and not yet handed over, shared by a listener and its hand-overs queued to the
// user-interface thread (which may run after the listener is gone: `cancelled` tells them).
struct UdpWaiting {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<UdpBatch> batches; // oldest first
    std::vector<UdpBatch> spares; // handed over, emptied, kept for their memory
    std::size_t bytes = 0;
    bool stopping = false;
    bool queued = false;  // a hand-over waits in the queue
    bool running = false; // a hand-over runs on the user-interface thread
    std::atomic<bool> cancelled{false};
    // The datagram being delivered, its memory kept from one to the next: user-interface thread.
    TIdBytes delivered;

    // A batch to fill; the caller holds the mutex.
    UdpBatch spare() {
        if (spares.empty()) return {};
        UdpBatch batch = std::move(spares.back());
        spares.pop_back();
        return batch;
    }
    // Keeps a batch's memory for the next, unless enough is kept; the caller holds the mutex.
    void recycle(UdpBatch&& batch) {
        if (spares.size() >= sparesKept || batch.bytes.capacity() > spareBytesKept) return;
        batch.bytes.clear();
        batch.datagrams.clear();
        spares.push_back(std::move(batch));
    }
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
    // Ends a wait in the receiving call, and every later one returns at once (an unconnected
    // socket reports the shutdown as failed, and is shut all the same).
    socket_.shutdownBoth();
}

void TIdUDPListenerThread::queueHandOver() {
    ForceQueue(this, [self = this, waiting = waiting_] { handOver(self, waiting); });
}

void TIdUDPListenerThread::handOver(TIdUDPListenerThread* self, const std::shared_ptr<idnet::UdpWaiting>& waiting) {
    idnet::UdpBatch batch;
    bool more = false;
    {
        std::lock_guard lock(waiting->mutex);
        waiting->queued = false;
        // The listener is gone (or going): `self` may not be touched.
        if (waiting->cancelled || waiting->batches.empty()) return;
        batch = std::move(waiting->batches.front());
        waiting->batches.pop_front();
        waiting->bytes -= batch.cost();
        more = !waiting->batches.empty();
        waiting->queued = more;
        waiting->running = true;
    }
    waiting->changed.notify_all(); // room for the reading
    // More waits: the next hand-over is queued before this one works, so that the user-interface
    // thread goes on with it without waiting for the listener. Outside the lock, which the
    // listener takes for every batch; `running` keeps the listener from going meanwhile.
    if (more) self->queueHandOver();
    TIdBytes& data = waiting->delivered;
    for (const idnet::UdpBatch::Datagram& datagram : batch.datagrams) {
        if (waiting->cancelled) break;
        self->binding_.PeerIP = datagram.peer.ip;
        self->binding_.PeerPort = datagram.peer.port;
        const auto first = batch.bytes.begin() + static_cast<std::ptrdiff_t>(datagram.offset);
        data.assign(first, first + static_cast<std::ptrdiff_t>(datagram.size));
        self->server_.deliver(self, data, &self->binding_);
    }
    {
        std::lock_guard lock(waiting->mutex);
        waiting->running = false;
        waiting->recycle(std::move(batch));
    }
    waiting->changed.notify_all();
}

void TIdUDPListenerThread::Execute() {
    idnet::UdpWaiting& waiting = *waiting_;
    const std::size_t largest = static_cast<std::size_t>(server_.BufferSize > 0 ? server_.BufferSize : 65536);
    const std::size_t mostWaiting = static_cast<std::size_t>(std::max(1, server_.MaxWaitingBytes));
    const std::size_t mostPerPass = static_cast<std::size_t>(std::max(1, server_.MaxBatchDatagrams));
    // One slot of the largest size per datagram of a system call; only the pages written are
    // ever touched.
    const std::size_t slots = std::min(mostPerPass, idnet::receivedAtOnce);
    const auto area = std::make_unique_for_overwrite<std::uint8_t[]>(largest * slots);
    const auto gather = std::chrono::microseconds(std::max(0, server_.GatherMicroseconds));
    std::size_t sizes[idnet::receivedAtOnce];
    idnet::Endpoint peers[idnet::receivedAtOnce];
    for (;;) {
        idnet::UdpBatch batch;
        {
            std::unique_lock lock(waiting.mutex);
            waiting.changed.wait(lock, [&] { return waiting.bytes < mostWaiting || waiting.stopping; });
            if (waiting.stopping) break;
            batch = waiting.spare();
        }
        // The first call waits for a datagram, the rest take what waits besides; under a flood
        // that never lets up, a batch's worth at a time.
        std::size_t cost = 0;
        bool gathered = gather.count() == 0;
        while (batch.datagrams.size() < mostPerPass && cost < mostWaiting) {
            const std::size_t asked = std::min(slots, mostPerPass - batch.datagrams.size());
            const std::size_t taken = batch.datagrams.empty()
                                          ? socket_.receiveMany(area.get(), largest, asked, sizes, peers)
                                          : socket_.tryReceiveMany(area.get(), largest, asked, sizes, peers);
            for (std::size_t i = 0; i < taken; ++i) {
                const std::uint8_t* bytes = area.get() + i * largest;
                batch.datagrams.push_back({batch.bytes.size(), sizes[i], std::move(peers[i])});
                batch.bytes.insert(batch.bytes.end(), bytes, bytes + sizes[i]);
                cost += sizes[i] + idnet::perDatagram;
            }
            if (taken < asked) {
                // Less waited than a call takes: the rest of a burst may be on its way. Once per
                // batch, it is given a moment to come (a real sleep: the clock of tests does not
                // pace the network), so that the burst is handed over, and wakes the
                // user-interface thread, once. Nothing read means the reading ends.
                if (gathered || batch.datagrams.empty()) break;
                gathered = true;
                std::this_thread::sleep_for(gather);
            }
        }
        bool wake = false;
        {
            std::lock_guard lock(waiting.mutex);
            if (waiting.stopping) break;
            if (batch.datagrams.empty()) {
                waiting.recycle(std::move(batch));
                continue;
            }
            waiting.bytes += cost;
            waiting.batches.push_back(std::move(batch));
            wake = !waiting.queued;
            waiting.queued = true;
        }
        // The user-interface thread is woken once the lock is let go, so that it does not at once
        // wait for it; the flag set above keeps a second hand-over from being queued meanwhile.
        if (wake) queueHandOver();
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
