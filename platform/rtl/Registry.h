#pragma once
// The host's registry, kept in files.
//   HKEY_CURRENT_USER   a text file "user-registry.txt" in $QUAYMOR_REGISTRY_DIR, else
//                       $XDG_CONFIG_HOME/quaymor, else ~/.config/quaymor (relative values are
//                       ignored and a missing home is the passwd database's: UserFolders.h;
//                       without any, the store is not used); every change is written at once
//                       and whole (a new file flushed and renamed over the old one: see
//                       FileReplacement.h), through a link of the user's own at the name to the
//                       file it ends at.
//   HKEY_LOCAL_MACHINE  read-only, describing the machine: HARDWARE\DEVICEMAP\SERIALCOMM lists
//                       the serial devices (value "\Device\ttyUSB0", data "/dev/ttyUSB0") found
//                       in /dev/ttyS* (with a UART), /dev/ttyUSB*, /dev/ttyACM*, the devices the
//                       links of /dev/serial/by-id lead to, and those links' stable names (value
//                       "\Device\serial\by-id\usb-...", data "/dev/serial/by-id/usb-...").
// Key paths use "\" and compare without case; a path starting with "\" is taken from the root.
//
// The user's file is read once per change (a change is seen by its size, times and identity) and
// kept in memory, its keys found through a hash table: each operation costs what its key path and
// values cost. The store takes what the host's registry takes: keys nested at most 512 levels
// deep, key names of at most 255 characters, value names of at most 16,383; and a file of at most
// 1 MiB (settings take kilobytes). A file past a limit (or not a plain file, or unreadable) is not
// used: the store reads as empty, refuses every change so that the file stays as it is, and says
// so once, in one sentence on standard error. A change that would take the file past a limit is
// refused (an ERegistryException, or false where the operation answers so).
//
// Thread safety: one thread per TRegistry object; several objects (and processes) may share the
// store, each operation working under a process-wide lock, and each change reading and writing the
// file whole under a lock that other processes wait for (a whole-file lock on
// "user-registry.txt.lock" beside it), so that no process loses another's change.

#include <cstdint>

#include "platform/rtl/Classes.h"

struct HKEY__;
using HKEY = HKEY__*;
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t(0x80000002));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t(0x80000003));

inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_WRITE = 0x20006;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

QUAYMOR_EXCEPTION(ERegistryException, Exception);

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegKeyInfo {
    int NumSubKeys = 0;
    int MaxSubKeyLen = 0;
    int NumValues = 0;
    int MaxValueLen = 0;
    int MaxDataLen = 0;
};

class TRegistry : public TObject {
public:
    explicit TRegistry(std::uint32_t access = KEY_ALL_ACCESS);
    ~TRegistry() override;

    HKEY RootKey() const { return rootKey_; }
    // Closes the current key.
    void SetRootKey(HKEY key);
    // Non-null while a key is open.
    HKEY CurrentKey() const;
    const String& CurrentPath() const { return currentPath_; }
    std::uint32_t Access() const { return access_; }
    void SetAccess(std::uint32_t access) { access_ = access; }
    // Writes are immediate; kept for code that sets it.
    bool LazyWrite = true;

    // Opens `key` (relative to the open key unless it starts with "\"), creating it (and the keys
    // above it) when `canCreate`. False when it does not exist or may not be created.
    bool OpenKey(const String& key, bool canCreate);
    bool OpenKeyReadOnly(const String& key);
    void CloseKey();
    bool CreateKey(const String& key);
    // Deletes the key with everything below it.
    bool DeleteKey(const String& key);
    bool KeyExists(const String& key);
    bool HasSubKeys();
    bool GetKeyInfo(TRegKeyInfo& info);
    void GetKeyNames(TStrings* strings);
    void GetValueNames(TStrings* strings);
    bool ValueExists(const String& name);
    bool DeleteValue(const String& name);
    void RenameValue(const String& oldName, const String& newName);
    TRegDataType GetDataType(const String& name);
    // Size in bytes (strings with their terminating zero); -1 when missing.
    int GetDataSize(const String& name);

    // Missing: "". Another type: ERegistryException "Invalid data type for 'name'".
    String ReadString(const String& name);
    void WriteString(const String& name, const String& value);
    void WriteExpandString(const String& name, const String& value);
    // Missing: ERegistryException "Failed to get data for 'name'".
    std::int32_t ReadInteger(const String& name);
    void WriteInteger(const String& name, std::int32_t value);
    bool ReadBool(const String& name);
    void WriteBool(const String& name, bool value);
    double ReadFloat(const String& name);
    void WriteFloat(const String& name, double value);
    // Copies up to `size` bytes; returns the number copied. Missing raises as ReadInteger.
    int ReadBinaryData(const String& name, void* buffer, int size);
    void WriteBinaryData(const String& name, const void* buffer, int size);

    // The folder of the HKEY_CURRENT_USER file, as the environment gives it; "" when none does.
    static String StoreFolder();

private:
    String resolve(const String& key) const;
    bool writable() const;

    HKEY rootKey_ = HKEY_CURRENT_USER;
    std::uint32_t access_;
    String currentPath_;
    bool open_ = false;
    bool readOnly_ = false;
};

// The registry seen as a settings file: sections are sub-keys of the key given at creation (which
// is opened, created when missing), or of the root once SetRootKey has closed that key.
class TRegIniFile : public TRegistry {
public:
    explicit TRegIniFile(const String& fileName, std::uint32_t access = KEY_ALL_ACCESS);
    const String& FileName() const { return fileName_; }

    String ReadString(const String& section, const String& ident, const String& defaultValue);
    void WriteString(const String& section, const String& ident, const String& value);
    std::int32_t ReadInteger(const String& section, const String& ident, std::int32_t defaultValue);
    void WriteInteger(const String& section, const String& ident, std::int32_t value);
    bool ReadBool(const String& section, const String& ident, bool defaultValue);
    void WriteBool(const String& section, const String& ident, bool value);
    void ReadSection(const String& section, TStrings* strings);
    void ReadSections(TStrings* strings);
    void ReadSectionValues(const String& section, TStrings* strings);
    void EraseSection(const String& section);
    void DeleteKey(const String& section, const String& ident);

private:
    // Runs `action` with the section's key open (created when `create`); false when absent.
    bool withSection(const String& section, bool create, const std::function<void()>& action);
    String fileName_;
};

// Where the machine description is read from: `folder` stands for /dev and its sibling "sys" for
// /sys; empty restores the real ones. For tests.
void SetRegistryDeviceRoot(const String& folder);
