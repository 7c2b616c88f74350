// The class library's bitmaps read from the program's resources.
#include <gtest/gtest.h>

#include "platform/vcl/Graphics.h"
#include "platform/win/Resources.h"

namespace {

TEST(BitmapResource, LogoLoadsAs32BitsWithItsAlpha) {
    TBitmap logo;
    logo.LoadFromResourceName(HInstance, "QuaymorLogo");
    EXPECT_EQ(logo.Width(), 45);
    EXPECT_EQ(logo.Height(), 45);
    EXPECT_EQ(logo.PixelFormat(), pf32bit);
    // The top byte of a pixel is its alpha: 0 in the clear corner, 255 at column 22 of row 30.
    EXPECT_EQ(static_cast<std::uint32_t*>(logo.ScanLine(0))[0] >> 24, 0u);
    EXPECT_EQ(static_cast<std::uint32_t*>(logo.ScanLine(30))[22] >> 24, 255u);
    // The lookup goes by type as well as name, and a missing numeric id raises the same exception.
    EXPECT_THROW(logo.LoadFromResourceName(HInstance, "QUAYMORTEST"), EResNotFound) << "not a bitmap resource";
    EXPECT_THROW(logo.LoadFromResourceID(HInstance, 999), EResNotFound);
}

}  // namespace
