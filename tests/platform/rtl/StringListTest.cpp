/*
 * Compares whole lists and texts to fix how a string list orders, parses, stores and frees its
 * lines. Several tests change settings on one list step by step, so later expectations rest on the
 * lines that earlier steps left. Sorting governs more than order: a sorted list chooses the place
 * of each added line, refuses Insert, and applies the duplicates setting that an unsorted list
 * ignores.
 */
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

TEST(TStringList, SortedListIsCaseInsensitiveByDefault) {
    TStringList list;
    list.SetSorted(true);
    for (const char* s : {"delta", "Bravo", "alpha", "Charlie", "ALPHA"}) list.Add(s);
    // dupIgnore: "ALPHA" equals "alpha" without case.
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"alpha", "Bravo", "Charlie", "delta"}));
    EXPECT_EQ(list.IndexOf("CHARLIE"), 2);
    int index = -1;
    // A failed Find still sets the index to where the line would go: "beta" belongs after "alpha"
    // and before "Bravo", so 1.
    EXPECT_FALSE(list.Find("beta", index));
    EXPECT_EQ(index, 1);
    // A caller's index could break the order, so a sorted list raises even for a valid one.
    EXPECT_THROW(list.Insert(0, "x"), EStringListError);

    // With case counted, "ALPHA" no longer equals "alpha" and becomes a fifth line. The check
    // below leaves open which of the two comes first.
    list.SetCaseSensitive(true);
    list.Add("ALPHA");
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.IndexOf("alpha") != list.IndexOf("ALPHA"), true);
}

TEST(TStringList, DuplicatesAreIgnoredAcceptedOrRefused) {
    TStringList list;
    list.SetSorted(true);
    list.Add("a");
    // An ignored duplicate returns the index of the line already there.
    EXPECT_EQ(list.Add("A"), 0);
    EXPECT_EQ(list.Count(), 1);
    list.SetDuplicates(dupAccept);
    list.Add("a");
    EXPECT_EQ(list.Count(), 2);
    list.SetDuplicates(dupError);
    try {
        list.Add("a");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    // Unsorted lists keep every line.
    TStringList plain;
    plain.SetDuplicates(dupError);
    plain.Add("x");
    plain.Add("x");
    EXPECT_EQ(plain.Count(), 2);
}

TEST(TStringList, NameValueAccess) {
    TStringList list;
    // CRLF, LF and a lone CR each end a line here, which gives five lines.
    list.SetText("Host=example.org\r\nPort=80\nempty=\nplain line\rPORT=90");
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Names(0), "Host");
    // A line without "=" has an empty name.
    EXPECT_EQ(list.Names(3), "");
    EXPECT_EQ(list.Values("port"), "80");  // the first match, without case
    EXPECT_EQ(list.ValueFromIndex(1), "80");
    EXPECT_EQ(list.IndexOfName("EMPTY"), 2);
    EXPECT_EQ(list.Values("missing"), "");
    // Changes the first match in its place; "PORT=90" further down stays as it was.
    list.SetValues("Port", "8080");
    EXPECT_EQ(list[1], "Port=8080");
    list.SetValues("New", "1");
    EXPECT_EQ(list[list.Count() - 1], "New=1");
    // Setting an empty value deletes the line, whereas "empty=" read from text is kept.
    list.SetValues("Host", "");
    EXPECT_EQ(list.IndexOfName("Host"), -1);
    EXPECT_EQ(list.Text(), "Port=8080\r\nempty=\r\nplain line\r\nPORT=90\r\nNew=1\r\n");
}

TEST(TStringList, CommaAndDelimitedText) {
    TStringList list;
    // Quotes protect the space, a doubled quote stands for one, and the final comma yields an
    // empty last line.
    list.SetCommaText("a, \"b c\",\"d\"\"e\" ,f,");
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"a", "b c", "d\"e", "f", ""}));
    list.Clear();
    list.Add("one");
    list.Add("two words");
    list.Add("");
    list.Add("q\"uote");
    // Only lines with a space or a quote are quoted here; the empty one becomes nothing between
    // two commas.
    EXPECT_EQ(list.CommaText(), "one,\"two words\",,\"q\"\"uote\"");
    TStringList strict;
    strict.Delimiter = ';';
    // Makes the space ordinary text, so "a b" stays one line without quotes.
    strict.StrictDelimiter = true;
    strict.SetDelimitedText("a b;c");
    EXPECT_EQ(strict.ToVector(), (std::vector<String>{"a b", "c"}));
}

TEST(TStringList, ChangeEventsAreHeldDuringUpdates) {
    TStringList list;
    int changes = 0, changings = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    list.OnChanging = [&](TObject*) { ++changings; };
    list.Add("a");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changings, 1);
    // The three edits inside the update raise one OnChanging and, at EndUpdate, one OnChange.
    list.BeginUpdate();
    list.Add("b");
    list.Add("c");
    list.Delete(0);
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changings, 2);
}

TEST(TStringList, ObjectsTravelWithTheirLinesAndOwnedOnesAreFreed) {
    struct Counted : TObject {
        explicit Counted(int& destroyed) : destroyed_(destroyed) {}
        ~Counted() override { ++destroyed_; }
        int& destroyed_;
    };
    int destroyed = 0;
    {
        // The true argument makes the list the owner of its objects: Delete frees one, and the
        // list's destructor frees the rest.
        TStringList list(true);
        auto* b = new Counted(destroyed);
        list.AddObject("b", b);
        list.AddObject("a", new Counted(destroyed));
        list.Sort();
        EXPECT_EQ(list.Objects(1), b);
        EXPECT_EQ(list.IndexOfObject(b), 1);
        list.Delete(0);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(TStringList, CustomSortAndExchange) {
    TStringList list;
    list.AddStrings(std::vector<String>{"10", "9", "100"});
    // The callback compares lines by index, with a negative result placing the first one earlier.
    // Comparing numbers puts 9 before 10, which text order would not.
    list.CustomSort([](TStringList* l, int a, int b) { return StrToInt(l->Get(a)) - StrToInt(l->Get(b)); });
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"9", "10", "100"}));
    list.Exchange(0, 2);
    EXPECT_EQ(list[0], "100");
    // Exchange left 100, 10, 9; Move takes out the first line and puts it back at index 2.
    list.Move(0, 2);
    EXPECT_EQ(list.ToVector(), (std::vector<String>{"10", "9", "100"}));
    try {
        list.Get(7);
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (7)");
    }
}

TEST(TStringList, StreamRoundTripSkipsTheByteOrderMark) {
    TStringList list;
    list.Add("first");
    list.Add("second");
    TMemoryStream stream;
    list.SaveToStream(&stream);
    // Each line is written with CRLF: 5 + 2 + 6 + 2 = 15, so no byte order mark is written.
    EXPECT_EQ(stream.Size(), 15);
    TStringStream withMark("\xEF\xBB\xBFone\ntwo");
    TStringList read;
    read.LoadFromStream(&withMark);
    EXPECT_EQ(read.ToVector(), (std::vector<String>{"one", "two"}));
    // Saving left the position at the end, so the stream is rewound before loading.
    stream.SetPosition(0);
    read.LoadFromStream(&stream);
    EXPECT_TRUE(read.Equals(list));
}
