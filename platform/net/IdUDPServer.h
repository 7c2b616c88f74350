#pragma once
// A UDP server: one listening thread per binding; each datagram is handed to OnUDPRead on the
// user-interface thread (through TThread::Synchronize), with the binding that received it.
//
// Thread safety: Bindings, BufferSize and the events are set before activation; SetActive and
// the destructor are called by the owner's thread (deactivation waits for the listening threads,
// serving Synchronize requests when called on the UI thread). OnUDPRead and OnUDPException run
// on the UI thread.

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
}

// The thread that listens on one binding.
class TIdUDPListenerThread : public TThread {
public:
    TIdUDPListenerThread(TIdUDPServer& server, idnet::Socket& socket, TIdSocketHandle& binding);
    TIdUDPServer& Server() const { return server_; }
    TIdSocketHandle* Binding() const { return &binding_; }

protected:
    void Execute() override;

private:
    TIdUDPServer& server_;
    idnet::Socket& socket_;
    TIdSocketHandle& binding_;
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
    // The largest datagram delivered whole; longer ones are cut.
    int BufferSize = 8192;

    TIdUDPReadEvent OnUDPRead;
    // An exception out of OnUDPRead is dropped after being shown here (when assigned).
    TIdUDPExceptionEvent OnUDPException;

    bool Active() const { return active_; }
    // Binds every binding (raising EIdCouldNotBindSocket with the system's text when one cannot
    // be bound; then none stays open) or closes them.
    void SetActive(bool active);
    // The first binding (nullptr when there is none).
    TIdSocketHandle* Binding() const { return Bindings.Count() > 0 ? Bindings[0] : nullptr; }

private:
    friend class TIdUDPListenerThread;
    void start();
    void stop();
    void deliver(TIdUDPListenerThread* thread, const TIdBytes& data, TIdSocketHandle* binding);

    bool active_ = false;
    std::unique_ptr<idnet::UdpServerState> state_;
};
