// The published-property registry.

#include "platform/vcl/TypInfo.h"

#include <deque>
#include <mutex>

#include "platform/rtl/SysUtils.h"

namespace {

struct Entry {
    const std::type_info* owner;
    std::function<bool(TObject*)> applies;
    TPropInfo info;
};

// The mutex covers lookups and registrations, but GetPropInfo and GetPropList return pointers into
// entries that are used after it is released. A deque keeps its elements in place when push_back
// grows it, so those pointers stay valid as long as entries are just appended; a vector could move
// them.
struct Registry {
    std::mutex mutex;
    std::deque<Entry> entries;
};

// A function-local static is built on first use, so registrations from static initializers in
// other source files find a ready registry.
Registry& registry() {
    static Registry instance;
    return instance;
}

// Turns a failed lookup into EPropertyError. A null instance ends here as well, since GetPropInfo
// answers it with null.
const TPropInfo& requireProp(TObject* instance, const String& name) {
    const TPropInfo* info = GetPropInfo(instance, name);
    if (!info) throw EPropertyError("Unknown property: " + name);
    return *info;
}

String trimmed(const String& s) {
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    return b == String::npos ? String() : s.substr(b, e - b + 1);
}

} // namespace

namespace vcl_internal {
void registerPublishedProperties();
}

// A name's index is its ordinal, 0 for False and 1 for True, as GetEnumProp and SetEnumProp expect
// of ValueNames.
const std::vector<String>& BooleanNames() {
    static const std::vector<String> names{"False", "True"};
    return names;
}

void RegisterPropInfo(const std::type_info& owner, std::function<bool(TObject*)> applies, TPropInfo info) {
    std::lock_guard lock(registry().mutex);
    registry().entries.push_back(Entry{&owner, std::move(applies), std::move(info)});
}

const TPropInfo* GetPropInfo(TObject* instance, const String& name) {
    if (!instance) return nullptr;
    // Comes before the lock: the mutex is not recursive and RegisterPropInfo takes it, so
    // registering while it is held would deadlock. For the same reason the applies callbacks,
    // which run under the lock, must not call back into the registry.
    vcl_internal::registerPublishedProperties();
    std::lock_guard lock(registry().mutex);
    // The latest registration wins: a descendant may publish a property anew.
    for (auto it = registry().entries.rbegin(); it != registry().entries.rend(); ++it)
        if (SameText(it->info.Name, name) && it->applies(instance)) return &it->info;
    return nullptr;
}

bool IsPublishedProp(TObject* instance, const String& name) { return GetPropInfo(instance, name) != nullptr; }

// Gives the same winner per name as GetPropInfo, but walks forward: a later entry replaces the
// earlier one in its slot. Registrations Color, Width, Color yield the second Color, then Width.
std::vector<const TPropInfo*> GetPropList(TObject* instance) {
    vcl_internal::registerPublishedProperties();
    std::vector<const TPropInfo*> out;
    std::lock_guard lock(registry().mutex);
    for (const Entry& entry : registry().entries) {
        if (!entry.applies(instance)) continue;
        bool replaced = false;
        for (auto& existing : out)
            if (SameText(existing->Name, entry.info.Name)) {
                existing = &entry.info;
                replaced = true;
            }
        if (!replaced) out.push_back(&entry.info);
    }
    return out;
}

std::int64_t GetOrdProp(TObject* instance, const String& name) {
    const TPropInfo& info = requireProp(instance, name);
    // An empty accessor means the property cannot be used as an ordinal; the string, object and
    // method functions below test theirs alike.
    if (!info.GetOrd) throw EPropertyConvertError("Invalid property type: " + name);
    return info.GetOrd(instance);
}

void SetOrdProp(TObject* instance, const String& name, std::int64_t value) {
    const TPropInfo& info = requireProp(instance, name);
    if (!info.SetOrd) throw EPropertyConvertError("Invalid property type: " + name);
    info.SetOrd(instance, value);
}

String GetEnumProp(TObject* instance, const String& name) {
    const TPropInfo& info = requireProp(instance, name);
    const std::int64_t value = GetOrdProp(instance, name);
    // A value without a name comes back as digits: with the names False and True, 1 gives "True"
    // and 5 gives "5". SetEnumProp looks up names and does not parse such digits.
    if (value >= 0 && static_cast<std::size_t>(value) < info.ValueNames.size()) return info.ValueNames[static_cast<std::size_t>(value)];
    return IntToStr(value);
}

void SetEnumProp(TObject* instance, const String& name, const String& value) {
    const TPropInfo& info = requireProp(instance, name);
    for (std::size_t i = 0; i < info.ValueNames.size(); ++i)
        if (SameText(info.ValueNames[i], value)) return SetOrdProp(instance, name, static_cast<std::int64_t>(i));
    throw EPropertyConvertError("Invalid property element: " + value);
}

String GetSetProp(TObject* instance, const String& name, bool brackets) {
    const TPropInfo& info = requireProp(instance, name);
    if (info.Kind != TTypeKind::tkSet) throw EPropertyConvertError("Invalid property type: " + name);
    const auto bits = static_cast<std::uint64_t>(info.GetOrd(instance));
    String text;
    // Bit i stands for ValueNames[i]: a value of 5 has bits 0 and 2 set, so the names a, b, c give
    // "a,c".
    for (std::size_t i = 0; i < info.ValueNames.size() && i < 64; ++i) {
        if (!(bits & (std::uint64_t(1) << i))) continue;
        if (!text.empty()) text += ",";
        text += info.ValueNames[i];
    }
    return brackets ? "[" + text + "]" : text;
}

void SetSetProp(TObject* instance, const String& name, const String& value) {
    const TPropInfo& info = requireProp(instance, name);
    if (info.Kind != TTypeKind::tkSet || !info.SetOrd) throw EPropertyConvertError("Invalid property type: " + name);
    String text = trimmed(value);
    if (!text.empty() && text.front() == '[') text.erase(0, 1);
    if (!text.empty() && text.back() == ']') text.pop_back();
    std::uint64_t bits = 0;
    std::size_t start = 0;
    // The <= lets an empty text run once; its element is empty and skipped, so "" and "[]" clear
    // the set. For "a,b" start goes 0, 2, 4 and the loop ends past size 3.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == String::npos) comma = text.size();
        const String element = trimmed(text.substr(start, comma - start));
        if (!element.empty()) {
            bool found = false;
            for (std::size_t i = 0; i < info.ValueNames.size(); ++i)
                if (SameText(info.ValueNames[i], element)) {
                    bits |= std::uint64_t(1) << i;
                    found = true;
                }
            // Thrown before SetOrd is called, so an unknown name leaves the property as it was.
            if (!found) throw EPropertyConvertError("Invalid property element: " + element);
        }
        start = comma + 1;
    }
    info.SetOrd(instance, static_cast<std::int64_t>(bits));
}

String GetStrProp(TObject* instance, const String& name) {
    const TPropInfo& info = requireProp(instance, name);
    if (!info.GetStr) throw EPropertyConvertError("Invalid property type: " + name);
    return info.GetStr(instance);
}

void SetStrProp(TObject* instance, const String& name, const String& value) {
    const TPropInfo& info = requireProp(instance, name);
    if (!info.SetStr) throw EPropertyConvertError("Invalid property type: " + name);
    info.SetStr(instance, value);
}

TObject* GetObjectProp(TObject* instance, const String& name) {
    const TPropInfo& info = requireProp(instance, name);
    if (!info.GetObj) throw EPropertyConvertError("Invalid property type: " + name);
    return info.GetObj(instance);
}

void SetObjectProp(TObject* instance, const String& name, TObject* value) {
    const TPropInfo& info = requireProp(instance, name);
    if (!info.SetObj) throw EPropertyConvertError("Invalid property type: " + name);
    info.SetObj(instance, value);
}

// The handler travels in a std::any, so the caller has to cast to the exact type the accessor
// stored.
std::any GetMethodProp(TObject* instance, const String& name) {
    const TPropInfo& info = requireProp(instance, name);
    if (!info.GetMethod) throw EPropertyConvertError("Invalid property type: " + name);
    return info.GetMethod(instance);
}

void SetMethodProp(TObject* instance, const String& name, const std::any& value) {
    const TPropInfo& info = requireProp(instance, name);
    if (!info.SetMethod) throw EPropertyConvertError("Invalid property type: " + name);
    info.SetMethod(instance, value);
}

// ---- Stored properties ------------------------------------------------------------------------

namespace {

struct DefinedProperty {
    String name;
    TReaderProc read;
    TWriterProc write;
    bool hasData;
};

// Neither reads nor writes: it records the callbacks an object passes from DefineProperties, so
// that reading can look them up by name and writing can run them in order.
class TCollectingFiler : public TFiler {
public:
    void DefineProperty(const String& name, TReaderProc readData, TWriterProc writeData, bool hasData) override {
        defined.push_back({name, std::move(readData), std::move(writeData), hasData});
    }
    std::vector<DefinedProperty> defined;
};

void setPublished(TPersistent* instance, const TStoredProperty& property) {
    const TPropInfo* info = GetPropInfo(instance, property.Name);
    if (!info) throw EReadError("Property " + property.Name + " does not exist");
    TReader reader(property.Values);
    // NextValue looks at the type tag without consuming it, so the Read call in the chosen case
    // still finds a whole value. The stored type, not the kind in TPropInfo, selects the setter,
    // which throws if the property lacks the matching accessor.
    switch (reader.NextValue()) {
    case vaFalse:
    case vaTrue: SetOrdProp(instance, property.Name, reader.ReadBoolean() ? 1 : 0); break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: SetOrdProp(instance, property.Name, reader.ReadInteger()); break;
    case vaIdent: SetEnumProp(instance, property.Name, reader.ReadIdent()); break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: SetStrProp(instance, property.Name, reader.ReadString()); break;
    case vaSet: {
        // Consumes the vaSet tag; the element names follow as plain strings, ended by an empty
        // one.
        reader.ReadValue();
        String text;
        for (String element = reader.ReadStr(); !element.empty(); element = reader.ReadStr())
            text += (text.empty() ? "" : ",") + element;
        SetSetProp(instance, property.Name, text);
        break;
    }
    default: throw EReadError("Invalid property value");
    }
}

} // namespace

// Applies the values in stored order. A failure throws out of the loop, leaving earlier properties
// set and later ones untouched.
void ReadStoredProperties(TPersistent* instance, const std::vector<TStoredProperty>& properties) {
    if (!instance) return;
    TCollectingFiler filer;
    instance->DefineProperties(&filer);
    for (const TStoredProperty& property : properties) {
        const DefinedProperty* own = nullptr;
        // There is no break, so if a name was defined twice the last definition is used.
        for (const DefinedProperty& defined : filer.defined)
            if (SameText(defined.name, property.Name)) own = &defined;
        // A property from DefineProperties goes to its own reader and bypasses the registry; one
        // without a reader falls through to the published property of that name.
        if (own && own->read) {
            TReader reader(property.Values);
            own->read(&reader);
        } else {
            setPublished(instance, property);
        }
    }
}

// Covers what the object defines itself, not its published properties. Definitions that report no
// data or have no writer leave no entry, and a null instance gives an empty list.
std::vector<TStoredProperty> WriteDefinedProperties(TPersistent* instance) {
    std::vector<TStoredProperty> stored;
    if (!instance) return stored;
    TCollectingFiler filer;
    instance->DefineProperties(&filer);
    for (const DefinedProperty& defined : filer.defined) {
        if (!defined.hasData || !defined.write) continue;
        TWriter writer;
        defined.write(&writer);
        stored.push_back({defined.name, std::move(writer.Values)});
    }
    return stored;
}
