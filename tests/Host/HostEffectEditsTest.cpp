// The host's effect verbs run in-process on a waveform document: what each one renders, and the
// arguments it refuses; and the time stretch as a person runs it through hvhost.

#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BatchEdits.h"
#include "EffectEdits.h"
#include "HostEditTest.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "WaveEffectsTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hvc/components/ComponentIDs.h"

namespace {

using wavedoctest::WaveDocumentPtr;
using wavefxtest::Audio;
using wavefxtest::Read;

// Runs effect edit lines on a 4800-sample waveform document through RunEffectEdit, and longer
// chains of edits through the hvhost program itself. SetUp keeps the audio in `before` and the
// undo serial in `serial` ahead of the first line, so a test can compare what Main() yields
// afterwards with a known start. Expected levels are worked out from decibels as 10^(dB/20) and
// compared sample by sample with Scaled. The program runs at the end write a sound file, edit it
// in one hvhost run and measure the file that run wrote.
class HostEffectEdits : public hosttest::HostEditTest<hvhost::RunEffectEdit> {
protected:
    void SetUp() override
    {
        HostEditTest::SetUp();
        hvc::components::RegisterComponents();
        document = NewDocument(4800);
        // Read before any line runs; every later comparison of the audio rests on this copy being
        // the untouched one.
        before = Read(Main());
        serial = document->GetUndoer()->GetCurSerialNumber();
    }

    // Looked up through the document on each call rather than kept, so a read after an edit sees
    // the sequence the document holds then.
    hbe::AudioSourceSequence& Main() const { return *document->GetWaveAsset()->GetAudioSourceSequence(false); }

    zvcore::UTF16String Newest() const
    {
        // With nothing to undo there is no action to ask for its name, and the result is an empty
        // string.
        const auto action = document->GetUndoer()->CouldUndoAction();
        return action ? action->GetActionString() : zvcore::UTF16String();
    }

    Audio before;
    int serial = 0;
};

::testing::AssertionResult Scaled(const Audio& after, const Audio& before, int64_t from, int64_t to, float gain)
{
    // The range is half open, [from, to), and the tolerance is absolute. Nothing checks the
    // indexes: `after` needs at least the channels of `before`, and both need `to` samples in
    // each.
    for (size_t c = 0; c < before.size(); ++c)
        for (int64_t i = from; i < to; ++i)
            if (std::fabs(after[c][size_t(i)] - before[c][size_t(i)] * gain) > 1e-6f)
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i;
    return ::testing::AssertionSuccess();
}

TEST_F(HostEffectEdits, EffectWithParametersOverTheWholeFile)
{
    // Run gives an optional bool, so comparing with true asks for two things: the verb was
    // recognized, and the edit succeeded.
    EXPECT_EQ(Run("effect hv.Amplify GainDb=6"), true) << printed;
    EXPECT_TRUE(Scaled(Read(Main()), before, 0, 4800, std::pow(10.0f, 6.0f / 20.0f)));
    EXPECT_EQ(Newest(), u"Amplify");
    // The line names no range and no selection was made before it; the effect takes all 4800
    // samples and leaves them selected.
    EXPECT_EQ(document->GetSelectionLength(), 4800);
}

// The batch step of an effect gives what the effect verb gives on the same input.
TEST_F(HostEffectEdits, EffectBatchStepMatchesTheEffectVerb)
{
    // The comparison at the end relies on NewDocument giving the same audio for the same length.
    const WaveDocumentPtr twin = NewDocument(4800);
    EXPECT_EQ(Run("effect hv.Amplify GainDb=6"), true) << printed;
    // RunBatchEdit is called directly, so the two captures that Run would set up are made here by
    // hand.
    const hosttest::CaptureFailed capture(failed);
    const auto applied = hosttest::CapturePrinted(printed, [&](zvcore::UTF16OutputStream& out) {
        return hvhost::RunBatchEdit(*twin, "action AudioComponent ID=hv.Amplify Settings.GainDb=6", out);
    });
    EXPECT_EQ(applied, true) << printed << failed;
    EXPECT_NE(printed.find("Applied \"Effect: Amplify\""), std::string::npos) << printed;
    EXPECT_EQ(Read(*twin->GetWaveAsset()->GetAudioSourceSequence(false)), Read(Main()));
    // The twin is a local and is let go before the fixture's TearDown waits for the back end, so
    // its jobs must finish and it must be marked ready for close here.
    EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    twin->SetDocumentReadyForClose();
}

TEST_F(HostEffectEdits, OfflineGeneratorInsertsItsDurationAtItsLeftEdge)
{
    document->SetTimeSelection(0, 0, app::kCTISync_Always, true);
    EXPECT_EQ(Run("effect hvc.Tones FrequencyHz=1000 duration=480 left=1200"), true) << printed;
    // The 480 generated samples are added to the file and replace none of it: 4800 + 480 = 5280.
    EXPECT_EQ(Main().GetDuration(), 4800 + 480);
}

TEST_F(HostEffectEdits, RackFilledThenAppliedInOrder)
{
    // Slots 0 and 15 are the first and the last of the rack, so this also covers both ends of the
    // range that the refusal test steps over with -1 and 16.
    EXPECT_EQ(Run("rack-add 0 hv.Amplify GainDb=6"), true) << printed;
    EXPECT_EQ(Run("rack-add 15 hv.Amplify GainDb=-12"), true) << printed;
    EXPECT_EQ(Run("rack-apply"), true) << printed;
    // The gains add up in decibels: 6 - 12 = -6, a factor of about 0.501. Either slot alone would
    // give about 1.995 or 0.251.
    EXPECT_TRUE(Scaled(Read(Main()), before, 0, 4800, std::pow(10.0f, -6.0f / 20.0f)));
    // Applying renders the effects into the audio and empties the rack; effects left in it would
    // act on the audio a second time.
    EXPECT_TRUE(document->GetWaveAsset()->GetEffectsRack()->Empty());
    EXPECT_EQ(Newest(), u"Apply Effects Rack");
}

TEST_F(HostEffectEdits, FadeAndGain)
{
    EXPECT_EQ(Run("fade in 0 2400"), true) << printed;
    const Audio faded = Read(Main());
    // Sample 1399 lies inside the 2400-sample fade. The pair of checks needs a positive original
    // sample there: the faded one must fall strictly between zero and it.
    EXPECT_GT(faded[0][1399], 0.0f);
    EXPECT_LT(faded[0][1399], before[0][1399]) << "inside the fade";
    EXPECT_TRUE(Scaled(faded, before, 2400, 4800, 1.0f)) << "after the fade";
    // Equal offsets mean a fade of no length, so the fade is now in the samples and no longer a
    // setting of the sequence.
    EXPECT_EQ(Main().GetFadeParams().beginOffset, Main().GetFadeParams().endOffset) << "the fade is cleared";

    EXPECT_EQ(Run("gain -6"), true) << printed;
    // Measured against the faded audio, not `before`, because the fade has already changed the
    // first 2400 samples.
    EXPECT_TRUE(Scaled(Read(Main()), faded, 0, 4800, std::pow(10.0f, -6.0f / 20.0f)));
    // The master gain is back at 0 dB; if -6 stayed there, the rendered gain would count twice.
    EXPECT_EQ(Main().GetMasterGain(), 0.0);
}

TEST_F(HostEffectEdits, RefusesBadArgumentsAndLeavesTheAudio)
{
    const struct {
        const char* line;
        const char* said; // part of the reason printed
    } cases[] = {
        {"effect", "expected"},
        {"effect hv.Nothing", "no effect"},
        {"effect hv.Amplify Gain=6", "no parameter \"Gain\""},
        {"effect hv.Amplify duration=10", "no parameter \"duration\""}, // not an offline effect
        {"effect hv.Amplify GainDb=loud", "is no value of GainDb"},
        {"effect hv.Amplify GainDb=nan", "is no value of GainDb"},
        {"rack-add 16 hv.Amplify", "slots are 0 to 15"},
        {"rack-add -1 hv.Amplify", "slots are 0 to 15"},
        {"rack-add x hv.Amplify", "expected"},
        {"rack-apply now", "expected"},
        {"fade sideways 0 10", "expected"},
        {"fade in 10", "expected"},
        {"fade in 0 99999", "not inside the file"},
        {"fade out 100 100", "changed nothing"}, // no fade to apply
        {"gain", "expected"},
        {"gain 6dB", "expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // False, not an empty optional: the verb is one of the effect verbs, and its arguments or
        // its outcome are refused.
        EXPECT_EQ(Run(c.line), false);
        EXPECT_NE(failed.find(c.said), std::string::npos) << failed;
    }
    // Checked once after the loop, since all the cases share one document and a change made by any
    // of them would still show here.
    EXPECT_EQ(Read(Main()), before);
    EXPECT_EQ(document->GetUndoer()->GetCurSerialNumber(), serial) << "no entry";
    EXPECT_TRUE(document->GetWaveAsset()->GetEffectsRack()->Empty());
}

TEST_F(HostEffectEdits, OtherVerbsAreNotTheirs)
{
    // An empty optional tells the caller that the line belongs to another set of verbs. "effects"
    // shows that a verb must match as a whole word, not by its beginning.
    for (const char* line : {"", "   ", "select 0 10", "undo", "effects hv.Amplify"})
        EXPECT_FALSE(Run(line).has_value()) << line;
}

// hvhost stretches a file's time and pitch apart: half again as long, an octave up.
class HostStretch : public hvtest::IsolatedFolders {};

// Amplitude of the component at `frequency` over frames [begin, end) of channel 0 of the frames.
double ToneAmplitude(const std::vector<float>& frames, int channels, double frequency, size_t begin, size_t end)
{
    // Correlates the samples with a sine and a cosine at 48000 Hz. A tone of amplitude A sums to
    // about A * n / 2 over n frames, so 2 * hypot / n gives A back whatever its phase.
    double s = 0, c = 0;
    for (size_t i = begin; i < end; ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / 48000.0;
        s += frames[i * size_t(channels)] * std::sin(w);
        c += frames[i * size_t(channels)] * std::cos(w);
    }
    return 2 * std::hypot(s, c) / double(end - begin);
}

TEST_F(HostStretch, TimeAndPitchApart)
{
    hvtest::TempDir files;
    const std::string wav = (files / "tone.wav").string();
    const std::string written = (files / "out.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 96000)); // 440 Hz, 550 Hz
    int status = 0;
    const std::string printed = hosttest::RunHost(
        "--prefs '" + (files / "prefs").string() + "' --open '" + wav +
            "' --edit 'select 0 96000' --edit 'effect hvc.Stretch StretchPercent=150 StretchType=0 PitchSemitones=12' --edit 'write " +
            written + "'",
        status);
    EXPECT_EQ(status, 0) << printed;
    // 150 percent of 96000 samples is 144000.
    EXPECT_NE(printed.find("duration 144000,"), std::string::npos) << printed;
    EXPECT_NE(printed.find("newest entry \"Stretch\""), std::string::npos) << printed;
    const mediatest::SoundFile read = mediatest::ReadSoundFile(written);
    ASSERT_EQ(read.frames, 144000);
    // Twelve semitones double 440 Hz to 880 Hz. The window leaves out the first 20000 and the last
    // 24000 frames, away from the file's edges.
    EXPECT_GT(ToneAmplitude(read.samples, read.channels, 880.0, 20000, 120000), 0.3);
    // The old pitch must be nearly gone as well, or an octave merely added on top would pass.
    EXPECT_LT(ToneAmplitude(read.samples, read.channels, 440.0, 20000, 120000), 0.05);
}

// A noise print captured by one line travels in the noise-reduction step of the next, as a
// favorite recorded from the effect carries it.
TEST(HostNoisePrint, CapturedThenCarriedByTheNoiseReductionStep)
{
    hvtest::TempDir files;
    const std::string wav = (files / "hiss.wav").string();
    const std::string written = (files / "out.wav").string();
    constexpr int kRate = 44100;
    // Interleaved stereo: 2 * 44100 values make one second.
    std::vector<float> hiss(size_t(2 * kRate));
    uint32_t state = 12345u;
    for (float& v : hiss) {
        // Unsigned arithmetic wraps, and with the fixed seed each run gets the same hiss. The top
        // 24 bits fit a float exactly and scale to [0, 1), so the samples lie in [-0.05, 0.05).
        state = state * 1664525u + 1013904223u;
        v = (float(state >> 8) / float(1u << 24) - 0.5f) * 0.1f;
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(file);
    // Counts frames, not values: 44100 frames take all 88200 floats.
    ASSERT_EQ(sf_writef_float(file, hiss.data(), kRate), kRate);
    sf_close(file);
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "' ";

    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        prefs + "--open '" + wav + "' --edit 'capture-noise' --edit 'action NoiseReduction ID=hvc.NoiseReduction print=1' " +
            "--edit 'write " + written + "'",
        status, errors);
    ASSERT_EQ(status, 0) << printed << errors;
    EXPECT_NE(printed.find("Captured the noise print"), std::string::npos) << printed;
    const mediatest::SoundFile read = mediatest::ReadSoundFile(written);
    // Must hold before the loop below, which indexes the samples read by the length of the hiss
    // written.
    ASSERT_EQ(read.frames, kRate);
    double in = 0.0, out = 0.0;
    for (size_t i = 0; i < hiss.size(); ++i) {
        in += double(hiss[i]) * hiss[i];
        out += double(read.samples[i]) * read.samples[i];
    }
    // Both sums are of squares, so the ratio is one of power: 10 * log10(0.25) is about -6.02 dB.
    EXPECT_LT(out, 0.25 * in); // more than 6 dB of the hiss gone

    // Without a capture there is no print to carry; and only the noise steps take one.
    for (const char* line : {"action NoiseReduction ID=hvc.NoiseReduction print=1", "action AudioComponent ID=hv.Amplify print=1"}) {
        SCOPED_TRACE(line);
        // A new run with the same preferences folder as the capture above, so the print does not
        // outlive the run that captured it.
        hosttest::RunHost(prefs + "--open '" + wav + "' --edit '" + line + "'", status, errors);
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_NE(errors.find("print=1"), std::string::npos) << errors;
    }
}

} // namespace
