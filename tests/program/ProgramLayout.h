#pragma once
// Where a person clicks on the program's windows, in window coordinates (the frame included) of
// the control's top-level window. The points are taken from the same windows built in the test's
// own process on the headless window system: the layout is the program's own, so they follow it.

#include "core/main.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"
#include "tests/core/settings/TestFiles.h"
#include "windows/configuration.h"
#include "windows/filter.h"

namespace program_test {

// The middle of `control`.
inline TPoint middleInWindow(TControl* control, TCustomForm* form) {
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const TPoint screen = control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    return TPoint(screen.X - window.Left, screen.Y - window.Top);
}

// A point of the form's caption row whose hit test answers `hitCode` (a caption button, or the
// caption itself); (-1, -1) when there is none.
inline TPoint captionPoint(TCustomForm* form, LRESULT hitCode) {
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const int y = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = window.Right - window.Left - 1; x >= 0; --x) {
        const LPARAM at = MAKELPARAM(static_cast<WORD>(window.Left + x), static_cast<WORD>(window.Top + y));
        if (SendMessage(form->Handle(), WM_NCHITTEST, 0, at) == hitCode) return TPoint(x, y);
    }
    return TPoint(-1, -1);
}

// Where a person clicks on the program's windows.
struct Layout {
    TPoint configuration, start, stop, counter, webLink;    // main window
    TPoint minimise, close, caption;                        // main window's caption
    TPoint barRestore, barClose;  // its bar, minimised where no window manager keeps an icon
    TPoint localPort, remoteHost, ok, outputTab, filterRow3; // settings dialog
    TPoint filterOk, filterCancel;                          // filter dialog
};

// Built on the headless window system, which must be in place (a desktop fixture).
inline Layout programLayout() {
    settings_test::TemporaryFolder folder;
    Layout layout;
    {
        TfrmMain main(folder.path());
        main.HandleNeeded();
        layout.configuration = middleInWindow(main.btnConfig, &main);
        layout.start = middleInWindow(main.btnConnect, &main);
        layout.stop = middleInWindow(main.btnDisconnect, &main);
        layout.counter = middleInWindow(main.lblVDMcount, &main);
        layout.webLink = middleInWindow(main.lblNauvex2, &main);
        layout.minimise = captionPoint(&main, HTMINBUTTON);
        layout.close = captionPoint(&main, HTCLOSE);
        layout.caption = captionPoint(&main, HTCAPTION);
    }
    {
        win::ScopedPlatformSettings settings;
        settings->minimizedCaptionsShown = true;
        TfrmMain main(folder.path());
        main.HandleNeeded();
        ShowWindow(main.Handle(), SW_SHOWMINNOACTIVE);
        layout.barRestore = captionPoint(&main, HTMINBUTTON);
        layout.barClose = captionPoint(&main, HTCLOSE);
        ShowWindow(main.Handle(), SW_HIDE);
    }
    auto* settings = NewObject<TfrmConfig>(nullptr, folder.file("params.db"));
    settings->HandleNeeded();
    layout.localPort = middleInWindow(settings->edtLocalPort, settings);
    layout.remoteHost = middleInWindow(settings->edtRemoteIP, settings);
    layout.ok = middleInWindow(settings->bntOK, settings);
    const TRect tab = settings->WcPageControl1->GetTabRect(1);
    const TPoint tabScreen = settings->WcPageControl1->ClientToScreen(
        TPoint((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2));
    RECT window{};
    GetWindowRect(settings->Handle(), &window);
    layout.outputTab = TPoint(tabScreen.X - window.Left, tabScreen.Y - window.Top);
    settings->WcPageControl1->SetActivePage(settings->output);
    layout.filterRow3 = middleInWindow(dynamic_cast<TControl*>(settings->FindComponent("btnFilter3")), settings);
    auto* filter = NewObject<TfrmFilter>(nullptr);
    filter->HandleNeeded();
    layout.filterOk = middleInWindow(filter->bntOK, filter);
    layout.filterCancel = middleInWindow(filter->btnCancel, filter);
    filter->Free();
    settings->Free();
    return layout;
}

} // namespace program_test
