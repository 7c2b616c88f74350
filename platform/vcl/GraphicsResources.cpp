// Bitmaps read from the program's resources: an RT_BITMAP resource is a BMP file without its
// 14-byte file header, which is put back so that the ordinary BMP reader takes it.
#include <cstring>

#include "platform/vcl/Graphics.h"
#include "platform/win/Resources.h"

namespace {

void loadBitmapResource(TBitmap& bitmap, TResourceStream& resource) {
    const auto size = static_cast<std::uint32_t>(resource.Size());
    const auto* dib = static_cast<const BYTE*>(resource.Memory());
    std::uint32_t headerSize = 0, colors = 0;
    std::uint16_t bits = 0;
    if (size >= 40) {
        std::memcpy(&headerSize, dib, 4);
        std::memcpy(&bits, dib + 14, 2);
        std::memcpy(&colors, dib + 32, 4);
    }
    if (bits <= 8 && !colors) colors = 1u << bits;
    const std::uint32_t offset = 14 + headerSize + 4 * (bits <= 8 ? colors : 0);
    TMemoryStream file;
    const std::uint8_t signature[2] = {'B', 'M'};
    const std::uint32_t fileSize = 14 + size, reserved = 0;
    file.WriteBuffer(signature, 2);
    file.WriteBuffer(&fileSize, 4);
    file.WriteBuffer(&reserved, 4);
    file.WriteBuffer(&offset, 4);
    file.WriteBuffer(dib, static_cast<std::int32_t>(size));
    file.SetPosition(0);
    bitmap.LoadFromStream(&file);
}

}  // namespace

void TBitmap::LoadFromResourceName(HINSTANCE instance, const String& name) {
    TResourceStream resource(instance, name, RT_BITMAP);
    loadBitmapResource(*this, resource);
}

void TBitmap::LoadFromResourceID(HINSTANCE instance, int id) {
    TResourceStream resource(instance, id, RT_BITMAP);
    loadBitmapResource(*this, resource);
}
