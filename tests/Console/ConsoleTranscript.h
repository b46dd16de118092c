#pragma once
// Runs console lines through the registry and compares what they wrote.

#include <string>

#include <gtest/gtest.h>

#include "zvcore/UTF16Streams.h"
#include "zvcore/console/Console.h"

namespace hvtest {

/// Whether the registry reports a typed line as done or as failed (a failure answer, a usage line).
enum class Outcome { Done, Failed };

/// One row of a transcript: a typed line, everything the command writes for it, and its outcome.
struct TranscriptRow {
    const char16_t* line;
    const char16_t* expected;
    Outcome outcome = Outcome::Done;
};

inline std::string RunLine(const std::u16string& line, Outcome outcome = Outcome::Done)
{
    zvcore::oUTF16StringStream out;
    EXPECT_EQ(zvcore::console::CommandRegistry::ExecuteLine(line, out), outcome == Outcome::Done)
        << zvcore::UTF16to8(line);
    return zvcore::UTF16to8(out.str());
}

template <size_t N>
void ExpectTranscript(const TranscriptRow (&rows)[N])
{
    for (const TranscriptRow& row : rows)
        EXPECT_EQ(RunLine(row.line, row.outcome), zvcore::UTF16to8(row.expected))
            << "line: " << zvcore::UTF16to8(row.line);
}

} // namespace hvtest
