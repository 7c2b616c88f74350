#include "skin/graphics/vnAlphaImageList.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "skin/graphics/vnPNG.h"

namespace {

constexpr std::uint8_t kIcoMagic[2] = {0x00, 0x00};

std::uint32_t* row(TBitmap* b, int y) { return static_cast<std::uint32_t*>(b->ScanLine(y)); }

}  // namespace

bool HaveMagic(const String& fileName, const std::uint8_t* signature, int size) {
    if (!signature || !FileExists(fileName)) return false;
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    const int n = std::clamp(size, 0, 8);
    if (file.Size() <= n) return false;
    std::uint8_t head[8] = {};
    if (file.Read(head, n) != n) return false;
    return std::memcmp(head, signature, static_cast<std::size_t>(n)) == 0;
}

bool GetImageFormat(const String& fileName, TvImageFormat& format) {
    if (HaveMagic(fileName, PNGMagic, 8)) {
        format = ifPNG;
        return true;
    }
    String extension = LowerCase(ExtractFileExt(fileName));
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    if (HaveMagic(fileName, kIcoMagic, 2) && extension == "ico") {
        format = ifICO;
        return true;
    }
    return false;
}

void FillEmptyAlpha(TBitmap* bitmap) {
    if (!bitmap || bitmap->Empty()) return;
    const int w = bitmap->Width(), h = bitmap->Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (row(bitmap, y)[x] > 0x00FFFFFFu) return;
    const std::uint32_t key = row(bitmap, h - 1)[0];
    for (int y = 0; y < h; ++y) {
        std::uint32_t* line = row(bitmap, y);
        for (int x = 0; x < w; ++x)
            if (line[x] != key) line[x] |= 0xFF000000u;
    }
}
