#pragma once
// Settings kept in INI files and in the registry for applications: texts, integers, string lists,
// fonts and a form's placement, and two readers of INI text held in a string list. Nothing in the
// library calls them. Stateless; each call belongs to its calling thread.

#include <cstdint>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"

class TFont;
class TForm;

// The value, or an empty text.
String ReadIniString(const String& section, const String& ident, const String& fileName);
String ReadIniString(const String& section, const String& ident, TMemIniFile* ini);
// The value; `defaultValue` when it is missing or empty; -1 when it is not an integer (0 without
// an INI object).
std::int32_t ReadIniInteger(const String& section, const String& ident, std::int32_t defaultValue, const String& fileName);
std::int32_t ReadIniInteger(const String& section, const String& ident, std::int32_t defaultValue, TMemIniFile* ini);
// Written at once into the file / into the object (saving is the caller's).
void WriteIniStr(const String& section, const String& ident, const String& value, const String& fileName);
void WriteIniStr(const String& section, const String& ident, const String& value, TMemIniFile* ini);

// A list under key K: "KCount" and "KItem0", "KItem1"... A count of 0 leaves `list` unchanged.
void ReadIniStrings(TStrings* list, const String& section, const String& ident, const String& fileName);
void ReadIniStrings(TStrings* list, const String& section, const String& ident, TMemIniFile* ini);
// The file is saved also when writing fails on the way.
void WriteIniStrings(const String& section, const String& ident, const String& fileName, TStrings* list);
void WriteIniStrings(const String& section, const String& ident, TStrings* list, TMemIniFile* ini);

// Keys P_Color, P_Name, P_Size, P_Bold, P_Italic, P_Underline, P_StrikeOut.
void WriteIniFont(const String& section, const String& prefix, TFont* font, TMemIniFile* ini);
// Styles read as 1 are added; none is removed.
void ReadIniFont(const String& section, const String& prefix, TFont* font, TMemIniFile* ini);

// Section = the form's name; Left, Top, Width, Height (normal state only) and State (0 normal,
// 1 minimised, 2 maximised).
void SaveFormPlacement(TForm* form, const String& fileName);
void RestoreFormPlacement(TForm* form, const String& fileName);

// The lines of section [name] (exact) up to the first empty line or next header.
void ReadSection(TStrings* source, TStrings* target, const String& sectionName);
// In section [NAME] (the name upper-cased), the text after "=" of the first line whose first word
// (words end at blanks and "=") is `key`; empty when none.
String ReadValue(TStrings* lines, const String& sectionName, const String& key);

// Sections are keys below `root`, idents values in them.
String ReadRegString(HKEY root, const String& section, const String& ident);
void WriteRegString(HKEY root, const String& section, const String& ident, const String& value);
void DeleteRegParam(HKEY root, const String& section, const String& ident);
// Under the current user's root.
void WriteRegInteger(const String& section, const String& ident, std::int32_t value);
