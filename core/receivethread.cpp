// The receive thread, which owns the selected input between Start and Stop, and Start and Stop
// themselves.

#include "core/main.h"

#include "platform/rtl/Clock.h"
#include "platform/vcl/Dialogs.h"

std::unique_ptr<TIdThreadComponent> TfrmMain::createReceiveThread() {
    auto thread = std::make_unique<TIdThreadComponent>();
    thread->SetName("receiveThread");
    thread->ThreadName = "ReceiveT";
    thread->Loop = false;
    thread->Priority = tpNormal;
    thread->StopMode = smTerminate;
    thread->OnRun = [this](TIdThreadComponent* sender) { receiveThreadRun(sender); };
    return thread;
}

void TfrmMain::btnConnectClick(TObject*) {
    // A closed window has no parser and forwarder left to receive with.
    if (!parser || !forwarder)
        return;
    // The threads about to start, and the HTTP server's, read the settings as they stand now.
    publishSettings();
    const String httpProblem = startHttpOutput();
    startState = -1;
    // A second Start (a menu opened before the first) leaves the running input be.
    if (!receiveThread->Stopped()) {
        if (!httpProblem.empty())
            ShowMessage(httpProblem);
        return;
    }
    showReceptionState(true);
    bool loaded = false;
    String destinationReport;
    {
        std::lock_guard lock(stationMutex);
        loaded = forwarder->load();
        for (const std::string& line : forwarder->loadReport())
            destinationReport += (destinationReport.empty() ? "" : "\r\n") + line;
    }
    if (!loaded) {
        ShowMessage("Destination list is empty!");
        showReceptionState(false);
        return;
    }
    input_ = TInputSettings{inputMode, host, port, baudRate, soundChannel, soundLevelsShown};
    // Each Start tries the input and the destinations anew: their failures are told again.
    for (const FailureSource source : {FailureSource::input, FailureSource::forwarding, FailureSource::soundSentence})
        clearFailure(source);
    receiveThread->Start();
    snapshotThread->Start();

    // Told once reception runs. The destinations' report comes once, until it changes: a station
    // kept without destinations (HTTP output only) is not asked again at every Start.
    String report = httpProblem;
    if (destinationReport != destinationReportShown_ && !destinationReport.empty())
        report += (report.empty() ? "" : "\r\n") + destinationReport;
    destinationReportShown_ = destinationReport;
    if (!report.empty())
        ShowMessage(report);
}

void TfrmMain::btnDisconnectClick(TObject*) {
    tmrRestart->SetEnabled(false);
    stopReceiveThread();
    snapshotThread->TerminateAndWaitFor();
    {
        std::lock_guard lock(stationMutex);
        if (forwarder) // gone once the window closed
            forwarder->clearTargets();
    }
    showReceptionState(false);
    stopHttpOutput();
}

void TfrmMain::stopReceiveThread() {
    {
        std::lock_guard lock(stopMutex_);
        // The sound decoder watches this flag and returns from its run; set under the lock
        // with the stop so that the sound input's start sees one or the other.
        if (input_.mode == modeSound)
            std::atomic_ref<std::int32_t>(soundStopFlag).store(1);
        receiveThread->Stop();
    }
    // Serves the input's hand-overs to this thread meanwhile (serial events, UDP datagrams, the
    // watchdog's start), so that the tear-down can finish.
    receiveThread->WaitFor();
}

void TfrmMain::receiveThreadRun(TIdThreadComponent*) {
    const String portText = std::to_string(input_.port);
    switch (input_.mode) {
    case modeTcpClient: {
        const String modeText = "TCP->" + input_.host + ":" + portText;
        lblInputMode->SetCaption(modeText);
        setFirstTrayHint("Mode: " + modeText + "\r\nStatus: ");
        runTcpClient();
        try {
            if (tcpClient->Connected())
                tcpClient->Disconnect();
        } catch (const std::exception&) {
            // The client goes in any case; the connection ends with it.
        }
        tcpClient.reset();
        break;
    }
    case modeUdp: {
        const String modeText = input_.host + ":" + portText + "<-UDP";
        lblInputMode->SetCaption(modeText);
        setFirstTrayHint("Mode: " + modeText);
        runUdpServer();
        refreshTrayHint();
        receiveThread->WaitForStop(INFINITE);
        showInputStatus("Not listening");
        try {
            if (udpServer->Active())
                udpServer->SetActive(false);
        } catch (const std::exception&) {
            // The server goes in any case; freeing it closes what is left.
        }
        udpServer.reset();
        break;
    }
    case modeSerial: {
        const String modeText = input_.host + ":" + std::to_string(input_.baudRate) + ",8N1<-Serial";
        lblInputMode->SetCaption(modeText);
        setFirstTrayHint("Mode: " + modeText);
        openSerialPort();
        refreshTrayHint();
        receiveThread->WaitForStop(INFINITE);
        showInputStatus("Closed");
        try {
            myComPort->Close();
        } catch (const EComPort&) {
            // A port that cannot be purged (a receiver unplugged) must still go, or the next
            // Start would find it open and dead: a fresh component takes its place, and the old
            // one's destruction closes the device.
            myComPort = createComPort();
        }
        break;
    }
    case modeTcpServer: {
        const String modeText = input_.host + ":" + portText + "<-TCP";
        lblInputMode->SetCaption(modeText);
        setFirstTrayHint("Mode: " + modeText);
        runTcpServer();
        refreshTrayHint();
        receiveThread->WaitForStop(INFINITE);
        showInputStatus("Not listening");
        try {
            if (tcpServer->Active())
                tcpServer->SetActive(false);
        } catch (const std::exception&) {
            // The server goes in any case; freeing it closes what is left.
        }
        tcpServer.reset();
        break;
    }
    case modeSound: {
        const String modeText = input_.host + "<-Sound";
        lblInputMode->SetCaption(modeText);
        setFirstTrayHint("Mode: " + modeText);
        runSoundInput();
        // A decoder that could not open leaves the mode waiting here until Stop.
        receiveThread->WaitForStop(INFINITE);
        showInputStatus("Closed");
        break;
    }
    default:
        // No input selected: the run ends at once and shows nothing.
        break;
    }
}
