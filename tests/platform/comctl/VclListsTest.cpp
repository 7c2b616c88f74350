// The class library's list view and tree view on their native windows: items and nodes, their
// selection and events, the drawing in stages through the events' canvas colours, and what
// survives a new window.
//
// With the fixed test font (16 pixels high, 8 wide) a report row is 19 high under a 22-pixel
// header and a tree row 18 high; texts start 2 pixels into their cells (tree texts 2 pixels into
// their areas, which start 19 pixels in per level with lines at the root).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "tests/platform/comctl/VclFormFixture.h"

using namespace testing_support;

namespace {

// Checks that the class library's list view and tree view stay in step with their native windows.
// Tests build a control on the form, show it, then change it through its objects or by clicks, and
// compare the objects' answers with what the window itself reports by message. Handlers append to
// local vectors, which shows the order of events and the effect of a refusal. Some property
// changes replace the window, after which items, texts, expansion and selection must be back.
// Click points and pixels follow from the fixed font's row heights, so another font would move
// them.
class VclLists : public VclFormTest {
protected:
    // The columns total 180 pixels, which is the width of a row's bounds. The form owns the list,
    // so freeing the form in TearDown frees it as well.
    TListView* reportView() {
        auto* list = new TListView(form);
        list->SetParent(form);
        list->SetBounds(10, 10, 304, 204);
        list->SetViewStyle(vsReport);
        for (const auto& [caption, width] : std::vector<std::pair<const char*, int>>{{"Name", 100}, {"Size", 80}}) {
            TListColumn* column = list->Columns()->Add();
            column->SetCaption(caption);
            column->SetWidth(width);
        }
        for (const auto& [caption, size] : std::vector<std::pair<const char*, const char*>>{{"alpha", "1"}, {"beta", "22"}, {"gamma", "333"}}) {
            TListItem* item = list->Items()->Add();
            item->SetCaption(caption);
            item->SubItems()->Add(size);
        }
        return list;
    }
    // Asks the native window for the text and not the item object, so a change that stayed in the
    // object would show. The buffer holds 31 characters and the terminator.
    static String nativeText(TCustomListView* list, int index, int subItem) {
        char text[32] = {};
        LVITEM item;
        item.iSubItem = subItem;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        // The row goes in wParam, which is why only the column and the buffer are filled in.
        SendMessage(list->Handle(), LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return text;
    }
};

TEST_F(VclLists, ListViewItemsReachTheWindow) {
    TListView* list = reportView();
    show();
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(nativeText(list, 1, 0), "beta");
    EXPECT_EQ(nativeText(list, 2, 1), "333");
    // Row 1 starts below the 22-pixel header and one 19-pixel row: 22 + 19 = 41, and ends at 60.
    EXPECT_EQ(list->Items()->Item(1)->DisplayRect(drBounds), TRect(0, 41, 180, 60));
    EXPECT_EQ(list->Columns()->Items(1)->Width(), 80);

    // Later changes follow.
    list->Items()->Item(0)->SubItems()->SetStrings(0, "one");
    list->Items()->Item(2)->SetCaption("omega");
    // Inserting at 0 moves the others down one, so the texts changed above are now looked for in
    // rows 1 and 3.
    TListItem* added = list->Items()->Insert(0);
    added->SetCaption("first");
    EXPECT_EQ(nativeText(list, 1, 1), "one");
    EXPECT_EQ(nativeText(list, 3, 0), "omega");
    EXPECT_EQ(nativeText(list, 0, 0), "first");
    EXPECT_EQ(list->Items()->Item(1)->Index(), 1);

    std::vector<String> deleted;
    // The handler reads the caption, so the item must still be whole when the event comes.
    list->OnDeletion = [&](TObject*, TListItem* item) { deleted.push_back(item->Caption()); };
    list->Items()->Delete(0);
    EXPECT_EQ(deleted, (std::vector<String>{"first"}));
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 3);

    // A new window gets the items again.
    list->SetMultiSelect(true);
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETITEMCOUNT, 0, 0), 3);
    // With "first" deleted the order is alpha, beta, omega, so row 2 holds the renamed item.
    EXPECT_EQ(nativeText(list, 2, 0), "omega");
}

TEST_F(VclLists, ListViewSelectionAndColumnClicks) {
    TListView* list = reportView();
    std::vector<std::pair<String, bool>> selections;
    list->OnSelectItem = [&](TObject*, TListItem* item, bool selected) { selections.emplace_back(item->Caption(), selected); };
    std::vector<int> columns;
    list->OnColumnClick = [&](TObject*, TListColumn* column) { columns.push_back(column->Index()); };
    show();
    // y 50 falls in row 1 (41 .. 60); y 70 below falls in row 2 (60 .. 79).
    input.click(at(list, 30, 50));
    pumpMessages();
    EXPECT_EQ(list->Selected(), list->Items()->Item(1));
    EXPECT_EQ(list->ItemIndex(), 1);
    input.click(at(list, 30, 70));
    pumpMessages();
    // In single selection, moving to another row reports the loss of the old item before the gain
    // of the new one.
    EXPECT_EQ(selections, (std::vector<std::pair<String, bool>>{{"beta", true}, {"beta", false}, {"gamma", true}}));
    // y 10 is in the header and x 140 in the second column, 100 .. 180, so the event names column
    // 1.
    input.click(at(list, 140, 10));
    pumpMessages();
    EXPECT_EQ(columns, (std::vector<int>{1}));

    // Setting the index replaces the selection made by the click: row 2 loses it and the count
    // stays 1.
    list->SetItemIndex(0);
    EXPECT_TRUE(list->Items()->Item(0)->Selected());
    EXPECT_FALSE(list->Items()->Item(2)->Selected());
    EXPECT_EQ(list->SelCount(), 1);
}

TEST_F(VclLists, ListViewDrawsInTheEventsColours) {
    TListView* list = reportView();
    list->SetColor(clYellow);
    list->OnCustomDrawItem = [](TCustomListView* sender, TListItem* item, TCustomDrawState, bool& defaultDraw) {
        if (item->Index() == 1) sender->Canvas()->Font()->SetColor(clRed);
        // The handler turns default drawing off and paints nothing itself, so the list's yellow
        // must remain where the text would have been.
        if (item->Index() == 2) defaultDraw = false;
    };
    list->OnCustomDrawSubItem = [](TCustomListView* sender, TListItem* item, int subItem, TCustomDrawState, bool&) {
        // Changes one cell. Row 1 is left alone here, so its second column keeps the red set for
        // the whole item.
        if (item->Index() == 0 && subItem == 1) sender->Canvas()->Font()->SetColor(clBlue);
    };
    show();
    // Row 0 spans 22 .. 41 (boxes from row 24), row 1 41 .. 60 (from 43), row 2 60 .. 79 (from 62).
    EXPECT_EQ(screenPixel(at(list, 200, 150)), RGB(255, 255, 0)) << "the list's colour";
    EXPECT_EQ(screenPixel(at(list, 3, 24)), RGB(0, 0, 0)) << "item 0 in the font's colour";
    // The second column starts at x 100 and its text at 102, so x 103 is inside the first
    // character.
    EXPECT_EQ(screenPixel(at(list, 103, 24)), RGB(0, 0, 255)) << "item 0's second column";
    EXPECT_EQ(screenPixel(at(list, 3, 43)), RGB(255, 0, 0)) << "item 1 as the event left the canvas";
    EXPECT_EQ(screenPixel(at(list, 103, 43)), RGB(255, 0, 0)) << "its columns too";
    EXPECT_EQ(screenPixel(at(list, 3, 62)), RGB(255, 255, 0)) << "item 2 was left to the event";
}

TEST_F(VclLists, TreeNodesReachTheWindowInOrder) {
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 204, 204);
    TTreeNode* fruit = tree->Items()->Add(nullptr, "Fruit");
    TTreeNode* pear = tree->Items()->AddChild(fruit, "Pear");
    TTreeNode* apple = tree->Items()->AddChildFirst(fruit, "Apple");
    // Add makes a sibling of the node it is given, so Veg lands at the root beside Fruit. With
    // Apple put in ahead of Pear the order is Fruit, Apple, Pear, Veg, Kale.
    TTreeNode* veg = tree->Items()->Add(fruit, "Veg");
    tree->Items()->AddChild(veg, "Kale");
    show();
    EXPECT_EQ(tree->Items()->Count(), 5);
    EXPECT_EQ(tree->Items()->Item(1), apple);
    EXPECT_EQ(apple->AbsoluteIndex(), 1);
    EXPECT_EQ(pear->Level(), 1);
    EXPECT_EQ(fruit->getFirstChild(), apple);
    EXPECT_EQ(apple->getNextSibling(), pear);
    // GetNext walks the whole tree whether or not nodes are expanded: after Fruit's last child
    // comes Veg.
    EXPECT_EQ(pear->GetNext(), veg);
    EXPECT_EQ(SendMessage(tree->Handle(), TVM_GETCOUNT, 0, 0), 5);
    EXPECT_FALSE(fruit->Expanded());
    // Fruit is closed, so Veg is the second visible row, 18 .. 36. Its width is 3 * 8 for the text
    // plus 2 on both sides: 19 + 28 = 47.
    EXPECT_EQ(veg->DisplayRect(true), TRect(19, 18, 47, 36));

    fruit->Expand(false);
    EXPECT_TRUE(fruit->Expanded());
    // One level deeper starts at 2 * 19 = 38, and the third visible row at 2 * 18 = 36. "Pear"
    // takes 32 + 4 pixels, up to 74.
    EXPECT_EQ(pear->DisplayRect(true), TRect(38, 36, 74, 54));
    EXPECT_EQ(tree->GetNodeAt(50, 40), pear);

    // A new window (showing lines changes the style) brings the nodes back as they were.
    tree->SetSelected(pear);
    tree->SetShowLines(false);
    EXPECT_EQ(SendMessage(tree->Handle(), TVM_GETCOUNT, 0, 0), 5);
    EXPECT_TRUE(fruit->Expanded());
    EXPECT_EQ(tree->Selected(), pear);
    EXPECT_EQ(pear->DisplayRect(true), TRect(38, 36, 74, 54));

    std::vector<String> deleted;
    tree->OnDeletion = [&](TObject*, TTreeNode* node) { deleted.push_back(node->Text()); };
    fruit->Delete();
    // Children go before their parent, the last child first, and a node's text can still be read
    // in the event.
    EXPECT_EQ(deleted, (std::vector<String>{"Pear", "Apple", "Fruit"}));
    EXPECT_EQ(tree->Items()->Count(), 2);
    EXPECT_EQ(SendMessage(tree->Handle(), TVM_GETCOUNT, 0, 0), 2);
    // The selected node went with its parent, and the selection does not pass to another node.
    EXPECT_EQ(tree->Selected(), nullptr);
}

TEST_F(VclLists, TreeEventsAskAndTell) {
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 204, 204);
    TTreeNode* fruit = tree->Items()->Add(nullptr, "Fruit");
    tree->Items()->AddChild(fruit, "Apple");
    TTreeNode* veg = tree->Items()->Add(nullptr, "Veg");
    std::vector<std::string> events;
    // Captured by reference, so the same handler refuses the first click and grants the second.
    bool allowExpand = false;
    tree->OnExpanding = [&](TObject*, TTreeNode* node, bool& allow) {
        events.push_back("expanding " + node->Text());
        allow = allowExpand;
    };
    tree->OnExpanded = [&](TObject*, TTreeNode* node) { events.push_back("expanded " + node->Text()); };
    tree->OnChanging = [&](TObject*, TTreeNode* node, bool& allow) {
        events.push_back("changing " + node->Text());
        allow = true;
    };
    tree->OnChange = [&](TObject*, TTreeNode* node) { events.push_back("change " + node->Text()); };
    show();
    // Fruit's button at x 10 of row 0; Veg's text from 21 in row 18 .. 36.
    input.click(at(tree, 10, 9));
    pumpMessages();
    EXPECT_FALSE(fruit->Expanded()) << "refused";
    allowExpand = true;
    input.click(at(tree, 10, 9));
    pumpMessages();
    EXPECT_TRUE(fruit->Expanded());
    // Expanding Fruit put Apple in row 18 .. 36 and moved Veg down to 36 .. 54, which is where y
    // 45 lands.
    input.click(at(tree, 25, 45));
    pumpMessages();
    EXPECT_EQ(tree->Selected(), veg);
    // The refused click leaves an "expanding" with no "expanded" after it; the granted one leaves
    // both.
    EXPECT_EQ(events, (std::vector<std::string>{"expanding Fruit", "expanding Fruit", "expanded Fruit", "changing Veg", "change Veg"}));
}

TEST_F(VclLists, TreeDrawsInTheEventsColours) {
    auto* tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 204, 204);
    tree->SetColor(clNavy);
    tree->Items()->Add(nullptr, "Fruit");
    TTreeNode* veg = tree->Items()->Add(nullptr, "Veg");
    // Veg is captured by value and so has to be added before the handler is set. Fruit gets no
    // colour here and must come out black.
    tree->OnCustomDrawItem = [veg](TCustomTreeView* sender, TTreeNode* node, TCustomDrawState, bool&) {
        if (node == veg) sender->Canvas()->Font()->SetColor(clLime);
    };
    show();
    // Texts from x 19 + 2 = 21 (boxes 22 .. 27), lines centred: boxes from row 2 (Fruit) and
    // 20 (Veg).
    EXPECT_EQ(screenPixel(at(tree, 150, 150)), RGB(0, 0, 128));
    EXPECT_EQ(screenPixel(at(tree, 22, 2)), RGB(0, 0, 0));
    EXPECT_EQ(screenPixel(at(tree, 22, 20)), RGB(0, 255, 0));
}

} // namespace
