// Streams: the abstract stream, memory, byte, string and file streams.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/rtl/Classes.h"
#include "platform/rtl/FileReplacement.h"

// ---- TStream

namespace {

// Marks a Seek that forwards to the other form; meeting the mark again means neither is overridden.
class SeekForwarding {
public:
    // The throw comes before the flag is set, and a constructor that throws runs no destructor.
    // The flag is therefore cleared by the outer forwarding as the exception passes through it.
    SeekForwarding(bool& flag, const TStream& stream) : flag_(flag) {
        if (flag_) throw EStreamError(stream.ClassName() + ".Seek not implemented");
        flag_ = true;
    }
    ~SeekForwarding() { flag_ = false; }

private:
    bool& flag_;
};

} // namespace

// The two base forms of Seek call each other, so a stream class need override only one of them.
// With the other form overridden, the call made here lands in that override and the mark is
// cleared on return. With neither, the second base form finds the mark set and raises.
std::int32_t TStream::Seek(std::int32_t offset, int origin) {
    SeekForwarding forwarding(seekDefaulting_, *this);
    const TSeekOrigin o = origin == soFromCurrent ? soCurrent : (origin == soFromEnd ? soEnd : soBeginning);
    return static_cast<std::int32_t>(Seek(static_cast<std::int64_t>(offset), o));
}

std::int64_t TStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // The narrow form takes 32 bits, so an offset it could not hold is refused before it would be
    // cut short.
    if (offset < INT32_MIN || offset > INT32_MAX) throw EStreamError("Seek offset out of range");
    SeekForwarding forwarding(seekDefaulting_, *this);
    const int o = origin == soCurrent ? soFromCurrent : (origin == soEnd ? soFromEnd : soFromBeginning);
    return Seek(static_cast<std::int32_t>(offset), o);
}

// Found by seeking to the end and back, so it needs a stream that can seek. The position is the
// same afterwards.
std::int64_t TStream::Size() {
    const std::int64_t position = Seek(std::int64_t(0), soCurrent);
    const std::int64_t size = Seek(std::int64_t(0), soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream cannot change its size"); }

// Reads exactly `count` bytes or raises. A Read may give fewer bytes than asked for, so the loop
// goes on from where it stopped; 0 or less means that no more will come. Bytes that arrived before
// the error are already in the buffer, and the stream has moved past them.
void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        // Read takes a 32-bit count, so a longer request goes in pieces of at most 0x40000000
        // bytes (1 GiB): 3 GiB takes at least three calls.
        const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(count, 0x40000000));
        const std::int32_t got = Read(bytes, chunk);
        if (got <= 0) throw EReadError("Stream read error");
        bytes += got;
        count -= got;
    }
}

// The counterpart of ReadBuffer: a short Write is continued, and one that takes nothing raises.
// What was written before the error stays written.
void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(count, 0x40000000));
        const std::int32_t put = Write(bytes, chunk);
        if (put <= 0) throw EWriteError("Stream write error");
        bytes += put;
        count -= put;
    }
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
    // A count of 0 means the whole source from its beginning, wherever it stood. Any other count
    // copies from the source's current position.
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    const std::int64_t total = count;
    // At most 65536 bytes are held at once: 150000 bytes go as 65536, 65536 and 18928. A source
    // that ends early raises in ReadBuffer, with the earlier pieces already written.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, 0x10000)));
    while (count > 0) {
        const auto chunk = static_cast<std::int32_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size())));
        source->ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        count -= chunk;
    }
    return total;
}

// ---- Memory streams

std::int32_t TCustomMemoryStream::Read(void* buffer, std::int32_t count) {
    const auto size = static_cast<std::int64_t>(data_.size());
    // The position may lie past the end after a Seek; that reads as the end, and `size -
    // position_` below stays positive.
    if (count <= 0 || position_ >= size) return 0;
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size - position_));
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning: position_ = offset; break;
    case TSeekOrigin::soCurrent: position_ += offset; break;
    case TSeekOrigin::soEnd: position_ = static_cast<std::int64_t>(data_.size()) + offset; break;
    }
    // A position before the beginning becomes 0. One past the end is kept, for a later Write to
    // grow the data up to it.
    if (position_ < 0) position_ = 0;
    return position_;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
    if (!data_.empty()) stream->WriteBuffer(data_.data(), static_cast<std::int64_t>(data_.size()));
}

void TCustomMemoryStream::SaveToFile(const String& fileName) {
    SaveFileContents(fileName, std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    // Writing overwrites from the position on and grows the data only when it ends past them: 10
    // bytes, position 8 and count 5 give 13 bytes. The position moves only after the resize has
    // succeeded, so a failed one leaves it where it was.
    const std::int64_t end = position_ + count;
    if (end > static_cast<std::int64_t>(data_.size())) {
        try {
            data_.resize(static_cast<std::size_t>(end));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory("Out of memory while expanding memory stream");
        }
    }
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
    try {
        data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory while expanding memory stream");
    }
    // A stream made shorter pulls the position back to its new end: from 100 bytes at position 80,
    // a size of 50 leaves it at 50.
    if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
    data_.clear();
    // clear() alone keeps the capacity; this asks for the memory to be given back as well.
    data_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
    // The whole source is taken, whatever its position was, and it replaces what this stream held.
    stream->SetPosition(0);
    const std::int64_t size = stream->Size();
    // Sizing comes first because ReadBuffer writes straight into the data.
    SetSize(size);
    if (size > 0) stream->ReadBuffer(data_.data(), size);
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const String& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

TBytesStream::TBytesStream(const TBytes& bytes) { data_.assign(bytes.begin(), bytes.end()); }

TStringStream::TStringStream(const String& data) { data_.assign(data.begin(), data.end()); }

String TStringStream::ReadString(std::int32_t count) {
    String text(static_cast<std::size_t>(std::max(count, 0)), '\0');
    // Read gives 0 for a count of 0 or less and fewer bytes near the end, so the text is cut to
    // what was really read.
    text.resize(static_cast<std::size_t>(Read(text.data(), count)));
    return text;
}

void TStringStream::WriteString(const String& text) {
    WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

// ---- TFileStream

TFileStream::TFileStream(const String& fileName, std::uint16_t mode) : fileName_(NormalizePath(fileName)) {
    // Every bit of fmCreate must be set, since a mode may share some of them. Creating empties a
    // file that exists already.
    if ((mode & fmCreate) == fmCreate) {
        handle_ = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (handle_ < 0) {
            // Taken before the message is built, because ExpandFileName may change errno.
            const String reason = ErrnoMessage(errno);
            throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName_) + "\". " + reason);
        }
        return;
    }
    int flags = O_RDONLY;
    if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
    else if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
    handle_ = ::open(fileName_.c_str(), flags | O_CLOEXEC);
    if (handle_ >= 0) {
        struct stat info {};
        // Opening a directory for reading succeeds on POSIX systems and only the reads fail, so it
        // is refused here. errno is set after the close, which could change it, and the shared
        // error path below then reports it.
        if (::fstat(handle_, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(handle_);
            handle_ = -1;
            errno = EISDIR;
        }
    }
    if (handle_ < 0) {
        const String reason = ErrnoMessage(errno);
        throw EFOpenError("Cannot open file \"" + ExpandFileName(fileName_) + "\". " + reason);
    }
}

TFileStream::~TFileStream() {
    if (handle_ >= 0) ::close(handle_);
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    ssize_t n;
    // A signal that arrives before any byte was read interrupts the call without an error of the
    // file, so it is made again.
    do {
        n = ::read(handle_, buffer, static_cast<std::size_t>(count));
    } while (n < 0 && errno == EINTR);
    // An error and the end of the file both give 0; ReadBuffer turns either into EReadError.
    return n < 0 ? 0 : static_cast<std::int32_t>(n);
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    ssize_t n;
    do {
        n = ::write(handle_, buffer, static_cast<std::size_t>(count));
    } while (n < 0 && errno == EINTR);
    // A failed write gives 0, which WriteBuffer turns into EWriteError. A caller of Write itself
    // has to compare the result with `count`.
    return n < 0 ? 0 : static_cast<std::int32_t>(n);
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == soBeginning ? SEEK_SET : (origin == soCurrent ? SEEK_CUR : SEEK_END);
    const off_t result = ::lseek(handle_, static_cast<off_t>(offset), whence);
    // A failed seek, as on a pipe, gives -1 and does not raise.
    return result < 0 ? -1 : static_cast<std::int64_t>(result);
}

void TFileStream::SetSize(std::int64_t size) {
    const std::int64_t position = Position();
    if (::ftruncate(handle_, static_cast<off_t>(size)) != 0)
        throw EStreamError(ErrnoMessage(errno));
    // ftruncate leaves the file offset alone, so without this a later write would start past the
    // new end and leave a gap.
    if (position > size) SetPosition(size);
}
