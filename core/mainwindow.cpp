// The main window as a form: its controls built in code, the settings dialog, the web links, the
// application's activation, and closing.

#include "core/main.h"

#include "core/messagetypes.h"
#include "platform/shell/ShellApi.h"
#include "platform/win/Resources.h"
#include "skin/graphics/vnPNG.h"
#include "windows/dialogs.h"

namespace {

// The window's caption names the program's version, the one its package has (QUAYMOR_VERSION, from
// the top CMakeLists.txt); the application's title, which message boxes show, is the program's own.
constexpr const char* windowCaption = "AIS Quaymor " QUAYMOR_VERSION;

constexpr int monitorMaxLength = 20000;

// The home pages behind the web links.
constexpr const char* dataSharingHomePage = "https://www.nauvex.net/";
constexpr const char* makerHomePage = "https://www.tolvane.com/";
// The texts of the links.
constexpr const char* dataSharingAddressText = "www.nauvex.net";
constexpr const char* makerText = "Tolvane Software\r\nwww.tolvane.com";

String twoDigits(int number) {
    String text = std::to_string(number);
    if (text.size() < 2)
        text.insert(text.begin(), '0');
    return text;
}

} // namespace

void TfrmMain::createControls() {
    TFormLoadScope loading(this);
    SetName("frmMain");
    SetCaption(windowCaption);
    SetBorderStyle(bsSingle);
    SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    SetPosition(poScreenCenter);
    SetBounds(0, 0, collapsedWidth, normalHeight);
    SetShowHint(true);

    // Every control is owned by the window and named as the window names it.
    auto place = []<class Control>(Control* control, const String& name, TWinControl* parent, int left, int top,
                                       int width, int height) {
        control->SetName(name);
        control->SetParent(parent);
        control->SetBounds(left, top, width, height);
        return control;
    };
    auto caption = [&](const String& name, const String& text, TWinControl* parent, int left, int top) {
        TLabel* label = place(new TLabel(this), name, parent, left, top, 110, 13);
        label->SetCaption(text);
        return label;
    };
    auto number = [&]<class Label>(Label* label, const String& name, TWinControl* parent, int left, int top, int width) {
        place(label, name, parent, left, top, width, 13);
        label->SetAutoSize(false);
        label->SetAlignment(taRightJustify);
        label->Font()->SetStyle(TFontStyles{fsBold});
        label->SetCaption("0");
        return label;
    };
    auto group = [&](const String& name, const String& text, int left, int top, int width, int height) {
        TGroupBox* box = place(new TGroupBox(this), name, this, left, top, width, height);
        box->SetCaption(text);
        return box;
    };

    grpInputStatistics = group("GroupBox1", "Input statistics", 8, 8, 217, 170);
    const std::pair<const char*, TCounterLabel**> counters[] = {
        {"VDM messages:", &lblVDMcount},         {"Other messages:", &lblOtherCount},
        {"CRC Errors:", &lblCRCCount},           {"Duplicates:", &lblDup},
        {"Channel A:", &lblChannelACount},       {"Channel B:", &lblChannelBCount},
        {"Channel C:", &lblChannelCCount}};
    const char* counterNames[] = {"lblVDMcount",      "lblOtherCount",    "lblCRCCount",     "lblDup",
                                  "lblChannelACount", "lblChannelBCount", "lblChannelCCount"};
    int row = 0;
    for (const auto& [text, field] : counters) {
        const int top = 18 + row * 16;
        caption("Label" + std::to_string(row + 1), text, grpInputStatistics, 8, top);
        *field = number(new TCounterLabel(this), counterNames[row], grpInputStatistics, 120, top, 88);
        ++row;
    }
    caption("Label8", "Bytes:", grpInputStatistics, 8, 18 + 7 * 16);
    lblInBytesCount = number(new TNumberLabel(this, statisticText::byteTotal), "lblInBytesCount", grpInputStatistics, 120, 18 + 7 * 16, 88);
    caption("Label9", "Bandwidth (KB/s):", grpInputStatistics, 8, 18 + 8 * 16);
    lblBandwidth = number(new TNumberLabel(this, statisticText::kilobytesPerSecond), "lblBandwidth", grpInputStatistics, 120, 18 + 8 * 16, 88);

    grpMessageTypes = group("GroupBox2", "Input statistics (by AIS message type 1..27) ", 232, 8, 217, 170);
    for (int type = 1; type <= 27; ++type) {
        const int column = (type - 1) / 9;
        const int top = 18 + ((type - 1) % 9) * 16;
        const int left = 6 + column * 70;
        TLabel* typeCaption = caption("lblType" + twoDigits(type), twoDigits(type) + ":", grpMessageTypes, left, top);
        typeCaption->SetWidth(20);
        TCounterLabel* counter =
            number(new TCounterLabel(this), "lblM" + twoDigits(type), grpMessageTypes, left + 20, top, 44);
        for (TLabel* label : {typeCaption, static_cast<TLabel*>(counter)})
            label->SetHint(messageTypeHints[type - 1]);
        lblM[static_cast<std::size_t>(type - 1)] = counter;
    }

    grpOutputStatistics = group("GroupBox3", "Output statistics", 8, 184, 441, 90);
    caption("Label10", "In/Out ratio", grpOutputStatistics, 8, 18);
    lblDSratio = number(new TNumberLabel(this, statisticText::ratio), "lblDSratio", grpOutputStatistics, 120, 18, 88);
    lblDSratio->SetCaption("1.00");
    caption("Label11", "Bandwidth (KB/s):", grpOutputStatistics, 8, 34);
    lblOutputBandwidth = number(new TNumberLabel(this, statisticText::kilobytesPerSecond), "lblOutputBandwidth",
                                grpOutputStatistics, 120, 34, 88);
    caption("Label12", "Distinct vessels", grpOutputStatistics, 8, 50);
    lblSnapshot = number(new TStatisticLabel(this), "lblSnapshot", grpOutputStatistics, 120, 50, 88);
    caption("Label13", "Maximum distance", grpOutputStatistics, 8, 66);
    lblMaxDistance = number(new TNumberLabel(this, statisticText::distance), "lblMaxDistance", grpOutputStatistics, 120, 66, 88);
    lblMaxDistance->SetCaption("? nm");

    lblInputMode = place(new TLabel(this), "lblInputMode", this, 8, 282, 441, 13);
    lblStatus = place(new TLabel(this), "lblStatus", this, 8, 298, 441, 28);
    lblStatus->SetAutoSize(false);
    lblStatus->SetWordWrap(true);

    auto button = [&](const String& name, const String& text, int left, int top, TNotifyEvent click) {
        TButton* control = place(new TButton(this), name, this, left, top, 105, 25);
        control->SetCaption(text);
        control->OnClick = std::move(click);
        return control;
    };
    btnConnect = button("btnConnect", "Start", 8, 334, [this](TObject* sender) { btnConnectClick(sender); });
    btnDisconnect = button("btnDisconnect", "Stop", 120, 334, [this](TObject* sender) { btnDisconnectClick(sender); });
    btnDisconnect->SetEnabled(false);
    btnConfig = button("btnConfig", "Configuration", 232, 334, [this](TObject* sender) { btnConfigClick(sender); });
    btnClearStatistics = button("btnClearStatistics", "Clear", 344, 334,
                                [this](TObject* sender) { btnClearStatisticsClick(sender); });
    btnMonitor = button("btnMonitor", "NMEA Dump", 8, 366, [this](TObject* sender) { btnMonitorClick(sender); });

    // The web links: the data-sharing service's picture, name and address, and the maker's name
    // and address.
    Image1 = place(new TImage(this), "Image1", this, 8, 400, 45, 45);
    {
        // Stored with the window as bitmap data: the program's logo, 32 bits with alpha.
        TBitmap stored;
        stored.LoadFromResourceName(HInstance, "QUAYMORLOGO");
        TPNGGraphic logo;
        logo.Assign(&stored);
        Image1->Picture()->SetGraphic(&logo);
    }
    auto link = [&](const String& name, const String& text, int left, int top, int width, int height) {
        TLabel* label = place(new TLabel(this), name, this, left, top, width, height);
        label->SetCaption(text);
        return label;
    };
    lblNauvex2 = link("lblNauvex2", "AIS data sharing center", 60, 404, 160, 13);
    lblNauvex = link("lblNauvex", dataSharingAddressText, 60, 422, 160, 13);
    LblTolvane = link("LblTolvane", makerText, 232, 404, 160, 28);
    for (TControl* control : {static_cast<TControl*>(Image1), static_cast<TControl*>(lblNauvex2),
                              static_cast<TControl*>(lblNauvex), static_cast<TControl*>(LblTolvane)}) {
        control->SetCursor(crHandPoint);
        control->OnClick = [this](TObject* sender) { openWeb(sender); };
    }

    // The monitor lies beyond the collapsed window's right edge.
    memoNMEA = place(new TWcMemo(this), "memoNMEA", this, collapsedWidth, 8, expandedWidth - collapsedWidth - 16, 440);
    memoNMEA->SetReadOnly(true);
    memoNMEA->SetMaxLength(monitorMaxLength);
    memoNMEA->SetScrollBars(ssBoth);
    memoNMEA->SetWordWrap(false);
    memoNMEA->SetColor(clInfoBk);
    memoNMEA->SetFramingPreference(fpCustomFraming);

    grpSoundDebug = place(new TGroupBox(this), "grpSoundDebug", this, 0, 0, collapsedWidth, 75);
    grpSoundDebug->SetCaption("Sound levels");
    grpSoundDebug->SetAlign(alBottom);
    auto channel = [&](const String& name, const String& text, int left) {
        TWcLabel* label = place(new TWcLabel(this), name, grpSoundDebug, left, 16, 200, 13);
        label->SetCaption(text);
        return label;
    };
    auto meter = [&](const String& name, int left) {
        TWcProgressBar* bar = place(new TWcProgressBar(this), name, grpSoundDebug, left, 32, 200, 24);
        bar->SetBorderWidth(0);
        bar->SetInteriorOffset(0);
        return bar;
    };
    lblLeftChannel = channel("lblLeftChannel", "Left Channel", 8);
    pbarLeft = meter("pbarLeft", 8);
    lblRightChannel = channel("lblRightChannel", "Right Channel", 232);
    pbarRight = meter("pbarRight", 232);

    WcBalloonHints1 = new TWcBalloonHints(this);
    WcBalloonHints1->SetName("WcBalloonHints1");
    WcBalloonHints1->SetCorner(hcUpperLeft);
    WcBalloonHints1->SetCaptionWidth(200);
    WcBalloonHints1->SetHintPause(250);
    WcBalloonHints1->SetFrameColor(cl3DDkShadow);
    WcBalloonHints1->SetCenterThreshold(0);
    {
        TFont font;
        font.SetName("Tahoma");
        font.SetHeight(-11);
        font.SetStyle(TFontStyles{fsBold});
        font.SetColor(clBlack);
        WcBalloonHints1->SetFont(&font);
    }

    trayPop = new TPopupMenu(this);
    trayPop->SetName("trayPop");
    auto item = [&](const String& name, const String& text, TNotifyEvent click) {
        auto* menuItem = new TMenuItem(this);
        menuItem->SetName(name);
        menuItem->SetCaption(text);
        menuItem->OnClick = std::move(click);
        trayPop->Items()->Add(menuItem);
        return menuItem;
    };
    popConnect = item("popConnect", "Start", [this](TObject* sender) { btnConnectClick(sender); });
    popDisconnect = item("popDisconnect", "Stop", [this](TObject* sender) { btnDisconnectClick(sender); });
    popDisconnect->SetEnabled(false);
    popClear = item("popClear", "Clear statistics", [this](TObject* sender) { btnClearStatisticsClick(sender); });
    popConfig = item("popConfig", "Configuration", [this](TObject* sender) { btnConfigClick(sender); });
    popExit = item("popExit", "Exit", [this](TObject* sender) { popExitClick(sender); });

    TrayIcon = new TWcTrayIcon(this);
    TrayIcon->SetName("TrayIcon");
    TrayIcon->SetPopupMenu(trayPop);
    TrayIcon->SetAnimate(true);
    TrayIcon->OnBalloonHintClick = [this](TObject* sender) { TrayIconBalloonHintClick(sender); };
    TrayIcon->OnMinimizeApp = [this](TObject* sender) { TrayIconMinimizeApp(sender); };
    TrayIcon->OnLButtonDblClick = [this](TObject* sender) { TrayIconLButtonDblClick(sender); };
    TrayIcon->OnNotificationAreaGone = [this](TObject* sender) { TrayIconNotificationAreaGone(sender); };

    Timer = new TTimer(this);
    Timer->SetName("Timer");
    Timer->SetEnabled(false);
    Timer->SetInterval(1000);
    Timer->OnTimer = [this](TObject* sender) { TimerTimer(sender); };
    tmrStatus = new TTimer(this);
    tmrStatus->SetName("tmrStatus");
    tmrStatus->SetInterval(1000);
    tmrStatus->OnTimer = [this](TObject* sender) { tmrStatusTimer(sender); };
    // Repaints the counters and statistics that changed since its last tick.
    tmrStatistics = new TTimer(this);
    tmrStatistics->SetName("tmrStatistics");
    tmrStatistics->SetInterval(statisticsRepaintInterval);
    tmrStatistics->OnTimer = [this](TObject*) { repaintStatistics(); };
    tmrRestart = new TTimer(this);
    tmrRestart->SetName("tmrRestart");
    tmrRestart->SetEnabled(false);
    tmrRestart->SetInterval(1000);
    tmrRestart->OnTimer = [this](TObject* sender) { tmrRestartTimer(sender); };

    OnActivate = [this](TObject* sender) { FormActivate(sender); };
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };

    // As the window's creation leaves it: the height set and the sound levels hidden.
    SetHeight(normalHeight);
    grpSoundDebug->SetVisible(false);
}

void TfrmMain::btnConfigClick(TObject*) {
    // The dialog keeps the main window waiting above it: chosen in the tray menu while the window
    // is hidden in the tray, it brings the window back first, as a double click on the icon does.
    showFromTray();
    TrayIcon->SetPopupMenu(nullptr);
    trayToggleEnabled = false;
    // The tray comes back also when the dialog could not be shown.
    struct TrayBack {
        TfrmMain& window;
        ~TrayBack() {
            window.trayToggleEnabled = true;
            window.TrayIcon->SetPopupMenu(window.trayPop);
        }
    } trayBack{*this};
    if (TCustomForm* dialog = AsForm(frmConfig))
        dialog->ShowModal();
    loadSettings();
}

void TfrmMain::openWeb(TObject* Sender) {
    const char* address = nullptr;
    if (Sender == lblNauvex || Sender == lblNauvex2 || Sender == Image1)
        address = dataSharingHomePage;
    else if (Sender == LblTolvane)
        address = makerHomePage;
    if (!address || !*address)
        return;
    // What the desktop makes of it is its own matter.
    ShellExecuteA(Handle(), "open", address, nullptr, nullptr, SW_SHOW);
}

// Hidden where no tray shows the icon, the window could not be brought back: it stays minimised.
void TfrmMain::TrayIconMinimizeApp(TObject*) {
    if (!TrayIcon->InNotificationArea())
        return;
    hideInTray();
}

// A window hidden in the tray comes back also while the settings dialog is open (it went into the
// tray with the dialog minimised), and brings the dialog back with it; it goes into the tray only
// while no dialog waits.
void TfrmMain::TrayIconLButtonDblClick(TObject*) {
    if (!hiddenInTray && !trayToggleEnabled)
        return;
    if (hiddenInTray)
        showFromTray();
    else
        hideInTray();
}

// Minimised into the tray, the application is restored: its window comes back in its place, not
// as an icon.
void TfrmMain::showFromTray() {
    if (!hiddenInTray)
        return;
    if (Application)
        Application->Restore();
    Show();
    hiddenInTray = false;
}

void TfrmMain::hideInTray() {
    hiddenInTray = true;
    Hide();
}

void TfrmMain::TrayIconBalloonHintClick(TObject*) {
    if (!hiddenInTray)
        return;
    if (Application) {
        Application->Minimize();
        Application->Restore();
    }
    Show();
    hiddenInTray = false;
}

// The tray went away with the window in it: the window comes back as it stays without a tray,
// the application minimised, where the window manager lists it and from where it is restored. It
// takes no activation, which would reload the settings and clear the counters under the
// operator's feet.
void TfrmMain::TrayIconNotificationAreaGone(TObject*) {
    if (!hiddenInTray)
        return;
    hiddenInTray = false;
    if (Application)
        Application->Minimize();
    if (!IsIconic(Handle()))
        ShowWindow(Handle(), SW_SHOWMINNOACTIVE);
    SetVisible(true);
}

void TfrmMain::btnMonitorClick(TObject*) {
    if (dumpCollapsed) {
        SetWidth(expandedWidth);
        const TRect area = Screen ? Screen->WorkAreaRect() : TRect{};
        if (!area.IsEmpty())
            SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(),
                      Height());
    } else {
        SetWidth(collapsedWidth);
    }
    dumpCollapsed = !dumpCollapsed.load();
}

void TfrmMain::applicationActivate(TObject*) {
    if (startState > 0) {
        if (startMinimised && Application)
            Application->Minimize();
        if (autoConnect)
            btnConnect->Click();
    }
    startState = -1;
}

void TfrmMain::showReceptionState(bool running) {
    btnConnect->SetEnabled(!running);
    btnDisconnect->SetEnabled(running);
    btnConfig->SetEnabled(!running);
    popConnect->SetEnabled(!running);
    popDisconnect->SetEnabled(running);
    popConfig->SetEnabled(!running);
}

void TfrmMain::popExitClick(TObject*) {
    mayClose = true;
    Close();
}

void TfrmMain::FormCloseQuery(TObject*, bool& CanClose) {
    // Where no tray shows the icon, a window hidden there could never come back, and its tray menu
    // (the only Exit) could not be reached: closing ends the program, as without CLOSE_TO_TRAY.
    CanClose = mayClose || !TrayIcon->InNotificationArea();
    if (CanClose)
        return;
    hideInTray();
}

void TfrmMain::stopStation() {
    Timer->SetEnabled(false);
    tmrStatus->SetEnabled(false);
    tmrRestart->SetEnabled(false);
    if (!receiveThread->Stopped())
        stopReceiveThread();
    if (!snapshotThread->Stopped())
        snapshotThread->TerminateAndWaitFor();
    // Its connection threads build the document from the vessel list and the counters.
    stopHttpOutput();
}

void TfrmMain::FormClose(TObject*, TCloseAction&) {
    // Nothing that reads the parser or the forwarder may still run when they go.
    stopStation();
    std::lock_guard lock(stationMutex);
    parser.reset();
    forwarder.reset();
}

void TfrmMain::BeforeDestruction() {
    stopStation();
    controlsFreed_ = true;
    TForm::BeforeDestruction();
}
