#include "platform/net/IdFTP.h"

#include "platform/rtl/Clock.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

void initialiseTransferLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Far more than any server's reply; a reply past either limit is refused.
constexpr int replyLineLimit = 1000;
constexpr std::size_t replyByteLimit = 64 * 1024;
// Milliseconds between looks at how far the data have gone while a transfer runs: the system
// tells no event when the server acknowledges data.
constexpr int transferLookInterval = 100;

bool startsWithReplyCode(const std::string& line) {
    return line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

// The line that ends a reply, as the library reads replies: its code followed by a space.
bool endsReply(const std::string& line) { return startsWithReplyCode(line) && line.size() > 3 && line[3] == ' '; }

// A reply line without its line end.
std::string withoutLineEnd(const char* text, std::size_t size) {
    std::string line(text, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// The code of a reply's last line; 0 for none.
int replyCode(const std::string& line) { return startsWithReplyCode(line) ? std::stoi(line.substr(0, 3)) : 0; }

// A greeting's refusal as the operator reads it: the text after the code, or the code alone.
String greetingText(const std::string& line) { return line.size() > 4 ? line.substr(4) : line; }

// Commands are lines: a name or a password holding a line break would end its command early and
// send the rest as another.
void requireOneLine(const String& text, const char* what) {
    if (text.find_first_of("\r\n") != String::npos)
        throw EIdFTPException(String("The ") + what + " holds a line break.");
}

// Bytes the peer has not acknowledged yet (sent or still waiting to be).
std::size_t unacknowledged(int fd) {
    int value = 0;
    if (fd < 0 || ::ioctl(fd, SIOCOUTQ, &value) != 0) return 0;
    return static_cast<std::size_t>(std::max(value, 0));
}

// Milliseconds a transfer the server ended while the data went waits at most for the server's
// reply to come whole: a server sends it as it closes the data connection, or just after.
constexpr int serverWordsWait = 1000;

// Milliseconds an aborted transfer waits at most for the server to close the session.
constexpr int abortCloseWait = 500;
// Milliseconds the data connection of a cut transfer is held open at most for a server that has
// not yet ended the session.
constexpr rtl::Ticks cutDataHoldLimit = 60000;

// Readies a transfer's abort: the control connection ends first, and the data connection's close
// will reset it. A server takes the end of a data connection (even a reset one) as the end of the
// file: only the end of the session, seen before it, tells it the file is not whole. Waits a
// short while for the server to close the session; returns whether it did.
bool abortOnConnections(int controlFd, int dataFd) {
    bool sessionEnded = false;
    if (controlFd >= 0 && ::shutdown(controlFd, SHUT_WR) == 0) {
        char unread[4096];
        for (int waited = 0; waited < abortCloseWait && !sessionEnded; waited += 50) {
            pollfd control{controlFd, POLLIN, 0};
            if (::poll(&control, 1, 50) <= 0) continue;
            const ssize_t read = ::recv(controlFd, unread, sizeof unread, MSG_DONTWAIT);
            sessionEnded = read == 0 || (read < 0 && errno != EAGAIN && errno != EINTR);
        }
    }
    const linger abortive{1, 0};
    ::setsockopt(dataFd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    return sessionEnded;
}

// Whether the server has let go of an upload's data connection: it sends nothing on it, so
// anything to read is its end.
bool peerLetGo(int fd) {
    pollfd data{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&data, 1, 0) > 0 && data.revents != 0;
}

String lowSpeedText(int bytes, int milliseconds) {
    const String period = milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                                   : std::to_string(milliseconds) + " ms";
    return "The transfer moved fewer than " + std::to_string(bytes) + " bytes in " + period + ".";
}

// A failure of the library in its own words: its detailed text when it gave one.
String failureText(CURLcode code, const char* detail) {
    return detail && *detail ? String(detail) : String(curl_easy_strerror(code));
}

} // namespace

// The library's handles of one session, and what their callbacks note of it. The multi handle
// holds the session's connection between operations (its connection cache), so that each
// operation after the first goes on the same control connection, logged in already.
struct TIdFTP::Session {
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    char error[CURL_ERROR_SIZE] = {};

    // The sockets the library has open: the control connection (opened before any reply came)
    // and the data connection of a transfer (opened after).
    int controlFd = -1;
    int dataFd = -1;
    bool controlReplied = false;

    // The reply being read on the control connection: its lines and bytes so far, the greeting
    // (the first reply of the connection) until it ends.
    bool inGreeting = true;
    bool greetingWhole = false;
    std::string greetingLine; // the greeting's last line
    int replyLines = 0;
    std::size_t replyBytes = 0;
    // The last lines of the last two whole replies of the operation, and whether one of them was
    // a preliminary reply (1yz: the server has begun a transfer).
    std::string lastReply;
    std::string replyBefore;
    bool transferBegun = false;
    // A failure a callback found, told instead of the library's.
    String failure;
    // While the data go the library reads no reply: what the control connection carried meanwhile
    // is read here, and the last line of a whole reply in it is the server's word on the transfer.
    std::string unreadReply;
    std::string serverWords;
    int controlError = 0;
    // The moment the last reply line came (or the operation began), and how long a reply before a
    // transfer may take to come (0: as the library's own limit says).
    rtl::Ticks lastHeard = 0;
    int replyLimit = 0;

    // The transfer under way.
    TStream* source = nullptr;
    bool sourceEnded = false;
    bool awaitingAcknowledgement = false;
    bool transferAborted = false;
    // The end of the data went to the library: the server's answer is awaited from then on.
    bool dataEnded = false;
    const std::stop_token* stop = nullptr;
    // The stop's waker, while a stop ends the operation (-1 otherwise).
    int stopWakerFd = -1;
    // Whether a stop ends the operation (it began before the stop), and otherwise the moment its
    // waits end (0: no stop came).
    bool endsOnStop = true;
    rtl::Ticks cleanUpUntil = 0;
    StopNotice* notice = nullptr;
    std::vector<HeldDataConnection>* heldData = nullptr;

    Session(StopNotice& stopNotice, std::vector<HeldDataConnection>& held) : notice(&stopNotice), heldData(&held) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        // The connection's goodbye is the multi handle's: the easy handle is no longer in it.
        if (multi) curl_multi_cleanup(multi);
        if (easy) curl_easy_cleanup(easy);
    }

    // Aborts the transfer under way as the server sees it. The data connection of a server still
    // busy with the session stays open, the library's close notwithstanding, until the server has
    // seen the session end: otherwise it could take the cut file for the whole one.
    void abortTransfer() {
        if (dataFd < 0 || transferAborted) return;
        transferAborted = true;
        if (abortOnConnections(controlFd, dataFd)) return;
        const int held = ::fcntl(dataFd, F_DUPFD_CLOEXEC, 0);
        if (held >= 0) heldData->push_back({held, rtl::Clock::current().ticks() + cutDataHoldLimit});
    }

    // Whether a transfer is under way with its data still going (the server may end it meanwhile),
    // and whether the data go on both connections still.
    bool transferUnderWay() const { return transferBegun && !dataEnded && !transferAborted; }
    bool dataGoing() const { return transferUnderWay() && dataFd >= 0 && controlFd >= 0; }

    // Reads what waits on the control connection, until a whole reply has come or `waitMs` (of the
    // current clock) have passed or `wakerFd` fires; returns whether the control connection ended.
    bool readServerWords(int waitMs, int wakerFd) {
        rtl::Clock& clock = rtl::Clock::current();
        const rtl::Ticks until = clock.ticks() + static_cast<rtl::Ticks>(std::max(waitMs, 0));
        for (;;) {
            char chunk[1024];
            const ssize_t got = controlFd < 0 ? 0 : ::recv(controlFd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got == 0) return true;
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                controlError = errno;
                return true;
            }
            if (got > 0) {
                if (unreadReply.size() < replyByteLimit) unreadReply.append(chunk, static_cast<std::size_t>(got));
                noteWholeReplies();
                continue;
            }
            const rtl::Ticks now = clock.ticks();
            if (!serverWords.empty() || now >= until) return false;
            pollfd looks[2] = {{controlFd, POLLIN | POLLRDHUP, 0}, {wakerFd, POLLIN, 0}};
            ::poll(looks, wakerFd >= 0 ? 2 : 1, clock.descriptorWaitSlice(until - now));
            if (looks[1].revents != 0) return false;
        }
    }
    void noteWholeReplies() {
        for (std::size_t end; (end = unreadReply.find('\n')) != std::string::npos;) {
            const std::string line = withoutLineEnd(unreadReply.data(), end);
            unreadReply.erase(0, end + 1);
            if (endsReply(line)) serverWords = line;
        }
    }

    void resetReplies() {
        inGreeting = true;
        greetingWhole = false;
        greetingLine.clear();
        replyLines = 0;
        replyBytes = 0;
    }

    static curl_socket_t openSocket(void* context, curlsocktype, curl_sockaddr* address) {
        auto* session = static_cast<Session*>(context);
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd < 0) return CURL_SOCKET_BAD;
        if (session->controlFd < 0 || !session->controlReplied) {
            session->controlFd = fd;
            session->controlReplied = false;
            session->resetReplies();
        } else {
            session->dataFd = fd;
        }
        return fd;
    }

    static int socketOptions(void* context, curl_socket_t fd, curlsocktype purpose) {
        // A data connection the server opened (not passive).
        if (purpose == CURLSOCKTYPE_ACCEPT) static_cast<Session*>(context)->dataFd = fd;
        return CURL_SOCKOPT_OK;
    }

    static int closeSocket(void* context, curl_socket_t fd) {
        auto* session = static_cast<Session*>(context);
        // The library ends a transfer it found failed (the data connection reset) before it ends
        // the session: the server's reply, sent as it closed the data connection, comes soon, and
        // is its word on why.
        if (fd == session->controlFd && session->transferUnderWay())
            session->readServerWords(serverWordsWait, session->stopWakerFd);
        if (fd == session->controlFd) {
            session->controlFd = -1;
            session->controlReplied = false;
        }
        if (fd == session->dataFd) session->dataFd = -1;
        // Closed under the notice's lock: a stop never shuts a number the system gave anew.
        std::lock_guard lock(session->notice->mutex);
        if (session->notice->libraryWaitFd == fd) session->notice->libraryWaitFd = -1;
        return ::close(fd);
    }

    // The library is about to wait, on its own, for the answer to the transfer: a stop shuts the
    // control connection for reading (nothing goes to the server), which ends that wait at once.
    void libraryAwaitsAnswer() {
        std::lock_guard lock(notice->mutex);
        notice->libraryWaitFd = controlFd;
        // A stop that came before is not told again.
        if (stop && stop->stop_requested() && controlFd >= 0) ::shutdown(controlFd, SHUT_RD);
    }
    void libraryWaitEnded() {
        std::lock_guard lock(notice->mutex);
        notice->libraryWaitFd = -1;
    }

    // Each line of the server's replies, as the library reads them.
    static std::size_t replyLine(char* text, std::size_t size, std::size_t count, void* context) {
        auto* session = static_cast<Session*>(context);
        const std::size_t bytes = size * count;
        session->controlReplied = true;
        session->lastHeard = rtl::Clock::current().ticks();
        const std::string line = withoutLineEnd(text, bytes);
        const char* what = session->inGreeting ? "greeting" : "reply";
        if (session->replyLines == 0 && !startsWithReplyCode(line)) {
            session->failure = String("The server's ") + what + " is not an FTP reply.";
            return 0;
        }
        ++session->replyLines;
        session->replyBytes += bytes;
        if (endsReply(line)) {
            if (session->inGreeting) {
                session->greetingWhole = true;
                session->greetingLine = line;
            }
            if (line[0] == '1') session->transferBegun = true;
            session->replyBefore = std::move(session->lastReply);
            session->lastReply = line;
            session->inGreeting = false;
            session->replyLines = 0;
            session->replyBytes = 0;
        } else if (session->replyLines >= replyLineLimit || session->replyBytes > replyByteLimit) {
            session->failure = String("The server's ") + what + " is too long.";
            return 0;
        }
        return bytes;
    }

    static std::size_t readSource(char* buffer, std::size_t size, std::size_t count, void* context) {
        auto* session = static_cast<Session*>(context);
        if (!session->sourceEnded) {
            try {
                const std::int32_t read =
                    session->source->Read(buffer, static_cast<std::int32_t>(std::min<std::size_t>(size * count, 1 << 30)));
                if (read > 0) return static_cast<std::size_t>(read);
            } catch (const std::exception& error) {
                // The server must not take what arrived for the whole file.
                session->failure = error.what();
                session->abortTransfer();
                return CURL_READFUNC_ABORT;
            }
            session->sourceEnded = true;
        }
        // The library has handed every byte before this call to the system. The end of the data
        // (after which the server's answer is awaited for ReadTimeout) goes once the server has
        // acknowledged them all: the time they spend in the connection's buffers is the
        // transfer's, watched by the low-speed rule.
        if (unacknowledged(session->dataFd) > 0) {
            session->awaitingAcknowledgement = true;
            return CURL_READFUNC_PAUSE;
        }
        session->dataEnded = true;
        session->libraryAwaitsAnswer();
        return 0;
    }

    // Called by the library between its steps, and about each second of its own waits. A stop seen
    // here ends the operation in the library, which would close a transfer's data connection as at
    // the end of the file: the transfer is aborted as the server must see it first.
    static int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        Session& session = *static_cast<Session*>(context);
        const bool ends = !session.endsOnStop ? rtl::Clock::current().ticks() >= session.cleanUpUntil
                                              : session.stop && session.stop->stop_requested();
        if (ends) session.abortTransfer();
        return ends ? 1 : 0;
    }

    static std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }
};

TIdFTP::TIdFTP(TComponent* owner) : TComponent(owner) { initialiseTransferLibrary(); }

TIdFTP::~TIdFTP() {
    Disconnect();
    letGoOfHeldData(true);
}

void TIdFTP::letGoOfHeldData(bool all) {
    const rtl::Ticks now = rtl::Clock::current().ticks();
    std::erase_if(heldData_, [&](const HeldDataConnection& held) {
        if (!all && now < held.until && !peerLetGo(held.fd)) return false;
        ::close(held.fd);
        return true;
    });
}

bool TIdFTP::Connected() { return session_ && (!loginFailure_.empty() || session_->controlFd >= 0); }

void TIdFTP::OnStop::operator()() const {
    StopNotice& notice = client->stopNotice_;
    rtl::Ticks unset = 0;
    notice.stoppedAt.compare_exchange_strong(unset, rtl::Clock::current().ticks());
    client->stopWaker_.wake();
    std::lock_guard lock(notice.mutex);
    if (notice.libraryWaitFd >= 0) ::shutdown(notice.libraryWaitFd, SHUT_RD);
}

void TIdFTP::SetStopToken(std::stop_token token) {
    noticeStop_.reset();
    stopToken_ = std::move(token);
    // A waker fired by an earlier token's stop would end every wait at once.
    stopWaker_.reset();
    stopNotice_.stoppedAt = 0;
    stopFoundSession_.reset();
    if (stopToken_.stop_possible()) noticeStop_.emplace(stopToken_, OnStop{this});
}

void TIdFTP::noteStop() {
    if (stopRequested() && !stopFoundSession_) stopFoundSession_ = session_ != nullptr;
}

bool TIdFTP::stopEndsOperation(rtl::Ticks& cleanUpUntil) {
    cleanUpUntil = 0;
    if (!stopRequested()) return false;
    noteStop();
    if (!*stopFoundSession_ || StopGrace <= 0) return true;
    const rtl::Ticks now = rtl::Clock::current().ticks();
    // The thread that stopped may not have noted the moment yet: it is now, near enough.
    rtl::Ticks stoppedAt = 0;
    if (stopNotice_.stoppedAt.compare_exchange_strong(stoppedAt, now)) stoppedAt = now;
    cleanUpUntil = stoppedAt + static_cast<rtl::Ticks>(StopGrace);
    return now >= cleanUpUntil;
}

String TIdFTP::url(const String& path) const {
    String escaped;
    std::size_t start = 0;
    // Each segment is escaped on its own, so that the separators stay separators.
    for (;;) {
        std::size_t slash = path.find('/', start);
        String segment = path.substr(start, slash == String::npos ? String::npos : slash - start);
        char* encoded = curl_easy_escape(session_->easy, segment.c_str(), static_cast<int>(segment.size()));
        escaped += encoded ? encoded : "";
        curl_free(encoded);
        if (slash == String::npos) break;
        escaped += "/";
        start = slash + 1;
    }
    return "ftp://" + Host + ":" + std::to_string(Port) + "/" + escaped;
}

void TIdFTP::applySettings() {
    Session& session = *session_;
    CURL* handle = session.easy;
    curl_easy_reset(handle);
    session.error[0] = '\0';
    session.failure.clear();
    session.lastReply.clear();
    session.replyBefore.clear();
    session.transferBegun = false;
    session.transferAborted = false;
    session.dataEnded = false;
    session.unreadReply.clear();
    session.serverWords.clear();
    session.controlError = 0;
    session.replyLimit = 0;
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, session.error);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A look-up under way when Stop comes is left to finish by itself.
    curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(handle, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    // Paths go whole with each command, and the working folder stays the login folder: the
    // commands sent as they are (renames, deletes) take paths as the transfers do.
    curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(handle, CURLOPT_USERNAME, Username.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, Password.c_str());
    if (!Passive) curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT, TransferType == ftASCII ? 1L : 0L);
    if (ConnectTimeout > 0) curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
    if (ReadTimeout > 0)
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((ReadTimeout + 999) / 1000));
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &Session::openSocket);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &session);
    curl_easy_setopt(handle, CURLOPT_SOCKOPTFUNCTION, &Session::socketOptions);
    curl_easy_setopt(handle, CURLOPT_SOCKOPTDATA, &session);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &Session::closeSocket);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, &session);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Session::replyLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &session);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Session::discard);
    session.stop = &stopToken_;
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Session::progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &session);
}

void TIdFTP::raiseAborted() {
    endSession();
    throw EIdFTPAborted();
}

void TIdFTP::endSession() {
    noteStop();
    // A stopped client says no goodbye: nothing may wait for its answer.
    if (session_ && loggedIn_ && session_->controlFd >= 0 && !stopRequested()) {
        // Not again from the end of a goodbye that a stop cuts.
        loggedIn_ = false;
        try {
            sayGoodbye();
        } catch (const EIdException&) {
            // A server gone needs none.
        }
    }
    // The library's own goodbye, when it lets the connection go, would wait for an answer that
    // no stop ends: it finds the connection shut, and waits for nothing.
    if (session_ && session_->controlFd >= 0) ::shutdown(session_->controlFd, SHUT_RDWR);
    session_.reset();
    loggedIn_ = false;
    loginFailure_.clear();
}

int TIdFTP::perform() {
    letGoOfHeldData(false);
    Session& session = *session_;
    rtl::Clock& clock = rtl::Clock::current();
    // An operation begun after a stop runs only within the time the stop left for cleaning up,
    // and without the stop's waker, which stays fired.
    rtl::Ticks cleanUpUntil = 0;
    if (stopEndsOperation(cleanUpUntil)) raiseAborted();
    session.endsOnStop = cleanUpUntil == 0;
    session.cleanUpUntil = cleanUpUntil;
    session.stopWakerFd = session.endsOnStop ? stopWaker_.fd() : -1;
    const std::uint64_t lowSpeedBytes = static_cast<std::uint64_t>(std::max(TransferLowSpeedLimit, 1));
    // The low-speed rule: the moment the server last took TransferLowSpeedLimit bytes more, from
    // the moment the data connection opened.
    bool dataSeen = false;
    rtl::Ticks markTime = 0;
    std::uint64_t markTaken = 0;

    // Cuts the operation: a transfer is aborted as the server sees it; the library closes the
    // control connection of an operation removed before its end.
    auto cut = [&] {
        session.libraryWaitEnded();
        session.abortTransfer();
        curl_multi_remove_handle(session.multi, session.easy);
    };
    auto stopEnds = [&] {
        if (!session.endsOnStop) return clock.ticks() >= session.cleanUpUntil;
        noteStop();
        return stopRequested();
    };
    // While the data go, the library looks at neither connection for anything but room to send:
    // the server's reply, the end of either connection or an error on it end the transfer here, in
    // the server's words where it gave some.
    auto serverEndedTransfer = [&]() -> std::optional<String> {
        pollfd looks[2] = {{session.controlFd, POLLIN | POLLRDHUP, 0}, {session.dataFd, POLLIN | POLLRDHUP, 0}};
        ::poll(looks, 2, 0);
        int dataError = 0;
        socklen_t length = sizeof dataError;
        ::getsockopt(session.dataFd, SOL_SOCKET, SO_ERROR, &dataError, &length);
        // The server sends nothing on an upload's data connection: anything there is its end.
        const bool dataLost = looks[1].revents != 0 || dataError != 0;
        if (!dataLost && looks[0].revents == 0) return std::nullopt;
        const bool controlLost = session.readServerWords(serverWordsWait, session.stopWakerFd);
        if (!session.serverWords.empty()) return String(session.serverWords);
        if (controlLost)
            return session.controlError != 0 ? idnet::socketErrorText(session.controlError)
                                             : String("The server closed the connection.");
        if (dataError != 0) return idnet::socketErrorText(dataError);
        if (dataLost) return String("The server closed the data connection.");
        return std::nullopt;
    };

    curl_multi_add_handle(session.multi, session.easy);
    for (;;) {
        if (stopEnds()) {
            cut();
            raiseAborted();
        }
        int running = 0;
        curl_multi_perform(session.multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(session.multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == session.easy) {
                const CURLcode result = message->data.result;
                // The library found the transfer failed first: the server's words follow soon.
                if (result != CURLE_OK && session.transferUnderWay() && session.controlFd >= 0 && !stopEnds())
                    session.readServerWords(serverWordsWait, session.stopWakerFd);
                session.libraryWaitEnded();
                curl_multi_remove_handle(session.multi, session.easy);
                session.dataFd = -1;
                // Whatever the library made of the connection a stop shut.
                if (result != CURLE_OK && stopEnds()) raiseAborted();
                return result;
            }
        }
        if (session.dataGoing()) {
            if (const std::optional<String> ended = serverEndedTransfer()) {
                cut();
                endSession();
                throw EIdFTPException(*ended);
            }
        } else if (session.replyLimit > 0 && !session.transferBegun) {
            const rtl::Ticks now = clock.ticks();
            const rtl::Ticks answerBy = session.lastHeard + static_cast<rtl::Ticks>(session.replyLimit);
            if (now >= answerBy) {
                cut();
                endSession();
                throw EIdFTPException("Read timed out.");
            }
        }
        const std::size_t pending = unacknowledged(session.dataFd);
        if (session.awaitingAcknowledgement && pending == 0) {
            session.awaitingAcknowledgement = false;
            curl_easy_pause(session.easy, CURLPAUSE_CONT);
            continue;
        }

        long wait = -1;
        curl_multi_timeout(session.multi, &wait);
        if (wait < 0 || wait > 1000) wait = 1000;
        if (session.dataFd >= 0) {
            const rtl::Ticks now = clock.ticks();
            curl_off_t sent = 0;
            curl_easy_getinfo(session.easy, CURLINFO_SIZE_UPLOAD_T, &sent);
            const std::uint64_t taken = static_cast<std::uint64_t>(std::max<curl_off_t>(sent, 0)) -
                                        std::min<std::uint64_t>(pending, static_cast<std::uint64_t>(std::max<curl_off_t>(sent, 0)));
            if (!dataSeen || taken - markTaken >= lowSpeedBytes) {
                dataSeen = true;
                markTaken = taken;
                markTime = now;
            }
            wait = std::min<long>(wait, transferLookInterval);
            if (TransferTimeout > 0) {
                const rtl::Ticks cutAt = markTime + static_cast<rtl::Ticks>(TransferTimeout);
                if (now >= cutAt) {
                    cut();
                    endSession();
                    throw EIdFTPException(lowSpeedText(TransferLowSpeedLimit, TransferTimeout));
                }
                wait = std::min<long>(wait, clock.descriptorWaitSlice(cutAt - now));
            }
        }
        if (!session.endsOnStop) {
            const rtl::Ticks now = clock.ticks();
            wait = std::min<long>(wait, clock.descriptorWaitSlice(session.cleanUpUntil - std::min(now, session.cleanUpUntil)));
        }
        if (session.replyLimit > 0 && !session.transferBegun) {
            const rtl::Ticks now = clock.ticks();
            const rtl::Ticks answerBy = session.lastHeard + static_cast<rtl::Ticks>(session.replyLimit);
            wait = std::min<long>(wait, clock.descriptorWaitSlice(answerBy - std::min(now, answerBy)));
        }
        // The stop's waker, and while the data go both connections: a reply or an end there wakes.
        std::vector<curl_waitfd> extra;
        if (session.endsOnStop) extra.push_back({stopWaker_.fd(), CURL_WAIT_POLLIN, 0});
        if (session.dataGoing()) {
            extra.push_back({session.controlFd, CURL_WAIT_POLLIN, 0});
            extra.push_back({session.dataFd, CURL_WAIT_POLLIN, 0});
        }
        curl_multi_poll(session.multi, extra.data(), static_cast<unsigned>(extra.size()),
                        static_cast<int>(std::max<long>(wait, 1)), nullptr);
    }
}

void TIdFTP::logIn() {
    Session& session = *session_;
    applySettings();
    // Only the log-in: the library connects, reads the greeting and logs in, then stops before
    // any transfer; the connection stays in the session for the transfers.
    curl_easy_setopt(session.easy, CURLOPT_URL, url("").c_str());
    curl_easy_setopt(session.easy, CURLOPT_NOBODY, 1L);
    const CURLcode result = static_cast<CURLcode>(perform());
    if (result == CURLE_OK) {
        loggedIn_ = true;
        return;
    }
    if (!session.greetingWhole || result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_CONNECT) {
        // No FTP server answered: a failure of the connection.
        connectFailure_ = true;
        if (!session.failure.empty()) {
            loginFailure_ = session.failure;
            return;
        }
        long systemError = 0;
        curl_easy_getinfo(session.easy, CURLINFO_OS_ERRNO, &systemError);
        curl_off_t connected = 0;
        curl_easy_getinfo(session.easy, CURLINFO_CONNECT_TIME_T, &connected);
        if (result == CURLE_COULDNT_CONNECT && systemError != 0) {
            systemErrorOfConnect_ = static_cast<int>(systemError);
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            loginFailure_ = connected > 0 ? "Read timed out." : EIdConnectTimeout().Message();
        } else {
            loginFailure_ = failureText(result, session.error);
        }
        return;
    }
    if (session.greetingLine.compare(0, 3, "220") != 0) {
        connectFailure_ = true;
        loginFailure_ = greetingText(session.greetingLine);
        return;
    }
    loginFailure_ = !session.failure.empty() ? session.failure : failureText(result, session.error);
}

void TIdFTP::Connect() {
    if (Connected()) throw EIdAlreadyConnected();
    rtl::Ticks cleanUpUntil = 0;
    if (stopEndsOperation(cleanUpUntil)) {
        endSession();
        throw EIdFTPAborted();
    }
    Disconnect();
    requireOneLine(Username, "user name");
    requireOneLine(Password, "password");
    session_ = std::make_unique<Session>(stopNotice_, heldData_);
    if (!session_->multi || !session_->easy) {
        session_.reset();
        throw EIdFTPException("The transfer library could not start.");
    }
    connectFailure_ = false;
    systemErrorOfConnect_ = 0;
    logIn();
    if (!connectFailure_) return;
    // A connection whose greeting failed is not one: the caller connects again next time
    // instead of going on to log in on it.
    const String failure = loginFailure_;
    const int systemError = systemErrorOfConnect_;
    endSession();
    if (systemError != 0) throw EIdSocketError(systemError, idnet::socketErrorText(systemError));
    throw EIdFTPException(failure);
}

void TIdFTP::Login() {
    if (!session_) throw EIdNotConnected();
    if (!loginFailure_.empty()) {
        // Told once: the session stays, and the next Login tries again.
        const String failure = loginFailure_;
        loginFailure_.clear();
        throw EIdFTPException(failure);
    }
    if (loggedIn_) return;
    connectFailure_ = false;
    systemErrorOfConnect_ = 0;
    logIn();
    if (systemErrorOfConnect_ != 0) throw EIdSocketError(systemErrorOfConnect_, idnet::socketErrorText(systemErrorOfConnect_));
    if (!loginFailure_.empty()) {
        const String failure = loginFailure_;
        loginFailure_.clear();
        throw EIdFTPException(failure);
    }
}

void TIdFTP::Put(TStream* source, const String& destFile, bool append) {
    if (!session_) throw EIdNotConnected();
    if (!loggedIn_) throw EIdFTPException("Not logged in.");
    // Nothing goes after a stop; the session stays for cleaning up.
    if (stopRequested()) {
        noteStop();
        throw EIdFTPAborted();
    }
    Session& session = *session_;
    applySettings();
    session.source = source;
    session.sourceEnded = false;
    session.awaitingAcknowledgement = false;
    // The library's limit is the one for the answer to the transfer; the replies before it keep
    // ReadTimeout, watched here.
    if (TransferAnswerTimeout > ReadTimeout && ReadTimeout > 0) {
        curl_easy_setopt(session.easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((TransferAnswerTimeout + 999) / 1000));
        session.replyLimit = ReadTimeout;
        session.lastHeard = rtl::Clock::current().ticks();
    }
    curl_easy_setopt(session.easy, CURLOPT_URL, url(destFile).c_str());
    curl_easy_setopt(session.easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(session.easy, CURLOPT_APPEND, append ? 1L : 0L);
    curl_easy_setopt(session.easy, CURLOPT_READFUNCTION, &Session::readSource);
    curl_easy_setopt(session.easy, CURLOPT_READDATA, &session);
    // No size is given: with one, the library would end the data after the last byte without
    // asking the source again, and so without waiting for the server to take them.
    const CURLcode result = static_cast<CURLcode>(perform());
    session.source = nullptr;
    if (result == CURLE_OK) return;
    // The library's words for a refused store are its code alone: the server's are told.
    if (result == CURLE_UPLOAD_FAILED && !session.transferBegun && replyCode(session.lastReply) >= 400)
        throw EIdReplyRFCError(replyCode(session.lastReply), append ? "APPE" : "STOR", session.lastReply);
    if (!session.failure.empty()) throw EIdFTPException(session.failure);
    if (!session.serverWords.empty()) throw EIdFTPException(session.serverWords);
    throw EIdFTPException(failureText(result, session.error));
}

void TIdFTP::sendCommands(const std::vector<String>& commands) {
    Session& session = *session_;
    applySettings();
    struct CommandList {
        curl_slist* list = nullptr;
        ~CommandList() { curl_slist_free_all(list); }
    } sent;
    for (const String& command : commands) {
        curl_slist* longer = curl_slist_append(sent.list, command.c_str());
        if (!longer) throw EIdFTPException("Out of memory.");
        sent.list = longer;
    }
    // The commands go on the session's connection, with no transfer after them.
    curl_easy_setopt(session.easy, CURLOPT_URL, url("").c_str());
    curl_easy_setopt(session.easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(session.easy, CURLOPT_QUOTE, sent.list);
    const CURLcode result = static_cast<CURLcode>(perform());
    curl_easy_setopt(session.easy, CURLOPT_QUOTE, nullptr);
    if (result != CURLE_OK)
        throw EIdFTPException(!session.failure.empty() ? session.failure : failureText(result, session.error));
}

void TIdFTP::requireAccepted(int fromLast, const char* command) const {
    const std::string& reply = fromLast == 0 ? session_->lastReply : session_->replyBefore;
    const int code = replyCode(reply);
    if (code == 0) throw EIdFTPException(String("The server did not answer ") + command + ".");
    if (code >= 400) throw EIdReplyRFCError(code, command, reply);
}

void TIdFTP::Rename(const String& sourceFile, const String& destFile) {
    if (!session_) throw EIdNotConnected();
    if (!loggedIn_) throw EIdFTPException("Not logged in.");
    requireOneLine(sourceFile, "file name");
    requireOneLine(destFile, "file name");
    // Both are sent whatever the first's answer, so that a refusal leaves the session as it was
    // (RNTO after a refused RNFR is refused in turn).
    sendCommands({"*RNFR " + sourceFile, "*RNTO " + destFile});
    requireAccepted(1, "RNFR");
    requireAccepted(0, "RNTO");
}

void TIdFTP::Delete(const String& fileName) {
    if (!session_) throw EIdNotConnected();
    if (!loggedIn_) throw EIdFTPException("Not logged in.");
    requireOneLine(fileName, "file name");
    sendCommands({"*DELE " + fileName});
    requireAccepted(0, "DELE");
}

void TIdFTP::sayGoodbye() { sendCommands({"QUIT"}); }

void TIdFTP::Disconnect() { endSession(); }
