// The render operations of the waveform edits on generated signals: what each renders, over the
// whole file, a range, some channels and up to the file's ends; their input captured when given;
// pieces, progress and cancel.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "FileSizeLimit.h"
#include "RenderTestSupport.h"
#include "TempFolders.h"
#include "hbe/AudioFadeRenderOperation.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/ChannelMappingRenderOperation.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/CopyRenderOperation.h"
#include "hbe/InsertSilenceRenderOperation.h"
#include "hbe/InvertRenderOperation.h"
#include "hbe/MediaReader.h"
#include "hbe/MixPasteRenderOperation.h"
#include "hbe/NormalizeRenderOperation.h"
#include "hbe/ReverseSequenceRenderOperation.h"
#include "hbe/SilenceRenderOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/spectral/BitMask.h"
#include "zvaudiodsp/DepthReducer.h"
#include "zvaudiodsp/Fade.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/Gate.h"

using namespace hbe;
using namespace rendertest;
using hbetest::Tag;

namespace {

// One block of a render of one or two channels.
constexpr int64_t kUnit = AudioSourceBlock::kDefaultBlockLength;

class RenderOperations : public asynctest::AsyncFixture {
protected:
    boost::intrusive_ptr<AudioSourceSequence> seq = hbetest::MakeSequence(3, 2 * kUnit + 1000);
    AudioSourceChannelGroup All() const { return seq->GetAudioSourceChannelGroup(std::vector<bool>{true, true, true}); }
    AudioSourceChannelGroup Some() const { return seq->GetAudioSourceChannelGroup(std::vector<int>{0, 2}); }

    /// Stereo audio of `n` frames with silence over 1000-3000, written to a file in `dir` and
    /// opened from it, with its samples as they read.
    struct FileSource {
        boost::intrusive_ptr<AudioSourceSequence> s;
        AudioSourceChannelGroup group;
        std::vector<float> in[2];
    };
    static FileSource OpenFileWithSilence(const hvtest::TempDir& dir, int64_t n)
    {
        const std::string path = (dir / "source.wav").string();
        {
            auto made = hbetest::MakeSequence(2, n);
            EXPECT_TRUE(made->RemoveAudio(1000, 3000, false));
            EXPECT_TRUE(WriteAudioFile(path, *made, 0, -1, AudioFileWriteSettings{}));
        }
        auto reader = MediaReader::OpenAudioFile(path);
        FileSource f;
        f.s = AudioSourceSequence::Create(u"source", reader, reader->GetAudioFormatDescription());
        if (!f.s)
            return f;
        f.group = f.s->GetAudioSourceChannelGroup(std::vector<bool>{true, true});
        f.in[0] = hbetest::Samples(*f.s, 0);
        f.in[1] = hbetest::Samples(*f.s, 1);
        return f;
    }
};

} // namespace

TEST_F(RenderOperations, SilenceAndInsertSilenceGiveSilenceReferences)
{
    const int64_t n = seq->GetDuration();
    struct Case {
        int64_t start, length;
    } cases[] = {{0, n}, {1000, 5000}, {n - 7, 7}};
    for (const Case& c : cases) {
        boost::intrusive_ptr<SilenceRenderOperation> op(
            new SilenceRenderOperation(u"", u"", seq, Some(), c.start, c.length));
        ASSERT_TRUE(RunQueued(op));
        EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
        EXPECT_EQ(op->GetStart(), c.start);
        EXPECT_EQ(op->GetFinalLength(), c.length);
        const AudioSelection audio = AudioOf(*op);
        ASSERT_EQ(audio.size(), 2u);
        for (unsigned key : {0u, 2u}) {
            const auto& info = audio.at(key);
            EXPECT_EQ(info.GetStart(), c.start);
            EXPECT_EQ(info.GetLength(), c.length);
            for (const auto& ref : info.GetBlocks())
                EXPECT_FALSE(ref.block) << "silence is references without samples";
        }
    }

    // Insert: as much silence as asked, in place of the replaced range (none at the very end).
    boost::intrusive_ptr<InsertSilenceRenderOperation> insert(
        new InsertSilenceRenderOperation(u"", u"", seq, All(), n, 48000, 0));
    ASSERT_TRUE(RunQueued(insert));
    EXPECT_EQ(insert->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(insert->GetLength(), 48000);
    EXPECT_EQ(insert->GetReplaceLength(), 0);
    EXPECT_EQ(GetSelectionLength(AudioOf(*insert)), 48000);
    EXPECT_EQ(AudioOf(*insert).size(), 3u);
}

TEST_F(RenderOperations, ARangeOrChannelOutsideTheAudioFailsClearly)
{
    const int64_t n = seq->GetDuration();
    AudioSourceChannelGroup foreign = hbetest::MakeSequence(4, 10)->GetAudioSourceChannelGroup(std::vector<int>{3});
    std::vector<AsyncOperationPtr> ops{
        new SilenceRenderOperation(u"", u"", seq, All(), n - 10, 11),
        new InvertRenderOperation(u"", u"", seq, All(), -1, 10, false),
        new InsertSilenceRenderOperation(u"", u"", seq, All(), n - 5, 100, 6),
        new CopyRenderOperation(u"", u"", seq, foreign, 0, 10, false),
        new CopyRenderOperation(u"", u"", nullptr, All(), 0, 10, false),
    };
    for (const auto& op : ops) {
        ASSERT_TRUE(RunQueued(op));
        EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Failed);
        EXPECT_FALSE(op->GetOperationError().GetErrorText().empty());
    }
    EXPECT_NE(ops[0]->GetOperationError().GetErrorText().find(u"outside"), std::u16string::npos);
    EXPECT_NE(ops[3]->GetOperationError().GetErrorText().find(u"Channel 4"), std::u16string::npos);
}

TEST_F(RenderOperations, SpectralFormsWithoutASpectralRegionAreThePlainForms)
{
    // The sequence limits nothing to frequencies: every frequency of the range is the region.
    boost::intrusive_ptr<CopyRenderOperation> copy(new CopyRenderOperation(u"", u"", seq, All(), 0, 10, true));
    boost::intrusive_ptr<InvertRenderOperation> invert(new InvertRenderOperation(u"", u"", seq, All(), 0, 10, true));
    boost::intrusive_ptr<MixPasteRenderOperation> mix(
        new MixPasteRenderOperation(u"", u"", seq, All(), 0, 10, 10, 1, 1, false, 2, false, 0, 1));
    mix->SetCopiedAudio(hbetest::MakeSequence(3, 10));
    mix->SetSpectralParams(0.0f, 1.0f, nullptr);
    for (const AsyncOperationPtr& op : std::vector<AsyncOperationPtr>{copy, invert, mix}) {
        ASSERT_TRUE(RunQueued(op));
        EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    }
    AudioSelection shared;
    seq->CopyBlocksInTimeRange(All(), shared, 0, 10);
    EXPECT_EQ(AudioOf(*copy).at(1).GetBlocks().front().block, shared.at(1).GetBlocks().front().block);
    for (int64_t i = 0; i < 10; ++i) {
        EXPECT_EQ(Samples(AudioOf(*invert).at(2))[size_t(i)], -Tag(2, i));
        EXPECT_EQ(Samples(AudioOf(*mix).at(0))[size_t(i)], Tag(0, i));
    }
}

TEST_F(RenderOperations, CopySharesTheBlocks)
{
    boost::intrusive_ptr<CopyRenderOperation> op(new CopyRenderOperation(u"", u"", seq, Some(), 100, kUnit, false));
    ASSERT_TRUE(RunQueued(op));
    AudioSelection expected;
    seq->CopyBlocksInTimeRange(Some(), expected, 100, 100 + kUnit);
    const AudioSelection audio = AudioOf(*op);
    ASSERT_EQ(audio.size(), 2u);
    for (unsigned key : {0u, 2u}) {
        const auto& got = audio.at(key).GetBlocks();
        const auto& want = expected.at(key).GetBlocks();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].block, want[i].block);
            EXPECT_EQ(got[i].offset, want[i].offset);
        }
        EXPECT_EQ(audio.at(key).GetStart(), 100);
    }
}

TEST_F(RenderOperations, InvertRendersFromTheAudioCapturedWhenGivenWithRisingProgress)
{
    const int64_t n = seq->GetDuration();
    const int64_t start = 10, length = n - 20; // three units per channel
    boost::intrusive_ptr<InvertRenderOperation> op(
        new InvertRenderOperation(u"", u"", seq, Some(), start, length, false));
    // An edit after the operation was made does not reach it.
    seq->RemoveAudio(0, n, false);
    std::vector<float> progress;
    ASSERT_TRUE(RunQueued(op, &progress));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(op->GetFinalLength(), length);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(op->GetProgress(), 100.0f);
    const AudioSelection audio = AudioOf(*op);
    ASSERT_EQ(audio.size(), 2u);
    for (unsigned key : {0u, 2u}) {
        const std::vector<float> v = Samples(audio.at(key));
        ASSERT_EQ(int64_t(v.size()), length);
        for (int64_t i = 0; i < length; i += 997)
            ASSERT_EQ(v[size_t(i)], -Tag(int(key), start + i)) << key << " " << i;
        EXPECT_EQ(v.back(), -Tag(int(key), start + length - 1));
        // New audio lies in a temporary file.
        const auto& ref = audio.at(key).GetBlocks().front();
        ASSERT_TRUE(ref.block);
    }
    // Its peaks were gathered as it was written: showing it needs no scan.
    EXPECT_EQ(FramesScannedForPeaks(audio), 0);
}

using hbetest::FileSizeLimit;

// New audio that no temporary file takes stays in memory: the render applies all the same, the
// units the file took first staying in it.
TEST_F(RenderOperations, ARenderThatNoFileCanHoldStaysInMemory)
{
    const int64_t length = seq->GetDuration();
    struct Case {
        const char* what;
        rlim_t bytes;
    } cases[] = {
        {"no room at all", 0},
        {"room for the first unit", rlim_t(kUnit * 2 * 4 + 4096)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boost::intrusive_ptr<InvertRenderOperation> op(new InvertRenderOperation(u"", u"", seq, Some(), 0, length, false));
        {
            FileSizeLimit full(c.bytes);
            ASSERT_TRUE(RunQueued(op));
        }
        ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed) << zvcore::UTF16to8(
            op->GetOperationError().GetErrorText());
        const AudioSelection audio = AudioOf(*op);
        ASSERT_EQ(audio.size(), 2u);
        for (unsigned key : {0u, 2u}) {
            const std::vector<float> v = Samples(audio.at(key));
            ASSERT_EQ(int64_t(v.size()), length);
            for (int64_t i = 0; i < length; i += 997)
                ASSERT_EQ(v[size_t(i)], -Tag(int(key), i)) << key << " " << i;
            EXPECT_EQ(v.back(), -Tag(int(key), length - 1));
        }
    }
}

TEST_F(RenderOperations, AnInputReadInPlaceIsCapturedWithoutMakingBlocks)
{
    hvtest::TempDir dir;
    const std::string path = (dir / "in.wav").string();
    ASSERT_TRUE(WriteAudioFile(path, *seq, 0, -1, AudioFileWriteSettings{}));
    auto reader = MediaReader::OpenAudioFile(path);
    ASSERT_TRUE(reader);
    auto file = AudioSourceSequence::Create(u"in", reader, reader->GetAudioFormatDescription());
    ASSERT_TRUE(file);
    const int64_t n = file->GetDuration(), start = 10, length = n - 20;
    const int64_t blocks = AudioSourceBlock::GetLiveBlockCount();
    boost::intrusive_ptr<InvertRenderOperation> op(new InvertRenderOperation(
        u"", u"", file, file->GetAudioSourceChannelGroup(std::vector<int>{0, 2}), start, length, false));
    // The capture shares the file's stretch; an edit after it does not reach the render.
    EXPECT_EQ(AudioSourceBlock::GetLiveBlockCount(), blocks);
    file->RemoveAudio(0, n, false);
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    const AudioSelection audio = AudioOf(*op);
    ASSERT_EQ(audio.size(), 2u);
    for (unsigned key : {0u, 2u}) {
        const std::vector<float> v = Samples(audio.at(key));
        ASSERT_EQ(int64_t(v.size()), length);
        for (int64_t i = 0; i < length; i += 991)
            ASSERT_EQ(v[size_t(i)], -Tag(int(key), start + i)) << key << " " << i;
        EXPECT_EQ(v.back(), -Tag(int(key), start + length - 1));
    }
}

TEST_F(RenderOperations, NormalizesToTheTargetWithAndWithoutLinkingAndDC)
{
    // Channel 0 peaks at 0.5 around a mean of 0.1, channel 1 at 0.25 around 0, channel 2 is silent.
    auto s = Generated(3, 48000, 48000, [](int c, int64_t i) {
        const float x = float(std::sin(2 * M_PI * 440.0 * double(i) / 48000));
        return c == 0 ? 0.1f + 0.4f * x : c == 1 ? 0.25f * x : 0.0f;
    });
    auto group = s->GetAudioSourceChannelGroup(std::vector<bool>{true, true, true});
    struct Case {
        double percent;
        bool dc;
        double dcValue;
        bool link;
    } cases[] = {{50, false, 0, false}, {100, false, 0, false}, {50, false, 0, true},
                 {100, false, 0, true}, {100, true, 0, false},  {50, true, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << "% dc " << c.dc << " link " << c.link);
        boost::intrusive_ptr<NormalizeRenderOperation> op(new NormalizeRenderOperation(
            u"", u"", s, group, 0, s->GetDuration(), true, c.percent, c.dc, c.dcValue, c.link, false));
        ASSERT_TRUE(RunQueued(op));
        ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
        const AudioSelection audio = AudioOf(*op);
        double peak[2], mean[2];
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float> v = Samples(audio.at(unsigned(ch)));
            peak[ch] = 0;
            mean[ch] = 0;
            for (float x : v) {
                peak[ch] = std::max(peak[ch], double(std::abs(x)));
                mean[ch] += x / double(v.size());
            }
        }
        const double target = c.percent / 100.0;
        if (c.dc) {
            EXPECT_NEAR(mean[0], c.dcValue / 100.0, 1e-4);
            EXPECT_NEAR(mean[1], c.dcValue / 100.0, 1e-4);
        }
        // The loudest channel meets the target; unlinked, each does; linked, both share one gain.
        EXPECT_NEAR(peak[0], target, 1e-4);
        if (c.link && !c.dc) {
            EXPECT_NEAR(peak[1], target * 0.25 / 0.5, 1e-4);
        } else if (!c.link) {
            EXPECT_NEAR(peak[1], target, 1e-4);
        }
        // Digital silence keeps gain 1: the same blocks come back (unless an offset is put in).
        if (c.dc && c.dcValue != 0)
            continue;
        const auto& silent = audio.at(2).GetBlocks();
        AudioSelection before;
        s->CopyBlocksInTimeRange(group, before, 0, s->GetDuration());
        ASSERT_EQ(silent.size(), before.at(2).GetBlocks().size());
        EXPECT_EQ(silent.front().block, before.at(2).GetBlocks().front().block);
    }
}

TEST_F(RenderOperations, NormalizingOnlySilenceLeavesItUnchanged)
{
    auto s = Generated(2, 1000, 48000, [](int, int64_t) { return 0.0f; });
    boost::intrusive_ptr<NormalizeRenderOperation> op(
        new NormalizeRenderOperation(u"", u"", s, s->GetAudioSourceChannelGroup(std::vector<bool>{true, true}), 0, 1000,
                                     true, 100, false, 0, true, false));
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    for (const auto& [key, info] : AudioOf(*op))
        for (float x : Samples(info))
            ASSERT_EQ(x, 0.0f);

    boost::intrusive_ptr<NormalizeRenderOperation> bad(
        new NormalizeRenderOperation(u"", u"", s, s->GetAudioSourceChannelGroup(std::vector<bool>{true, true}), 0, 1000,
                                     true, 0, false, 0, true, false));
    ASSERT_TRUE(RunQueued(bad));
    EXPECT_EQ(bad->GetOperationStatus(), kAsyncOperationStatus_Failed);
}

TEST_F(RenderOperations, FadesFollowTheSharedCurveAtEveryShape)
{
    auto s = Generated(2, 20000, 48000, [](int c, int64_t) { return c ? -0.5f : 0.5f; });
    for (bool in : {true, false})
        for (bool log : {true, false})
            for (int shape : {-100, 0, 100}) {
                SCOPED_TRACE(testing::Message() << "in " << in << " log " << log << " shape " << shape);
                FadeParams fade;
                fade.beginOffset = 3000;
                fade.endOffset = 13000;
                fade.fadeIn = in;
                fade.logarithmic = log;
                fade.shape = shape;
                fade.verticalModifier =
                    log ? dsp::GetLogVerticalModifier(float(shape)) : dsp::GetCosineVerticalModifier(float(shape));
                auto copy = AudioSourceSequence::CreateByCopy(s, u"", false, false);
                copy->SetFadeParams(fade);
                auto group = s->GetAudioSourceChannelGroup(std::vector<int>{1});
                boost::intrusive_ptr<AudioFadeRenderOperation> op(new AudioFadeRenderOperation(u"", u"", copy, group));
                ASSERT_TRUE(RunQueued(op));
                ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
                EXPECT_EQ(op->GetStart(), 3000);
                EXPECT_EQ(op->GetFinalLength(), 10000);
                const AudioSelection audio = AudioOf(*op);
                ASSERT_EQ(audio.size(), 1u);
                const std::vector<float> v = Samples(audio.at(1));
                const dsp::FadeCurve curve = GetFadeCurve(fade);
                for (int64_t i = 0; i < 10000; i += 250)
                    ASSERT_FLOAT_EQ(v[size_t(i)], -0.5f * dsp::GetFadeGain(curve, 3000 + i)) << i;
                // The shape shows half way (where a fade-out, the time reverse of the fade-in, has the
                // same gain): above half gain when bulging, below when sagging.
                const float half = -v[5000] / 0.5f;
                if (shape == 100) {
                    EXPECT_GT(half, 0.5f);
                }
                if (shape == -100) {
                    EXPECT_LT(half, 0.5f);
                }
            }
}

TEST_F(RenderOperations, MixPasteInEveryModeWithLoopsAndCrossfades)
{
    const int64_t n = 5000;
    auto s = Generated(1, n, 1000, [](int, int64_t i) { return 0.25f + float(i % 7) * 0.01f; });
    auto copied = Generated(1, 300, 1000, [](int, int64_t i) { return 0.5f - float(i % 11) * 0.02f; });
    auto group = s->GetAudioSourceChannelGroup(std::vector<int>{0});
    const int64_t start = 4200; // the loops reach 100 samples past the end, where nothing exists
    for (int mode = 0; mode < 4; ++mode)
        for (bool crossFade : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " crossfade " << crossFade);
            const double cv = 0.8, ev = 0.6;
            boost::intrusive_ptr<MixPasteRenderOperation> op(new MixPasteRenderOperation(
                u"", u"", s, group, start, 100, 300, cv, ev, true, mode, crossFade, 20.0, 3));
            ASSERT_TRUE(op->SetCopiedAudio(copied));
            ASSERT_TRUE(RunQueued(op));
            ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed)
                << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
            EXPECT_EQ(op->GetFinalLength(), 900);
            const std::vector<float> v = Samples(AudioOf(*op).at(0));
            ASSERT_EQ(v.size(), 900u);
            const int64_t fade = crossFade ? 20 : 0; // 20 ms at 1 kHz
            for (int64_t p = 0; p < 900; ++p) {
                const float e = start + p < n ? 0.25f + float((start + p) % 7) * 0.01f : 0.0f;
                const float c = -(0.5f - float((p % 300) % 11) * 0.02f);
                float full = mode == 1   ? e * float(ev) + c * float(cv)
                             : mode == 3 ? e * float(ev) * c * float(cv)
                                         : c * float(cv);
                double g = 1.0;
                if (p < fade)
                    g = (double(p) + 0.5) / double(fade);
                else if (p >= 900 - fade)
                    g = (double(900 - p) - 0.5) / double(fade);
                const float kept = mode == 0 ? 0.0f : e * float(1.0 - g);
                ASSERT_NEAR(v[size_t(p)], kept + float(g) * full, 1e-6) << p;
            }
        }

    // Without copied audio, or with copied audio of other channels, the mix fails.
    boost::intrusive_ptr<MixPasteRenderOperation> none(
        new MixPasteRenderOperation(u"", u"", s, group, 0, 0, 300, 1, 1, false, 1, false, 0, 1));
    ASSERT_TRUE(RunQueued(none));
    EXPECT_EQ(none->GetOperationStatus(), kAsyncOperationStatus_Failed);
}

TEST_F(RenderOperations, ChannelMappingFollowsTheTable)
{
    using namespace zvmediatypes;
    const float a = float(M_SQRT1_2);
    struct Case {
        AudioChannelLayout source;
        std::vector<AudioChannelDescription> target; // the target channels' labels, in order
        std::vector<std::vector<float>> rows;        // expected gains per target channel
        std::vector<int> copies;                     // the source a target shares its blocks with, -1: mixed
    } cases[] = {
        // mono into stereo: copies of the one channel
        {{kAudioChannel_Center}, {kAudioChannel_Left, kAudioChannel_Right}, {{1}, {1}}, {0, 0}},
        // stereo into mono: the average
        {{kAudioChannel_Left, kAudioChannel_Right}, {kAudioChannel_Center}, {{0.5f, 0.5f}}, {-1}},
        // by label: each channel to the channel of its label
        {{kAudioChannel_Left, kAudioChannel_Right},
         {kAudioChannel_Right, kAudioChannel_Left},
         {{0, 1}, {1, 0}},
         {1, 0}},
        // 5.1 into stereo, BS.775: front, centre and surround at -3 dB, no LFE
        {CreateMultichannelLayout(6),
         {kAudioChannel_Left, kAudioChannel_Right},
         {{1, 0, a, 0, a, 0}, {0, 1, a, 0, 0, a}},
         {-1, -1}},
    };
    for (const Case& c : cases) {
        const int sources = int(c.source.size());
        auto clip = Generated(
            sources, 1000, 48000, [](int ch, int64_t i) { return float(ch + 1) * 0.1f + float(i) * 1e-5f; }, c.source);
        // The document's channels the audio goes to.
        auto doc = Generated(
            int(c.target.size()), 10, 48000, [](int, int64_t) { return 0.0f; },
            AudioChannelLayout(c.target.begin(), c.target.end()));
        auto group = doc->GetAudioSourceChannelGroup(std::vector<bool>(c.target.size(), true));
        boost::intrusive_ptr<ChannelMappingRenderOperation> op(new ChannelMappingRenderOperation(u"", u"", group));
        // Given from the started slot, as a paste does.
        op->ConnectToProcessingStartedSignal(
            [&](AsyncOperationPtr started) {
                EXPECT_TRUE(static_cast<ChannelMappingRenderOperation&>(*started).SetAudioSourceSequence(clip));
            },
            50);
        ASSERT_TRUE(RunQueued(op));
        ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
        EXPECT_EQ(op->GetFinalLength(), 1000);
        EXPECT_FALSE(op->SetAudioSourceSequence(clip)) << "too late once it has read its input";
        const AudioSelection audio = AudioOf(*op);
        ASSERT_EQ(audio.size(), c.target.size());
        AudioSelection source;
        clip->CopyAllBlocksInTimeRange(source, 0, 1000);
        for (size_t t = 0; t < c.target.size(); ++t) {
            const auto& info = audio.at(unsigned(t));
            EXPECT_EQ(info.GetChannelDescription(), c.target[t]);
            const std::vector<float> v = Samples(info);
            for (int64_t i = 0; i < 1000; i += 111) {
                double want = 0;
                for (int s = 0; s < sources; ++s)
                    want += c.rows[t][size_t(s)] * (float(s + 1) * 0.1f + float(i) * 1e-5f);
                ASSERT_NEAR(v[size_t(i)], want, 1e-6) << t << " " << i;
            }
            if (c.copies[t] >= 0) {
                EXPECT_EQ(info.GetBlocks().front().block, source.at(unsigned(c.copies[t])).GetBlocks().front().block);
            }
        }
    }
}


TEST_F(RenderOperations, ACancelKeepsTheContiguousPrefix)
{
    // Longer than the blocks that may render ahead of the writing (a window of a few per core).
    const int64_t units = 4 * int64_t(std::max(1u, std::thread::hardware_concurrency())) + 16;
    boost::intrusive_ptr<GatedReader> reader(new GatedReader(units * kUnit, kUnit + 5));
    auto s =
        AudioSourceSequence::Create(u"gated", CreateVirtualAudioFileFromMediaReader(u"/gated.wav", reader), u"gated");
    ASSERT_TRUE(s);
    // A fade over the whole length: it reads and renders every block (an invert would be applied as
    // the audio is read, rendering nothing).
    FadeParams fade;
    fade.endOffset = s->GetDuration();
    fade.fadeIn = false;
    fade.logarithmic = false;
    fade.verticalModifier = dsp::GetCosineVerticalModifier(0.0f);
    auto copy = AudioSourceSequence::CreateByCopy(s, u"", false, false);
    copy->SetFadeParams(fade);
    boost::intrusive_ptr<AudioFadeRenderOperation> op(
        new AudioFadeRenderOperation(u"", u"", copy, s->GetAudioSourceChannelGroup(std::vector<int>{0})));
    bool finished = false;
    op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
    ASSERT_TRUE(AsyncQueueManager::Queue(op, AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(asynctest::PumpUntil([&] { return reader->waiting.load(); }));
    op->Cancel();
    reader->gate.Open();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return finished; }));
    EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    // The first two blocks had begun, so they are kept; what follows them stops where a block is missing.
    const int64_t kept = op->GetFinalLength();
    EXPECT_GE(kept, 2 * kUnit);
    EXPECT_LT(kept, s->GetDuration());
    EXPECT_EQ(kept % kUnit, 0);
    const AudioSelection audio = AudioOf(*op);
    const std::vector<float> v = Samples(audio.at(0));
    ASSERT_EQ(int64_t(v.size()), kept);
    const dsp::FadeCurve curve = GetFadeCurve(fade);
    for (int64_t i = 0; i < kept; i += 1021)
        ASSERT_NEAR(v[size_t(i)], GatedReader::Value(i) * dsp::GetFadeGain(curve, i), 1e-6) << i;
}

TEST_F(RenderOperations, ScalingEditsOfAFileAreRecoveredAndBringTheirPeaks)
{
    // A file's audio with a stretch of silence; invert and normalize (with a DC shift, so silence
    // does not stay silence) make their samples as they are read from it.
    const int64_t n = 2 * kUnit + 300;
    hvtest::TempDir dir;
    const auto& [s, group, in] = OpenFileWithSilence(dir, n);
    ASSERT_TRUE(s);

    boost::intrusive_ptr<AsyncSequenceRenderOperation> ops[] = {
        new InvertRenderOperation(u"", u"", s, group, 0, n, false),
        new NormalizeRenderOperation(u"", u"", s, group, 0, n, true, 50, true, 10, false, false),
    };
    for (size_t k = 0; k < std::size(ops); ++k) {
        SCOPED_TRACE(k ? "normalize" : "invert");
        ASSERT_TRUE(RunQueued(ops[k]));
        ASSERT_EQ(ops[k]->GetOperationStatus(), kAsyncOperationStatus_Completed);
        auto result = AudioSourceSequence::CreateByCopy(s, u"", false, false);
        const AudioSelection audio = AudioOf(*ops[k]);
        ASSERT_TRUE(result->ReplaceAudio(audio));
        std::vector<float> out[2] = {hbetest::Samples(*result, 0), hbetest::Samples(*result, 1)};
        // Read once, the samples were made straight into the reader's buffer: the edit's blocks
        // hold none of their own.
        for (const auto& [channel, info] : audio)
            for (const AudioBlockReference& ref : info.GetBlocks())
                EXPECT_FALSE(ref.block && ref.block->IsResident()) << "channel " << channel;
        for (int c = 0; c < 2; ++c) {
            if (k == 0) {
                for (int64_t i = 0; i < n; ++i)
                    ASSERT_EQ(out[c][size_t(i)], -in[c][size_t(i)]) << c << " " << i;
            } else {
                // The silence became the shift; the rest is one gain and that shift.
                const float shift = out[c][1500];
                EXPECT_NE(shift, 0.0f);
                for (int64_t i = 1000; i < 3000; ++i)
                    ASSERT_EQ(out[c][size_t(i)], shift) << i;
                // Estimated from one sample: a loose bound.
                const double gain = (double(out[c][5000]) - shift) / in[c][5000];
                for (int64_t i = 3000; i < n; i += 97)
                    ASSERT_NEAR(out[c][size_t(i)], in[c][size_t(i)] * gain + shift, 1e-5) << i;
            }
        }

        // Recovered from references with the same bits.
        zvcore::proplist::PropList list;
        result->SerializeOut(list);
        zvcore::UTF16String error;
        auto back = AudioSourceSequence::CreateFromSerialized(list, &error);
        ASSERT_TRUE(back) << zvcore::UTF16to8(error);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(hbetest::Samples(*back, c), out[c]);

        // Peaks over ranges in the silence, across its ends and over whole blocks agree with the samples.
        result->TryRescanPeak(false);
        ASSERT_TRUE(asynctest::PumpUntil([&] { return !result->IsGeneratingPeaks(); }));
        const std::pair<int64_t, int64_t> ranges[] = {{1200, 1300}, {900, 3100}, {0, n}, {kUnit - 5, 2 * kUnit + 7}};
        for (int c = 0; c < 2; ++c)
            for (const auto& [from, to] : ranges) {
                float lo = 0, hi = 0;
                ASSERT_TRUE(result->GetPeakMinMax(c, from, to, lo, hi));
                const auto [a, b] = std::minmax_element(out[c].begin() + from, out[c].begin() + to);
                EXPECT_EQ(lo, *a) << c << " " << from;
                EXPECT_EQ(hi, *b) << c << " " << from;
            }

        // A damaged transform is refused, not guessed.
        zvcore::proplist::PropList* channel = list.GetSubList("Channels")->GetSubList("0");
        std::vector<int32_t> kinds;
        if (channel->GetValue("Transform", kinds)) {
            std::fill(kinds.begin(), kinds.end(), 7);
            channel->SetValue("Transform", kinds);
            EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(list, &error));
            EXPECT_NE(zvcore::UTF16to8(error).find("cannot be recovered"), std::string::npos);
        } else {
            ADD_FAILURE() << "no transforms were written";
        }
    }
}

// A WAV write of derived audio reads its source and makes the samples on their way to the file:
// the file is byte for byte the file of the same samples laid out afresh, in every sample type,
// including a unit of silence become a shift (derived from no source, made as a read makes it)
// and a rounding derived from a scale; the edit's blocks are still not kept in memory.
TEST_F(RenderOperations, AWriteOfDerivedAudioIsTheFileOfItsSamplesAndKeepsNoneOfThem)
{
    const int64_t n = 2 * kUnit + 300;
    hvtest::TempDir dir;
    const auto& [s, group, in] = OpenFileWithSilence(dir, n);
    ASSERT_TRUE(s);
    boost::intrusive_ptr<AsyncSequenceRenderOperation> invert(new InvertRenderOperation(u"", u"", s, group, 0, n, false));
    boost::intrusive_ptr<AsyncSequenceRenderOperation> normalize(
        new NormalizeRenderOperation(u"", u"", s, group, 0, n, true, 50, true, 10, false, false));
    ASSERT_TRUE(RunQueued(invert));
    ASSERT_TRUE(RunQueued(normalize));
    ASSERT_EQ(invert->GetOperationStatus(), kAsyncOperationStatus_Completed);
    ASSERT_EQ(normalize->GetOperationStatus(), kAsyncOperationStatus_Completed);
    auto inverted = AudioSourceSequence::CreateByCopy(s, u"", false, false);
    ASSERT_TRUE(inverted->ReplaceAudio(AudioOf(*invert)));
    auto shifted = AudioSourceSequence::CreateByCopy(s, u"", false, false);
    ASSERT_TRUE(shifted->ReplaceAudio(AudioOf(*normalize)));
    ConvertSampleTypeParameters p;
    p.targetBitDepth = 16;
    boost::intrusive_ptr<ConvertSampleTypeRenderOperation> round(
        new ConvertSampleTypeRenderOperation(u"", u"", u"", shifted, p, false, nullptr));
    ASSERT_TRUE(RunQueued(round));
    ASSERT_EQ(round->GetOperationStatus(), kAsyncOperationStatus_Completed);
    AudioSelection roundedAudio;
    round->GetAudioData(roundedAudio);
    auto rounded = AudioSourceSequence::Create(u"", roundedAudio, pliox::kAudioSampleType_32BitFloat);
    ASSERT_TRUE(rounded);

    // A reversed block lies back to front in its source: it is made as a read makes it.
    boost::intrusive_ptr<AsyncSequenceRenderOperation> reverse(
        new ReverseSequenceRenderOperation(u"", u"", inverted, inverted->GetAudioSourceChannelGroup(std::vector<bool>{true, true}),
                                           kUnit / 2, kUnit));
    ASSERT_TRUE(RunQueued(reverse));
    ASSERT_EQ(reverse->GetOperationStatus(), kAsyncOperationStatus_Completed);
    auto reversed = AudioSourceSequence::CreateByCopy(inverted, u"", false, false);
    ASSERT_TRUE(reversed->ReplaceAudio(AudioOf(*reverse)));

    const std::pair<const char*, boost::intrusive_ptr<AudioSourceSequence>> edits[] = {
        {"inverted", inverted},
        {"normalized with a shift", shifted},
        {"scaled, then rounded", rounded},
        {"inverted, then partly reversed", reversed}};
    const pliox::AudioSampleType types[] = {pliox::kAudioSampleType_32BitFloat, pliox::kAudioSampleType_16Bit,
                                            pliox::kAudioSampleType_24Bit};
    for (const auto& [name, edited] : edits) {
        for (const pliox::AudioSampleType type : types) {
            SCOPED_TRACE(std::string(name) + ", type " + std::to_string(int(type)));
            AudioFileWriteSettings settings;
            settings.sampleType = type;
            const std::string written = (dir / "edited.wav").string(), made = (dir / "fresh.wav").string();
            ASSERT_TRUE(WriteAudioFile(written, *edited, 0, -1, settings));
            AudioSelection blocks;
            ASSERT_TRUE(edited->CopyAllBlocksInTimeRange(blocks, 0, -1));
            for (const auto& [channel, info] : blocks)
                for (const AudioBlockReference& ref : info.GetBlocks())
                    EXPECT_FALSE(ref.block && ref.block->IsResident()) << "channel " << channel;

            std::vector<float> samples[2] = {hbetest::Samples(*edited, 0), hbetest::Samples(*edited, 1)};
            const float* planes[] = {samples[0].data(), samples[1].data()};
            auto fresh = AudioSourceSequence::CreateEmpty(u"fresh", AudioFormat::CreateDefaultAudioFormat(2, edited->GetSampleRate()));
            fresh->AddAudio(CreateAudioSelectionFromBuffers(0, n, 2, planes, edited->GetSampleRate()), false);
            ASSERT_TRUE(WriteAudioFile(made, *fresh, 0, -1, settings));
            const auto bytes = [](const std::string& path) {
                std::ifstream file(path, std::ios::binary);
                return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            };
            const std::string a = bytes(written), b = bytes(made);
            EXPECT_GT(a.size(), size_t(n) * 4);
            EXPECT_TRUE(a == b) << "the files differ";
        }
    }
}

// A pass over a derived result after the edit's own pass over its source (two readers, as a
// normalize's measure and the write after it are) reads the source through: that is no use of the
// source, so its regions stay on probation instead of filling the cache with the whole file.
TEST_F(RenderOperations, APassOverADerivedResultKeepsItsSourceOnProbation)
{
    const int64_t regionBytes = kUnit * 2 * int64_t(sizeof(float)), regions = 12;
    const int64_t saved = AudioSourceBlock::GetBlockCacheLimit();
    AudioSourceBlock::SetBlockCacheLimit(8 * regionBytes);
    hvtest::TempDir dir;
    const std::string path = (dir / "long.wav").string();
    ASSERT_TRUE(WriteAudioFile(path, *hbetest::MakeSequence(2, regions * kUnit), 0, -1, AudioFileWriteSettings{}));
    auto reader = MediaReader::OpenAudioFile(path);
    ASSERT_TRUE(reader);
    auto s = AudioSourceSequence::Create(u"long", reader, reader->GetAudioFormatDescription());
    ASSERT_TRUE(s);
    boost::intrusive_ptr<AsyncSequenceRenderOperation> normalize(new NormalizeRenderOperation(
        u"", u"", s, s->GetAudioSourceChannelGroup(std::vector<bool>{true, true}), 0, regions * kUnit, true, 50, false,
        0, false, false));
    ASSERT_TRUE(RunQueued(normalize));
    ASSERT_EQ(normalize->GetOperationStatus(), kAsyncOperationStatus_Completed);
    // However many of its pieces were read at once (probation widens for each), the finished pass
    // leaves no more than probation's own bound.
    EXPECT_LE(AudioSourceBlock::GetBlockCacheBytes(), 2 * regionBytes) << "the pass kept regions it had done with";
    auto normalized = AudioSourceSequence::CreateByCopy(s, u"", false, false);
    ASSERT_TRUE(normalized->ReplaceAudio(AudioOf(*normalize)));

    std::vector<float> l(static_cast<size_t>(kUnit)), r(static_cast<size_t>(kUnit));
    float* planes[2] = {l.data(), r.data()};
    int64_t most = 0;
    for (int64_t at = 0; at < regions * kUnit; at += kUnit) {
        ASSERT_TRUE(normalized->GetAudioData(at, kUnit, 2, planes, false));
        most = std::max(most, AudioSourceBlock::GetBlockCacheBytes());
    }
    std::vector<float> source[2] = {hbetest::Samples(*s, 0), hbetest::Samples(*s, 1)};
    EXPECT_NE(r[17], source[1][size_t((regions - 1) * kUnit + 17)]) << "the result is scaled";
    EXPECT_LE(most, 2 * regionBytes) << "the source's regions were kept as in use";
    AudioSourceBlock::SetBlockCacheLimit(saved);
}

TEST_F(RenderOperations, AScaledFileRoundedWithoutDitherIsStillReadFromTheFile)
{
    // A scale of a file's audio (silence in it) then an undithered depth reduction, as an amplified
    // document exported at fewer bits: one derivation from the file, the scale then the rounding,
    // bit for bit what rendering both gives; recovered from the file's frames with both.
    const int64_t n = 2 * kUnit + 300;
    hvtest::TempDir dir;
    const auto& [s, group, in] = OpenFileWithSilence(dir, n);
    ASSERT_TRUE(s);

    struct Case {
        const char* name;
        boost::intrusive_ptr<AsyncSequenceRenderOperation> scale;
        int bits;
    };
    const Case cases[] = {
        // Silence becomes -0 under the inversion, then 0 on the grid.
        {"invert to 16 bits", new InvertRenderOperation(u"", u"", s, group, 0, n, false), 16},
        // The silence becomes the shift, then a step of the grid.
        {"normalize with a shift to 8 bits",
         new NormalizeRenderOperation(u"", u"", s, group, 0, n, true, 50, true, 10, false, false), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunQueued(c.scale));
        ASSERT_EQ(c.scale->GetOperationStatus(), kAsyncOperationStatus_Completed);
        auto scaled = AudioSourceSequence::CreateByCopy(s, u"", false, false);
        ASSERT_TRUE(scaled->ReplaceAudio(AudioOf(*c.scale)));
        const std::vector<float> mid[2] = {hbetest::Samples(*scaled, 0), hbetest::Samples(*scaled, 1)};

        ConvertSampleTypeParameters p;
        p.targetBitDepth = c.bits;
        boost::intrusive_ptr<ConvertSampleTypeRenderOperation> round(
            new ConvertSampleTypeRenderOperation(u"", u"", u"", scaled, p, false, nullptr));
        ASSERT_TRUE(RunQueued(round));
        ASSERT_EQ(round->GetOperationStatus(), kAsyncOperationStatus_Completed);
        AudioSelection audio;
        round->GetAudioData(audio);
        auto result = AudioSourceSequence::Create(u"", audio, pliox::kAudioSampleType_32BitFloat);
        ASSERT_TRUE(result);
        for (int ch = 0; ch < 2; ++ch) {
            std::vector<float> expected(mid[ch].size());
            dsp::Requantize(c.bits, mid[ch].data(), expected.data(), expected.size());
            const std::vector<float> out = hbetest::Samples(*result, ch);
            ASSERT_EQ(out.size(), expected.size());
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(std::memcmp(&out[i], &expected[i], sizeof(float)), 0) << ch << " " << i;
            // Not a copy of the scaled audio's samples left on the grid by chance.
            EXPECT_NE(out, in[ch]);
        }

        // Written as references to the file's frames with the scale and the grid, not as samples.
        zvcore::proplist::PropList list;
        result->SerializeOut(list);
        const zvcore::proplist::PropList* first = list.GetSubList("Channels")->GetSubList("0");
        std::vector<int32_t> kinds, bits;
        ASSERT_TRUE(first->GetValue("Transform", kinds));
        ASSERT_TRUE(first->GetValue("Bits", bits));
        EXPECT_NE(std::find(bits.begin(), bits.end(), c.bits), bits.end());
        zvcore::UTF16String error;
        auto back = AudioSourceSequence::CreateFromSerialized(list, &error);
        ASSERT_TRUE(back) << zvcore::UTF16to8(error);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(hbetest::Samples(*back, ch), hbetest::Samples(*result, ch));

        // Its peaks are its samples'.
        result->TryRescanPeak(false);
        ASSERT_TRUE(asynctest::PumpUntil([&] { return !result->IsGeneratingPeaks(); }));
        const std::vector<float> out = hbetest::Samples(*result, 1);
        for (const auto& [from, to] : {std::pair<int64_t, int64_t>{900, 3100}, {0, n}}) {
            float lo = 0, hi = 0;
            ASSERT_TRUE(result->GetPeakMinMax(1, from, to, lo, hi));
            const auto [a, b] = std::minmax_element(out.begin() + from, out.begin() + to);
            EXPECT_EQ(lo, *a) << from;
            EXPECT_EQ(hi, *b) << from;
        }

        // A rounding of the rounded audio is a rounding of its own (the two do not compose).
        boost::intrusive_ptr<ConvertSampleTypeRenderOperation> again(
            new ConvertSampleTypeRenderOperation(u"", u"", u"", result, [&] {
                ConvertSampleTypeParameters q;
                q.targetBitDepth = 8;
                return q;
            }(), false, nullptr));
        ASSERT_TRUE(RunQueued(again));
        ASSERT_EQ(again->GetOperationStatus(), kAsyncOperationStatus_Completed);
        AudioSelection twice;
        again->GetAudioData(twice);
        const std::vector<float> eight = Samples(twice.at(0));
        const std::vector<float> sixteen = hbetest::Samples(*result, 0);
        std::vector<float> expected(sixteen.size());
        dsp::Requantize(8, sixteen.data(), expected.data(), expected.size());
        EXPECT_EQ(eight, expected);
    }
}

namespace {

/// Runs the operation on `from` and returns a copy of `from` with its result in place.
boost::intrusive_ptr<AudioSourceSequence> Applied(const boost::intrusive_ptr<AudioSourceSequence>& from,
                                                  const boost::intrusive_ptr<AsyncSequenceRenderOperation>& op)
{
    if (!RunQueued(op) || op->GetOperationStatus() != kAsyncOperationStatus_Completed)
        return nullptr;
    auto result = AudioSourceSequence::CreateByCopy(from, u"", false, false);
    return result->ReplaceAudio(AudioOf(*op)) ? result : nullptr;
}

boost::intrusive_ptr<AudioSourceSequence> Reversed(const boost::intrusive_ptr<AudioSourceSequence>& from, int64_t start,
                                                   int64_t length)
{
    const auto group = from->GetAudioSourceChannelGroup(std::vector<bool>{true, true});
    return Applied(from, new ReverseSequenceRenderOperation(u"", u"", from, group, start, length));
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

TEST_F(RenderOperations, AReverseReadsItsSourceBackToFrontAndIsRecoveredWithItsPeaks)
{
    // A file's audio over three blocks with silence in it, edited first in several ways, then a range
    // reversed: the samples are a plain reversed copy's, bit for bit, made as they are read (no
    // render), kept by the recovery form, and their peaks are those of a scan of the reversed audio.
    const int64_t n = 2 * kUnit + 300;
    hvtest::TempDir dir;
    const FileSource f = OpenFileWithSilence(dir, n);
    ASSERT_TRUE(f.s);
    using Prepare = std::function<boost::intrusive_ptr<AudioSourceSequence>()>;
    struct Case {
        const char* name;
        Prepare before; // the audio the reverse is applied to
        int64_t start, length;
        int bits; // a conversion after the reverse, 0 for none
        bool allDerived = true; // false where part of the result is the file's own blocks again
    };
    const auto copy = [&] { return AudioSourceSequence::CreateByCopy(f.s, u"", false, false); };
    const Case cases[] = {
        {"the whole file", copy, 0, n, 0},
        {"a range inside the file, across a block's end", copy, 500, kUnit + 700, 0},
        {"over a cut, across the silence's end",
         [&] {
             auto cut = copy();
             EXPECT_TRUE(cut->RemoveAudio(2500, kUnit + 100, true));
             return cut;
         },
         200, kUnit, 0},
        {"an inverted file", [&] { return Applied(f.s, new InvertRenderOperation(u"", u"", f.s, f.group, 0, n, false)); },
         0, n, 0},
        {"a normalize with a shift (silence made of the shift)",
         [&] {
             return Applied(f.s, new NormalizeRenderOperation(u"", u"", f.s, f.group, 0, n, true, 50, true, 10, false,
                                                              false));
         },
         900, 2 * kUnit - 1000, 0},
        {"a range already reversed, partly", [&] { return Reversed(f.s, 0, kUnit + 50); }, 1000, kUnit, 0, false},
        {"the whole file, then 16 bits", copy, 0, n, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = c.before();
        ASSERT_TRUE(before);
        const std::vector<float> was[2] = {hbetest::Samples(*before, 0), hbetest::Samples(*before, 1)};
        const auto group = before->GetAudioSourceChannelGroup(std::vector<bool>{true, true});
        boost::intrusive_ptr<ReverseSequenceRenderOperation> op(
            new ReverseSequenceRenderOperation(u"", u"", before, group, c.start, c.length));
        auto result = Applied(before, op);
        ASSERT_TRUE(result);
        // Nothing made yet: the blocks read their source when read.
        for (const auto& [channel, info] : c.allDerived ? AudioOf(*op) : AudioSelection{})
            for (const AudioBlockReference& ref : info.GetBlocks())
                EXPECT_FALSE(ref.block && ref.block->IsResident()) << "channel " << channel;
        std::vector<float> expected[2] = {was[0], was[1]};
        for (auto& e : expected)
            std::reverse(e.begin() + c.start, e.begin() + c.start + c.length);
        if (c.bits) {
            ConvertSampleTypeParameters p;
            p.targetBitDepth = c.bits;
            boost::intrusive_ptr<ConvertSampleTypeRenderOperation> round(
                new ConvertSampleTypeRenderOperation(u"", u"", u"", result, p, false, nullptr));
            ASSERT_TRUE(RunQueued(round));
            ASSERT_EQ(round->GetOperationStatus(), kAsyncOperationStatus_Completed);
            AudioSelection audio;
            round->GetAudioData(audio);
            result = AudioSourceSequence::Create(u"", audio, pliox::kAudioSampleType_32BitFloat);
            ASSERT_TRUE(result);
            for (auto& e : expected)
                dsp::Requantize(c.bits, e.data(), e.data(), e.size());
        }
        const std::vector<float> out[2] = {hbetest::Samples(*result, 0), hbetest::Samples(*result, 1)};
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_TRUE(SameBits(out[ch], expected[ch])) << "channel " << ch;

        // Recovered from the file's frames, read back to front.
        zvcore::proplist::PropList list;
        result->SerializeOut(list);
        zvcore::UTF16String error;
        auto back = AudioSourceSequence::CreateFromSerialized(list, &error);
        ASSERT_TRUE(back) << zvcore::UTF16to8(error);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE(SameBits(hbetest::Samples(*back, ch), out[ch])) << "channel " << ch;

        // The peaks, from the source's cells mirrored and the samples at the ends, are a scan's.
        for (const auto& seq : {result, back}) {
            seq->TryRescanPeak(false);
            ASSERT_TRUE(asynctest::PumpUntil([&] { return !seq->IsGeneratingPeaks(); }));
            const int64_t d = seq->GetDuration();
            const std::pair<int64_t, int64_t> ranges[] = {
                {c.start, c.start + c.length}, {c.start + 3, c.start + 700}, {d - 2500, d - 1100}, {kUnit - 5, kUnit + 9}};
            for (int ch = 0; ch < 2; ++ch)
                for (const auto& [from, to] : ranges) {
                    float lo = 0, hi = 0;
                    ASSERT_TRUE(seq->GetPeakMinMax(ch, from, to, lo, hi));
                    const auto [a, b] = std::minmax_element(out[ch].begin() + from, out[ch].begin() + to);
                    EXPECT_EQ(lo, *a) << ch << " " << from;
                    EXPECT_EQ(hi, *b) << ch << " " << from;
                }
        }
    }
}

TEST_F(RenderOperations, AReverseOfAReverseIsTheOriginalsOwnBlocks)
{
    const int64_t n = 2 * kUnit + 300;
    hvtest::TempDir dir;
    const FileSource f = OpenFileWithSilence(dir, n);
    ASSERT_TRUE(f.s);
    auto once = Reversed(f.s, 100, 2 * kUnit);
    ASSERT_TRUE(once);
    auto twice = Reversed(once, 100, 2 * kUnit);
    ASSERT_TRUE(twice);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(SameBits(hbetest::Samples(*twice, ch), f.in[ch])) << "channel " << ch;
    // Written as the file's frames, as the original is: no transform, nothing reversed.
    zvcore::proplist::PropList list;
    twice->SerializeOut(list);
    std::vector<int32_t> values;
    EXPECT_FALSE(list.GetSubList("Channels")->GetSubList("0")->GetValue("Transform", values));
    EXPECT_FALSE(list.GetSubList("Channels")->GetSubList("0")->GetValue("Reversed", values));
    int32_t version = 0;
    EXPECT_TRUE(list.GetValue("Version", version));
    EXPECT_EQ(version, 3);
}

TEST_F(RenderOperations, TheRecoveryFormOfAReverseWithoutItsDirectionsReadsForwardAndDamagedOnesAreRefused)
{
    const int64_t n = 2 * kUnit + 300;
    hvtest::TempDir dir;
    const FileSource f = OpenFileWithSilence(dir, n);
    ASSERT_TRUE(f.s);
    auto reversed = Reversed(f.s, 0, n);
    ASSERT_TRUE(reversed);
    zvcore::proplist::PropList list;
    reversed->SerializeOut(list);
    zvcore::proplist::PropList* channel = list.GetSubList("Channels")->GetSubList("0");
    std::vector<int32_t> directions;
    ASSERT_TRUE(channel->GetValue("Reversed", directions));
    // Damaged: a count that does not match (longer, or empty), a value other than 0 and 1.
    const std::vector<int32_t> damaged[] = {
        std::vector<int32_t>(directions.size() + 1, 1), std::vector<int32_t>(directions.size(), 2), {}};
    for (const auto& values : damaged) {
        zvcore::proplist::PropList copy = list;
        copy.GetSubList("Channels")->GetSubList("0")->SetValue("Reversed", values);
        zvcore::UTF16String error;
        EXPECT_FALSE(AudioSourceSequence::CreateFromSerialized(copy, &error));
        EXPECT_NE(zvcore::UTF16to8(error).find("is damaged"), std::string::npos) << zvcore::UTF16to8(error);
    }
    // Written in a version of the form that readers from before reversed audio refuse.
    int32_t version = 0;
    EXPECT_TRUE(list.GetValue("Version", version));
    EXPECT_EQ(version, 4);
    // A list of the version before, without directions, reads every reference forward.
    zvcore::proplist::PropList older = list;
    older.SetValue("Version", int32_t(3));
    older.GetSubList("Channels")->GetSubList("0")->RemoveValue("Reversed");
    older.GetSubList("Channels")->GetSubList("1")->RemoveValue("Reversed");
    zvcore::UTF16String error;
    auto forward = AudioSourceSequence::CreateFromSerialized(older, &error);
    ASSERT_TRUE(forward) << zvcore::UTF16to8(error);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(SameBits(hbetest::Samples(*forward, ch), f.in[ch])) << "channel " << ch;
}
