// What a session hears of its sequence, tracks and clips, and what it makes of it.

#include <functional>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionTestSupport.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "hbe/PerfSettings.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"

namespace {

using namespace sessiontest;

/// Counts the session's document-changed signals.
struct ChangeCounter {
    // The slot counts into this very object through `this`, so a counter has to stay where it was
    // built for as long as the connection lasts.
    explicit ChangeCounter(const SessionPtr& session)
        : connection(session->GetMultitrackDocumentChangedSignal().connect([this] { ++count; }))
    {
    }
    // Declared before the connection on purpose: members are built in this order and destroyed in
    // reverse, so the number is set before a signal can arrive and outlives the slot that raises
    // it.
    int count = 0;
    boost::signals2::scoped_connection connection;
};

// Counts one signal per state change: two from the master, then two from an added track, then none
// once that track is removed. The totals also show that neither adding nor removing the track
// raises this signal, since the count goes from exactly 2 to 4 and stays there.
TEST(MultitrackDocumentConnections, TrackMutesAndSolosAnnounceTheMixFromTheMasterOnAndFromEachTrackWhileItIsThere)
{
    const SessionPtr session = NewSession();
    ChangeCounter changes(session);
    const auto master = session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack();
    master->SetMute(true);
    master->SetSolo(true);
    EXPECT_EQ(changes.count, 2) << "the master is connected from the start";

    const TrackPtr track = AddTrack(session);
    track->SetMute(true);
    track->SetSolo(true);
    EXPECT_EQ(changes.count, 4);
    // `track` still holds a reference, so the object lives on after the removal and its later
    // changes are real ones that a leftover connection would have counted.
    session->GetMultitrackSequence()->RemoveAudioClipTrack(track->GetIndex());
    track->SetMute(false);
    track->SetSolo(false);
    EXPECT_EQ(changes.count, 4) << "a removed track is no longer heard";
}

// Keeps the sequence, a track and a clip alive past the session that was connected to them, then
// looks for slots the session left behind.
TEST(MultitrackDocumentConnections, NothingOfAGoneSessionIsLeftOnItsSequence)
{
    // These three live outside the inner block so that they outlast the session, whose last
    // reference goes at the closing brace.
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
    TrackPtr track;
    ClipPtr clip;
    {
        const SessionPtr session = NewSession(1000);
        sequence = session->GetMultitrackSequence();
        track = AddTrack(session);
        clip = AddClip(session, track, 0, 100);
    }
    // Zero slots means that no party at all is still connected. The signals checked cover the
    // sequence, the track and the clip, since the session listens on each kind of object
    // separately.
    EXPECT_EQ(sequence->GetClipRemovedSignal().num_slots(), 0u);
    EXPECT_EQ(sequence->GetDurationChangedSignal().num_slots(), 0u);
    EXPECT_EQ(track->GetMuteStateChangedSignal().num_slots(), 0u);
    EXPECT_EQ(clip->GetClipChangedSignal().num_slots(), 0u);
    // Under the address sanitizer a handler of the gone session would fail here.
    sequence->SetDuration(10);
    clip->Refresh();
    sequence->RemoveAudioSourceSequenceClip(clip, track);
}

// The selection is set while the session is still long, and only then is the duration cut, so the
// result comes from the session's reaction to the change and not from a check made when the
// selection is set.
TEST(MultitrackDocumentConnections, AShorterSessionKeepsTheTimeSelectionInside)
{
    struct Case {
        const char* what;
        int64_t left, length, newDuration;
        int64_t expectedLeft, expectedLength;
    };
    // The third row starts at 100 and would end at 600; with a new end of 300 its length becomes
    // 300 - 100 = 200. The fourth starts at 500, past that end, so its start moves to 300 and
    // nothing is left of its length.
    const Case cases[] = {
        {"fits", 100, 200, 1000, 100, 200},
        {"ends exactly at the new end", 100, 200, 300, 100, 200},
        {"reaches past it: cut at the end", 100, 500, 300, 100, 200},
        {"starts after it: empty at the new end", 500, 100, 300, 300, 0},
    };
    for (const Case& c : cases) {
        // Each row gets a new session of 2000 samples, so all selections in the table fit at first
        // (the furthest ends at 600) and no row inherits a cut from the one before.
        const SessionPtr session = NewSession(2000);
        session->SetTimeSelection(c.left, c.length, app::kCTISync_None, false);
        session->GetMultitrackSequence()->SetDuration(c.newDuration);
        EXPECT_EQ(session->GetSelectionLeft(), c.expectedLeft) << c.what;
        EXPECT_EQ(session->GetSelectionLength(), c.expectedLength) << c.what;
    }
}

// Moves two audio clips in one call and a video clip in another, and compares how many document
// changes each call announces.
TEST(MultitrackDocumentConnections, EachMovedAudioClipAnnouncesTheMixAndAVideoClipDoesNot)
{
    const SessionPtr session = NewSession(48000);
    const auto sequence = session->GetMultitrackSequence();
    const TrackPtr track = AddTrack(session);
    const ClipPtr a = AddClip(session, track, 0, 100), b = AddClip(session, track, 200, 300);
    const auto videoTrack = hbe::VideoClipTrack::Create(hbe::VideoFormat(30, 640, 480), 48000, u"Video");
    ASSERT_TRUE(sequence->InsertVideoClipTrack(videoTrack, 0));
    const auto video = hbe::VideoClip::CreateClip(0, 100, 0, hbe::VideoFormat(30, 640, 480), 48000, nullptr);
    ASSERT_TRUE(sequence->AddVideoClip(video, videoTrack));

    // Builds a move that keeps the clip on the given track. Both ends are shifted by the same
    // offset, so the length stays as it was; shifting only one of them would describe a trim.
    const auto moveBy = [](const boost::intrusive_ptr<hbe::Clip>& clip, const boost::intrusive_ptr<hbe::Track>& on,
                           int64_t offset) {
        boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, on));
        move->newStartTime += offset;
        move->newEndTime += offset;
        return move;
    };
    // Connected after the tracks and clips are in place, so that whatever building the session
    // announces is not counted.
    ChangeCounter changes(session);
    // Clip `a` goes from 0-100 to 1000-1100 and `b` from 200-300 to 1200-1300. The two moves
    // travel in a single call and still give two signals: the count follows the clips moved, not
    // the calls made.
    ASSERT_TRUE(sequence->MoveClips({moveBy(a, track, 1000), moveBy(b, track, 1000)}));
    EXPECT_EQ(changes.count, 2);
    ASSERT_TRUE(sequence->MoveClips({moveBy(video, videoTrack, 500)}));
    EXPECT_EQ(changes.count, 2);
}

// Two clips play the same document and a third plays none. Removing them one at a time shows that
// the reference to the document depends on the clips that play it and not on the number of clips
// left.
TEST(MultitrackDocumentConnections, ASourceDocumentIsReleasedWithItsLastClip)
{
    const SessionPtr session = NewSession(48000);
    app::DocumentManager& manager = app::DocumentManager::Get();
    const auto wave = boost::dynamic_pointer_cast<app::WaveDocument>(
        app::WaveDocument::CreateNew(u"Take", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
    ASSERT_TRUE(wave);
    manager.AddDocuments({wave});
    const auto source = wave->GetWaveAsset()->GetAudioSourceSequence(false);
    const TrackPtr track = AddTrack(session);
    const ClipPtr first = AddClip(session, track, 0, 100, source), second = AddClip(session, track, 200, 300, source);
    // No source is given, so this clip belongs to no document and must not show up in the
    // session's references.
    const ClipPtr offline = AddClip(session, track, 400, 500);
    // The document is listed once although two clips play it.
    EXPECT_EQ(session->GetReferencedDocuments(), app::DocumentReferrer::DocumentList{wave});
    EXPECT_EQ(session->GetClipsForDocument(wave).size(), 2u);

    const auto sequence = session->GetMultitrackSequence();
    sequence->RemoveAudioSourceSequenceClip(first, track);
    EXPECT_TRUE(session->ReferencesDocument(wave)) << "the other clip still plays it";
    EXPECT_EQ(session->GetClipsForDocument(wave), app::MultitrackDocument::ClipList{second});
    // One clip of the document is left at this point, so removing a clip without a source must
    // change nothing for it.
    sequence->RemoveAudioSourceSequenceClip(offline, track);
    EXPECT_TRUE(session->ReferencesDocument(wave));
    sequence->RemoveAudioSourceSequenceClip(second, track);
    EXPECT_FALSE(session->ReferencesOtherDocuments());
    EXPECT_TRUE(session->GetClipsForDocument(wave).empty());
    // The manager is shared by the tests of this process, so the document has to be taken out
    // again.
    manager.RemoveDocument(wave);
}

// Goes through rendered ranges around the needed 2000 to 3000 and checks whether a refresh of the
// clip marks its render as out of date.
TEST(MultitrackDocumentConnections, AChangedClipWhoseRenderNoLongerCoversItIsMarkedForRendering)
{
    const SessionPtr session = NewSession(480000);
    const TrackPtr track = AddTrack(session);
    // 1000 samples from content 2000 at ratio 2: the render must cover source 1000 to 1500, kept
    // on the clip's stretched time line as 2000 to 3000.
    const ClipPtr clip = AddClip(session, track, 0, 1000);
    clip->SetContentInPoint(2000);
    hbe::StretchParameters stretch;
    stretch.stretchMode = hbe::StretchParameters::MODE_RENDERED;
    stretch.stretchRatio = 2.0;
    struct Case {
        const char* what;
        uint32_t mode;
        int64_t renderedStart, renderedEnd;
        bool dirty;
    };
    // Both ends count as covered when they match exactly. The two near misses are off by 2 on the
    // stretched time line, which at ratio 2 is a single source sample: 2002 starts one too late
    // and 2998 ends one too early. The last two rows share the empty range 0 to 0 and differ only
    // in mode, so a missing render matters only when the clip is to be rendered.
    const Case cases[] = {
        {"covered", hbe::StretchParameters::MODE_RENDERED, 0, 6000, false},
        {"covered exactly", hbe::StretchParameters::MODE_RENDERED, 2000, 3000, false},
        {"starts too late", hbe::StretchParameters::MODE_RENDERED, 2002, 6000, true},
        {"ends too early", hbe::StretchParameters::MODE_RENDERED, 0, 2998, true},
        {"nothing rendered yet", hbe::StretchParameters::MODE_RENDERED, 0, 0, true},
        {"stretched in real time", hbe::StretchParameters::MODE_REALTIME, 0, 0, false},
    };
    for (const Case& c : cases) {
        // One parameter object serves all rows; the ratio stays 2.0 and only the mode changes.
        stretch.stretchMode = c.mode;
        clip->SetStretchParameters(stretch);
        clip->SetStretchedAudioSourceSequenceStartTime(c.renderedStart);
        clip->SetStretchedAudioSourceSequenceEndTime(c.renderedEnd);
        // Cleared last, after the setters, so that a mark found below can only have been made by
        // the refresh.
        clip->SetActiveAudioSourceSequenceDirty(false);
        clip->Refresh();
        EXPECT_EQ(clip->IsActiveAudioSourceSequenceDirty(), c.dirty) << c.what;
    }
}

// Activates the session once with the preference on and once with it off. Trying both values rules
// out that the back end simply happened to hold the expected one.
TEST(MultitrackDocumentConnections, ActivationHandsTheBypassedEffectsPreferenceToTheBackEnd)
{
    const SessionPtr session = NewSession();
    app::DocumentManager& manager = app::DocumentManager::Get();
    app::ApplicationSettings& settings = app::ApplicationSettings::Get();
    manager.AddDocuments({session});
    for (const bool process : {true, false}) {
        settings.SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_ProcessBypassedEffectsDuringPlayback,
                                process, nullptr, app::ApplicationSettings::ApplicationSettingsFile);
        // In the second round the session is already the active document. Going through null first
        // makes the next call a real activation, which is when the preference is handed over.
        manager.SetActiveDocument(nullptr);
        manager.SetActiveDocument(session);
        EXPECT_EQ(hbe::perf::GetShouldProcessEffectsWhenBypassed(), process);
    }
    // Takes the key out of the settings again, so that later tests do not find the last value
    // written here.
    settings.RemoveKey(app::kSection_RootPrefsData, app::kPref_Data_ProcessBypassedEffectsDuringPlayback, nullptr,
                       app::ApplicationSettings::ApplicationSettingsFile);
    manager.RemoveDocument(session);
}

} // namespace
