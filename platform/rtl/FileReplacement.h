#pragma once
// A file written whole or not at all. The new content goes into a temporary file of its own in the
// same folder (a fresh name, made with O_EXCL, so never through a link or into another's file:
// "." + the file's name + "." + eight characters, the name cut short where the whole would pass
// the folder's longest name, so that a name at the system's limit is replaced too),
// is flushed to the disk and closed with both results checked, and only then renamed over the
// file; the folder is flushed last, so that the new name outlives a crash too. A reader, or a
// crash at any moment, finds the old file or the new one, never an empty or a cut one; a failure
// leaves no temporary file behind and, up to the rename, the old file as it was (a folder that
// cannot be flushed is told after the rename, which has taken place).
//
// The new file keeps the permissions of the file it replaces (not its set-id bits; its owner and
// group where the process may give them), or is made with `mode` less the umask where there was
// none.
//
// What stands at the name:
//   a symbolic link  TLinkAtName::Replace: the link is replaced by the file, so that a link put
//                    where the file belongs (in a folder shared with others) never leads the write
//                    elsewhere. TLinkAtName::WriteThrough: the file the links end at is replaced
//                    and the links stay, where every link on the way belongs to this process's
//                    user or to root; a link of anyone else is refused.
//   anything but a regular file (a folder, a pipe, a device): refused, left as it is.
//
// Threads: any; one object belongs to one thread.

#include <cstddef>
#include <string_view>

#include "platform/rtl/SysUtils.h"

enum class TLinkAtName { Replace, WriteThrough };

// Where a replacement failed: making the temporary file (or what stands at the name refuses the
// file), writing it (a full disk, a late write error at flush or close), or putting it in place.
enum class TReplaceStep { None, Open, Write, Replace };

struct TReplaceFailure {
    TReplaceStep step = TReplaceStep::None;
    String file;    // the file that failed: the one replaced, or its folder
    String words;   // the C library's words for the error, or what stands at the name instead
    int error = 0;  // the errno value (EINVAL for what is not a regular file, EPERM for another's link)
    explicit operator bool() const { return step != TReplaceStep::None; }
    // "<file>: <words>".
    String Reason() const { return file + ": " + words; }
};

class TFileReplacement {
public:
    // Makes the temporary file for `path` (see Failure when it could not).
    explicit TFileReplacement(const String& path, TLinkAtName links = TLinkAtName::Replace, unsigned mode = 0666);
    // An uncommitted replacement removes its temporary file: the old file stays.
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Appends `size` bytes; false (see Failure) when they could not all be written.
    bool Write(const void* data, std::size_t size);
    // Flushes, closes and renames the temporary file over the file; false (see Failure) when any
    // of it failed. Once only.
    bool Commit();
    const TReplaceFailure& Failure() const { return failure_; }
    // The file replaced: `path`, or the file its links end at.
    const String& Target() const { return target_; }

private:
    void fail(TReplaceStep step, const String& file, int error);
    void removeTemporary();

    String target_;
    String temporary_;
    int fd_ = -1;
    bool committed_ = false;
    TReplaceFailure failure_;
};

// Replaces the file at `path` with `contents`, as a TFileReplacement does; an empty failure when
// it was replaced.
TReplaceFailure ReplaceFileContents(const String& path, std::string_view contents,
                                    TLinkAtName links = TLinkAtName::Replace, unsigned mode = 0666);

// Removes the temporary files that replacements of the file at `path` with `links` left behind
// because their process ended in the middle (killed while writing): the files in the folder where
// such a replacement makes them, named as it names them, "." + the file's name + "." + eight
// characters of [0-9a-z] (the name cut short where that would pass the folder's longest name).
// With TLinkAtName::Replace that is the folder of `path`, which is not searched when a link stands
// at its name; with TLinkAtName::WriteThrough, the folder of the file the links end at (nothing
// where a link is refused). Only regular files of this process's user that have no other name go;
// a link of such a name is left alone, never followed. A temporary being written looks the same:
// only for a caller that knows no other process replaces the file meanwhile (one that holds its
// lock). Returns how many were removed.
int RemoveLeftoverReplacements(const String& path, TLinkAtName links = TLinkAtName::Replace);

// Replaces the file at `fileName` with `contents` for the runtime's SaveToFile functions: a link
// of the user's own at the name is written through. Raises EFCreateError 'Cannot create file
// "name". reason' when the file cannot be made, EWriteError 'Cannot write file "name". reason'
// when it cannot be written whole.
void SaveFileContents(const String& fileName, std::string_view contents);
