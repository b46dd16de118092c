// What a session does when its tracks come, go, change or are soloed, renamed and reset, the
// automation preferences it hands on, and its metronome.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionTestSupport.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MetronomeTrack.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvplayer/Player.h"
#include "zvundo/Action.h"

namespace {

using namespace sessiontest;
using TrackList = std::vector<boost::intrusive_ptr<hbe::Track>>;
// Follows what a session does when its sequence, tracks or preferences change. The fixture makes a
// session and counts its changed signal, and the tests then act on the sequence or the tracks
// directly, so that the session's own handlers have to react. They check the selection, the
// signals sent, the names passed on to racks and effects, and the ports. The metronome tests build
// on the same fixture and add the metronome track and a record of its on and off signals.
constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;

/// Runs its two steps as an undo entry would.
class StepAction : public zvundo::Action {
public:
    StepAction(std::function<void()> redo, std::function<void()> undo)
        : Action(true, false, u"Step"), redo_(std::move(redo)), undo_(std::move(undo))
    {
    }

protected:
    // Redo and undo each just run the step they were given, so a test can make any change from
    // inside an undo entry.
    void RedoSelf() override { redo_(); }
    void UndoSelf() override { undo_(); }

private:
    std::function<void()> redo_, undo_;
};

// Holds one session, its track group and a count of changed signals. The count includes what the
// setup of a test caused, so tests that need an exact number set it to 0 first or know that
// nothing came before.
class MultitrackTrackEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = NewSession();
        group = session->GetMultitrackSequence()->GetAudioTrackGroup();
        // The connection captures the fixture. Declared as the last member, it is destroyed first
        // and so cut before the count and the session go.
        changes = session->GetMultitrackDocumentChangedSignal().connect([this] { ++changed; });
    }
    // The session is told that it will close while the fixture still holds it. Fixtures built on
    // this one inherit the step.
    void TearDown() override { session->SetDocumentReadyForClose(); }

    TrackList Selected() const { return session->GetTrackSelectionManager()->GetSelection(); }
    // Replaces the whole selection, so an empty list deselects whatever was selected.
    void Select(const TrackList& tracks) { session->GetTrackSelectionManager()->ReplaceSelection(tracks, true); }
    boost::intrusive_ptr<hbe::BusTrack> AddBus()
    {
        auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
        // The index lies far beyond the tracks these tests add, and the insertion is expected to
        // accept it. The check is an EXPECT because the fatal ASSERT form cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(session->GetMultitrackSequence()->InsertBusTrack(bus, 1000, false));
        return bus;
    }
    /// Removed by the back end alone, as an undo would: the session's handler follows.
    void RemoveFromSequence(const TrackPtr& track)
    {
        // The index is read at the moment of removal, since adding or removing other tracks can
        // shift it.
        ASSERT_TRUE(session->GetMultitrackSequence()->RemoveAudioClipTrack(track->GetIndex()));
    }

    SessionPtr session;
    boost::intrusive_ptr<hbe::AudioTrackGroup> group;
    int changed = 0;
    boost::signals2::scoped_connection changes;
};

TEST_F(MultitrackTrackEvents, ARemovedSelectedTrackGivesTheSelectionBackToThePreviousOne)
{
    const TrackPtr a = AddTrack(session), b = AddTrack(session), c = AddTrack(session);
    Select({a});
    // Replacing a with b deselects a, which makes a the track to go back to.
    Select({b});
    RemoveFromSequence(b);
    EXPECT_EQ(Selected(), TrackList{a}) << "a was deselected last";

    // The previous track is the removed one itself: the first visible track is selected.
    Select({c});
    // Deselecting c makes it the last deselected track, and the next line selects it again. When
    // it is then removed, the track to go back to is c itself, which is gone, so the first visible
    // track is taken.
    Select({});
    session->GetTrackSelectionManager()->SelectItem(c, false);
    RemoveFromSequence(c);
    EXPECT_EQ(Selected(), TrackList{group->GetTrackAtVisibleIndex(0)});

    // A removed track that was not the only one selected leaves the selection alone.
    const TrackPtr d = AddTrack(session);
    Select({a, d});
    RemoveFromSequence(d);
    // Both entries stay, even though d has left the sequence: with more than one track selected
    // the handler changes nothing.
    EXPECT_EQ(Selected().size(), 2u);
}

TEST_F(MultitrackTrackEvents, TracksAreConnectedOnceAndTheirClipsAreBound)
{
    const TrackPtr track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"T");
    const ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(0, 100, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr);
    // The clip is added before the track belongs to any session, so the session has to take it
    // over when the track arrives.
    track->AddClip(clip);
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false));
    // The session becomes the filter host of the track's rack when the track is inserted, as for
    // the master track of a new session.
    EXPECT_EQ(track->GetAudioHvCompRack()->GetAudioFilterHost(), session.get());
    // The clip came with its track: the session follows its changes as of one it added.
    session->GetClipSelectionManager()->ReplaceSelection({clip}, true);
    EXPECT_TRUE(session->GetClipSelectionManager()->IsSelected(clip));

    changed = 0;
    track->SetMute(true);
    EXPECT_EQ(changed, 1) << "one connection, one signal";
    // Taken out and put back: connected again, still once.
    const int index = track->GetIndex();
    ASSERT_TRUE(session->GetMultitrackSequence()->RemoveAudioClipTrack(index));
    // This is a real change of the mute state, yet the count stays at 1 because the track is no
    // longer connected.
    track->SetMute(false);
    EXPECT_EQ(changed, 1) << "a removed track is let go";
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertAudioClipTrack(track, index, true));
    // One more signal makes 2. Had the first connection survived next to a new one, the count
    // would be 3.
    track->SetMute(true);
    EXPECT_EQ(changed, 2);
}

// Each mixer change is to be announced once. A solo made while the session is soloing, or any
// change from inside an undo entry in this table, is left unannounced by the handler. The master
// differs on the first point: its solo is announced even while the session is soloing.
TEST_F(MultitrackTrackEvents, MixerChangesAreAnnouncedExceptWhereTheirCauseAnnouncesThem)
{
    const TrackPtr track = AddTrack(session);
    const auto bus = AddBus();
    const auto master = group->GetMasterTrack();
    const auto sequence = session->GetMultitrackSequence();
    // Posts an undo entry whose redo and undo are the same step, so the change reaches the
    // handlers from inside the undoer.
    const auto undone = [&](std::function<void()> step) {
        session->GetUndoer()->PostAction(new StepAction(step, step));
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        int signals;
    };
    // The rows run in order on one session, and most of them flip the current state, so each makes
    // a real change whatever the rows before it left behind. The two output rows depend on each
    // other: the first routes the track to the bus, and the second routes it back to the master.
    const Case cases[] = {
        {"mute", [&] { track->SetMute(!track->IsMuted()); }, 1},
        {"pan", [&] { session->OnTrackPanStateChanged(); }, 1},
        {"volume", [&] { session->OnTrackVolumeStateChanged(); }, 1},
        {"sum to mono", [&] { session->OnTrackSumToMonoStateChanged(); }, 1},
        {"output", [&] { sequence->AssignAudioOutput(track, bus->GetID(), true, true); }, 1},
        {"output in an undo entry", [&] { undone([&] { sequence->AssignAudioOutput(track, master->GetID(), true, true); }); }, 0},
        {"solo", [&] { track->SetSolo(!track->IsSolo()); }, 1},
        {"solo while soloing", [&] {
             // The flag is set only around the change, so the later rows are not silenced by it.
             session->SetTrackSoloing(true);
             track->SetSolo(!track->IsSolo());
             session->SetTrackSoloing(false);
         }, 0},
        {"solo in an undo entry", [&] { undone([&] { track->SetSolo(!track->IsSolo()); }); }, 0},
        {"master solo while soloing", [&] {
             // The same steps as for the track above, but with one signal expected: the flag does
             // not hold back the master.
             session->SetTrackSoloing(true);
             master->SetSolo(!master->IsSolo());
             session->SetTrackSoloing(false);
         }, 1},
        {"master solo in an undo entry", [&] { undone([&] { master->SetSolo(!master->IsSolo()); }); }, 0},
        {"muting flag", [&] { session->SetTrackMuting(true); track->SetMute(!track->IsMuted()); }, 1},
        {"bus mute", [&] { bus->SetMute(!bus->IsMuted()); }, 1},
        {"master mute", [&] { master->SetMute(!master->IsMuted()); }, 1},
        {"metronome mute", [&] { group->GetMetronomeTrack()->SetMute(!group->GetMetronomeTrack()->IsMuted()); }, 0},
        {"metronome solo", [&] { group->GetMetronomeTrack()->SetSolo(!group->GetMetronomeTrack()->IsSolo()); }, 0},
    };
    for (const Case& c : cases) {
        // Counted anew for each row, so signals from one row are not charged to the next.
        changed = 0;
        c.change();
        EXPECT_EQ(changed, c.signals) << c.what;
    }
}

// A new track name has to reach three places: the track's own rack, the racks of its clips, and
// the side chain input of an effect that one of its sends feeds. A clip's rack name is built from
// both names, so the clip Take on the track Voice gives "Clip: Take (Voice)".
TEST_F(MultitrackTrackEvents, ARenameReachesTheRacksAndTheSideChainInputsShowingTheTrack)
{
    const TrackPtr track = AddTrack(session);
    const auto bus = AddBus();
    // Slot 2 of the bus gets a real effect, so there is a side chain input that can show a name.
    ASSERT_TRUE(bus->GetAudioHvCompRack()->SetSlotInfo(2, hbe::AudioHvCompRack::CreateSlotInfo(u"hv.Amplify", {}, true)));
    const auto filter = bus->GetAudioHvCompRack()->GetSlotEffect(2);
    ASSERT_TRUE(filter);
    // The last number is the slot on the bus: the send feeds the effect made above, and that ties
    // the effect to the track's name.
    ASSERT_TRUE(session->GetMultitrackSequence()->AssignAudioSend(track, 4, bus->GetID(), 2));
    const ClipPtr withRack = AddClip(session, track, 0, 100), without = AddClip(session, track, 200, 300);
    withRack->SetName(u"Take");
    // Only this clip gets a rack; the other one shows that a rename leaves clips without one as
    // they are.
    withRack->GetOrCreateAudioHvCompRack();

    track->SetName(u"Voice");
    EXPECT_EQ(filter->GetSideChainTargetBus().GetName(), u"Voice");
    EXPECT_EQ(track->GetAudioHvCompRack()->GetName(), u"Track: Voice");
    EXPECT_EQ(withRack->GetAudioHvCompRack()->GetName(), u"Clip: Take (Voice)");
    EXPECT_FALSE(without->GetAudioHvCompRack()) << "a rename makes no rack";

    // The input already shows the name: it is left as it is (kept apart from a copy set later).
    zvaudiofilterhost::BusDescription shown(u"Voice");
    filter->SetSideChainTargetBus(shown);
    // The send now feeds slot 3, so the effect in slot 2 is no longer tied to the track and keeps
    // "Voice" when the track becomes "Lead".
    session->GetMultitrackSequence()->AssignAudioSend(track, 4, bus->GetID(), 3);
    track->SetName(u"Lead");
    EXPECT_EQ(filter->GetSideChainTargetBus().GetName(), u"Voice") << "the send feeds another slot now";
}

// Port 1 is the only one a reset keeps. Outputs 1, 2 and -1 become 1, -1 and -1, and inputs 1 and
// 3 become 1 and -1. The master is treated differently: it moves from port 5 to port 1 rather than
// to -1.
TEST_F(MultitrackTrackEvents, ResetKeepsPortOneAndPutsTheMasterOnIt)
{
    const TrackPtr first = AddTrack(session), second = AddTrack(session), none = AddTrack(session);
    const auto sequence = session->GetMultitrackSequence();
    sequence->AssignAudioOutputPort(first, 1, true);
    sequence->AssignAudioOutputPort(second, 2, true);
    sequence->AssignAudioOutputPort(none, -1, true);
    first->SetInputPortID(1);
    second->SetInputPortID(3);
    sequence->AssignAudioOutputPort(group->GetMasterTrack(), 5, true);
    session->ResetInputsAndOutputs();
    EXPECT_EQ(first->GetOutputPortID(), 1);
    EXPECT_EQ(second->GetOutputPortID(), -1);
    EXPECT_EQ(none->GetOutputPortID(), -1);
    EXPECT_EQ(first->GetInputPortID(), 1);
    EXPECT_EQ(second->GetInputPortID(), -1);
    EXPECT_EQ(group->GetMasterTrack()->GetOutputPortID(), 1);
}

TEST(MultitrackAutomationSettings, TheBackEndGetsThePreferencesOrTheirDefaults)
{
    app::ApplicationSettings& settings = app::ApplicationSettings::Get();
    // With the keys removed the session has nothing stored to read and must hand on the defaults.
    for (const auto* key : {&app::kPref_Multitrack_AutomatchTime, &app::kPref_Multitrack_LinearEditPointThinning,
                            &app::kPref_Multitrack_MinimumTimeIntervalThinning, &app::kPref_Multitrack_MinimumTime})
        settings.RemoveKey(app::kSection_RootPrefsMultitrack, *key, nullptr, kFile);
    // These settings are static in the back end and could already hold the defaults from an
    // earlier session. Each is set to something else first, so 7 becoming 1 and 99 becoming 30
    // proves that making the session wrote them.
    hbe::AudioComponent::SetAutomatchTime(7.0f);
    hbe::AudioComponent::SetLinearPointThinning(false);
    hbe::AudioComponent::SetMinimumTimeIntervalThinning(false);
    hbe::AudioComponent::SetMinimumTimeInterval(99);
    const SessionPtr session = NewSession();
    EXPECT_EQ(hbe::AudioComponent::GetAutomatchTime(), 1.0f);
    EXPECT_TRUE(hbe::AudioComponent::GetLinearPointThinning());
    EXPECT_TRUE(hbe::AudioComponent::GetMinimumTimeIntervalThinning());
    EXPECT_EQ(hbe::AudioComponent::GetMinimumTimeInterval(), 30u);

    // No new session is made here: the value must reach the back end while the session is open.
    settings.SetValue<unsigned>(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_MinimumTime, 45u, nullptr, kFile);
    EXPECT_EQ(hbe::AudioComponent::GetMinimumTimeInterval(), 45u) << "through the section's signal";
    // Removed again so that the 45 does not stay behind for later tests.
    settings.RemoveKey(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_MinimumTime, nullptr, kFile);
    session->SetDocumentReadyForClose();
}

/// A player whose restarts are counted.
class RestartCountingPlayer : public zvplayer::Player {
public:
    // Both overrides count and then call the base class, so the player still stops and restarts as
    // it normally would.
    bool StopForRestart(bool flag) override
    {
        ++stops;
        return Player::StopForRestart(flag);
    }
    void Restart() override
    {
        ++restarts;
        Player::Restart();
    }
    int stops = 0, restarts = 0;
};

// Adds the metronome track and the list of on and off signals to the track fixture. The connection
// is declared after the list it writes to, so it is cut before the list is destroyed.
class MultitrackMetronome : public MultitrackTrackEvents {
protected:
    void SetUp() override
    {
        // The base setup has to run first, because the track group used on the next line is made
        // there.
        MultitrackTrackEvents::SetUp();
        metronome = group->GetMetronomeTrack();
        enabled = session->GetMetronomeEnabledStateChangedSignal().connect([this](bool on) { heard.push_back(on); });
    }
    boost::intrusive_ptr<hbe::MetronomeTrack> metronome;
    std::vector<bool> heard;
    boost::signals2::scoped_connection enabled;
};

// The second argument of the setter decides whether the session is marked as changed; the signals
// are sent either way. Setting the state it already has does nothing: three calls here give two
// entries in the list, on and then off.
TEST_F(MultitrackMetronome, SwitchingSignalsOnlyAChangeAndShowsTheTrackWithTheClicks)
{
    ASSERT_TRUE(metronome);
    ASSERT_FALSE(session->GetMetronomeEnabled());
    session->SetMetronomeEnabled(true, false);
    EXPECT_TRUE(session->GetMetronomeEnabled());
    EXPECT_TRUE(metronome->GetVisible());
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any)) << "not asked to mark it";
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(changed, 1);
    session->SetMetronomeEnabled(true, true);
    EXPECT_EQ(heard.size(), 1u) << "already on";
    EXPECT_EQ(changed, 1);

    // Soloed while still visible, so that switching off has a solo to clear.
    metronome->SetSolo(true);
    session->SetMetronomeEnabled(false, true);
    EXPECT_FALSE(metronome->GetVisible());
    EXPECT_FALSE(metronome->IsSolo()) << "a hidden metronome is not left soloed";
    EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

// Switching off hides the metronome track, so if it was the only selected one the selection has to
// move. It goes to the track before it, or to the one after it when the metronome is at index 0.
TEST_F(MultitrackMetronome, SwitchingOffMovesTheSelectionToANeighbour)
{
    ASSERT_EQ(metronome->GetIndex(), 0);
    // Inserted at index 1, directly after the metronome, which makes it the only possible
    // neighbour on that side.
    const TrackPtr next = AddTrack(session, 1);
    session->SetMetronomeEnabled(true, false);
    Select({metronome});
    session->SetMetronomeEnabled(false, false);
    EXPECT_EQ(Selected(), TrackList{next}) << "at index 0: the track at index 1";

    AddTrack(session, 2);
    // With the metronome at index 2 there is a track before it, so index 1 is expected this time.
    ASSERT_TRUE(session->GetMultitrackSequence()->MoveAudioTrack(metronome, 2));
    ASSERT_EQ(metronome->GetIndex(), 2);
    session->SetMetronomeEnabled(true, false);
    Select({metronome});
    session->SetMetronomeEnabled(false, false);
    EXPECT_EQ(Selected(), TrackList{group->GetTrackAtIndex(1)}) << "the track before it";

    // With more selected the selection stays.
    session->SetMetronomeEnabled(true, false);
    Select({metronome, next});
    session->SetMetronomeEnabled(false, false);
    EXPECT_EQ(Selected().size(), 2u);
}

TEST_F(MultitrackMetronome, PatternAndSoundAreStoredAndAPlayingPlayerRestarts)
{
    const std::vector<hbe::MetronomeBeatType> pattern = {hbe::kMetronomeBeatType_Accent, hbe::kMetronomeBeatType_Normal,
                                                         hbe::kMetronomeBeatType_Normal};
    // Passed with false, as is the sound below, so the session must still be unmarked when that is
    // checked.
    session->SetMetronomePattern(pattern, false);
    EXPECT_EQ(session->GetMetronomePattern(), pattern);
    std::vector<hbe::MetronomeSoundType> sounds;
    boost::signals2::scoped_connection heardSound =
        session->GetMetronomeSoundTypeChangedSignal().connect([&](hbe::MetronomeSoundType type) { sounds.push_back(type); });
    session->SetMetronomeSoundType(hbe::kMetronomeSoundType_Cowbell, false);
    EXPECT_EQ(session->GetMetronomeSoundType(), hbe::kMetronomeSoundType_Cowbell);
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));

    // The player is reached through the transport and the active document, so the session is made
    // active and the player handed over before the sound is changed again.
    app::DocumentManager::Get().AddDocuments({session});
    app::DocumentManager::Get().SetActiveDocument(session);
    boost::intrusive_ptr<RestartCountingPlayer> player(new RestartCountingPlayer);
    app::Transport::Get().SetPlayer(player, nullptr);
    session->SetMetronomeSoundType(hbe::kMetronomeSoundType_Click, false);
    EXPECT_EQ(player->restarts, 0) << "a stopped player stays stopped";
    EXPECT_FALSE(player->IsPlaying());
    // The state is set directly, so no real playback is needed for the session to see a playing
    // player.
    player->SetState(zvplayer::Player::kState_Playing);
    session->SetMetronomeSoundType(hbe::kMetronomeSoundType_Tick, true);
    // Exactly one stop and one restart over the whole test, so the change made while the player
    // stood still caused neither.
    EXPECT_EQ(player->stops, 1);
    EXPECT_EQ(player->restarts, 1);
    EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any));
    // Every change of sound is announced, whether or not a player is running and whether or not
    // the session is marked.
    EXPECT_EQ(sounds, (std::vector<hbe::MetronomeSoundType>{hbe::kMetronomeSoundType_Cowbell,
                                                              hbe::kMetronomeSoundType_Click,
                                                              hbe::kMetronomeSoundType_Tick}));
    // The transport and the document manager outlive the test, so the player and the session are
    // taken out of them again.
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    app::DocumentManager::Get().RemoveDocument(session);
}

TEST(MultitrackMetronomeMissing, ASessionWithoutAMetronomeIgnoresTheSetters)
{
    zvcore::threads::RegisterMainThread();
    // Every sequence has a metronome: only a session that could not be made has none.
    const auto session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(SessionPath(u"None.hvsx")), 0,
                                                            {}, false);
    ASSERT_FALSE(session->GetMultitrackSequence());
    int signals = 0;
    boost::signals2::scoped_connection heard =
        session->GetMetronomeEnabledStateChangedSignal().connect([&](bool) { ++signals; });
    // All three setters are called with true, so the session would be marked as changed if one of
    // them did more than return.
    session->SetMetronomeEnabled(true, true);
    session->SetMetronomePattern({hbe::kMetronomeBeatType_Accent}, true);
    session->SetMetronomeSoundType(hbe::kMetronomeSoundType_Tick, true);
    // Without a metronome the getters answer with off, an empty pattern and the sound type of
    // value 0.
    EXPECT_FALSE(session->GetMetronomeEnabled());
    EXPECT_TRUE(session->GetMetronomePattern().empty());
    EXPECT_EQ(session->GetMetronomeSoundType(), hbe::MetronomeSoundType(0));
    EXPECT_EQ(signals, 0);
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));
    session->SetDocumentReadyForClose();
}

} // namespace
