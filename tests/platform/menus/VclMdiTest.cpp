// The class library's multiple-document forms: an fsMDIForm main form with its client window and
// window menu, and fsMDIChild forms inside it.

#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Metrics.h"
#include "platform/win/Windows.h"
#include "tests/support/DesktopFixture.h"

using namespace testing_support;

namespace {

// Checks that the class library's view of a multiple-document frame agrees with the menus, parents
// and titles the window system holds. SetUp shows a frame with a File and a Window menu before
// each test. Tests add children, usually through child(), which records them in a list that
// TearDown frees ahead of the frame. Changes are made on forms and menu items, and many results
// are then read back from the raw window and menu handles. Where a change may leave messages
// waiting, the test pumps them before it looks.
class VclMdi : public DesktopFixture {
protected:
    void SetUp() override {
        settings->menuFontFace = "QuaymorTestFixed";
        frame = new TForm(nullptr);
        frame->SetCaption("Frame");
        frame->SetFormStyle(fsMDIForm);
        auto* menu = new TMainMenu(frame);
        auto* file = new TMenuItem(frame);
        file->SetCaption("&File");
        window = new TMenuItem(frame);
        window->SetCaption("&Window");
        auto* cascade = new TMenuItem(frame);
        cascade->SetCaption("&Cascade");
        window->Add(cascade);
        menu->Items()->Add(file);
        menu->Items()->Add(window);
        frame->SetMenu(menu);
        frame->SetWindowMenu(window);
        frame->SetBounds(100, 100, 400, 300);
        Application->SetMainForm(frame);
        frame->Show();
        pumpMessages();
    }
    void TearDown() override {
        // The children are made without an owner, so this list is what frees them. A test that
        // frees one itself must take it out of the list first, or it is freed twice.
        for (TForm* child : children) child->Free();
        Application->SetMainForm(nullptr);
        frame->Free();
        DesktopFixture::TearDown();
    }

    // The form shown last becomes the active child, which the tests count on: after Doc1 and Doc2,
    // Doc2 is active.
    TForm* child(const char* caption) {
        auto* form = new TForm(nullptr);
        form->SetFormStyle(fsMDIChild);
        form->SetPosition(poDefault);
        form->SetCaption(caption);
        form->Show();
        pumpMessages();
        children.push_back(form);
        return form;
    }

    // The buffer starts as zeros, so a position without text reads as an empty string; text past
    // 63 characters is cut.
    std::string itemText(HMENU menu, UINT position) {
        char text[64] = {};
        GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
        return text;
    }

    win::ScopedPlatformSettings settings;
    TForm* frame = nullptr;
    TMenuItem* window = nullptr;
    std::vector<TForm*> children;
};

TEST_F(VclMdi, ChildrenLiveInTheClientWindowAndAreListedInTheWindowMenu) {
    ASSERT_NE(frame->ClientHandle(), nullptr);
    EXPECT_EQ(GetClassNameString(frame->ClientHandle()), "MDIClient");
    // The client fills the form's client area.
    RECT client, area;
    GetWindowRect(frame->ClientHandle(), &client);
    GetClientRect(frame->Handle(), &area);
    EXPECT_EQ(client.Width(), area.Width());
    EXPECT_EQ(client.Height(), area.Height());

    TForm* first = child("Doc1");
    TForm* second = child("Doc2");
    EXPECT_EQ(GetParent(first->Handle()), frame->ClientHandle());
    EXPECT_EQ(frame->MDIChildCount(), 2);
    EXPECT_EQ(frame->ActiveMDIChild(), second);
    // The children are indexed from the active one, so the newer form comes first here, while the
    // window menu below numbers them in the order they were made.
    EXPECT_EQ(frame->MDIChildren(0), second);
    EXPECT_EQ(frame->MDIChildren(1), first);
    HMENU list = window->Handle();
    // Cascade, one further entry, then the two children: 1 + 1 + 2 = 4, so the documents begin at
    // position 2.
    ASSERT_EQ(GetMenuItemCount(list), 4);
    EXPECT_EQ(itemText(list, 2), "&1 Doc1");
    EXPECT_EQ(itemText(list, 3), "&2 Doc2");
}

TEST_F(VclMdi, MaximisedChildShowsItsButtonsInTheFormsMenuBar) {
    child("Doc1");
    TForm* second = child("Doc2");
    second->SetWindowState(wsMaximized);
    pumpMessages();
    HMENU bar = GetMenu(frame->Handle());
    // Four items join the frame's two: the child's system menu at position 0 and three buttons at
    // the end. File and Window move to 1 and 2, and the buttons take 3 to 5.
    ASSERT_EQ(GetMenuItemCount(bar), 6);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(second->Handle(), FALSE));
    EXPECT_EQ(GetMenuItemID(bar, 5), static_cast<UINT>(SC_CLOSE));
    EXPECT_EQ(GetWindowTextString(frame->Handle()), "Frame - [Doc2]");
    EXPECT_EQ(second->WindowState(), wsMaximized);
    second->SetWindowState(wsNormal);
    pumpMessages();
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetWindowTextString(frame->Handle()), "Frame");
}

TEST_F(VclMdi, TheActiveChildsMenuMergesIntoTheFrameBarByGroup) {
    // The frame: File (group 0), Window (group 9). The child: Edit (group 5), Help (group 9).
    frame->Menu()->Items()->Items(1)->SetGroupIndex(9);
    // child() would show the form before a menu could be attached, so this one is built by hand
    // and put into the list for TearDown.
    auto* doc = new TForm(nullptr);
    doc->SetFormStyle(fsMDIChild);
    doc->SetCaption("Doc");
    auto* docMenu = new TMainMenu(doc);
    int edits = 0;
    for (const auto& [caption, group] : {std::pair<const char*, int>{"&Edit", 5}, {"&Help", 9}}) {
        auto* item = new TMenuItem(doc);
        item->SetCaption(caption);
        item->SetGroupIndex(group);
        // Both items share the counter, so the check for 1 below tells that exactly one handler
        // ran.
        item->OnClick = [&edits](TObject*) { ++edits; };
        docMenu->Items()->Add(item);
    }
    doc->SetMenu(docMenu);
    doc->Show();
    pumpMessages();
    children.push_back(doc);
    // Edit falls between File and the groups above; Help takes group 9's place from Window.
    HMENU bar = GetMenu(frame->Handle());
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(itemText(bar, 0), "&File");
    EXPECT_EQ(itemText(bar, 1), "&Edit");
    EXPECT_EQ(itemText(bar, 2), "&Help");
    // A merged item's command reaches it through the frame.
    SendMessage(frame->Handle(), WM_COMMAND, docMenu->Items()->Items(0)->Command(), 0);
    EXPECT_EQ(edits, 1);
    // Maximised, the child's system menu and its three buttons stand around the three merged
    // items, also when the bar is filled anew.
    doc->SetWindowState(wsMaximized);
    pumpMessages();
    ASSERT_EQ(GetMenuItemCount(bar), 3 + 4);
    // A new caption makes the bar fill again. The count must stay 7, with the child's system menu
    // and buttons neither lost nor doubled.
    docMenu->Items()->Items(0)->SetCaption("&Edit2");
    EXPECT_EQ(GetMenuItemCount(bar), 3 + 4);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(doc->Handle(), FALSE));
    EXPECT_EQ(itemText(bar, 2), "&Edit2");
    EXPECT_EQ(GetMenuItemID(bar, 6), static_cast<UINT>(SC_CLOSE));
    // Another child without a menu becomes active: the frame's own menu comes back.
    doc->SetWindowState(wsNormal);
    child("Other");
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(itemText(bar, 1), "&Window");
}

TEST_F(VclMdi, ClosingAChildMinimisesItAndFreeingItTakesItOut) {
    TForm* first = child("Doc1");
    TForm* second = child("Doc2");
    // Closing a child only minimises it, so the form and its handle are still valid for the checks
    // and for Free below.
    second->Close();
    pumpMessages();
    EXPECT_TRUE(IsIconic(second->Handle()));
    // The second child was recorded last, so this drops it from the list before it is freed here.
    children.pop_back();
    second->Free();
    pumpMessages();
    EXPECT_EQ(frame->MDIChildCount(), 1);
    EXPECT_EQ(frame->ActiveMDIChild(), first);
    EXPECT_EQ(GetMenuItemCount(window->Handle()), 3);
}

TEST_F(VclMdi, TileAndCascadeGoThroughTheClient) {
    TForm* first = child("Doc1");
    TForm* second = child("Doc2");
    frame->SetTileMode(tbVertical);
    frame->Tile();
    // Two children side by side: ceil(sqrt 2) = 2 columns over the client's width.
    RECT client;
    GetClientRect(frame->ClientHandle(), &client);
    EXPECT_EQ(second->Left(), 0);
    // The active child takes the left column, so the older one starts at half the client's width.
    EXPECT_EQ(first->Left(), client.Width() / 2);
    EXPECT_EQ(first->Height(), client.Height());
    frame->Cascade();
    EXPECT_EQ(first->Left(), 0);
    // Cascading puts the older child at the origin and shifts the next by one caption height plus
    // one frame height, sideways as well.
    EXPECT_EQ(second->Left(), GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));
}

} // namespace
