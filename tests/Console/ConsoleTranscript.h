#pragma once
// Runs console lines through the registry and compares what they wrote.

#include <string>

#include <gtest/gtest.h>

#include "zvcore/UTF16Streams.h"
#include "zvcore/console/Console.h"

namespace hvtest {

/// One row of a transcript: a typed line and everything the command writes for it.
struct TranscriptRow {
    const char16_t* line;
    const char16_t* expected;
};

inline std::string RunLine(const std::u16string& line)
{
    zvcore::oUTF16StringStream out;
    EXPECT_TRUE(zvcore::console::CommandRegistry::ExecuteLine(line, out)) << zvcore::UTF16to8(line);
    return zvcore::UTF16to8(out.str());
}

template <size_t N>
void ExpectTranscript(const TranscriptRow (&rows)[N])
{
    for (const TranscriptRow& row : rows)
        EXPECT_EQ(RunLine(row.line), zvcore::UTF16to8(row.expected)) << "line: " << zvcore::UTF16to8(row.line);
}

} // namespace hvtest
