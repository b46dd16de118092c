// The host's analysis verbs run in-process on generated waveform documents: what each one prints
// of its scan, and the arguments and documents it refuses.

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnalysisEdits.h"
#include "HostEditTest.h"
#include "Document/DocumentManager.h"
#include "WaveAnalysisTestSupport.h"

namespace {

using namespace waveanalysistest;

// Each test builds a document from generated samples whose measurements can be worked out
// beforehand, hands command lines to Run and searches the text that comes back. Run answers true
// when a verb did its work, false when it refused, and nullopt when the line belongs to no
// analysis verb. After a success the tests look in printed, after a refusal in failed. A phrase
// expected once per channel is counted, so output for only one of the two channels does not pass.
constexpr int kRate = 48000;

/// One second of a sine of `hz` at `peak` on two channels.
Samples Tone(double hz, float peak)
{
    // At 48000 samples a second, 1000 Hz repeats every 48 samples, so the kRate samples hold whole
    // cycles and the RMS is not shifted by a cut-off one.
    const auto sine = [&](int64_t i) { return float(peak * std::sin(2.0 * std::numbers::pi * hz * double(i) / kRate)); };
    return {Signal(kRate, sine), Signal(kRate, sine)};
}

// Counts every place where part begins; the search resumes one character after each hit.
size_t Count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

using HostAnalysisEdits = hosttest::HostEditTest<hvhost::RunAnalysisEdit>;

TEST_F(HostAnalysisEdits, StatisticsPrintThePeakRmsAndLoudnessOfEachChannel)
{
    // A sine of peak 0.5: -6.02 dB peak; against a square-wave reference its RMS is 3.01 dB lower.
    WaveDocumentPtr document = DocumentOf(Tone(1000.0, 0.5f));
    // The peak is 20*log10(0.5) = -6.02 dB, and 3.01 dB less gives the -9.03 dB total. All three
    // lines must print the same figures, so the optional number of stats may not alter them for a
    // steady tone.
    for (const char* line : {"stats", "stats 20", "match-stats"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(*document, line), true) << printed;
        EXPECT_EQ(Count(printed, "peak -6.02 dB,"), 2u) << printed;
        EXPECT_EQ(Count(printed, "total -9.03 dB"), 2u) << printed;
        EXPECT_NE(printed.find("Channel 1:"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Integrated loudness "), std::string::npos) << printed;
    }
    // The optional number must be above zero and stand alone, and match-stats takes no argument.
    for (const char* line : {"stats 0", "stats -5", "stats fast", "stats 20 30", "match-stats x"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(*document, line), false);
        EXPECT_NE(failed.find("expected "), std::string::npos) << failed;
    }
}

TEST_F(HostAnalysisEdits, SpectrumPrintsTheStrongestBinOfEachChannel)
{
    // 1500 Hz is bin 32 of 1024 points at 48 kHz, bin 64 of 2048.
    WaveDocumentPtr document = DocumentOf(Tone(1500.0, 0.5f));
    // Bins lie 48000/1024 = 46.875 Hz apart, and 1500/46.875 is exactly 32. With the tone centred
    // on a bin, the strongest one is not a toss-up between two neighbours.
    struct Case {
        const char* line;
        const char* strongest;
    };
    const Case cases[] = {
        {"spectrum", "strongest bin 32 at 1500.00 Hz"},
        {"spectrum 6 4", "strongest bin 64 at 1500.00 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(*document, c.line), true) << printed;
        EXPECT_EQ(Count(printed, c.strongest), 2u) << printed;
    }
    // One number without its partner is refused, and so are numbers out of range, negative or
    // fractional.
    for (const char* line : {"spectrum 5", "spectrum 12 2", "spectrum 5 8", "spectrum -1 2", "spectrum 5.5 2"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(*document, line), false);
        EXPECT_NE(failed.find("expected spectrum"), std::string::npos) << failed;
    }
}

TEST_F(HostAnalysisEdits, ClickScanAndCapturesSayWhatTheyFound)
{
    std::vector<float> clicked = Noise(2 * kRate, 0.008f, 3);
    // Adds ten single-sample clicks to the first channel only, from sample 30000 to 66000 in steps
    // of 4000, with alternating sign starting at +0.3.
    for (size_t i = 0; i < 10; ++i)
        clicked[30000 + i * 4000] += i % 2 ? -0.3f : 0.3f;
    WaveDocumentPtr document = DocumentOf({clicked, Noise(2 * kRate, 0.008f, 4)});
    struct Case {
        const char* line;
        const char* said;
    };
    const Case cases[] = {
        {"click-scan", "Click levels: threshold "},
        {"capture-noise", "Captured the noise print"},
        {"capture-sound-model", "Captured the sound model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(*document, c.line), true) << printed;
        EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
    }

    // With no channel selected there is nothing to scan or learn from.
    ASSERT_TRUE(document->SelectAllChannels(false));
    // The document is the one that just passed, so the missing selection alone causes the first
    // five refusals. The last line gets the usage text instead of "nothing to scan", which shows
    // that arguments are checked before channels.
    const Case refused[] = {
        {"click-scan", "nothing to scan"},
        {"capture-noise", "the noise print was not captured"},
        {"capture-sound-model", "the sound model was not captured"},
        {"stats", "the scan gave no statistics"},
        {"spectrum", "the scan gave no spectrum"},
        {"click-scan all", "expected click-scan"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(*document, c.line), false);
        EXPECT_NE(failed.find(c.said), std::string::npos) << failed;
    }
}

TEST_F(HostAnalysisEdits, SplitMonoListsTheNewDocuments)
{
    WaveDocumentPtr document = DocumentOf(Tone(1000.0, 0.5f), kRate, u"Take");
    EXPECT_EQ(Run(*document, "split-mono"), true) << printed;
    EXPECT_EQ(Count(printed, "New document \"Take_"), 2u) << printed;
    EXPECT_EQ(Count(printed, "\": 1 channel, 48000 samples"), 2u) << printed;
    EXPECT_EQ(Run(*document, "split-mono now"), false);
    EXPECT_NE(failed.find("expected split-mono"), std::string::npos) << failed;
}

TEST_F(HostAnalysisEdits, OtherVerbsAreLeftAndAnEmptyDocumentIsRefused)
{
    WaveDocumentPtr empty = DocumentOf({{}, {}});
    // An unknown verb and an empty line give nullopt even here, so the verb is recognised before
    // the document is checked for audio.
    EXPECT_EQ(Run(*empty, "invert"), std::nullopt);
    EXPECT_EQ(Run(*empty, ""), std::nullopt);
    for (const char* line : {"stats", "spectrum", "click-scan", "capture-noise", "split-mono"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(*empty, line), false);
        EXPECT_NE(failed.find("the document has no audio"), std::string::npos) << failed;
    }
}

} // namespace
