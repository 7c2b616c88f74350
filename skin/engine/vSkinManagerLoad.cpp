// Choosing a skin by name and reading it from its folder, its packed file, the skin editor's data
// block or a stored skin; the format-version check; listing the skins there are.
//
// A load reads into a fresh skin and puts it in place only when the whole skin was read: a skin
// that fails (a malformed value, a damaged packed file) leaves the previous skin, its name and its
// pictures as they were.

#include <algorithm>
#include <cerrno>

#include "platform/vcl/Dialogs.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"

bool UnPackedFirst = false;
std::unique_ptr<TvnSkinConvertor> sc;
std::unique_ptr<TStringList> vnMemSkinFile;

namespace {

constexpr const char* kOptionsFile = "Options.dat";
constexpr const char* kPackedExtension = ".vsz";

// The options text, its container and the skin-changing flag live for one load.
struct LoadScope {
    LoadScope() { aSkinChanging = true; }
    ~LoadScope() {
        aSkinChanging = false;
        SkinFile.reset();
        sc.reset();
    }
};

String errorText(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Exception*>(&error)) return e->Message();
    return error.what();
}

// The file or folder of that name in the skin folder, whatever the case of its letters.
String existing(const String& path) { return FindFileIgnoringCase(path); }

// A text of a fixed-size ANSI field: up to the first NUL or the field's end.
String fieldText(const std::uint8_t* field, std::size_t size) {
    const auto* end = std::find(field, field + size, std::uint8_t(0));
    return String(field, end);
}

}  // namespace

// ---- The skin's name and folder

String TvSkinManager::GetFullSkinDirectory() const {
    const String& dir = skinDirectory_;
    const String app = GetAppPath();
    if (dir.compare(0, 2, "..") == 0) {
        // One level up from the program's folder.
        String parent = app.substr(0, app.empty() ? 0 : app.size() - 1);
        while (!parent.empty() && parent.back() != '/' && parent.back() != '\\') parent.pop_back();
        return parent + (dir.size() > 3 ? dir.substr(3) : String());
    }
    if (dir.compare(0, 2, ".\\") == 0 || dir.compare(0, 2, "./") == 0) return app + dir.substr(2);
    // A drive letter, a network path or (on this system) a leading separator make it absolute.
    const bool absolute = dir.find(':') != String::npos || dir.find("\\\\") != String::npos ||
                          (!dir.empty() && (dir[0] == '/' || dir[0] == '\\'));
    return absolute ? dir : app + dir;
}

void TvSkinManager::SetSkinDirectory(const String& value) {
    if (value == skinDirectory_) return;
    skinDirectory_ = value;
    skinData_->SkinFolder = GetFullSkinDirectory();
    if (OnSkinListChanged) OnSkinListChanged(this);
}

void TvSkinManager::SetSkinName(const String& value) {
    const String oldName = skinName_;
    const bool oldPacked = SkinIsPacked;
    skinName_ = value;
    const bool wasActive = Active();
    if (wasActive) {
        if (OnBeforeChange) OnBeforeChange(this);
        if (GetExtendedBorders() && !NonAutoUpdate && animEffects_->SkinChanging()->Active) CopyExForms(this);
        aSkinChanging = true;
        skinData_->SkinActive = false;
        if (skinName_.size() > 4 && UpperCase(skinName_.substr(skinName_.size() - 4)) == UpperCase(kPackedExtension))
            skinName_.resize(skinName_.size() - 4);
        // Both the folder and the packed file are looked for in the resolved skin directory.
        const String dir = NormalDir(GetFullSkinDirectory());
        if (UnPackedFirst && DirectoryExists(dir + value)) SkinIsPacked = false;
        else SkinIsPacked = !existing(dir + skinName_ + kPackedExtension).empty();
        try {
            if (SkinIsPacked) ReloadPackedSkin();
            else ReloadSkin();
        } catch (const std::exception& error) {
            // The previous skin stays, and so does what it was read from.
            skinName_ = oldName;
            SkinIsPacked = oldPacked;
            ShowError(errorText(error));
        }
        if (Active()) {
            if (!NonAutoUpdate) SendNewSkin(true);
            if (OnActivate && !InState(this, csDesigning) && !InState(this, csLoading)) OnActivate(this);
        } else {
            SendRemoveSkin();
            if (OnActivate && !InState(this, csDesigning)) OnActivate(this);
        }
    }
    aSkinChanging = false;
    if (wasActive && OnAfterChange) OnAfterChange(this);
    UpdateCommonDlgs(this);
}

// ---- Reading

void TvSkinManager::ReloadSkin() {
    if (!Active()) return;
    LoadScope scope;
    const String folder = GetFullSkinDirectory() + "\\" + skinName_ + "\\";
    const String options = existing(folder + kOptionsFile);
    TStringList lines;
    std::unique_ptr<TvnSkinConvertor> container;
    String skinFolder = folder;
    bool packed = false;
    if (vnMemSkinFile) {
        lines.Assign(*vnMemSkinFile);
    } else if (!options.empty() && FileExists(options)) {
        lines.LoadFromFile(options);
    } else {
        // Neither a folder nor a packed file: a skin stored in the program.
        skinFolder.clear();
        int index = internalSkins_->IndexOf(skinName_);
        if (index < 0 && internalSkins_->Count() > 0) {
            index = 0;
            skinName_ = internalSkins_->Items(0)->Name;
        }
        // Nothing to read (no stored skin, or one without bytes): the manager switches itself off
        // and the loaded skin stays as it was.
        if (index < 0 || internalSkins_->Items(index)->PackedData()->Size() == 0) {
            SetActiveValue(false);
            return;
        }
        container = std::make_unique<TvnSkinConvertor>();
        container->PackedData = internalSkins_->Items(index)->PackedData();
        container->OwnsPackedData = false;  // lent; the stored skin keeps its bytes
        ExtractPackedData(container);
        container->PackedData = nullptr;
        if (container->Options) {
            container->Options->SetPosition(0);
            lines.LoadFromStream(container->Options.get());
        }
        packed = true;
    }
    SkinFile = std::make_unique<TvSkinOptions>(lines);
    sc = std::move(container);
    readSkin(packed, skinFolder);
}

void TvSkinManager::ReloadPackedSkin() {
    if (!Active()) return;
    LoadScope scope;
    const String dir = NormalDir(GetFullSkinDirectory());
    const String file = existing(dir + skinName_ + kPackedExtension);
    std::unique_ptr<TvnSkinConvertor> container;
    if (!file.empty()) LoadSkinFromFile(file, container, true);
    // The pack was there when the skin was chosen and is gone now.
    if (!container)
        throw EFOpenError("Cannot open file \"" + dir + skinName_ + kPackedExtension + "\". " + ErrnoMessage(ENOENT));
    TStringList lines;
    lines.SetCaseSensitive(true);
    if (container->Options) {
        container->Options->SetPosition(0);
        lines.LoadFromStream(container->Options.get());
    }
    SkinFile = std::make_unique<TvSkinOptions>(lines);
    sc = std::move(container);
    readSkin(true, GetFullSkinDirectory() + "\\");
}

void TvSkinManager::CheckVersion() {
    const double version = skinData_->SkinVersion;
    if (version < 7.0) {
        bool test = InState(this, csDesigning);
        for (int i = 1; i <= ParamCount() && !test; ++i) test = AnsiLowerCase(ParamStr(i)) == "/vntest";
        if (test)
            ShowMessage("You are using an old version of the \"" + skinName_ +
                        "\" skin. Please, update a skins to latest or contact the skinning library support for "
                        "upgrading of existing skin.\r\n\r\nThis notification occurs in design-time only for your "
                        "information and will not occur in real-time.");
    } else if (version > 8.99) {
        // The message box itself is not skinned.
        const bool dialogs = skinningRules_.Contains(srStdDialogs);
        skinningRules_.Exclude(srStdDialogs);
        ShowMessage("This version of the skin have not complete support by used skinning library release.\r\n"
                    "Components must be updated up to latest version for using this skin.");
        if (dialogs) skinningRules_.Include(srStdDialogs);
    }
}

// ---- The skin editor's data block

void ReceiveData(TMessage& message, TvSkinManager* manager) {
    if (message.WParam != 7 || !manager) return;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(message.LParam);
    // The block is read as the editor lays it out; a shorter one holds no skin.
    if (!data || !data->lpData || data->cbData < kSkinEditorDataSize) return;
    std::vector<std::uint8_t> block(static_cast<const std::uint8_t*>(data->lpData),
                                    static_cast<const std::uint8_t*>(data->lpData) + kSkinEditorDataSize);
    const std::uint32_t tag = block[0] | block[1] << 8 | block[2] << 16 | std::uint32_t(block[3]) << 24;
    if (tag != kSkinEditorTag) return;
    UnPackedFirst = true;
    manager->BeginUpdate();
    struct TextScope {
        ~TextScope() { vnMemSkinFile.reset(); }
    } scope;
    vnMemSkinFile = std::make_unique<TStringList>();
    vnMemSkinFile->SetText(fieldText(block.data() + 645, 30001));
    manager->SetSkinDirectory(fieldText(block.data() + 132, 513));
    manager->SetSkinName(fieldText(block.data() + 4, 128));
    manager->EndUpdate(true, false);
    message.Result = 1;
}

// ---- Listing skins

namespace {

// The folders with an options file and the packed files of the skin folder.
void addExternalSkins(const String& folder, TvnSkinTypes skinType, TStringList& names, String& first) {
    if (!DirectoryExists(folder)) return;
    const String dir = NormalDir(folder);
    TSearchRec rec;
    for (int found = FindFirst(dir + "*.*", faAnyFile, rec); found == 0; found = FindNext(rec)) {
        if (rec.Name.empty() || rec.Name[0] == '.') continue;
        String name;
        if (rec.Attr & faDirectory) {
            const String options = FindFileIgnoringCase(dir + rec.Name + "\\" + kOptionsFile);
            if (skinType != stPacked && !options.empty() && FileExists(options)) name = rec.Name;
        } else if (ExtractFileExt(rec.Name) == kPackedExtension && skinType != stUnpacked) {
            name = rec.Name.substr(0, rec.Name.find('.'));
        }
        if (name.empty()) continue;
        if (first.empty()) first = name;
        names.Add(name);
    }
    FindClose(rec);
}

String finishList(TStringList& names, TStrings* list, const String& first) {
    names.Sort();
    list->Assign(names);
    return first;
}

}  // namespace

String TvSkinManager::GetSkinNames(TStrings* list, TvnSkinTypes skinType) {
    list->Clear();
    TStringList names;
    String first;
    for (int i = 0; i < internalSkins_->Count(); ++i) {
        if (first.empty()) first = internalSkins_->Items(i)->Name;
        names.Add(internalSkins_->Items(i)->Name);
    }
    addExternalSkins(GetFullSkinDirectory(), skinType, names, first);
    return finishList(names, list, first);
}

String TvSkinManager::GetExternalSkinNames(TStrings* list, TvnSkinTypes skinType) {
    list->Clear();
    TStringList names;
    String first;
    addExternalSkins(GetFullSkinDirectory(), skinType, names, first);
    return finishList(names, list, first);
}

String TvSkinManager::GetRandomSkin() {
    TStringList names;
    GetSkinNames(&names, stAllSkins);
    if (names.Count() == 0) return String();
    Randomize();
    return names.Strings(Random(names.Count()));
}
