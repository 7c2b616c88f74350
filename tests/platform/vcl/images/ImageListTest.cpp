// The window system's image lists: adding, masks, alpha, icons, drawing and background colours.
#include <gtest/gtest.h>

#include <memory>

#include "platform/win/ImageList.h"
#include "tests/platform/vcl/images/ImagesTestSupport.h"

namespace {

// Pixels are 0xRRGGBB while a COLORREF is 0xBBGGRR; green and fuchsia read the same in both
// orders, but red and blue do not.
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kFuchsia = 0xFF00FF;

// Gives each test an 8 x 8 blue target to draw on. A list stored in the list member is destroyed
// after the test; any further list must be destroyed by the test itself.
class ImageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        target.reset(NewBitmap32(8, 8, kBlue));
        // The context belongs to the target's canvas, so it is usable only while target lives and
        // is not released here.
        dc = target->Canvas()->Handle();
    }
    void TearDown() override {
        if (list) ImageList_Destroy(list);
    }

    std::unique_ptr<TBitmap> target;
    HDC dc = nullptr;
    HIMAGELIST list = nullptr;
};

TEST_F(ImageListTest, MaskedImageShowsTheDestinationOrTheBackgroundColourThroughItsKeyPixels) {
    list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
    std::unique_ptr<TBitmap> source(NewBitmap32(4, 4, kRed));
    SetPixel32(*source, 1, 1, kFuchsia);
    // The return value is the index of the first image added. The key colour pixel at (1, 1)
    // becomes a transparent mask pixel.
    ASSERT_EQ(ImageList_AddMasked(list, source->Handle(), 0xFF00FF), 0);

    // Drawn at (2, 2), the image covers 2 to 5 both ways, so its key pixel lands on (3, 3) and (6,
    // 6) lies outside.
    EXPECT_TRUE(ImageList_Draw(list, 0, dc, 2, 2, ILD_TRANSPARENT));
    EXPECT_EQ(Rgb(*target, 2, 2), kRed);
    EXPECT_EQ(Rgb(*target, 3, 3), kBlue) << "key pixel shows what was there";
    EXPECT_EQ(Rgb(*target, 6, 6), kBlue) << "nothing drawn outside the image";

    ImageList_SetBkColor(list, 0x00FF00);  // COLORREF green
    EXPECT_TRUE(ImageList_Draw(list, 0, dc, 2, 2, ILD_NORMAL));
    EXPECT_EQ(Rgb(*target, 3, 3), kGreen) << "background colour fills the key pixel";
    EXPECT_TRUE(ImageList_Draw(list, 0, dc, 2, 2, ILD_TRANSPARENT));
    // A width and height of 0 mean the whole image, and CLR_NONE asks for no background in this
    // draw whatever colour the list has.
    EXPECT_TRUE(ImageList_DrawEx(list, 0, dc, 2, 2, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_NORMAL));
    EXPECT_EQ(Rgb(*target, 3, 3), kGreen) << "left as the previous draw made it";
}

TEST_F(ImageListTest, ImageWithAlphaIsBlendedAndItsTransparentPixelsLeaveTheDestination) {
    list = ImageList_Create(2, 1, ILC_COLOR32 | ILC_MASK, 1, 1);
    // Alpha 0x80 is 128 of 255: red gives 128 (0x80) and the blue below keeps 127 (0x7F). The
    // bitmaps filled with plain kRed have alpha 0 throughout and still draw opaque, so alpha
    // counts only when some pixel has it.
    std::unique_ptr<TBitmap> source(NewBitmap32(2, 1, 0x80000000u | kRed));
    SetPixel32(*source, 1, 0, 0x00FFFFFF);  // alpha 0: invisible whatever its colour
    ASSERT_EQ(ImageList_Add(list, source->Handle(), nullptr), 0);
    // Without a background colour, ILD_NORMAL lets the destination show through.
    ImageList_SetBkColor(list, CLR_NONE);
    ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(Rgb(*target, 0, 0), 0x80007Fu);
    EXPECT_EQ(Rgb(*target, 1, 0), kBlue);
}

TEST_F(ImageListTest, MaskBitmapAndListWithoutMask) {
    std::unique_ptr<TBitmap> source(NewBitmap32(2, 1, kRed));
    TBitmap mask;
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(2, 1);
    // In a mask black means opaque and white means transparent.
    mask.Canvas()->SetPixel(0, 0, clBlack);
    mask.Canvas()->SetPixel(1, 0, clWhite);

    list = ImageList_Create(2, 1, ILC_COLOR32 | ILC_MASK, 1, 1);
    ImageList_Add(list, source->Handle(), mask.Handle());
    ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(Rgb(*target, 0, 0), kRed);
    EXPECT_EQ(Rgb(*target, 1, 0), kBlue);
    ImageList_Draw(list, 0, dc, 0, 1, ILD_MASK);
    EXPECT_EQ(Rgb(*target, 0, 1), 0u) << "mask drawing: black where opaque";
    EXPECT_EQ(Rgb(*target, 1, 1), 0xFFFFFFu) << "white where transparent";

    // Created without ILC_MASK, this list has nowhere to keep the mask passed to it, so the pixel
    // masked out above is drawn red.
    HIMAGELIST opaque = ImageList_Create(2, 1, ILC_COLOR24, 1, 1);
    ImageList_Add(opaque, source->Handle(), mask.Handle());
    ImageList_Draw(opaque, 0, dc, 0, 2, ILD_TRANSPARENT);
    EXPECT_EQ(Rgb(*target, 1, 2), kRed) << "a list without masks draws every pixel";
    ImageList_Destroy(opaque);
}

TEST_F(ImageListTest, WideBitmapGivesSeveralImagesAndRemoveShiftsThem) {
    list = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 1, 1);
    std::unique_ptr<TBitmap> strip(NewBitmap32(7, 2, kRed));  // three whole images; the rest is dropped
    for (int y = 0; y < 2; ++y) {
        // The left column marks each image: red for the first, green for the second, blue for the
        // third, so one pixel tells which image was drawn.
        SetPixel32(*strip, 2, y, kGreen);
        SetPixel32(*strip, 4, y, kBlue);
    }
    EXPECT_EQ(ImageList_Add(list, strip->Handle(), nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    // The index returned is that of the first new image, here 3 after the three already present.
    EXPECT_EQ(ImageList_Add(list, strip->Handle(), nullptr), 3);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    // The green image moves from index 1 to 0. Five images remain, so index 5 is just past the end
    // for the calls below.
    EXPECT_TRUE(ImageList_Remove(list, 0));
    ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(Rgb(*target, 0, 0), kGreen);
    EXPECT_FALSE(ImageList_Remove(list, 5));
    EXPECT_FALSE(ImageList_Draw(list, 5, dc, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_RemoveAll(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);

    // One pixel is narrower than an image of 2, so there is no whole image to add and the result
    // is -1.
    std::unique_ptr<TBitmap> narrow(NewBitmap32(1, 2, kRed));
    EXPECT_EQ(ImageList_Add(list, narrow->Handle(), nullptr), -1);
}

TEST_F(ImageListTest, IconsGoInAndComeOutWithTheirAlphaAndMask) {
    list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
    std::unique_ptr<TBitmap> colour(NewBitmap32(8, 8, 0xFF000000u | kRed));  // stretched down to 4 x 4
    // The left half gets alpha 0 and the right half stays opaque; after halving, columns 0 and 1
    // are clear and 2 and 3 are red.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) SetPixel32(*colour, x, y, 0);
    TBitmap mask;
    mask.SetPixelFormat(pf1bit);
    // New pixels are white, which as a mask would hide the whole icon. The red half still appears
    // later, so the icon's alpha decides and not its mask.
    mask.SetSize(8, 8);
    ICONINFO info;
    info.hbmColor = colour->Handle();
    info.hbmMask = mask.Handle();
    HICON icon = CreateIconIndirect(&info);
    // Index -1 appends, an existing index replaces in place, and an index past the end is refused
    // with -1.
    ASSERT_EQ(ImageList_ReplaceIcon(list, -1, icon), 0);
    ASSERT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 3, icon), -1);
    // The list has its own copy of the image, so the icon can go before the list is drawn.
    DestroyIcon(icon);

    ImageList_SetBkColor(list, CLR_NONE);
    ImageList_Draw(list, 0, dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(Rgb(*target, 0, 0), kBlue);
    EXPECT_EQ(Rgb(*target, 3, 0), kRed);

    // The icon returned is a new one that the caller must destroy.
    HICON back = ImageList_GetIcon(list, 0, ILD_NORMAL);
    ASSERT_NE(back, nullptr);
    std::unique_ptr<TBitmap> second(NewBitmap32(4, 4, kGreen));
    DrawIconEx(second->Canvas()->Handle(), 0, 0, back, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(Rgb(*second, 0, 0), kGreen);
    EXPECT_EQ(Rgb(*second, 3, 3), kRed);
    DestroyIcon(back);
    EXPECT_EQ(ImageList_GetIcon(list, 1, ILD_NORMAL), nullptr);
}

TEST_F(ImageListTest, SizeBackgroundAndHandleLifetime) {
    list = ImageList_Create(16, 12, ILC_COLOR32 | ILC_MASK, 4, 4);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 12);
    EXPECT_EQ(ImageList_GetBkColor(list), CLR_NONE);
    // The return value is the previous colour, CLR_NONE for a new list.
    EXPECT_EQ(ImageList_SetBkColor(list, CLR_DEFAULT), CLR_NONE);
    EXPECT_EQ(ImageList_GetBkColor(list), CLR_DEFAULT);
    ImageList_SetImageCount(list, 2);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_TRUE(ImageList_SetIconSize(list, 8, 8));
    EXPECT_EQ(ImageList_GetImageCount(list), 0) << "a new size empties the list";

    HIMAGELIST copy = ImageList_Duplicate(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(ImageList_Destroy(copy));
    // The handle is checked before use, so a second destroy returns false and a count returns 0
    // instead of touching freed memory.
    EXPECT_FALSE(ImageList_Destroy(copy)) << "a destroyed list is no longer a list";
    EXPECT_EQ(ImageList_GetImageCount(copy), 0);
}

TEST_F(ImageListTest, BlendAndGreyStates) {
    list = ImageList_Create(1, 1, ILC_COLOR32 | ILC_MASK, 1, 1);
    std::unique_ptr<TBitmap> source(NewBitmap32(1, 1, kRed));
    ImageList_Add(list, source->Handle(), nullptr);
    // Half of the image's red and half of the given blue: 0x7F + 0x80 = 0xFF.
    ImageList_DrawEx(list, 0, dc, 0, 0, 0, 0, CLR_NONE, 0xFF0000 /* COLORREF blue */, ILD_BLEND50);
    EXPECT_EQ(Rgb(*target, 0, 0), 0x7F0080u);

    IMAGELISTDRAWPARAMS params;
    params.himl = list;
    params.hdcDst = dc;
    params.x = 1;
    // Saturate turns the colour to grey by its brightness: 0.299 x 255 for pure red is 76, or 0x4C
    // in each channel.
    params.fState = ILS_SATURATE;
    EXPECT_TRUE(ImageList_DrawIndirect(&params));
    EXPECT_EQ(Rgb(*target, 1, 0), 0x4C4C4Cu);
}

}  // namespace
