#pragma once
// An FTP client: connect, log in, store a stream under a remote name, disconnect, all on one
// control connection (a data connection for each transfer). Every failure raises EIdFTPException
// (or a socket exception of the connection) with the message text of the layer that failed: the
// server's reply line, or the system's text.
//
// Connect opens the control connection and checks the server's greeting; Login logs in with
// Username and Password; each Put is one transfer on a data connection of its own.
//
// Every wait (a look-up, a connection, a reply, a transfer) ends at once when the stop token
// given by SetStopToken is stopped; the operation then raises EIdFTPAborted and leaves the
// connections closed, a transfer under way cut as an aborted one.
//
// Thread safety: one thread at a time uses a TIdFTP (the one that calls Connect); the stop token
// may be stopped from any thread.

#include "platform/net/IdGlobal.h"
#include "platform/net/IdIOHandler.h"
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

    // Opens the control connection and reads the greeting (a 220 reply). On any failure the
    // connection is closed again, so that Connected is false.
    void Connect();
    // Logs in with Username and Password; raises EIdFTPException with the server's refusal.
    void Login();
    // Stores what is left of `source` (from its position to its end) as `destFile`; a path
    // beginning with "/" is absolute, another is relative to the login folder. With `append`
    // the content is added to an existing file. A transfer that fails once its data have begun
    // to flow is cut (the data connection reset, as an aborted transfer) and the control
    // connection closed with it; a refusal before that leaves the session as it was.
    void Put(TStream* source, const String& destFile, bool append = false);
    // Ends the session (QUIT) and closes the connection; never raises for a lost connection.
    void Disconnect();
    bool Connected();
    // The token whose stop ends every wait of this client.
    void SetStopToken(std::stop_token token);

private:
    struct Reply {
        int code = 0;
        std::string line; // the last line, code included
    };
    // One whole reply of the server (of one line or of several), read by `deadline` on the
    // platform clock (none: ReadTimeout from now). `what` names it in the failures' texts.
    Reply readReply(const char* what, std::optional<rtl::Ticks> deadline = std::nullopt);
    Reply command(const std::string& line);
    // The command's reply, which must have the class `expected` (2 for 2xx, and so on); a reply
    // of another class raises with the server's line.
    Reply expect(const std::string& line, int expected);
    idnet::Socket openDataConnection(idnet::Socket& listener);
    void transfer(idnet::Socket& data, TStream* source);
    [[noreturn]] void raiseAborted();
    bool stopRequested() const { return stopToken_.stop_requested(); }

    TIdIOHandler control_;
    std::stop_token stopToken_;
    idnet::Waker stopWaker_;
    std::optional<std::stop_callback<idnet::WakeOnStop>> wakeOnStop_;
    bool loggedIn_ = false;
};
