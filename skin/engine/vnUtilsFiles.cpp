// The file, folder, path and property-by-name functions of the utility unit.

#include "platform/shell/ShellApi.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"
#include "skin/engine/vnUtils.h"

namespace {

// The search result that ClearDir accepts as a normal end of the listing, as opposed to a search
// broken off by an error.
constexpr int kNoMoreFiles = 18;

// Matches "." and "..", and also any other name with a leading dot, such as ".cache".
bool startsWithDot(const String& name) { return !name.empty() && name[0] == '.'; }

const TPropInfo* propertyOf(TObject* object, const String& propName) {
    // A null object is treated like a missing property, so the property functions below accept
    // null.
    return object ? GetPropInfo(object, propName) : nullptr;
}

// The name of the last element when the file or folder exists; one name per file here.
String existingName(const String& fileName) {
    // Trailing separators go first because ExtractFileName would find nothing after them:
    // "C:\dir\" becomes "C:\dir" and gives "dir".
    String path = fileName;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    if (!FileExists(path) && !DirectoryExists(path)) return String();
    return ExtractFileName(path);
}

String convertPath(const String& path, String (*convert)(const String&)) {
    // Works from the right, handing convert the whole path up to the current element so that its
    // existence test sees a full path. For "C:\a\b" it converts "C:\a\b" to "b", then "C:\a" to
    // "a", and what is left, "C:", goes in front unconverted.
    String copy = path, result;
    // The element is cut off in the loop step, after convert has seen it; "/" does not split the
    // path.
    for (std::size_t at; (at = copy.find_last_of('\\')) != String::npos; copy.erase(at))
        result = "\\" + convert(copy) + result;
    return copy + result;
}

}  // namespace

String NormalDir(const String& dirName) {
    // GetDirs, ClearDir and CopyFiles append names directly to this result, so they depend on its
    // closing separator.
    if (dirName.empty()) return dirName;
    switch (dirName.back()) {
    case '\\': return dirName;
    case '/': return dirName.substr(0, dirName.size() - 1) + "\\";
    default: return dirName.size() == 1 ? dirName + ":\\" : dirName + "\\";
    }
}

String GetAppPath() { return ExecutableFolder(); }

String GetSystemDir() { return GetSystemDirectory(); }

String GetAppName() {
    const String name = ExtractFileName(ParamStr(0));
    // The extension's length includes its dot, so "Demo.EXE" loses four characters and gives
    // "demo".
    return AnsiLowerCase(name.substr(0, name.size() - ExtractFileExt(name).size()));
}

String vnGetCurrentDir() { return GetCurrentDir(); }
bool vnSetCurrentDir(const String& dirName) { return SetCurrentDir(dirName); }
bool vnDirExists(const String& dirName) { return DirectoryExists(dirName); }
bool vnCreateDir(const String& dirName) { return CreateDir(dirName); }
bool vnRemoveDir(const String& dirName) { return RemoveDir(dirName); }

void GetDirs(const String& path, TStrings* list) {
    // Clearing comes before the existence test, so a missing folder leaves an empty list rather
    // than old names.
    list->Clear();
    if (!DirectoryExists(path)) return;
    TSearchRec rec;
    // faAnyFile brings in plain files as well, so the attribute test below has to pick out the
    // folders.
    for (int found = FindFirst(NormalDir(path) + "*.*", faAnyFile, rec); found == 0; found = FindNext(rec))
        if ((rec.Attr & faDirectory) && !startsWithDot(rec.Name)) list->Add(rec.Name);
    FindClose(rec);
}

// Empties the folder depth first and goes on after a failure, which shows in the result. With
// removeFolder false the sub-folders are emptied but stay in place.
bool ClearDir(const String& path, bool removeFolder) {
    bool result = DirectoryExists(path);
    if (!result) return false;
    const String folder = NormalDir(path);
    TSearchRec rec;
    int found = FindFirst(folder + "*.*", faAnyFile, rec);
    for (; found == 0; found = FindNext(rec)) {
        // "." and ".." must be passed over, or the recursion would enter this folder again and
        // then its parent.
        if (startsWithDot(rec.Name) || rec.Attr == faVolumeID) continue;
        const String full = folder + rec.Name;
        // Tested before the plain folder case, since a link to a folder has both attributes and
        // would otherwise be entered.
        if ((rec.Attr & faDirectory) && (rec.Attr & faSymLink)) {
            // A link to a folder elsewhere: only the link goes, never what it points to.
            result = RemoveDir(full) && result;
        } else if (rec.Attr & faDirectory) {
            // The call stands left of && so that it still runs once an earlier entry has failed;
            // the other way round, one failure would skip all the rest.
            result = ClearDir(full, removeFolder) && result;
        } else if (!(rec.Attr & faVolumeID)) {
            // Windows refuses to delete a read-only file, so its attributes are replaced first.
            if (rec.Attr & faReadOnly) FileSetAttr(full, faArchive);
            result = DeleteFile(full) && result;
        }
    }
    // The search must be closed before RemoveDir, because an open search handle keeps the folder
    // in use.
    FindClose(rec);
    const bool drive = path.size() == 2 && path[1] == ':';
    // The folder goes only if each step succeeded and the listing ran to its normal end; after a
    // broken-off search, entries could remain.
    if (removeFolder && result && found == kNoMoreFiles && !drive) result = RemoveDir(path) && result;
    return result;
}

void CopyFiles(const String& mask, const String& srcPath, const String& dstPath) {
    // The result is not checked: if the folder cannot be made, the copies below simply fail one by
    // one.
    if (!DirectoryExists(dstPath)) vnCreateDir(dstPath);
    const String source = NormalDir(srcPath), target = NormalDir(dstPath);
    TSearchRec rec;
    for (int found = FindFirst(source + mask, faAnyFile, rec); found == 0; found = FindNext(rec)) {
        // Sub-folders are passed over, so the copy covers a single level.
        if (startsWithDot(rec.Name) || (rec.Attr & faVolumeID) || (rec.Attr & faDirectory)) continue;
        CopyFile(source + rec.Name, target + rec.Name, false);
    }
    FindClose(rec);
}

bool ValidFileName(const String& fileName) {
    return !fileName.empty() && fileName.find_first_of("<>\"|*?/") == String::npos;
}

String ShortToLongFileName(const String& fileName) { return existingName(fileName); }
String LongToShortFileName(const String& fileName) { return existingName(fileName); }
String ShortToLongPath(const String& path) { return convertPath(path, &ShortToLongFileName); }
String LongToShortPath(const String& path) { return convertPath(path, &LongToShortFileName); }

std::int64_t GetFileSize(const String& fileName) {
    TSearchRec rec;
    // The size comes from the directory entry, so the file itself is not opened.
    const int found = FindFirst(ExpandFileName(fileName), 0xFF, rec);
    const std::int64_t size = found == 0 ? rec.Size : -1;
    FindClose(rec);
    return size;
}

bool vnDeleteFile(const String& fileName) { return DeleteFile(fileName); }

bool vnCopyFile(const String& srcFile, const String& dstFile, bool failIfExists) {
    return CopyFile(srcFile, dstFile, failIfExists);
}

int vnFileSetAttr(const String& fileName, int attr) { return FileSetAttr(fileName, attr); }

// The cast turns a failure result of -1 into 0xFFFFFFFF.
std::uint32_t vnFileGetAttr(const String& fileName) { return static_cast<std::uint32_t>(FileGetAttr(fileName)); }

TIcon* GetIconForFile(const String& fileName, UINT shellFlags) {
    constexpr UINT kShellIcon = 0x000100;  // SHGFI_ICON: the icon handle itself
    if (!FileExists(fileName)) return nullptr;
    SHFILEINFO info;
    // Both tests are needed: the call can report success and still leave no icon handle.
    if (!SHGetFileInfo(fileName.c_str(), 0, &info, sizeof info, shellFlags | kShellIcon) || !info.hIcon) return nullptr;
    auto* icon = new TIcon();
    icon->SetHandle(info.hIcon);
    // An icon that took no usable image is deleted here, so the caller gets either a filled icon
    // or null.
    if (icon->Empty()) {
        delete icon;
        return nullptr;
    }
    return icon;
}

int vnFindFirst(const String& path, int attr, TSearchRec& rec) { return FindFirst(path, attr, rec); }
int vnFindNext(TSearchRec& rec) { return FindNext(rec); }
void vnFindClose(TSearchRec& rec) { FindClose(rec); }
TFindHandle vnFindFirstFile(const String& path, TWin32FindData& data) { return FindFirstFile(path, data); }
bool vnFindNextFile(TFindHandle handle, TWin32FindData& data) { return FindNextFile(handle, data); }

bool HasProperty(TObject* object, const String& propName) { return propertyOf(object, propName) != nullptr; }

TObject* GetObjProp(TObject* object, const String& propName) {
    const TPropInfo* info = propertyOf(object, propName);
    // A property without an object getter gives null, just like a missing one.
    return info && info->GetObj ? info->GetObj(object) : nullptr;
}

void SetObjProp(TObject* object, const String& propName, TObject* value) {
    // The lookup comes first so that a missing property or a null object makes this a quiet no-op.
    if (propertyOf(object, propName)) SetObjectProp(object, propName, value);
}

std::int64_t GetIntProp(TObject* object, const String& propName) {
    const TPropInfo* info = propertyOf(object, propName);
    // -1 can also be a property's real value; HasProperty tells the two cases apart.
    return info && info->GetOrd ? info->GetOrd(object) : -1;
}

void SetIntProp(TObject* object, const String& propName, std::int64_t value) {
    if (propertyOf(object, propName)) SetOrdProp(object, propName, value);
}

bool CheckSetProp(TObject* object, const String& propName, const String& elementName) {
    const TPropInfo* info = propertyOf(object, propName);
    // The kind is checked before GetOrd is called, so other properties answer false without being
    // read.
    if (!info || info->Kind != TTypeKind::tkSet) return false;
    const auto bits = static_cast<std::uint64_t>(info->GetOrd(object));
    // Bit i stands for ValueNames[i], for at most 32 elements: bits of 5, binary 101, mean that
    // elements 0 and 2 are in the set.
    for (std::size_t i = 0; i < info->ValueNames.size() && i < 32; ++i)
        if ((bits & (std::uint64_t(1) << i)) && info->ValueNames[i] == elementName) return true;
    return false;
}

bool SetSetPropValue(TObject* object, const String& propName, const String& elementName, bool include) {
    if (!propertyOf(object, propName)) return false;
    String text = GetSetProp(object, propName);
    if (include) {
        if (text.find(elementName) == String::npos) {
            // The comma is added only between elements, so an empty set takes the bare name. The
            // property is written only when the text changes.
            text = text.empty() ? elementName : text + "," + elementName;
            SetSetProp(object, propName, text);
        }
        return false;
    }
    // The forms with a comma come first so that a separator leaves with its element: taking "b"
    // from "a,b,c" removes ",b" and leaves "a,c", taking "a" from "a,b" removes "a,", and a sole
    // element matches the bare name.
    for (const String& piece : {"," + elementName, elementName + ",", elementName}) {
        const std::size_t at = text.find(piece);
        if (at == String::npos) continue;
        text.erase(at, piece.size());
        SetSetProp(object, propName, text);
        // Stops after one removal, since the shorter forms could otherwise match in what remains.
        break;
    }
    return false;
}
