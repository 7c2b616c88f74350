// The tray icon's picture: the application's icon, or one of an image list of icons chosen by
// IconIndex and stepped through by the animation timer.

#include "components/WcTray.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "tests/support/DesktopFixture.h"

using namespace testing_support;

namespace {

constexpr int iconSize = 16;

// A 16 x 16 icon of one opaque colour.
HICON solidIcon(COLORREF color) {
    // COLORREF keeps red in its low byte while a 32-bit pixel keeps blue there, so the channels
    // are swapped and full alpha is added: RGB(255, 0, 0), which is 0x000000FF, becomes
    // 0xFFFF0000.
    std::vector<std::uint32_t> pixels(iconSize * iconSize,
                                      0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color));
    // One bit for each pixel, 16 * 16 / 8 = 32 bytes. Zero bits mark every pixel as opaque.
    std::vector<std::uint8_t> mask(iconSize * iconSize / 8, 0);
    ICONINFO info;
    info.hbmColor = CreateBitmap(iconSize, iconSize, 1, 32, pixels.data());
    info.hbmMask = CreateBitmap(iconSize, iconSize, 1, 1, mask.data());
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are deleted here, while the icon passes to
    // the caller.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

// The colour an icon shows in its middle, drawn over white.
COLORREF middleColor(HICON icon) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = iconSize;
    // A negative height makes the bitmap top-down.
    bi.bmiHeader.biHeight = -iconSize;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    // An icon that draws nothing leaves white, which none of the tests expects as a colour.
    PatBlt(dc, 0, 0, iconSize, iconSize, WHITENESS);
    DrawIconEx(dc, 0, 0, icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
    const COLORREF color = GetPixel(dc, iconSize / 2, iconSize / 2);
    // The old bitmap goes back first, because a bitmap still selected into a device context cannot
    // be deleted.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    return color;
}

struct FreeList {
    void operator()(TImageList* list) const { list->Free(); }
};

class WcTrayIcons : public DesktopFixture {
protected:
    // The application's icon is set before the tray exists. The list then holds red at 0, green at
    // 1 and yellow at 2, the positions the tests count on.
    void SetUp() override {
        TIcon applicationIcon;
        applicationIcon.SetHandle(solidIcon(RGB(0, 0, 255)));
        Application->SetIcon(&applicationIcon);
        for (COLORREF color : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0)}) {
            TIcon icon;
            icon.SetHandle(solidIcon(color));
            icons->AddIcon(&icon);
        }
        tray = std::make_unique<TWcTrayIcon>(nullptr);
    }
    // The tray is destroyed before the list it may still refer to, and the application's icon is
    // cleared for the tests that follow.
    void TearDown() override {
        tray.reset();
        icons.reset();
        Application->SetIcon(nullptr);
        DesktopFixture::TearDown();
    }
    // A tray icon as a loading window makes it: properties set while loading, then Loaded.
    void load(TCustomImageList* list, int index) {
        tray->BeginLoad();
        tray->SetIcons(list);
        tray->SetIconIndex(index);
        tray->EndLoad();
    }
    // The icon the notification area shows.
    COLORREF shownColor() {
        // A missing icon fails the test and yields CLR_INVALID, which equals no expected colour.
        // ASSERT cannot be used in a function that returns a value.
        const auto state = area.icon(tray->NotifyRecord().hWnd, tray->NotifyRecord().uID);
        EXPECT_TRUE(state.has_value());
        return state ? middleColor(state->icon) : CLR_INVALID;
    }

    shell::NotificationArea& area = shell::NotificationArea::current();
    std::unique_ptr<TImageList, FreeList> icons{NewObject<TImageList>(nullptr, iconSize, iconSize)};
    std::unique_ptr<TWcTrayIcon> tray;
};

const COLORREF applicationBlue = RGB(0, 0, 255);
const COLORREF red = RGB(255, 0, 0);
const COLORREF green = RGB(0, 255, 0);
const COLORREF yellow = RGB(255, 255, 0);

TEST_F(WcTrayIcons, WithoutAListTheApplicationsIconIsShownWhateverTheIndex) {
    load(nullptr, 2);
    EXPECT_EQ(shownColor(), applicationBlue);
    tray->SetIconIndex(0);
    EXPECT_EQ(shownColor(), applicationBlue);
}

TEST_F(WcTrayIcons, TheIndexPicksFromTheListAndFallsBackOutsideIt) {
    load(icons.get(), 1);
    EXPECT_EQ(shownColor(), green);
    // 3 is one past the last entry and -1 lies before the first; both give the application's icon.
    // The final 1 shows that the list is used again after such an index.
    const struct {
        int index;
        COLORREF color;
    } cases[] = {{0, red}, {2, yellow}, {3, applicationBlue}, {-1, applicationBlue}, {1, green}};
    for (const auto& c : cases) {
        tray->SetIconIndex(c.index);
        EXPECT_EQ(shownColor(), c.color) << c.index;
    }
}

TEST_F(WcTrayIcons, AnimationStepsThroughTheListOncePerIntervalAndWrapsAround) {
    load(icons.get(), 0);
    tray->SetInterval(500);
    tray->SetAnimate(true);
    // Ticks at 500, 1000, 1500 and 2000 ms: 0 -> 1 -> 2 -> 0 -> 1.
    std::vector<COLORREF> seen;
    for (int tick = 0; tick < 4; ++tick) {
        // Each pass covers exactly one 500 ms interval in steps of 10 ms, so one tick falls into
        // it.
        time.advance(500, 10);
        seen.push_back(shownColor());
    }
    EXPECT_EQ(seen, (std::vector<COLORREF>{green, yellow, red, green}));
    // The animation moves IconIndex itself: four ticks from 0 over three icons end at 4 % 3 = 1.
    EXPECT_EQ(tray->IconIndex(), 1);
}

TEST_F(WcTrayIcons, AnimationWithoutAListChangesNothing) {
    load(nullptr, 0);
    tray->SetAnimate(true);
    // Cleared after SetAnimate, so only requests made by the timer would count.
    area.clearRequests();
    time.advance(3000, 100);
    EXPECT_TRUE(area.requests().empty());
    EXPECT_EQ(shownColor(), applicationBlue);
}

TEST_F(WcTrayIcons, AChangedListIsShownAgainAndAFreedListLeavesTheApplicationsIcon) {
    load(icons.get(), 1);
    TIcon replacement;
    replacement.SetHandle(solidIcon(RGB(0, 255, 255)));
    // Changes the entry being shown without touching the tray, which must pick up the change from
    // the list by itself.
    icons->ReplaceIcon(1, &replacement);
    EXPECT_EQ(shownColor(), RGB(0, 255, 255));

    // Frees the list while the tray still uses it; the tray must drop its pointer and send the
    // fallback icon.
    icons.reset();
    EXPECT_EQ(tray->Icons(), nullptr);
    EXPECT_EQ(shownColor(), applicationBlue);
}

} // namespace
