// Reading the values of one stored property.

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Hands out the stored values of one property in order, with the typed reads refusing a value of
// another kind. Reads go through take(), which returns the current value and moves position_ past
// it, while NextValue only looks. A wrong type raises EReadError after the value has been
// consumed, so a caller that wants to branch on the type must look with NextValue first.
[[noreturn]] void invalidValue() { throw EReadError("Invalid property value"); }

} // namespace

TValueType TReader::NextValue() const { return EndOfValues() ? vaNull : values_[position_].Type; }

const TStoredValue& TReader::take() {
    if (EndOfValues()) invalidValue();
    return values_[position_++];
}

TValueType TReader::ReadValue() { return take().Type; }

bool TReader::ReadBoolean() {
    const TStoredValue& value = take();
    if (value.Type != vaTrue && value.Type != vaFalse) invalidValue();
    return value.Type == vaTrue;
}

String TReader::ReadIdent() {
    const TStoredValue& value = take();
    switch (value.Type) {
    case vaIdent: return value.Text;
    case vaFalse: return "False";
    case vaTrue: return "True";
    case vaNil: return "nil";
    case vaNull: return "Null";
    default: invalidValue();
    }
}

String TReader::ReadString() {
    const TStoredValue& value = take();
    if (value.Type != vaString && value.Type != vaLString && value.Type != vaWString && value.Type != vaUTF8String)
        invalidValue();
    return value.Text;
}

std::int64_t TReader::ReadInteger() {
    const TStoredValue& value = take();
    if (value.Type != vaInt8 && value.Type != vaInt16 && value.Type != vaInt32 && value.Type != vaInt64) invalidValue();
    return value.Number;
}

// Takes the text of whatever value comes next, without checking its type.
String TReader::ReadStr() { return take().Text; }

String TReader::ReadBinary() {
    const TStoredValue& value = take();
    if (value.Type != vaBinary) invalidValue();
    return value.Text;
}
