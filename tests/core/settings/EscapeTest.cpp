/*
 * Pins the escaping of text for SQL literals and for XML with exact strings, empty input included;
 * an ampersand that already belongs to an entity is escaped again.
 */
#include "core/database.h"
#include "core/kml.h"

#include <gtest/gtest.h>

TEST(EscapeSqlQuotes, DoublesEverySingleQuote) {
    EXPECT_EQ(escapeSqlQuotes(""), "");
    EXPECT_EQ(escapeSqlQuotes("plain text"), "plain text");
    EXPECT_EQ(escapeSqlQuotes("O'Brien"), "O''Brien");
    EXPECT_EQ(escapeSqlQuotes("''"), "''''");
    EXPECT_EQ(escapeSqlQuotes("'a'"), "''a''");
}

TEST(XmlEscape, EscapesTheFiveCharactersOnce) {
    EXPECT_EQ(xmlEscape(""), "");
    EXPECT_EQ(xmlEscape("A&B"), "A&amp;B");
    EXPECT_EQ(xmlEscape("<a href=\"x\">'&amp;'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&apos;&amp;amp;&apos;&lt;/a&gt;");
}
