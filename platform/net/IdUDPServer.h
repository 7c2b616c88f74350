#pragma once
// A UDP server: one listening thread per binding; each datagram is handed to OnUDPRead on the
// user-interface thread, with the binding that received it. The listener keeps up with a flood:
// its socket has a receive buffer of several megabytes; it takes every datagram waiting at each
// wake-up, many with one system call, also while the user-interface thread is busy, and hands them
// over in batches queued to that thread, never waiting for it. A batch lies in one piece of memory,
// kept for the next one. A burst may be gathered for a moment first (GatherMicroseconds).
//
// Thread safety: Bindings, the sizes and the events are set before activation; SetActive and the
// destructor are called by the owner's thread (deactivation waits for the listening threads and
// for a hand-over running on the UI thread; datagrams not yet handed over are dropped).
// OnUDPRead and OnUDPException run on the UI thread.

#include "platform/net/IdGlobal.h"
#include "platform/net/IdSocketHandle.h"
#include "platform/rtl/Classes.h"

#include <functional>
#include <memory>
#include <vector>

class TIdUDPServer;
namespace idnet {
class Socket;
struct UdpServerState;
struct UdpWaiting;
}

// The thread that listens on one binding: it reads every datagram as it comes and queues their
// hand-over to the user-interface thread (TThread::ForceQueue), a batch at a time, without
// waiting for it: the next batch is queued while one is handled.
class TIdUDPListenerThread : public TThread {
public:
    TIdUDPListenerThread(TIdUDPServer& server, idnet::Socket& socket, TIdSocketHandle& binding);
    // Waits for a hand-over running on the user-interface thread; those still queued do nothing.
    ~TIdUDPListenerThread() override;
    TIdUDPServer& Server() const { return server_; }
    TIdSocketHandle* Binding() const { return &binding_; }
    // Ends the reading; what was read and not yet handed over is dropped.
    void StopReading();

protected:
    void Execute() override;

private:
    // Queues a hand-over; the caller has set the waiting datagrams' `queued` under their lock.
    void queueHandOver();
    // One hand-over, on the user-interface thread: delivers a batch of what waits.
    static void handOver(TIdUDPListenerThread* self, const std::shared_ptr<idnet::UdpWaiting>& waiting);

    TIdUDPServer& server_;
    idnet::Socket& socket_;
    TIdSocketHandle& binding_;
    std::shared_ptr<idnet::UdpWaiting> waiting_;
};

using TIdUDPReadEvent = std::function<void(TIdUDPListenerThread* Thread, const TIdBytes& Data, TIdSocketHandle* Binding)>;
using TIdUDPExceptionEvent = std::function<void(TIdUDPListenerThread* Thread, TIdSocketHandle* Binding, const String& Message)>;

class TIdUDPServer : public TComponent {
public:
    explicit TIdUDPServer(TComponent* owner = nullptr);
    // Deactivates first.
    ~TIdUDPServer() override;

    // Where to listen; with none, one binding on every address at DefaultPort is added.
    // A binding's Port 0 means DefaultPort; after activation each IP and Port hold the bound ones.
    TIdSocketHandles Bindings;
    TIdPort DefaultPort = 0;
    // The largest datagram delivered whole; longer ones are cut. The default takes any datagram.
    int BufferSize = 65536;
    // Bytes of receive buffer asked of the system for each socket, so that a burst waits there
    // while the user-interface thread handles the previous one. 0 leaves the system's default.
    int ReceiveBufferSize = 8 * 1024 * 1024;
    // Datagrams handed over at most in one batch, so that the user-interface thread comes back
    // to its messages between batches.
    int MaxBatchDatagrams = 256;
    // Memory of the datagrams read and not yet handed over beyond which the reading pauses (the
    // socket's buffer then takes the rest). Datagrams still waiting when the server stops are
    // dropped.
    int MaxWaitingBytes = 16 * 1024 * 1024;
    // After a wake-up that found fewer datagrams waiting than one receiving call takes, the
    // listener lets this many microseconds pass before it takes the rest of the burst and hands
    // it over, so that a burst wakes each thread about once instead of once per datagram or two:
    // a datagram is delivered at most this much later; the socket's buffer holds what comes
    // meanwhile. A flood that fills every call is never held back. 0 hands over at once.
    int GatherMicroseconds = 0;

    TIdUDPReadEvent OnUDPRead;
    // An exception out of OnUDPRead is dropped after being shown here (when assigned).
    TIdUDPExceptionEvent OnUDPException;

    bool Active() const { return active_; }
    // Binds every binding (raising EIdCouldNotBindSocket with the system's text when one cannot
    // be bound; then none stays open) or closes them.
    void SetActive(bool active);
    // The first binding (nullptr when there is none).
    TIdSocketHandle* Binding() const { return Bindings.Count() > 0 ? Bindings[0] : nullptr; }
    // The receive buffer the system granted the first binding's socket, in bytes as the system
    // counts it (Linux counts its bookkeeping too, twice the size asked); 0 while inactive.
    int GrantedReceiveBufferSize() const { return grantedReceiveBuffer_; }

private:
    friend class TIdUDPListenerThread;
    void start();
    void stop();
    void deliver(TIdUDPListenerThread* thread, const TIdBytes& data, TIdSocketHandle* binding);

    bool active_ = false;
    int grantedReceiveBuffer_ = 0;
    std::unique_ptr<idnet::UdpServerState> state_;
};
