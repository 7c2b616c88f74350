#pragma once
// An FTP client on the system's transfer library: connect, log in, store a stream under a remote
// name, rename and delete remote files, disconnect, all on one control connection of the library
// (a data connection for each transfer). Every failure raises EIdFTPException (or a socket
// exception of the connection) with the message text of the layer that failed: the server's, the
// library's or the system's; a command the server refused raises EIdReplyRFCError.
//
// Connect opens the control connection, checks the server's greeting and logs in with Username
// and Password; a refused log-in is told by Login, which the caller makes next. Each Put, Rename
// and Delete is one operation on the session's connection, made with the same settings. Paths
// beginning with "/" are absolute, others relative to the login folder, which stays the session's
// working folder throughout.
//
// Every wait (a look-up, a connection, a reply, a transfer, the answer to the goodbye) ends at
// once when the stop token given by SetStopToken is stopped; the operation then raises
// EIdFTPAborted and leaves the connections closed, a transfer under way cut as an aborted one.
// A stop that comes while a session is open leaves StopGrace milliseconds (from the stop) for
// cleaning up after what it cut: Connect, Login, Rename and Delete begun after the stop go on
// until then, Put raises EIdFTPAborted at once, and nothing waits for an answer to the goodbye.
//
// Thread safety: one thread at a time uses a TIdFTP (the one that calls Connect); the stop token
// may be stopped from any thread.

#include "platform/net/IdGlobal.h"
#include "platform/net/IdSocket.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Clock.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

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

// The server refused a command: the message is its reply's last line.
class EIdReplyRFCError : public EIdFTPException {
public:
    EIdReplyRFCError(int errorCode, const String& command, const String& reply)
        : EIdFTPException(reply), ErrorCode(errorCode), Command(command) {}
    // The reply's code: 4yz a refusal for now, 5yz for good.
    int ErrorCode;
    // The command refused: "STOR", "RNFR", "RNTO" or "DELE".
    String Command;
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
    // Milliseconds to wait for the reply that ends a transfer, where longer than ReadTimeout:
    // servers that check or move an upload before they confirm it take their time.
    int TransferAnswerTimeout = 0;
    // The low-speed rule of a transfer: it is cut when fewer than TransferLowSpeedLimit bytes
    // reached the server within TransferTimeout milliseconds. TransferTimeout 0: no rule.
    int TransferTimeout = 0;
    int TransferLowSpeedLimit = 1;
    // Milliseconds after a stop for cleaning up the session it cut (see above); 0: none.
    int StopGrace = 0;

    // Opens the control connection, reads the greeting (a 220 reply) and logs in. A failure up to
    // the greeting raises here and leaves the client disconnected; a refused log-in is kept for
    // Login to raise.
    void Connect();
    // Raises EIdFTPException with the server's refusal of the log-in Connect made, if it was
    // refused; logs in again on a session whose log-in was told already.
    void Login();
    // Stores what is left of `source` (from its position to its end) as `destFile`. With `append`
    // the content is added to an existing file. Returns once the server has confirmed the whole
    // file. The server's refusal of the store itself, before any data went (STOR answered 4yz or
    // 5yz), raises EIdReplyRFCError and leaves the session as it was. A transfer cut by the
    // low-speed rule or by Stop has its control connection closed first and its data connection
    // reset after it (the server sees an aborted transfer); where the server has not ended the
    // session within half a second, the data connection stays open until it has (a minute at
    // most), so that it never takes the cut file for the whole one. A transfer the server ends
    // while the data still go (its reply on the control connection, the end or an error of either
    // connection) is cut at once, and raises the server's reply where it gave one.
    void Put(TStream* source, const String& destFile, bool append = false);
    // Renames `sourceFile` to `destFile` (RNFR, then RNTO). A refusal of either raises
    // EIdReplyRFCError naming the command; the session goes on.
    void Rename(const String& sourceFile, const String& destFile);
    // Deletes `fileName` (DELE). A refusal raises EIdReplyRFCError; the session goes on.
    void Delete(const String& fileName);
    // Ends the session (QUIT, its answer awaited for ReadTimeout at most, or until a stop; none
    // once the stop token is stopped) and closes the connection; never raises for a lost
    // connection, and never leaves the library a goodbye of its own to wait for.
    void Disconnect();
    bool Connected();
    // The token whose stop ends every wait of this client.
    void SetStopToken(std::stop_token token);

private:
    struct Session;
    // The data connection of a transfer cut before the server had ended its session, held open
    // until the server lets go of it, `until` passes, or the client ends.
    struct HeldDataConnection {
        int fd;
        rtl::Ticks until;
    };
    // What the stop token's callback reaches, on the thread that stops: the moment of the stop,
    // and the control connection while the library itself waits on it for the answer to a
    // transfer (no wait of this client's that the waker would end), which the stop shuts for
    // reading so that the library's wait ends at once.
    struct StopNotice {
        std::mutex mutex;
        int libraryWaitFd = -1;
        std::atomic<rtl::Ticks> stoppedAt{0};
    };
    struct OnStop {
        TIdFTP* client;
        void operator()() const;
    };
    String url(const String& path) const;
    // The settings every operation of the session shares, on a handle reset to its defaults (its
    // connection kept).
    void applySettings();
    // One operation of the library on the session, driven until it ends, Stop ends it or the
    // low-speed rule cuts it; gives the library's result.
    int perform();
    // Sends `commands` (each a line; a leading "*" lets the next go whatever the answer) on the
    // session's connection; the answers are the last replies the session noted.
    void sendCommands(const std::vector<String>& commands);
    // Raises EIdReplyRFCError when the answer noted `fromLast` replies back refuses `command`.
    void requireAccepted(int fromLast, const char* command) const;
    // Says goodbye (QUIT) on a logged-in session, its answer awaited as every reply is.
    void sayGoodbye();
    // Connects (unless the session's connection is open) and logs in; notes a failure in
    // loginFailure_, and whether it was one of the connection, in connectFailure_.
    void logIn();
    [[noreturn]] void raiseAborted();
    bool stopRequested() const { return stopToken_.stop_requested(); }
    // Notes, at the first sight of a stop, whether it found a session open.
    void noteStop();
    // For an operation beginning now: whether a stop ends it at once (a stop came, and it left
    // no time for cleaning up, or that time is over); otherwise, with a stop, the moment its
    // waits end.
    bool stopEndsOperation(rtl::Ticks& cleanUpUntil);
    void endSession();
    // Closes the held data connections the server has let go of, or whose time is over; `all`:
    // every one.
    void letGoOfHeldData(bool all);

    std::unique_ptr<Session> session_;
    std::vector<HeldDataConnection> heldData_;
    bool loggedIn_ = false;
    // The failure of the last log-in, "" none; told by Connect when it was one of the connection
    // (no greeting), else by Login. A refused connection is told with the system's error code.
    String loginFailure_;
    bool connectFailure_ = false;
    int systemErrorOfConnect_ = 0;
    std::stop_token stopToken_;
    // Whether the stop, when this client first saw it, found a session open: only such a stop
    // leaves time for cleaning up.
    std::optional<bool> stopFoundSession_;
    idnet::Waker stopWaker_;
    StopNotice stopNotice_;
    std::optional<std::stop_callback<OnStop>> noticeStop_;
};
