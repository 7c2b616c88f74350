#pragma once
// The skinning library's wrapper over zlib: one-call compression of buffers, texts and streams,
// the two checksums, and two streams that compress into, or decompress from, another stream
// while they are written or read. Free functions run on any thread; a stream object belongs to
// one thread at a time.

#include <zlib.h>

#include <array>
#include <cstdint>

#include "platform/rtl/Classes.h"

// zlib's stream record as zlib itself declares it. Users start from a record filled with zeros,
// so zlib allocates through its default functions.
using TZStreamRec = z_stream;

// Deflate cannot expand data by more than about 1032 to 1: a size read from a file that needs more
// compressed bytes than the file holds is refused (or, as an output estimate, not allocated).
inline constexpr std::int64_t kMaxInflateRatio = 1032;

enum TZCompressionLevel {
    zcNone, zcFastest, zcDefault, zcMax,
    zcLevel1, zcLevel2, zcLevel3, zcLevel4, zcLevel5, zcLevel6, zcLevel7, zcLevel8, zcLevel9
};
enum TZStrategy { zsDefault, zsFiltered, zsHuffman, zsRLE, zsFixed };
enum TZError { zeError, zeStreamError, zeDataError, zeMemoryError, zeBufferError, zeVersionError };

// The zlib level, strategy and result code of each value above.
extern const int ZLevels[13];
extern const int ZStrategies[5];
extern const int ZErrors[6];

// The text of a zlib result code ("need dictionary", "stream end", "ok", "file error", "stream
// error", "data error", "insufficient memory", "buffer error", "incompatible version").
String ZErrorMessage(int code);

// A zlib failure: the message is the result code's text, ErrorCode the code.
class EZLibError : public Exception {
public:
    // The message argument is not used: the text always follows the code.
    EZLibError(int code, const String& message);
    EZLibError(TZError error, const String& message);
    // A fixed text of the library's own ("Invalid ZStream operation!"), with code 0.
    explicit EZLibError(const String& message) : Exception(message) {}
    std::int32_t ErrorCode = 0;
};
class EZCompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};
class EZDecompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

// The result when it is 0 or positive; a negative one raises EZCompressionError /
// EZDecompressionError. Stream end (1) and need dictionary (2) pass.
int ZCompressCheck(int code);
int ZDecompressCheck(int code);

// Initialisation calls, each passing the version text "1.2.3" and the size of the record as this
// build of zlib lays it out. They return zlib's result unchanged.
int DeflateInit(TZStreamRec& stream, int level);
int DeflateInit2(TZStreamRec& stream, int level, int method, int windowBits, int memLevel, int strategy);
int InflateInit(TZStreamRec& stream);
int InflateInit2(TZStreamRec& stream, int windowBits);

// ---- Buffers (the output belongs to the caller)

// Deflates `inSize` bytes, zlib format.
TBytes ZCompress(const void* inBuffer, std::int32_t inSize, TZCompressionLevel level = zcDefault);
// Deflates with method 8 and the given window bits, memory level and strategy.
TBytes ZCompress2(const void* inBuffer, std::int32_t inSize, TZCompressionLevel level, int windowBits,
                  int memLevel, TZStrategy strategy);
// Inflates one zlib stream; `outEstimate` is only the first size of the output buffer.
TBytes ZDecompress(const void* inBuffer, std::int32_t inSize, std::int32_t outEstimate = 0);
TBytes ZDecompress2(const void* inBuffer, std::int32_t inSize, std::int32_t outEstimate, int windowBits);

// ---- Texts: a text's bytes are compressed; compressed bytes are held in a text as they are.

String ZCompressStr(const String& text, TZCompressionLevel level = zcDefault);
// The source text's length (32-bit little-endian, in bytes) in front of the compressed bytes.
String ZCompressStrEx(const String& text, TZCompressionLevel level = zcDefault);
String ZCompressStr2(const String& text, TZCompressionLevel level, int windowBits, int memLevel, TZStrategy strategy);
// zcFastest, raw deflate (window bits -15, no header or trailer), memory level 9, zsDefault.
String ZCompressStrWeb(const String& text);
String ZDecompressStr(const String& text);
String ZDecompressStrEx(const String& text);
String ZDecompressStr2(const String& text, int windowBits);

// ---- Streams (both belong to the caller; output goes to the output stream's position)

// Deflates `inStream` from its position to its end, zlib format.
void ZCompressStream(TStream* inStream, TStream* outStream, TZCompressionLevel level = zcDefault);
void ZCompressStream2(TStream* inStream, TStream* outStream, TZCompressionLevel level, int windowBits,
                      int memLevel, TZStrategy strategy);
void ZCompressStreamWeb(TStream* inStream, TStream* outStream);
// Inflates one zlib stream from the input's position; the input is left just behind it.
void ZDecompressStream(TStream* inStream, TStream* outStream);
void ZDecompressStream2(TStream* inStream, TStream* outStream, int windowBits);

// zlib's running checksums of `size` bytes, continued from `value`.
std::uint32_t ZAdler32(std::uint32_t value, const void* buffer, std::int32_t size);
std::uint32_t ZCrc32(std::uint32_t value, const void* buffer, std::int32_t size);

// ---- Stream classes

// A stream that works through zlib on another stream, which it never owns. The underlying stream
// is re-positioned only when somebody else moved it since this object last left it.
class TCustomZStream : public TStream {
public:
    static constexpr std::int32_t kBufferSize = 131072;  // one underlying read or write per 128 KB

    // Called with this stream after each underlying transfer of a whole buffer.
    TNotifyEvent OnProgress;

protected:
    explicit TCustomZStream(TStream* stream);
    virtual void DoProgress();
    void restoreStreamPosition();

    TStream* stream_;
    std::int64_t streamPos_;
    TZStreamRec zstream_{};
    std::array<std::uint8_t, kBufferSize> buffer_{};
};

// Compresses what is written into one zlib stream on the destination, complete once Finish has
// run (the destructor finishes a stream not yet finished). Reading and seeking (other than asking
// the position) raise EZCompressionError "Invalid ZStream operation!".
class TZCompressionStream : public TCustomZStream {
public:
    TZCompressionStream(TStream* dest, TZCompressionLevel level);
    TZCompressionStream(TStream* dest, TZCompressionLevel level, int windowBits, int memLevel, TZStrategy strategy);
    ~TZCompressionStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Only offset 0 from the current position: the number of bytes written so far.
    std::int32_t Seek(std::int32_t offset, int origin) override;
    using TStream::Seek;

    // Ends the zlib stream and writes what is left to the destination; errors raise. Writing
    // after it raises.
    void Finish();
    // (1 - compressed / uncompressed) x 100; 0 before anything was written.
    float GetCompressionRate() const;

private:
    bool finishStream(bool raise);
    bool finished_ = false;
};

// Decompresses one zlib stream read from the source. Once the stream's end has been read the
// source stands just behind the compressed data; reading the last byte of the content also reads
// the stream's end and its Adler-32 value when they follow at once, so a reader that asked for
// exactly the content finds the source behind the stream. Writing and backward seeks raise
// EZDecompressionError "Invalid ZStream operation!"; a stream that needs a preset dictionary
// raises "need dictionary".
class TZDecompressionStream : public TCustomZStream {
public:
    explicit TZDecompressionStream(TStream* source);
    TZDecompressionStream(TStream* source, int windowBits);
    ~TZDecompressionStream() override;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // 0 from the beginning restarts at the source's position 0; forward moves read and discard;
    // 0 from the end reads to the end.
    std::int32_t Seek(std::int32_t offset, int origin) override;
    using TStream::Seek;

    // True once zlib has read the end of the stream (its Adler-32 value included).
    bool StreamEnded() const { return ended_; }

private:
    bool fillInput();
    void giveBackLeftOver();
    void readTrailer();
    bool ended_ = false;
};
