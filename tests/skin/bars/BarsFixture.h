#pragma once
// A borderless white form of 300 x 200 at the screen's origin (so that screen, form client and
// form window coordinates agree) on the headless desktop, with the bars skin as default manager.

#include <memory>
#include <optional>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBWnd.h"
#include "skin/engine/vCommonData.h"
#include "tests/skin/adapters/AdapterFixture.h"
#include "tests/skin/bars/BarsSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

namespace barskin {

constexpr COLORREF kFormColor = 0x00FFFFFF;

class BarsFixture : public testing_support::DesktopFixture {
protected:
    std::optional<BarsSkin> skin;
    Owned<TForm> form;
    testing_support::InputInjector input;

    void SetUp() override { makeSkin(); }
    void makeSkin(BarsSkinOptions options = {}) {
        form.reset();
        skin.reset();
        skin.emplace(options);
        form.reset(new TForm(nullptr));
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        form->SetColor(static_cast<TColor>(kFormColor));
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        form.reset();
        skin.reset();
        DesktopFixture::TearDown();
    }
    // A tool bar of the class, without edges, 300 x 30 at the form's origin, with buttons of the
    // styles; not yet painted.
    template <class Bar>
    Bar* placeToolBar(bool flat, std::initializer_list<TToolButtonStyle> styles) {
        auto* bar = NewObject<Bar>(form.get());
        bar->SetFlat(flat);
        bar->SetEdgeBorders(TEdgeBorders{});
        bar->SetAlign(alNone);
        bar->SetBounds(0, 0, 300, 30);
        bar->SetParent(form.get());
        for (TToolButtonStyle style : styles) {
            auto* button = new TToolButton(form.get());
            button->SetStyle(style);
            button->SetParent(bar);
        }
        return bar;
    }
    static COLORREF pixel(TWinControl* control, int x, int y) {
        testing_support::pumpMessages();
        return testing_support::windowPixel(control->Handle(), POINT{x, y}) & 0x00FFFFFFu;
    }
    // How many pixels of the window's rectangle r have the colour.
    static int count(TWinControl* control, const TRect& r, COLORREF colour) {
        testing_support::pumpMessages();
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if ((testing_support::windowPixel(control->Handle(), POINT{x, y}) & 0x00FFFFFFu) == colour) ++n;
        return n;
    }
};

// A plain vertical TScrollBar of 17 x 200 at the form's origin under the scroll-bar control adapter,
// on the bars skin without arrow glyphs.
class ScrollBarAdapterFixture : public BarsFixture {
protected:
    std::unique_ptr<TvCommonData> data;
    TvnSBWnd* adapter = nullptr;
    TScrollBar* bar = nullptr;

    void SetUp() override { makeSkin(BarsSkinOptions{.withArrow = false}); }
    void TearDown() override {
        delete adapter;
        adapter = nullptr;
        data.reset();
        BarsFixture::TearDown();
    }
    void makeBar(int maximum = 100, int page = 0, int position = 0) {
        bar = new TScrollBar(form.get());
        bar->SetKind(sbVertical);
        bar->SetBounds(0, 0, 17, 200);
        bar->SetParent(form.get());
        testing_support::pumpMessages();
        data = std::make_unique<TvCommonData>(nullptr, true);
        data->HostControl = bar;
        data->HostObject = bar;
        adapter = new TvnSBWnd(bar->Handle(), data.get(), skin->manager.get(), "PROBE", true);
        adapter->FScrollBar = bar;
        bar->SetTabStop(false);
        adapter->InitScrollData();
        bar->SetParams(0, 0, maximum);
        bar->SetPageSize(page);
        bar->SetPosition(position);
        bar->Invalidate();
        testing_support::pumpMessages();
    }
    COLORREF at(int x, int y) { return pixel(bar, x, y); }
};

}  // namespace barskin
