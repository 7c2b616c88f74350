// The station's live inputs: the TCP client, the TCP server, the UDP port and the serial port,
// each handing every line it cuts to the road (dispatchLine) and reporting its state in
// lblStatus and the tray hint; and the serial input's watchdog.

#include "core/linebuffer.h"
#include "core/main.h"

#include "platform/rtl/Clock.h"

#include <algorithm>
#include <cstring>

namespace {

// Milliseconds a read of the TCP client waits when not told otherwise.
constexpr int tcpClientReadTimeout = 60000;
// Longest wait of one line read, so that the loop sees Stop.
constexpr std::uint64_t tcpLineWait = 200;
constexpr int tcpMaxLineLength = 1500;
// Ticks without a new message after which the watchdog restarts the input.
constexpr std::uint32_t watchdogLimit = 300;

const String listeningText = "Listening for incoming connection";

String peerText(const TIdSocketHandle& binding) {
    return binding.PeerIP + ":" + std::to_string(binding.PeerPort);
}

// The rates the port offers by number; any other setting runs at 38400.
TBaudRate serialBaudRate(std::int32_t rate) {
    switch (rate) {
    case 110: return br110;
    case 300: return br300;
    case 1200: return br1200;
    case 2400: return br2400;
    case 4800: return br4800;
    case 9600: return br9600;
    case 19200: return br19200;
    case 57600: return br57600;
    case 115200: return br115200;
    default: return br38400;
    }
}

} // namespace

void TfrmMain::showInputStatus(const String& text) {
    std::lock_guard lock(inputStatusMutex_);
    lblStatus->SetCaption(text);
    updateTrayHint();
}

void TfrmMain::setInputStatus(const String& text) {
    std::lock_guard lock(inputStatusMutex_);
    lblStatus->SetCaption(text);
}

void TfrmMain::showInputFailure(const String& text) {
    showInputStatus(text);
    reportFailure(FailureSource::input, text);
}

void TfrmMain::refreshTrayHint() {
    std::lock_guard lock(inputStatusMutex_);
    updateTrayHint();
}

void TfrmMain::setFirstTrayHint(const String& hint) {
    runOnUserInterfaceThread([this, hint] { TrayIcon->SetHint(hint); });
}

// ---- TCP, client and server

void TfrmMain::readTcpLines(TIdTCPConnection& connection, std::uint64_t lastActivity) {
    // Silence is measured on the monotonic clock: setting the wall clock does not end a
    // connection, nor keep a silent one open.
    const std::uint64_t idleLimit = std::uint64_t{idleTimeout} * 1000;
    while (!receiveThread->Stopped() && connection.Connected()) {
        // The read ends by the moment the silence passes the limit, whatever the clock did since
        // the last look: a wait measured from its own start would end after that moment, and
        // never if the clock stopped in between.
        const std::uint64_t silentTooLong = lastActivity + idleLimit + 1;
        const std::uint64_t waitUntil = std::min(silentTooLong, GetTickCount64() + tcpLineWait);
        String line = connection.IOHandler->ReadLnUntil(IdEOL, waitUntil, tcpMaxLineLength);
        // Empty lines do not count as activity: a peer that sends only those is silent.
        if (!line.empty()) {
            cutBeforeSentenceStart(line);
            lastActivity = GetTickCount64();
            dispatchLine(line);
        } else if (GetTickCount64() >= silentTooLong) {
            connection.Disconnect();
        }
    }
}

void TfrmMain::runTcpClient() {
    tcpClient = std::make_unique<TIdTCPClient>();
    tcpClient->SetName("tcpClient");
    tcpClient->OnConnected = [this](TObject* sender) { tcpClientConnected(sender); };
    tcpClient->OnStatus = [this](TObject* sender, TIdStatus status, const String& text) {
        tcpClientStatus(sender, status, text);
    };
    tcpClient->ConnectTimeout = connectTimeout * 1000;
    tcpClient->Host = input_.host;
    tcpClient->Port = static_cast<TIdPort>(input_.port);
    tcpClient->ReadTimeout = tcpClientReadTimeout;
    // Stop ends a connect or a read under way at once, as it ends the pause.
    tcpClient->SetStopToken(receiveThread->StopToken());

    while (!tcpClient->Connected() && !receiveThread->Stopped()) {
        // The whole conversation runs inside Connect (tcpClientConnected); a refusal, a time-out
        // or an error that ends the conversation comes out here with its text.
        try {
            tcpClient->Connect();
        } catch (const std::exception& error) {
            // A connect or a read that Stop ends is no failure.
            if (receiveThread->Stopped())
                showInputStatus(error.what());
            else
                showInputFailure(error.what());
        }
        receiveThread->WaitForStop(reconnectDelay * 1000u);
    }
}

void TfrmMain::tcpClientConnected(TObject*) {
    clearFailure(FailureSource::input);
    readTcpLines(*tcpClient, GetTickCount64());
    // A connection that the peer closed is closed on this side too (a no-op after the idle
    // time-out's Disconnect): its socket goes now, and the status tells that it ended.
    if (!receiveThread->Stopped())
        tcpClient->Disconnect();
}

void TfrmMain::tcpClientStatus(TObject*, TIdStatus, const String& StatusText) {
    showInputStatus(StatusText);
}

void TfrmMain::runTcpServer() {
    tcpServer = std::make_unique<TIdTCPServer>();
    tcpServer->SetName("tcpServer");
    tcpServer->MaxConnections = 1;
    tcpServer->OnExecute = [this](TIdContext* context) { tcpServerExecute(context); };
    tcpServer->OnDisconnect = [this](TIdContext* context) { tcpServerDisconnect(context); };
    TIdSocketHandle* binding = tcpServer->Bindings.Add();
    binding->IP = input_.host;
    binding->Port = static_cast<TIdPort>(input_.port);

    showInputStatus(listeningText);
    try {
        tcpServer->SetActive(true);
        clearFailure(FailureSource::input);
    } catch (const std::exception& error) {
        showInputFailure(error.what());
    }
}

void TfrmMain::tcpServerExecute(TIdContext* Context) {
    TIdTCPConnection& connection = *Context->Connection;
    const std::uint64_t connectedAt = GetTickCount64();
    {
        std::lock_guard lock(inputStatusMutex_);
        // Once Stop is pressed the mode ends: the connection is closed without a word, as the
        // tear-down reports the end.
        if (receiveThread->Stopped()) {
            connection.Disconnect();
            return;
        }
        showInputStatus("Receiving from " + peerText(*Context->Binding()));
    }
    readTcpLines(connection, connectedAt);
}

void TfrmMain::tcpServerDisconnect(TIdContext* Context) {
    std::lock_guard lock(inputStatusMutex_);
    // The server is going: it will not listen again, and the tear-down says so.
    if (receiveThread->Stopped())
        return;
    showInputStatus("Connection <-> " + peerText(*Context->Binding()) + " has been closed.\r\n" + listeningText);
    setInputStatus(listeningText);
}

// ---- UDP

void TfrmMain::runUdpServer() {
    udpServer = std::make_unique<TIdUDPServer>();
    udpServer->SetName("udpServer");
    // Feeds come in bursts (a receiver's sentences, a relay's batch): each burst taken whole
    // costs the station one wake-up of its window's thread instead of several, for a delay of a
    // fraction of a millisecond that no AIS consumer sees.
    udpServer->GatherMicroseconds = 300;
    udpServer->OnUDPRead = [this](TIdUDPListenerThread* thread, const TIdBytes& data, TIdSocketHandle* binding) {
        udpServerRead(thread, data, binding);
    };
    TIdSocketHandle* binding = udpServer->Bindings.Add();
    binding->IP = input_.host;
    binding->Port = static_cast<TIdPort>(input_.port);
    lineBuffer.clear();

    // An address or port that cannot be bound is reported as the TCP server reports it; the
    // mode then waits for Stop.
    try {
        udpServer->SetActive(true);
    } catch (const std::exception& error) {
        showInputFailure(error.what());
        return;
    }
    clearFailure(FailureSource::input);
    showInputStatus("Listening on->" + binding->IP + ":" + std::to_string(binding->Port) + " (UDP)");
}

void TfrmMain::udpServerRead(TIdUDPListenerThread*, const TIdBytes& Data, TIdSocketHandle*) {
    const std::size_t before = lineBuffer.size();
    lineBuffer.append(reinterpret_cast<const char*>(Data.data()), Data.size());
    // NUL bytes are dropped.
    if (std::memchr(lineBuffer.data() + before, '\0', Data.size()) != nullptr)
        lineBuffer.erase(std::remove(lineBuffer.begin() + static_cast<std::ptrdiff_t>(before), lineBuffer.end(), '\0'),
                         lineBuffer.end());
    takeArrival(lineBuffer, udpLongestIncomplete, [this](const String& line) { dispatchLine(line); }, arrivedLine);
}

// ---- Serial

std::unique_ptr<TComPort> TfrmMain::createComPort() {
    auto port = std::make_unique<TComPort>(nullptr);
    port->SetName("myComPort");
    port->SetBaudRate(br4800);
    port->SetDataBits(dbEight);
    port->Parity()->SetBits(prNone);
    port->SetStopBits(sbOneStopBit);
    port->SetPort("COM1");
    TComFlowControl& flow = *port->FlowControl();
    flow.SetOutCTSFlow(false);
    flow.SetOutDSRFlow(false);
    flow.SetXonXoffIn(false);
    flow.SetXonXoffOut(false);
    flow.SetControlDTR(dtrDisable);
    flow.SetControlRTS(rtsDisable);
    port->SetEvents(AllComEvents);
    port->SetTriggersOnRxChar(true);
    port->SetStoredProps(TStoredProps{spBasic});
    port->OnRxChar = [this](TObject* sender, int count) { myComPortRxChar(sender, count); };
    return port;
}

void TfrmMain::openSerialPort() {
    myComPort->SetBaudRate(serialBaudRate(input_.baudRate));
    myComPort->SetPort(input_.host);
    lineBuffer.clear();
    try {
        myComPort->Open();
        clearFailure(FailureSource::input);
        setInputStatus("Opened");
        startWatchdog();
    } catch (const std::exception& error) {
        setInputStatus(error.what());
        reportFailure(FailureSource::input, error.what());
    }
    refreshTrayHint();
}

void TfrmMain::startWatchdog() {
    // The timer belongs to the user-interface thread. Handed over with a wait, so that it is
    // either on before Stop turns it off, or not started at all once Stop was pressed.
    TThread::Synchronize(nullptr, [this] {
        if (receiveThread->Stopped())
            return;
        watchdogTicks = 0;
        tmrRestart->SetEnabled(true);
    });
}

void TfrmMain::myComPortRxChar(TObject*, int Count) {
    // Read in pieces that fit the read buffer; each piece is one arrival for the line buffer.
    while (Count > 0) {
        const int piece = std::min(Count, static_cast<int>(serialReadBuffer.size()));
        const int read = myComPort->Read(serialReadBuffer.data(), piece);
        if (read <= 0)
            return;
        Count -= read;
        lineBuffer.append(serialReadBuffer.data(), static_cast<std::size_t>(read));
        takeArrival(lineBuffer, serialLongestIncomplete, [this](const String& line) { dispatchLine(line); },
                    arrivedLine);
    }
}

void TfrmMain::tmrRestartTimer(TObject*) {
    if (watchdogTicks++ < watchdogLimit)
        return;
    watchdogTicks = 0;
    btnDisconnectClick(nullptr);
    btnConnectClick(nullptr);
}
