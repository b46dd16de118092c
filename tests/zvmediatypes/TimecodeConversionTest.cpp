/*
 * Checks how a sample position or length is written as text in each timecode format. A table gives
 * the inputs of one conversion per row with the expected text, or null where the conversion must
 * refuse them; one loop runs them all. A second test sends one position through the formats twice,
 * as a position and as a duration, and expects a difference in bars and beats alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvmediatypes/utility/TimecodeConversion.h"

namespace {

using namespace zvmediatypes::utility;

const BeatInfo kFourFour{16, 120.0, 4, 4, 0.0};      // a beat is 24000 samples at 48 kHz, a tick 1500
// The tempo counts beats of the meter's own note value: at 120 an eighth-note beat here still
// lasts 24000 samples at 48 kHz, so one of its 8 ticks is 3000. Sample 171000 is 7 beats and 1
// tick, one bar of six plus one beat, hence "2:2.01".
const BeatInfo kSixEight{16, 120.0, 6, 8, 0.0};      // eighth-note beats: 8 ticks each
const BeatInfo kLateStart{16, 120.0, 4, 4, 1.0};     // bar 1 begins one second in
const BeatInfo kNoTempo{16, 0.0, 4, 4, 0.0};

struct Row {
    const char* what;
    int64_t samples;
    int32_t rate;
    // Kept as a plain number so that rows can hold codes that name no format, such as 12 and -1;
    // the loop casts it.
    int32_t format;
    // Matters to the formats without a rate of their own: SMPTE refuses 0 and Frames refuses -1,
    // while SMPTE24 works with 0.
    int32_t fps;
    const BeatInfo* beat;
    bool isDuration;
    const char* text; // null: refused
};

// Sample counts often sit on the first sample of a frame, where a rounding slip would show. A
// 29.97 frame is 1601.6 samples at 48 kHz, so frame 17982 starts at 28799971.2 and the row uses
// 28799972. Non-drop labels that frame 00:09:59:12; drop frame has skipped 18 labels by then and
// reaches 00:10:00;00. For bars and beats, 124500 is 5 beats of 24000 and 3 ticks of 1500:
// "2:2.03" as a position counted from 1, "1:1.03" as a duration. One beat before bar 1 reads
// "-1:2.00", the text of one beat after it with a sign.
const Row kRows[] = {
    {"decimal at zero", 0, 48000, kTimecodeFormat_Decimal, 30, nullptr, false, "0:00.000"},
    {"decimal counts milliseconds down", 47999, 48000, kTimecodeFormat_Decimal, 30, nullptr, false, "0:00.999"},
    {"decimal minutes", 2952000, 48000, kTimecodeFormat_Decimal, 30, nullptr, false, "1:01.500"},
    {"decimal shows hours from one hour on", 178716000, 48000, kTimecodeFormat_Decimal, 30, nullptr, false,
     "1:02:03.250"},
    {"decimal negative", -48000, 48000, kTimecodeFormat_Decimal, 30, nullptr, false, "-0:01.000"},
    {"a negative time that shows as zero has no sign", -1, 48000, kTimecodeFormat_Decimal, 30, nullptr, false,
     "0:00.000"},
    {"decimal of the largest time", std::numeric_limits<int64_t>::max(), 1, kTimecodeFormat_Decimal, 30, nullptr,
     false, "2562047788015215:30:07.000"},
    {"samples", 123456, 48000, kTimecodeFormat_Samples, 30, nullptr, false, "123456"},
    {"samples of the smallest time", std::numeric_limits<int64_t>::min(), 48000, kTimecodeFormat_Samples, 30,
     nullptr, false, "-9223372036854775808"},
    {"seconds", 2952000, 48000, kTimecodeFormat_Seconds, 30, nullptr, false, "61.500"},
    {"compact disc frames", 65856, 44100, kTimecodeFormat_CompactDisc, 30, nullptr, false, "0:01:37"},
    {"compact disc last frame of a second", 2733612, 44100, kTimecodeFormat_CompactDisc, 30, nullptr, false,
     "1:01:74"},
    {"SMPTE at the given rate", 175751040, 48000, kTimecodeFormat_SMPTE, 25, nullptr, false, "01:01:01:12"},
    {"SMPTE frames widen for rates above 100", 50000, 48000, kTimecodeFormat_SMPTE, 120, nullptr, false,
     "00:00:01:005"},
    {"SMPTE needs a frame rate", 48000, 48000, kTimecodeFormat_SMPTE, 0, nullptr, false, nullptr},
    {"SMPTE 24", 526000, 48000, kTimecodeFormat_SMPTE24, 0, nullptr, false, "00:00:10:23"},
    {"SMPTE 25", 2878080, 48000, kTimecodeFormat_SMPTE25, 0, nullptr, false, "00:00:59:24"},
    {"SMPTE 30", 172846400, 48000, kTimecodeFormat_SMPTE30, 0, nullptr, false, "01:00:00:29"},
    {"29.97 non-drop after 1800 frames", 2882880, 48000, kTimecodeFormat_SMPTE2997, 0, nullptr, false,
     "00:01:00:00"},
    {"29.97 non-drop after 17982 frames", 28799972, 48000, kTimecodeFormat_SMPTE2997, 0, nullptr, false,
     "00:09:59:12"},
    {"drop frame: the last frame of minute 0", 2881279, 48000, kTimecodeFormat_SMPTE2997Drop, 0, nullptr, false,
     "00:00:59;29"},
    {"drop frame: minute 1 starts at label 2", 2882880, 48000, kTimecodeFormat_SMPTE2997Drop, 0, nullptr, false,
     "00:01:00;02"},
    {"drop frame: every tenth minute keeps label 0", 28799972, 48000, kTimecodeFormat_SMPTE2997Drop, 0, nullptr,
     false, "00:10:00;00"},
    {"frames at the given rate", 100800, 48000, kTimecodeFormat_Frames, 30, nullptr, false, "63"},
    {"frames need a frame rate", 100800, 48000, kTimecodeFormat_Frames, -1, nullptr, false, nullptr},
    {"bars and beats at zero", 0, 48000, kTimecodeFormat_BarsBeats, 30, &kFourFour, false, "1:1.00"},
    {"bars and beats of a position", 124500, 48000, kTimecodeFormat_BarsBeats, 30, &kFourFour, false, "2:2.03"},
    {"bars and beats of a duration count from 0", 124500, 48000, kTimecodeFormat_BarsBeats, 30, &kFourFour, true,
     "1:1.03"},
    {"bars and beats of eighth-note beats", 168000 + 3000, 48000, kTimecodeFormat_BarsBeats, 30, &kSixEight, false,
     "2:2.01"},
    {"the offset moves bar 1", 72000, 48000, kTimecodeFormat_BarsBeats, 30, &kLateStart, false, "1:2.00"},
    {"a duration ignores the offset", 72000, 48000, kTimecodeFormat_BarsBeats, 30, &kLateStart, true, "0:3.00"},
    {"before bar 1", 24000, 48000, kTimecodeFormat_BarsBeats, 30, &kLateStart, false, "-1:2.00"},
    {"bars and beats need beat information", 0, 48000, kTimecodeFormat_BarsBeats, 30, nullptr, false, nullptr},
    {"bars and beats need a tempo", 0, 48000, kTimecodeFormat_BarsBeats, 30, &kNoTempo, false, nullptr},
    {"an unknown format", 0, 48000, 12, 30, nullptr, false, nullptr},
    {"a negative format", 0, 48000, -1, 30, nullptr, false, nullptr},
    {"no sample rate", 48000, 0, kTimecodeFormat_Samples, 30, nullptr, false, nullptr},
};

TEST(ConvertSamplesToTimecode, ShowsEveryFormat)
{
    for (const Row& row : kRows) {
        // Starts with text in it so that a refused conversion has to clear the string, not just
        // leave it alone.
        zvcore::UTF16String out = u"left over";
        const bool shown = ConvertSamplesToTimecode(out, row.samples, row.rate, TimecodeFormat(row.format), row.fps,
                                                    row.beat, row.isDuration);
        if (row.text) {
            EXPECT_TRUE(shown) << row.what;
            // The whole text is compared, so padding, separators and sign count as much as the
            // numbers.
            EXPECT_EQ(zvcore::UTF16to8(out), row.text) << row.what;
        } else {
            EXPECT_FALSE(shown) << row.what;
            EXPECT_TRUE(out.empty()) << row.what;
        }
    }
}

TEST(ConvertSamplesToTimecode, DurationFlagChangesOnlyBarsAndBeats)
{
    // Steps through the format codes as numbers, so it relies on them being consecutive from
    // Decimal to Frames.
    for (int32_t format = kTimecodeFormat_Decimal; format <= kTimecodeFormat_Frames; ++format) {
        // Bars and beats is the exception: positions count from 1 and durations from 0.
        if (format == kTimecodeFormat_BarsBeats)
            continue;
        zvcore::UTF16String position, duration;
        // Stops the test on a refusal, because two refused conversions would leave two empty
        // strings that compare equal. The frame rate and beat information are filled in so that no
        // format lacks its input.
        ASSERT_TRUE(ConvertSamplesToTimecode(position, 12345678, 44100, TimecodeFormat(format), 30, &kFourFour, false))
            << format;
        ASSERT_TRUE(ConvertSamplesToTimecode(duration, 12345678, 44100, TimecodeFormat(format), 30, &kFourFour, true))
            << format;
        EXPECT_EQ(position, duration) << format;
    }
}

} // namespace
