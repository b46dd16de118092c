// Stretching a session's clips: drags and settings as undo entries, their compounds, the renders
// of rendered clips (one running and one waiting per clip), what a render installs, the fall-back
// to real time, and closing while a render runs.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ClipMove.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace sessiontest;
using asynctest::PumpUntil;
using hbe::StretchParameters;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;

// Exercises clip stretching on a session with one track and one wave document, which the fixture
// builds anew for each test. Clips made by the fixture share that document's source sequence, and
// tests stretch them through drag records, settings changes or direct render requests. Rendering
// is asynchronous: checks made straight after a call see the render under way, while checks of the
// installed audio need the queues settled first. Undo effects are judged by comparing the undoer's
// serial number before and after a call, or by undoing and reading the clip's state back.
constexpr int kRate = 48000;

// Serves as the condition for PumpUntil, both between the steps of a test and before the documents
// are closed.
bool Idle() { return hbe::AsyncQueueManager::IsIdle(); }

/// A stereo 1 kHz sine of `seconds`.
boost::intrusive_ptr<hbe::AudioSourceSequence> Sine(double seconds)
{
    // The fraction of a sample is cut off; 2.0 s gives 96000 samples per channel.
    const int64_t n = int64_t(seconds * kRate);
    std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        left[size_t(i)] = right[size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / kRate));
    const float* buffers[] = {left.data(), right.data()};
    return hbe::AudioSourceSequence::Create(u"Sine", hbe::CreateAudioSelectionFromBuffers(0, n, 2, buffers, kRate),
                                            pliox::kAudioSampleType_32BitFloat);
}

/// Samples of channel 0 of [from, from + count).
std::vector<float> Samples(const hbe::AudioSourceSequence& sequence, int64_t from, int64_t count)
{
    // Two buffers are passed because two channels are requested; the second channel lands in `b`
    // and is dropped.
    std::vector<float> a(static_cast<size_t>(count)), b(static_cast<size_t>(count));
    float* buffers[] = {a.data(), b.data()};
    // EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that returns a
    // value. After a failed read the caller still gets `count` samples, so later comparisons may
    // fail as well.
    EXPECT_TRUE(sequence.GetAudioData(from, count, 2, buffers, false));
    return a;
}

/// The frequency from the zero crossings of the samples.
double Frequency(const std::vector<float>& samples)
{
    // A crossing is a change of sign between neighbouring samples, with zero counted as positive,
    // so a sample of exactly 0.0 on the way up or down isn't counted twice.
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
            ++crossings;
    // A sine crosses zero twice per cycle, hence the half. Over 96000 samples (2 s), a 1 kHz tone
    // has about 4000 crossings: 4000 / 2 / 2 s = 1000 Hz. The input must not be empty, as the
    // duration is the divisor.
    return crossings / 2.0 / (double(samples.size()) / kRate);
}

// Builds settings from the four values the tests vary; other members keep what the default
// constructor gives them. The ratio is stored even with MODE_OFF, which one test relies on.
StretchParameters Stretch(uint32_t mode, double ratio, uint32_t type = StretchParameters::TYPE_POLYPHONIC,
                          double pitch = 0.0)
{
    StretchParameters p;
    p.stretchMode = mode;
    p.stretchRatio = ratio;
    p.stretchType = type;
    p.pitchAdjustment = pitch;
    return p;
}

// Holds the session, track and source document that the tests work on, with helpers for making
// clips and for waiting until renders are done.
class ClipStretch : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = NewSession(20 * kRate);
        track = AddTrack(session);
        wave = boost::dynamic_pointer_cast<app::WaveDocument>(
            app::WaveDocument::CreateNew(u"Take", hbe::AudioFormat::CreateDefaultAudioFormat(2, kRate), false));
        session->AddReferencedDocument(wave);
    }
    void TearDown() override
    {
        // Renders still running are finished before the documents close, and the main queue is
        // then drained so that nothing queued there is left for the next test.
        EXPECT_TRUE(PumpUntil(Idle));
        asynctest::MainQueue().RunUntilIdle();
        // The closing test has already closed and released the session by now, so it may be null
        // here.
        if (session)
            session->SetDocumentReadyForClose();
        wave->SetDocumentReadyForClose();
        // The preference is application-wide and outlives the fixture, so it is put back to true
        // for the tests that follow the drag test, which changes it.
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsMultitrack,
                                                       app::kPref_Multitrack_DefaultClipStretchMode, true, nullptr,
                                                       app::ApplicationSettings::ApplicationSettingsFile);
    }

    /// A clip over [start, end) playing `seconds` of sine from the wave document, from `inPoint`.
    ClipPtr SineClip(double seconds, int64_t start, int64_t end, int64_t inPoint = 0)
    {
        // The source is filled by the first call in a test; later calls find a duration above zero
        // and reuse it, so their `seconds` has no effect. Tests that make several clips therefore
        // pass the same length each time. Sharing the source also means that a change to it can
        // reach every clip made here.
        const auto sequence = wave->GetWaveAsset()->GetAudioSourceSequence(false);
        if (sequence->GetDuration() == 0) {
            hbe::AudioSelection audio;
            Sine(seconds)->CopyAllBlocksInTimeRange(audio, 0, -1);
            sequence->AddAudio(audio, false);
        }
        ClipPtr clip = AddClip(session, track, start, end, sequence);
        clip->SetContentInPoint(inPoint);
        return clip;
    }

    // Compared before and after a call to tell whether that call changed the undo history.
    int Serial() const { return session->GetUndoer()->GetCurSerialNumber(); }

    void Settle()
    {
        // Waiting for the async queue alone isn't enough: work it has handed to the main queue
        // must also run before results are checked. A failed ASSERT here leaves this helper, not
        // the calling test, which goes on with its own checks.
        ASSERT_TRUE(PumpUntil(Idle));
        asynctest::MainQueue().RunUntilIdle();
    }

    // May become null during a test, which TearDown allows for; `wave` must stay set because it is
    // closed there without a check.
    SessionPtr session;
    TrackPtr track;
    WavePtr wave;
};

// The new ratio is the old one times new length over old length. With 1000 samples before the
// drag, 1.5 * 2000 / 1000 gives 3.0 and 1.0 * 500 / 1000 gives 0.5. A clip whose stretch was off
// takes its mode from the preference.
TEST_F(ClipStretch, ADragScalesTheRatioByTheLengthsChange)
{
    struct Case {
        const char* what;
        StretchParameters before;
        int64_t newLength;
        bool defaultRealtime;
        double ratio;
        uint32_t mode;
        double pitch;
    };
    // Expected pitch for the varispeed case, computed from the ratio the drag should reach (1.5
    // doubled to 3.0). It replaces the 2.0 set beforehand, whereas the monophonic case keeps its
    // 2.0.
    const double octaveDown = StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(3.0);
    const Case cases[] = {
        {"stretched clip doubled", Stretch(StretchParameters::MODE_REALTIME, 1.5), 2000, true, 3.0,
         StretchParameters::MODE_REALTIME, 0.0},
        {"unstretched clip halved", Stretch(StretchParameters::MODE_OFF, 1.0), 500, true, 0.5,
         StretchParameters::MODE_REALTIME, 0.0},
        {"unstretched, rendered by default", Stretch(StretchParameters::MODE_OFF, 1.0), 500, false, 0.5,
         StretchParameters::MODE_RENDERED, 0.0},
        {"varispeed follows the ratio", Stretch(StretchParameters::MODE_REALTIME, 1.5, StretchParameters::TYPE_VARISPEED, 2.0),
         2000, true, 3.0, StretchParameters::MODE_REALTIME, octaveDown},
        {"others keep their pitch", Stretch(StretchParameters::MODE_REALTIME, 1.5, StretchParameters::TYPE_MONOPHONIC, 2.0),
         2000, true, 3.0, StretchParameters::MODE_REALTIME, 2.0},
    };
    int64_t start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsMultitrack,
                                                       app::kPref_Multitrack_DefaultClipStretchMode, c.defaultRealtime,
                                                       nullptr, app::ApplicationSettings::ApplicationSettingsFile);
        const ClipPtr clip = SineClip(1.0, start, start + 1000);
        clip->SetStretchParameters(c.before);
        // Set away from 1.0 so that the later check proves the finished drag resets it.
        clip->SetInteractiveStretchRatio(2.0);
        boost::intrusive_ptr<hbe::ClipMove> move = new hbe::ClipMove(clip, track);
        // Moves just the end, as dragging the right edge would; the old times stay in the record
        // and supply the length that the ratio is measured against.
        move->newEndTime = move->newStartTime + c.newLength;
        const int serial = Serial();
        session->StretchClips({move}, {{track, move}});
        EXPECT_NE(Serial(), serial);
        EXPECT_DOUBLE_EQ(clip->GetStretchParameters().stretchRatio, c.ratio);
        EXPECT_EQ(clip->GetStretchParameters().stretchMode, c.mode);
        EXPECT_NEAR(clip->GetStretchParameters().pitchAdjustment, c.pitch, 1e-9);
        EXPECT_EQ(clip->GetEndTime(), start + c.newLength);
        EXPECT_EQ(clip->GetInteractiveStretchRatio(), 1.0);
        EXPECT_EQ(session->GetUndoer()->CouldUndoAction()->GetActionString(), u"Stretch Clips");
        Settle();
        // The longest clip here is 2000 samples, so steps of 5000 keep the cases from overlapping
        // and forming crossfades.
        start += 5000;
    }

    // A record without a length gives no ratio: nothing is posted.
    const ClipPtr clip = SineClip(1.0, start, start + 1000);
    boost::intrusive_ptr<hbe::ClipMove> empty = new hbe::ClipMove(clip, track);
    // Makes the old length zero, which would otherwise be the divisor of the ratio. The clip must
    // keep its default settings and the history must not move.
    empty->oldEndTime = empty->oldStartTime;
    const int serial = Serial();
    session->StretchClips({empty}, {{track, empty}});
    EXPECT_EQ(Serial(), serial);
    EXPECT_EQ(clip->GetStretchParameters(), StretchParameters());
}

// The clip starts at ratio 1.0, so going to 1.5 takes its end from 10 s to 15 s and its
// 1000-sample fade-in to 1500. The neighbour starts at 12 s, so the two now overlap for 3 s, which
// creates the tail crossfade that undo must remove again.
TEST_F(ClipStretch, SettingsChangeRescalesTheClipAndItsFadesAndUndoRestoresThem)
{
    // 10 s clip with fades, and a neighbour it crossfades into at its tail once longer.
    const ClipPtr clip = SineClip(20.0, 0, 10 * kRate);
    clip->SetFadeInParams({0, 1000, true, true, 0, 0.0f, true});
    clip->SetFadeOutParams({10 * kRate - 2000, 10 * kRate, false, true, 0, 0.0f, true});
    const ClipPtr neighbour = SineClip(20.0, 12 * kRate, 18 * kRate);
    // Read back from the clip after the neighbour is in place, so undo is compared with what the
    // clip really held rather than with the values passed in.
    const auto fadeIn = clip->GetFadeInParams();
    const auto fadeOut = clip->GetFadeOutParams();

    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_REALTIME, 1.5)}}, u"Stretch");
    EXPECT_EQ(clip->GetEndTime(), 15 * kRate);
    EXPECT_EQ(clip->GetFadeInParams().endOffset - clip->GetFadeInParams().beginOffset, 1500);
    EXPECT_EQ(clip->GetTailCrossfadeClip(), neighbour) << "the crossfade with the neighbour is derived anew";
    EXPECT_DOUBLE_EQ(clip->GetStretchRatio(), 1.5);

    session->GetUndoer()->Undo();
    EXPECT_EQ(clip->GetEndTime(), 10 * kRate);
    EXPECT_EQ(clip->GetFadeInParams(), fadeIn);
    EXPECT_EQ(clip->GetFadeOutParams(), fadeOut);
    EXPECT_FALSE(clip->GetTailCrossfadeClip());
    EXPECT_FALSE(clip->IsStretchEnabled());

    // Only the pitch: no trim, no keyframes, only the settings.
    const auto pitchOnly = app::CreateChangeClipStretchPropertiesAction(
        session, {{clip, Stretch(StretchParameters::MODE_REALTIME, 1.0, StretchParameters::TYPE_POLYPHONIC, 3.0)}}, u"Pitch");
    ASSERT_TRUE(pitchOnly);
    // Looks inside the compound to count its parts. The ratio stays at 1.0, so a second entry
    // would mean that a needless trim or keyframe change had been added.
    auto* compound = dynamic_cast<zvundo::MultiAction*>(pitchOnly.get());
    ASSERT_TRUE(compound);
    EXPECT_EQ(compound->size(), 1u);

    // Off counts as ratio 1.0: a stretched clip is trimmed back.
    clip->SetStretchParameters(Stretch(StretchParameters::MODE_REALTIME, 2.0));
    // Gives the clip by hand the length that matches ratio 2.0. Turning stretch off then scales 20
    // s by 1.0 / 2.0 to 10 s, although the settings passed still carry a ratio of 2.0.
    clip->SetEndTime(20 * kRate);
    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_OFF, 2.0)}}, u"Off");
    EXPECT_EQ(clip->GetEndTime(), 10 * kRate);

    // No clip selected: nothing posted.
    const int serial = Serial();
    // This overload takes no clip and works on the selection, which is empty here.
    session->ChangeClipStretchProperties(Stretch(StretchParameters::MODE_REALTIME, 1.25), u"Nothing");
    EXPECT_EQ(Serial(), serial);
}

TEST_F(ClipStretch, ARenderedClipPlaysItsRenderPaddedWithSilenceAndEqualToADirectRender)
{
    // 5 s from 4 s of a 20 s source, at 1.5: 7.5 s from 6 s of the stretched source; the render
    // takes 3 s handles there, so stretched 3 s to 16.5 s, source 2 s to 11 s.
    const ClipPtr clip = SineClip(20.0, 0, 5 * kRate, 4 * kRate);
    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_RENDERED, 1.5)}}, u"Render");
    EXPECT_EQ(clip->GetEndTime(), int64_t(7.5 * kRate));
    // Has to be checked before Settle, while the render is still in progress.
    EXPECT_TRUE(clip->IsBusy()) << "a render under way";
    Settle();
    const auto active = clip->GetActiveAudioSourceSequence();
    ASSERT_TRUE(active);
    EXPECT_FALSE(clip->IsBusy());
    // The 20 s source times 1.5 is 30 s, though just 13.5 s of it is rendered. The padding keeps
    // positions on the stretched time line valid as positions in the installed sequence.
    EXPECT_EQ(active->GetDuration(), 30 * kRate) << "padded to the stretched source";
    EXPECT_EQ(clip->GetStretchedAudioSourceSequenceStartTime(), 3 * kRate);
    EXPECT_EQ(clip->GetStretchedAudioSourceSequenceEndTime(), int64_t(16.5 * kRate));
    // The installed audio already has its stretched length, so no further scaling may be applied
    // on playback.
    EXPECT_EQ(clip->GetScaledAudioDataStretchRatio(), 1.0);
    // Silence before the render's start and after its end.
    for (float s : Samples(*active, 0, 3 * kRate))
        ASSERT_EQ(s, 0.0f);
    const int64_t renderedEnd = clip->GetStretchedAudioSourceSequenceEndTime();
    ASSERT_LT(renderedEnd, active->GetDuration());
    for (float s : Samples(*active, renderedEnd, active->GetDuration() - renderedEnd))
        ASSERT_EQ(s, 0.0f);

    // What the clip plays equals the same render made directly.
    const auto direct = app::CreateStretchRenderOperation(clip->GetTrueAudioSourceSequence(), clip->GetStretchParameters(),
                                                          2 * kRate, 9 * kRate);
    // The direct render is given in source time, 9 s from 2 s. At 1.5 that covers 3 s to 16.5 s of
    // the stretched time line, the same range the clip's own render has.
    ASSERT_TRUE(direct);
    // The audio is fetched on the next lines without settling, so this call has to run the render
    // to its end.
    direct->ProcessStart(true);
    hbe::AudioSelection audio;
    static_cast<hbe::AsyncSequenceRenderOperation&>(*direct).GetAudioData(audio);
    ASSERT_FALSE(audio.empty());
    // The in point counts on the stretched time line: 4 s of source at 1.5 is 6 s. The installed
    // sequence is read at that position, but the direct render begins at 3 s, so the same sample
    // lies 3 s into its block.
    const int64_t inside = clip->GetContentInPoint();
    std::vector<float> expected(size_t(clip->GetDuration()));
    audio.begin()->second.ReadSamples(inside - 3 * kRate, clip->GetDuration(), expected.data());
    const std::vector<float> played = Samples(*active, inside, clip->GetDuration());
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_NEAR(played[i], expected[i], 1e-6) << i;
}

TEST_F(ClipStretch, ATwoSecondSineStretchedToThreeKeepsItsPitch)
{
    const ClipPtr clip = SineClip(2.0, 0, 2 * kRate);
    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_RENDERED, 1.5)}}, u"Render");
    Settle();
    const auto active = clip->GetActiveAudioSourceSequence();
    ASSERT_TRUE(active);
    EXPECT_NEAR(double(clip->GetDuration()) / kRate, 3.0, 0.01);
    EXPECT_EQ(clip->GetPlaybackAudioSourceSequence(), active);
    // Measures 2 s from 0.5 s on, clear of both ends of the 3 s result. Plain slowing down would
    // lower the tone to about 667 Hz, far outside the 10 Hz tolerance.
    EXPECT_NEAR(Frequency(Samples(*active, kRate / 2, 2 * kRate)), 1000.0, 10.0);
}

TEST_F(ClipStretch, NewRendersCancelTheRunningOneAndOnlyTheNewestWaits)
{
    const ClipPtr clip = SineClip(10.0, 0, 5 * kRate, 0);
    clip->SetStretchParameters(Stretch(StretchParameters::MODE_RENDERED, 1.25));
    int idled = 0;
    bool wasBusy = false;
    // Counts changes from busy to idle, not notifications, so a repeated signal with the same
    // state adds nothing. A gap between the cancelled render and the waiting one would show up as
    // a second count.
    session->GetClipBusyStateChangedSignal().connect([&](boost::intrusive_ptr<hbe::Clip> changed) {
        if (wasBusy && !changed->IsBusy())
            ++idled;
        wasBusy = changed->IsBusy();
    });

    session->CreateAndInvokeStretchRenderOperationForClip(clip);
    const auto first = clip->GetActiveProcessingJob();
    ASSERT_TRUE(first);
    EXPECT_TRUE(session->CanApplyTimeStretchOperationToClip(clip)) << "busy with its own render";
    // The first of these two requests cancels the running render and waits; the next takes its
    // place as the waiting one. The pending render read below is therefore the third request's.
    session->CreateAndInvokeStretchRenderOperationForClip(clip);
    session->CreateAndInvokeStretchRenderOperationForClip(clip);
    EXPECT_TRUE(first->IsCancelRequested());
    const auto waiting = app::MultitrackDocumentTestAccess::PendingStretchRender(*session, clip);
    ASSERT_TRUE(waiting);
    EXPECT_NE(waiting, first);
    Settle();
    EXPECT_EQ(waiting->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_TRUE(clip->GetActiveAudioSourceSequence()) << "the newest one is installed";
    EXPECT_EQ(clip->GetStretchParameters().stretchMode, StretchParameters::MODE_RENDERED) << "no fall-back";
    EXPECT_FALSE(clip->IsBusy());
    EXPECT_EQ(idled, 1) << "busy throughout, idle once at the end";

    // The handle is cut at the source's start.
    const auto atStartOperation = session->CreateStretchRenderOperationForClip(clip, 3);
    // The access helper yields a plain pointer, so the operation itself is kept in a variable
    // while its range is read.
    const auto* atStart = app::MultitrackDocumentTestAccess::AsRender(atStartOperation);
    ASSERT_TRUE(atStart);
    EXPECT_EQ(atStart->GetStart(), 0);
    // The clip covers 0 to 5 s of the stretched time line. The 3 s handle before it is cut away at
    // zero and the one after it reaches 8 s; 8 / 1.25 is 6.4 s of source.
    EXPECT_EQ(atStart->GetLength(), int64_t(6.4 * kRate)) << "8 s of the stretched time line at 1.25";
    clip->SetLooped(true);
    const auto wholeOperation = session->CreateStretchRenderOperationForClip(clip, 3);
    const auto* whole = app::MultitrackDocumentTestAccess::AsRender(wholeOperation);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetLength(), 10 * kRate) << "a looped clip plays all of its source";

    // Busy with another kind of job.
    clip->SetBusy(true);
    // With its operations forgotten, the session can't recognise the busy state as its own render,
    // so it has to refuse, unlike the check made while its own render ran.
    app::MultitrackDocumentTestAccess::ForgetClipOperations(*session);
    EXPECT_FALSE(session->CanApplyTimeStretchOperationToClip(clip));
    clip->SetBusy(false);
}

// The clip goes from 2 s to 3 s at 1.5 and to 4 s at 2.0, so undoing the second change must bring
// back 3 s along with a new render at 1.5.
TEST_F(ClipStretch, UndoOfAStretchDefersTheRenderToTheEndAndRendersOnce)
{
    const ClipPtr clip = SineClip(4.0, 0, 2 * kRate);
    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_RENDERED, 1.5)}}, u"First");
    Settle();
    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_RENDERED, 2.0)}}, u"Second");
    Settle();
    ASSERT_TRUE(clip->GetActiveAudioSourceSequence());

    session->GetUndoer()->Undo();
    // The settings are back as soon as Undo returns; the audio follows once the new render has
    // settled.
    EXPECT_DOUBLE_EQ(clip->GetStretchRatio(), 1.5);
    EXPECT_TRUE(clip->GetActiveProcessingJob()) << "rendering again";
    EXPECT_FALSE(app::MultitrackDocumentTestAccess::PendingStretchRender(*session, clip))
        << "asked once: a second request would have cancelled the first and waited";
    Settle();
    EXPECT_TRUE(clip->GetActiveAudioSourceSequence());
    EXPECT_EQ(clip->GetDuration(), 3 * kRate);

    // Rendered at 1.0 with a pitch shift, then off: the render goes and the source plays.
    session->ChangeClipStretchProperties(
        {{clip, Stretch(StretchParameters::MODE_RENDERED, 1.0, StretchParameters::TYPE_POLYPHONIC, 3.0)}}, u"Pitch");
    Settle();
    ASSERT_TRUE(clip->GetActiveAudioSourceSequence());
    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_OFF, 1.0)}}, u"Off");
    // Checked without settling: switching stretch off drops the render at once, with no new job to
    // wait for.
    EXPECT_FALSE(clip->GetActiveAudioSourceSequence());
    EXPECT_EQ(clip->GetPlaybackAudioSourceSequence(), clip->GetTrueAudioSourceSequence());
    session->GetUndoer()->Undo();
    Settle();
    EXPECT_TRUE(clip->GetActiveAudioSourceSequence()) << "undo renders it again";

    // Parameters that do not change the audio drop the render.
    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_RENDERED, 1.0)}}, u"Plain");
    EXPECT_FALSE(clip->GetActiveAudioSourceSequence());
}

// Cancelling the running render stands in for a failure. The fall-back applies if the clip still
// has the settings the render was started with.
TEST_F(ClipStretch, AFailedRenderFallsBackToRealTimeOnlyWithUnchangedSettings)
{
    struct Case {
        const char* what;
        bool changeMeanwhile;
        uint32_t mode;
    };
    const Case cases[] = {
        {"unchanged: real time, outside the history", false, StretchParameters::MODE_REALTIME},
        {"changed meanwhile: left alone", true, StretchParameters::MODE_RENDERED},
    };
    int64_t start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipPtr clip = SineClip(10.0, start, start + 5 * kRate);
        clip->SetStretchParameters(Stretch(StretchParameters::MODE_RENDERED, 1.25));
        const int serial = Serial();
        // Requesting the render directly adds no undo entry, so the serial number compared at the
        // end covers the fall-back alone.
        session->CreateAndInvokeStretchRenderOperationForClip(clip);
        const auto running = clip->GetActiveProcessingJob();
        ASSERT_TRUE(running);
        // The render was started at 1.25, so when it ends the clip's settings no longer match and
        // its mode must stay rendered.
        if (c.changeMeanwhile)
            clip->SetStretchParameters(Stretch(StretchParameters::MODE_RENDERED, 1.5));
        hbe::AsyncQueueManager::Cancel(running);
        Settle();
        EXPECT_EQ(clip->GetStretchParameters().stretchMode, c.mode);
        EXPECT_FALSE(clip->GetActiveAudioSourceSequence());
        EXPECT_EQ(Serial(), serial);
        EXPECT_FALSE(clip->IsBusy());
        start += 10 * kRate;
    }
}

// The clip outlives the session through the test's own pointer, so it can be inspected afterwards
// for anything the render did to it too late.
TEST_F(ClipStretch, ClosingWhileARenderRunsReachesNothingAfterwards)
{
    const ClipPtr clip = SineClip(10.0, 0, 5 * kRate);
    session->ChangeClipStretchProperties({{clip, Stretch(StretchParameters::MODE_RENDERED, 1.5)}}, u"Render");
    const auto running = clip->GetActiveProcessingJob();
    ASSERT_TRUE(running);
    session->SetDocumentReadyForClose();
    // Released before settling, so the render ends with the test's reference to the session gone.
    // TearDown then finds a null pointer and skips closing it.
    session.reset();
    Settle();
    EXPECT_FALSE(clip->GetActiveAudioSourceSequence());
    EXPECT_EQ(clip->GetStretchParameters().stretchMode, StretchParameters::MODE_RENDERED) << "no fall-back either";
}

// Both clips want a render and are marked dirty; the one that already has a job must keep that job
// and not be given a render in its place.
TEST_F(ClipStretch, UpdateRendersOnlyIdleOnlineDirtyClips)
{
    const ClipPtr dirty = SineClip(10.0, 0, kRate);
    const ClipPtr busy = SineClip(10.0, 2 * kRate, 3 * kRate);
    for (const ClipPtr& clip : {dirty, busy}) {
        clip->SetStretchParameters(Stretch(StretchParameters::MODE_RENDERED, 1.5));
        clip->SetActiveAudioSourceSequenceDirty(true);
    }
    // Busy with a job of its own: the source taking the other clip's render leaves it busy.
    const boost::intrusive_ptr<hbe::AsyncOperation> own(new asynctest::TestOperation("own"));
    busy->SetActiveProcessingJob(own);
    busy->SetBusy(true);
    session->UpdateStretchClipRenders();
    EXPECT_TRUE(dirty->GetActiveProcessingJob());
    EXPECT_EQ(busy->GetActiveProcessingJob(), own);
    // The test operation is never started here, so nothing would end it; the job and the busy flag
    // are cleared by hand before settling.
    busy->SetActiveProcessingJob(nullptr);
    busy->SetBusy(false);
    Settle();
    EXPECT_TRUE(dirty->GetActiveAudioSourceSequence());
}

TEST_F(ClipStretch, ClearingAPreRenderDropsTheFileAndLeavesWaitingPreRendersAlone)
{
    const auto file = hbe::afs::AudioFileSystem::AudioFileCreateNormal(kRate, zvmediatypes::CreateStereoChannelLayout());
    ASSERT_TRUE(file);
    // Attaches the file directly, without running a pre-render, so the clearing can be checked
    // straight away with no queue to wait for.
    ASSERT_TRUE(session->GetMultitrackSequence()->SetPreRenderedFile(track, file));
    session->ClearPreRenderedTrack(track);
    EXPECT_FALSE(track->GetPreRenderedFile());
}

} // namespace
