// The skinned system dialogs and the manager's broadcasts: an open skinned dialog hears a new
// skin and is redrawn whole when the forms are repainted; a hidden one is left alone. The
// magnifier form is refreshed with the forms.

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/dialogs/DialogFixture.h"
#include "tests/support/MessageSpy.h"

namespace {

using namespace dialogtest;
using testing_support::MessageLog;
using testing_support::MessageSpy;

INT_PTR plainProcedure(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

HWND makeDialog(DWORD style) {
    DialogTemplate t;
    t.style = style;
    t.x = 50;
    t.y = 50;
    t.cx = 200;
    t.cy = 120;
    t.pixels = true;
    HWND dialog = CreateDialogIndirect(nullptr, &t, nullptr, plainProcedure);
    testing_support::pumpMessages();
    return dialog;
}

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// How many skin commands `command` reached the window.
int commands(const MessageLog& log, HWND window, WORD command) {
    int count = 0;
    for (const testing_support::MessageRecord& r : log.records())
        if (r.hwnd == window && r.message == SM_SKINCMD && HIWORD(r.wParam) == command) ++count;
    return count;
}

class DialogBroadcast : public DialogSkinning {
protected:
    void SetUp() override {
        DialogSkinning::SetUp();
        shown = makeDialog(kDialogStyle | WS_VISIBLE);
        hidden = makeDialog(kDialogStyle);
        ASSERT_NE(adapterOf(shown), nullptr);
        ASSERT_NE(adapterOf(hidden), nullptr);
        ASSERT_TRUE(IsWindowVisible(shown));
        ASSERT_FALSE(IsWindowVisible(hidden));
    }
    HWND shown = nullptr;
    HWND hidden = nullptr;
};

TEST_F(DialogBroadcast, AnOpenSkinnedDialogHearsANewSkin) {
    MessageLog log;
    MessageSpy shownSpy(shown, log), hiddenSpy(hidden, log);
    manager()->SendNewSkin(false);
    EXPECT_EQ(commands(log, shown, SCMD_NEWSKIN), 1);
    EXPECT_EQ(commands(log, hidden, SCMD_NEWSKIN), 0);
}

TEST_F(DialogBroadcast, RepaintingTheFormsRedrawsOpenDialogsWholeAndRefreshesTheMagnifier) {
    std::unique_ptr<TForm, void (*)(TForm*)> magnifier(new TForm(nullptr), [](TForm* f) { f->Free(); });
    // A window of the library's own: the dialog hook leaves it alone.
    magnifier->SetTag(-98);
    magnifier->SetBounds(400, 300, 60, 40);
    magnifier->HandleNeeded();
    vnMagnForm = magnifier.get();
    MessageLog log;
    MessageSpy shownSpy(shown, log), hiddenSpy(hidden, log), magnifierSpy(magnifier->Handle(), log);
    manager()->RepaintForms(false);
    vnMagnForm = nullptr;
    // The dialogs hear the refresh through the broadcast; the open one is then redrawn at once,
    // frame and client, before the call returns.
    EXPECT_EQ(commands(log, shown, SCMD_REFRESH), 1);
    EXPECT_GE(log.count(WM_NCPAINT, shown), 1);
    EXPECT_GE(log.count(WM_PAINT, shown), 1);
    EXPECT_EQ(commands(log, hidden, SCMD_REFRESH), 0);
    EXPECT_EQ(log.count(WM_NCPAINT, hidden), 0);
    // The magnifier is not the application's: it hears the refresh once, from the manager.
    EXPECT_EQ(commands(log, magnifier->Handle(), SCMD_REFRESH), 1);
    for (const testing_support::MessageRecord& r : log.records()) {
        if (r.hwnd == magnifier->Handle() && r.message == SM_SKINCMD && HIWORD(r.wParam) == SCMD_REFRESH) {
            EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(manager()));
        }
    }
}

}  // namespace
