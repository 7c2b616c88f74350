#pragma once
// An FTP client on the system's transfer library: connect, log in, store a stream under a remote
// name, disconnect. Every failure raises EIdFTPException (or a socket exception of the
// connection) with the message text of the layer that failed.
//
// Connect opens the control connection and checks the server's greeting; Login logs in with
// Username and Password; each Put is one transfer on the library's own connection, made with
// the same settings.
//
// Thread safety: one thread at a time uses a TIdFTP (the one that calls Connect).

#include "platform/net/IdGlobal.h"
#include "platform/net/IdIOHandler.h"
#include "platform/rtl/Classes.h"

#include <memory>

enum TIdFTPTransferType { ftASCII, ftBinary };
enum TIdIPVersion { Id_IPv4, Id_IPv6 };

class EIdFTPException : public EIdException {
public:
    using EIdException::EIdException;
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
    TIdFTPTransferType TransferType = ftBinary;
    // Only IPv4 is supported; Id_IPv6 is treated as Id_IPv4.
    TIdIPVersion IPVersion = Id_IPv4;
    // Milliseconds; 0 leaves the limit to the system.
    int ConnectTimeout = 0;
    // Milliseconds to wait for each reply of the server, all its lines; 0: no limit.
    int ReadTimeout = 0;
    // Milliseconds a transfer may stall without any byte moving; 0: no limit.
    int TransferTimeout = 0;

    // Opens the control connection and reads the greeting (a 220 reply). On any failure the
    // connection is closed again, so that Connected is false.
    void Connect();
    // Logs in with Username and Password; raises EIdFTPException with the server's refusal.
    void Login();
    // Stores what is left of `source` (from its position to its end) as `destFile`; a path
    // beginning with "/" is absolute, another is relative to the login folder. With `append`
    // the content is added to an existing file.
    void Put(TStream* source, const String& destFile, bool append = false);
    // Ends the session (QUIT) and closes the connections; never raises for a lost connection.
    void Disconnect();
    bool Connected();

private:
    struct Session;
    // The server's greeting, the last line of its reply; raises when it does not end in time or
    // within the limits.
    std::string readGreeting();
    String url(const String& path) const;
    void requireConnected() const;

    TIdIOHandler control_;
    std::unique_ptr<Session> session_;
    bool loggedIn_ = false;
};
