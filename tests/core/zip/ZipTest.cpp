/*
 * Tests the in-memory zip writer by packing entries and comparing the result with hand-computed
 * header offsets, with zlib's own CRC and inflate, and with what unzip and Python's zipfile make
 * of it. The fixture pins the clock to one moment and gives a test its own temporary folder. Most
 * tests go through pack, which creates, fills, finishes and closes an archive, and then read,
 * which stores the bytes on disk, runs both tools and parses what they print. The rest call the
 * zip functions directly to check result codes, buffer ownership and the order of adding, getting
 * the memory and closing.
 */
#include "core/zip.h"

#include "Samples.h"
#include "platform/rtl/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

using samples::Bytes;

namespace {

namespace fs = std::filesystem;

// Default limit that pack gives the writer. One test passes a larger limit because its archive
// outgrows this one.
constexpr std::uint32_t kKmzCapacity = 10000000;
// The fixed offsets below depend on this name being 22 characters: 30 + 22 + 17 = 69 bytes up to
// the data and 46 + 22 + 9 = 77 bytes of central header. It has no space either, since read splits
// the Python output at whitespace.
constexpr const char* kKmzEntryName = "aisQuaymorSnapshot.kml";
// 2026-03-04 05:06:09 UTC: an odd second, which the DOS time rounds down.
constexpr std::int64_t kPackingTime = 1772600769;

// Zip fields are little-endian. at() throws when the offset lies past the end, so a truncated
// archive fails the test instead of reading stray memory.
std::uint16_t u16(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

// Low half first, so the bytes 50 4B 03 04 give 0x4B50 | 0x0403 << 16 = 0x04034B50. The upper half
// is widened to unsigned before the shift, which keeps a set top bit out of a signed int.
std::uint32_t u32(const Bytes& bytes, std::size_t offset) {
    return u16(bytes, offset) | std::uint32_t(u16(bytes, offset + 2)) << 16;
}

// Unlike u16, this does no range check: the caller must know that offset + length lies within
// bytes, which the tests establish by asserting the archive's size first.
std::string text(const Bytes& bytes, std::size_t offset, std::size_t length) {
    return std::string(bytes.begin() + offset, bytes.begin() + offset + length);
}

// A file that cannot be opened gives an empty string, so a missing tool output shows up as absent
// text or entries rather than as an exception.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads every entry with Python's zipfile (which checks each CRC), writes their data beside the
// archive and prints their fields; also prints the local time of the packing moment as DOS
// date/time, for comparison.
constexpr const char* kReaderScript = R"(import sys, time, zipfile
archive, folder, moment = sys.argv[1], sys.argv[2], int(sys.argv[3])
with zipfile.ZipFile(archive) as zf:
    print('testzip', zf.testzip())
    for i, info in enumerate(zf.infolist()):
        with open('%s/entry%d' % (folder, i), 'wb') as out:
            out.write(zf.read(info))
        print('entry', info.filename, info.compress_type, info.flag_bits, info.CRC, info.file_size,
              info.compress_size, info.create_version, info.create_system, info.extract_version,
              info.external_attr, info.header_offset, '%d-%d-%d-%d-%d-%d' % info.date_time,
              info.extra.hex())
t = time.localtime(moment)
print('local', '%d-%d-%d-%d-%d-%d' % (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2))
)";

// One "entry" line of the reader script plus the unpacked data. The -1 defaults cannot be mistaken
// for values read from an archive. extraHex is printed last, so an entry without an extra field
// leaves it empty and shifts no other field.
struct TEntryFields {
    std::string name;
    int method = -1, flags = -1;
    std::uint32_t crc = 0, size = 0, compressedSize = 0;
    int createVersion = -1, createSystem = -1, extractVersion = -1;
    std::uint32_t externalAttributes = 0, headerOffset = 0;
    std::string dateTime, extraHex;
    Bytes data;
};

// ok and unzipOk are the exit states of the Python script and of unzip. When ok is false the
// entries may be partial, so tests assert it before they index into them.
struct TReading {
    bool ok = false;
    std::string testzip;
    std::vector<TEntryFields> entries;
    std::string localPackingTime;
    std::string unzipOutput;
    bool unzipOk = false;
};

// The name is also the suite name of the tests below. The clock and the folder belong to the
// fixture object, so tests share no files or time settings.
class ZipWriter : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected timestamps are compared with kPackingTime, so the clock has to be set
        // before an entry is added.
        clock_->setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(kPackingTime)));
        // The random number and the test name keep test processes running side by side from
        // overwriting each other's archive and output files.
        folder_ = fs::temp_directory_path() /
                  ("quaymor-zip-" + std::to_string(std::random_device{}()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // With an error code, a failed removal is ignored; the overload without one would throw
        // out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Packs entries into a KMZ-sized archive and returns its bytes (empty on any failure).
    Bytes pack(const std::vector<std::pair<std::string, Bytes>>& entries,
               std::uint32_t capacity = kKmzCapacity) {
        // A null buffer makes the writer use memory of its own, up to capacity. The last argument
        // stays null, as a string there is refused with zipBadArgument.
        HZIP zip = zip_create_in_memory(nullptr, capacity, nullptr);
        EXPECT_NE(zip, nullptr);
        // EXPECT_NE does not stop the function, so the null handle has to be turned away here
        // before it is used.
        if (zip == nullptr) return {};
        for (const auto& [name, data] : entries)
            EXPECT_EQ(zip_add_from_memory(zip, name.c_str(), data.data(),
                                          static_cast<std::uint32_t>(data.size())),
                      zipOk)
                << name;
        void* bytes = nullptr;
        std::uint32_t length = 0;
        EXPECT_EQ(zip_get_memory(zip, &bytes, &length), zipOk);
        // The bytes are copied while the handle is still open, so the returned archive does not
        // depend on what zip_close does with the writer's memory.
        Bytes archive;
        if (bytes) archive.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + length);
        EXPECT_EQ(zip_close(zip), zipOk);
        return archive;
    }

    // Reads the archive with unzip -t and with Python's zipfile.
    TReading read(const Bytes& archive) {
        TReading reading;
        const fs::path archivePath = folder_ / "archive.kmz";
        // The stream is a temporary, destroyed at the end of the statement. That flushes and
        // closes the file before the tools open it, which a named stream would not do until the
        // function returns.
        std::ofstream(archivePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
        std::ofstream(folder_ / "reader.py") << kReaderScript;

        const fs::path unzipOut = folder_ / "unzip.txt";
        // std::system gives 0 when the command succeeds. Error output goes into the same file as
        // normal output, so a failing test can show the tool's complaint. The single quotes hold
        // as long as the paths contain no quote themselves.
        reading.unzipOk = std::system(("unzip -t '" + archivePath.string() + "' > '" +
                                       unzipOut.string() + "' 2>&1").c_str()) == 0;
        reading.unzipOutput = readFile(unzipOut);

        const fs::path pythonOut = folder_ / "python.txt";
        // The script's arguments are the archive, the folder for the unpacked entries and the
        // packing moment; their order must match sys.argv in the script.
        reading.ok = std::system(("/usr/bin/python3 '" + (folder_ / "reader.py").string() + "' '" +
                                  archivePath.string() + "' '" + folder_.string() + "' " +
                                  std::to_string(kPackingTime) + " > '" + pythonOut.string() +
                                  "' 2>&1").c_str()) == 0;
        std::istringstream lines(readFile(pythonOut));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string kind;
            // The first word tells the kinds of line apart. Python's error output lands in the
            // same file, and a traceback line matches none of the kinds and is reported as a
            // failure.
            fields >> kind;
            if (kind == "testzip") {
                fields >> reading.testzip;
            } else if (kind == "local") {
                fields >> reading.localPackingTime;
            } else if (kind == "entry") {
                TEntryFields e;
                // Same order as in the script's print call: a field added or moved there has to be
                // added or moved here. A name containing a space would push the fields after it
                // out of place.
                fields >> e.name >> e.method >> e.flags >> e.crc >> e.size >> e.compressedSize >>
                    e.createVersion >> e.createSystem >> e.extractVersion >> e.externalAttributes >>
                    e.headerOffset >> e.dateTime >> e.extraHex;
                // The script numbers its files from 0 in directory order. The current size of
                // entries is that number only until the push_back below, so the file must be read
                // first.
                const std::string data =
                    readFile(folder_ / ("entry" + std::to_string(reading.entries.size())));
                e.data.assign(data.begin(), data.end());
                reading.entries.push_back(e);
            } else {
                ADD_FAILURE() << "python: " << line;
            }
        }
        return reading;
    }

    // A member rather than a local of SetUp, so that it is still in force while the test body
    // packs its entries.
    rtl::ScopedVirtualClock clock_;
    fs::path folder_;
};

// Spells a value as Python's hex() shows its bytes in an archive: 0x12345678 becomes "78563412".
// The array holds eight digits and the terminating zero.
std::string hexLittleEndian(std::uint32_t value) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", value & 0xFF, value >> 8 & 0xFF,
                  value >> 16 & 0xFF, value >> 24);
    return hex;
}

} // namespace

// Three bytes gain nothing from packing, yet the entry is still expected as method 8 (deflate):
// its small size does not make the writer store it.
TEST_F(ZipWriter, KmzOfAShortDocumentIsReadByStandardTools) {
    const Bytes kml = {'a', 'b', 'c'};
    const Bytes archive = pack({{kKmzEntryName, kml}});
    const TReading reading = read(archive);
    EXPECT_TRUE(reading.unzipOk) << reading.unzipOutput;
    EXPECT_NE(reading.unzipOutput.find("No errors detected"), std::string::npos) << reading.unzipOutput;
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.testzip, "None");
    ASSERT_EQ(reading.entries.size(), 1u);
    const TEntryFields& entry = reading.entries[0];
    EXPECT_EQ(entry.name, kKmzEntryName);
    EXPECT_EQ(entry.method, 8);
    EXPECT_EQ(entry.flags, 2);
    EXPECT_EQ(entry.size, 3u);
    EXPECT_EQ(entry.data, kml);
}

// Checks the raw bytes by offset first and then the same archive through the readers, so a mistake
// in an offset here and a mistake in the writer can be told apart.
TEST_F(ZipWriter, KmzHeadersCarryTheFieldsOfTheFormat) {
    const Bytes kml = samples::kmlLikeText(200 * 1024);
    const Bytes archive = pack({{kKmzEntryName, kml}});
    // Computed by zlib straight from the document, independently of the value the writer puts into
    // the headers.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, kml.data(), static_cast<uInt>(kml.size())));
    const std::size_t nameLength = std::string(kKmzEntryName).size();

    // Local header, name and extra: 69 bytes; then the data; central header 77; end record 22.
    ASSERT_GT(archive.size(), 69u + 77u + 22u);
    // The size is taken from the archive itself, then proved by the total length on the next line.
    // The positions of the data, the central header and the end record all follow from it.
    const std::uint32_t compressedSize = u32(archive, 18);
    ASSERT_EQ(archive.size(), 69u + compressedSize + 77u + 22u);
    EXPECT_EQ(u32(archive, 0), 0x04034B50u);
    EXPECT_EQ(u16(archive, 4), 20);
    // The flag value 2 leaves bit 3 clear, so the CRC and sizes stand in the local header and no
    // descriptor follows the data.
    EXPECT_EQ(u16(archive, 6), 2);
    EXPECT_EQ(u16(archive, 8), 8);
    EXPECT_EQ(u32(archive, 14), crc);
    EXPECT_EQ(u32(archive, 22), kml.size());
    EXPECT_EQ(u16(archive, 26), nameLength);
    // The extra field is a 2-byte tag, a 2-byte length and 13 bytes of content: one byte of flags
    // and three 4-byte times. That makes 4 + 1 + 12 = 17.
    EXPECT_EQ(u16(archive, 28), 17);
    EXPECT_EQ(text(archive, 30, nameLength), kKmzEntryName);
    const std::size_t localExtra = 30 + nameLength;
    EXPECT_EQ(text(archive, localExtra, 2), "UT");
    EXPECT_EQ(u16(archive, localExtra + 2), 13);
    // Three bits set, one for each of the three times that follow; the loop expects all of them to
    // be the packing time.
    EXPECT_EQ(archive[localExtra + 4], 7);
    for (int field = 0; field < 3; ++field)
        EXPECT_EQ(u32(archive, localExtra + 5 + 4 * field), std::uint32_t(kPackingTime));

    bool complete = false;
    const Bytes data(archive.begin() + 69, archive.begin() + 69 + compressedSize);
    EXPECT_TRUE(samples::inflateRaw(data, complete) == kml);
    EXPECT_TRUE(complete);

    const std::size_t central = 69 + compressedSize;
    EXPECT_EQ(u32(archive, central), 0x02014B50u);
    // Two fields read as one: the low byte 0x17 is the version and the high byte 0x0B the system,
    // which Python reports separately as create_version and create_system further down.
    EXPECT_EQ(u16(archive, central + 4), 0x0B17);
    EXPECT_EQ(u16(archive, central + 6), 20);
    EXPECT_EQ(u16(archive, central + 8), 2);
    EXPECT_EQ(u16(archive, central + 10), 8);
    EXPECT_EQ(u16(archive, central + 12), u16(archive, 10)) << "same DOS time";
    EXPECT_EQ(u16(archive, central + 14), u16(archive, 12)) << "same DOS date";
    EXPECT_EQ(u32(archive, central + 16), crc);
    EXPECT_EQ(u32(archive, central + 20), compressedSize);
    EXPECT_EQ(u32(archive, central + 24), kml.size());
    // The central copy of the extra field carries a single time: 4 + 1 + 4 = 9 bytes. Its flag
    // byte is still 7, as it describes the times in the local header.
    EXPECT_EQ(u16(archive, central + 30), 9);
    EXPECT_EQ(u16(archive, central + 32), 0);
    EXPECT_EQ(u16(archive, central + 36), 0);
    EXPECT_EQ(u32(archive, central + 38), 0x80000000u);
    EXPECT_EQ(u32(archive, central + 42), 0u);
    const std::size_t centralExtra = central + 46 + nameLength;
    EXPECT_EQ(text(archive, centralExtra, 2), "UT");
    EXPECT_EQ(u16(archive, centralExtra + 2), 5);
    EXPECT_EQ(archive[centralExtra + 4], 7);
    EXPECT_EQ(u32(archive, centralExtra + 5), std::uint32_t(kPackingTime));

    const std::size_t end = central + 77;
    EXPECT_EQ(u32(archive, end), 0x06054B50u);
    EXPECT_EQ(u16(archive, end + 8), 1);
    EXPECT_EQ(u16(archive, end + 10), 1);
    // Size and position of the central directory. Readers start from these two fields, so they
    // must agree with where the header was really found.
    EXPECT_EQ(u32(archive, end + 12), 77u);
    EXPECT_EQ(u32(archive, end + 16), central);
    EXPECT_EQ(u16(archive, end + 20), 0);

    const TReading reading = read(archive);
    EXPECT_TRUE(reading.unzipOk) << reading.unzipOutput;
    ASSERT_TRUE(reading.ok);
    ASSERT_EQ(reading.entries.size(), 1u);
    const TEntryFields& entry = reading.entries[0];
    EXPECT_EQ(entry.crc, crc);
    EXPECT_EQ(entry.createVersion, 0x17);
    EXPECT_EQ(entry.createSystem, 0x0B);
    EXPECT_EQ(entry.extractVersion, 20);
    EXPECT_EQ(entry.externalAttributes, 0x80000000u);
    // The packing second 9 is odd and comes back as 8, since DOS time counts in steps of two
    // seconds; the script rounds its own local time the same way before printing it.
    EXPECT_EQ(entry.dateTime, reading.localPackingTime) << "DOS date and time in local time";
    // Python takes the extra field from the central directory, so this is the 9-byte form: 55 54
    // is "UT", 05 00 the length 5, 07 the flags, then the time.
    EXPECT_EQ(entry.extraHex, "5554050007" + hexLittleEndian(std::uint32_t(kPackingTime)));
    EXPECT_EQ(entry.data, kml);
}

// A served archive is put together from pieces of its entry packed apart (some shared by many
// archives) and a frame made for it: but for the packed data and what follows from its length, it
// is the archive the writer makes of the whole entry, and standard readers take it.
TEST_F(ZipWriter, EntryPackedInPiecesGivesTheWritersArchiveButForItsData) {
    const Bytes kml = samples::kmlLikeText(300 * 1024);
    // Four cuts bound three pieces of uneven length: 700 bytes, 119300 bytes and the rest.
    const std::size_t cuts[] = {0, 700, 120000, kml.size()};
    // Handed to the packing calls and then to the frame. The comparison of the local headers
    // covers this field, so it has to end up equal to the flags the writer sets itself.
    std::uint16_t flags = 0;
    Bytes data;
    std::uint32_t crc = 0;
    for (std::size_t piece = 0; piece + 1 < std::size(cuts); ++piece) {
        const std::span<const std::uint8_t> bytes(kml.data() + cuts[piece], cuts[piece + 1] - cuts[piece]);
        // With four cuts the last piece has index 2, as 2 + 2 == 4. Marking an earlier piece as
        // last would end the deflate data there, and readers would ignore what follows.
        const bool last = piece + 2 == std::size(cuts);
        const std::vector<std::uint8_t> packed = zipDeflatePiece(bytes, last, flags);
        if (!last) {
            // Ends on a byte boundary with an empty stored block that does not end the data.
            ASSERT_GE(packed.size(), 5u);
            EXPECT_EQ(Bytes(packed.end() - 4, packed.end()), (Bytes{0x00, 0x00, 0xFF, 0xFF}));
        }
        // Plain appending works because the pieces before the last end on a whole byte; otherwise
        // the next piece would have to be shifted by some bits.
        data.insert(data.end(), packed.begin(), packed.end());
        // Combining needs the length of the second part, in unpacked bytes. The starting value 0
        // is the CRC of no data, so the first round yields the first piece's own CRC.
        crc = zipCrc32Combine(crc, static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))),
                              bytes.size());
    }
    EXPECT_EQ(crc, static_cast<std::uint32_t>(crc32(0, kml.data(), static_cast<uInt>(kml.size()))));
    bool complete = false;
    EXPECT_TRUE(samples::inflateRaw(data, complete) == kml);
    EXPECT_TRUE(complete);

    const TZipFrame frame = zipFrameOfDeflatedEntry(kKmzEntryName, kPackingTime, flags, crc,
                                                    static_cast<std::uint32_t>(data.size()),
                                                    static_cast<std::uint32_t>(kml.size()));
    Bytes archive(frame.header.begin(), frame.header.end());
    archive.insert(archive.end(), data.begin(), data.end());
    archive.insert(archive.end(), frame.trailer.begin(), frame.trailer.end());

    const Bytes whole = pack({{kKmzEntryName, kml}});
    const std::size_t header = 69;
    const std::uint32_t wholeData = u32(whole, 18);
    // Taking the packed data away from both archives must leave the same number of bytes: 69 + 77
    // + 22 = 168.
    ASSERT_EQ(archive.size(), whole.size() - wholeData + data.size());
    // The local header: all but the packed size.
    EXPECT_EQ(text(archive, 0, 18), text(whole, 0, 18));
    EXPECT_EQ(u32(archive, 18), data.size());
    EXPECT_EQ(text(archive, 22, header - 22), text(whole, 22, header - 22));
    // The central header: all but the packed size; the end record: all but where the directory is.
    const std::size_t central = header + data.size();
    const std::size_t wholeCentral = header + wholeData;
    EXPECT_EQ(text(archive, central, 20), text(whole, wholeCentral, 20));
    EXPECT_EQ(u32(archive, central + 20), data.size());
    EXPECT_EQ(text(archive, central + 24, 77 - 24), text(whole, wholeCentral + 24, 77 - 24));
    EXPECT_EQ(text(archive, central + 77, 16), text(whole, wholeCentral + 77, 16));
    EXPECT_EQ(u32(archive, central + 77 + 16), central);
    EXPECT_EQ(u16(archive, central + 77 + 20), 0);

    const TReading reading = read(archive);
    EXPECT_TRUE(reading.unzipOk) << reading.unzipOutput;
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.testzip, "None");
    ASSERT_EQ(reading.entries.size(), 1u);
    EXPECT_EQ(reading.entries[0].crc, crc);
    EXPECT_TRUE(reading.entries[0].data == kml);
}

// Holds because the clock stands at the same moment for both archives; the timestamps in the
// headers would otherwise be free to differ.
TEST_F(ZipWriter, SameDocumentAtTheSameMomentGivesTheSameArchive) {
    const Bytes kml = samples::kmlLikeText(50000);
    EXPECT_EQ(pack({{kKmzEntryName, kml}}), pack({{kKmzEntryName, kml}}));
}

TEST_F(ZipWriter, NamesAndExtensionsDecideStoredNameAndMethod) {
    struct TCase {
        std::string given;
        std::string stored;
        int method;
    };
    // A backslash is stored as a slash. The endings .zip, .gz and .z mean method 0 (stored) in
    // either case, but only as a whole extension: "notes.zipped" and a bare "zip" are still
    // deflated. A name of 300 characters is cut to 260.
    const TCase cases[] = {
        {"a\\b.kml", "a/b.kml", 8},
        {"x.ZIP", "x.ZIP", 0},
        {"archive.tar.Gz", "archive.tar.Gz", 0},
        {"old.Z", "old.Z", 0},
        {"notes.zipped", "notes.zipped", 8},
        {"zip", "zip", 8},
        {std::string(300, 'n'), std::string(260, 'n'), 8},
    };
    // The same compressible data goes into all the entries, so a difference in method can come
    // only from the name.
    const Bytes data = samples::kmlLikeText(5000);
    std::vector<std::pair<std::string, Bytes>> entries;
    for (const TCase& c : cases) entries.emplace_back(c.given, data);
    const TReading reading = read(pack(entries));
    EXPECT_TRUE(reading.unzipOk) << reading.unzipOutput;
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.testzip, "None");
    ASSERT_EQ(reading.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TEntryFields& entry = reading.entries[i];
        EXPECT_EQ(entry.name, cases[i].stored);
        EXPECT_EQ(entry.method, cases[i].method) << cases[i].given;
        // The flag value 2 goes with deflated entries; stored ones carry 0.
        EXPECT_EQ(entry.flags, cases[i].method == 8 ? 2 : 0) << cases[i].given;
        if (cases[i].method == 0) {
            EXPECT_EQ(entry.compressedSize, entry.size) << cases[i].given;
        }
        EXPECT_EQ(entry.data, data) << cases[i].given;
    }
}

// Different seeds, and random data between two texts, would expose state left over in the
// compressor from the entry before.
TEST_F(ZipWriter, LaterEntriesReuseTheCompressorAndFollowInOrder) {
    const std::vector<std::pair<std::string, Bytes>> entries = {
        {"first.kml", samples::kmlLikeText(120000, 1)},
        {"second.bin", samples::randomBytes(70000, 2)},
        {"third.kml", samples::kmlLikeText(90000, 3)},
    };
    const TReading reading = read(pack(entries));
    EXPECT_TRUE(reading.unzipOk) << reading.unzipOutput;
    ASSERT_TRUE(reading.ok);
    ASSERT_EQ(reading.entries.size(), entries.size());
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TEntryFields& entry = reading.entries[i];
        EXPECT_EQ(entry.name, entries[i].first);
        EXPECT_EQ(entry.headerOffset, offset);
        EXPECT_EQ(entry.data, entries[i].second) << entry.name;
        // An entry takes its 30-byte header, name, 17-byte extra field and packed data, with
        // nothing in between. For "first.kml" that is 30 + 9 + 17 = 56 bytes plus the data, which
        // is where the second header must start.
        offset += 30 + std::uint32_t(entry.name.size()) + 17 + entry.compressedSize;
    }
}

TEST_F(ZipWriter, ArchiveIsWrittenIntoTheCallersBuffer) {
    Bytes buffer(4096);
    HZIP zip = zip_create_in_memory(buffer.data(), static_cast<std::uint32_t>(buffer.size()), nullptr);
    ASSERT_NE(zip, nullptr);
    const char kml[] = "<kml/>";
    // The length 6 leaves out the array's terminating zero, which is not part of the document.
    EXPECT_EQ(zip_add_from_memory(zip, kKmzEntryName, kml, 6), zipOk);
    void* bytes = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(zip_get_memory(zip, &bytes, &length), zipOk);
    // The writer must hand back the caller's own memory, not a copy. That memory belongs to the
    // test, which is why it can still be read after zip_close.
    EXPECT_EQ(bytes, buffer.data());
    EXPECT_EQ(zip_close(zip), zipOk);
    EXPECT_TRUE(read(Bytes(buffer.begin(), buffer.begin() + length)).unzipOk);
}

TEST_F(ZipWriter, ArchiveOfItsOwnGrowsBeyondTenMillionBytes) {
    // Random bytes do not pack: the archive is larger than the entry, far beyond the archive's
    // first buffer and beyond the 10,000,000 bytes that the archive once held at the most.
    const Bytes data = samples::randomBytes(10500000, 47);
    // The default capacity of pack would refuse this entry, so the largest 32-bit value is passed
    // instead.
    const Bytes archive = pack({{kKmzEntryName, data}}, 0xFFFFFFFF);
    ASSERT_GT(archive.size(), data.size());
    const TReading reading = read(archive);
    EXPECT_TRUE(reading.unzipOk) << reading.unzipOutput;
}

// The first zip_get_memory writes the central directory. The second must return the same pointer
// and length without writing another, and an entry can no longer be added, since it would have to
// go before that directory. The refused add does not spoil the close.
TEST_F(ZipWriter, GettingTheMemoryTwiceFinishesOnceAndLaterAddsAreRefused) {
    HZIP zip = zip_create_in_memory(nullptr, kKmzCapacity, nullptr);
    ASSERT_NE(zip, nullptr);
    const Bytes kml = samples::kmlLikeText(1000);
    ASSERT_EQ(zip_add_from_memory(zip, kKmzEntryName, kml.data(), 1000), zipOk);
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t firstLength = 0, secondLength = 0;
    EXPECT_EQ(zip_get_memory(zip, &first, &firstLength), zipOk);
    EXPECT_EQ(zip_get_memory(zip, &second, &secondLength), zipOk);
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstLength, secondLength);
    EXPECT_EQ(zip_add_from_memory(zip, "more.kml", kml.data(), 1000), zipCentralWritten);
    EXPECT_EQ(zip_last_result(), zipCentralWritten);
    EXPECT_EQ(zip_close(zip), zipOk);
}

TEST_F(ZipWriter, BadArgumentsAndForeignHandlesAreRefused) {
    HZIP zip = zip_create_in_memory(nullptr, 1000, nullptr);
    ASSERT_NE(zip, nullptr);
    // The first field differs from that of a real handle while the second points at a live
    // archive, so the refusal has to come from checking the first.
    TZipHandle foreign{1, zip->zip};
    const char data[] = "abc";
    void* bytes = nullptr;
    std::uint32_t length = 0;
    struct TCase {
        const char* what;
        TZipResult result;
        TZipResult expected;
    };
    // The calls run while the table is being built, from top to bottom. The last row therefore
    // decides what zip_last_result returns after the loop, and a row added at the end may change
    // that expectation.
    const TCase cases[] = {
        {"add, null handle", zip_add_from_memory(nullptr, "a.kml", data, 3), zipBadArgument},
        {"get, null handle", zip_get_memory(nullptr, &bytes, &length), zipBadArgument},
        {"close, null handle", zip_close(nullptr), zipBadArgument},
        {"add, not a zip handle", zip_add_from_memory(&foreign, "a.kml", data, 3), zipNotZipHandle},
        {"get, not a zip handle", zip_get_memory(&foreign, &bytes, &length), zipNotZipHandle},
        {"close, not a zip handle", zip_close(&foreign), zipNotZipHandle},
        {"empty name", zip_add_from_memory(zip, "", data, 3), zipBadArgument},
        {"null name", zip_add_from_memory(zip, nullptr, data, 3), zipBadArgument},
        {"null data", zip_add_from_memory(zip, "a.kml", nullptr, 3), zipBadArgument},
        {"empty document", zip_add_from_memory(zip, "a.kml", data, 0), zipBadArgument},
    };
    for (const TCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(zip_last_result(), zipBadArgument);
    // The refused calls left the archive usable.
    EXPECT_EQ(zip_add_from_memory(zip, "a.kml", data, 3), zipOk);
    EXPECT_EQ(zip_last_result(), zipOk);
    EXPECT_EQ(zip_close(zip), zipOk);

    // A failed creation returns a null handle and no code, so the reason has to be fetched with
    // zip_last_result before another call replaces it.
    EXPECT_EQ(zip_create_in_memory(nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(zip_last_result(), zipBeyondCapacity);
    EXPECT_EQ(zip_create_in_memory(nullptr, 1000, "secret"), nullptr);
    EXPECT_EQ(zip_last_result(), zipBadArgument);
}

TEST_F(ZipWriter, EntryBeyondTheCapacityFailsAndBlocksTheArchive) {
    HZIP zip = zip_create_in_memory(nullptr, 100, nullptr);
    ASSERT_NE(zip, nullptr);
    const Bytes noise = samples::randomBytes(1000);
    EXPECT_EQ(zip_add_from_memory(zip, "x.kml", noise.data(), 1000), zipBeyondCapacity);
    // This entry is refused because of the earlier failure, not for its own size: the code is
    // zipAfterOutputError instead of zipBeyondCapacity.
    EXPECT_EQ(zip_add_from_memory(zip, "y.kml", noise.data(), 10), zipAfterOutputError);
    // Starting from a non-null pointer and a non-zero length shows that a failing zip_get_memory
    // clears both outputs rather than leaving them alone.
    void* bytes = reinterpret_cast<void*>(1);
    std::uint32_t length = 1;
    EXPECT_EQ(zip_get_memory(zip, &bytes, &length), zipBeyondCapacity);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(zip_close(zip), zipOk) << "the finishing was reported by zip_get_memory";
}

TEST_F(ZipWriter, CentralDirectoryBeyondTheCapacityIsReportedNotPassedOff) {
    const Bytes kml = samples::kmlLikeText(20000);
    // A first archive with ample capacity supplies the exact length from which the limits below
    // are worked out. The fixed clock and the same input make the later archives match it byte for
    // byte.
    const Bytes complete = pack({{kKmzEntryName, kml}});
    ASSERT_FALSE(complete.empty());
    const std::uint32_t archiveLength = static_cast<std::uint32_t>(complete.size());
    // What remains without the 77-byte central header and the 22-byte end record is the local
    // header and data of the one entry.
    const std::uint32_t entryLength = archiveLength - 77 - 22;

    struct TCase {
        const char* what;
        std::uint32_t capacity;
        TZipResult expected;
    };
    // Adding the entry succeeds in all three cases, and the limit is met only while finishing. In
    // the last case 10 bytes remain for a central header of 77.
    const TCase cases[] = {
        {"room for the whole archive", archiveLength + 1, zipOk},
        {"one byte short (writes must end below the capacity)", archiveLength, zipBeyondCapacity},
        {"room for the entry only", entryLength + 10, zipBeyondCapacity},
    };
    for (const TCase& c : cases) {
        // Whichever call finishes the archive reports the failure, and reports it once: after
        // zip_get_memory the close returns zipOk, while a close without it returns the error
        // itself.
        for (bool getMemoryFirst : {true, false}) {
            HZIP zip = zip_create_in_memory(nullptr, c.capacity, nullptr);
            ASSERT_NE(zip, nullptr);
            ASSERT_EQ(zip_add_from_memory(zip, kKmzEntryName, kml.data(), std::uint32_t(kml.size())), zipOk)
                << c.what;
            if (getMemoryFirst) {
                void* bytes = nullptr;
                std::uint32_t length = 0;
                EXPECT_EQ(zip_get_memory(zip, &bytes, &length), c.expected) << c.what;
                if (c.expected == zipOk) {
                    EXPECT_EQ(Bytes(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + length),
                              complete);
                }
                EXPECT_EQ(zip_close(zip), zipOk) << c.what;
            } else {
                EXPECT_EQ(zip_close(zip), c.expected) << c.what << ", finished by close";
            }
        }
    }
}
