// A BMP file read by the class library's bitmap, or an ICO file (as image lists store their
// items) read by its icon: the two kinds are told apart by their first bytes, as the readers
// themselves do. The picture is then drawn.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ImageSupport.h"

namespace {

bool startsWithBitmapMagic(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

template <class Picture>
void readAndDraw(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream;
    fuzz::fillStream(stream, data, size);
    Picture picture;
    try {
        picture.LoadFromStream(&stream);
    } catch (const Exception&) {
        return;
    }
    fuzz::drawPicture(picture);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareWindowSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (startsWithBitmapMagic(data, size))
        readAndDraw<TBitmap>(data, size);
    else
        readAndDraw<TIcon>(data, size);
    return 0;
}
