// The adapters' shared cache helpers: rendering a window's section over its parent's background,
// and letting the parent show through the transparent corners of a border image.

#include <optional>

#include <gtest/gtest.h>

#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/MessageSpy.h"

namespace testskin {
namespace {

// A child window is adapted inside a parent whose handler plays the part of a skinned background,
// and the tests read single pixels of the child's cache bitmap. PrepareCache asks the parent for
// its background and draws the section over it; UpdateCornerPixels then replaces corner pixels
// where the border image is transparent. Both work on the adapter's skin data, and the corner step
// also needs the window's size and position to be filled in beforehand. The parent's reply is a
// field, so a test can change it before it asks for a cache.
constexpr TColor kParentColor = 0x00204060;

// Swaps red and blue, since a TColor keeps red in the lowest byte and a bitmap pixel keeps blue
// there: 0x00204060 becomes 0x00604020.
std::uint32_t pixelOf(TColor color) {
    return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

// A parent window that describes its background as asked, and a child window inside it.
class AdapterCache : public testing_support::DesktopFixture {
protected:
    ScrollBarSkin skin;
    testing_support::MessageLog log;
    testing_support::SpyWindowClass spyClass{log, "QuaymorCacheWindow"};
    HWND parent = nullptr;
    HWND child = nullptr;
    TvnBGType parentAnswer = btFill;
    TvnMainWnd* adapter = nullptr;

    void SetUp() override {
        // Both windows share this class, so the handler checks for the parent by its handle. An
        // empty result leaves the message to the window's usual handling.
        spyClass.setHandler([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd == parent && message == SM_SKINCMD && HIWORD(wParam) == SCMD_GETBGINFO) {
                auto* info = reinterpret_cast<TvnBGInfo*>(lParam);
                info->BgKind = parentAnswer;
                info->BgColor = kParentColor;
                return 0;
            }
            return std::nullopt;
        });
        parent = spyClass.create(WS_POPUP | WS_VISIBLE, RECT{50, 50, 250, 200});
        // The child lies at (10, 20) in its parent and measures 40 x 30, the numbers that the size
        // and corner checks rely on.
        child = spyClass.create(WS_CHILD | WS_VISIBLE, RECT{10, 20, 50, 50}, parent);
        adapter = new TvnMainWnd(child, nullptr, skin.manager.get(), "PROBE");
    }
    void TearDown() override {
        // The adapter goes while its window still exists. The handler captures the fixture, so it
        // is cleared before the base class tears down the rest.
        delete adapter;
        adapter = nullptr;
        spyClass.setHandler(nullptr);
        DesktopFixture::TearDown();
    }
};

TEST_F(AdapterCache, ParentNotReadyLeavesTheCacheDirtyAndPaintingSuspended) {
    TvCommonData* data = adapter->FSkinData;
    parentAnswer = btNotReady;
    data->BackgroundDirty = true;
    PrepareCache(data, child, false);
    // Still dirty, so a later paint tries again once the parent can answer.
    EXPECT_TRUE(data->BackgroundDirty);
    EXPECT_TRUE(data->PaintSuspended);
}

TEST_F(AdapterCache, CacheHoldsTheWindowsSectionAtItsSize) {
    TvCommonData* data = adapter->FSkinData;
    data->BackgroundDirty = true;
    PrepareCache(data, child, false);
    EXPECT_FALSE(data->BackgroundDirty);
    ASSERT_NE(data->CacheBitmap, nullptr);
    EXPECT_EQ(data->CacheBitmap->Width(), 40);
    EXPECT_EQ(data->CacheBitmap->Height(), 30);
    // The pixel in the middle of 40 x 30, well away from any border.
    EXPECT_EQ(bmptest::rgb(bmptest::px(*data->CacheBitmap, 20, 15)), pixelOf(kProbeColor));
}

TEST_F(AdapterCache, TransparentCornerPixelsTakeTheParentsColour) {
    TvCommonData* data = adapter->FSkinData;
    data->BorderImageIndex = PlainBorder;  // its frames' top-left pixel is the key colour
    // Fills the adapter's parent handle, rectangles, size and position from the live windows. The
    // position is relative to the parent, which is where the parent's background has to be
    // matched.
    InitCtrlData(child, adapter->FParentHandle, adapter->FWindowRect, adapter->FParentRect, adapter->FWindowSize,
                 adapter->FWindowPos);
    EXPECT_EQ(adapter->FWindowPos, (TPoint{10, 20}));
    // The skin data owns its cache bitmap: the old one is freed here, and release() hands over the
    // new one.
    delete data->CacheBitmap;
    data->CacheBitmap = bmptest::solid(40, 30, 0xFF123456u).release();
    UpdateCornerPixels(data, 0, adapter);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*data->CacheBitmap, 0, 0)), pixelOf(kParentColor));
    // Only (0, 0) may change. The pixel beside it and two of the other corners are compared with
    // their alpha, so even a rewritten alpha would show.
    EXPECT_EQ(bmptest::px(*data->CacheBitmap, 1, 0), 0xFF123456u);
    EXPECT_EQ(bmptest::px(*data->CacheBitmap, 39, 0), 0xFF123456u);
    EXPECT_EQ(bmptest::px(*data->CacheBitmap, 0, 29), 0xFF123456u);
}

TEST_F(AdapterCache, CornersOfAWindowOnePixelWideStayAsTheyAre) {
    TvCommonData* data = adapter->FSkinData;
    data->BorderImageIndex = PlainBorder;
    // Set by hand to match the 1-pixel bitmap, as the real child is 40 wide. At this width the
    // left and right corners would be the same pixel.
    adapter->FWindowSize = TSize{1, 30};
    delete data->CacheBitmap;
    data->CacheBitmap = bmptest::solid(1, 30, 0xFF123456u).release();
    UpdateCornerPixels(data, 0, adapter);
    EXPECT_EQ(bmptest::px(*data->CacheBitmap, 0, 0), 0xFF123456u);
}

TEST_F(AdapterCache, ABorderImageWithoutFramesLeavesTheCornersAlone) {
    TvCommonData* data = adapter->FSkinData;
    data->BorderImageIndex = PlainBorder;  // the key colour in each frame's top-left pixel
    InitCtrlData(child, adapter->FParentHandle, adapter->FWindowRect, adapter->FParentRect, adapter->FWindowSize,
                 adapter->FWindowPos);
    // A skin claiming 0 or -1 frames gives frames 0 wide: nothing is divided by them, nothing
    // is copied.
    for (const int frames : {0, -1}) {
        skin.image(PlainBorder).FrameCount = frames;
        // A fresh bitmap for each count, so that a change made in one pass cannot carry over into
        // the next.
        delete data->CacheBitmap;
        data->CacheBitmap = bmptest::solid(40, 30, 0xFF123456u).release();
        UpdateCornerPixels(data, 0, adapter);
        EXPECT_EQ(bmptest::px(*data->CacheBitmap, 0, 0), 0xFF123456u) << frames;
        EXPECT_EQ(bmptest::px(*data->CacheBitmap, 39, 29), 0xFF123456u) << frames;
    }
}

}  // namespace
}  // namespace testskin
