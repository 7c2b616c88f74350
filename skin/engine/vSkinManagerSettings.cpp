// The manager's settings objects (animations, foreign control names) and its stored skins.

#include "skin/engine/vSkinManager.h"
#include "skin/engine/vnUtils.h"

// ---- Animations ----

TvnAnimEffects::TvnAnimEffects()
    : blendOnMoving_(std::make_unique<TvnBlendOnMoving>()),
      buttons_(std::make_unique<TvnBtnEffects>()),
      dialogShow_(std::make_unique<TvnDialogShow>()),
      formShow_(std::make_unique<TvnFormShow>()),
      formHide_(std::make_unique<TvnFormHide>()),
      dialogHide_(std::make_unique<TvnFormHide>()),
      minimizing_(std::make_unique<TvnMinimizing>()),
      pageChange_(std::make_unique<TvnPageChange>()),
      skinChanging_(std::make_unique<TvnSkinChanging>()) {}

TvnAnimEffects::~TvnAnimEffects() = default;

// ---- Foreign control names ----

String ThirdPartyList::GetString(int kind) const {
    return kind >= 0 && kind < vnThirdPartyTypeCount ? strings_[kind] : String();
}

// A kind outside 0 to vnThirdPartyTypeCount - 1 is ignored here and reads as an empty string in
// GetString.
void ThirdPartyList::SetString(int kind, const String& value) {
    if (kind >= 0 && kind < vnThirdPartyTypeCount) strings_[kind] = value;
}

// Brings the stored names and the manager's ThirdLists into step. With overwrite false a name that
// already has text is kept and only an empty one takes its default from vnThirdNames; with
// overwrite true the default replaces what was there.
void LoadThirdNames(TvSkinManager* manager, bool overwrite) {
    ThirdPartyList* names = manager->ThirdParty();
    for (int kind = 0; kind < vnThirdPartyTypeCount; ++kind) {
        if (overwrite || names->GetString(kind).empty()) names->SetString(kind, vnThirdNames[kind]);
        manager->ThirdLists[kind]->SetText(names->GetString(kind));
    }
}

// The way back from LoadThirdNames: the text of each list becomes the stored name. One closing
// line break is cut, so the two lines TEdit and TMemo arrive as 14 characters and are stored as 5
// + 2 + 5 = 12.
void UpdateThirdNames(TvSkinManager* manager) {
    for (int kind = 0; kind < vnThirdPartyTypeCount; ++kind) {
        String text = manager->ThirdLists[kind]->Text();
        // The list's text ends every line with a line break; the string holds them between lines.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
        manager->ThirdParty()->SetString(kind, text);
    }
}

// ---- Stored skins ----

TvStoredSkin::TvStoredSkin(TCollection* collection)
    : TCollectionItem(collection),
      MasterBitmap(std::make_unique<TBitmap>()),
      packedData_(std::make_unique<TMemoryStream>()) {}

TvStoredSkin::~TvStoredSkin() = default;

void TvStoredSkin::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TvStoredSkin*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // Emptied first, because SaveToStream writes into this stream; bytes of a longer skin held
    // before would otherwise remain behind the new ones.
    packedData_->Clear();
    other->packedData_->SaveToStream(packedData_.get());
    Name = other->Name;
    MasterBitmap->Assign(other->MasterBitmap.get());
    Shadow1Color = other->Shadow1Color;
    Shadow1Offset = other->Shadow1Offset;
    Shadow1Blur = other->Shadow1Blur;
    Shadow1Transparency = other->Shadow1Transparency;
    BorderColor = other->BorderColor;
    Version = other->Version;
    Author = other->Author;
    Description = other->Description;
}

void TvStoredSkin::ReadData(TStream* stream) { packedData_->LoadFromStream(stream); }

// Streams the packed bytes as a binary property. Both directions go through a temporary memory
// stream, because ReadData and WriteData work on streams while the reader and writer exchange a
// String of raw bytes.
void TvStoredSkin::DefineProperties(TFiler* filer) {
    TCollectionItem::DefineProperties(filer);
    filer->DefineProperty(
        "Data",
        [this](TReader* reader) {
            const String bytes = reader->ReadBinary();
            TMemoryStream stream;
            stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
            stream.SetPosition(0);
            ReadData(&stream);
        },
        [this](TWriter* writer) {
            TMemoryStream stream;
            WriteData(&stream);
            String bytes(static_cast<std::size_t>(stream.Size()), '\0');
            // WriteData left the position at the end and ReadBuffer reads from the current
            // position, so it goes back to 0. An empty skin skips the read and writes an empty
            // String.
            stream.SetPosition(0);
            if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
            writer->WriteBinary(bytes);
        },
        true);
}

void TvStoredSkin::WriteData(TStream* stream) { packedData_->SaveToStream(stream); }

TvStoredSkins::TvStoredSkins(TvSkinManager* manager)
    : TOwnedCollection(manager, ItemClass<TvStoredSkin>()), manager_(manager) {}

TvStoredSkins::~TvStoredSkins() { manager_ = nullptr; }

// The cast holds because the constructor registers TvStoredSkin as the item class of the
// collection.
TvStoredSkin* TvStoredSkins::Items(int index) const {
    return static_cast<TvStoredSkin*>(TCollection::Items(index));
}

void TvStoredSkins::SetItems(int index, TvStoredSkin* item) { Items(index)->Assign(item); }

// Compares names exactly, case included, and returns the first match, or -1 when there is none.
int TvStoredSkins::IndexOf(const String& name) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name == name) return i;
    return -1;
}

void TvStoredSkins::Assign(TPersistent*) {}

void TvStoredSkins::Update(TCollectionItem* item) {
    TOwnedCollection::Update(item);
    if (manager_ && manager_->OnSkinListChanged) manager_->OnSkinListChanged(manager_);
}

// ---- Writing stored skins back to files ----

void TvSkinManager::ExtractByIndex(int index, const String& folder) {
    // The file name is appended to dir without a separator, so this relies on NormalDir to end the
    // path with one.
    const String dir = NormalDir(folder);
    if (!vnDirExists(dir) && !CreateDir(dir)) {
        ShowError("Directory " + dir + " creation error.");
        return;
    }
    TvStoredSkin* skin = internalSkins_->Items(index);
    skin->PackedData()->SaveToFile(dir + skin->Name + " extracted.vsz");
}

void TvSkinManager::ExtractInternalSkin(const String& name, const String& folder) {
    bool found = false;
    for (int i = 0; i < internalSkins_->Count(); ++i) {
        // The loop goes on after a match, so each stored skin with this name is extracted; found
        // only decides whether the closing message appears.
        if (internalSkins_->Items(i)->Name != name) continue;
        found = true;
        if (vnDirExists(folder)) ExtractByIndex(i, folder);
        else ShowError("Directory does not exists.");
    }
    if (!found) ShowError("Skin does not exists.");
}
