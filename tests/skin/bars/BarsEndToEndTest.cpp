// Plain bars on a form with a skin provider: the form's control adapter gives a tool bar, a status
// bar and a scroll bar their adapters and a frame its frame adapter, by class name; removing the
// skin gives the controls their own procedures back.

#include <gtest/gtest.h>

#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBWnd.h"
#include "skin/adapters/vnStatusBarWnd.h"
#include "skin/adapters/vnToolBarVCLWnd.h"
#include "skin/controls/vFrameAdapter.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "tests/skin/bars/BarsFixture.h"

namespace barskin {
namespace {

class BarsEndToEnd : public BarsFixture {
protected:
    TToolBar* toolBar = nullptr;
    TStatusBar* statusBar = nullptr;
    TScrollBar* scrollBar = nullptr;
    TFrame* frame = nullptr;
    TvSkinProvider* provider = nullptr;

    void SetUp() override {
        makeSkin(BarsSkinOptions{.withArrow = false});
        TvSkinManager* manager = skin->manager.get();
        manager->ThirdLists[tpToolBar]->SetText("TToolBar");
        manager->ThirdLists[tpStatusBar]->SetText("TStatusBar");
        manager->ThirdLists[tpScrollBar]->SetText("TScrollBar");
        // A new form, not shown until the provider is on it.
        form.reset(new TForm(nullptr));
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        toolBar = new TToolBar(form.get());
        toolBar->SetEdgeBorders(TEdgeBorders{});
        toolBar->SetFlat(true);
        toolBar->SetAlign(alNone);
        toolBar->SetBounds(0, 0, 300, 30);
        toolBar->SetParent(form.get());
        (new TToolButton(form.get()))->SetParent(toolBar);
        statusBar = new TStatusBar(form.get());
        statusBar->SetAlign(alNone);
        statusBar->SetBounds(0, 150, 300, 20);
        for (int i = 0; i < 2; ++i) statusBar->Panels()->Add()->SetWidth(100);
        statusBar->SetParent(form.get());
        scrollBar = new TScrollBar(form.get());
        scrollBar->SetKind(sbVertical);
        scrollBar->SetBounds(250, 40, 17, 100);
        scrollBar->SetParent(form.get());
        frame = new TFrame(form.get());
        frame->SetBounds(10, 40, 100, 60);
        frame->SetParent(form.get());
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    template <class Adapter>
    Adapter* adapterOf(TWinControl* control) {
        TvnCtrlAdapter* adapter = provider->FCtrlAdapter;
        if (!adapter) return nullptr;
        const int index = adapter->IndexOf(control);
        return index < 0 ? nullptr : dynamic_cast<Adapter*>(adapter->GetItem(index)->FWndAdapter);
    }
    TvFrameAdapter* frameAdapter() {
        for (int i = 0; i < frame->ComponentCount(); ++i)
            if (auto* adapter = dynamic_cast<TvFrameAdapter*>(frame->Components(i))) return adapter;
        return nullptr;
    }
};

TEST_F(BarsEndToEnd, PlainBarsAndFramesAreSkinnedByClassName) {
    ASSERT_NE(provider->FCtrlAdapter, nullptr);
    ASSERT_NE(adapterOf<TvnToolBarVCLWnd>(toolBar), nullptr);
    ASSERT_NE(adapterOf<TvnStatusBarWnd>(statusBar), nullptr);
    TvnSBWnd* bar = adapterOf<TvnSBWnd>(scrollBar);
    ASSERT_NE(bar, nullptr);
    // The scroll bar is bound to its adapter, out of the tab order, with its range copied.
    EXPECT_EQ(bar->FScrollBar, scrollBar);
    EXPECT_FALSE(scrollBar->TabStop());
    EXPECT_EQ(bar->FScrollInfo.nMax, 100);
    EXPECT_EQ(bar->FSkinData->SkinSection, "CHECKBOX");
    ASSERT_NE(frameAdapter(), nullptr);
    EXPECT_EQ(frameAdapter()->SkinData()->SkinSection, "GROUPBOX");

    // The tool bar's button and the status bar's dividers come from the skin.
    toolBar->Invalidate();
    EXPECT_EQ(pixel(toolBar, 1, 10), colorRef(kButtonFrame[0]));
    EXPECT_EQ(pixel(toolBar, 200, 10), colorRef(kToolBarColor));
    statusBar->Invalidate();
    // Part 0 (0, 2, 100, 20) drawn shrunk by 1: the divider at 99 - 2 = 97.
    EXPECT_EQ(pixel(statusBar, 97, 10), colorRef(kDividerPixel));
}

TEST_F(BarsEndToEnd, RemovingTheSkinGivesTheProceduresBack) {
    ASSERT_NE(adapterOf<TvnToolBarVCLWnd>(toolBar), nullptr);
    const HWND handles[] = {toolBar->Handle(), statusBar->Handle(), scrollBar->Handle()};
    for (HWND handle : handles) ASSERT_NE(Ac_GetAdapterFromHwnd(handle), nullptr);
    skin->manager->SendRemoveSkin();
    testing_support::pumpMessages();
    EXPECT_EQ(provider->FCtrlAdapter, nullptr);
    for (HWND handle : handles) EXPECT_EQ(Ac_GetAdapterFromHwnd(handle), nullptr);
    EXPECT_TRUE(toolBar->OnAdvancedCustomDrawButton == nullptr);
    // The controls answer on their own procedures.
    EXPECT_EQ(SendAMessage(toolBar, SCMD_ISSKINNED), 0);
    EXPECT_EQ(SendAMessage(statusBar, SCMD_ISSKINNED), 0);
    EXPECT_EQ(SendAMessage(scrollBar, SCMD_ISSKINNED), 0);
    scrollBar->SetPosition(30);
    EXPECT_EQ(scrollBar->Position(), 30);
}

}  // namespace
}  // namespace barskin
