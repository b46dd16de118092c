// Driving a clip through remix on generated music: the states a request leads to, the trim while a
// render runs, the job queue, and the re-render when the clip's source or remixed audio changes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RemixTestSupport.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/ClipMove.h"
#include "hbe/StretchParameters.h"
#include "zvcore/threads/Threads.h"

namespace {

using namespace remixtest;

// Each test works on the clip and session of the base fixture. The requests start jobs that finish
// only once Settle has run, so a check placed before Settle sees the clip as the request left it,
// and a check after it sees the finished result.
class MusicRetargetRender : public RemixSessionTest {
protected:
    /// Remixes the clip to the target and waits for it.
    void Remixed(double seconds, Heard& heard)
    {
        // The ASSERT macros leave only this helper when they fail, and the calling test carries
        // on. The call count has to be exactly 1, so every use needs a fresh Heard.
        remix::ApplyRemixSettings(session, clip, Remix(seconds), heard.Callback());
        ASSERT_TRUE(Settle());
        ASSERT_EQ(heard.calls, 1);
        ASSERT_TRUE(heard.success);
    }
};

TEST_F(MusicRetargetRender, ARequestWithATargetAnalysesThenRendersAndTheClipPlaysTheRemix)
{
    const int64_t start = clip->GetStartTime();
    // The newest undo entry is read before the request and compared at the end, which covers the
    // trim, the render and the final placement together.
    const auto newest = session->GetUndoer()->CouldUndoAction();
    Heard heard;
    Remixed(30.0, heard);
    // The analysis is kept, the results stored and the clip plays the remixed audio at its length.
    EXPECT_TRUE(Settings::HasValidClipMusicRetargetData(List()));
    const ResultsPtr stored = Settings::GetMusicRetargetResults(List());
    ASSERT_TRUE(stored && heard.results);
    EXPECT_EQ(*stored, *heard.results);
    // The remix is joined from segments of the source, so its length only comes near the target:
    // 29.2 s would pass for 30 s, 31.5 s would not. The checks below therefore use the stored
    // duration and not the requested one.
    const double length = boost::rational_cast<double>(stored->GetDuration());
    EXPECT_NEAR(length, 30.0, 1.0);
    const auto proxy = clip->GetProxyAudioSourceSequence();
    ASSERT_TRUE(proxy);
    EXPECT_NE(proxy, clip->GetTrueAudioSourceSequence());
    EXPECT_EQ(clip->GetPlaybackAudioSourceSequence(), proxy);
    // Multiplying before dividing keeps the fraction of a second: 61/2 s gives 61 * kRate / 2
    // samples, whereas dividing first would leave only 30 s.
    EXPECT_EQ(proxy->GetDuration(), stored->GetDuration().numerator() * kRate / stored->GetDuration().denominator());
    EXPECT_EQ(clip->GetStartTime(), start);
    EXPECT_EQ(clip->GetDuration(), proxy->GetDuration());
    EXPECT_EQ(clip->GetContentInPoint(), 0);
    // The remixed audio is the source's: away from a crossfade, where a source time plays.
    std::vector<Rational> where;
    // The middle of the first segment is the point farthest from both of its joins; a segment from
    // 0 s lasting 8 s is probed at 4 s. RemapTime fills a list of remix times for that source
    // time, and the first one is used, hence the check that the list is not empty.
    const auto& first = stored->GetSegments().front();
    stored->RemapTime(first.sourceStart + first.duration / 2, where);
    ASSERT_FALSE(where.empty());
    const int64_t from = boost::rational_cast<int64_t>((first.sourceStart + first.duration / 2) * kRate);
    const int64_t to = boost::rational_cast<int64_t>(where[0] * kRate);
    EXPECT_EQ(rendertest::Range(*proxy, 0, to, 64), rendertest::Range(*music_, 0, from, 64));
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), newest) << "the installed remix is no entry of the history";
}

TEST_F(MusicRetargetRender, TheClipsOwnSessionRendersWhateverDocumentIsActive)
{
    // The session is handed to the request explicitly, so with no active document at all the
    // render still has to find everything it needs through that argument.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    Heard heard;
    Remixed(20.0, heard);
    EXPECT_TRUE(remix::IsRetargetedClip(clip));
}

TEST_F(MusicRetargetRender, SwitchingOffOrATargetOfZeroRevertsARemixedClipAtOnce)
{
    // Both values are taken once, before the loop. The second pass is held to the same original
    // end, so a revert that left the clip slightly short in the first pass would show there too.
    const int64_t start = clip->GetStartTime(), end = clip->GetEndTime();
    for (const Settings& settings : {Remix(30.0, false), Remix(0.0)}) {
        Heard heard;
        Remixed(30.0, heard);
        ASSERT_TRUE(remix::IsRetargetedClip(clip));
        remix::ApplyRemixSettings(session, clip, settings, {});
        // At once, with no job.
        EXPECT_FALSE(clip->GetActiveProcessingJob());
        EXPECT_FALSE(remix::IsRetargetedClip(clip));
        // After a revert the proxy is the true source itself, not null as on a clip that was never
        // remixed. Code that asks whether a clip is remixed can't rely on a null check alone.
        EXPECT_EQ(clip->GetProxyAudioSourceSequence(), clip->GetTrueAudioSourceSequence());
        EXPECT_EQ(clip->GetStartTime(), start);
        EXPECT_EQ(clip->GetEndTime(), end);
        EXPECT_EQ(Settings::GetClipMusicRetargetParameters(List()), settings);
    }
}

TEST_F(MusicRetargetRender, RequestsThatNeedNoWorkOnlyStoreTheSettings)
{
    for (const Settings& settings : {Remix(0.0), Remix(30.0, false)}) {
        Heard heard;
        // A callback is passed although no work follows, and it stays silent even after Settle. A
        // caller must not wait for it when the settings are off or the target is zero.
        remix::ApplyRemixSettings(session, clip, settings, heard.Callback());
        EXPECT_FALSE(clip->GetActiveProcessingJob());
        EXPECT_EQ(Settings::GetClipMusicRetargetParameters(List()), settings);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(heard.calls, 0);
        EXPECT_FALSE(Settings::GetClipMusicRetargetData(List()));
        EXPECT_FALSE(clip->GetProxyAudioSourceSequence());
    }
}

TEST_F(MusicRetargetRender, AnAnalysisAloneLeavesTheClipAnalysedAndSilenceFailsIt)
{
    remix::AnalyzeClipForRemix(session, clip);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Settings::HasValidClipMusicRetargetData(List()));
    EXPECT_FALSE(remix::IsRetargetedClip(clip));

    // Four seconds of silence: no onsets, no beats.
    const auto silence = rendertest::Generated(2, 4 * kRate, kRate, [](int, int64_t) { return 0.0f; });
    const AudioClipPtr quiet = AddMusicClip(silence, 100 * int64_t(kRate));
    Settings tuned = Remix(0.0);
    // The settings are tuned and stored before the analysis, so comparing them with Settings()
    // afterwards shows that a failed analysis replaces what the clip had stored.
    tuned.minimumLoopBeats = 4;
    Settings::SetClipMusicRetargetParameters(tuned, *quiet->GetPropertyList());
    remix::AnalyzeClipForRemix(session, quiet);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Settings::IsClipMusicRetargetDataInvalid(*quiet->GetPropertyList()));
    EXPECT_EQ(Settings::GetClipMusicRetargetParameters(*quiet->GetPropertyList()), Settings()) << "the defaults, remix off";

    // Asked for a render: the request hears the failure, its settings kept with remix off.
    Settings::RemoveClipMusicRetargetData(*quiet->GetPropertyList());
    const int64_t end = quiet->GetEndTime();
    Heard heard;
    remix::ApplyRemixSettings(session, quiet, Remix(2.0), heard.Callback());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(heard.calls, 1);
    EXPECT_FALSE(heard.success);
    // Unlike the failed analysis on its own, which resets everything to the defaults, a failed
    // request keeps its target of 2 s and only switches remix off.
    EXPECT_EQ(Settings::GetClipMusicRetargetParameters(*quiet->GetPropertyList()), Remix(2.0, false));
    EXPECT_EQ(quiet->GetEndTime(), end);
}

TEST_F(MusicRetargetRender, AFailedOrCancelledRenderPutsTheClipBackAndTellsTheCallback)
{
    const int64_t start = clip->GetStartTime(), end = clip->GetEndTime(), in = clip->GetContentInPoint();
    struct Case {
        const char* what;
        bool cancel;
    } cases[] = {{"an analysis without beats cannot be searched", false}, {"cancelled", true}};
    // In both cases analysis data is in place before the request, from a real run or put in by
    // hand. The request can then go on to the render, and it is the render that fails or is
    // cancelled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cancel) {
            remix::AnalyzeClipForRemix(session, clip);
            ASSERT_TRUE(Settle());
        } else {
            Settings::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(true), List());
        }
        Heard heard;
        remix::ApplyRemixSettings(session, clip, Remix(20.0), heard.Callback());
        EXPECT_EQ(clip->GetDuration(), 20 * int64_t(kRate)) << "trimmed to the target while it runs";
        if (c.cancel) {
            // The cancel has to come before Settle, while the job is still the clip's active one;
            // afterwards the render would have completed. The check also guards the dereference in
            // the next line.
            ASSERT_TRUE(clip->GetActiveProcessingJob());
            clip->GetActiveProcessingJob()->Cancel();
        }
        ASSERT_TRUE(Settle());
        EXPECT_EQ(heard.calls, 1);
        EXPECT_FALSE(heard.success);
        EXPECT_FALSE(remix::IsRetargetedClip(clip));
        EXPECT_EQ(clip->GetStartTime(), start);
        // The trim outlasts the failure: the clip ends 20 s after its start, not at its original
        // end.
        EXPECT_EQ(clip->GetEndTime(), start + 20 * int64_t(kRate)) << "the placement the render started from";
        EXPECT_EQ(clip->GetContentInPoint(), in);
        // Back to the whole clip for the next case.
        remix::RestoreClipPlacement(session, clip, [&] {
            // Without this step the second case would begin with a clip already 20 s long, and its
            // trim check would hold even if nothing had been trimmed. Only the end is set, since
            // the start and in point were just checked to be unmoved.
            boost::intrusive_ptr<hbe::ClipMove> whole(new hbe::ClipMove(clip, track));
            whole->newEndTime = end;
            return whole;
        }());
    }
}

TEST_F(MusicRetargetRender, TheTrimFollowsTheStretchRatioUnlessTheTargetTruncatesToNothing)
{
    Settings::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(true), List());
    hbe::StretchParameters stretch;
    stretch.stretchMode = hbe::StretchParameters::MODE_REALTIME;
    stretch.stretchRatio = 2.0;
    clip->SetStretchParameters(stretch);
    struct Case {
        // The trimmed length is target times ratio times sample rate: 10 s * 2.0 is 20 s, or
        // 882000 samples at 44100 a second. For 1/100000 s the same product is 0.882 samples,
        // which truncates to 0, and the clip keeps its length instead of becoming empty.
        Rational target;
        int64_t trimmed; // -1: the duration it had
    } cases[] = {{Rational(10), 882000}, {Rational(1, 100000), -1}};
    for (const Case& c : cases) {
        // Read anew in each case, because the first case changes the clip's length and the second
        // is compared with what that left behind.
        const int64_t before = clip->GetDuration();
        Settings settings = Remix(0.0);
        settings.targetDuration = c.target;
        remix::StartRemixForSettings(session, clip, settings, {});
        EXPECT_EQ(clip->GetDuration(), c.trimmed < 0 ? before : c.trimmed) << c.target;
        ASSERT_TRUE(Settle());
    }
}

TEST_F(MusicRetargetRender, ANewRequestRemovesTheQueuedRenderAndAnAnalysisLeavesAnotherJobAlone)
{
    remix::AnalyzeClipForRemix(session, clip);
    ASSERT_TRUE(Settle());
    // The pointer keeps the real analysis alive while it is removed from the clip, so that it can
    // be put back later without another run.
    const auto analysed = Settings::GetClipMusicRetargetData(List());
    ASSERT_TRUE(analysed && analysed->IsValid());
    // An analysis runs (of another kind); the first render waits behind it, the second replaces it.
    Settings::RemoveClipMusicRetargetData(List());
    remix::AnalyzeClipForRemix(session, clip);
    const auto analysis = clip->GetActiveProcessingJob();
    ASSERT_TRUE(analysis);
    const int64_t start = clip->GetStartTime();
    // Who heard what, in order, and whether on the main thread.
    std::vector<std::string> told;
    // The returned callback holds a reference to told, which must outlive the jobs; Settle runs
    // before it goes out of scope. The thread is mentioned only when it is the wrong one, so a
    // single comparison of strings checks order, outcome, number of calls and thread.
    const auto teller = [&told](const char* who) -> remix::RemixCallback {
        return [&told, who](bool ok, const ResultsPtr&) {
            told.push_back(std::string(who) + (ok ? " completed" : " not completed") +
                           (zvcore::threads::CurrentThreadIsMainThread() ? "" : " off the main thread"));
        };
    };
    // The clip's analysis back: the running one stops, and both renders search the real beats.
    Settings::SetClipMusicRetargetData(analysed, List());
    remix::StartRemixForSettings(session, clip, Remix(30.0), teller("first"));
    remix::StartRemixForSettings(session, clip, Remix(40.0), teller("second"));
    // A length of 30 s here would mean that the trim of the replaced request had survived.
    EXPECT_EQ(clip->GetDuration(), 40 * int64_t(kRate)) << "the newer render's trim shows";
    ASSERT_TRUE(Settle());
    // The replaced render never ran: it is told once, at once, and the newer one completes.
    EXPECT_EQ(told, (std::vector<std::string>{"first not completed", "second completed"}));
    const ResultsPtr stored = Settings::GetMusicRetargetResults(List());
    ASSERT_TRUE(stored);
    EXPECT_NEAR(boost::rational_cast<double>(stored->GetDuration()), 40.0, 1.0);
    const auto proxy = clip->GetProxyAudioSourceSequence();
    ASSERT_TRUE(proxy);
    EXPECT_EQ(clip->GetStartTime(), start);
    EXPECT_EQ(clip->GetDuration(), proxy->GetDuration()) << "placed at the newer render's length";
    EXPECT_EQ(clip->GetContentInPoint(), 0);

    // An analysis that ends while the clip runs another job leaves that job.
    Settings::RemoveClipMusicRetargetData(List());
    remix::AnalyzeClipForRemix(session, clip);
    const auto running = clip->GetActiveProcessingJob();
    ASSERT_TRUE(running);
    // This operation is set as the active job by hand, so the analysis finds a job other than its
    // own when it ends. It may clear only its own, and the test removes this one itself at the
    // end.
    const boost::intrusive_ptr<hbe::AsyncOperation> other =
        remix::CreateRemixOperation(clip, Remix(30.0), true, nullptr);
    clip->SetActiveProcessingJob(other);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(clip->GetActiveProcessingJob(), other);
    clip->SetActiveProcessingJob(nullptr);
}

TEST_F(MusicRetargetRender, ASourceChangeOrADirtyRemixRendersOnceFromTheKeptResults)
{
    Heard heard;
    Remixed(30.0, heard);
    Heard again;
    Remixed(30.0, again);
    EXPECT_EQ(clip->GetTrueSequenceChangedCallbackCount(), 1u) << "one callback however many renders";
    const ResultsPtr results = Settings::GetMusicRetargetResults(List());
    ASSERT_TRUE(results);

    // Tracks each new remixed audio the clip is given.
    int installed = 0;
    auto proxy = clip->GetProxyAudioSourceSequence();
    // Compares pointers between one call and the next, so two installs before a single call would
    // count as one. It is called after each Settle for that reason.
    const auto count = [&] {
        if (clip->GetProxyAudioSourceSequence() != proxy) {
            proxy = clip->GetProxyAudioSourceSequence();
            ++installed;
        }
    };
    // A new source: the analysis goes, one render from the kept results.
    clip->SetTrueAudioSourceSequence(Music(64.0));
    // Checked before Settle: the old analysis is dropped as part of setting the new source, not
    // when the render finishes.
    EXPECT_FALSE(Settings::GetClipMusicRetargetData(List()));
    ASSERT_TRUE(Settle());
    count();
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(*Settings::GetMusicRetargetResults(List()), *results);
    EXPECT_EQ(clip->GetTrueSequenceChangedCallbackCount(), 1u);

    // The remixed audio marked dirty: rebuilt once, at once.
    clip->SetProxyAudioSourceSequenceDirty(true);
    clip->SetName(u"Renamed");
    ASSERT_TRUE(Settle());
    count();
    // A second rename after the rebuild must not start another one. The total stays at 2, one for
    // the new source and one for the dirty mark.
    clip->SetName(u"Renamed again");
    ASSERT_TRUE(Settle());
    count();
    EXPECT_EQ(installed, 2);
    EXPECT_FALSE(clip->IsProxyAudioSourceSequenceDirty());
}

} // namespace
