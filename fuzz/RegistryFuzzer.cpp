// The user's settings store (HKEY_CURRENT_USER, the text file "user-registry.txt"), as a person
// may have edited it or a crash may have cut it: the input is the file's bytes. It is read as the
// programs read it: the component set's start-up probe of the colour scheme, then every key and
// value through the registry's interface, each value by its own type. A value stored as another
// type than the one asked for may raise the registry's own error, nothing else. Then a change is
// saved (a value written into a key of its own and that key deleted again), and what the store
// holds afterwards must read exactly as before: a save keeps every key and value it loaded. A
// store past one of the registry's limits reads as empty and refuses the change; so may one that
// the change would take past the size limit: either way its file stays as it was.

#include "components/WcCommon.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/InputReader.h"
#include "platform/rtl/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzz::fault;

std::unique_ptr<fuzz::ScratchFolder> store;

// One value as the interface gives it: its type, then its data as read by that type.
std::string valueText(TRegistry& registry, const String& name) {
    const TRegDataType type = registry.GetDataType(name);
    std::string text = std::to_string(static_cast<int>(type)) + ":";
    switch (type) {
    case rdString:
    case rdExpandString:
        return text + registry.ReadString(name);
    case rdInteger:
        return text + std::to_string(registry.ReadInteger(name));
    default: {
        const int size = registry.GetDataSize(name);
        if (size < 0)
            return text + "missing";
        std::vector<char> bytes(static_cast<std::size_t>(size) + 1);
        const int read = registry.ReadBinaryData(name, bytes.data(), size);
        if (read != size)
            fault("a value's size is " + std::to_string(size) + ", its read gave " + std::to_string(read));
        return text + std::string(bytes.data(), static_cast<std::size_t>(size));
    }
    }
}

// Every key below `path` (a path from the root, "" for the root) with its values, in the order the
// interface lists them, one line each.
void describe(const String& path, std::string& out, int depth) {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly("\\" + path))
        return;
    out += "[" + path + "]\n";
    TStringList names;
    registry.GetValueNames(&names);
    for (int i = 0; i < names.Count(); ++i) {
        const String name = names.Strings(i);
        out += name + "=";
        try {
            out += valueText(registry, name);
        } catch (const ERegistryException& error) {
            out += "refused: " + error.Message();
        }
        out += "\n";
    }
    // The store takes keys nested 512 levels deep; the bound also keeps a cycle, were there one, finite.
    if (depth > 512)
        fault("keys nested deeper than the store takes below " + path);
    TStringList keys;
    registry.GetKeyNames(&keys);
    registry.CloseKey();
    for (int i = 0; i < keys.Count(); ++i)
        describe(path.empty() ? keys.Strings(i) : path + "\\" + keys.Strings(i), out, depth + 1);
}

std::string describeStore() {
    std::string out;
    describe("", out, 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareWindowSystem();
    store = std::make_unique<fuzz::ScratchFolder>("registry");
    ::setenv("QUAYMOR_REGISTRY_DIR", store->path().c_str(), 1);
    std::atexit([] { store.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = store->path() / "user-registry.txt";
    fuzz::writeFile(file, data, size);
    // The probe the component set runs before its first window: it may find no scheme, never fail.
    const std::uint8_t scheme = ProbeXPColorScheme();
    if (scheme > 2)
        fault("colour scheme " + std::to_string(scheme));

    const std::string loaded = describeStore();
    bool made = false;
    try {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        made = registry.OpenKey("\\Harness Saved This", true);
        if (!made && loaded != "[]\n")
            fault("a key cannot be made in a store that was read");
        if (made) {
            try {
                registry.WriteString("written", "by the harness");
            } catch (const ERegistryException&) {
                // The value would take the file past its size limit.
            }
            registry.CloseKey();
            if (!registry.DeleteKey("\\Harness Saved This"))
                fault("the key just made cannot be deleted");
        }
    } catch (const ERegistryException&) {
        // Making the key would take the file past its size limit.
        made = false;
    }
    if (!made && fuzz::readFile(file) != std::vector<std::uint8_t>(data, data + size))
        fault("a refused change altered the file");
    const std::string saved = describeStore();
    if (saved != loaded)
        fault("a save changed the store\n--- loaded:\n" + loaded + "--- after the save:\n" + saved);
    return 0;
}
