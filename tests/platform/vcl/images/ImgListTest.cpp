// The class library's image lists: drawing enabled and greyed, bitmaps and icons out of the list,
// change links, copies and the list's stored form.
#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/ImgList.h"
#include "tests/platform/vcl/images/ImagesTestSupport.h"

namespace {

// A 4 x 4 list of two images: opaque red with a fuchsia key pixel at (1, 1); half-transparent red.
std::unique_ptr<TImageList> MakeList() {
    auto list = std::make_unique<TImageList>(nullptr, 4, 4);
    // The alpha is 0 in every pixel, which counts as having no alpha, so the image is opaque but
    // for its key pixel.
    std::unique_ptr<TBitmap> masked(NewBitmap32(4, 4, kRed));
    SetPixel32(*masked, 1, 1, 0xFF00FF);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    EXPECT_EQ(list->AddMasked(masked.get(), clFuchsia), 0);
    std::unique_ptr<TBitmap> alpha(NewBitmap32(4, 4, 0x80000000u | kRed));
    EXPECT_EQ(list->Add(alpha.get(), nullptr), 1);
    return list;
}

TEST(ImgList, DrawsMaskedAndAlphaImagesEnabledAndGreyed) {
    auto list = MakeList();
    EXPECT_EQ(list->Count(), 2);
    std::unique_ptr<TBitmap> target(NewBitmap32(8, 8, kBlue));
    // The two images go side by side in the top half of the target, and their greyed forms go
    // below them from y = 4.
    list->Draw(target->Canvas(), 0, 0, 0);
    list->Draw(target->Canvas(), 4, 0, 1);
    EXPECT_EQ(Rgb(*target, 0, 0), kRed);
    EXPECT_EQ(Rgb(*target, 1, 1), kBlue);
    EXPECT_EQ(Rgb(*target, 4, 0), 0x80007Fu);

    // The last argument false draws the image disabled. Red becomes grey 76 (0x4C), and the key
    // pixel at (1, 5) still shows blue.
    list->Draw(target->Canvas(), 0, 4, 0, false);
    list->Draw(target->Canvas(), 4, 4, 1, false);
    EXPECT_EQ(Rgb(*target, 0, 4), 0x4C4C4Cu) << "red in greys";
    EXPECT_EQ(Rgb(*target, 1, 5), kBlue);
    // At alpha 128 the grey gives 76 x 128 / 255 = 38 (0x26) in each channel; blue adds the 127
    // kept from the target, 165 or 0xA5.
    EXPECT_EQ(Rgb(*target, 4, 4), 0x2626A5u) << "grey blended by the image's alpha";

    list->SetBkColor(clLime);
    list->Draw(target->Canvas(), 0, 0, 0);
    EXPECT_EQ(Rgb(*target, 1, 1), 0x00FF00u);
    list->Draw(target->Canvas(), 0, 0, 0, dsTransparent, itImage);
    list->SetBkColor(clNone);
    EXPECT_EQ(list->BkColor(), clNone);
}

TEST(ImgList, GetBitmapAndGetIconGiveTheImage) {
    auto list = MakeList();
    TBitmap bitmap;
    // The format is set first because Rgb reads 32-bit pixels; GetBitmap itself gives the bitmap
    // the size of the image.
    bitmap.SetPixelFormat(pf32bit);
    ASSERT_TRUE(list->GetBitmap(0, &bitmap));
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 4);
    EXPECT_EQ(Rgb(bitmap, 0, 0), kRed);
    // The list has images 0 and 1, so index 2 is refused by the return value and not by an
    // exception.
    EXPECT_FALSE(list->GetBitmap(2, &bitmap));

    TIcon icon;
    ASSERT_TRUE(list->GetIcon(1, &icon));
    EXPECT_EQ(icon.Width(), 4);
    std::unique_ptr<TBitmap> target(NewBitmap32(4, 4, kBlue));
    // Drawn over blue, the icon gives the same blend as the list does, so the alpha survives the
    // way out.
    DrawIconEx(target->Canvas()->Handle(), 0, 0, icon.Handle(), 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(Rgb(*target, 0, 0), 0x80007Fu);

    TImageList other(nullptr, 4, 4);
    EXPECT_EQ(other.AddIcon(&icon), 0);
    EXPECT_EQ(other.Count(), 1);
}

TEST(ImgList, ChangeLinksHearEveryChangeOnceAnUpdateCloses) {
    auto list = MakeList();
    int linkCalls = 0, eventCalls = 0;
    TObject* seen = nullptr;
    auto link = std::make_unique<TChangeLink>();
    link->OnChange = [&](TObject* sender) {
        ++linkCalls;
        seen = sender;
    };
    list->OnChange = [&](TObject*) { ++eventCalls; };
    // Registering also sets the link's Sender, which ties the two objects together until either
    // one is destroyed.
    list->RegisterChanges(link.get());
    EXPECT_EQ(link->Sender(), list.get());

    list->Delete(0);
    EXPECT_EQ(linkCalls, 1);
    EXPECT_EQ(eventCalls, 1);
    EXPECT_EQ(seen, list.get());
    // One image is left, so index 5 raises, and the link is not called for it.
    EXPECT_THROW(list->Delete(5), EInvalidOperation);

    // Adding two images and clearing them are two changes, but they are held back until EndUpdate
    // and reported as one call.
    list->BeginUpdate();
    std::unique_ptr<TBitmap> image(NewBitmap32(8, 4, kRed));
    list->Add(image.get(), nullptr);
    list->Clear();
    EXPECT_EQ(linkCalls, 1);
    list->EndUpdate();
    EXPECT_EQ(linkCalls, 2);

    list->SetWidth(8);
    EXPECT_EQ(linkCalls, 3);
    link.reset();  // unregisters itself
    list->Clear();
    EXPECT_EQ(linkCalls, 3);

    TChangeLink survivor;
    {
        // The list is destroyed before the link, which must then have no Sender left pointing at
        // it.
        TImageList shortLived(nullptr);
        shortLived.RegisterChanges(&survivor);
    }
    EXPECT_EQ(survivor.Sender(), nullptr) << "a freed list lets go of its links";
}

TEST(ImgList, AssignCopiesImagesAndSettings) {
    auto list = MakeList();
    list->SetBkColor(clLime);
    TImageList copy(nullptr);
    // The copy starts at the default size and takes over the source's size, images and background
    // colour.
    copy.Assign(list.get());
    EXPECT_EQ(copy.Width(), 4);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.BkColor(), clLime);
    list->Clear();
    EXPECT_EQ(copy.Count(), 2) << "the copy has its own images";
    // Assigning null empties the list.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}

TEST(ImgList, StoredFormReadsBackToTheSameImages) {
    auto list = MakeList();
    TMemoryStream stream;
    list->WriteData(&stream);
    // Writing leaves the position at the end, so it is set back before reading.
    stream.SetPosition(0);
    TImageList read(nullptr);
    // The stored form carries the image size too, since the list being read into was not given
    // one.
    read.ReadData(&stream);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Width(), 4);
    std::unique_ptr<TBitmap> target(NewBitmap32(8, 4, kBlue));
    read.Draw(target->Canvas(), 0, 0, 0);
    read.Draw(target->Canvas(), 4, 0, 1);
    EXPECT_EQ(Rgb(*target, 0, 0), kRed);
    // The key pixel and the half-transparent image check that the mask and the alpha are stored
    // along with the colours.
    EXPECT_EQ(Rgb(*target, 1, 1), kBlue);
    EXPECT_EQ(Rgb(*target, 4, 0), 0x80007Fu);

    TStringStream junk("not an image list");
    EXPECT_THROW(read.ReadData(&junk), EReadError);
}

}  // namespace
