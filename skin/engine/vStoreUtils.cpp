/*
 * Reads and writes application settings in INI files and the registry, and picks sections and
 * values out of INI text held in a string list. The overloads taking a file name build an INI
 * object for the length of the call; those taking a TMemIniFile work on the caller's object and
 * leave saving to it. Integers, lists, fonts and form placements are all built on the string
 * calls, so each value is stored as text. Nothing is kept between calls.
 */
#include "skin/engine/vStoreUtils.h"

#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vnUtils.h"

namespace {

// Empty text gives the default, but text that is no integer gives -1: with default 8, "" yields 8,
// "12" yields 12 and "12x" yields -1. Callers cannot tell such text from a stored -1.
std::int32_t integerOf(const String& text, std::int32_t defaultValue) {
    if (text.empty()) return defaultValue;
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : -1;
}

// Each call gets an object of its own, freed at the end of the calling statement, so a root key
// never carries over to the next call.
std::unique_ptr<TRegIniFile> registryAt(HKEY root) {
    auto registry = std::make_unique<TRegIniFile>(String());
    registry->SetRootKey(root);
    return registry;
}

// Paired by index with kStyles: entry 1 here, "_Italic", belongs to entry 1 there, fsItalic. Both
// tables must keep the same order and length, and the font loops run over exactly four entries.
const String kStyleKeys[] = {"_Bold", "_Italic", "_Underline", "_StrikeOut"};
const TFontStyle kStyles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};

}  // namespace

String ReadIniString(const String& section, const String& ident, const String& fileName) {
    TIniFile ini(fileName);
    return ini.ReadString(section, ident, String());
}

String ReadIniString(const String& section, const String& ident, TMemIniFile* ini) {
    return ini ? ini->ReadString(section, ident, String()) : String();
}

std::int32_t ReadIniInteger(const String& section, const String& ident, std::int32_t defaultValue, const String& fileName) {
    return integerOf(ReadIniString(section, ident, fileName), defaultValue);
}

std::int32_t ReadIniInteger(const String& section, const String& ident, std::int32_t defaultValue, TMemIniFile* ini) {
    return ini ? integerOf(ini->ReadString(section, ident, String()), defaultValue) : 0;
}

void WriteIniStr(const String& section, const String& ident, const String& value, const String& fileName) {
    TIniFile ini(fileName);
    ini.WriteString(section, ident, value);
}

void WriteIniStr(const String& section, const String& ident, const String& value, TMemIniFile* ini) {
    // Unlike the reading overloads, this one needs an object, and so do the list and font writers
    // built on it.
    ini->WriteString(section, ident, value);
}

void ReadIniStrings(TStrings* list, const String& section, const String& ident, const String& fileName) {
    // The file is loaded once, so the count and the items come from the same reading.
    TMemIniFile ini(fileName);
    ReadIniStrings(list, section, ident, &ini);
}

void ReadIniStrings(TStrings* list, const String& section, const String& ident, TMemIniFile* ini) {
    const std::int32_t count = ReadIniInteger(section, ident + "Count", 0, ini);
    // Returning before Clear keeps the caller's entries when the count is missing. A count that is
    // no integer reads as -1: the list is cleared and the loop adds nothing.
    if (count == 0) return;
    list->Clear();
    for (std::int32_t i = 0; i < count; ++i) list->Add(ReadIniString(section, ident + "Item" + IntToStr(i), ini));
}

void WriteIniStrings(const String& section, const String& ident, const String& fileName, TStrings* list) {
    TMemIniFile ini(fileName);
    // TMemIniFile holds changes in memory until UpdateFile, so both ways out must call it; the
    // exception then goes on to the caller.
    try {
        WriteIniStrings(section, ident, list, &ini);
    } catch (...) {
        ini.UpdateFile();
        throw;
    }
    ini.UpdateFile();
}

void WriteIniStrings(const String& section, const String& ident, TStrings* list, TMemIniFile* ini) {
    // The count decides what is read back. Writing 2 items over an earlier 5 leaves Item2 to Item4
    // in the section, but the reader stops after Item1.
    WriteIniStr(section, ident + "Count", IntToStr(list->Count()), ini);
    for (int i = 0; i < list->Count(); ++i) WriteIniStr(section, ident + "Item" + IntToStr(i), list->Strings(i), ini);
}

void WriteIniFont(const String& section, const String& prefix, TFont* font, TMemIniFile* ini) {
    // The colour is stored as a signed decimal number, so one with its top bit set becomes
    // negative: 0xFF000005 is written as -16777211, and the cast on reading restores the same
    // bits.
    WriteIniStr(section, prefix + "_Color", IntToStr(static_cast<std::int32_t>(font->Color())), ini);
    WriteIniStr(section, prefix + "_Name", font->Name(), ini);
    WriteIniStr(section, prefix + "_Size", IntToStr(font->Size()), ini);
    for (int i = 0; i < 4; ++i)
        WriteIniStr(section, prefix + kStyleKeys[i], font->Style().Contains(kStyles[i]) ? "1" : "0", ini);
}

void ReadIniFont(const String& section, const String& prefix, TFont* font, TMemIniFile* ini) {
    font->SetColor(static_cast<TColor>(ReadIniInteger(section, prefix + "_Color", 0, ini)));
    font->SetName(ReadIniString(section, prefix + "_Name", ini));
    font->SetSize(ReadIniInteger(section, prefix + "_Size", 8, ini));
    TFontStyles style = font->Style();
    // Only an exact 1 adds a style; a missing key (0) or unreadable text (-1) leaves it as the
    // font had it.
    for (int i = 0; i < 4; ++i)
        if (ReadIniInteger(section, prefix + kStyleKeys[i], 0, ini) == 1) style.Include(kStyles[i]);
    font->SetStyle(style);
}

void SaveFormPlacement(TForm* form, const String& fileName) {
    const String section = form->Name();
    const TWindowState state = form->WindowState();
    // In the other states the bounds are not the normal ones, so those saved earlier stay in the
    // file.
    if (state == wsNormal) {
        WriteIniStr(section, "Left", IntToStr(form->Left()), fileName);
        WriteIniStr(section, "Top", IntToStr(form->Top()), fileName);
        WriteIniStr(section, "Width", IntToStr(form->Width()), fileName);
        WriteIniStr(section, "Height", IntToStr(form->Height()), fileName);
    }
    WriteIniStr(section, "State", IntToStr(static_cast<int>(state)), fileName);
}

void RestoreFormPlacement(TForm* form, const String& fileName) {
    const String section = form->Name();
    const std::int32_t state = ReadIniInteger(section, "State", -1, fileName);
    // A missing or unreadable State reads as -1 and leaves the form untouched; the range check
    // also keeps the cast within the three window states.
    if (state < 0 || state > 2) return;
    form->SetWindowState(static_cast<TWindowState>(state));
    if (state != wsNormal) return;
    const std::int32_t left = ReadIniInteger(section, "Left", -1, fileName);
    const std::int32_t top = ReadIniInteger(section, "Top", -1, fileName);
    const std::int32_t width = ReadIniInteger(section, "Width", -1, fileName);
    const std::int32_t height = ReadIniInteger(section, "Height", -1, fileName);
    // -1 stands for a missing or unreadable number, and that bound stays as it is. Other negative
    // values are applied, such as -8 for a form reaching past the left screen edge.
    if (left != -1) form->SetLeft(left);
    if (top != -1) form->SetTop(top);
    if (width != -1) form->SetWidth(width);
    if (height != -1) form->SetHeight(height);
}

void ReadSection(TStrings* source, TStrings* target, const String& sectionName) {
    // The destructor pairs EndUpdate with the BeginUpdate below on every way out, also when adding
    // a line throws.
    struct UpdateBracket {
        TStrings* list;
        ~UpdateBracket() { list->EndUpdate(); }
    } bracket{target};
    target->BeginUpdate();
    target->Clear();
    const String header = "[" + sectionName + "]";
    int at = 0;
    while (at < source->Count() && source->Strings(at) != header) ++at;
    // Steps past the header. Without a matching header, at already equals the count, so the loop
    // does not run and target stays empty.
    for (++at; at < source->Count(); ++at) {
        const String line = source->Strings(at);
        // The test for an empty line must come first, because line[0] needs a character.
        if (line.empty() || line[0] == '[') break;
        target->Add(line);
    }
}

String ReadValue(TStrings* lines, const String& sectionName, const String& key) {
    // Only the requested name is upper-cased, so the header in the list must already be in upper
    // case to match.
    const String header = "[" + AnsiUpperCase(sectionName) + "]";
    int at = 0;
    while (at < lines->Count() && lines->Strings(at) != header) ++at;
    // The key is searched to the end of the list, past later section headers.
    for (++at; at < lines->Count(); ++at) {
        const String line = lines->Strings(at);
        if (line.empty()) continue;
        // Only "=" ends the value, so it may contain blanks: "Name=Segoe UI" gives "Segoe UI".
        if (ExtractWord(1, line, {' ', '='}) == key) return ExtractWord(2, line, {'='});
    }
    return String();
}

String ReadRegString(HKEY root, const String& section, const String& ident) {
    return registryAt(root)->ReadString(section, ident, String());
}

void WriteRegString(HKEY root, const String& section, const String& ident, const String& value) {
    registryAt(root)->WriteString(section, ident, value);
}

void DeleteRegParam(HKEY root, const String& section, const String& ident) {
    TRegistry registry;
    registry.SetRootKey(root);
    // The key is checked first and opened without permission to create it, so deleting a value
    // never leaves a new empty key behind.
    if (registry.KeyExists(section) && registry.OpenKey(section, false)) registry.DeleteValue(ident);
}

void WriteRegInteger(const String& section, const String& ident, std::int32_t value) {
    registryAt(HKEY_CURRENT_USER)->WriteInteger(section, ident, value);
}
