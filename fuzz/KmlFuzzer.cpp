// The KML document built from vessel data of any content: the input sets the build's mode and
// switches, the station's name, position and the request's host, and up to four vessel records,
// every number of which is taken as it stands; the vessels' texts are 6-bit AIS text as the
// decoder gives it, or any bytes when the input says so. The document must be well-formed XML,
// and its KMZ a zip archive that zlib reads back to the same document.
//
// Input: a byte of switches (bit 0 file mode, 1 vessel names, 2 station position known, 3 KMZ,
// 4 vessel texts as raw bytes), the station's latitude and longitude (4 bytes each), the station's
// name and the host (a length byte, then that many bytes, at most 63 and 31), a vessel count
// (0-4), then the vessels' fields in the order of TVessel; missing bytes read as 0.

#include "fuzz/InputReader.h"
#include "fuzz/StationSupport.h"
#include "fuzz/XmlCheck.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <zlib.h>

namespace {

using fuzz::fault;
using fuzz::InputReader;


// Fills a text field of a vessel record: characters of the AIS 6-bit alphabet ("@" to "_", then
// " " to "?"), or the bytes as they come.
template <std::size_t N>
void fillText(char (&field)[N], InputReader& input, bool raw) {
    for (std::size_t i = 0; i + 1 < N; ++i) {
        const std::uint8_t b = input.byte();
        const std::uint8_t sixBits = b & 0x3F;
        field[i] = static_cast<char>(raw ? b : sixBits < 32 ? sixBits + 64 : sixBits);
    }
    field[N - 1] = '\0';
}

TVessel vesselOf(InputReader& input, bool rawTexts) {
    TVessel vessel;
    vessel.lastSeen = input.number<std::time_t>();
    vessel.mmsi = input.number<std::uint32_t>();
    vessel.navigationStatus = input.byte();
    vessel.rateOfTurn = input.number<std::int8_t>();
    vessel.speedOverGround = input.number<std::uint32_t>();
    vessel.positionAccuracy = input.byte();
    vessel.longitude = input.number<std::int32_t>();
    vessel.latitude = input.number<std::int32_t>();
    vessel.courseOverGround = input.number<std::uint32_t>();
    vessel.trueHeading = input.number<std::uint32_t>();
    vessel.imo = input.number<std::uint32_t>();
    fillText(vessel.callSign, input, rawTexts);
    fillText(vessel.name, input, rawTexts);
    vessel.shipType = input.byte();
    vessel.toBow = input.number<std::uint32_t>();
    vessel.toStern = input.number<std::uint32_t>();
    vessel.toPort = input.number<std::uint32_t>();
    vessel.toStarboard = input.number<std::uint32_t>();
    vessel.eta = input.number<std::uint32_t>();
    vessel.draught = input.byte();
    fillText(vessel.destination, input, rawTexts);
    vessel.distance = input.number<double>();
    vessel.bearing = input.number<std::uint16_t>();
    return vessel;
}


std::uint32_t little(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The content of the single entry `name` of a zip archive, read through its central directory and
// inflated by zlib; empty with `problem` set when the archive cannot be read so.
std::string unzipSingleEntry(const std::string& archive, const std::string& name, std::string& problem) {
    auto refuse = [&problem](std::string why) {
        problem = std::move(why);
        return std::string();
    };
    constexpr std::size_t endRecordSize = 22;
    if (archive.size() < endRecordSize || little(archive, archive.size() - endRecordSize, 4) != 0x06054b50)
        return refuse("no end record");
    const std::size_t end = archive.size() - endRecordSize;
    if (little(archive, end + 10, 2) != 1)
        return refuse("not one entry");
    const std::size_t central = little(archive, end + 16, 4);
    if (central + 46 > end || little(archive, central, 4) != 0x02014b50)
        return refuse("no central header");
    const std::uint32_t method = little(archive, central + 10, 2);
    const std::uint32_t crc = little(archive, central + 16, 4);
    const std::size_t packedSize = little(archive, central + 20, 4);
    const std::size_t size = little(archive, central + 24, 4);
    const std::size_t nameLength = little(archive, central + 28, 2);
    const std::size_t local = little(archive, central + 42, 4);
    if (archive.compare(central + 46, nameLength, name) != 0)
        return refuse("entry of another name");
    if (local + 30 > central || little(archive, local, 4) != 0x04034b50)
        return refuse("no local header");
    const std::size_t data = local + 30 + little(archive, local + 26, 2) + little(archive, local + 28, 2);
    if (data > central || packedSize > central - data)
        return refuse("entry data beyond the central directory");
    std::string content(size, '\0');
    if (method == 0) {
        if (packedSize != size)
            return refuse("stored entry of two sizes");
        content = archive.substr(data, size);
    } else if (method == 8) {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return refuse("inflateInit2 failed");
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data() + data));
        stream.avail_in = static_cast<uInt>(packedSize);
        stream.next_out = reinterpret_cast<Bytef*>(content.data());
        stream.avail_out = static_cast<uInt>(content.size());
        const int result = inflate(&stream, Z_FINISH);
        const std::size_t produced = stream.total_out;
        inflateEnd(&stream);
        if (result != Z_STREAM_END || produced != size)
            return refuse("entry does not inflate to its size (" + std::to_string(result) + ")");
    } else {
        return refuse("unknown method " + std::to_string(method));
    }
    if (crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())) != crc)
        return refuse("CRC does not match");
    return content;
}

// With QUAYMOR_KML_DOCUMENTS naming a folder, every document built is written there as <n>.kml,
// so that check_xml_check.py can judge the documents with libxml2 as well.
void keepDocument(const std::string& document) {
    static const char* const folder = std::getenv("QUAYMOR_KML_DOCUMENTS");
    static unsigned kept = 0;
    if (folder && *folder)
        std::ofstream(std::string(folder) + "/" + std::to_string(kept++) + ".kml", std::ios::binary) << document;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every document here packs into far less; a smaller archive buffer is quicker to make.
    fuzz::openStation().window().kmzCapacity = 1 << 20;
    fuzz::closeStationAtExitAfter(std::string_view("\x0F\0\0\0\0\0\0\0\0\4Quay\0\1", 14));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader input(data, size);
    TfrmMain& window = fuzz::station().window();
    const std::uint8_t switches = input.byte();
    const bool fileMode = switches & 1;
    window.vesselNames = switches & 2;
    window.stationPositionKnown = switches & 4;
    const bool kmz = switches & 8;
    const bool rawTexts = switches & 16;
    window.useKmz = false;
    window.stationLatitude = input.number<std::int32_t>();
    window.stationLongitude = input.number<std::int32_t>();
    // As the settings load and the request handler pass them on.
    window.siteName = xmlEscape(input.bytes(63));
    const std::string host = xmlEscape(input.bytes(31));
    {
        std::lock_guard lock(window.vessels.mutex());
        TVesselsList& vessels = window.vessels.vessels();
        vessels.clear();
        for (int count = input.byte() % 5; count > 0; --count)
            vessels.push_back(vesselOf(input, rawTexts));
    }

    TKmlBuilderLock builder(window.kmlBuilderMutex);
    window.buildKml(fileMode, host);
    const std::string document(window.kmlStream.str());
    keepDocument(document);
    if (const std::string problem = fuzz::xmlProblem(document); !problem.empty())
        fault("The document is not well-formed: " + problem);
    if (kmz) {
        if (!window.packKmz())
            fault("The document was not packed");
        std::string problem;
        const std::string unpacked = unzipSingleEntry(std::string(window.kmlStream.str()), kmzEntryName, problem);
        if (!problem.empty())
            fault("The KMZ cannot be read: " + problem);
        if (unpacked != document)
            fault("The KMZ holds another document");
    }
    fuzz::forgetShownMessages();
    return 0;
}
