#pragma once
// Packed skins: a skin folder ("Options.dat" and its images) packed into one file, and read back
// into memory for the skin manager or into a folder again.
//
// Layout (integers 32-bit signed little-endian, no padding): the magic "VSzf", the entry count N,
// then N entries of name length L, L bytes of name (8-bit, without folder), unpacked size S and
// one zlib stream holding the S bytes. The compressed length is not stored: an entry ends where
// its zlib stream ends.
//
// Packed files come from outside. A reader refuses what no packer writes: negative lengths,
// lengths beyond the bytes left, names longer than a path, sizes no zlib stream of the bytes left
// can hold, a stream whose content is longer or shorter than its size; the folder writer also
// refuses names that would leave its folder. Each entry's stream is read to its end, so the next
// entry is read from the right place.
//
// UI thread; a convertor belongs to one user.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"

// One unpacked entry other than the options file.
struct TvnImageItem {
    String FileName;                     // the entry's name
    bool IsBitmap = false;               // the name's extension is ".BMP" in any case
    std::unique_ptr<TMemoryStream> Data; // the unpacked bytes, positioned at their end
};
using TvnImageItems = std::vector<TvnImageItem>;

// The content of one packed skin in memory.
class TvnSkinConvertor : public TPersistent {
public:
    ~TvnSkinConvertor() override;
    // Frees the items (last first), the options and, when owned, the packed data.
    void Clear();

    // The entry count less one: the number of images when exactly one entry is the options file.
    // Files.size() is the bound for any reader of the items.
    std::int32_t ImageCount = 0;
    TvnImageItems Files;
    std::unique_ptr<TMemoryStream> Options;  // the entry named "Options.dat" (any case), if any
    TMemoryStream* PackedData = nullptr;     // the whole packed file
    bool OwnsPackedData = true;              // false while the stream is lent by its owner
};

// Packs the folder's "*.dat", "*.bmp", "*.png" and "*.jpg" files, in this order; writes nothing
// when there is none.
void PackDir(const String& srcPath, const String& fileName);
// Writes every entry into the folder (made one level deep when missing). A file without the
// magic shows a warning and writes nothing; an entry named with "\", "/", "..", ":" or a control
// character is refused with an error, as are damaged entries (the entries before them stay
// written). Entries that together take more than the loader takes are refused with the loader's
// error, and the files written for them are removed.
void UnpackSkinFile(const String& fileName, const String& dstPath);
// Reads a packed file into `convertor` (created when none, cleared otherwise); nothing when the
// file does not exist. With `freePacked` the packed bytes are dropped afterwards.
void LoadSkinFromFile(const String& fileName, std::unique_ptr<TvnSkinConvertor>& convertor, bool freePacked);
// Parses the convertor's PackedData into Options and Files. Without the magic the convertor is
// freed (a lent PackedData stays its owner's) and "Loaded data is not a packed skin file" raised;
// the same text reports an entry that no packer writes. zlib's errors raise EZDecompressionError.
// Entries read before an error stay in the convertor.
void ExtractPackedData(std::unique_ptr<TvnSkinConvertor>& convertor);
