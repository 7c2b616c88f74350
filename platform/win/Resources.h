#pragma once
// Resources: pictures and data embedded in the program, found by name (or integer id) and type.
//
// Every library that owns resources registers a table of them at start-up (resources/ holds the
// program's own; cmake/QuaymorResources.cmake makes a table from a list of files). All tables make
// up the one program module, HInstance; a table registered later hides entries of the same type and
// name in earlier ones. Names are compared without regard to case; "#123" names id 123.
//
// Threads: the table may be read from any thread; registration happens during start-up and
// shut-down (static construction and destruction) and is guarded as well.

#include <cstddef>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"

// ---- Types and the program module ----------------------------------------------------------
inline bool IS_INTRESOURCE(LPCSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

inline const LPCSTR RT_CURSOR = MAKEINTRESOURCE(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCE(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCE(3);
inline const LPCSTR RT_MENU = MAKEINTRESOURCE(4);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCE(5);
inline const LPCSTR RT_STRING = MAKEINTRESOURCE(6);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCE(10);
inline const LPCSTR RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCE(14);

// The program module: the one instance every registered table belongs to.
inline const HINSTANCE HInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
// HInstance for a null name or the program's own name; a present system library's handle
// (SystemLibraries.h); null for any other module.
HMODULE GetModuleHandle(LPCSTR moduleName);

// ---- Tables ---------------------------------------------------------------------------------
// One resource; type and name are strings or MAKEINTRESOURCE ids. The data stay where they are
// (normally a constant array of the library that registers them).
struct ResourceEntry {
    LPCSTR type;
    LPCSTR name;
    const BYTE* data;
    std::size_t size;
};

void RegisterResourceTable(const ResourceEntry* entries, std::size_t count);
void UnregisterResourceTable(const ResourceEntry* entries);

// Registers a table for the lifetime of the object: a library holds one as a static object.
class ResourceTableRegistration {
public:
    ResourceTableRegistration(const ResourceEntry* entries, std::size_t count) : entries_(entries) {
        RegisterResourceTable(entries, count);
    }
    ~ResourceTableRegistration() { UnregisterResourceTable(entries_); }
    ResourceTableRegistration(const ResourceTableRegistration&) = delete;
    ResourceTableRegistration& operator=(const ResourceTableRegistration&) = delete;

private:
    const ResourceEntry* entries_;
};

// ---- Reading ---------------------------------------------------------------------------------
// Null when the module is not the program's or no such resource exists.
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Resources are never unloaded; kept for callers that pair it with LoadResource.
BOOL FreeResource(HGLOBAL data);

// Copies string resource `id` (UTF-8) into buffer, truncated to bufferMax - 1 bytes and
// terminated; answers the bytes copied, 0 when the string is missing or empty. With bufferMax 0
// nothing is copied and the answer is the string's full length.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
// String resource `id` of the program, "" when missing.
String LoadStr(UINT id);

QUAYMOR_EXCEPTION(EResNotFound, Exception);

// A read-only stream over a resource's bytes. A missing resource raises EResNotFound
// "Resource <name> not found".
class TResourceStream : public TCustomMemoryStream {
public:
    TResourceStream(HINSTANCE instance, const String& name, LPCSTR type);
    TResourceStream(HINSTANCE instance, int id, LPCSTR type);
    static TResourceStream* CreateFromID(HINSTANCE instance, int id, LPCSTR type) {
        return new TResourceStream(instance, id, type);
    }
    // Raises EStreamError "Can't write to a read-only resource stream".
    std::int32_t Write(const void* buffer, std::int32_t count) override;

private:
    void initialize(HINSTANCE instance, LPCSTR name, LPCSTR type, const String& shownName);
};

// ---- Icons and bitmaps from resources and the system -------------------------------------------
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const LPCSTR IDI_ERROR = MAKEINTRESOURCE(32513);
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const LPCSTR IDI_WARNING = MAKEINTRESOURCE(32515);
inline const LPCSTR IDI_INFORMATION = MAKEINTRESOURCE(32516);
inline const LPCSTR IDI_WINLOGO = MAKEINTRESOURCE(32517);
inline const LPCSTR IDI_HAND = IDI_ERROR;
inline const LPCSTR IDI_EXCLAMATION = IDI_WARNING;
inline const LPCSTR IDI_ASTERISK = IDI_INFORMATION;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_COPYRETURNORG = 0x0004;
constexpr UINT LR_COPYDELETEORG = 0x0008;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;
constexpr UINT LR_COPYFROMRESOURCE = 0x4000;  // CopyImage: the copy is made at the asked size
constexpr UINT LR_SHARED = 0x8000;

// A system icon (IDI_*, instance null) or an icon group of the program at the system's icon size.
// System icons are shared and stay valid for the program's life: callers do not destroy them.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// An icon image as stored in an RT_ICON resource (a DIB with its AND mask) at cx x cy (0: its own
// size). Images stored as PNG are not read.
HICON CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL icon, DWORD version, int cx, int cy,
                               UINT flags);
// Among the images of an RT_GROUP_ICON directory, the id of the one nearest to cx x cy (0: the
// system's icon size); 0 when the directory is malformed.
int LookupIconIdFromDirectoryEx(const BYTE* directory, BOOL icon, int cx, int cy, UINT flags);
// IMAGE_BITMAP (RT_BITMAP, a DIB section) or IMAGE_ICON (RT_GROUP_ICON) from the program's
// resources, or IMAGE_ICON system icons with a null instance. Files (LR_LOADFROMFILE) are not read.
HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
// A copy of a bitmap or icon, stretched (nearest pixel) to cx x cy when those are not 0.
// LR_COPYDELETEORG deletes the original; LR_COPYRETURNORG answers the original when no change of
// size is asked.
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);
