#pragma once
// Skins stored inside the program: each one the bytes of a packed skin with the values that
// describe it, kept by a skin manager in a collection of its own.
//
// Threads: the user-interface thread.

#include <cstdint>
#include <memory>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"

class TvSkinManager;

// One stored skin: the bytes of a packed skin (the binary property "Data") and values that describe
// it to the designer.
class TvStoredSkin : public TCollectionItem {
public:
    explicit TvStoredSkin(TCollection* collection);
    ~TvStoredSkin() override;
    // From another stored skin: its packed bytes and every value; no source raises.
    void Assign(TPersistent* source) override;
    // The binary property "Data": its reader replaces the packed bytes, its writer writes them all.
    void ReadData(TStream* stream);
    void WriteData(TStream* stream);
    TMemoryStream* PackedData() const { return packedData_.get(); }

protected:
    // The binary property "Data", written for every item, also an empty one.
    void DefineProperties(TFiler* filer) override;

public:

    String Name;
    std::unique_ptr<TBitmap> MasterBitmap;
    double Version = 0;
    String Description;
    String Author;
    std::int32_t Shadow1Offset = 0;
    TColor Shadow1Color = 0;
    std::int32_t Shadow1Blur = -1;
    std::int32_t Shadow1Transparency = 0;
    TColor BorderColor = 0xFF00FF;

private:
    std::unique_ptr<TMemoryStream> packedData_;
};

// The stored skins of a manager; every change fires the manager's OnSkinListChanged.
class TvStoredSkins : public TOwnedCollection {
public:
    explicit TvStoredSkins(TvSkinManager* manager);
    ~TvStoredSkins() override;
    TvStoredSkin* Items(int index) const;
    void SetItems(int index, TvStoredSkin* item);
    TvStoredSkin* Add() { return static_cast<TvStoredSkin*>(TCollection::Add()); }
    // The first skin named exactly `name`; -1 when none.
    int IndexOf(const String& name) const;
    // Does nothing: stored skins reach a manager item by item.
    void Assign(TPersistent* source) override;

protected:
    void Update(TCollectionItem* item) override;

private:
    TvSkinManager* manager_;
};
