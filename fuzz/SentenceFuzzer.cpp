// Received text on the road of a sentence, as the UDP input's thread drives it: each datagram is
// appended to the input's line buffer, cut into lines and every line checked, assembled with its
// other fragments, decoded, filtered for duplicates, applied to the vessel list, forwarded and
// shown in the monitor. The input holds several datagrams, parted by a byte 0xFF (which no
// sentence holds); a second of the station's clock passes between two datagrams.

#include "fuzz/StationSupport.h"

#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::openStation();
    fuzz::closeStationAtExitAfter("!AIVDM,1,1,,A,13`l7@0P1sP4Tv0ON:@3Q2lt,0*38\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Station& station = fuzz::station();
    station.startAfresh();
    TfrmMain& window = station.window();
    std::size_t start = 0;
    for (;;) {
        std::size_t stop = start;
        while (stop < size && data[stop] != 0xFF)
            ++stop;
        const TIdBytes datagram(data + start, data + stop);
        try {
            window.udpServerRead(nullptr, datagram, nullptr);
        } catch (const std::exception&) {
            // The UDP library drops what the road raises; the next datagram goes on.
        }
        station.advanceSeconds(1);
        if (stop == size)
            break;
        start = stop + 1;
    }
    fuzz::forgetShownMessages();
    return 0;
}
