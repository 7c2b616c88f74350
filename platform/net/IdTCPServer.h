#pragma once
// A TCP server: listens on its bindings and serves every accepted peer on a thread of its own,
// calling OnExecute again and again while the connection lasts.
//
// Thread safety: Bindings, the limits and the events are set before activation; SetActive and
// the destructor are called by the owner's thread (deactivation waits for every connection
// thread, serving Synchronize requests when called on the UI thread). OnConnect, OnExecute,
// OnDisconnect and OnException run on the connection's thread; an exception out of OnConnect or
// OnExecute ends that connection (OnException sees it unless the peer simply closed).

#include "platform/net/IdContext.h"
#include "platform/net/IdSocketHandle.h"
#include "platform/net/IdTCPConnection.h"
#include "platform/rtl/Classes.h"

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

using TIdServerThreadEvent = std::function<void(TIdContext* Context)>;
using TIdServerThreadExceptionEvent = std::function<void(TIdContext* Context, Exception& E)>;

namespace idnet {
class Waker;
struct TcpServerState;
}

class TIdTCPServer : public TComponent {
public:
    explicit TIdTCPServer(TComponent* owner = nullptr);
    // Deactivates first.
    ~TIdTCPServer() override;

    // Where to listen; with none, one binding on every address at DefaultPort is added.
    // A binding's Port 0 means DefaultPort; after activation each Port holds the bound port.
    TIdSocketHandles Bindings;
    TIdPort DefaultPort = 0;
    // 0: no limit. A peer beyond the limit is accepted and closed at once; but while a connection
    // that ended is still in its OnDisconnect (which may already tell that a slot is free), a
    // new peer waits for that slot instead.
    int MaxConnections = 0;
    int ListenQueue = 15;

    TIdServerThreadEvent OnConnect;
    TIdServerThreadEvent OnExecute;
    TIdServerThreadEvent OnDisconnect;
    TIdServerThreadExceptionEvent OnException;

    bool Active() const { return active_; }
    // Opens every binding (raising EIdCouldNotBindSocket with the system's text when one cannot
    // be bound; then none stays open) or closes them and ends every connection.
    void SetActive(bool active);
    // Connections being served now.
    int ContextCount() const;

private:
    struct Served;
    void start();
    void stop();
    void acceptLoop();
    void serve(Served* served);
    void reapFinished();
    bool waitForFreeSlot();
    // Slots of connections not yet finished; with countEnding false, without those whose
    // connection has ended and whose OnDisconnect runs. Called with mutex_ held.
    int slotsHeld(bool countEnding) const;

    bool active_ = false;
    std::unique_ptr<idnet::TcpServerState> state_;
    mutable std::mutex mutex_;
    std::condition_variable slotFreed_;
    std::list<std::unique_ptr<Served>> served_;
};
