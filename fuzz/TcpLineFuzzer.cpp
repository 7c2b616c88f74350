// Received text on a TCP connection, in pieces of any size: the input's stream (fuzz/Chunks.h)
// is sent over a loopback connection chunk by chunk, and after each chunk the line reader takes
// every whole line that has arrived, without waiting (a time-out of 0); once the peer has closed
// it reads on until the end. Options: bit 0 chooses the terminator (LF, or CR LF as the station
// reads), bits 1 and 2 the longest line (1500 as the station reads, 16, 1, or the reader's own
// default). The lines read, and the error that ends the reading ("Max line length exceeded." or
// the peer's close), must be what cutting the whole stream at its terminators gives, whatever
// the split.
//
// Then the whole stream goes over a second loopback connection through the station's TCP
// server input, which reads its lines until the peer's close and hands them to the road.

#include "fuzz/Chunks.h"
#include "fuzz/InputReader.h"
#include "fuzz/StationSupport.h"
#include "platform/net/IdContext.h"
#include "platform/net/IdSocket.h"
#include "platform/net/IdTCPConnection.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::fault;

enum class Ending { None, MaxLineLength, Closed };

struct Reading {
    std::vector<std::string> lines;
    Ending ending = Ending::None;
    bool operator==(const Reading&) const = default;
};

// What the reader must give for `stream`: its lines up to the first that is too long, and how
// the reading ends. A CR at the end of an unfinished line may begin a CR LF, so it does not count
// against the limit there.
Reading expectedReading(std::string_view stream, const std::string& terminator, std::size_t limit) {
    Reading reading;
    std::size_t start = 0;
    for (std::size_t end; (end = stream.find(terminator, start)) != std::string_view::npos;
         start = end + terminator.size()) {
        std::string line(stream.substr(start, end - start));
        if (terminator == "\n" && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (limit > 0 && line.size() > limit) {
            reading.ending = Ending::MaxLineLength;
            return reading;
        }
        reading.lines.push_back(line);
    }
    const std::string_view rest = stream.substr(start);
    const std::size_t counted = rest.size() - (!rest.empty() && rest.back() == '\r' ? 1 : 0);
    reading.ending = limit > 0 && counted > limit ? Ending::MaxLineLength : Ending::Closed;
    return reading;
}

// A loopback listener kept for the whole run, and a connection through it: the sending end and
// the receiving end.
class Loopback {
public:
    Loopback() : listener_(idnet::Socket::listenTcp("127.0.0.1", 0, 8)), port_(listener_.localEndpoint().port) {}
    struct Pair {
        idnet::Socket sender;
        idnet::Socket receiver;
    };
    Pair connect() {
        Pair pair;
        pair.receiver = idnet::Socket::connectTcp("127.0.0.1", port_, 0);
        pair.sender = listener_.accept(nullptr);
        if (!pair.sender.valid())
            fault("the loopback connection was not accepted");
        return pair;
    }

private:
    idnet::Socket listener_;
    std::uint16_t port_;
};

std::optional<Loopback> loopback;

// The connection that the TCP server would hand to the station.
class AcceptedConnection : public TIdTCPConnection {
public:
    explicit AcceptedConnection(idnet::Socket socket) { OpenSocket(std::move(socket)); }
};

// Reads lines while `read` gives them; false once the reading has ended with an error.
template <class Read>
bool readLines(TIdIOHandler& reader, Reading& reading, Read read) {
    try {
        for (;;) {
            std::string line = read();
            if (reader.ReadLnTimedOut())
                return true;
            reading.lines.push_back(std::move(line));
        }
    } catch (const EIdReadLnMaxLineLengthExceeded&) {
        reading.ending = Ending::MaxLineLength;
    } catch (const EIdConnClosedGracefully&) {
        reading.ending = Ending::Closed;
    }
    return false;
}

void readThroughTheStation(TfrmMain& window, std::string_view stream) {
    Loopback::Pair pair = loopback->connect();
    pair.sender.sendAll(stream.data(), stream.size());
    pair.sender.close();
    AcceptedConnection connection(std::move(pair.receiver));
    TIdContext context(&connection, &connection.Binding);
    try {
        window.tcpServerExecute(&context);
    } catch (const std::exception&) {
        // The server ends this connection; a line too long, the peer's close or a failure of
        // the road end the reading alike.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Station& station = fuzz::openStation();
    loopback.emplace();
    // The station's line loop runs while reception runs: a receive thread that only waits.
    station.window().receiveThread->OnRun = [](TIdThreadComponent* thread) { thread->WaitForStop(INFINITE); };
    station.window().receiveThread->Start();
    // CR LF, 1500; chunks of 10 bytes; one sentence.
    fuzz::closeStationAtExitAfter(std::string("\x01\x00\x09", 3) + "!AIVDM,1,1,,A,13`l7@0P1sP4Tv0ON:@3Q2lt,0*38\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Station& station = fuzz::station();
    station.startAfresh();
    // Each chunk costs a few system calls: a long input in bytes would take a second.
    const fuzz::ChunkedInput input = fuzz::readChunkedInput(data, size, 4096, 256);
    const std::string terminator = input.options & 1 ? IdEOL : IdLF;
    constexpr int limits[] = {1500, 16, 1, -1};
    const int limit = limits[(input.options >> 1) & 3];
    std::string stream;
    for (const std::string_view chunk : input.chunks)
        stream += chunk;

    Loopback::Pair pair = loopback->connect();
    TIdIOHandler reader;
    reader.Open(std::move(pair.receiver));
    Reading reading;
    bool open = true;
    for (const std::string_view chunk : input.chunks) {
        pair.sender.sendAll(chunk.data(), chunk.size());
        open = readLines(reader, reading, [&] { return reader.ReadLn(terminator, 0, limit); });
        if (!open)
            break;
    }
    pair.sender.close();
    if (open && readLines(reader, reading, [&] { return reader.ReadLn(terminator, IdTimeoutInfinite, limit); }))
        fault("a read without time-out timed out");
    const std::size_t effectiveLimit = static_cast<std::size_t>(limit < 0 ? reader.MaxLineLength : limit);
    if (!(reading == expectedReading(stream, terminator, effectiveLimit)))
        fault("the lines read depend on how the text arrived");

    readThroughTheStation(station.window(), stream);
    fuzz::forgetShownMessages();
    return 0;
}
