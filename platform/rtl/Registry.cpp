#include "platform/rtl/Registry.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// ---- The store: keys with ordered values, kept as text
//
//   [Software\Maker\Program]
//   Name=sz:text          (also expand:, dword:<decimal>, hex:<two hex digits per byte>)
// In names and texts "\\" stands for a backslash, "\e" for '=', "\n" and "\r" for line breaks.

struct RegValue {
    String name;
    TRegDataType type = rdUnknown;
    std::vector<std::uint8_t> data;  // strings without their terminating zero
};

struct RegKey {
    String path;  // "" is the root; no leading or trailing "\"
    std::vector<RegValue> values;
};

struct Store {
    std::vector<RegKey> keys;

    RegKey* find(const String& path) {
        for (RegKey& key : keys)
            if (AnsiSameText(key.path, path)) return &key;
        return nullptr;
    }
    // Creates the key and every key above it.
    RegKey& obtain(const String& path) {
        if (RegKey* key = find(path)) return *key;
        if (!path.empty()) {
            const std::size_t at = path.rfind('\\');
            obtain(at == String::npos ? String() : path.substr(0, at));
        }
        keys.push_back(RegKey{path, {}});
        return keys.back();
    }
};

std::mutex registryLock;
String deviceRoot = "/dev";
String sysRoot = "/sys";

// A line that begins with "[" and ends with "]" heads a key, so a value's name that begins with
// "[" is written "\[" (which any reader of the file unescapes to "[").
String escape(const String& text) {
    String out;
    for (char c : text) {
        switch (c) {
        case '[': out += out.empty() ? "\\[" : "["; break;
        case '\\': out += "\\\\"; break;
        case '=': out += "\\e"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

String unescape(const String& text) {
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'e' ? '=' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// A key path as the interface takes it: "/" and "\\" both part keys, and empty parts are dropped.
String cleanPath(const String& path) {
    String out;
    for (const String& part : SplitString(StringReplace(path, "/", "\\", {rfReplaceAll}), "\\")) {
        if (part.empty()) continue;
        if (!out.empty()) out += '\\';
        out += part;
    }
    return out;
}

String storeFile() { return IncludeTrailingPathDelimiter(TRegistry::StoreFolder()) + "user-registry.txt"; }

Store loadUserStore() {
    Store store;
    store.obtain("");
    std::ifstream in(storeFile(), std::ios::binary);
    if (!in) return store;
    RegKey* current = nullptr;
    String line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            // Read as the interface would name it, so that every key read can be opened again.
            current = &store.obtain(cleanPath(line.substr(1, line.size() - 2)));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!current || equals == String::npos) continue;
        const std::size_t colon = line.find(':', equals);
        if (colon == String::npos) continue;
        RegValue value;
        value.name = unescape(line.substr(0, equals));
        const String type = line.substr(equals + 1, colon - equals - 1);
        const String data = line.substr(colon + 1);
        if (type == "sz" || type == "expand") {
            value.type = type == "sz" ? rdString : rdExpandString;
            const String text = unescape(data);
            value.data.assign(text.begin(), text.end());
        } else if (type == "dword") {
            value.type = rdInteger;
            const std::int32_t v = StrToIntDef(data, 0);
            value.data.resize(4);
            std::memcpy(value.data.data(), &v, 4);
        } else if (type == "hex") {
            value.type = rdBinary;
            for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
                unsigned byte = 0;
                std::from_chars(data.data() + i, data.data() + i + 2, byte, 16);
                value.data.push_back(static_cast<std::uint8_t>(byte));
            }
        } else {
            continue;
        }
        current->values.push_back(std::move(value));
    }
    return store;
}

void saveUserStore(const Store& store) {
    const String folder = TRegistry::StoreFolder();
    if (!ForceDirectories(folder)) throw ERegistryException("Failed to create key " + folder);
    std::ostringstream out;
    for (const RegKey& key : store.keys) {
        out << '[' << key.path << "]\n";
        for (const RegValue& value : key.values) {
            out << escape(value.name) << '=';
            switch (value.type) {
            case rdString:
            case rdExpandString:
                out << (value.type == rdString ? "sz:" : "expand:")
                    << escape(String(value.data.begin(), value.data.end()));
                break;
            case rdInteger: {
                std::int32_t v = 0;
                std::memcpy(&v, value.data.data(), std::min<std::size_t>(4, value.data.size()));
                out << "dword:" << v;
                break;
            }
            default:
                out << "hex:";
                for (std::uint8_t b : value.data) out << IntToHex(b, 2);
            }
            out << '\n';
        }
        out << '\n';
    }
    // A new file renamed over the old one: a reader never sees half a store.
    const String file = storeFile();
    const String temporary = file + ".new" + IntToStr(::getpid());
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << out.str();
        if (!stream.flush()) throw ERegistryException("Failed to create key " + file);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw ERegistryException("Failed to create key " + file);
    }
}

std::vector<String> listFolder(const String& folder) {
    std::vector<String> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

String readFirstLine(const String& fileName) {
    std::ifstream in(fileName);
    String line;
    std::getline(in, line);
    return Trim(line);
}

// The machine's description, read from the system at every use.
Store machineStore() {
    Store store;
    store.obtain("SOFTWARE");
    RegKey& serial = store.obtain("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    std::vector<std::pair<String, String>> ports;  // device name, device path
    const auto add = [&](const String& name, const String& path) {
        for (const auto& port : ports)
            if (port.first == name) return;
        ports.emplace_back(name, path);
    };
    const String root = IncludeTrailingPathDelimiter(deviceRoot);
    for (const String& link : listFolder(root + "serial/by-id")) {
        if (link == "." || link == "..") continue;
        // The stable name keeps meaning the same receiver when devices are plugged in another
        // order; a link whose device is gone names nothing.
        const String stable = root + "serial/by-id/" + link;
        char resolved[4096];
        if (!::realpath(stable.c_str(), resolved)) continue;
        add("serial\\by-id\\" + link, stable);
        add(ExtractFileName(resolved), resolved);
    }
    for (const String& name : listFolder(root)) {
        if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) {
            add(name, root + name);
        } else if (name.starts_with("ttyS")) {
            // Most machines list ttyS0-31 whether or not a UART is there; sysfs says which are real.
            const String type = readFirstLine(IncludeTrailingPathDelimiter(sysRoot) + "class/tty/" + name + "/type");
            if (!type.empty() && type != "0") add(name, root + name);
        }
    }
    std::sort(ports.begin(), ports.end());
    for (const auto& [name, path] : ports) {
        RegValue value;
        value.name = "\\Device\\" + name;
        value.type = rdString;
        value.data.assign(path.begin(), path.end());
        serial.values.push_back(std::move(value));
    }
    return store;
}

Store loadStore(HKEY root) {
    if (root == HKEY_CURRENT_USER) return loadUserStore();
    if (root == HKEY_LOCAL_MACHINE) return machineStore();
    Store empty;
    empty.obtain("");
    return empty;
}

RegValue* findValue(RegKey& key, const String& name) {
    for (RegValue& value : key.values)
        if (AnsiSameText(value.name, name)) return &value;
    return nullptr;
}

[[noreturn]] void getDataFailed(const String& name) {
    throw ERegistryException("Failed to get data for '" + name + "'");
}

[[noreturn]] void setDataFailed(const String& name) {
    throw ERegistryException("Failed to set data for '" + name + "'");
}

[[noreturn]] void invalidType(const String& name) { throw ERegistryException("Invalid data type for '" + name + "'"); }

} // namespace

void SetRegistryDeviceRoot(const String& folder) {
    std::lock_guard guard(registryLock);
    deviceRoot = folder.empty() ? String("/dev") : folder;
    sysRoot = folder.empty() ? String("/sys") : ExtractFilePath(ExcludeTrailingPathDelimiter(folder)) + "sys";
}

String TRegistry::StoreFolder() {
    const String own = GetEnvironmentVariable("QUAYMOR_REGISTRY_DIR");
    if (!own.empty()) return ExcludeTrailingPathDelimiter(own);
    const String config = GetEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.empty()) return IncludeTrailingPathDelimiter(config) + "quaymor";
    return IncludeTrailingPathDelimiter(GetEnvironmentVariable("HOME")) + ".config/quaymor";
}

TRegistry::TRegistry(std::uint32_t access) : access_(access) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY key) {
    CloseKey();
    rootKey_ = key;
}

HKEY TRegistry::CurrentKey() const { return open_ ? rootKey_ : nullptr; }

String TRegistry::resolve(const String& key) const {
    const String cleaned = cleanPath(key);
    const bool absolute = !key.empty() && (key[0] == '\\' || key[0] == '/');
    if (absolute || !open_ || currentPath_.empty()) return cleaned;
    return cleaned.empty() ? currentPath_ : currentPath_ + "\\" + cleaned;
}

bool TRegistry::writable() const {
    return rootKey_ == HKEY_CURRENT_USER && !readOnly_ && (access_ & KEY_SET_VALUE) != 0;
}

bool TRegistry::OpenKey(const String& key, bool canCreate) {
    const String path = resolve(key);
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    if (!store.find(path)) {
        if (!canCreate || rootKey_ != HKEY_CURRENT_USER || (access_ & KEY_CREATE_SUB_KEY) == 0) return false;
        store.obtain(path);
        saveUserStore(store);
    }
    currentPath_ = path;
    open_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const String& key) {
    const String path = resolve(key);
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    if (!store.find(path)) return false;
    currentPath_ = path;
    open_ = true;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    readOnly_ = false;
    currentPath_.clear();
}

bool TRegistry::CreateKey(const String& key) {
    if (rootKey_ != HKEY_CURRENT_USER) throw ERegistryException("Failed to create key " + key);
    const String path = resolve(key);
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    if (store.find(path)) return true;
    store.obtain(path);
    saveUserStore(store);
    return true;
}

bool TRegistry::DeleteKey(const String& key) {
    if (rootKey_ != HKEY_CURRENT_USER) return false;
    const String path = resolve(key);
    if (path.empty()) return false;
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    if (!store.find(path)) return false;
    const String prefix = path + "\\";
    std::erase_if(store.keys, [&](const RegKey& k) {
        return AnsiSameText(k.path, path) ||
               (k.path.size() > prefix.size() && AnsiSameText(k.path.substr(0, prefix.size()), prefix));
    });
    saveUserStore(store);
    return true;
}

bool TRegistry::KeyExists(const String& key) {
    const String path = resolve(key);
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    return store.find(path) != nullptr;
}

void TRegistry::GetKeyNames(TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    {
        std::lock_guard guard(registryLock);
        Store store = loadStore(rootKey_);
        const String prefix = currentPath_.empty() ? String() : currentPath_ + "\\";
        for (const RegKey& key : store.keys) {
            if (key.path.size() <= prefix.size() || !AnsiSameText(key.path.substr(0, prefix.size()), prefix)) continue;
            const String rest = key.path.substr(prefix.size());
            if (rest.find('\\') == String::npos) strings->Add(rest);
        }
    }
    strings->EndUpdate();
}

bool TRegistry::HasSubKeys() {
    TStringList names;
    GetKeyNames(&names);
    return names.Count() > 0;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    info = TRegKeyInfo{};
    TStringList names;
    GetKeyNames(&names);
    info.NumSubKeys = names.Count();
    for (int i = 0; i < names.Count(); ++i) info.MaxSubKeyLen = std::max<int>(info.MaxSubKeyLen, static_cast<int>(names[i].size()));
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    RegKey* key = store.find(currentPath_);
    if (!key) return false;
    info.NumValues = static_cast<int>(key->values.size());
    for (const RegValue& value : key->values) {
        info.MaxValueLen = std::max<int>(info.MaxValueLen, static_cast<int>(value.name.size()));
        info.MaxDataLen = std::max<int>(info.MaxDataLen, static_cast<int>(value.data.size()) + 1);
    }
    return true;
}

void TRegistry::GetValueNames(TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    {
        std::lock_guard guard(registryLock);
        Store store = loadStore(rootKey_);
        if (RegKey* key = store.find(currentPath_))
            for (const RegValue& value : key->values) strings->Add(value.name);
    }
    strings->EndUpdate();
}

bool TRegistry::ValueExists(const String& name) { return GetDataSize(name) >= 0; }

bool TRegistry::DeleteValue(const String& name) {
    if (!writable()) return false;
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    RegKey* key = store.find(currentPath_);
    if (!key) return false;
    const auto before = key->values.size();
    std::erase_if(key->values, [&](const RegValue& v) { return AnsiSameText(v.name, name); });
    if (key->values.size() == before) return false;
    saveUserStore(store);
    return true;
}

void TRegistry::RenameValue(const String& oldName, const String& newName) {
    if (!writable()) setDataFailed(newName);
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    RegKey* key = store.find(currentPath_);
    if (!key || findValue(*key, newName)) return;
    if (RegValue* value = findValue(*key, oldName)) {
        value->name = newName;
        saveUserStore(store);
    }
}

TRegDataType TRegistry::GetDataType(const String& name) {
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    RegKey* key = store.find(currentPath_);
    RegValue* value = key ? findValue(*key, name) : nullptr;
    return value ? value->type : rdUnknown;
}

int TRegistry::GetDataSize(const String& name) {
    std::lock_guard guard(registryLock);
    Store store = loadStore(rootKey_);
    RegKey* key = store.find(currentPath_);
    RegValue* value = key ? findValue(*key, name) : nullptr;
    if (!value) return -1;
    const int size = static_cast<int>(value->data.size());
    return value->type == rdString || value->type == rdExpandString ? size + 1 : size;
}

namespace {

// Reads a value of the key at `path` under the lock; false when missing.
bool readValue(HKEY root, const String& path, const String& name, RegValue& out) {
    std::lock_guard guard(registryLock);
    Store store = loadStore(root);
    RegKey* key = store.find(path);
    RegValue* value = key ? findValue(*key, name) : nullptr;
    if (!value) return false;
    out = *value;
    return true;
}

void writeValue(HKEY root, const String& path, const String& name, TRegDataType type, const void* data, int size) {
    std::lock_guard guard(registryLock);
    Store store = loadStore(root);
    RegKey* key = store.find(path);
    if (!key) setDataFailed(name);
    RegValue* value = findValue(*key, name);
    if (!value) {
        key->values.push_back(RegValue{name, type, {}});
        value = &key->values.back();
    }
    value->type = type;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    value->data.assign(bytes, bytes + std::max(size, 0));
    saveUserStore(store);
}

} // namespace

String TRegistry::ReadString(const String& name) {
    RegValue value;
    if (!readValue(rootKey_, currentPath_, name, value)) return {};
    if (value.type != rdString && value.type != rdExpandString) invalidType(name);
    return String(value.data.begin(), value.data.end());
}

void TRegistry::WriteString(const String& name, const String& value) {
    if (!writable()) setDataFailed(name);
    writeValue(rootKey_, currentPath_, name, rdString, value.data(), static_cast<int>(value.size()));
}

void TRegistry::WriteExpandString(const String& name, const String& value) {
    if (!writable()) setDataFailed(name);
    writeValue(rootKey_, currentPath_, name, rdExpandString, value.data(), static_cast<int>(value.size()));
}

std::int32_t TRegistry::ReadInteger(const String& name) {
    RegValue value;
    if (!readValue(rootKey_, currentPath_, name, value)) getDataFailed(name);
    if (value.type != rdInteger || value.data.size() < 4) invalidType(name);
    std::int32_t result;
    std::memcpy(&result, value.data.data(), 4);
    return result;
}

void TRegistry::WriteInteger(const String& name, std::int32_t value) {
    if (!writable()) setDataFailed(name);
    writeValue(rootKey_, currentPath_, name, rdInteger, &value, 4);
}

bool TRegistry::ReadBool(const String& name) { return ReadInteger(name) != 0; }
void TRegistry::WriteBool(const String& name, bool value) { WriteInteger(name, value ? 1 : 0); }

double TRegistry::ReadFloat(const String& name) {
    double result = 0;
    if (ReadBinaryData(name, &result, sizeof result) != sizeof result) invalidType(name);
    return result;
}

void TRegistry::WriteFloat(const String& name, double value) { WriteBinaryData(name, &value, sizeof value); }

int TRegistry::ReadBinaryData(const String& name, void* buffer, int size) {
    RegValue value;
    if (!readValue(rootKey_, currentPath_, name, value)) getDataFailed(name);
    if (value.type != rdBinary && value.type != rdUnknown) invalidType(name);
    if (static_cast<int>(value.data.size()) > size) getDataFailed(name);
    // An empty value has no bytes to copy (and may have no storage at all).
    if (!value.data.empty()) std::memcpy(buffer, value.data.data(), value.data.size());
    return static_cast<int>(value.data.size());
}

void TRegistry::WriteBinaryData(const String& name, const void* buffer, int size) {
    if (!writable()) setDataFailed(name);
    writeValue(rootKey_, currentPath_, name, rdBinary, buffer, size);
}

// ---- TRegIniFile

TRegIniFile::TRegIniFile(const String& fileName, std::uint32_t access) : TRegistry(access), fileName_(fileName) {
    OpenKey(fileName, (access & KEY_CREATE_SUB_KEY) != 0);
}

bool TRegIniFile::withSection(const String& section, bool create, const std::function<void()>& action) {
    // Sections lie below the open key (the one named at creation), or below the root once the
    // root was changed, as the host's registry INI object does.
    const bool wasOpen = CurrentKey() != nullptr;
    const String base = wasOpen ? CurrentPath() : String();
    const String path = section.empty() ? base : (base.empty() ? String() : base + "\\") + section;
    const auto restore = [&] {
        if (wasOpen) OpenKey("\\" + base, false);
        else CloseKey();
    };
    const bool opened = create ? OpenKey("\\" + path, true) : OpenKeyReadOnly("\\" + path);
    if (!opened) {
        restore();
        return false;
    }
    try {
        action();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

String TRegIniFile::ReadString(const String& section, const String& ident, const String& defaultValue) {
    String result = defaultValue;
    withSection(section, false, [&] {
        if (TRegistry::ValueExists(ident)) result = TRegistry::ReadString(ident);
    });
    return result;
}

void TRegIniFile::WriteString(const String& section, const String& ident, const String& value) {
    if (!withSection(section, true, [&] { TRegistry::WriteString(ident, value); })) setDataFailed(ident);
}

std::int32_t TRegIniFile::ReadInteger(const String& section, const String& ident, std::int32_t defaultValue) {
    std::int32_t result = defaultValue;
    withSection(section, false, [&] {
        const TRegDataType type = GetDataType(ident);
        if (type == rdInteger) result = TRegistry::ReadInteger(ident);
        else if (type == rdString) result = StrToIntDef(TRegistry::ReadString(ident), defaultValue);
    });
    return result;
}

void TRegIniFile::WriteInteger(const String& section, const String& ident, std::int32_t value) {
    if (!withSection(section, true, [&] { TRegistry::WriteInteger(ident, value); })) setDataFailed(ident);
}

bool TRegIniFile::ReadBool(const String& section, const String& ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const String& section, const String& ident, bool value) {
    WriteInteger(section, ident, value ? 1 : 0);
}

void TRegIniFile::ReadSection(const String& section, TStrings* strings) {
    strings->Clear();
    withSection(section, false, [&] { GetValueNames(strings); });
}

void TRegIniFile::ReadSections(TStrings* strings) {
    strings->Clear();
    withSection("", false, [&] { GetKeyNames(strings); });
}

void TRegIniFile::ReadSectionValues(const String& section, TStrings* strings) {
    strings->BeginUpdate();
    strings->Clear();
    withSection(section, false, [&] {
        TStringList names;
        GetValueNames(&names);
        for (int i = 0; i < names.Count(); ++i) {
            const TRegDataType type = GetDataType(names[i]);
            const String value = type == rdInteger ? IntToStr(TRegistry::ReadInteger(names[i]))
                                 : type == rdString || type == rdExpandString ? TRegistry::ReadString(names[i])
                                                                              : String();
            strings->Add(names[i] + "=" + value);
        }
    });
    strings->EndUpdate();
}

void TRegIniFile::EraseSection(const String& section) { TRegistry::DeleteKey(section); }

void TRegIniFile::DeleteKey(const String& section, const String& ident) {
    withSection(section, false, [&] { DeleteValue(ident); });
}
