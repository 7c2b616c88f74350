// String lists: the abstract TStrings and the TStringList that stores its lines.

#include <algorithm>

#include "platform/rtl/Classes.h"
#include "platform/rtl/FileReplacement.h"

// ---- TStrings

void TStrings::Error(const String& message, int data) const {
    // This does not return, so the callers below go on as if their check had passed.
    throw EStringListError(Format(message, {data}));
}

// Replaces a line by removing it and inserting the new one, so the object is fetched before Delete
// drops it. A list whose Delete frees objects needs its own Put, as TStringList has.
void TStrings::Put(int index, const String& s) {
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

// With PutObject below, this lets a list that keeps only strings go without objects: reading gives
// null and storing does nothing.
TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const String& s) {
    // Taken before the insertion, when the count is the index the new line will get.
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const String& s, TObject* object) {
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, const String& s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

// Goes through the lines in order and gives the first equal one. CompareStrings decides what is
// equal, so a derived list changes the search by overriding that.
int TStrings::IndexOf(const String& s) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

int TStrings::IndexOfObject(TObject* object) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

void TStrings::Exchange(int index1, int index2) {
    BeginUpdate();
    // Both lines and both objects are read before anything is written, as the first Put already
    // replaces one of them.
    const String s1 = Get(index1), s2 = Get(index2);
    TObject* o1 = GetObject(index1);
    TObject* o2 = GetObject(index2);
    Put(index1, s2);
    PutObject(index1, o2);
    Put(index2, s1);
    PutObject(index2, o1);
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    BeginUpdate();
    const String s = Get(curIndex);
    TObject* object = GetObject(curIndex);
    Delete(curIndex);
    // `newIndex` counts in the list without the moved line: in a, b, c, d, moving 0 to 2 gives b,
    // c, a, d.
    InsertObject(newIndex, s, object);
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& strings) {
    BeginUpdate();
    for (int i = 0; i < strings.GetCount(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
    EndUpdate();
}

void TStrings::AddStrings(const std::vector<String>& strings) {
    BeginUpdate();
    for (const String& s : strings) Add(s);
    EndUpdate();
}

void TStrings::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TStrings*>(source);
    if (!other) {
        // A source that is no string list is left to the base class.
        TPersistent::Assign(source);
        return;
    }
    // Clear below would empty the source when a list is assigned to itself.
    if (other == this) return;
    BeginUpdate();
    Clear();
    Delimiter = other->Delimiter;
    QuoteChar = other->QuoteChar;
    NameValueSeparator = other->NameValueSeparator;
    StrictDelimiter = other->StrictDelimiter;
    LineBreak = other->LineBreak;
    // Objects are copied as pointers, so both lists then refer to the same ones.
    AddStrings(*other);
    EndUpdate();
}

// Compares the text exactly, case included, unlike IndexOf, which goes by CompareStrings. Objects
// and settings do not count.
bool TStrings::Equals(const TStrings& other) const {
    if (GetCount() != other.GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

String TStrings::Names(int index) const {
    const String line = Get(index);
    const std::size_t at = line.find(NameValueSeparator);
    // A line without a separator has no name. It gives "", as a line that begins with the
    // separator does.
    return at == String::npos ? String() : line.substr(0, at);
}

int TStrings::IndexOfName(const String& name) const {
    for (int i = 0; i < GetCount(); ++i) {
        const String line = Get(i);
        const std::size_t at = line.find(NameValueSeparator);
        // Lines without a separator are passed over, so that looking for the name "" finds "=x"
        // but not "x".
        if (at != String::npos && CompareStrings(line.substr(0, at), name) == 0) return i;
    }
    return -1;
}

// Gives "" both for a name that is absent and for one whose value is empty; IndexOfName tells them
// apart.
String TStrings::Values(const String& name) const {
    const int index = IndexOfName(name);
    return index < 0 ? String() : ValueFromIndex(index);
}

// An empty value removes the line of that name, so "name=" never results from this call. Otherwise
// the first line of that name is replaced, or a new one is added.
void TStrings::SetValues(const String& name, const String& value) {
    const int index = IndexOfName(name);
    if (!value.empty()) {
        const String line = name + NameValueSeparator + value;
        if (index < 0) Add(line);
        else Put(index, line);
    } else if (index >= 0) {
        Delete(index);
    }
}

String TStrings::ValueFromIndex(int index) const {
    const String line = Get(index);
    const std::size_t at = line.find(NameValueSeparator);
    // Only the first separator parts name and value: "a=b=c" has the value "b=c".
    return at == String::npos ? String() : line.substr(at + 1);
}

void TStrings::SetValueFromIndex(int index, const String& value) {
    if (value.empty() && index >= 0) {
        Delete(index);
        return;
    }
    if (index < 0) {
        Add(String(1, NameValueSeparator) + value);
        return;
    }
    Put(index, Names(index) + NameValueSeparator + value);
}

String TStrings::Text() const {
    String text;
    for (int i = 0; i < GetCount(); ++i) {
        text += Get(i);
        // Every line gets a line break, the last one too, so an empty last line is not lost when
        // SetText reads the text again.
        text += LineBreak;
    }
    return text;
}

// Takes CR, LF and CR LF each as one line end, whatever LineBreak is set to. A break at the end of
// the text starts no further line: "a\n" is one line, and "a\n\nb" is three.
void TStrings::SetText(const String& text) {
    BeginUpdate();
    Clear();
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        Add(text.substr(start, end - start));
        // The CR is tested before the LF, so that CR LF passes as one line end and does not leave
        // an empty line behind.
        if (end < n && text[end] == '\r') ++end;
        if (end < n && text[end] == '\n') ++end;
        start = end;
    }
    EndUpdate();
}

String TStrings::DelimitedText() const {
    const int count = GetCount();
    // Without this, a list of one empty line would give "", the same as an empty list. Two quotes
    // read back as one empty item.
    if (count == 1 && Get(0).empty()) return String(2, QuoteChar);
    String out;
    for (int i = 0; i < count; ++i) {
        const String s = Get(i);
        bool quote = false;
        for (char c : s) {
            // An item is quoted when it holds something that would end it or change its reading:
            // "a b" and "c" give "a b",c when StrictDelimiter is off. The unsigned cast keeps
            // bytes of 0x80 and above, as in UTF-8 letters, from counting as blanks.
            if (c == QuoteChar || c == Delimiter || (!StrictDelimiter && static_cast<unsigned char>(c) <= ' ')) {
                quote = true;
                break;
            }
        }
        if (i > 0) out += Delimiter;
        out += quote ? AnsiQuotedStr(s, QuoteChar) : s;
    }
    return out;
}

// The reverse of DelimitedText. Unless StrictDelimiter is set, blanks part items just as the
// delimiter does, and those around items are dropped: "a b, c" gives a, b and c. With it set,
// blanks belong to the items, and only the delimiter parts them.
void TStrings::SetDelimitedText(const String& text) {
    BeginUpdate();
    Clear();
    const std::size_t n = text.size();
    const auto blank = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) <= ' '; };
    std::size_t i = 0;
    if (!StrictDelimiter)
        while (i < n && blank(i)) ++i;
    while (i < n) {
        String item;
        if (text[i] == QuoteChar) {
            // Quoted: up to the closing quote, doubled quotes standing for one.
            ++i;
            while (i < n) {
                if (text[i] == QuoteChar) {
                    // With the quote character '"' and the delimiter ',', the text "a""b"c,d gives
                    // two items: a"bc and d. A quote that is never closed runs to the end of the
                    // text.
                    if (i + 1 < n && text[i + 1] == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text after the closing quote up to the delimiter belongs to the item.
            while (i < n && text[i] != Delimiter && (StrictDelimiter || !blank(i))) item += text[i++];
        } else {
            while (i < n && text[i] != Delimiter && (StrictDelimiter || !blank(i))) item += text[i++];
        }
        Add(item);
        // Blanks before a delimiter go first, so that "a ,b" is two items and not three with an
        // empty one between them.
        if (!StrictDelimiter)
            while (i < n && blank(i)) ++i;
        if (i < n && text[i] == Delimiter) {
            ++i;
            if (!StrictDelimiter)
                while (i < n && blank(i)) ++i;
            // The outer loop would end here without an item for the place after the delimiter:
            // "a," is "a" and "".
            if (i >= n) Add(String());  // a trailing delimiter ends with an empty item
        }
    }
    EndUpdate();
}

// The comma form has fixed settings. They are put on a copy, so this list's own delimiter and
// quote stay as they are.
String TStrings::CommaText() const {
    TStringList copy;
    copy.Assign(const_cast<TStrings*>(this));
    copy.Delimiter = ',';
    copy.QuoteChar = '"';
    copy.StrictDelimiter = false;
    return copy.DelimitedText();
}

void TStrings::SetCommaText(const String& text) {
    const char delimiter = Delimiter, quote = QuoteChar;
    const bool strict = StrictDelimiter;
    // SetDelimitedText reads these settings from the list itself, so they are changed for the call
    // and put back on both ways out, also when a change handler raises.
    Delimiter = ',';
    QuoteChar = '"';
    StrictDelimiter = false;
    try {
        SetDelimitedText(text);
    } catch (...) {
        Delimiter = delimiter;
        QuoteChar = quote;
        StrictDelimiter = strict;
        throw;
    }
    Delimiter = delimiter;
    QuoteChar = quote;
    StrictDelimiter = strict;
}

// Updates nest, and only the outermost pair reaches SetUpdateState. The count is already 1 when it
// is told of the start.
void TStrings::BeginUpdate() {
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // The count is back at 0 before SetUpdateState hears of the end. A call without its
    // BeginUpdate does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// Case does not count unless a derived list says otherwise.
int TStrings::CompareStrings(const String& a, const String& b) const { return AnsiCompareText(a, b); }

void TStrings::LoadFromStream(TStream* stream) {
    // Reads from the current position to the end, unlike TMemoryStream::LoadFromStream, which goes
    // back to the beginning first.
    const std::int64_t size = stream->Size() - stream->Position();
    String text(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
    if (!text.empty()) stream->ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    // Drops the UTF-8 byte order mark, which would otherwise become part of the first line and
    // spoil a search for it.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    SetText(text);
}

void TStrings::LoadFromFile(const String& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TStrings::SaveToStream(TStream* stream) const {
    const String text = Text();
    stream->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TStrings::SaveToFile(const String& fileName) const { SaveFileContents(fileName, Text()); }

std::vector<String> TStrings::ToVector() const {
    std::vector<String> out;
    for (int i = 0; i < GetCount(); ++i) out.push_back(Get(i));
    return out;
}

// ---- TStringList

TStringList::~TStringList() {
    // Cleared first, so that an owned object whose destructor touches the list does not reach the
    // handlers of an owner that may be going away itself.
    OnChange = nullptr;
    OnChanging = nullptr;
    if (ownsObjects_)
        for (Item& item : items_) delete item.object;
}

// Guards each access to a single item, because indexing the vector does not check. Error raises,
// so the code after a call can rely on the index.
void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= GetCount()) Error("List index out of bounds (%d)", index);
}

String TStringList::Get(int index) const {
    checkIndex(index);
    return items_[static_cast<std::size_t>(index)].text;
}

TObject* TStringList::GetObject(int index) const {
    checkIndex(index);
    return items_[static_cast<std::size_t>(index)].object;
}

// Silent between BeginUpdate and EndUpdate; SetUpdateState reports such a group of changes as one.
void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
    // Calls the handlers directly, since the update count is already 1 at the start and Changing
    // would stay silent.
    if (updating) {
        if (OnChanging) OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}

// Trusts its index: Insert checks the one it is given, and AddObject takes its own from the count
// or from Find.
void TStringList::insertItem(int index, const String& s, TObject* object) {
    Changing();
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Insert(int index, const String& s) {
    // A place chosen by the caller could break the order that Find's binary search relies on.
    if (sorted_) Error("Operation not allowed on sorted list", 0);
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > GetCount()) Error("List index out of bounds (%d)", index);
    insertItem(index, s, nullptr);
}

int TStringList::AddObject(const String& s, TObject* object) {
    int index;
    if (!sorted_) {
        index = GetCount();
    } else if (Find(s, index)) {
        // The index is that of the line already there; the given object is not stored.
        if (duplicates_ == dupIgnore) return index;
        if (duplicates_ == dupError) Error("String list does not allow duplicates", 0);
    }
    insertItem(index, s, object);
    return index;
}

void TStringList::Delete(int index) {
    checkIndex(index);
    Changing();
    // Kept aside so that an owned object is freed after its item has left the list, and its
    // destructor finds no item pointing to it.
    TObject* object = items_[static_cast<std::size_t>(index)].object;
    items_.erase(items_.begin() + index);
    if (ownsObjects_) delete object;
    Changed();
}

void TStringList::Clear() {
    // A list that is already empty reports no change.
    if (items_.empty()) return;
    Changing();
    std::vector<Item> old;
    // The list is empty before the first owned object is freed, so their destructors cannot meet
    // half-cleared items.
    old.swap(items_);
    if (ownsObjects_)
        for (Item& item : old) delete item.object;
    Changed();
}

void TStringList::Put(int index, const String& s) {
    if (sorted_) Error("Operation not allowed on sorted list", 0);
    checkIndex(index);
    Changing();
    // Changed in place, so the line keeps its object.
    items_[static_cast<std::size_t>(index)].text = s;
    Changed();
}

void TStringList::PutObject(int index, TObject* object) {
    checkIndex(index);
    Changing();
    items_[static_cast<std::size_t>(index)].object = object;
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    // Both indexes are checked before Changing, so a bad one raises with no change announced.
    checkIndex(index1);
    checkIndex(index2);
    Changing();
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
    Changed();
}

int TStringList::CompareStrings(const String& a, const String& b) const {
    return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// A binary search, right only while the items are in the order CompareStrings gives. When `s` is
// absent, `index` is where it would go: for "d" in a, c, e it is 2, and the result is false.
bool TStringList::Find(const String& s, int& index) const {
    int low = 0, high = GetCount() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = CompareStrings(items_[static_cast<std::size_t>(middle)].text, s);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                // With duplicates accepted the first equal one is reported.
                if (duplicates_ != dupAccept) low = middle;
            }
        }
    }
    index = low;
    return found;
}

int TStringList::IndexOf(const String& s) const {
    if (!sorted_) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int a, int b) {
        return list->CompareStrings(list->items_[static_cast<std::size_t>(a)].text,
                                    list->items_[static_cast<std::size_t>(b)].text);
    });
}

// Announces one change for the whole sort, and none for fewer than two lines. The comparer has to
// order the lines consistently, as std::stable_sort requires.
void TStringList::CustomSort(const TStringListSortCompare& compare) {
    if (GetCount() < 2) return;
    Changing();
    // Sort positions with the user's comparer (which takes indexes), then apply the order.
    std::vector<int> order(items_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // The items stay where they are until sorting is done, because moving them would change what
    // the comparer's indexes mean. For c, a, b the order becomes 1, 2, 0. Equal lines keep their
    // order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (int i : order) sorted.push_back(items_[static_cast<std::size_t>(i)]);
    items_.swap(sorted);
    Changed();
}

void TStringList::SetSorted(bool value) {
    if (sorted_ == value) return;
    // Put in order before the flag is set, so that Find and AddObject never rely on an order not
    // yet made. Equal lines already there are kept, whatever duplicates_ says. Switching the flag
    // off leaves the lines as they stand.
    if (value) Sort();
    sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (caseSensitive_ == value) return;
    // Set before sorting, because CompareStrings reads it. A sorted list must be put in order
    // again, as the two comparisons can order the same lines differently and Find would then miss
    // some.
    caseSensitive_ = value;
    if (sorted_) Sort();
}
