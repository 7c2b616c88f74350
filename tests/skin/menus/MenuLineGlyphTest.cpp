// A menu-line item of a skinned form shows the image of its menu's image list before its caption.

#include <gtest/gtest.h>

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"

namespace formtest {
namespace {

constexpr COLORREF kGlyph = RGB(0, 200, 0);

// Two items on one menu line, "File" with image 0 and "Edit" with no index set, so the second
// serves as the control for the first.
TEST_F(FormSkinning, AMenuLineItemShowsItsImageListGlyph) {
    skin = std::make_unique<FormsSkin>();
    form.reset(new TForm(nullptr));
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    form->SetCaption("MMMM");
    auto* images = new TImageList(form.get());
    images->SetWidth(12);
    images->SetHeight(12);
    std::unique_ptr<TBitmap> glyph(new TBitmap());
    glyph->SetSize(12, 12);
    glyph->Canvas()->Brush()->SetColor(static_cast<TColor>(kGlyph));
    glyph->Canvas()->FillRect(TRect{0, 0, 12, 12});
    // The glyph has the list's own size of 12 x 12 and no mask, so its whole square should appear
    // in kGlyph.
    images->Add(glyph.get(), nullptr);
    auto* menu = new TMainMenu(form.get());
    menu->SetImages(images);
    auto* file = new TMenuItem(form.get());
    file->SetCaption("File");
    file->SetImageIndex(0);
    auto* edit = new TMenuItem(form.get());
    edit->SetCaption("Edit");
    menu->Items()->Add(file);
    menu->Items()->Add(edit);
    form->SetMenu(menu);
    provider = new TvSkinProvider(form.get());
    provider->SetShowAppIcon(false);
    form->Show();
    testing_support::pumpMessages();
    // The pixel checks below mean something only if the provider has taken over the menu line, so
    // the test stops here otherwise.
    ASSERT_TRUE(provider->MenuLineSkinned());

    RECT withImage{}, without{};
    GetMenuItemRect(hwnd(), menu->Handle(), 0, &withImage);
    GetMenuItemRect(hwnd(), menu->Handle(), 1, &without);
    // In a lower item the image would not fit and the centred top would fall outside the item.
    ASSERT_GE(withImage.Bottom - withImage.Top, 12);
    // The image at left 3, centred: top = (item height - 12) div 2.
    const int top = withImage.Top + (withImage.Bottom - withImage.Top - 12) / 2;
    // The image covers columns 3 to 14 and rows top to top + 11. Its first and last pixels are
    // checked here, then columns 2 and 15 just outside, which pins both position and width. An
    // item 19 high would give top = (19 - 12) / 2 = 3.
    EXPECT_EQ(screenPixel(POINT{withImage.Left + 3, top}), kGlyph);
    EXPECT_EQ(screenPixel(POINT{withImage.Left + 14, top + 11}), kGlyph);
    EXPECT_NE(screenPixel(POINT{withImage.Left + 2, top}), kGlyph);
    EXPECT_NE(screenPixel(POINT{withImage.Left + 15, top}), kGlyph);
    // An item without an image index shows none.
    int green = 0;
    for (COLORREF c : testing_support::captureScreen(without))
        if (c == kGlyph) ++green;
    EXPECT_EQ(green, 0);
}

}  // namespace
}  // namespace formtest
