/*
 * Compresses and decompresses with zlib in two ways: in a single call over a buffer, text or
 * stream, or piece by piece through stream objects. Each single-call entry zeroes a record,
 * initialises it and hands it to one of four internal helpers, which run zlib's loop and release
 * its state on success and on failure. The text functions are thin layers over the buffer
 * functions. The stream classes instead keep the record and one buffer between calls, and remember
 * where they left the underlying stream so that they can return there. Negative zlib codes become
 * exceptions through the two check functions, except where a destructor must stay silent or a code
 * is an expected answer.
 */
#include "skin/engine/vnZLibEx.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Indexed by TZCompressionLevel, so the order must follow that enumeration: zcLevel6 is enumerator
// 9 and ZLevels[9] is 6. The -1 for zcDefault lets zlib choose its own default level.
const int ZLevels[13] = {0, 1, -1, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const int ZStrategies[5] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
const int ZErrors[6] = {Z_ERRNO, Z_STREAM_ERROR, Z_DATA_ERROR, Z_MEM_ERROR, Z_BUF_ERROR, Z_VERSION_ERROR};

namespace {

// zlib compares only the major version of the text; the record size must be the size of the
// record as this build of zlib lays it out.
constexpr const char* kZLibVersion = "1.2.3";
constexpr const char* kInvalidOperation = "Invalid ZStream operation!";
constexpr std::int32_t kPieceSize = 32768;    // the stream routines' input and output pieces
constexpr std::int32_t kDiscardBlock = 16384; // forward seeks read and discard in these blocks

// zlib takes 32-bit counts; the buffer routines pass them through unchanged.
uInt avail(std::int64_t count) { return static_cast<uInt>(count); }

// zlib declares next_in without const although deflate and inflate only read through it, so the
// constness is cast away here, in one place.
Bytef* bytes(const void* p) { return static_cast<Bytef*>(const_cast<void*>(p)); }

// A stream asking for a preset dictionary passes the checks without producing anything; the
// loops below would wait for output for ever, so it ends them as an error.
void checkNoDictionary(int code) {
    if (code == Z_NEED_DICT) throw EZDecompressionError(Z_NEED_DICT, String());
}

// Releases the deflate state in every case; its result is checked only when no error is on its
// way already.
TBytes internalCompress(TZStreamRec& zs, const void* inBuffer, std::int32_t inSize) {
    inSize = std::max(inSize, 0);
    TBytes out;
    try {
        // One tenth more than the input plus 12 bytes, rounded up to whole 256-byte blocks, so
        // that one deflate call is usually enough: 1000 bytes give (1000 + 100 + 12 + 255) / 256 *
        // 256 = 1280. The sum is 64-bit because it can pass the 32-bit signed range for large
        // inputs.
        std::int64_t size = (std::int64_t(inSize) + inSize / 10 + 12 + 255) / 256 * 256;
        out.resize(static_cast<std::size_t>(size));
        zs.next_in = bytes(inBuffer);
        zs.avail_in = avail(inSize);
        zs.next_out = out.data();
        zs.avail_out = avail(size);
        // With Z_FINISH, a result other than stream end means that the output room ran out, so the
        // buffer grows by 256 bytes and the call is repeated.
        while (ZCompressCheck(deflate(&zs, Z_FINISH)) != Z_STREAM_END) {
            size += 256;
            out.resize(static_cast<std::size_t>(size));
            // resize may move the buffer, so the output pointer is rebuilt from its new start plus
            // the bytes already written. Keeping the old pointer would write into freed memory.
            zs.next_out = out.data() + zs.total_out;
            zs.avail_out = 256;
        }
    } catch (...) {
        deflateEnd(&zs);
        throw;
    }
    // Stands outside the try block, so a failure reported here cannot run deflateEnd a second
    // time.
    ZCompressCheck(deflateEnd(&zs));
    out.resize(zs.total_out);
    return out;
}

// The inflating counterpart of internalCompress. The estimate decides only the first buffer size;
// the loop grows the buffer for as long as zlib has not reached the end of the stream.
TBytes internalDecompress(TZStreamRec& zs, const void* inBuffer, std::int32_t inSize, std::int32_t outEstimate) {
    inSize = std::max(inSize, 0);
    TBytes out;
    try {
        // An empty input still needs output room so that zlib can report it as truncated.
        const std::int64_t step = std::max<std::int64_t>((std::int64_t(inSize) + 255) / 256 * 256, 256);
        std::int64_t size = outEstimate > 0 ? outEstimate : step;
        // Caps a caller's estimate by what the input could expand to, so a wrong length does not
        // cause a huge allocation. For 10 input bytes and an estimate of 1000000, step is 256 and
        // the size becomes min(1000000, max(256, 10320)) = 10320.
        size = std::min(size, std::max<std::int64_t>(step, std::int64_t(inSize) * kMaxInflateRatio));
        out.resize(static_cast<std::size_t>(size));
        zs.next_in = bytes(inBuffer);
        zs.avail_in = avail(inSize);
        zs.next_out = out.data();
        zs.avail_out = avail(size);
        for (;;) {
            // A truncated input cannot keep this loop running: once the input is used up and a
            // call makes no progress, inflate returns Z_BUF_ERROR, which the check turns into an
            // exception.
            const int result = ZDecompressCheck(inflate(&zs, Z_NO_FLUSH));
            if (result == Z_STREAM_END) break;
            checkNoDictionary(result);
            size += step;
            out.resize(static_cast<std::size_t>(size));
            zs.next_out = out.data() + zs.total_out;
            // The room is the new size minus everything written so far, not just step, because
            // inflate may return before it has filled the previous room.
            zs.avail_out = avail(size - static_cast<std::int64_t>(zs.total_out));
        }
    } catch (...) {
        inflateEnd(&zs);
        throw;
    }
    ZDecompressCheck(inflateEnd(&zs));
    out.resize(zs.total_out);
    return out;
}

void internalCompressStream(TZStreamRec& zs, TStream* inStream, TStream* outStream) {
    std::vector<std::uint8_t> inPiece(kPieceSize), outPiece(kPieceSize);
    // Runs deflate once into an empty output piece and writes out whatever came of it, possibly
    // nothing. The piece can be reused at once because its content has already gone to outStream.
    auto produce = [&](int flush) {
        zs.next_out = outPiece.data();
        zs.avail_out = kPieceSize;
        const int result = ZCompressCheck(deflate(&zs, flush));
        outStream->WriteBuffer(outPiece.data(), kPieceSize - static_cast<std::int32_t>(zs.avail_out));
        return result;
    };
    try {
        for (std::int32_t got; (got = inStream->Read(inPiece.data(), kPieceSize)) > 0;) {
            zs.next_in = inPiece.data();
            zs.avail_in = avail(got);
            // Until zlib has taken the whole piece and has no full output piece left to hand.
            do produce(Z_NO_FLUSH);
            while (zs.avail_in > 0 || zs.avail_out == 0);
        }
        // Also runs when the input was empty, so the output is then a valid stream with no
        // content. Each round hands over up to one piece until zlib reports the end.
        while (produce(Z_FINISH) != Z_STREAM_END) {}
    } catch (...) {
        deflateEnd(&zs);
        throw;
    }
    ZCompressCheck(deflateEnd(&zs));
}

void internalDecompressStream(TZStreamRec& zs, TStream* inStream, TStream* outStream) {
    std::vector<std::uint8_t> inPiece(kPieceSize), outPiece(kPieceSize);
    // Kept outside the lambda because the loops below test the last inflate result to tell whether
    // the stream has ended.
    int result = Z_OK;
    auto produce = [&](int flush) {
        zs.next_out = outPiece.data();
        zs.avail_out = kPieceSize;
        result = ZDecompressCheck(inflate(&zs, flush));
        checkNoDictionary(result);
        outStream->WriteBuffer(outPiece.data(), kPieceSize - static_cast<std::int32_t>(zs.avail_out));
    };
    try {
        // The end of the stream is tested before reading, so no further piece is taken from the
        // input once zlib is done. An empty input skips the loop and ends as "buffer error" in the
        // Z_FINISH call below.
        for (std::int32_t got; result != Z_STREAM_END && (got = inStream->Read(inPiece.data(), kPieceSize)) > 0;) {
            zs.next_in = inPiece.data();
            zs.avail_in = avail(got);
            do produce(Z_NO_FLUSH);
            while (result != Z_STREAM_END && zs.avail_in > 0);
            // The bytes read beyond the stream's end belong to whoever reads the input next.
            if (result == Z_STREAM_END && zs.avail_in > 0)
                inStream->Seek(-static_cast<std::int64_t>(zs.avail_in), soCurrent);
        }
        // The input ran out first: what zlib still holds comes out, or the input was truncated
        // and zlib says "buffer error".
        while (result != Z_STREAM_END) produce(Z_FINISH);
    } catch (...) {
        inflateEnd(&zs);
        throw;
    }
    ZDecompressCheck(inflateEnd(&zs));
}

// Built from a range rather than from a bare pointer, so zero bytes within compressed data are
// kept.
String toString(const TBytes& data) { return String(data.begin(), data.end()); }

// Refuses a text of 2 GB or more. A plain cast could turn its size negative, and the buffer
// functions would then treat the text as empty without an error.
std::int32_t length32(const String& text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EZLibError(Z_BUF_ERROR, String());
    return static_cast<std::int32_t>(text.size());
}

}  // namespace

// A code not listed gives an empty text, so the exception's ErrorCode is then the only clue.
String ZErrorMessage(int code) {
    switch (code) {
    case Z_NEED_DICT: return "need dictionary";
    case Z_STREAM_END: return "stream end";
    case Z_OK: return "ok";
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    default: return String();
    }
}

EZLibError::EZLibError(int code, const String&) : Exception(ZErrorMessage(code)), ErrorCode(code) {}

// Translates the enumerator to zlib's code first, so ErrorCode holds the zlib value and not the
// enumerator: zeBufferError, which is 4, is stored as Z_BUF_ERROR with the text "buffer error".
EZLibError::EZLibError(TZError error, const String& message) : EZLibError(ZErrors[error], message) {}

int ZCompressCheck(int code) {
    if (code < 0) throw EZCompressionError(code, String());
    return code;
}

int ZDecompressCheck(int code) {
    if (code < 0) throw EZDecompressionError(code, String());
    return code;
}

int DeflateInit(TZStreamRec& stream, int level) {
    return deflateInit_(&stream, level, kZLibVersion, static_cast<int>(sizeof(TZStreamRec)));
}

int DeflateInit2(TZStreamRec& stream, int level, int method, int windowBits, int memLevel, int strategy) {
    return deflateInit2_(&stream, level, method, windowBits, memLevel, strategy, kZLibVersion,
                         static_cast<int>(sizeof(TZStreamRec)));
}

int InflateInit(TZStreamRec& stream) {
    return inflateInit_(&stream, kZLibVersion, static_cast<int>(sizeof(TZStreamRec)));
}

int InflateInit2(TZStreamRec& stream, int windowBits) {
    return inflateInit2_(&stream, windowBits, kZLibVersion, static_cast<int>(sizeof(TZStreamRec)));
}

// ---- Buffers

TBytes ZCompress(const void* inBuffer, std::int32_t inSize, TZCompressionLevel level) {
    TZStreamRec zs{};
    // A failed initialisation throws before the helper takes over. Nothing leaks, since zlib frees
    // its own partial state when an init call fails.
    ZCompressCheck(DeflateInit(zs, ZLevels[level]));
    return internalCompress(zs, inBuffer, inSize);
}

TBytes ZCompress2(const void* inBuffer, std::int32_t inSize, TZCompressionLevel level, int windowBits,
                  int memLevel, TZStrategy strategy) {
    TZStreamRec zs{};
    ZCompressCheck(DeflateInit2(zs, ZLevels[level], Z_DEFLATED, windowBits, memLevel, ZStrategies[strategy]));
    return internalCompress(zs, inBuffer, inSize);
}

TBytes ZDecompress(const void* inBuffer, std::int32_t inSize, std::int32_t outEstimate) {
    TZStreamRec zs{};
    ZDecompressCheck(InflateInit(zs));
    return internalDecompress(zs, inBuffer, inSize, outEstimate);
}

TBytes ZDecompress2(const void* inBuffer, std::int32_t inSize, std::int32_t outEstimate, int windowBits) {
    TZStreamRec zs{};
    ZDecompressCheck(InflateInit2(zs, windowBits));
    return internalDecompress(zs, inBuffer, inSize, outEstimate);
}

// ---- Texts

String ZCompressStr(const String& text, TZCompressionLevel level) {
    return toString(ZCompress(text.data(), length32(text), level));
}

String ZCompressStrEx(const String& text, TZCompressionLevel level) {
    const std::uint32_t length = static_cast<std::uint32_t>(length32(text));
    String out(4, '\0');
    // The cast keeps the low 8 bits of each shifted value, lowest byte first: a length of 1000
    // (0x3E8) is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(length >> (8 * i));
    return out + ZCompressStr(text, level);
}

String ZCompressStr2(const String& text, TZCompressionLevel level, int windowBits, int memLevel, TZStrategy strategy) {
    return toString(ZCompress2(text.data(), length32(text), level, windowBits, memLevel, strategy));
}

// The result has no zlib header, so ZDecompressStr cannot read it; use ZDecompressStr2 with window
// bits -15.
String ZCompressStrWeb(const String& text) { return ZCompressStr2(text, zcFastest, -15, 9, zsDefault); }

String ZDecompressStr(const String& text) { return toString(ZDecompress(text.data(), length32(text))); }

String ZDecompressStrEx(const String& text) {
    // A text too short to hold the prefix holds no stream either: zlib reports it as truncated.
    if (text.size() < 4) throw EZDecompressionError(Z_BUF_ERROR, String());
    std::uint32_t length = 0;
    // The cast to an unsigned byte comes before the widening. Where char is signed, the byte E8
    // would otherwise widen to FFFFFFE8 and overwrite the higher bytes of the length.
    for (int i = 0; i < 4; ++i) length |= std::uint32_t(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])) << (8 * i);
    const String rest = text.substr(4);
    // Clamped so that a prefix of 2^31 or more does not become a negative estimate. The prefix is
    // used only as the first buffer size; the length of the result comes from the stream itself.
    const auto estimate = static_cast<std::int32_t>(std::min<std::uint32_t>(length, std::numeric_limits<std::int32_t>::max()));
    return toString(ZDecompress(rest.data(), length32(rest), estimate));
}

String ZDecompressStr2(const String& text, int windowBits) {
    return toString(ZDecompress2(text.data(), length32(text), 0, windowBits));
}

// ---- Streams

void ZCompressStream(TStream* inStream, TStream* outStream, TZCompressionLevel level) {
    TZStreamRec zs{};
    ZCompressCheck(DeflateInit(zs, ZLevels[level]));
    internalCompressStream(zs, inStream, outStream);
}

void ZCompressStream2(TStream* inStream, TStream* outStream, TZCompressionLevel level, int windowBits,
                      int memLevel, TZStrategy strategy) {
    TZStreamRec zs{};
    ZCompressCheck(DeflateInit2(zs, ZLevels[level], Z_DEFLATED, windowBits, memLevel, ZStrategies[strategy]));
    internalCompressStream(zs, inStream, outStream);
}

void ZCompressStreamWeb(TStream* inStream, TStream* outStream) {
    ZCompressStream2(inStream, outStream, zcFastest, -15, 9, zsDefault);
}

void ZDecompressStream(TStream* inStream, TStream* outStream) {
    TZStreamRec zs{};
    ZDecompressCheck(InflateInit(zs));
    internalDecompressStream(zs, inStream, outStream);
}

void ZDecompressStream2(TStream* inStream, TStream* outStream, int windowBits) {
    TZStreamRec zs{};
    ZDecompressCheck(InflateInit2(zs, windowBits));
    internalDecompressStream(zs, inStream, outStream);
}

// To checksum data in parts, pass each result as the next value, in data order. A new Adler-32
// starts from 1, whereas a CRC-32 starts from 0. A negative size counts as no bytes.
std::uint32_t ZAdler32(std::uint32_t value, const void* buffer, std::int32_t size) {
    return static_cast<std::uint32_t>(adler32(value, static_cast<const Bytef*>(buffer), avail(std::max(size, 0))));
}

std::uint32_t ZCrc32(std::uint32_t value, const void* buffer, std::int32_t size) {
    return static_cast<std::uint32_t>(crc32(value, static_cast<const Bytef*>(buffer), avail(std::max(size, 0))));
}

// ---- TCustomZStream

TCustomZStream::TCustomZStream(TStream* stream) : stream_(stream), streamPos_(stream->Position()) {}

void TCustomZStream::DoProgress() {
    // A handler must leave the underlying stream where it is: Read and Write restore the position
    // once, on entry, and not between the buffers of one call.
    if (OnProgress) OnProgress(this);
}

void TCustomZStream::restoreStreamPosition() {
    if (stream_->Position() != streamPos_) stream_->SetPosition(streamPos_);
}

// ---- TZCompressionStream

TZCompressionStream::TZCompressionStream(TStream* dest, TZCompressionLevel level) : TCustomZStream(dest) {
    // The output room must be set before the first deflate call, because zlib reports "buffer
    // error" when it is given none.
    zstream_.next_out = buffer_.data();
    zstream_.avail_out = kBufferSize;
    ZCompressCheck(DeflateInit(zstream_, ZLevels[level]));
}

TZCompressionStream::TZCompressionStream(TStream* dest, TZCompressionLevel level, int windowBits, int memLevel,
                                         TZStrategy strategy)
    : TCustomZStream(dest) {
    zstream_.next_out = buffer_.data();
    zstream_.avail_out = kBufferSize;
    ZCompressCheck(DeflateInit2(zstream_, ZLevels[level], Z_DEFLATED, windowBits, memLevel, ZStrategies[strategy]));
}

TZCompressionStream::~TZCompressionStream() {
    // A destructor cannot report a failed final write; Finish is the call that does.
    if (!finished_) finishStream(false);
    // The deflate state is released only here, not in Finish, so the totals behind Seek and
    // GetCompressionRate stay readable after Finish.
    deflateEnd(&zstream_);
}

std::int32_t TZCompressionStream::Read(void*, std::int32_t) { throw EZCompressionError(kInvalidOperation); }

// Data goes to the destination only when the 128 KB buffer is full; the rest stays in the buffer
// or within zlib until a later Write or Finish. The caller's buffer may be reused after the
// return, because the loop runs until zlib has taken all of it.
std::int32_t TZCompressionStream::Write(const void* buffer, std::int32_t count) {
    if (finished_) throw EZCompressionError(kInvalidOperation);
    zstream_.next_in = bytes(buffer);
    zstream_.avail_in = avail(std::max(count, 0));
    restoreStreamPosition();
    while (zstream_.avail_in > 0) {
        ZCompressCheck(deflate(&zstream_, Z_NO_FLUSH));
        // Emptying the buffer as soon as it is full guarantees that the next deflate call, here or
        // in finishStream, has output room.
        if (zstream_.avail_out == 0) {
            stream_->WriteBuffer(buffer_.data(), kBufferSize);
            zstream_.next_out = buffer_.data();
            zstream_.avail_out = kBufferSize;
            streamPos_ = stream_->Position();
            DoProgress();
        }
    }
    return count;
}

std::int32_t TZCompressionStream::Seek(std::int32_t offset, int origin) {
    if (offset == 0 && origin == soFromCurrent) return static_cast<std::int32_t>(zstream_.total_in);
    throw EZCompressionError(kInvalidOperation);
}

void TZCompressionStream::Finish() {
    if (!finished_) finishStream(true);
}

// Shared by Finish, which passes true so that failures raise, and by the destructor, which passes
// false so that failures reported by a result end the work quietly with false.
bool TZCompressionStream::finishStream(bool raise) {
    // Set before any work, so that after a failed Finish the destructor does not try again and
    // Write refuses further data.
    finished_ = true;
    zstream_.next_in = nullptr;
    zstream_.avail_in = 0;
    auto put = [&](std::int32_t count) {
        if (count <= 0) return true;
        if (raise) {
            stream_->WriteBuffer(buffer_.data(), count);
            return true;
        }
        return stream_->Write(buffer_.data(), count) == count;
    };
    if (raise) restoreStreamPosition();
    else if (stream_->Position() != streamPos_ && stream_->Seek(streamPos_, soBeginning) != streamPos_) return false;
    // Z_OK means that the buffer filled before the end was reached, so it is written out and
    // deflate is called again. The first round may include bytes left by Write: with 100 waiting
    // and 50 added, avail_out is 130922 and 150 bytes are written.
    for (;;) {
        const int result = deflate(&zstream_, Z_FINISH);
        if (result < 0) {
            if (raise) ZCompressCheck(result);
            return false;
        }
        if (result == Z_STREAM_END) break;
        if (!put(kBufferSize - static_cast<std::int32_t>(zstream_.avail_out))) return false;
        zstream_.next_out = buffer_.data();
        zstream_.avail_out = kBufferSize;
    }
    // The last, usually partial, buffer: the loop leaves at stream end without writing it.
    if (!put(kBufferSize - static_cast<std::int32_t>(zstream_.avail_out))) return false;
    streamPos_ = stream_->Position();
    return true;
}

float TZCompressionStream::GetCompressionRate() const {
    if (zstream_.total_in == 0) return 0.0f;
    // 1000 bytes in and 250 out give 75. The value is negative when the output is larger, as small
    // inputs can make it: 10 in and 18 out give -80. Before Finish it leaves out the data zlib
    // still holds back.
    return (1.0f - static_cast<float>(zstream_.total_out) / static_cast<float>(zstream_.total_in)) * 100.0f;
}

// ---- TZDecompressionStream

TZDecompressionStream::TZDecompressionStream(TStream* source) : TCustomZStream(source) {
    zstream_.next_in = buffer_.data();
    // No input yet, so the first Read fetches the first block. zlib expects both input fields to
    // be set before inflateInit.
    zstream_.avail_in = 0;
    ZDecompressCheck(InflateInit(zstream_));
}

TZDecompressionStream::TZDecompressionStream(TStream* source, int windowBits) : TCustomZStream(source) {
    zstream_.next_in = buffer_.data();
    zstream_.avail_in = 0;
    ZDecompressCheck(InflateInit2(zstream_, windowBits));
}

// If the stream's end was not reached, nothing is given back: the source stays behind the last
// block read, which can be up to 128 KB past the bytes zlib has used.
TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&zstream_); }

// Call only when avail_in is 0, since the new block overwrites the buffer from its start. A short
// read is accepted, and false means that the source has no more bytes.
bool TZDecompressionStream::fillInput() {
    const std::int32_t got = stream_->Read(buffer_.data(), kBufferSize);
    if (got <= 0) return false;
    zstream_.next_in = buffer_.data();
    zstream_.avail_in = avail(got);
    streamPos_ = stream_->Position();
    DoProgress();
    return true;
}

void TZDecompressionStream::giveBackLeftOver() {
    if (zstream_.avail_in > 0) {
        // Relies on the source standing directly behind the last block read. If that block had
        // 1000 bytes zlib did not use, the source moves back by 1000.
        stream_->Seek(-static_cast<std::int64_t>(zstream_.avail_in), soCurrent);
        streamPos_ = stream_->Position();
        zstream_.avail_in = 0;
    }
}

std::int32_t TZDecompressionStream::Read(void* buffer, std::int32_t count) {
    if (ended_ || count < 0) return 0;
    zstream_.next_out = static_cast<Bytef*>(buffer);
    zstream_.avail_out = avail(count);
    restoreStreamPosition();
    while (zstream_.avail_out > 0) {
        // When the source runs out the loop just stops, and the caller gets the bytes produced so
        // far without an exception. StreamEnded then tells a finished stream from one cut short.
        if (zstream_.avail_in == 0 && !fillInput()) break;
        const int result = ZDecompressCheck(inflate(&zstream_, Z_NO_FLUSH));
        checkNoDictionary(result);
        if (result == Z_STREAM_END) {
            ended_ = true;
            giveBackLeftOver();
            break;
        }
    }
    const std::int32_t produced = count - static_cast<std::int32_t>(zstream_.avail_out);
    if (!ended_ && zstream_.avail_out == 0) readTrailer();
    return produced;
}

// The content may end exactly where the caller's count does while the stream's end-of-block code
// and Adler-32 value are still unread (perhaps in the source's next block). zlib is given no
// output room: it reads on only as long as it produces nothing, so it stops at the first byte of
// further content or reads the end of the stream.
void TZDecompressionStream::readTrailer() {
    // zlib rejects a null output pointer even when the room is 0, so it needs a real address. The
    // pointer is stale after this method returns, but Read sets next_out again before it calls
    // inflate.
    Bytef scratch = 0;
    for (;;) {
        if (zstream_.avail_in == 0 && !fillInput()) return;
        zstream_.next_out = &scratch;
        zstream_.avail_out = 0;
        // Not passed to the check at once, because Z_BUF_ERROR is an expected answer here. Other
        // negative codes, such as a wrong Adler-32 value, do raise, and the Read that called this
        // then raises instead of returning its count.
        const int result = inflate(&zstream_, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;
            giveBackLeftOver();
            return;
        }
        // No progress without output room: more content follows.
        if (result == Z_BUF_ERROR) return;
        checkNoDictionary(ZDecompressCheck(result));
        // Unused input means that zlib stopped for lack of output room. With none left, the
        // trailer may be split between blocks: if two of its four bytes end this block, the next
        // round fetches the rest.
        if (zstream_.avail_in > 0) return;
    }
}

std::int32_t TZDecompressionStream::Write(const void*, std::int32_t) {
    throw EZDecompressionError(kInvalidOperation);
}

std::int32_t TZDecompressionStream::Seek(std::int32_t offset, int origin) {
    const auto total = static_cast<std::int64_t>(zstream_.total_out);
    if (offset == 0 && origin == soFromBeginning) {
        // Restarts the decoder with its window setting and memory kept and sets total_out back to
        // 0. The buffered input and the ended flag must be cleared as well, or Read would go on
        // with old bytes or return 0.
        ZDecompressCheck(inflateReset(&zstream_));
        zstream_.next_in = buffer_.data();
        zstream_.avail_in = 0;
        ended_ = false;
        stream_->SetPosition(0);
        streamPos_ = 0;
    } else if ((offset >= 0 && origin == soFromCurrent) || (origin == soFromBeginning && offset > total)) {
        // Both origins become a distance from the current position. With 10000 bytes already
        // produced, a seek to 50000 from the beginning leaves 40000: two blocks of 16384, then
        // 7232.
        std::int64_t distance = origin == soFromCurrent ? offset : offset - total;
        std::array<std::uint8_t, kDiscardBlock> discard;
        for (; distance >= kDiscardBlock; distance -= kDiscardBlock) ReadBuffer(discard.data(), kDiscardBlock);
        if (distance > 0) ReadBuffer(discard.data(), distance);
    } else if (offset == 0 && origin == soFromEnd) {
        std::array<std::uint8_t, kDiscardBlock> discard;
        // The content's size is not known in advance, so it is found by reading until Read returns
        // 0; total_out is then the number of bytes decompressed.
        while (Read(discard.data(), kDiscardBlock) > 0) {}
    } else {
        throw EZDecompressionError(kInvalidOperation);
    }
    return static_cast<std::int32_t>(zstream_.total_out);
}
