// Reporting to the operator: the tray icon's hint and balloons, the sentence monitor, the
// forwarder's failures in the status line, the sound level meters, and the failures that a
// station without windows tells on standard error.

#include "core/main.h"

#include "platform/controls/MessageBox.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/ErrorOutput.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr std::uint8_t balloonSeconds = 2;
// Ticks of the one-second balloon timer after which the balloon is taken down.
constexpr std::uint8_t balloonTicksShown = 10;
constexpr const char* forwardingErrorTitle = "AIS Quaymor forwarding";
// The largest percent a meter holds.
constexpr int percentLimit = 0xFFFF;

} // namespace

void TfrmMain::runOnUserInterfaceThread(std::function<void()> change) {
    if (TThread::CurrentThreadIsMain()) {
        change();
        return;
    }
    TThread::Queue(nullptr, [alive = std::weak_ptr<int>(alive_), change = std::move(change)] {
        // Runs on the user-interface thread, which is also the one that destroys the window.
        if (!alive.expired())
            change();
    });
}

void TfrmMain::updateTrayHint() {
    // The captions are read now, so that the hint tells the status of this change.
    const String hint = "Mode: " + lblInputMode->Caption() + "\r\nStatus: " + lblStatus->Caption();
    runOnUserInterfaceThread([this, hint] {
        TrayIcon->SetHint(hint);
        if (showHint && hiddenInTray) {
            TrayIcon->HideBalloonHint();
            TrayIcon->ShowBalloonHint("AIS Quaymor info", hint, bitInfo, balloonSeconds);
            balloonTicks = 0;
            Timer->SetEnabled(true);
        }
    });
}

void TfrmMain::showBalloon(const String& text, const String& title) {
    runOnUserInterfaceThread([this, text, title] {
        TrayIcon->HideBalloonHint();
        TrayIcon->ShowBalloonHint(title, text, bitError, balloonSeconds);
        balloonTicks = 0;
        Timer->SetEnabled(true);
    });
}

void TfrmMain::showFailureBalloon(FailureSource source, const String& text, const String& title) {
    showBalloon(text, title);
    reportFailure(source, text);
}

void TfrmMain::reportFailure(FailureSource source, const String& text) {
    if (text.empty())
        return;
    std::lock_guard lock(failuresMutex_);
    String& told = failuresTold_[static_cast<std::size_t>(source)];
    // A failure that repeats (an export every interval, a reconnection every few seconds) is told
    // once: a station left alone must not fill its log with the same line over and over.
    if (text == told)
        return;
    told = text;
    printTimedLine(text);
}

void TfrmMain::printTimedLine(const String& text) {
    // Without windows the operator reads standard error, where message boxes are printed too.
    if (controls::messageBoxMode() != controls::MessageBoxMode::Recorded)
        return;
    // One line per report, whatever line ends its text holds.
    String line = FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()) + " " + StringReplace(text, "\r\n", " ", {rfReplaceAll});
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    WriteErrorLine(line);
}

void TfrmMain::reportRecovery(FailureSource source, const String& text, const String& title) {
    {
        std::lock_guard lock(failuresMutex_);
        String& told = failuresTold_[static_cast<std::size_t>(source)];
        if (told.empty())
            return;
        told.clear();
    }
    reportNotice(text, title);
}

void TfrmMain::reportNotice(const String& text, const String& title) {
    runOnUserInterfaceThread([this, text, title] {
        TrayIcon->HideBalloonHint();
        TrayIcon->ShowBalloonHint(title, text, bitInfo, balloonSeconds);
        balloonTicks = 0;
        Timer->SetEnabled(true);
    });
    std::lock_guard lock(failuresMutex_);
    printTimedLine(text);
}

void TfrmMain::clearFailure(FailureSource source) {
    std::lock_guard lock(failuresMutex_);
    failuresTold_[static_cast<std::size_t>(source)].clear();
}

void TfrmMain::TimerTimer(TObject*) {
    ++balloonTicks;
    if (balloonTicks >= balloonTicksShown) {
        TrayIcon->HideBalloonHint();
        Timer->SetEnabled(false);
    }
}

void TfrmMain::appendDump(const String& text) {
    runOnUserInterfaceThread([this, text] {
        // Each added line ends in CR LF, as a line added to a multi-line edit does; the length
        // held includes those line ends. The window keeps that length: nothing is copied to know it.
        const std::size_t held = memoNMEA->HandleAllocated()
                                     ? static_cast<std::size_t>(memoNMEA->Perform(WM_GETTEXTLENGTH, 0, 0))
                                     : memoNMEA->Text().size();
        if (held + text.size() >= static_cast<std::size_t>(memoNMEA->MaxLength()))
            memoNMEA->Clear();
        const String line = text + "\r\n";
        if (!memoNMEA->HandleAllocated()) {
            memoNMEA->SetTextProperty(memoNMEA->Text() + line);
            return;
        }
        // Added at the end, as a program adds to an edit: what the monitor holds is neither laid
        // out nor copied again, it follows its newest line, and it shows what arrives once a
        // display frame.
        const auto end = static_cast<WPARAM>(std::numeric_limits<int>::max());
        memoNMEA->Perform(EM_SETSEL, end, static_cast<LPARAM>(end));
        // The edit's limit bounds what is typed into it; the rule above bounds what the monitor
        // holds, which a line's end may take past the limit.
        memoNMEA->Perform(EM_LIMITTEXT, 0, 0);
        memoNMEA->Perform(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
        memoNMEA->Perform(EM_LIMITTEXT, static_cast<WPARAM>(memoNMEA->MaxLength()), 0);
    });
}

void TfrmMain::tmrStatusTimer(TObject*) {
    String error;
    {
        std::lock_guard lock(stationMutex);
        if (forwarder)
            error = forwarder->takeSendError();
    }
    // Taking the text consumes it: each failure is shown once, and the other destinations have
    // been served all the same.
    if (error.empty())
        return;
    setInputStatus(error);
    if (hiddenInTray)
        showBalloon(error, forwardingErrorTitle);
    reportFailure(FailureSource::forwarding, error);
}

void TfrmMain::showSoundLevel(std::int32_t channel, int percent, bool clipping) {
    {
        std::lock_guard lock(levelsMutex_);
        PendingLevel& pending = pendingLevels_[channel != 0 ? 1 : 0];
        pending.percent = std::clamp(percent, 0, percentLimit);
        pending.color = clipping ? clRed : clHighlight;
        // One hand-over at a time carries the newest levels: a fast decoder does not flood the
        // user-interface thread.
        if (levelsQueued_)
            return;
        levelsQueued_ = true;
    }
    runOnUserInterfaceThread([this] { applySoundLevels(); });
}

void TfrmMain::resetSoundLevels() {
    {
        std::lock_guard lock(levelsMutex_);
        for (PendingLevel& pending : pendingLevels_)
            pending.percent = 0;
    }
    // Waits until the bars show it: the sound input's thread ends with both bars at 0, so that
    // Stop, which waits for that thread, leaves them there. A hand-over of levels still queued
    // finds nothing left to apply.
    TThread::Synchronize(nullptr, [this] { applySoundLevels(); });
}

void TfrmMain::applySoundLevels() {
    PendingLevel levels[2];
    {
        std::lock_guard lock(levelsMutex_);
        levels[0] = std::exchange(pendingLevels_[0], PendingLevel{});
        levels[1] = std::exchange(pendingLevels_[1], PendingLevel{});
        levelsQueued_ = false;
    }
    if (controlsFreed_)
        return;
    TWcProgressBar* meters[2] = {pbarLeft, pbarRight};
    for (int channel = 0; channel < 2; ++channel) {
        if (levels[channel].percent)
            meters[channel]->SetPercent(static_cast<std::uint16_t>(*levels[channel].percent));
        if (levels[channel].color)
            meters[channel]->SetBarColor(*levels[channel].color);
    }
}
