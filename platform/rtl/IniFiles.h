#pragma once
// Settings files of the "[Section]" and "Name=Value" form.
//   TIniFile     reads the file at every call and writes it at once, keeping its other lines
//                (comments included); sections and names are compared without case.
//   TMemIniFile  reads the file once into memory; writes stay there until UpdateFile. Optionally
//                case-sensitive. The first of two equal names in a section wins; a line without
//                "=" is a name with an empty value; lines before the first section are dropped.
// Lines are trimmed around the name and the value; lines starting with ';' are comments.
//
// Thread safety: one thread per object.

#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"

QUAYMOR_EXCEPTION(EIniFileException, Exception);

class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(const String& fileName) : fileName_(NormalizePath(fileName)) {}
    const String& FileName() const { return fileName_; }

    virtual String ReadString(const String& section, const String& ident, const String& defaultValue) = 0;
    virtual void WriteString(const String& section, const String& ident, const String& value) = 0;
    // The names of the section's entries, in file order.
    virtual void ReadSection(const String& section, TStrings* strings) = 0;
    virtual void ReadSections(TStrings* strings) = 0;
    // The section's "name=value" lines.
    virtual void ReadSectionValues(const String& section, TStrings* strings) = 0;
    virtual void EraseSection(const String& section) = 0;
    virtual void DeleteKey(const String& section, const String& ident) = 0;
    virtual void UpdateFile() = 0;

    // A "0x" prefix reads as hexadecimal; the default when missing or not a number.
    std::int32_t ReadInteger(const String& section, const String& ident, std::int32_t defaultValue);
    void WriteInteger(const String& section, const String& ident, std::int32_t value);
    // Any integer other than 0 is true; written as "1" or "0".
    bool ReadBool(const String& section, const String& ident, bool defaultValue);
    void WriteBool(const String& section, const String& ident, bool value);
    // With "." as decimal separator whatever the locale.
    double ReadFloat(const String& section, const String& ident, double defaultValue);
    void WriteFloat(const String& section, const String& ident, double value);
    TDateTime ReadDateTime(const String& section, const String& ident, TDateTime defaultValue);
    void WriteDateTime(const String& section, const String& ident, TDateTime value);
    bool SectionExists(const String& section);
    bool ValueExists(const String& section, const String& ident);

private:
    String fileName_;
};

class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const String& fileName) : TCustomIniFile(fileName) {}

    // A value written in quotes reads without them.
    String ReadString(const String& section, const String& ident, const String& defaultValue) override;
    // Raises EIniFileException "Unable to write to <file>" when the file cannot be written.
    void WriteString(const String& section, const String& ident, const String& value) override;
    void ReadSection(const String& section, TStrings* strings) override;
    void ReadSections(TStrings* strings) override;
    void ReadSectionValues(const String& section, TStrings* strings) override;
    void EraseSection(const String& section) override;
    void DeleteKey(const String& section, const String& ident) override;
    void UpdateFile() override {}

private:
    std::vector<String> readLines() const;
    void writeLines(const std::vector<String>& lines);
};

class TMemIniFile : public TCustomIniFile {
public:
    // Reads the file when it exists.
    explicit TMemIniFile(const String& fileName);
    ~TMemIniFile() override;

    String ReadString(const String& section, const String& ident, const String& defaultValue) override;
    void WriteString(const String& section, const String& ident, const String& value) override;
    void ReadSection(const String& section, TStrings* strings) override;
    void ReadSections(TStrings* strings) override;
    void ReadSectionValues(const String& section, TStrings* strings) override;
    void EraseSection(const String& section) override;
    void DeleteKey(const String& section, const String& ident) override;
    // Writes the whole content to the file, replacing it whole. Raises EFCreateError when it cannot
    // be made, EWriteError when it cannot be written.
    void UpdateFile() override;

    // Replaces the content with the lines of `strings` / gives the content as lines.
    void SetStrings(const TStrings& strings);
    void GetStrings(TStrings* strings) const;
    void Clear();
    // Switches to another file, reading it when `reload`.
    void Rename(const String& fileName, bool reload);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);

private:
    struct Section {
        String name;
        std::unique_ptr<TStringList> lines;
    };
    Section* find(const String& section);
    Section& obtain(const String& section);
    int indexOfName(const TStringList& lines, const String& ident) const;
    void load();

    std::vector<Section> sections_;
    bool caseSensitive_ = false;
    String loadedName_;
};
