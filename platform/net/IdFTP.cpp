#include "platform/net/IdFTP.h"

#include "platform/net/IdSocket.h"
#include "platform/rtl/Clock.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace {

void initialiseTransferLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The text of a failed transfer: the library's detailed text when it gave one.
String failureText(CURLcode code, const char* detail) {
    return detail && *detail ? String(detail) : String(curl_easy_strerror(code));
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Upload {
    TStream* source;
    String error;
};

std::size_t readSource(char* buffer, std::size_t size, std::size_t count, void* context) {
    auto* upload = static_cast<Upload*>(context);
    try {
        std::int32_t read = upload->source->Read(buffer, static_cast<std::int32_t>(std::min<std::size_t>(size * count, 1 << 30)));
        return read > 0 ? static_cast<std::size_t>(read) : 0;
    } catch (const std::exception& error) {
        upload->error = error.what();
        return CURL_READFUNC_ABORT;
    }
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Far more than any server's welcome; a greeting past either limit is refused.
constexpr int greetingLineLimit = 1000;
constexpr std::size_t greetingByteLimit = 64 * 1024;

bool startsWithReplyCode(const std::string& line) {
    return line.size() >= 3 && std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
}

// What a refusal says: the text after the reply's code, or the code when there is none.
String replyText(const std::string& line) {
    if (!startsWithReplyCode(line)) return "The server's greeting is not an FTP reply.";
    return line.size() > 4 ? line.substr(4) : line;
}

} // namespace

struct TIdFTP::Session {
    std::unique_ptr<CURL, EasyDeleter> handle{curl_easy_init()};
    char error[CURL_ERROR_SIZE] = {};
};

TIdFTP::TIdFTP(TComponent* owner) : TComponent(owner) { initialiseTransferLibrary(); }

TIdFTP::~TIdFTP() { Disconnect(); }

bool TIdFTP::Connected() { return control_.Connected(); }

void TIdFTP::requireConnected() const {
    if (!session_) throw EIdNotConnected();
}

void TIdFTP::Connect() {
    if (Connected()) throw EIdAlreadyConnected();
    Disconnect();
    control_.Open(idnet::Socket::connectTcp(idnet::Socket::resolve(Host), Port, ConnectTimeout));
    std::string greeting;
    try {
        greeting = readGreeting();
    } catch (...) {
        // A connection whose greeting failed is not one: Connected must not keep it alive, or the
        // caller would go on to log in on it instead of connecting again.
        control_.Close();
        throw;
    }
    if (greeting.compare(0, 3, "220") != 0) {
        control_.Close();
        throw EIdFTPException(replyText(greeting));
    }
    session_ = std::make_unique<Session>();
    if (!session_->handle) throw EIdFTPException("The transfer library could not start.");
}

std::string TIdFTP::readGreeting() {
    // The greeting is one reply, of one line ("220 text") or of several: the first line's code is
    // followed by "-", and the reply ends with the line that begins with the same code followed
    // by a space (or by nothing); the lines between may hold anything. The read time-out and the
    // limits hold for the whole reply, so that a server that never ends it, however quickly or
    // slowly it talks, cannot hold the client.
    rtl::Clock& clock = rtl::Clock::current();
    const rtl::Ticks deadline = clock.ticks() + static_cast<rtl::Ticks>(std::max(ReadTimeout, 0));
    std::string code;
    std::size_t bytes = 0;
    for (int lines = 1;; ++lines) {
        int timeout = IdTimeoutInfinite;
        if (ReadTimeout > 0) {
            const rtl::Ticks now = clock.ticks();
            timeout = now >= deadline ? 0 : static_cast<int>(deadline - now);
        }
        std::string line = control_.ReadLn(IdLF, timeout);
        if (control_.ReadLnTimedOut()) throw EIdFTPException("Read timed out.");
        if (lines == 1) {
            if (!startsWithReplyCode(line) || line.size() == 3 || line[3] != '-') return line;
            code = line.substr(0, 3);
        } else if (line.compare(0, 3, code) == 0 && (line.size() == 3 || line[3] == ' ')) {
            return line;
        }
        bytes += line.size() + 1;
        if (lines >= greetingLineLimit || bytes > greetingByteLimit)
            throw EIdFTPException("The server's greeting is too long.");
    }
}

String TIdFTP::url(const String& path) const {
    String escaped;
    std::size_t start = 0;
    // Each segment is escaped on its own, so that the separators stay separators.
    for (;;) {
        std::size_t slash = path.find('/', start);
        String segment = path.substr(start, slash == String::npos ? String::npos : slash - start);
        char* encoded = curl_easy_escape(session_->handle.get(), segment.c_str(), static_cast<int>(segment.size()));
        escaped += encoded ? encoded : "";
        curl_free(encoded);
        if (slash == String::npos) break;
        escaped += "/";
        start = slash + 1;
    }
    return "ftp://" + Host + ":" + std::to_string(Port) + "/" + escaped;
}

namespace {

// The settings every operation of the session shares.
void applySettings(CURL* handle, const TIdFTP& ftp, char* errorBuffer) {
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    errorBuffer[0] = '\0';
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(handle, CURLOPT_USERNAME, ftp.Username.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, ftp.Password.c_str());
    if (!ftp.Passive) curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT, ftp.TransferType == ftASCII ? 1L : 0L);
    if (ftp.ConnectTimeout > 0) curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ftp.ConnectTimeout));
    if (ftp.ReadTimeout > 0) {
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>((ftp.ReadTimeout + 999) / 1000));
    }
    if (ftp.TransferTimeout > 0) {
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>((ftp.TransferTimeout + 999) / 1000));
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
}

} // namespace

void TIdFTP::Login() {
    requireConnected();
    CURL* handle = session_->handle.get();
    applySettings(handle, *this, session_->error);
    // Only the log-in: the library connects and logs in, then stops before any transfer.
    curl_easy_setopt(handle, CURLOPT_URL, url("").c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
    CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) throw EIdFTPException(failureText(result, session_->error));
    loggedIn_ = true;
}

void TIdFTP::Put(TStream* source, const String& destFile, bool append) {
    requireConnected();
    if (!loggedIn_) throw EIdFTPException("Not logged in.");
    CURL* handle = session_->handle.get();
    applySettings(handle, *this, session_->error);
    Upload upload{source, {}};
    const std::int64_t size = source->Size() - source->Position();
    curl_easy_setopt(handle, CURLOPT_URL, url(destFile).c_str());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_APPEND, append ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readSource);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        throw EIdFTPException(upload.error.empty() ? failureText(result, session_->error) : upload.error);
    }
}

void TIdFTP::Disconnect() {
    // A server that has gone already needs no goodbye, so a failed QUIT is no error.
    if (Connected()) control_.TryWrite("QUIT" + IdEOL);
    control_.Close();
    session_.reset();
    loggedIn_ = false;
}
