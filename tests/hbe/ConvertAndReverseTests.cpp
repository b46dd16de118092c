// Sample-type conversion (resampling, channel mix, dither), whether a sequence needs it, the
// reverse through audio interfaces, and a chain of conversion, mapping and mix paste whose
// sequences are given as each step starts.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "FileSizeLimit.h"
#include "MediaTestFiles.h"
#include "RenderTestSupport.h"
#include "TempFolders.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceChannelGroupInterface.h"
#include "hbe/ChannelMappingRenderOperation.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/MediaReader.h"
#include "hbe/MixPasteRenderOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/ReverseRenderOperation.h"
#include "hbe/TypicalAudioDestination.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"
#include "zvaudiodsp/Resampler.h"

using namespace hbe;
using namespace rendertest;

namespace {

// Adds nothing to the asynchronous fixture but the name the tests are grouped under.
class ConvertAndReverse : public asynctest::AsyncFixture {};

using ConvertPtr = boost::intrusive_ptr<ConvertSampleTypeRenderOperation>;

// A rate or depth of 0 and an empty layout keep what the source has, and 32 bits means float. The
// other parameters stay at their defaults unless a test sets them.
ConvertSampleTypeParameters To(int rate, int bits, const zvmediatypes::AudioChannelLayout& layout = {})
{
    ConvertSampleTypeParameters p;
    p.targetSampleRate = rate;
    p.targetBitDepth = bits;
    p.targetChannelLayout = layout;
    return p;
}

// A channel that the operation did not deliver comes back as an empty vector, so tests compare the
// size before they index.
std::vector<float> Channel(const ConvertSampleTypeRenderOperation& op, unsigned c)
{
    AudioSelection audio;
    op.GetAudioData(audio);
    return audio.count(c) ? Samples(audio.at(c)) : std::vector<float>{};
}

// The reference for the conversions: the whole input through one resampler. Finish delivers the
// tail the filter still holds, without which the output would be too short.
std::vector<float> OnePass(const std::vector<float>& in, int from, int to, double quality)
{
    dsp::Resampler r({from, to, quality, true});
    std::vector<float> out;
    auto made = r.Process(in);
    out.insert(out.end(), made.begin(), made.end());
    made = r.Finish();
    out.insert(out.end(), made.begin(), made.end());
    return out;
}

} // namespace

TEST_F(ConvertAndReverse, FortyEightToFortyFourOneKeepsFrequencyAndLevelAndJoinsItsPieces)
{
    // 24 s: the resampler cuts it into pieces that run apart.
    const int64_t n = 48000 * 24 + 17;
    auto s = Generated(1, n, 48000,
                       [](int, int64_t i) { return float(0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000)); });
    // The depth of 32 keeps the result in float, so neither rounding nor dither hides an error of
    // the resampler.
    ConvertSampleTypeParameters p = To(44100, 32);
    p.quality = 100;
    ConvertPtr op(new ConvertSampleTypeRenderOperation(u"History", u"", u"", s, p, false, nullptr));
    std::vector<float> progress;
    ASSERT_TRUE(RunQueued(op, &progress));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    // Progress from pieces that run apart must still never go backwards.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(op->GetHistoryDescription(), u"History");
    EXPECT_EQ(op->GetOriginalLength(), n);
    // 44100/48000 is 147/160. The 24 s give 1058400 frames and the extra 17 give 15.6, so the
    // length is rounded to 1058416.
    EXPECT_EQ(op->GetLength(), std::llround(double(n) * 147.0 / 160.0));
    EXPECT_EQ(op->GetFinalLength(), op->GetLength());
    EXPECT_EQ(op->GetFormat().GetSampleRate(), 44100);
    EXPECT_EQ(op->GetFormat().GetSampleType(), pliox::kAudioSampleType_32BitFloat);
    const std::vector<float> out = Channel(*op, 0);
    ASSERT_EQ(int64_t(out.size()), op->GetLength());
    // The tone keeps its frequency and its level (within 0.01 dB), away from the ends.
    const double level = SineAmplitude(out, 44100, 44100 * 20, 1000.0, 44100);
    // 0.01 dB is a deviation of about 0.12 percent.
    EXPECT_NEAR(20 * std::log10(level / 0.5), 0.0, 0.01);
    // The pieces join into what one pass gives, within -120 dB.
    std::vector<float> in(static_cast<size_t>(n));
    // The same formula with the same rounding to float as the source, so any difference comes from
    // the conversion.
    for (int64_t i = 0; i < n; ++i)
        in[size_t(i)] = float(0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000));
    const std::vector<float> reference = OnePass(in, 48000, 44100, 100);
    // The loop below indexes both vectors with one counter, so equal sizes are a precondition.
    ASSERT_EQ(reference.size(), out.size());
    double worst = 0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, double(std::abs(out[i] - reference[i])));
    EXPECT_LT(worst, 1e-6);
}

// Dither is judged by its error: it has to lie on the 16-bit grid, be larger than plain rounding
// leaves, and look like white noise.
TEST_F(ConvertAndReverse, FloatToSixteenBitsIsDitheredWithinOneLeastSignificantBitAndFlat)
{
    // 997 has no common factor with 48000, so the tone repeats only after 48000 samples and its
    // rounding errors form no short pattern.
    const int64_t n = 200000;
    auto s = Generated(1, n, 48000,
                       [](int, int64_t i) { return float(0.3 * std::sin(2 * M_PI * 997.0 * double(i) / 48000)); });
    ConvertSampleTypeParameters p = To(0, 16);
    p.dither = true;
    p.ditherPDF = dsp::kDitherPDF_Triangular;
    // Dither is requested for the whole signal, so the statistics below can be taken over all
    // samples.
    p.dynamicAmount = kDitherDynamicAmount_Always;
    ConvertPtr op(new ConvertSampleTypeRenderOperation(u"", u"", u"", s, p, false, nullptr));
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(op->GetFormat().GetSampleType(), pliox::kAudioSampleType_16Bit);
    const std::vector<float> out = Channel(*op, 0);
    ASSERT_EQ(int64_t(out.size()), n);
    const double lsb = 1.0 / 32768.0;
    std::vector<double> error(static_cast<size_t>(n));
    double power = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double q = double(out[size_t(i)]) / lsb;
        // Multiples of 1/32768 within full scale are exact in float, so the comparison needs no
        // tolerance.
        ASSERT_EQ(q, std::round(q)) << "on the 16-bit grid at " << i;
        // The error is taken against the tone in double precision; the source's own rounding to
        // float is far below a 16-bit step.
        error[size_t(i)] = double(out[size_t(i)]) - 0.3 * std::sin(2 * M_PI * 997.0 * double(i) / 48000);
        power += error[size_t(i)] * error[size_t(i)];
    }
    const double rms = std::sqrt(power / double(n));
    EXPECT_LT(rms, lsb);
    // Plain rounding leaves about 0.29 of a step (1 over the root of 12), just under this bound.
    // Triangular dither two steps wide brings it to about 0.5, between the two limits.
    EXPECT_GT(rms, 0.3 * lsb) << "dithered, not merely rounded";
    // A flat spectrum: the error is uncorrelated with itself at every small lag.
    for (int lag = 1; lag <= 8; ++lag) {
        double r = 0;
        for (int64_t i = lag; i < n; ++i)
            r += error[size_t(i)] * error[size_t(i - lag)];
        // Dividing by the power gives a correlation between -1 and 1. For 200000 independent
        // errors it strays by about 0.002, so 0.02 leaves room for chance but not for a pattern.
        EXPECT_LT(std::abs(r / power), 0.02) << "lag " << lag;
    }
}

TEST_F(ConvertAndReverse, FloatTargetsAreNotDitheredAndUnchangedChannelsShareTheirBlocks)
{
    using namespace zvmediatypes;
    // The second channel is twice the first, so a mix with swapped weights gives another sum.
    auto s = Generated(2, 5000, 48000, [](int c, int64_t i) { return float(c + 1) * 1e-3f * float(i % 100); });
    // Stereo into mono, float: the left/right mix, not dithered (exactly the weighted sum).
    ConvertSampleTypeParameters p = To(0, 32, {kAudioChannel_Center});
    // Dither is switched on although the target is float, to show that the request has no effect
    // there.
    p.dither = true;
    // The weights are percentages: for i = 50 the sum is 0.05 + 0.5 * 0.1 = 0.1.
    p.leftMix = 100;
    p.rightMix = 50;
    ConvertPtr mono(new ConvertSampleTypeRenderOperation(u"", u"", u"", s, p, false, nullptr));
    ASSERT_TRUE(RunQueued(mono));
    ASSERT_EQ(mono->GetOperationStatus(), kAsyncOperationStatus_Completed);
    const std::vector<float> m = Channel(*mono, 0);
    ASSERT_EQ(m.size(), 5000u);
    for (int64_t i = 0; i < 5000; i += 37)
        ASSERT_FLOAT_EQ(m[size_t(i)], 1e-3f * float(i % 100) + 0.5f * 2e-3f * float(i % 100)) << i;

    // Only the sample type changes towards more bits: nothing is rendered.
    s->SetSampleType(pliox::kAudioSampleType_16Bit);
    // Each 16-bit value exists unchanged in 24 bits, so the conversion can hand on the audio and
    // change only the sample type.
    ConvertPtr wider(new ConvertSampleTypeRenderOperation(u"", u"", u"", s, To(0, 24), false, nullptr));
    ASSERT_TRUE(RunQueued(wider));
    AudioSelection audio, original;
    wider->GetAudioData(audio);
    s->CopyAllBlocksInTimeRange(original, 0, 5000);
    ASSERT_EQ(audio.size(), 2u);
    // Compares the block pointers, not the samples: equal audio in a new block would fail here.
    EXPECT_EQ(audio.at(1).GetBlocks().front().block, original.at(1).GetBlocks().front().block);
    EXPECT_EQ(wider->GetFormat().GetSampleType(), pliox::kAudioSampleType_24Bit);
}

// Rounding to 16 bits without dither derives the blocks; what it clips is counted in the source.
// A file of integer samples cannot hold any past full scale (and is not read for them), a float
// file can: its samples past full scale are counted and clipped as written.
TEST_F(ConvertAndReverse, RoundingCountsTheSourcesSamplesPastFullScale)
{
    // The loud value of the 24-bit case is -1 because +1 lies one step above what integer samples
    // can hold.
    const struct {
        const char* name;
        int format;
        float loud; // every 100th sample of both channels
        bool clips;
    } kCases[] = {
        {"24-bit file at full scale", SF_FORMAT_WAV | SF_FORMAT_PCM_24, -1.0f, false},
        {"float file past full scale", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.5f, true},
    };
    hvtest::TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Longer than a block, so that the count runs over several.
        const int64_t frames = AudioSourceBlock::kDefaultBlockLength + 53'000;
        // The other samples stay within 0.25 and 0.5, so only the loud ones can be counted as
        // clipped.
        const auto value = [&](int64_t i, int ch) {
            return i % 100 == 0 ? c.loud : float(ch + 1) * 0.25f * float(std::sin(double(i) * 0.001));
        };
        const std::string path = (dir / (std::to_string(c.format) + ".wav")).string();
        ASSERT_TRUE(mediatest::WriteSoundFile(path, c.format, 2, 48000, frames, value));
        const auto reader = MediaReader::OpenAudioFile(path);
        ASSERT_TRUE(reader);
        const auto source = AudioSourceSequence::Create(u"source", reader, u"");
        ConvertPtr op(new ConvertSampleTypeRenderOperation(u"", u"", u"", source, To(0, 16), false, nullptr));
        ASSERT_TRUE(RunQueued(op));
        ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
        // Sample 0 is loud too, so the number is rounded up: 250 frames would have loud samples at
        // 0, 100 and 200, three a channel.
        EXPECT_EQ(op->GetClippedSampleCount(), c.clips ? 2 * ((frames + 99) / 100) : 0);
        for (unsigned ch = 0; ch < 2; ++ch) {
            const std::vector<float> in = Range(*source, int(ch), 0, frames), out = Channel(*op, ch);
            ASSERT_EQ(out.size(), size_t(frames));
            // 97 has no common factor with 100, so the steps meet loud samples as well as ordinary
            // ones.
            for (size_t i = 0; i < out.size(); i += 97) {
                // Halves go upwards and the result is held to the grid: 1.5 gives 49152 and
                // becomes 32767, while -1 gives -32768 and stays. The input is read back from the
                // source, so the file's own rounding is already in it.
                const double level = std::clamp(std::floor(double(in[i]) * 32768.0 + 0.5), -32768.0, 32767.0);
                ASSERT_EQ(out[i], float(level / 32768.0)) << i;
            }
        }
    }
}

// A rounding to 16 bits written to a 16-bit file is rounded as the file is encoded: the file holds
// the rounded samples (halves upwards, not the encoding's ties to even; past full scale and
// infinities clipped to the grid, a NaN as silence) and counts nothing as clipped, whether or not
// a listener hears the samples as they are written.
TEST_F(ConvertAndReverse, ARoundingWrittenAtItsOwnDepthHoldsTheRoundedSamples)
{
    // 1.0 and 32767.5 steps both round to 32768 and are clipped to 32767, while -32768.5 steps
    // round up to -32768 and just fit. 1e-40 is a denormal and rounds to 0.
    const float kUnusual[] = {1.5f, -3.0f, 1.0f, -1.0f, INFINITY, -INFINITY, NAN, 1e-40f,
                              32767.5f / 32768.0f, -32768.5f / 32768.0f, 0.5f / 32768.0f, -0.5f / 32768.0f};
    // Ties of the grid (halfway between two steps) on both sides of 0, the unusual values, and
    // values off the grid; an odd length, so that no channel ends on a whole vector.
    const auto value = [&](int64_t i, int ch) {
        // Steps from -10000 to 9999, taken 7 apart and shifted by 3 from one channel to the next.
        const int64_t k = (i * 7 + ch * 3) % 20000 - 10000;
        switch (i % 5) {
        case 0: return (float(k) + 0.5f) / 32768.0f;
        // i / 5 grows by one each time this case comes up, so the list is gone through in order,
        // one entry further on in the second channel.
        case 1: return kUnusual[size_t(i / 5 + ch) % std::size(kUnusual)];
        default: return float(ch + 1) * 0.4f * float(std::sin(double(i) * 0.0137));
        }
    };
    // NaN is answered first, because clamp would pass it on and its conversion to an integer is
    // undefined. For 2.5 steps this gives 3, where ties to even would give 2.
    const auto expected = [](float x) -> int16_t {
        if (std::isnan(x))
            return 0;
        return int16_t(std::clamp(std::floor(double(x) * 32768.0 + 0.5), -32768.0, 32767.0));
    };
    hvtest::TempDir dir;
    for (const int channels : {1, 2}) {
        for (const bool listened : {false, true}) {
            SCOPED_TRACE(std::to_string(channels) + " channels" + (listened ? ", listened to" : ""));
            // Two whole blocks and a short one, so the writer crosses block borders and ends
            // inside a block.
            const int64_t frames = 2 * AudioSourceBlock::kDefaultBlockLength + 301;
            const std::string path = (dir / ("float" + std::to_string(channels) + ".wav")).string();
            ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, 48000, frames, value));
            const auto reader = MediaReader::OpenAudioFile(path);
            ASSERT_TRUE(reader);
            const auto source = AudioSourceSequence::Create(u"source", reader, u"");
            ConvertPtr op(new ConvertSampleTypeRenderOperation(u"", u"", u"", source, To(0, 16), false, nullptr));
            ASSERT_TRUE(RunQueued(op));
            ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
            AudioSelection audio;
            op->GetAudioData(audio);
            // The copy supplies the sequence around the audio; its samples are then replaced by
            // the converted ones, and this is what gets written.
            auto rounded = AudioSourceSequence::CreateByCopy(source, u"", false, false);
            ASSERT_TRUE(rounded->ReplaceAudio(audio));

            AudioFileWriteSettings settings;
            settings.sampleType = pliox::kAudioSampleType_16Bit;
            // Starts at -1, so the 0 expected below shows that the writer has stored a count.
            int64_t clipped = -1, heard = 0;
            settings.clippedSamples = &clipped;
            // Without a listener the callback stays empty, which lets the writer run without
            // handing samples out. Both ways have to give the same file.
            if (listened)
                settings.written = [&heard](int64_t, int64_t count, const float* const*) { heard += count; };
            const std::string out = (dir / "rounded.wav").string();
            ASSERT_TRUE(WriteAudioFile(out, *rounded, 0, -1, settings));
            // The source goes well past full scale, but that was clipped by the conversion and
            // must not be counted again here.
            EXPECT_EQ(clipped, 0);
            // Counts frames, not samples, so the number is the same for one channel and for two.
            EXPECT_EQ(heard, listened ? frames : 0);

            SF_INFO info{};
            // Reads the 16-bit values straight from the file as integers, with no conversion to
            // float in between that could hide a step.
            SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
            ASSERT_TRUE(file);
            std::vector<int16_t> written(size_t(frames) * size_t(channels));
            EXPECT_EQ(sf_readf_short(file, written.data(), frames), frames);
            sf_close(file);
            ASSERT_EQ(info.channels, channels);
            // Both files are interleaved alike, so one index names the same sample in both.
            const std::vector<float> in = mediatest::ReadSoundFile(path).samples;
            ASSERT_EQ(in.size(), written.size());
            // Mismatches are counted and only the first is remembered, so a broken rounding gives
            // one message instead of thousands.
            size_t wrong = 0, first = written.size();
            for (size_t i = 0; i < written.size(); ++i)
                if (written[i] != expected(in[i]) && wrong++ == 0)
                    first = i;
            EXPECT_EQ(wrong, 0u) << "first at sample " << first << " (" << in[std::min(first, in.size() - 1)] << ")";
        }
    }
}

// Compares a sequence's format with the parameters; the samples play no part, so ten silent frames
// are enough.
TEST_F(ConvertAndReverse, DoesSequenceNeedConversion)
{
    using namespace zvmediatypes;
    auto s = Generated(2, 10, 48000, [](int, int64_t) { return 0.0f; });
    s->SetSampleType(pliox::kAudioSampleType_16Bit);
    struct Case {
        ConvertSampleTypeParameters p;
        bool needed;
    } cases[] = {
        {To(48000, 16, {kAudioChannel_Left, kAudioChannel_Right}), false}, // what it has
        {To(0, 0), false},                                                 // keep everything
        {To(44100, 16), true},                                             // another rate
        {To(48000, 24), true},                                             // another depth
        {To(48000, 32), true},                                             // to float
        {To(48000, 16, {kAudioChannel_Center}), true},                     // another layout
        {To(48000, 16, {kAudioChannel_Right, kAudioChannel_Left}), true},  // the same count, other labels
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.p.DoesSequenceNeedConversion(s), c.needed) << c.p.targetSampleRate << " " << c.p.targetBitDepth;
    // With no sequence there is nothing to convert, whatever the target.
    EXPECT_FALSE(To(44100, 16).DoesSequenceNeedConversion(nullptr));
}

// Runs the same cancel twice: without the partial flag nothing may remain, and with it a usable
// beginning may.
TEST_F(ConvertAndReverse, ACancelledConversionKeepsAPrefixOnlyForAPartialExport)
{
    for (bool partial : {false, true}) {
        // 30 s read in place, whose reads of the 20th second wait at a gate once the first read
        // has begun: the cancel comes while the conversion is in the middle of its pieces, however
        // fast or slow the workers are.
        boost::intrusive_ptr<GatedReader> reader(new GatedReader(48000 * 30, 48000 * 20));
        auto s = AudioSourceSequence::Create(u"gated", CreateVirtualAudioFileFromMediaReader(u"/gated.wav", reader),
                                             u"gated");
        ASSERT_TRUE(s);
        ConvertPtr op(new ConvertSampleTypeRenderOperation(u"", u"", u"", s, To(44100, 32), partial, nullptr));
        bool finished = false;
        // Connected before the operation is queued, so the signal cannot come before there is a
        // handler.
        op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
        ASSERT_TRUE(AsyncQueueManager::Queue(op, AsyncQueueManager::kQueue_Normal));
        // Returns once a read is held at the gate, which proves that the conversion has begun and
        // cannot finish.
        ASSERT_TRUE(asynctest::PumpUntil([&] { return reader->waiting.load(); }));
        // The cancel has to come before the gate opens; the other way round the conversion could
        // complete first.
        op->Cancel();
        reader->gate.Open();
        ASSERT_TRUE(asynctest::PumpUntil([&] { return finished; }));
        ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
        if (!partial) {
            EXPECT_EQ(op->GetFinalLength(), 0);
            EXPECT_TRUE(Channel(*op, 0).empty());
        } else {
            // How much was finished at the cancel depends on the workers, so only the bounds are
            // fixed: the prefix is no longer than the whole, and the reported length matches the
            // audio delivered.
            EXPECT_LE(op->GetFinalLength(), op->GetLength());
            EXPECT_EQ(int64_t(Channel(*op, 0).size()), op->GetFinalLength());
        }
    }
}

// A converted copy is as long as its file: with no disk to hold it, the conversion fails with the
// system's reason and keeps nothing, instead of holding the audio in memory.
TEST_F(ConvertAndReverse, AConversionThatNoFileCanHoldFailsWithTheReason)
{
    // 12 s of stereo, so the converted copy is much larger than the limits below.
    auto s = Generated(2, 48000 * 12, 48000, [](int c, int64_t i) { return float(c + 1) * 1e-6f * float(i % 1000); });
    const int64_t unit = AudioSourceBlock::kDefaultBlockLength;
    ConvertSampleTypeParameters dithered = To(48000, 16);
    dithered.dither = true;
    struct Case {
        const char* what;
        // The largest size a file may reach while the case runs. The middle case allows one block
        // of two float channels (4 bytes a sample) and 4096 bytes more, so the failure comes after
        // some audio has been written.
        rlim_t bytes;
        ConvertSampleTypeParameters to;
    } cases[] = {
        {"no room at all, resampled", 0, To(44100, 32)},
        {"room for the first unit, resampled", rlim_t(unit * 2 * 4 + 4096), To(44100, 32)},
        {"no room at all, reduced in depth with dither", 0, dithered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertPtr op(new ConvertSampleTypeRenderOperation(u"", u"", u"", s, c.to, false, nullptr));
        {
            // The limit ends with this scope, once the operation has run, so it does not touch
            // what the checks below may write.
            hbetest::FileSizeLimit full(c.bytes);
            ASSERT_TRUE(RunQueued(op));
        }
        ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Failed);
        const std::string why = zvcore::UTF16to8(op->GetOperationError().GetErrorText());
        // EFBIG is the error of a write past the file size limit. Comparing with strerror ties the
        // test to the system's reason and not to a fixed wording.
        EXPECT_NE(why.find(std::strerror(EFBIG)), std::string::npos) << why;
        // Holds for the middle case too: the unit that did fit is not kept.
        EXPECT_EQ(op->GetFinalLength(), 0);
        AudioSelection audio;
        op->GetAudioData(audio);
        EXPECT_TRUE(audio.empty());
    }
}

// Sends two of three channels through an input and an output interface, then reads the destination
// file and compares it with the source counted backwards.
TEST_F(ConvertAndReverse, ReverseWritesTheRangeBackToFrontIntoTheDestination)
{
    const int64_t n = 700000, start = 1234, length = 600000; // three blocks
    // Each sample names its channel and position. The numerators stay below 2 to the power of 22,
    // so float holds them exactly and the comparison can be exact.
    auto s = Generated(3, n, 48000, [](int c, int64_t i) { return float(c * 1000000 + i) / 4194304.0f; });
    // Channel 1 is left out, so the second output channel has to come from source channel 2.
    auto group = s->GetAudioSourceChannelGroup(std::vector<int>{0, 2});
    boost::intrusive_ptr<BasicIAudioInterface> input(new AudioSourceChannelGroupInterface(group, start));
    auto file = afs::AudioFileSystem::AudioFileCreateNormal(48000, GetChannelLayoutFromChannelGroup(group));
    ASSERT_TRUE(file);
    auto peaks = pk::CreatePeakChannels(2, s->GetBestPeakBlockSize());
    // The destination starts at the same position as the range, although its file is filled from
    // sample 0.
    boost::intrusive_ptr<BasicOAudioInterface> output(new TypicalAudioDestination(file, peaks, start));
    // Edits after the input was made do not reach the reverse.
    s->RemoveAudio(0, n, false);
    boost::intrusive_ptr<ReverseRenderOperation> op(new ReverseRenderOperation(input, output, length));
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    ASSERT_EQ(file->GetSampleCount(), length);
    // Places the file's samples from 0 on at the range's position in time.
    auto blocks = AudioSourceBlock::CreateBlocksFromMultiChannelSource(start, start + length, 0, file);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(peaks[0]->GetSampleCount(), length);
    // The peaks were made while the audio was written, so building a selection from them must not
    // read any frames again.
    EXPECT_EQ(FramesScannedForPeaks(AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(blocks, peaks, 48000)), 0);
    for (int c = 0; c < 2; ++c) {
        std::vector<float> v(static_cast<size_t>(length));
        ReadBlockReferences(blocks[size_t(c)], 0, length, v.data());
        const int source = c == 0 ? 0 : 2;
        // The first output sample is the last of the range, 1234 + 600000 - 1 = 601233; output
        // 1009 comes from 600224.
        for (int64_t i = 0; i < length; i += 1009)
            ASSERT_EQ(v[size_t(i)], float(source * 1000000 + start + length - 1 - i) / 4194304.0f) << c << " " << i;
    }

    // Longer than the input, or into another number of channels: a clear failure.
    boost::intrusive_ptr<ReverseRenderOperation> tooLong(new ReverseRenderOperation(input, output, n));
    auto mono = afs::AudioFileSystem::AudioFileCreateNormal(48000, {zvmediatypes::kAudioChannel_Center});
    // The input has two channels and this destination one; a length of 10 rules out the range as
    // the cause of the failure.
    boost::intrusive_ptr<ReverseRenderOperation> otherChannels(
        new ReverseRenderOperation(input, new TypicalAudioDestination(mono, start), 10));
    for (const auto& bad : {tooLong, otherChannels}) {
        ASSERT_TRUE(RunQueued(bad));
        EXPECT_EQ(bad->GetOperationStatus(), kAsyncOperationStatus_Failed);
        EXPECT_FALSE(bad->GetOperationError().GetErrorText().empty());
    }
}

// Runs three operations as one. The later ones depend on audio that does not exist when the chain
// is built, so each gets its sequence in its started handler.
TEST_F(ConvertAndReverse, AChainOfConversionMappingAndMixGivenItsSequencesAsItRuns)
{
    // A mono clip at 48 kHz mixed (overlap) into both channels of a 44.1 kHz stereo document.
    const int64_t clipLength = 4800;
    auto clip = Generated(1, clipLength, 48000,
                          [](int, int64_t i) { return float(0.25 * std::sin(2 * M_PI * 440.0 * double(i) / 48000)); });
    auto doc = Generated(2, 44100, 44100, [](int c, int64_t i) { return c ? -0.125f : 0.125f + float(i % 3) * 0.0f; });
    auto group = doc->GetAudioSourceChannelGroup(std::vector<bool>{true, true});
    // Carries the audio from step to step: each finished handler overwrites it and the next
    // started handler wraps it in a sequence. The handlers hold it by reference, so it has to
    // outlive the chain.
    AudioSelection holder;
    clip->CopyAllBlocksInTimeRange(holder, 0, clipLength);
    // Builds the sequence when called, not here, so each step sees what the previous one left.
    auto holderSequence = [&] { return AudioSourceSequence::Create(u"", holder, pliox::kAudioSampleType_32BitFloat); };

    ConvertSampleTypeParameters p = To(44100, 32, {zvmediatypes::kAudioChannel_Center});
    // Made without a sequence; the started handler below has to supply one before the operation
    // processes anything.
    ConvertPtr convert(new ConvertSampleTypeRenderOperation(u"", u"", u"", nullptr, p, false, nullptr));
    convert->ConnectToProcessingStartedSignal(
        [&](AsyncOperationPtr) { EXPECT_TRUE(convert->SetAudioSourceSequence(holderSequence())); }, 50);
    convert->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { convert->GetAudioData(holder); }, 50);
    // Maps the mono clip onto the group's two channels, which gives the mix one source for each
    // channel of the document.
    boost::intrusive_ptr<ChannelMappingRenderOperation> map(new ChannelMappingRenderOperation(u"", u"", group));
    map->ConnectToProcessingStartedSignal(
        [&](AsyncOperationPtr) { EXPECT_TRUE(map->SetAudioSourceSequence(holderSequence())); }, 50);
    map->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { map->GetAudioData(holder); }, 50);
    // The mix needs the length when it is made, before the conversion has run, so it is computed:
    // 4800 * 147 / 160 = 4410.
    const int64_t copied = dsp::GetResampledLength(clipLength, 48000, 44100);
    // The paste goes to position 1000 of the document, and the checks below expect the result to
    // start there.
    boost::intrusive_ptr<MixPasteRenderOperation> mix(
        new MixPasteRenderOperation(u"", u"", doc, group, 1000, 0, copied, 1.0, 1.0, false, 1, false, 0.0, 1));
    mix->ConnectToProcessingStartedSignal(
        [&](AsyncOperationPtr) { EXPECT_TRUE(mix->SetCopiedAudio(holderSequence())); }, 50);
    mix->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { mix->GetAudioData(holder); }, 50);
    boost::intrusive_ptr<MultiAsyncOperation> chain(new MultiAsyncOperation(u"", u"", {convert, map, mix}));
    ASSERT_TRUE(RunQueued(chain));
    ASSERT_EQ(chain->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(chain->GetOperationError().GetErrorText());

    std::vector<float> in(static_cast<size_t>(clipLength));
    for (int64_t i = 0; i < clipLength; ++i)
        in[size_t(i)] = float(0.25 * std::sin(2 * M_PI * 440.0 * double(i) / 48000));
    // The conversion keeps its default quality while the reference names 50, so the two have to
    // agree for the samples to match.
    const std::vector<float> resampled = OnePass(in, 48000, 44100, 50);
    ASSERT_EQ(int64_t(resampled.size()), copied);
    ASSERT_EQ(holder.size(), 2u);
    for (unsigned c = 0; c < 2; ++c) {
        // The result covers just the pasted range, not the document from its beginning.
        EXPECT_EQ(holder.at(c).GetStart(), 1000);
        const std::vector<float> v = Samples(holder.at(c));
        ASSERT_EQ(int64_t(v.size()), copied);
        const float existing = c ? -0.125f : 0.125f;
        // Overlap adds the clip to what is there: the document's constant, 0.125 or -0.125, plus
        // the resampled tone. The sum stays below 0.4, so nothing clips.
        for (int64_t i = 0; i < copied; i += 41)
            ASSERT_NEAR(v[size_t(i)], existing + resampled[size_t(i)], 1e-6) << c << " " << i;
    }
}
