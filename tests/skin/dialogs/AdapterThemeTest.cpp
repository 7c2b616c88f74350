// Which adapted windows lose their visual style where the system has styles: the edit-like
// adapters follow a rule of their own (list views on version 6, grids, combo lists made without
// repaint, hosts with a theme switch keep theirs; a skinned dialog's edits lose theirs too), the
// menu window keeps its style, and every other adapter follows the shared rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Resources.h"
#include "skin/adapters/vnButtonWnd.h"
#include "skin/adapters/vnComboWnd.h"
#include "skin/adapters/vnEditWnd.h"
#include "skin/adapters/vnGridWnd.h"
#include "skin/adapters/vnMnuWnd.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/dialogs/DialogFixture.h"
#include "tests/skin/support/FreeObject.h"

namespace {

using namespace dialogtest;
using testskin::FreeObject;

// The windows whose visual style was switched off.
std::vector<HWND>* themedOff = nullptr;

LONG recordTheme(HWND window, const wchar_t* application, const wchar_t* classes) {
    const bool off = application && classes && std::wstring(application) == L" " && std::wstring(classes) == L" ";
    if (themedOff && off) themedOff->push_back(window);
    return 0;
}

// A control of another library with a theme switch of its own.
class TThemedEdit : public TEdit {
public:
    using TEdit::TEdit;
    bool UseXPThemes() const { return useXPThemes_; }
    void SetUseXPThemes(bool value) { useXPThemes_ = value; }

private:
    bool useXPThemes_ = true;
};

const bool useXPThemesRegistered = [] {
    RegisterOrdProperty<TThemedEdit, bool>("UseXPThemes", &TThemedEdit::UseXPThemes, &TThemedEdit::SetUseXPThemes);
    return true;
}();

class AdapterThemes : public DialogSkinning {
protected:
    std::vector<HWND> calls;
    HMODULE savedLibrary = nullptr;
    TSetWindowThemeProc savedCall = nullptr;
    std::unique_ptr<TForm, FreeObject> form{new TForm(nullptr)};
    std::vector<std::unique_ptr<TvCommonData>> data;

    void SetUp() override {
        DialogSkinning::SetUp();
        // The visual-styles library is loaded, its call recorded.
        savedLibrary = uxthemeLib;
        savedCall = Ac_SetWindowTheme;
        uxthemeLib = GetModuleHandle("user32");
        Ac_SetWindowTheme = recordTheme;
        themedOff = &calls;
        form->SetBounds(0, 0, 300, 200);
        form->SetTag(-98);
    }
    void TearDown() override {
        themedOff = nullptr;
        uxthemeLib = savedLibrary;
        Ac_SetWindowTheme = savedCall;
        form.reset();
        DialogSkinning::TearDown();
    }
    HWND rawWindow(const char* className) {
        return CreateWindowEx(0, className, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, form->Handle(), nullptr, nullptr, nullptr);
    }
    TvCommonData* dataFor(TControl* host, int kind = 0) {
        data.push_back(std::make_unique<TvCommonData>(host));
        data.back()->HostControl = host;
        data.back()->CtrlKind = kind;
        return data.back().get();
    }
    bool switchedOff(HWND window) const { return std::find(calls.begin(), calls.end(), window) != calls.end(); }
};

TEST_F(AdapterThemes, EditLikeAdaptersFollowTheirOwnRule) {
    ASSERT_TRUE(useXPThemesRegistered);
    struct Case {
        const char* what;
        std::function<TvnMainWnd*(HWND)> make;
        bool off;
    };
    auto* themed = new TThemedEdit(form.get());
    themed->SetParent(form.get());
    auto* plain = new TEdit(form.get());
    plain->SetParent(form.get());
    TvSkinManager* m = manager();
    const Case cases[] = {
        {"a raw edit", [&](HWND w) { return new TvnEditWnd(w, nullptr, m, "EDIT"); }, true},
        {"an edit drawn by the dialog", [&](HWND w) { return new TvnEditWnd(w, nullptr, m, "DIALOG"); }, false},
        {"an edit of a skinned dialog",
         [&](HWND w) {
             vnDlgMode = true;
             TvnMainWnd* adapter = new TvnEditWnd(w, nullptr, m, "EDIT");
             vnDlgMode = false;
             return adapter;
         },
         true},
        // Version 6.1 (the platform's answer): a list view keeps its style.
        {"a list view", [&](HWND w) { return new TvnEditWnd(w, dataFor(nullptr, 10), m, "EDIT"); }, false},
        {"a host with a theme switch",
         [&](HWND) { return new TvnEditWnd(themed->Handle(), dataFor(themed), m, "EDIT"); }, false},
        {"a host without one", [&](HWND) { return new TvnEditWnd(plain->Handle(), dataFor(plain), m, "EDIT"); }, true},
        {"a grid", [&](HWND w) { return new TvnGridWnd(w, nullptr, m, "EDIT"); }, false},
        {"a combo list made without repaint",
         [&](HWND w) { return new TvnComboListWnd(w, nullptr, m, "EDIT", false, true); }, false},
        {"a combo list made with repaint",
         [&](HWND w) { return new TvnComboListWnd(w, nullptr, m, "EDIT", true, true); }, true},
    };
    for (const Case& c : cases) {
        calls.clear();
        const HWND window = rawWindow("edit");
        TvnMainWnd* adapter = c.make(window);
        const HWND adapted = adapter->FHandle;
        EXPECT_EQ(switchedOff(adapted), c.off) << c.what;
        EXPECT_LE(calls.size(), 1u) << c.what << ": switched off once at most";
        delete adapter;
    }
}

TEST_F(AdapterThemes, AMenuWindowKeepsItsStyleWhileOtherWindowsFollowTheSharedRule) {
    const HWND menu = rawWindow("static");
    TvnMnuWnd* menuAdapter = new TvnMnuWnd(menu, nullptr, manager(), "MAINMENU", false);
    EXPECT_FALSE(switchedOff(menu));
    // The shared rule: off, but not inside a skinned dialog.
    const HWND button = rawWindow("button");
    TvnMainWnd* buttonAdapter = new TvnBtnWnd(button, nullptr, manager(), "BUTTON");
    EXPECT_TRUE(switchedOff(button));
    const HWND dialogButton = rawWindow("button");
    vnDlgMode = true;
    TvnMainWnd* dialogButtonAdapter = new TvnBtnWnd(dialogButton, nullptr, manager(), "BUTTON");
    vnDlgMode = false;
    EXPECT_FALSE(switchedOff(dialogButton));
    delete dialogButtonAdapter;
    delete buttonAdapter;
    delete menuAdapter;
}

}  // namespace
