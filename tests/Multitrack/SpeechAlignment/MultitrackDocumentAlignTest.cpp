// Speech alignment of a session's clips: which clips are rendered first, where the analysis
// starts from, what it is given, and that a failed render or a closed session ends it quietly.

#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "SessionTestSupport.h"
#include "SpeechPhrase.h"
#include "Asset/MultitrackAsset.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/TypicalAudioDestination.h"
#include "hbe/VoxmatchAnalyzeOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"

namespace {

using namespace sessiontest;
using asynctest::PumpUntil;
using hbe::StretchParameters;
using AudioClipPtr = app::MultitrackDocument::AudioClipPtr;
using Analysis = hbe::VoxmatchAnalyzeOperation;

constexpr int kRate = 48000;

bool Idle() { return hbe::AsyncQueueManager::IsIdle(); }

boost::intrusive_ptr<hbe::AudioSourceSequence> SequenceOf(const std::vector<float>& samples)
{
    const float* buffers[] = {samples.data(), samples.data()};
    return hbe::AudioSourceSequence::Create(
        u"Take", hbe::CreateAudioSelectionFromBuffers(0, int64_t(samples.size()), 2, buffers, kRate),
        pliox::kAudioSampleType_32BitFloat);
}

/// Channel 0 of the analysis's output file.
std::vector<float> OutputOf(const Analysis& analysis)
{
    const auto* destination = dynamic_cast<const hbe::TypicalAudioDestination*>(analysis.GetDestination().get());
    if (!destination || !destination->GetFile())
        return {};
    const auto& file = destination->GetFile();
    const int64_t count = file->GetSampleCount();
    const auto blocks = hbe::AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, count, 0, file);
    const auto sequence = hbe::AudioSourceSequence::Create(
        u"out", hbe::AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(blocks, {}, kRate),
        pliox::kAudioSampleType_32BitFloat);
    std::vector<float> a(static_cast<size_t>(count)), b(static_cast<size_t>(count));
    float* planes[] = {a.data(), b.data()};
    if (!sequence || !sequence->GetAudioData(0, count, 2, planes, false))
        return {};
    return a;
}

class AlignClips : public ::testing::Test {
protected:
    void SetUp() override
    {
        reference = speechphrase::MakeTake(kRate);
        take = speechphrase::MakeTake(kRate, speechphrase::BurstFactors(), speechphrase::GapFactors());
        session = NewSession(20 * kRate);
        const TrackPtr first = AddTrack(session), second = AddTrack(session);
        source = AudioClipPtr(dynamic_cast<hbe::AudioSourceSequenceClip*>(
            AddClip(session, first, kRate, kRate + int64_t(reference.samples.size()), SequenceOf(reference.samples)).get()));
        target = AudioClipPtr(dynamic_cast<hbe::AudioSourceSequenceClip*>(
            AddClip(session, second, kRate, kRate + int64_t(take.samples.size()), SequenceOf(take.samples)).get()));
        ASSERT_TRUE(source && target);
    }
    void TearDown() override
    {
        EXPECT_TRUE(PumpUntil(Idle));
        asynctest::MainQueue().RunUntilIdle();
        if (session)
            session->SetDocumentReadyForClose();
    }

    hbe::AsyncOperationPtr Job() const { return session->GetAsset()->GetCurrentProcessingJob(false); }

    /// The analysis of a job: the job itself, or the last place of a multi-operation.
    static boost::intrusive_ptr<Analysis> AnalysisOf(const hbe::AsyncOperationPtr& job)
    {
        if (auto* analysis = dynamic_cast<Analysis*>(job.get()))
            return analysis;
        if (auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get()))
            return dynamic_cast<Analysis*>(multi->GetOperation(multi->GetOperationCount() - 1).get());
        return nullptr;
    }

    bool RunJob(const hbe::AsyncOperationPtr& job)
    {
        return PumpUntil([&] {
            const int status = job->GetOperationStatus();
            return status != hbe::kAsyncOperationStatus_NotStarted && status != hbe::kAsyncOperationStatus_Running &&
                   Idle();
        });
    }

    speechphrase::Take reference, take;
    SessionPtr session;
    AudioClipPtr source, target;
};

StretchParameters Realtime(double ratio)
{
    StretchParameters p;
    p.stretchMode = StretchParameters::MODE_REALTIME;
    p.stretchRatio = ratio;
    return p;
}

} // namespace

TEST_F(AlignClips, RendersWhatIsStretchedFirstAndStartsTheAnalysisFromTheLastRender)
{
    struct Case {
        const char* what;
        bool stretchSource, stretchTarget;
        size_t renders;
    } cases[] = {
        {"neither stretched: the analysis at once", false, false, 0},
        {"only the reference: from its render's handler", true, false, 1},
        {"only the target: from its render's handler", false, true, 1},
        {"both: one analysis on both renders", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source->SetStretchParameters(c.stretchSource ? Realtime(1.05) : StretchParameters());
        target->SetStretchParameters(c.stretchTarget ? Realtime(1.1) : StretchParameters());
        session->AlignClipsWithVoxmatch(source, 0, target, 3, 4, true, false);
        const hbe::AsyncOperationPtr job = Job();
        ASSERT_TRUE(job);
        auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get());
        if (c.renders == 0) {
            EXPECT_FALSE(multi);
            ASSERT_TRUE(AnalysisOf(job));
        } else {
            ASSERT_TRUE(multi);
            EXPECT_EQ(multi->GetGeneralDescription(), u"Automatic Speech Alignment");
            EXPECT_EQ(multi->GetOperationCount(), c.renders + 1);
            // The analysis is not made by the set-up: its place waits for the render handlers.
            EXPECT_EQ(multi->GetIndexOfFirstNullOperation(), int(c.renders));
        }
        ASSERT_TRUE(RunJob(job));
        EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
        const boost::intrusive_ptr<Analysis> analysis = AnalysisOf(job);
        ASSERT_TRUE(analysis);
        EXPECT_EQ(analysis->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
        EXPECT_EQ(analysis->GetOption2(), 3);
        EXPECT_EQ(analysis->GetOption3(), 4);
        // Each half is its clip's length as it plays: the render of a stretched clip is its
        // stretched length, with no handles.
        EXPECT_NEAR(double(analysis->GetSourceDuration()), double(source->GetDuration()), 2.0);
        EXPECT_NEAR(double(analysis->GetTargetDuration()), double(target->GetDuration()), 2.0);
        EXPECT_EQ(analysis->GetOutputLength(), analysis->GetSourceDuration());
    }
}

TEST_F(AlignClips, TheAlignedTakeFollowsTheReference)
{
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, false);
    const hbe::AsyncOperationPtr job = Job();
    ASSERT_TRUE(job && RunJob(job));
    const boost::intrusive_ptr<Analysis> analysis = AnalysisOf(job);
    ASSERT_TRUE(analysis);
    ASSERT_EQ(analysis->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    const std::vector<float> out = OutputOf(*analysis);
    ASSERT_EQ(out.size(), reference.samples.size());
    const std::vector<int64_t> onsets = speechphrase::Onsets(out, kRate);
    ASSERT_EQ(onsets.size(), reference.onsets.size());
    for (size_t b = 0; b < onsets.size(); ++b)
        EXPECT_NEAR(double(onsets[b]), double(reference.onsets[b]), 0.020 * kRate) << "burst " << b;
}

TEST_F(AlignClips, AClipWithItselfIsAlignedToItself)
{
    session->AlignClipsWithVoxmatch(source, 0, source, 0, 0, true, false);
    const hbe::AsyncOperationPtr job = Job();
    ASSERT_TRUE(job && RunJob(job));
    const boost::intrusive_ptr<Analysis> analysis = AnalysisOf(job);
    ASSERT_TRUE(analysis);
    ASSERT_EQ(analysis->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    const std::vector<float> out = OutputOf(*analysis);
    ASSERT_EQ(out.size(), reference.samples.size());
    // The stretcher at one to one: the bursts in place, the level kept.
    const std::vector<int64_t> onsets = speechphrase::Onsets(out, kRate);
    ASSERT_EQ(onsets.size(), reference.onsets.size());
    for (size_t b = 0; b < onsets.size(); ++b)
        EXPECT_NEAR(double(onsets[b]), double(reference.onsets[b]), 0.005 * kRate) << "burst " << b;
    double in = 0, kept = 0;
    for (size_t i = 0; i < out.size(); ++i)
        in += double(reference.samples[i]) * reference.samples[i], kept += double(out[i]) * out[i];
    EXPECT_NEAR(kept / in, 1.0, 0.1);
}

TEST_F(AlignClips, NothingStartsForAMissingClipOrOneThatMustRenderItsWholeSource)
{
    session->AlignClipsWithVoxmatch(nullptr, 0, target, 0, 0, true, false);
    EXPECT_FALSE(Job());
    session->AlignClipsWithVoxmatch(source, 0, nullptr, 0, 0, true, false);
    EXPECT_FALSE(Job());
    target->SetLooped(true);
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, false);
    EXPECT_FALSE(Job());
}

TEST_F(AlignClips, AFailedRenderEndsTheJobWithoutAnAnalysis)
{
    source->SetStretchParameters(Realtime(1.05));
    target->SetStretchParameters(Realtime(0.95));
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, false);
    const hbe::AsyncOperationPtr job = Job();
    auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get());
    ASSERT_TRUE(multi);
    multi->GetOperation(0)->Cancel();
    ASSERT_TRUE(RunJob(job));
    EXPECT_NE(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_FALSE(multi->GetOperation(2));
}

TEST_F(AlignClips, ASessionClosedDuringTheAnalysisIsNeverReached)
{
    target->SetStretchParameters(Realtime(0.95));
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, false);
    const hbe::AsyncOperationPtr job = Job();
    auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get());
    ASSERT_TRUE(multi);
    // Closed before the render's handler: the analysis is never made, nothing reaches the session.
    session->SetDocumentReadyForClose();
    ASSERT_TRUE(RunJob(job));
    EXPECT_FALSE(multi->GetOperation(1));
    session = nullptr;
}
