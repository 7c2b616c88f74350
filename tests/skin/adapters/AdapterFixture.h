#pragma once
// A raw window with both standard scroll bars on the headless desktop, the test skin with the
// scroll-bar sections as the default manager, and a message spy under whatever adapts the window.
//
// The window is a borderless popup of 200 x 150 at (100, 100); its vertical range is 0..299 with
// a page of 100, its horizontal range 0..399 with a page of 100.

#include <memory>

#include "skin/adapters/vnSBUtils.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"

namespace testskin {

class AdapterFixture : public testing_support::DesktopFixture {
protected:
    static constexpr RECT kBounds{100, 100, 300, 250};

    ScrollBarSkin skin;
    testing_support::MessageLog log;
    testing_support::SpyWindowClass spyClass{log, "QuaymorAdaptedWindow"};
    HWND window = nullptr;

    void SetUp() override {
        window = spyClass.create(WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, kBounds);
        setRange(SB_VERT, 299, 100);
        setRange(SB_HORZ, 399, 100);
        testing_support::pumpMessages();
        log.clear();
    }
    void TearDown() override {
        releaseAdapters();
        DesktopFixture::TearDown();
    }
    // Frees what the test adapted before the windows go.
    virtual void releaseAdapters() {}

    void setRange(int bar, int maximum, unsigned page, int position = 0) {
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        info.nMax = maximum;
        info.nPage = page;
        info.nPos = position;
        SetScrollInfo(window, bar, &info, TRUE);
    }
    // The scroll messages the window received, with their codes and positions.
    std::vector<std::pair<WORD, WORD>> scrollCodes(UINT message) const {
        std::vector<std::pair<WORD, WORD>> codes;
        for (const auto& record : log.records())
            if (record.message == message) codes.emplace_back(LOWORD(record.wParam), HIWORD(record.wParam));
        return codes;
    }
};

}  // namespace testskin
