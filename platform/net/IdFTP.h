#pragma once
// An FTP client on the system's transfer library: connect, log in, store a stream under a remote
// name, disconnect, all on one control connection of the library (a data connection for each
// transfer). Every failure raises EIdFTPException (or a socket exception of the connection) with
// the message text of the layer that failed: the server's, the library's or the system's.
//
// Connect opens the control connection, checks the server's greeting and logs in with Username
// and Password; a refused log-in is told by Login, which the caller makes next. Each Put is one
// transfer on the session's connection, made with the same settings.
//
// Every wait (a look-up, a connection, a reply, a transfer) ends at once when the stop token
// given by SetStopToken is stopped (the wait for the answer to a transfer whose data are all
// with the server, which the library makes on its own, within a second); the operation then
// raises EIdFTPAborted and leaves the connections closed, a transfer under way cut as an aborted
// one.
//
// Thread safety: one thread at a time uses a TIdFTP (the one that calls Connect); the stop token
// may be stopped from any thread.

#include "platform/net/IdGlobal.h"
#include "platform/net/IdSocket.h"
#include "platform/rtl/Classes.h"

#include <memory>
#include <optional>
#include <stop_token>

enum TIdFTPTransferType { ftASCII, ftBinary };
enum TIdIPVersion { Id_IPv4, Id_IPv6 };

class EIdFTPException : public EIdException {
public:
    using EIdException::EIdException;
};

// An operation ended by the stop token.
class EIdFTPAborted : public EIdFTPException {
public:
    EIdFTPAborted() : EIdFTPException("Aborted.") {}
};

class TIdFTP : public TComponent {
public:
    explicit TIdFTP(TComponent* owner = nullptr);
    ~TIdFTP() override;

    String Host;
    TIdPort Port = 21;
    String Username;
    String Password;
    // Passive: the server opens the data port; otherwise the client does.
    bool Passive = false;
    // ftASCII asks the server for text (TYPE A); the bytes go as they are either way, so text
    // sent so must carry its own CR LF line ends.
    TIdFTPTransferType TransferType = ftBinary;
    // Only IPv4 is supported; Id_IPv6 is treated as Id_IPv4.
    TIdIPVersion IPVersion = Id_IPv4;
    // Milliseconds; 0 leaves the limit to the system.
    int ConnectTimeout = 0;
    // Milliseconds to wait for each reply of the server, all its lines; 0: no limit. The reply
    // that ends a transfer is waited for from the moment the server has taken the last byte: the
    // time the data spend in the connection's buffers on their way is the transfer's.
    int ReadTimeout = 0;
    // The low-speed rule of a transfer: it is cut when fewer than TransferLowSpeedLimit bytes
    // reached the server within TransferTimeout milliseconds. TransferTimeout 0: no rule.
    int TransferTimeout = 0;
    int TransferLowSpeedLimit = 1;

    // Opens the control connection, reads the greeting (a 220 reply) and logs in. A failure up to
    // the greeting raises here and leaves the client disconnected; a refused log-in is kept for
    // Login to raise.
    void Connect();
    // Raises EIdFTPException with the server's refusal of the log-in Connect made, if it was
    // refused; logs in again on a session whose log-in was told already.
    void Login();
    // Stores what is left of `source` (from its position to its end) as `destFile`; a path
    // beginning with "/" is absolute, another is relative to the login folder. With `append`
    // the content is added to an existing file. A transfer cut by the low-speed rule or by Stop
    // has its data connection reset (the server sees an aborted transfer) and the control
    // connection closed with it.
    void Put(TStream* source, const String& destFile, bool append = false);
    // Ends the session (QUIT, its answer awaited for ReadTimeout at most; none once the stop
    // token is stopped) and closes the connection; never raises for a lost connection.
    void Disconnect();
    bool Connected();
    // The token whose stop ends every wait of this client.
    void SetStopToken(std::stop_token token);

private:
    struct Session;
    String url(const String& path) const;
    // The settings every operation of the session shares, on a handle reset to its defaults (its
    // connection kept).
    void applySettings();
    // One operation of the library on the session, driven until it ends, Stop ends it or the
    // low-speed rule cuts it; gives the library's result.
    int perform();
    // Connects (unless the session's connection is open) and logs in; notes a failure in
    // loginFailure_, and whether it was one of the connection, in connectFailure_.
    void logIn();
    [[noreturn]] void raiseAborted();
    bool stopRequested() const { return stopToken_.stop_requested(); }
    void endSession();

    std::unique_ptr<Session> session_;
    bool loggedIn_ = false;
    // The failure of the last log-in, "" none; told by Connect when it was one of the connection
    // (no greeting), else by Login. A refused connection is told with the system's error code.
    String loginFailure_;
    bool connectFailure_ = false;
    int systemErrorOfConnect_ = 0;
    std::stop_token stopToken_;
    idnet::Waker stopWaker_;
    std::optional<std::stop_callback<idnet::WakeOnStop>> wakeOnStop_;
};
