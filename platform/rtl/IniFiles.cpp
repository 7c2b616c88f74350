/*
 * Stores and looks up named settings grouped in sections, either straight against a text file or
 * against a copy held in memory. The typed readers and writers of the base class convert to and
 * from text and go through the virtual ReadString and WriteString, so both kinds of storage share
 * the same conversions. The file-backed class keeps no state between calls: it loads all lines,
 * finds the section's range, and for a change writes all lines back. The in-memory class parses
 * once into a list of sections, and its edits reach the disk when UpdateFile turns that list back
 * into lines.
 */
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/FileReplacement.h"

// ---- TCustomIniFile

namespace {

// ReadFloat and WriteFloat both take these settings, so a number written by one parses in the
// other.
TFormatSettings pointSettings() { return TFormatSettings{}; }

// The text must already be trimmed. "[]" passes as a section with an empty name, while "[A] ;
// note" does not pass because its last character is not a bracket.
bool isSectionLine(const String& trimmed) { return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']'; }

// Call it after isSectionLine has accepted the text: with fewer than two characters, size() - 2
// would wrap around. "[ Main ]" gives "Main".
String sectionNameOf(const String& trimmed) { return Trim(trimmed.substr(1, trimmed.size() - 2)); }

// Blank lines count as comments too, and testing for them first keeps trimmed[0] valid.
bool isComment(const String& trimmed) { return trimmed.empty() || trimmed[0] == ';'; }

// Name and value of a "name=value" line; false for a line without '='.
bool splitEntry(const String& line, String& name, String& value) {
    // The first "=" divides the line, so "a=b=c" gives the name "a" and the value "b=c".
    const std::size_t at = line.find('=');
    if (at == String::npos) return false;
    name = Trim(line.substr(0, at));
    value = Trim(line.substr(at + 1));
    return true;
}

} // namespace

std::int32_t TCustomIniFile::ReadInteger(const String& section, const String& ident, std::int32_t defaultValue) {
    String text = ReadString(section, ident, "");
    // StrToIntDef takes "$" as its hexadecimal prefix, so "0x1F" becomes "$1F" and reads as 31. A
    // bare "0x" has no digits and is left as it is, which yields the default.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
    return StrToIntDef(text, defaultValue);
}

void TCustomIniFile::WriteInteger(const String& section, const String& ident, std::int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const String& section, const String& ident, bool defaultValue) {
    // The default travels as 1 or 0, so text that is not a number, such as "yes", also ends up as
    // the caller's default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const String& section, const String& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const String& section, const String& ident, double defaultValue) {
    const String text = ReadString(section, ident, "");
    return text.empty() ? defaultValue : StrToFloatDef(text, defaultValue, pointSettings());
}

void TCustomIniFile::WriteFloat(const String& section, const String& ident, double value) {
    WriteString(section, ident, FloatToStr(value, pointSettings()));
}

TDateTime TCustomIniFile::ReadDateTime(const String& section, const String& ident, TDateTime defaultValue) {
    const String text = ReadString(section, ident, "");
    TDateTime value;
    return !text.empty() && TryStrToDateTime(text, value) ? value : defaultValue;
}

void TCustomIniFile::WriteDateTime(const String& section, const String& ident, TDateTime value) {
    WriteString(section, ident, DateTimeToStr(value));
}

bool TCustomIniFile::SectionExists(const String& section) {
    TStringList names;
    ReadSection(section, &names);
    // A section with just a header has no names, so it takes the second look, through the list of
    // sections.
    if (names.Count() > 0) return true;
    TStringList sections;
    ReadSections(&sections);
    return sections.IndexOf(section) >= 0;
}

bool TCustomIniFile::ValueExists(const String& section, const String& ident) {
    TStringList names;
    // Looking for the name itself lets an entry with an empty value count as existing.
    ReadSection(section, &names);
    return names.IndexOf(ident) >= 0;
}

// ---- TIniFile: works on the file's lines, so that everything else in the file stays as it was.

std::vector<String> TIniFile::readLines() const {
    std::vector<String> lines;
    // A missing file gives no lines, which lets WriteString start a new file from nothing.
    if (!FileExists(FileName())) return lines;
    TStringList list;
    try {
        list.LoadFromFile(FileName());
    } catch (const EStreamError&) {
        return lines;  // unreadable reads as empty, as the host's profile functions do
    }
    return list.ToVector();
}

void TIniFile::writeLines(const std::vector<String>& lines) {
    TStringList list;
    list.AddStrings(lines);
    // Written as SaveToFile writes (whole, through a link of the user's own), with the reason.
    if (const TReplaceFailure failure = ReplaceFileContents(FileName(), list.Text(), TLinkAtName::WriteThrough))
        throw EIniFileException("Unable to write to " + FileName() + ": " + failure.words);
}

namespace {

// Line range [begin, end) of the entries of `section` (after its header); false when absent.
bool findSection(const std::vector<String>& lines, const String& section, std::size_t& header, std::size_t& end) {
    // The first matching header wins. For "[A]", "x=1", "[B]" and the section "a", header is 0 and
    // end is 2, so the entries run from header + 1 up to end. When the result is false both
    // outputs stay unset, and callers must return before using them.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const String t = Trim(lines[i]);
        if (isSectionLine(t) && SameText(sectionNameOf(t), section)) {
            header = i;
            end = i + 1;
            while (end < lines.size() && !isSectionLine(Trim(lines[end]))) ++end;
            return true;
        }
    }
    return false;
}

String unquote(const String& value) {
    // Removes one pair, and just when both ends carry the same quote character. The size test
    // keeps a lone quote from being taken as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

String TIniFile::ReadString(const String& section, const String& ident, const String& defaultValue) {
    const std::vector<String> lines = readLines();
    std::size_t header, end;
    if (!findSection(lines, section, header, end)) return defaultValue;
    for (std::size_t i = header + 1; i < end; ++i) {
        String name, value;
        // The first entry with the name wins, and "name=" returns an empty string, not the
        // default.
        if (!isComment(Trim(lines[i])) && splitEntry(lines[i], name, value) && SameText(name, ident))
            return unquote(value);
    }
    return defaultValue;
}

void TIniFile::WriteString(const String& section, const String& ident, const String& value) {
    std::vector<String> lines = readLines();
    const String entry = ident + "=" + value;
    std::size_t header, end;
    if (!findSection(lines, section, header, end)) {
        // A blank line sets the new section apart from what precedes it, unless the file is empty
        // or already ends in one.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
        writeLines(lines);
        return;
    }
    for (std::size_t i = header + 1; i < end; ++i) {
        String name, old;
        if (!isComment(Trim(lines[i])) && splitEntry(lines[i], name, old) && SameText(name, ident)) {
            // The whole line is replaced at its old position, so quotes or spacing around the old
            // value go with it.
            lines[i] = entry;
            writeLines(lines);
            return;
        }
    }
    // After the section's last non-blank line.
    std::size_t at = end;
    while (at > header + 1 && Trim(lines[at - 1]).empty()) --at;
    // For "[A]", "x=1", "", "[B]" the range ends at 3 and the loop steps back to 2, so the new
    // entry follows "x=1" and the blank line still separates the sections. Stopping at header + 1
    // keeps the entry below its own header.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    writeLines(lines);
}

void TIniFile::ReadSection(const String& section, TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    const std::vector<String> lines = readLines();
    std::size_t header, end;
    if (findSection(lines, section, header, end)) {
        for (std::size_t i = header + 1; i < end; ++i) {
            String name, value;
            if (!isComment(Trim(lines[i])) && splitEntry(lines[i], name, value)) strings->Add(name);
        }
    }
    strings->EndUpdate();
}

void TIniFile::ReadSections(TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    for (const String& line : readLines()) {
        const String t = Trim(line);
        if (isSectionLine(t)) strings->Add(sectionNameOf(t));
    }
    strings->EndUpdate();
}

void TIniFile::ReadSectionValues(const String& section, TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    const std::vector<String> lines = readLines();
    std::size_t header, end;
    if (findSection(lines, section, header, end)) {
        for (std::size_t i = header + 1; i < end; ++i) {
            String name, value;
            // Rebuilt from the trimmed name and unquoted value, so that the values match what
            // ReadString returns.
            if (!isComment(Trim(lines[i])) && splitEntry(lines[i], name, value)) strings->Add(name + "=" + unquote(value));
        }
    }
    strings->EndUpdate();
}

void TIniFile::EraseSection(const String& section) {
    std::vector<String> lines = readLines();
    std::size_t header, end;
    if (!findSection(lines, section, header, end)) return;
    // Takes out the header and everything up to the next header, including comments and blank
    // lines.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header), lines.begin() + static_cast<std::ptrdiff_t>(end));
    writeLines(lines);
}

void TIniFile::DeleteKey(const String& section, const String& ident) {
    std::vector<String> lines = readLines();
    std::size_t header, end;
    if (!findSection(lines, section, header, end)) return;
    for (std::size_t i = header + 1; i < end; ++i) {
        String name, value;
        if (!isComment(Trim(lines[i])) && splitEntry(lines[i], name, value) && SameText(name, ident)) {
            // The erase makes end out of date, so the method leaves at once. A later entry with
            // the same name stays and is the one ReadString finds next.
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            writeLines(lines);
            return;
        }
    }
}

// ---- TMemIniFile

TMemIniFile::TMemIniFile(const String& fileName) : TCustomIniFile(fileName), loadedName_(FileName()) { load(); }

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::load() {
    // Cleared before the file is looked for, so a missing file leaves empty content and not that
    // of the previous file.
    Clear();
    if (!FileExists(loadedName_)) return;
    TStringList list;
    list.LoadFromFile(loadedName_);
    SetStrings(list);
}

void TMemIniFile::Clear() { sections_.clear(); }

void TMemIniFile::SetStrings(const TStrings& strings) {
    Clear();
    Section* current = nullptr;
    for (int i = 0; i < strings.Count(); ++i) {
        const String t = Trim(strings[i]);
        if (isComment(t)) continue;
        if (isSectionLine(t)) {
            // obtain may grow sections_ and move its elements, so the pointer is taken afresh at
            // each header and nothing else in the loop adds sections. A repeated header returns
            // the existing section, which merges the entries of both.
            current = &obtain(sectionNameOf(t));
            continue;
        }
        if (!current) continue;  // entries before the first section belong nowhere
        // A line without "=" is a name with an empty value.
        String name, value;
        // Stored without spaces around "=", so that " x = 1" is found under the name "x". Quotes
        // stay part of the value here.
        if (splitEntry(t, name, value)) current->lines->Add(name + "=" + value);
        else current->lines->Add(t + "=");
    }
}

void TMemIniFile::GetStrings(TStrings* strings) const {
    strings->BeginUpdate();
    strings->Clear();
    for (const Section& section : sections_) {
        strings->Add("[" + section.name + "]");
        for (int i = 0; i < section.lines->Count(); ++i) strings->Add(section.lines->Get(i));
        strings->Add("");
    }
    strings->EndUpdate();
}

void TMemIniFile::UpdateFile() {
    TStringList list;
    GetStrings(&list);
    // Goes to loadedName_, which Rename changes, whereas FileName() keeps the name given at
    // construction.
    list.SaveToFile(loadedName_);
}

void TMemIniFile::Rename(const String& fileName, bool reload) {
    loadedName_ = NormalizePath(fileName);
    // Without a reload the present content is kept, and the next UpdateFile writes it to the new
    // file.
    if (reload) load();
}

void TMemIniFile::SetCaseSensitive(bool value) {
    caseSensitive_ = value;
    // Name lookup inside a section depends on the list's own flag, so each existing list must
    // follow the change.
    for (Section& section : sections_) section.lines->SetCaseSensitive(value);
}

TMemIniFile::Section* TMemIniFile::find(const String& section) {
    // The returned pointer points into sections_ and holds until a section is added or erased.
    for (Section& s : sections_)
        if (caseSensitive_ ? s.name == section : AnsiSameText(s.name, section)) return &s;
    return nullptr;
}

TMemIniFile::Section& TMemIniFile::obtain(const String& section) {
    if (Section* s = find(section)) return *s;
    Section created{section, std::make_unique<TStringList>()};
    // A new list must take over the current setting, since SetCaseSensitive reaches just the
    // sections that exist when it is called.
    created.lines->SetCaseSensitive(caseSensitive_);
    sections_.push_back(std::move(created));
    return sections_.back();
}

int TMemIniFile::indexOfName(const TStringList& lines, const String& ident) const {
    return lines.IndexOfName(ident);  // the first of equal names
}

String TMemIniFile::ReadString(const String& section, const String& ident, const String& defaultValue) {
    Section* s = find(section);
    if (!s) return defaultValue;
    const int index = indexOfName(*s->lines, ident);
    return index < 0 ? defaultValue : s->lines->ValueFromIndex(index);
}

void TMemIniFile::WriteString(const String& section, const String& ident, const String& value) {
    // Creates the section when it is absent, so a write needs no earlier setup.
    Section& s = obtain(section);
    const String line = ident + "=" + value;
    const int index = indexOfName(*s.lines, ident);
    if (index >= 0) s.lines->Put(index, line);
    else s.lines->Add(line);
}

void TMemIniFile::ReadSection(const String& section, TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    if (Section* s = find(section)) {
        for (int i = 0; i < s->lines->Count(); ++i) {
            const String name = s->lines->Names(i);
            // A line such as "=5" has an empty name and is left out.
            if (!name.empty()) strings->Add(name);
        }
    }
    strings->EndUpdate();
}

void TMemIniFile::ReadSections(TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    for (const Section& s : sections_) strings->Add(s.name);
    strings->EndUpdate();
}

void TMemIniFile::ReadSectionValues(const String& section, TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    if (Section* s = find(section)) strings->AddStrings(*s->lines);
    strings->EndUpdate();
}

void TMemIniFile::EraseSection(const String& section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        // The same match as in find, repeated because erase needs an iterator. Returning at once
        // avoids using that iterator after the erase.
        if (caseSensitive_ ? it->name == section : AnsiSameText(it->name, section)) {
            sections_.erase(it);
            return;
        }
    }
}

void TMemIniFile::DeleteKey(const String& section, const String& ident) {
    Section* s = find(section);
    if (!s) return;
    const int index = indexOfName(*s->lines, ident);
    // The section remains even when its last entry goes, and ReadSections still lists it.
    if (index >= 0) s->lines->Delete(index);
}
