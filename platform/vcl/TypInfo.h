#pragma once
// Published properties by name, standing in for run-time type information: each class registers
// its published properties (ordinal, enumeration, set, string, object and method properties)
// with a getter and a setter, and code elsewhere reads and writes them by name, sets as text.
// A property registered for a class is found on every object of that class or a descendant.
//
// Threads: register at start-up (before other threads run); look up from any thread.

#include <any>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Set.h"

enum class TTypeKind { tkInteger, tkEnumeration, tkSet, tkString, tkClass, tkMethod };

struct TPropInfo {
    String Name;
    TTypeKind Kind = TTypeKind::tkInteger;
    // Names of the enumeration's values, or of the set's elements, by ordinal.
    std::vector<String> ValueNames;
    std::int64_t Default = 0;
    bool HasDefault = false;
    std::function<std::int64_t(TObject*)> GetOrd;
    std::function<void(TObject*, std::int64_t)> SetOrd;
    std::function<String(TObject*)> GetStr;
    std::function<void(TObject*, const String&)> SetStr;
    std::function<TObject*(TObject*)> GetObj;
    std::function<void(TObject*, TObject*)> SetObj;
    std::function<std::any(TObject*)> GetMethod;
    std::function<void(TObject*, const std::any&)> SetMethod;
};

// Registers `info` for objects of class C and its descendants.
void RegisterPropInfo(const std::type_info& owner, std::function<bool(TObject*)> applies, TPropInfo info);

template <class C>
void RegisterProperty(TPropInfo info) {
    RegisterPropInfo(typeid(C), [](TObject* object) { return dynamic_cast<C*>(object) != nullptr; }, std::move(info));
}

// The names of a bool property's values, by ordinal, as streamed forms spell them.
const std::vector<String>& BooleanNames();

template <class C, class V>
void RegisterOrdProperty(const String& name, V (C::*getter)() const, void (C::*setter)(V),
                         std::vector<String> valueNames = {}) {
    TPropInfo info;
    info.Name = name;
    info.Kind = valueNames.empty() ? TTypeKind::tkInteger : TTypeKind::tkEnumeration;
    info.ValueNames = std::move(valueNames);
    info.GetOrd = [getter](TObject* o) { return static_cast<std::int64_t>((static_cast<C*>(o)->*getter)()); };
    if (setter) info.SetOrd = [setter](TObject* o, std::int64_t v) { (static_cast<C*>(o)->*setter)(static_cast<V>(v)); };
    RegisterProperty<C>(std::move(info));
}

template <class C, class E>
void RegisterSetProperty(const String& name, TSet<E> (C::*getter)() const, void (C::*setter)(TSet<E>),
                         std::vector<String> elementNames) {
    TPropInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkSet;
    info.ValueNames = std::move(elementNames);
    info.GetOrd = [getter](TObject* o) { return static_cast<std::int64_t>((static_cast<C*>(o)->*getter)().Bits()); };
    if (setter)
        info.SetOrd = [setter](TObject* o, std::int64_t v) {
            (static_cast<C*>(o)->*setter)(TSet<E>::fromBits(static_cast<std::uint64_t>(v)));
        };
    RegisterProperty<C>(std::move(info));
}

template <class C, class S = const String&>
void RegisterStrProperty(const String& name, String (C::*getter)() const, void (C::*setter)(S)) {
    TPropInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkString;
    info.GetStr = [getter](TObject* o) { return (static_cast<C*>(o)->*getter)(); };
    if (setter) info.SetStr = [setter](TObject* o, const String& v) { (static_cast<C*>(o)->*setter)(v); };
    RegisterProperty<C>(std::move(info));
}

template <class C, class T>
void RegisterObjectProperty(const String& name, T* (C::*getter)() const, void (C::*setter)(T*)) {
    TPropInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkClass;
    info.GetObj = [getter](TObject* o) { return static_cast<TObject*>((static_cast<C*>(o)->*getter)()); };
    if (setter) info.SetObj = [setter](TObject* o, TObject* v) { (static_cast<C*>(o)->*setter)(dynamic_cast<T*>(v)); };
    RegisterProperty<C>(std::move(info));
}

// An event property is a public field holding a handler (e.g. TNotifyEvent OnClick).
template <class C, class E>
void RegisterMethodProperty(const String& name, E C::*field) {
    TPropInfo info;
    info.Name = name;
    info.Kind = TTypeKind::tkMethod;
    info.GetMethod = [field](TObject* o) { return std::any(static_cast<C*>(o)->*field); };
    info.SetMethod = [field](TObject* o, const std::any& v) {
        static_cast<C*>(o)->*field = v.has_value() ? std::any_cast<E>(v) : E();
    };
    RegisterProperty<C>(std::move(info));
}

// The property of that name (without case) on the object's class or an ancestor; null if none.
const TPropInfo* GetPropInfo(TObject* instance, const String& name);
bool IsPublishedProp(TObject* instance, const String& name);
// Every published property of the object, ancestors' first.
std::vector<const TPropInfo*> GetPropList(TObject* instance);

// Each raises EPropertyError ("Unknown property: <name>") or EPropertyConvertError.
std::int64_t GetOrdProp(TObject* instance, const String& name);
void SetOrdProp(TObject* instance, const String& name, std::int64_t value);
String GetEnumProp(TObject* instance, const String& name);
void SetEnumProp(TObject* instance, const String& name, const String& value);
// "a,b" (with brackets: "[a,b]").
String GetSetProp(TObject* instance, const String& name, bool brackets = false);
// Accepts "[a,b]" or "a,b", names without case.
void SetSetProp(TObject* instance, const String& name, const String& value);
String GetStrProp(TObject* instance, const String& name);
void SetStrProp(TObject* instance, const String& name, const String& value);
TObject* GetObjectProp(TObject* instance, const String& name);
void SetObjectProp(TObject* instance, const String& name, TObject* value);
std::any GetMethodProp(TObject* instance, const String& name);
void SetMethodProp(TObject* instance, const String& name, const std::any& value);

QUAYMOR_EXCEPTION(EPropertyError, Exception);
QUAYMOR_EXCEPTION(EPropertyConvertError, Exception);

// Applies stored properties to an object as reading a window resource would: a property the
// object defines itself (DefineProperties) goes to its reader; any other is set as a published
// property (an integer, a boolean, an identifier naming an enumeration value, a string or a set);
// an unknown name raises EReadError "Property <name> does not exist".
void ReadStoredProperties(TPersistent* instance, const std::vector<TStoredProperty>& properties);
// The properties an object writes itself (defined with data), as a window resource stores them.
std::vector<TStoredProperty> WriteDefinedProperties(TPersistent* instance);
