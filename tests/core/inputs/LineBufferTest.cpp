#include "core/linebuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(LineBuffer, CutBeforeSentenceStartKeepsTextFromTheFirstExclamationOrDollar) {
    struct Case {
        std::string text;
        std::string kept;
    };
    const Case cases[] = {
        {"xx!AIVDM", "!AIVDM"}, {"\x01\x02$GPGGA!", "$GPGGA!"}, {"!first", "!first"},
        {"no sentence here", "no sentence here"}, {"", ""}, {"ab$", "$"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        cutBeforeSentenceStart(text);
        EXPECT_EQ(text, c.kept) << c.text;
    }
}

TEST(LineBuffer, LinesEndAtTabCrOrLfAndRunsOfTerminatorsCountOnce) {
    std::string buffer = "one\r\ntwo\tthree\n\r\n\tfour";
    std::vector<std::string> lines;
    takeLines(buffer, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(buffer, "four");
}

TEST(LineBuffer, TerminatorAtTheStartGivesOneEmptyLineAndTerminatorsOnlyLeaveNothing) {
    std::string buffer = "\r\n";
    std::vector<std::string> lines;
    takeLines(buffer, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{""}));
    EXPECT_TRUE(buffer.empty());
}

TEST(LineBuffer, LineWhoseDispatchFailsHasLeftTheBufferAndTheRestWaits) {
    std::string buffer = "good\r\nfails\r\nlater\r\npartial";
    std::vector<std::string> lines;
    auto dispatch = [&](const std::string& line) {
        lines.push_back(line);
        if (line == "fails")
            throw std::runtime_error("forwarding failed");
    };
    EXPECT_THROW(takeLines(buffer, dispatch), std::runtime_error);
    EXPECT_EQ(buffer, "later\r\npartial");

    // The next arrival goes on after the failed line, which is not dispatched again.
    buffer += "\n";
    takeLines(buffer, dispatch);
    EXPECT_EQ(lines, (std::vector<std::string>{"good", "fails", "later", "partial"}));
    EXPECT_TRUE(buffer.empty());
}

} // namespace
