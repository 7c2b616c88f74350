// A JPEG file read by the class library's JPEG picture and decoded into its bitmap, which is
// then drawn. Every input stays a plain JPEG file: the decoding settings that the picture offers
// (grey, 8-bit with a palette, a smaller scale, speed over quality) are chosen by the input's
// length.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ImageSupport.h"
#include "platform/vcl/Jpeg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareWindowSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream;
    fuzz::fillStream(stream, data, size);
    TJPEGImage picture;
    picture.SetGrayscale(size % 2 == 1);
    picture.SetPixelFormat(size / 2 % 2 == 1 ? jf8Bit : jf24Bit);
    picture.SetScale(static_cast<TJPEGScale>(size / 4 % 4));
    picture.SetPerformance(size / 16 % 2 == 1 ? jpBestSpeed : jpBestQuality);
    try {
        picture.LoadFromStream(&stream);
        static_cast<void>(picture.Width());
        static_cast<void>(picture.Height());
        picture.DIBNeeded();
    } catch (const Exception&) {
        return 0;
    }
    fuzz::drawPicture(picture);
    return 0;
}
