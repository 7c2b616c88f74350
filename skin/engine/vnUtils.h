#pragma once
// Small stateless helpers that nearly every painting routine of the skinning library uses.
// Any thread.

#include <cstdint>
#include <set>

#include "platform/rtl/Types.h"
#include "platform/rtl/SysUtils.h"
#include "skin/engine/vConst.h"

// A set of separator characters of an 8-bit text.
using TSysCharSet = std::set<char>;

// Right - Left; 0 instead of a negative value when noNegative is set.
std::int32_t WidthOf(const TRect& r, bool noNegative = false);
// Bottom - Top; 0 instead of a negative value when noNegative is set.
std::int32_t HeightOf(const TRect& r, bool noNegative = false);
// A valid cache info over `bitmap` with the drawn bitmap's origin at (x, y) in it.
TCacheInfo MakeCacheInfo(TBitmap* bitmap, std::int32_t x = 0, std::int32_t y = 0);
// True on Windows 5.1 and later.
bool IsNTFamily();
// Number of words of `text`, a word being a run of characters outside `separators`.
int WordCount(const String& text, const TSysCharSet& separators);
// The n-th word (from 1) by the same rule; empty when there are fewer words.
String ExtractWord(int n, const String& text, const TSysCharSet& separators);

class TControl;
// The control's background colour as RGB: a skinned control's answer to the background-colour
// command, else its Color; 0xFF00FF for nil.
TColor GetControlColor(TControl* control);
// The window's answer to the background-colour command as RGB; 0xFF00FF for no window.
TColor GetControlColor(HWND window);

// ---- Files, folders and properties by name (vnUtilsFiles.cpp). Stateless; any thread.

class TStrings;

// Empty stays empty; a trailing "\" stays; a trailing "/" becomes "\"; a lone drive letter gets
// ":\"; anything else gets "\".
String NormalDir(const String& dirName);
// The program file's folder with its trailing separator.
String GetAppPath();
// The program file's name without folder and extension, lower case.
String GetAppName();
String vnGetCurrentDir();
bool vnSetCurrentDir(const String& dirName);
bool vnDirExists(const String& dirName);
// One level: the parent must exist.
bool vnCreateDir(const String& dirName);
// An empty folder only.
bool vnRemoveDir(const String& dirName);
// The names of the folder's sub-folders (none starting with "."), in find order.
void GetDirs(const String& path, TStrings* list);
// Deletes the folder's contents, and with `removeFolder` the sub-folders and the folder itself
// (never a drive's root); true when everything went. A symbolic link is removed, never followed.
bool ClearDir(const String& path, bool removeFolder);
// Copies the files matching `mask` from `srcPath` to `dstPath` (made one level deep when
// missing), overwriting; failures are ignored.
void CopyFiles(const String& mask, const String& srcPath, const String& dstPath);
// Not empty and free of < > " | * ? /.
bool ValidFileName(const String& fileName);
// The last element's name of an existing file or folder; empty when it does not exist. The file
// system here keeps one name per file, so the long and the short name are that name.
String ShortToLongFileName(const String& fileName);
String LongToShortFileName(const String& fileName);
// The path with each element converted as above; a missing element gives an empty one.
String ShortToLongPath(const String& path);
String LongToShortPath(const String& path);
// The file's size in bytes; -1 when a search for its absolute name finds nothing.
std::int64_t GetFileSize(const String& fileName);
bool vnDeleteFile(const String& fileName);
bool vnCopyFile(const String& srcFile, const String& dstFile, bool failIfExists);
// 0 on success, else the system's error code.
int vnFileSetAttr(const String& fileName, int attr);
// The attributes, or 0xFFFFFFFF when the file does not exist.
std::uint32_t vnFileGetAttr(const String& fileName);
// The host library's find functions: 0 when found.
int vnFindFirst(const String& path, int attr, TSearchRec& rec);
int vnFindNext(TSearchRec& rec);
void vnFindClose(TSearchRec& rec);

// Published properties by name (ignoring case); quiet answers when the property is missing.
bool HasProperty(TObject* object, const String& propName);
TObject* GetObjProp(TObject* object, const String& propName);
void SetObjProp(TObject* object, const String& propName, TObject* value);
// -1 when there is no such property.
std::int64_t GetIntProp(TObject* object, const String& propName);
void SetIntProp(TObject* object, const String& propName, std::int64_t value);
// True when the set property holds the element named exactly (with case) `elementName`.
bool CheckSetProp(TObject* object, const String& propName, const String& elementName);
// Adds or removes one element, working on the set's text; always false.
bool SetSetPropValue(TObject* object, const String& propName, const String& elementName, bool include);
