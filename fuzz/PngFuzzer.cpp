// A PNG file read by the skinning library's PNG picture: its header first, as the file dialogs
// and image lists ask, then the whole picture, which is then drawn (with its mirrored copy too).
// Mutations seldom keep a chunk's CRC right, and a wrong CRC stops the reader at once: an input
// of even length has the CRC of every chunk mended before it is read, one of odd length is read
// as it stands.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ImageSupport.h"
#include "skin/graphics/vnPNG.h"

#include <vector>
#include <zlib.h>

namespace {

constexpr std::size_t signatureSize = 8;

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Each chunk that lies whole within the data gets the CRC of its type and data.
std::vector<std::uint8_t> withChunkCrcsMended(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t at = signatureSize;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = bigEndian32(&bytes[at]);
        if (length > bytes.size() - at - 12)
            break;
        const uLong crc = crc32(0, &bytes[at + 4], static_cast<uInt>(length + 4));
        std::uint8_t* stored = &bytes[at + 8 + length];
        for (int i = 0; i < 4; ++i)
            stored[i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareWindowSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> mended = size % 2 == 0 ? withChunkCrcsMended(data, size)
                                                           : std::vector<std::uint8_t>(data, data + size);
    TMemoryStream stream;
    fuzz::fillStream(stream, mended.data(), mended.size());
    TPNGGraphic picture;
    if (!picture.CanLoad(&stream))
        return 0;
    try {
        static_cast<void>(picture.ReadImageProperties(&stream, 0));
        stream.SetPosition(0);
        picture.LoadFromStream(&stream);
    } catch (const Exception&) {
        // A picture that cannot be read raises the host's errors; what was decoded so far stays.
    }
    fuzz::drawPicture(picture);
    picture.Reflected = true;
    try {
        fuzz::drawPicture(picture);
    } catch (const EOutOfMemory&) {
        // Reflected, a picture is drawn through a bitmap half as high again as itself: for one
        // near the tallest bitmap there is, the window system refuses it, as it refuses any
        // bitmap it cannot make.
    }
    return 0;
}
