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

// The limit is tested after the complete lines are out, so it bounds what waits for a line end
// between arrivals, never a line that ends: a line goes to the road whole however long it is,
// up to what waited (at most the limit) and the arrival that ends it (a datagram of 64 KiB, a
// serial read of 2,000 characters). Only an incomplete rest longer than the limit is dropped,
// and the complete lines of its arrival are kept.
TEST(LineBuffer, TheLimitBoundsWhatWaitsNotALineThatEnds) {
    const std::string a4998(4998, 'A');
    struct Case {
        const char* name;
        std::string waiting;
        std::string arrival;
        std::size_t limit;
        std::vector<std::size_t> lines;  // the lengths of the lines dispatched
        std::size_t left;
    };
    const Case cases[] = {
        {"UDP: 4,999 wait", "", "!" + a4998, udpLongestIncomplete, {}, 4999},
        {"UDP: 5,000 are dropped", "", "!" + a4998 + "A", udpLongestIncomplete, {}, 0},
        {"serial: 5,000 wait", "", "!" + a4998 + "A", serialLongestIncomplete, {}, 5000},
        {"serial: 5,001 are dropped", "", "!" + a4998 + "AA", serialLongestIncomplete, {}, 0},
        {"4,999 waiting and 4,999 more end in one line of 9,998", "!" + a4998, a4998 + "A\r\n",
         udpLongestIncomplete, {9998}, 0},
        {"a line of 60,000 in one datagram goes whole, the rest waits", "", "!" + std::string(59999, 'A') + "\r\n!AI",
         udpLongestIncomplete, {60000}, 3},
        {"lines before junk without a line end are kept", "", "!one\r\n!two\r\n!" + std::string(6000, '#'),
         udpLongestIncomplete, {4, 4}, 0},
    };
    for (const Case& c : cases) {
        std::string buffer = c.waiting + c.arrival;
        std::vector<std::size_t> lines;
        takeArrival(buffer, c.limit, [&](const std::string& line) { lines.push_back(line.size()); });
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(buffer.size(), c.left) << c.name;
        EXPECT_LE(buffer.size(), c.limit) << c.name;
    }
}

} // namespace
