// Reporting to the operator: the tray icon's hint and balloons, and the sentence monitor.

#include "core/main.h"

namespace {

constexpr std::uint8_t balloonSeconds = 2;
// Ticks of the one-second balloon timer after which the balloon is taken down.
constexpr std::uint8_t balloonTicksShown = 10;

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

void TfrmMain::TimerTimer(TObject*) {
    ++balloonTicks;
    if (balloonTicks >= balloonTicksShown) {
        TrayIcon->HideBalloonHint();
        Timer->SetEnabled(false);
    }
}

void TfrmMain::appendDump(const String& text) {
    runOnUserInterfaceThread([this, text] {
        String held = memoNMEA->Text();
        if (held.size() + text.size() >= static_cast<std::size_t>(memoNMEA->MaxLength()))
            held.clear();
        // Each added line ends in CR LF, as a line added to a multi-line edit does; the count
        // above includes those line ends.
        memoNMEA->SetTextProperty(held + text + "\r\n");
    });
}
