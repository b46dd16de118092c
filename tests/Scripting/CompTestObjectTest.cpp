// The DSP tests' write-back and "CompTest" over WAV files the test writes: the range replaced
// chunk by chunk (selection or whole file) with 32-bit float audio, the splice refused off the
// main thread, the document marked dirty only by a splice that took; the component test's names,
// parameters, channel configurations, and runs of Amplify and the hard limiter.

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSPTestRunSupport.h"
#include "SessionTestSupport.h"
#include "SmallTmpfs.h"
#include "Scripting/DSPTests/private/ComponentLayout.h"
#include "Scripting/DSPTests/private/TestWriteBack.h"
#include "hbe/afs/AudioFileSystem.h"
#include "zvcore/UTF16String.h"
#include "hbe/AudioComponent.h"

namespace {

using namespace dsptestrun;
using hsc::dom::dsptests::WriteBackTarget;

/// Writes a ramp no 16-bit file holds, and counts the chunks asked for.
struct Ramp {
    std::vector<int64_t> chunks;
    // One buffer per channel, owned here because the producer hands out bare pointers into them.
    // Each call replaces them, so a pointer is good until the next call.
    std::vector<std::vector<float>> buffers;
    // A frame adds 1e-6, far under the 16-bit step of 1/32768 (about 3.05e-5), and a channel adds
    // 0.1, so a shifted frame or swapped channel shows. Frame 1500 of channel 1 is about 0.1015.
    // Writer and checks share this function, which lets the tests compare floats for equality.
    static float At(int64_t position, int c) { return float(double(position) * 1e-6 + 0.1 * c + 1e-7); }
    // The returned function captures this object, so the Ramp must outlive the write. The
    // positions it receives are frames of the document, not of the selection: with a selection at
    // 1000 the first value written is At(1000, c).
    hsc::dom::dsptests::Producer Producer(int channels)
    {
        return [this, channels](int64_t position, int64_t count, std::vector<float*>& out) {
            chunks.push_back(count);
            buffers.assign(size_t(channels), std::vector<float>(size_t(count)));
            for (int c = 0; c < channels; ++c) {
                for (int64_t i = 0; i < count; ++i)
                    buffers[size_t(c)][size_t(i)] = At(position + i, c);
                out[size_t(c)] = buffers[size_t(c)].data();
            }
            return true;
        };
    }
};

// Without a skip, the number of frames to produce is the target's own length; a run with a skip
// has to ask for that many more.
bool WriteRamp(const WriteBackTarget& target, int64_t chunk, Ramp& ramp)
{
    hsc::dom::dsptests::WriteBackSettings settings;
    settings.chunk = chunk;
    return hsc::dom::dsptests::WriteBack(target, settings, ramp.Producer(target.channels), target.length);
}

TEST_F(DSPTestRun, WriteBackReplacesTheWholeFileWithoutSelectionInChunks)
{
    Open(2, 2500);
    const auto target = hsc::dom::dsptests::FindTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->start, 0);
    EXPECT_EQ(target->length, 2500);
    EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
    Ramp ramp;
    EXPECT_TRUE(WriteRamp(*target, 1000, ramp));
    // 2500 frames in chunks of 1000 leave 500 for the last request, which is not padded.
    EXPECT_EQ(ramp.chunks, (std::vector<int64_t>{1000, 1000, 500}));
    const auto after = Channels();
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(after[0].size(), 2500u);
    // Float samples: values no 16-bit file holds come back exactly.
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < 2500; ++i)
            ASSERT_EQ(after[size_t(c)][size_t(i)], Ramp::At(i, c)) << c << " " << i;
    EXPECT_TRUE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(DSPTestRun, WriteBackReplacesOnlyTheSelection)
{
    Open(2, 4800);
    // Start and length, not start and end: frames 1000 to 1499.
    wave_->SetTimeSelection(1000, 500, app::kCTISync_IfInSync, true);
    const auto target = hsc::dom::dsptests::FindTarget();
    ASSERT_TRUE(target);
    Ramp ramp;
    EXPECT_TRUE(WriteRamp(*target, 4096, ramp));
    EXPECT_EQ(ramp.chunks, (std::vector<int64_t>{500}));
    const auto after = Channels();
    ASSERT_EQ(after[1].size(), 4800u);
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < 4800; ++i) {
            // Samples outside compare exactly with those read at opening, so a splice that shifts
            // or re-encodes a neighbour fails.
            const bool inside = i >= 1000 && i < 1500;
            ASSERT_EQ(after[size_t(c)][i], inside ? Ramp::At(int64_t(i), c) : before_[size_t(c)][i]) << c << " " << i;
        }
}

TEST_F(DSPTestRun, ASpliceOffTheMainThreadIsRefusedAndLeavesTheDocumentAsItWas)
{
    Open(1, 2000);
    const auto target = hsc::dom::dsptests::FindTarget();
    ASSERT_TRUE(target);
    hbe::AudioSelection selection;
    // The blocks are the document's own, put back where they came from, so the samples would read
    // the same either way; the answer and the dirty flag are what tell a refusal.
    target->sequence->CopyAllBlocksInTimeRange(selection, 0, 2000);
    // Starts as true so that false can come from the call alone. The thread is joined before this
    // is read.
    bool spliced = true;
    std::thread([&] { spliced = hsc::dom::dsptests::Splice(*target, hsc::dom::dsptests::Insertion::kReplace, selection); })
        .join();
    EXPECT_FALSE(spliced);
    EXPECT_EQ(Channels(), before_);
    EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(DSPTestRun, AProducerThatFailsEndsTheRunWithTheDocumentUnchanged)
{
    Open(2, 3000);
    const auto target = hsc::dom::dsptests::FindTarget();
    ASSERT_TRUE(target);
    hsc::dom::dsptests::WriteBackSettings settings;
    settings.chunk = 1000;
    // The producer answers true for the first chunk of three and false for the second (2 < 2). One
    // chunk has then been accepted, so the checks below hold the write-back to splicing nothing
    // until the producer has finished.
    int calls = 0;
    EXPECT_FALSE(hsc::dom::dsptests::WriteBack(
        *target, settings, [&](int64_t, int64_t, std::vector<float*>&) { return ++calls < 2; }, target->length));
    EXPECT_EQ(Channels(), before_);
    EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(DSPTestRun, NoActiveWaveformDocumentIsNoTarget)
{
    Open(1, 100);
    // wave_ still holds the open document, so this shows that the target comes from the active
    // document, not from an open one.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    EXPECT_FALSE(hsc::dom::dsptests::FindTarget());
    EXPECT_EQ(Script("CompTest.setHvComp('Amplify'); console.log(CompTest.run());"), Lines{"false"});
}

TEST_F(DSPTestRun, AnEmptyDocumentIsNoTargetAndEveryRunAnswersFalse)
{
    Open(2, 4800);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = wave_->GetWaveAsset()->GetAudioSourceSequence(false);
    // Emptied directly on the sequence, which leaves the document's dirty flag clear; the last
    // check relies on that.
    ASSERT_TRUE(sequence->RemoveAudio(0, sequence->GetDuration(), true));
    ASSERT_EQ(sequence->GetDuration(), 0);
    EXPECT_FALSE(hsc::dom::dsptests::FindTarget());
    // Foo is a name CompTest takes but cannot run, so ending on it leaves no component chosen.
    EXPECT_EQ(Script("CompTest.setHvComp('Amplify');"
                     "console.log(CompTest.run(), SpecEdit.run(), SpecEdit.runFillClick());"
                     "CompTest.setHvComp('Foo');"),
              Lines{"false false false"});
    EXPECT_EQ(sequence->GetDuration(), 0);
    EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(DSPTestRun, AMultitrackSessionIsNoTarget)
{
    Open(1, 4800);
    const sessiontest::SessionPtr session = sessiontest::NewSession(0, u"S.hvsx");
    // The waveform document stays open beside the session, so the samples compared at the end show
    // that no run falls back on an inactive document.
    manager.AddDocuments({session});
    app::DocumentManager::Get().SetActiveDocument(session);
    EXPECT_FALSE(hsc::dom::dsptests::FindTarget());
    EXPECT_EQ(Script("CompTest.setHvComp('Amplify');"
                     "console.log(CompTest.run(), SpecEdit.run(), SpecEdit.runAsync(), SpecEdit.runFillClick());"
                     "CompTest.setHvComp('Foo');"),
              Lines{"false false false false"});
    EXPECT_EQ(Channels(), before_);
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(DSPTestRun, ThePeaksOfTheReplacedRangeAreThoseARescanFinds)
{
    Open(2, 20000);
    wave_->SetTimeSelection(3000, 9000, app::kCTISync_IfInSync, true);
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = wave_->GetWaveAsset()->GetAudioSourceSequence(false);
    // Peak generation goes on after the call that starts it, so peaks are read after this wait has
    // pumped until it is done.
    const auto settle = [&] { ASSERT_TRUE(assettest::PumpUntil([&] { return !sequence->IsGeneratingPeaks(); })); };
    // The file's own peaks first.
    sequence->TryRescanPeak(false);
    settle();
    const auto target = hsc::dom::dsptests::FindTarget();
    ASSERT_TRUE(target);
    // Written with a skipped head, as a run with a delay writes.
    Ramp ramp;
    hsc::dom::dsptests::WriteBackSettings settings;
    settings.chunk = 4000;
    settings.skip = 700;
    // The producer is asked for 9000 + 700 frames and the first 700 are dropped, so frame 3000 of
    // the file holds the ramp's value for 3700.
    ASSERT_TRUE(hsc::dom::dsptests::WriteBack(*target, settings, ramp.Producer(2), target->length + settings.skip));
    // The new blocks came with their peaks: a rescan of what lacks them has nothing to read.
    EXPECT_FALSE(sequence->TryRescanPeak(false));
    settle();
    const int64_t block = sequence->GetBestPeakBlockSize();
    // Starts at the block holding frame 3000, rounded down: with blocks of 256 frames, 3000 % 256
    // is 184 and the walk begins at 2816. The edge blocks can mix old and new samples, and their
    // peaks must match a rescan too.
    const auto peaks = [&] {
        std::vector<std::pair<float, float>> all;
        for (int c = 0; c < 2; ++c)
            for (int64_t from = 3000 - 3000 % block; from < 12000; from += block) {
                float min = 0, max = 0;
                EXPECT_TRUE(sequence->GetPeakMinMax(c, from, from + block, min, max));
                all.emplace_back(min, max);
            }
        return all;
    };
    const auto gathered = peaks();
    // Passing true rescans blocks that already have peaks, where false found nothing to do above.
    ASSERT_TRUE(sequence->TryRescanPeak(true));
    settle();
    EXPECT_EQ(peaks(), gathered);
    // And they are the samples' own.
    const auto after = Channels();
    // Begins at the first block boundary after 3000 (3072 with blocks of 256) and stops before a
    // block that passes 12000, so each extreme comes from written samples alone.
    for (int64_t from = 3000 + block - 3000 % block; from + block <= 12000; from += block) {
        const auto first = after[1].begin() + from, last = first + block;
        float min = 0, max = 0;
        ASSERT_TRUE(sequence->GetPeakMinMax(1, from, from + block, min, max));
        EXPECT_EQ(min, *std::min_element(first, last)) << from;
        EXPECT_EQ(max, *std::max_element(first, last)) << from;
    }
    EXPECT_EQ(after[0][3000], Ramp::At(3000 + 700, 0)) << "the head is skipped";
}

TEST_F(DSPTestRun, AWriteOntoAFullTemporaryFolderEndsTheRunWithTheDocumentAsItWas)
{
    Open(2, 48000);
    const std::string folder = zvcore::UTF16to8(hbe::afs::AudioFileSystem::GetRunFolder());
    ASSERT_FALSE(folder.empty());
    const hvtest::SmallTmpfs disk(folder, 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    // Room for less than the run writes: the write fails part of the way.
    disk.FillLeaving(64 * 1024);
    const auto target = hsc::dom::dsptests::FindTarget();
    ASSERT_TRUE(target);
    Ramp ramp;
    // The run has 48000 frames x 2 channels x 4 bytes = 384000 bytes to write against the 65536
    // left.
    EXPECT_FALSE(WriteRamp(*target, 4096, ramp));
    EXPECT_EQ(Script("CompTest.setHvComp('Amplify'); SpecEdit.setLoHz(100); SpecEdit.setHiHz(2000);"
                     "console.log(CompTest.run(), SpecEdit.run()); CompTest.setHvComp('Foo');"),
              Lines{"false false"});
    // The fill-in writes a few hundred samples: no room at all.
    disk.Fill();
    EXPECT_EQ(Script("app.activeDocument.setSelection(1000, 20); console.log(SpecEdit.runFillClick());"),
              Lines{"false"});
    EXPECT_EQ(Channels(), before_);
    EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST(ComponentLayout, StereoAndSurroundAreLabelledOtherCountsAreNot)
{
    using hsc::dom::dsptests::ComponentLayout;
    using L = zvmediatypes::AudioChannelLayout;
    // Two channels take the first two of the six surround labels, 100 and 101; label 0 goes to
    // each channel of a count without a layout of its own.
    EXPECT_EQ(ComponentLayout(2), (L{zvmediatypes::AudioChannelDescription(100), zvmediatypes::AudioChannelDescription(101)}));
    L surround;
    for (int label = 100; label <= 105; ++label)
        surround.push_back(zvmediatypes::AudioChannelDescription(label));
    EXPECT_EQ(ComponentLayout(6), surround);
    EXPECT_EQ(ComponentLayout(1), L{zvmediatypes::AudioChannelDescription(0)});
    EXPECT_EQ(ComponentLayout(3), L(3, zvmediatypes::AudioChannelDescription(0)));
}

TEST_F(DSPTestRun, AmplifyHalvesEveryChannelOfEachConfiguration)
{
    // One and three channels take the unlabelled layout, two and six the labelled ones. Each pass
    // opens a new file, so before_ is fresh and the halving does not pile up.
    for (const int channels : {1, 2, 3, 6}) {
        SCOPED_TRACE(channels);
        Open(channels, 4800);
        // The parameter is in decibels: 10^(-6.0206 / 20) is 0.5.
        EXPECT_EQ(Script("CompTest.setHvComp('Amplify'); CompTest.setParameter(0, -6.0206);"
                         "console.log(CompTest.run()); CompTest.setHvComp('Foo');"),
                  Lines{"true"});
        const auto after = Channels();
        ASSERT_EQ(after.size(), size_t(channels));
        for (int c = 0; c < channels; ++c)
            for (size_t i = 0; i < 4800; i += 7)
                ASSERT_NEAR(after[size_t(c)][i], before_[size_t(c)][i] * 0.5f, 1e-6) << c << " " << i;
    }
}

TEST_F(DSPTestRun, NamesPickTheComponentExactly)
{
    Open(2, 4800);
    // setHvComp takes both 'hardlimiter' in lower case and 'Foo', yet run then answers false, so
    // its true says nothing about the component existing. Normalizer reads the -3.0 that was set
    // on HardLimiter, while Dynamics does not read -3.
    EXPECT_EQ(Script(R"(
        var t = CompTest, out = [];
        out.push(t.setHvComp('hardlimiter'), t.getLatency(), t.setParameter(0, -3), t.getParameter(0), t.run());
        out.push(t.setHvComp('Foo'), t.run());
        out.push(t.setHvComp('HardLimiter'), t.setParameter(0, -3), t.getParameter(0).toFixed(1));
        out.push(t.setHvComp('Normalizer'), t.getParameter(0).toFixed(1));
        out.push(t.setHvComp('Dynamics'), t.getParameter(0) === -3);
        console.log(out.join(' '));
    )"),
              Lines{"true 0 false 0 false true false true true -3.0 true -3.0 true false"});
    EXPECT_EQ(Channels(), before_);
}

TEST_F(DSPTestRun, HostileParametersAreRefusedOrClampedNeverACrash)
{
    Open(2, 4800);
    // NaN is refused for an index that is otherwise valid, and so are the indexes -1 and the
    // largest 32-bit int. Reading such an index gives 0, not undefined.
    const Lines lines = Script(R"(
        var t = CompTest;
        t.setHvComp('HardLimiter');
        console.log(t.setParameter(0, NaN), t.setParameter(-1, 1), t.setParameter(2147483647, 1),
                    t.getParameter(-1), t.getParameter(2147483647));
        t.setHvComp('Foo');
    )");
    EXPECT_EQ(lines, Lines{"false false false 0 0"});
}

TEST_F(DSPTestRun, AmplifyHalvesTheSelectionAndNothingElse)
{
    Open(2, 9600);
    wave_->SetTimeSelection(2000, 3000, app::kCTISync_IfInSync, true);
    const Lines lines = Script(R"(
        var t = CompTest;
        t.setHvComp('Amplify');
        console.log(t.setParameter(0, -6.0206), t.run());
        t.setHvComp('Foo');
    )");
    EXPECT_EQ(lines, Lines{"true true"});
    const auto after = Channels();
    ASSERT_EQ(after[0].size(), 9600u);
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < 9600; ++i) {
            const bool inside = i >= 2000 && i < 5000;
            ASSERT_NEAR(after[size_t(c)][i], inside ? before_[size_t(c)][i] * 0.5f : before_[size_t(c)][i], 1e-6)
                << c << " " << i;
        }
    EXPECT_FALSE(wave_->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioComponent());
    EXPECT_TRUE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

// The tone peaks at 0.3, below the ceiling of about 0.501, and the click at 0.99 is above it, so
// limiting has one place to act.
TEST_F(DSPTestRun, TheLimiterKeepsItsCeilingAndItsTime)
{
    // A loud tone with a click at sample 1000.
    Open(1, 48000, [](int64_t i, int) { return i == 1000 ? 0.99f : float(0.3 * std::sin(double(i) * 0.05)); });
    const Lines lines = Script(R"(
        var t = CompTest;
        t.setHvComp('HardLimiter');
        t.setParameter(0, -6);
        console.log(t.getLatency() >= 0, t.run());
        t.setHvComp('Foo');
    )");
    EXPECT_EQ(lines, Lines{"true true"});
    const auto after = Channels();
    ASSERT_EQ(after[0].size(), 48000u);
    const float ceiling = float(std::pow(10.0, -6.0 / 20.0));
    size_t loudest = 0;
    for (size_t i = 0; i < after[0].size(); ++i) {
        ASSERT_LE(std::fabs(after[0][i]), ceiling * 1.001f) << i;
        if (std::fabs(after[0][i]) > std::fabs(after[0][loudest]))
            loudest = i;
    }
    // The click stays the loudest sample at its own frame if the limiter's delay has been taken
    // off; a result late by the latency would put it after 1000.
    EXPECT_EQ(loudest, 1000u);
    EXPECT_FALSE(wave_->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioComponent());
}

} // namespace
