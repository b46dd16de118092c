// The host's frequency-domain and format verbs run in-process on a waveform document: what each
// one changes, and the arguments it refuses.

#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "FormatEdits.h"
#include "HostEditTest.h"
#include "WaveSpectralTestSupport.h"

namespace {

using namespace wavedoctest;

// Runs each line against one document and tells three results apart: true for an edit carried out,
// false for a verb it knows but refuses, and an empty optional for a line that is none of its
// verbs.
class HostFormatEdits : public SpectralDocumentTest {
protected:
    /// Runs the line; the text it printed lands in `printed`, its failures in `failed`.
    std::optional<bool> RunLine(const std::string& line)
    {
        // Has to outlive the call below, so that a refusal's reason is caught while the verb runs.
        const hosttest::CaptureFailed capture(failed);
        return hosttest::CapturePrinted(
            printed, [&](zvcore::UTF16OutputStream& out) { return hvhost::RunFormatEdit(*document_, line, out); });
    }
    int Rate() const { return sequence_->GetSampleRate(); }

    std::string printed;
    std::string failed;
};

TEST_F(HostFormatEdits, ABandKeepsTheSpectralEditToItsFrequencies)
{
    const int64_t start = 24000, length = 48000;
    Select(start, length);
    // The band has to be set before the spectral edit, which acts only on the frequencies selected
    // at that moment.
    EXPECT_EQ(RunLine("band 2000 10000"), true) << printed;
    EXPECT_FALSE(document_->IsFullFrequencySelection());
    EXPECT_EQ(RunLine("spectral-edit remove"), true) << printed;
    EXPECT_EQ(NewestEntry(), u"Silence Frequencies");
    for (int channel = 0; channel < 2; ++channel) {
        // Inside the band the tone must fall by 60 dB, to a thousandth of its amplitude; the tone
        // outside it may move by 0.1 dB at most.
        EXPECT_LE(ToneChange(channel, start, length, kHighTone), -60.0) << channel;
        EXPECT_NEAR(ToneChange(channel, start, length, kLowTone), 0.0, 0.1) << channel;
        EXPECT_TRUE(OutsideUnchanged(channel, start, length)) << channel;
    }
    EXPECT_EQ(RunLine("band off"), true) << printed;
    EXPECT_TRUE(document_->IsFullFrequencySelection());
}

TEST_F(HostFormatEdits, EachEditPostsItsEntry)
{
    // The rows share one document and nothing is undone between them, so their order matters: the
    // rate changes come last, and 22050 is converted from the 44100 the row before left.
    const struct {
        const char* line;
        const char16_t* entry;
        int rate; // of the file afterwards
    } cases[] = {
        {"reverse", u"Reverse", kRate},
        {"normalize 50", u"Normalize", kRate},
        {"repair", u"Auto Heal", kRate},
        {"repair 250", u"Auto Heal", kRate},
        {"reinterpret-rate 44100", u"Interpret Sample Rate", 44100},
        {"convert-rate 22050", u"Convert Sample Type", 22050},
    };
    size_t entries = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Select(1000, 2000);
        EXPECT_EQ(RunLine(c.line), true) << printed;
        // Exactly one history entry per edit: a verb that posted none, or two, would fail here.
        EXPECT_EQ(HistorySize(), ++entries);
        EXPECT_EQ(NewestEntry(), c.entry);
        EXPECT_EQ(Rate(), c.rate);
    }
}

TEST_F(HostFormatEdits, RefusesBadArgumentsAndLeavesTheAudio)
{
    // Several rows sit at a limit: 30000 Hz is above half the 48000 Hz rate, 1001 ms is one past
    // the longest repair, and 48000 and float are what the document already has.
    const struct {
        const char* line;
        const char* said; // part of the reason printed
    } cases[] = {
        {"band", "expected"},
        {"band 2000", "expected"},
        {"band low high", "expected"},
        {"band 3000 2000", "low below high"},
        {"band 0 30000", "from 0 to 24000 Hz"},
        {"spectral-edit", "expected"},
        {"spectral-edit erase", "expected"},
        {"spectral-edit keep linear", "expected"},
        {"repair -1", "0 to 1000 ms"},
        {"repair 1001", "0 to 1000 ms"},
        {"repair soon", "expected"},
        {"reverse twice", "expected"},
        {"normalize", "expected"},
        {"normalize 0", "above 0"},
        {"convert-rate", "expected"},
        {"convert-rate 0", "above 0"},
        {"convert-rate 48000", "already"},
        {"reinterpret-rate 44.1k", "expected"},
        {"convert-type", "expected"},
        {"convert-type 12", "expected"},
        {"convert-type 16 loud", "expected"},
        {"convert-type float", "already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RunLine(c.line), false);
        EXPECT_NE(failed.find(c.said), std::string::npos) << failed;
    }
    // Checked once after all the rows, since a change made by any of them would still show here.
    EXPECT_EQ(Channel(0), original_[0]);
    EXPECT_EQ(Channel(1), original_[1]);
    EXPECT_EQ(HistorySize(), 0u);
    EXPECT_TRUE(document_->IsFullFrequencySelection());
}

TEST_F(HostFormatEdits, ConvertTypePutsTheAudioOnTheGridOfItsDepth)
{
    for (const bool dither : {false, true}) {
        SCOPED_TRACE(dither ? "dithered" : "plain");
        EXPECT_EQ(RunLine(dither ? "convert-type 16 dither" : "convert-type 16"), true) << printed;
        EXPECT_EQ(NewestEntry(), u"Convert Sample Type");
        EXPECT_EQ(sequence_->GetAudioFormat().GetSampleType(), pliox::kAudioSampleType_16Bit);
        const std::vector<float> left = Channel(0);
        size_t offGrid = 0, changed = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            // On the 16-bit grid a sample times 32768 is a whole number: 0.1 gives 3276.8 and
            // counts as off, while 3277/32768 does not.
            offGrid += std::fabs(left[i] * 32768.0f - std::round(left[i] * 32768.0f)) > 1e-3f;
            // Shows that the source was not on the grid already, which would make the check above
            // pass without a conversion.
            changed += left[i] != original_[0][i];
        }
        EXPECT_EQ(offGrid, 0u);
        EXPECT_GT(changed, 0u);
        // Without dither each sample is the nearest step; dither moves some further.
        size_t farther = 0;
        // Rounding moves a sample by half a step at most, with 1e-7 allowed for float error:
        // 3276.8 going to 3277 moves 0.2 of a step, but going to 3276 moves 0.8 and is counted.
        for (size_t i = 0; i < left.size(); ++i)
            farther += std::fabs(left[i] - original_[0][i]) > 0.5f / 32768.0f + 1e-7f;
        EXPECT_EQ(farther == 0, !dither) << farther;
        // Brings back the float audio, so the dithered pass starts from the same samples as the
        // plain one.
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Channel(0), original_[0]);
    }
}

TEST_F(HostFormatEdits, OtherVerbsAreNotTheirs)
{
    // "bands" begins like "band" but must not be taken for it: the whole word decides.
    for (const char* line : {"", "   ", "select 0 10", "undo", "gain 6", "bands 0 10"})
        EXPECT_FALSE(RunLine(line).has_value()) << line;
}

} // namespace
