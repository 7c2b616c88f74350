// A skinned form shown for real on a private X server: the display, read back with xwd, shows the
// skin's frame and close button where the form image has them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/engine/Probe.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/MessagePump.h"
#include "tests/support/X11Fixture.h"

namespace {

using namespace testskin;

// The root window as xwd writes it (a ZPixmap of 32-bit pixels after a big-endian header of 25
// numbers, the window name and the colour map); an empty picture when xwd fails.
class XwdPicture {
public:
    XwdPicture(const std::string& display, const std::filesystem::path& file) {
        const std::string command = "xwd -root -silent -display " + display + " -out " + file.string();
        if (std::system(command.c_str()) != 0) return;
        std::ifstream in(file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes_.size() < 100) return;
        const std::uint32_t headerSize = field(0), bitsPerPixel = field(11), colours = field(19);
        width_ = static_cast<int>(field(4));
        height_ = static_cast<int>(field(5));
        lsbFirst_ = field(7) == 0;
        bytesPerLine_ = field(12);
        data_ = headerSize + colours * 12;
        if (bitsPerPixel != 32 || data_ + static_cast<std::size_t>(height_) * bytesPerLine_ > bytes_.size()) width_ = 0;
    }
    // The pixel as a COLORREF; CLR_INVALID outside the picture.
    COLORREF at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
        const std::size_t offset = data_ + static_cast<std::size_t>(y) * bytesPerLine_ + static_cast<std::size_t>(x) * 4;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t byte = static_cast<unsigned char>(bytes_[offset + static_cast<std::size_t>(i)]);
            value |= lsbFirst_ ? byte << (8 * i) : byte << (8 * (3 - i));
        }
        return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    }

private:
    std::uint32_t field(int index) const {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(index * 4 + i)]);
        return value;
    }
    std::vector<char> bytes_;
    int width_ = 0, height_ = 0;
    bool lsbFirst_ = true;
    std::uint32_t bytesPerLine_ = 0;
    std::size_t data_ = 0;
};

COLORREF colorRef(std::uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

class FormSkinningX11 : public testing_support::X11Fixture {};

TEST_F(FormSkinningX11, TheDisplayShowsTheSkinnedFrameAndCloseButton) {
    FrameSkin skin;
    Owned<TForm> form{new TForm(nullptr)};
    form->SetBounds(100, 100, 300, 200);
    auto* provider = new TvSkinProvider(form.get());
    provider->SetShowAppIcon(false);
    form->Show();
    testing_support::pumpMessages();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "quaymor_skin_forms.xwd";
    // Bottom-left border pixel (1, 197): frame pixel (1, 17) of the active border; close button
    // at (280, 4): its pixel (1, 1) at (281, 5).
    const COLORREF border = colorRef(borderPixel(1, 1, 17));
    const COLORREF close = colorRef(buttonPixel(CloseButton, 0, 1, 1));
    COLORREF shownBorder = CLR_INVALID, shownClose = CLR_INVALID;
    loopUntil([&] {
        const XwdPicture picture(serverName(), file);
        shownBorder = picture.at(100 + 1, 100 + 197);
        shownClose = picture.at(100 + 281, 100 + 5);
        return shownBorder == border && shownClose == close;
    });
    std::filesystem::remove(file);
    EXPECT_EQ(shownBorder, border);
    EXPECT_EQ(shownClose, close);
}

}  // namespace
