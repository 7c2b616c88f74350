// The class library's menus: items built into menu handles, a form's main menu in its menu bar,
// popup menus with owner drawing, shortcuts and radio items.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Metrics.h"
#include "platform/win/Windows.h"
#include "tests/platform/menus/MenuScript.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"

using namespace testing_support;
using menu_tests::MenuScript;

namespace {

// Checks menus from the item objects down to the menu handles, and from keys and messages back up
// to the items' OnClick handlers. Shortcut texts are tested alone; the other tests share a fixture
// with one form, which owns the menus and items they make. Tests that open a menu queue their keys
// in a MenuScript first, because the call that opens the menu returns only once it has closed. The
// handlers note captions in a list, which shows what was chosen and how often.
TEST(ShortCuts, TextAndShortCutMatch) {
    // Each pair is converted both ways, so the text must be exactly what ShortCutToText writes,
    // with Shift ahead of Ctrl. The code VK_F1 + 11 is 0x70 + 0x0B = 0x7B, the key F12.
    struct Case {
        TShortCut shortCut;
        const char* text;
    };
    // Alt+F4 is 0x8000 (Alt) + 0x73 (VK_F4).
    const Case cases[] = {
        {TShortCut(scCtrl | 'O'), "Ctrl+O"},      {TShortCut(0x8073), "Alt+F4"},
        {TShortCut(scShift | VK_DELETE), "Shift+Del"}, {TShortCut(scShift | scCtrl | 'S'), "Shift+Ctrl+S"},
        {TShortCut(VK_F1 + 11), "F12"},           {TShortCut(scCtrl | VK_RETURN), "Ctrl+Enter"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
    }
    // Reading a text ignores case.
    EXPECT_EQ(TextToShortCut("alt+f4"), TShortCut(0x8073));
    // An unknown modifier makes the whole text no shortcut, rather than leaving a plain Q.
    EXPECT_EQ(TextToShortCut("Hyper+Q"), scNone);
    EXPECT_EQ(ShortCutToText(scNone), "");
    // Only the second of the three flags is set, and it is the one that stands for Ctrl.
    EXPECT_EQ(ShortCutOf('O', false, true, false), TShortCut(scCtrl | 'O'));
}

class VclMenus : public DesktopFixture {
protected:
    void SetUp() override { settings->menuFontFace = "QuaymorTestFixed"; }
    void TearDown() override {
        // The form goes while the desktop is still up; left to the member's destructor, it would
        // be freed after the base class's TearDown.
        form.reset();
        DesktopFixture::TearDown();
    }

    // Makes an item but puts it in no menu; the caller adds it. The handler keeps its own copy of
    // the caption but only a pointer to the list, so the list must live as long as the item can be
    // clicked. Without a list the item gets no handler.
    TMenuItem* item(TComponent* owner, const String& caption, std::vector<std::string>* clicks = nullptr) {
        auto* result = new TMenuItem(owner);
        result->SetCaption(caption);
        if (clicks) result->OnClick = [clicks, caption](TObject*) { clicks->push_back(caption); };
        return result;
    }

    // Forms are released through Free, as elsewhere in the class library, so the smart pointer
    // must not use plain delete.
    struct FreeForm {
        void operator()(TForm* f) const { f->Free(); }
    };
    win::ScopedPlatformSettings settings;
    std::unique_ptr<TForm, FreeForm> form{new TForm(nullptr)};
};

TEST_F(VclMenus, ItemsBecomeMenuHandleItemsInTheirStates) {
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* open = item(form.get(), "&Open");
    open->SetShortCut(TShortCut(scCtrl | 'O'));
    open->SetDefault(true);
    TMenuItem* line = item(form.get(), "-");
    TMenuItem* gone = item(form.get(), "Gone");
    gone->SetEnabled(false);
    TMenuItem* hidden = item(form.get(), "Hidden");
    hidden->SetVisible(false);
    TMenuItem* more = item(form.get(), "More");
    more->Add(item(form.get(), "Inner"));
    for (TMenuItem* i : {open, line, gone, hidden, more}) menu->Items()->Add(i);

    HMENU handle = menu->Handle();
    ASSERT_EQ(GetMenuItemCount(handle), 4);  // the hidden item is left out
    char text[64];
    GetMenuString(handle, 0, text, sizeof text, MF_BYPOSITION);
    // The shortcut's text follows the caption after a tab.
    EXPECT_STREQ(text, "&Open\tCtrl+O");
    EXPECT_EQ(GetMenuState(handle, 0, MF_BYPOSITION), static_cast<UINT>(MF_DEFAULT));
    EXPECT_EQ(GetMenuState(handle, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(handle, 2, MF_BYPOSITION), static_cast<UINT>(MF_GRAYED | MF_DISABLED));
    // The hidden item takes no position, so the submenu, added fifth, stands at 3.
    EXPECT_EQ(GetSubMenu(handle, 3), more->Handle());
    EXPECT_EQ(GetMenuItemID(handle, 0), static_cast<UINT>(open->Command()));
    // A change shows in the handle at once.
    gone->SetEnabled(true);
    hidden->SetVisible(true);
    EXPECT_EQ(GetMenuItemCount(handle), 5);
    // MF_ENABLED is zero, so this holds only if no state flag is left. The item keeps position 2,
    // since the newly shown one comes in behind it.
    EXPECT_EQ(GetMenuState(handle, 2, MF_BYPOSITION), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(menu->FindItem(open->Command(), fkCommand), open);
    // An item with a submenu can be found by that submenu's handle as well as by command.
    EXPECT_EQ(menu->FindItem(reinterpret_cast<std::uintptr_t>(more->Handle()), fkHandle), more);
}

TEST_F(VclMenus, RadioItemsOfAGroupCheckOneAtATime) {
    auto* menu = new TPopupMenu(form.get());
    std::vector<TMenuItem*> radios;
    for (const char* caption : {"a", "b", "c"}) {
        TMenuItem* radio = item(form.get(), caption);
        radio->SetRadioItem(true);
        radio->SetGroupIndex(1);
        menu->Items()->Add(radio);
        radios.push_back(radio);
    }
    // Both are checked before the test first asks for the menu's handle. Checking the third clears
    // the first because they share group 1, and the handle must then show the same.
    radios[0]->SetChecked(true);
    radios[2]->SetChecked(true);
    EXPECT_FALSE(radios[0]->Checked());
    HMENU handle = menu->Handle();
    EXPECT_EQ(GetMenuState(handle, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(handle, 2, MF_BYPOSITION) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    MENUITEMINFO info;
    info.fMask = MIIM_FTYPE;
    // TRUE makes the 2 a position; otherwise it would be taken as a command identifier.
    GetMenuItemInfo(handle, 2, TRUE, &info);
    EXPECT_EQ(info.fType & MFT_RADIOCHECK, MFT_RADIOCHECK);
}

TEST_F(VclMenus, OwnerDrawnPopupMeasuresAndDrawsThroughItsItemsAndClicksBeforeReturning) {
    auto* menu = new TPopupMenu(form.get());
    menu->SetOwnerDraw(true);
    std::vector<std::string> clicks;
    struct Drawn {
        std::string caption;
        TRect rect;
        bool selected;
        std::string windowClass;
    };
    std::vector<Drawn> drawn;
    for (const char* caption : {"First", "Second"}) {
        TMenuItem* entry = item(form.get(), caption, &clicks);
        // Stands in for the library's own measuring: the height is used as given, while the menu
        // widens the 100 asked for.
        entry->OnMeasureItem = [](TObject*, TCanvas*, int& width, int& height) {
            width = 100;
            height = 24;
        };
        entry->OnAdvancedDrawItem = [&drawn](TObject* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state) {
            drawn.push_back(Drawn{static_cast<TMenuItem*>(sender)->Caption(), rect, state.Contains(odSelected),
                                  GetClassNameString(WindowFromDC(canvas->Handle()))});
        };
        menu->Items()->Add(entry);
    }
    std::vector<std::function<void()>> steps;
    // The first Down selects First, the second Second, and Return chooses it.
    MenuScript::key(steps, VK_DOWN);
    MenuScript::key(steps, VK_DOWN);
    MenuScript::key(steps, VK_RETURN);
    MenuScript script(std::move(steps));
    menu->Popup(300, 200);
    // No messages are pumped after Popup, so the handler must have run before it returned.
    EXPECT_EQ(clicks, (std::vector<std::string>{"Second"}));
    // Each item is drawn at least once; moving the selection may draw them again, so the exact
    // number is left open. The last drawing must be of Second, selected.
    ASSERT_GE(drawn.size(), 2u);
    // 100 asked for, plus the check mark's width less one: 112 wide.
    EXPECT_EQ(drawn[0].rect, TRect(0, 0, 112, 24));
    EXPECT_EQ(drawn[1].rect, TRect(0, 24, 112, 48));
    EXPECT_EQ(drawn[0].windowClass, "#32768");
    EXPECT_EQ(drawn.back().caption, "Second");
    EXPECT_TRUE(drawn.back().selected);
}

TEST_F(VclMenus, ItemWithABitmapIsOwnerDrawnAndABreakStartsAColumn) {
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* pictured = item(form.get(), "Pictured");
    // The menu's own OwnerDraw is not set here; a bitmap that has a size is enough for this one
    // item.
    pictured->Bitmap()->SetSize(16, 16);
    TMenuItem* next = item(form.get(), "Next");
    next->SetBreak(mbBarBreak);
    menu->Items()->Add(pictured);
    menu->Items()->Add(next);
    HMENU handle = menu->Handle();
    EXPECT_EQ(GetMenuState(handle, 0, MF_BYPOSITION) & MF_OWNERDRAW, static_cast<UINT>(MF_OWNERDRAW));
    // The whole state is compared, so this also shows that the item without a bitmap is not
    // owner-drawn.
    EXPECT_EQ(GetMenuState(handle, 1, MF_BYPOSITION), static_cast<UINT>(MF_MENUBARBREAK));
}

TEST_F(VclMenus, FormShowsItsMainMenuAndTheKeyboardRunsAnItem) {
    auto* mainMenu = new TMainMenu(form.get());
    std::vector<std::string> clicks;
    TMenuItem* file = item(form.get(), "&File");
    file->Add(item(form.get(), "&Open", &clicks));
    file->Add(item(form.get(), "E&xit", &clicks));
    mainMenu->Items()->Add(file);
    form->SetMenu(mainMenu);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    pumpMessages();
    EXPECT_EQ(GetMenu(form->Handle()), mainMenu->Handle());
    EXPECT_EQ(mainMenu->WindowHandle(), form->Handle());
    // The bar takes a line: the client area is 19 pixels shorter than without it.
    RECT client;
    GetClientRect(form->Handle(), &client);
    // That leaves 154; without the bar's 19 it would be 173.
    EXPECT_EQ(client.Height(), 200 - 4 - 19 - 19 - 4);

    std::vector<std::function<void()>> steps;
    // Down opens the File popup once Alt has moved to the bar, and X is the underlined letter of
    // the second item.
    MenuScript::key(steps, VK_DOWN);
    MenuScript::key(steps, 'X');
    MenuScript script(std::move(steps));
    InputInjector input;
    // Alt pressed and let go alone enters the menu bar. The menu's loop then runs inside the
    // pumping below, which is why the script is set up before this.
    input.key(VK_MENU);
    pumpMessages();
    EXPECT_EQ(clicks, (std::vector<std::string>{"E&xit"}));

    // An item added later shows in the bar at once.
    mainMenu->Items()->Add(item(form.get(), "&Help"));
    EXPECT_EQ(GetMenuItemCount(GetMenu(form->Handle())), 2);
    // Taking the menu off clears the window's menu bar too, though the form still owns the menu
    // object.
    form->SetMenu(nullptr);
    EXPECT_EQ(GetMenu(form->Handle()), nullptr);
}

TEST_F(VclMenus, ShortCutOfAMainMenuItemRunsItFromTheForm) {
    auto* mainMenu = new TMainMenu(form.get());
    std::vector<std::string> clicks;
    TMenuItem* file = item(form.get(), "&File");
    TMenuItem* save = item(form.get(), "&Save", &clicks);
    save->SetShortCut(TShortCut(scCtrl | 'S'));
    // The item sits inside a submenu that is never opened, so its shortcut must be found below the
    // top level.
    file->Add(save);
    mainMenu->Items()->Add(file);
    form->SetMenu(mainMenu);
    form->Show();
    pumpMessages();
    SetFocus(form->Handle());
    // The class library's own loop hands keys to the focused control first (CN_KEYDOWN).
    InputInjector input(false);
    input.keyDown(VK_CONTROL);
    input.key('S');
    // The S is handled while Ctrl is still down; letting Ctrl go first could lose the modifier.
    Application->ProcessMessages();
    input.keyUp(VK_CONTROL);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, (std::vector<std::string>{"&Save"}));
}

TEST_F(VclMenus, ContextMenuOfAControlPopsItsPopupMenu) {
    auto* menu = new TPopupMenu(form.get());
    std::vector<std::string> clicks;
    menu->Items()->Add(item(form.get(), "&Copy", &clicks));
    form->SetPopupMenu(menu);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    pumpMessages();
    std::vector<std::function<void()>> steps;
    MenuScript::key(steps, 'C');
    MenuScript script(std::move(steps));
    // The message is sent, not posted, so it returns only after the popup has closed and the
    // choice has been made. The point is in screen coordinates, inside the form.
    SendMessage(form->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form->Handle()), MAKELPARAM(150, 150));
    EXPECT_EQ(clicks, (std::vector<std::string>{"&Copy"}));
    // The component and point remain readable after the popup has closed.
    EXPECT_EQ(menu->PopupComponent(), form.get());
    EXPECT_EQ(menu->PopupPoint(), TPoint(150, 150));
}

TEST_F(VclMenus, FreeingAnItemTakesItOutOfItsMenu) {
    auto* menu = new TPopupMenu(form.get());
    TMenuItem* a = item(form.get(), "a");
    TMenuItem* b = item(form.get(), "b");
    menu->Items()->Add(a);
    menu->Items()->Add(b);
    HMENU handle = menu->Handle();
    // The handle was fetched before this and stays in use: the item leaves both the library's list
    // and the existing handle, and the next item moves up to position 0.
    a->Free();
    ASSERT_EQ(GetMenuItemCount(handle), 1);
    EXPECT_EQ(GetMenuItemID(handle, 0), static_cast<UINT>(b->Command()));
    EXPECT_EQ(menu->Items()->Count(), 1);
}

} // namespace
