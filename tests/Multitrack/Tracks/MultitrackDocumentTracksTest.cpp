// Clip tracks and buses of a session: their names, where a new one goes, inserting and removing
// them as undo entries with the selection kept sensible, the neighbours of a track, and the
// tracks a new session starts with.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "MultitrackDocumentTestAccess.h"
#include "Multitrack/Tracks/private/MultitrackDocumentTrackSupport.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/ClipMove.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"
#include "zvaudiodsp/WhiteNoise.h"

namespace {

using namespace sessiontest;
using TrackList = std::vector<boost::intrusive_ptr<hbe::Track>>;
// The one store that SetRandomColours writes to and TearDown removes from, so the key taken away
// is the key that was set.
constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;

// Gives each test its own session with the random colour preference switched on. Tests put tracks
// in place with Put, which goes to the sequence directly, and drive the document's own operations
// through Inserted, Select and the session's methods.
class MultitrackDocumentTracks : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetRandomColours(true);
        session = NewSession();
        group = session->GetMultitrackSequence()->GetAudioTrackGroup();
    }
    // The preference lives in the application settings and would outlast the test, so the key is
    // removed rather than set to false, which leaves later tests with it unset. Closing must
    // tolerate a second call, because one test has already closed the session by the time this
    // runs.
    void TearDown() override
    {
        session->SetDocumentReadyForClose();
        app::ApplicationSettings::Get().RemoveKey(app::kSection_RootPrefsAppearance,
                                                  app::kPref_Appearance_RandomizeTrackColor, nullptr, kFile);
    }

    static void SetRandomColours(bool on)
    {
        app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsAppearance,
                                                       app::kPref_Appearance_RandomizeTrackColor, on, nullptr, kFile);
    }
    /// A track of the given kind and name put at the index (past the end: above the master).
    template <typename Kind>
    boost::intrusive_ptr<Kind> Put(const std::u16string& name, int index = 1000)
    {
        // Tracks made here are stereo at 48000, so a test that needs another channel count has to
        // insert through the session.
        const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
        // Only BusTrack takes the first branch. With another Kind the function makes an
        // AudioClipTrack. The choice has to be made at compile time because the two branches
        // return different pointer types.
        if constexpr (std::is_same_v<Kind, hbe::BusTrack>) {
            auto bus = hbe::BusTrack::Create(format, name);
            EXPECT_TRUE(session->GetMultitrackSequence()->InsertBusTrack(bus, index, false));
            return bus;
        } else {
            auto track = hbe::AudioClipTrack::Create(format, name);
            // Goes to the sequence and not through the document's insert methods, so the test
            // decides name and place. With the default index, tracks put one after another keep
            // that order, with the master after them.
            EXPECT_TRUE(session->GetMultitrackSequence()->InsertAudioClipTrack(track, index, false));
            return track;
        }
    }
    /// The name of the track an insertion made (selected after it).
    std::u16string Inserted(bool bus = false)
    {
        // The place depends on the selection, and an insertion selects what it made, so repeated
        // calls stack the new tracks one below the other.
        const int at = session->GetTrackInsertionPosition();
        if (bus)
            return session->InsertBusTrack(at, zvmediatypes::CreateStereoChannelLayout())->GetName();
        session->InsertAudioClipTrack(at, zvmediatypes::CreateStereoChannelLayout());
        // The clip track's name can only be read back through the selection. The placeholder makes
        // a comparison fail with a readable value where a null selection would crash the test.
        return session->GetSelectedTrack() ? session->GetSelectedTrack()->GetName() : u"(none)";
    }
    TrackList Selected() const { return session->GetTrackSelectionManager()->GetSelection(); }
    // The order of the list matters: the document acts on the last track in it, which need not be
    // the lowest one in the session.
    void Select(const TrackList& tracks) { session->GetTrackSelectionManager()->ReplaceSelection(tracks, true); }
    // Counts the entries that are done. One that was undone but is still kept for redo is passed
    // over, so the count drops after an Undo.
    int Entries() const
    {
        int count = 0;
        for (auto entry = session->GetUndoer()->begin(); entry != session->GetUndoer()->end(); ++entry)
            count += (*entry)->IsDone() ? 1 : 0;
        return count;
    }

    SessionPtr session;
    // Held separately from the session, so a test can still look at the tracks after the document
    // has been closed.
    boost::intrusive_ptr<hbe::AudioTrackGroup> group;
};

TEST_F(MultitrackDocumentTracks, ClipTracksAreNumberedOnwardsPastEveryNameTakenOrGiven)
{
    EXPECT_EQ(Inserted(), u"Track 1") << "a new session";
    // Leaves 2 and 3 taken but 4 free, as "track 4" differs in its first letter. The next
    // insertion therefore passes 2 and 3 and gives Track 4.
    for (const char16_t* name : {u"Track 2", u"Track 3", u"track 4"})
        Put<hbe::AudioClipTrack>(name);
    EXPECT_EQ(Inserted(), u"Track 4") << "names compare with their case";
    const auto fourth = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(session->GetSelectedTrack());
    // With the track gone the name Track 4 is free again, yet the next one is Track 5. The
    // numbering goes on from the last number given and does not look for gaps.
    session->RemoveAudioClipTrack(fourth);
    EXPECT_EQ(Inserted(), u"Track 5") << "a number once given is not given again";
}

TEST_F(MultitrackDocumentTracks, BusesTakeTheNextFreeLetterThenDoubleIt)
{
    // Clip tracks and buses share one set of names. A is free, B is taken by this clip track, so
    // the second bus becomes C.
    Put<hbe::AudioClipTrack>(u"Bus B");
    EXPECT_EQ(Inserted(true), u"Bus A");
    EXPECT_EQ(Inserted(true), u"Bus C") << "a clip track's name blocks a bus's";
    // These buses bypass the session's naming, so its letter index still stands just after C, the
    // last letter it gave. The search from D finds all 26 letters taken, comes round to D and
    // doubles it to DD; EE follows.
    for (char16_t letter = u'D'; letter <= u'Z'; ++letter)
        Put<hbe::BusTrack>(std::u16string(u"Bus ") + letter);
    // Every single letter is taken: the letter index wraps past Z and the names double.
    EXPECT_EQ(Inserted(true), u"Bus DD") << "the round of doubled letters starts where the index stands";
    EXPECT_EQ(Inserted(true), u"Bus EE");
}

TEST_F(MultitrackDocumentTracks, BusesAfterAllTwentySixLettersStartAtDoubleAFromAFreshIndex)
{
    // No bus has been named by the session here, so its index still stands at A when the letters
    // run out, and the doubled round starts at AA instead of DD.
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter)
        Put<hbe::BusTrack>(std::u16string(u"Bus ") + letter);
    EXPECT_EQ(Inserted(true), u"Bus AA");
}

TEST_F(MultitrackDocumentTracks, ANewTrackGoesBelowTheLastSelectedVisibleTrackAndNeverBelowTheMaster)
{
    // Hidden is put directly between First and Last, which is what makes the expected place below
    // First two indices on and not one.
    const auto first = Put<hbe::AudioClipTrack>(u"First"), hidden = Put<hbe::AudioClipTrack>(u"Hidden");
    const auto last = Put<hbe::AudioClipTrack>(u"Last");
    hidden->SetVisible(false);
    const auto video = hbe::VideoClipTrack::Create(hbe::VideoFormat(30, 640, 480), 48000, u"Video");
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertVideoClipTrack(video, 0));
    // Read after the insertions above, because each track put in before the master moves its
    // index.
    const int master = group->GetMasterTrack()->GetIndex();
    struct Case {
        const char* what;
        TrackList selection;
        int position;
    };
    // The selections are ordered. In "a track" First comes last and decides: its next visible
    // neighbour is Last, and the new track takes that index, First's plus 2, past the hidden one.
    // In "the last clip track" the next visible track is the master, so the new track takes the
    // master's index and pushes it down.
    const Case cases[] = {
        {"nothing selected", {}, master},
        {"the master", {group->GetMasterTrack()}, master},
        {"a track", {last, first}, first->GetIndex() + 2},
        {"the last clip track", {first, last}, master},
        {"a video track last", {first, video}, 0},
        // A hidden track has no visible index: the first visible track's place.
        {"a hidden track", {hidden}, group->VisibleIndexToRealIndex(0)},
    };
    // Nothing is inserted in the loop, so the indices worked out for the table hold for all its
    // cases.
    for (const Case& c : cases) {
        Select(c.selection);
        EXPECT_EQ(session->GetTrackInsertionPosition(), c.position) << c.what;
    }

    // Without an asset there is no group.
    const auto opened = app::MultitrackDocument::Create(new app::AssetSpecifier(u"/no/such/session.hvsx"));
    // The position is checked only if the document came without a sequence; -1 then says there is
    // no place for a track. The document is closed in both cases.
    if (!opened->GetMultitrackSequence())
        EXPECT_EQ(opened->GetTrackInsertionPosition(), -1);
    opened->SetDocumentReadyForClose();
}

TEST_F(MultitrackDocumentTracks, InsertionsAndRemovalsUndoWithTheSelectionsAroundThem)
{
    const auto first = Put<hbe::AudioClipTrack>(u"First");
    Select({first});
    // Taken after the setup, so the later comparison counts just what the insertion adds.
    const int entries = Entries();
    session->InsertAudioClipTrack(session->GetTrackInsertionPosition(), zvmediatypes::CreateMonoChannelLayout());
    // Keeps a reference to the track, so it can still be asked for its index after Undo has taken
    // it out. An index of -1 means it is in no group.
    const auto added = session->GetSelectedTrack();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetIndex(), first->GetIndex() + 1);
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(added->GetAudioFormat().GetChannelCount(), 1);
    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_EQ(added->GetIndex(), -1);
    // The entry also carries the selection from before the insertion, so undoing gives back First
    // and not an empty selection.
    EXPECT_EQ(Selected(), TrackList{first});
    ASSERT_TRUE(session->GetUndoer()->Redo());
    EXPECT_EQ(Selected(), TrackList{added}) << "redo brings the new track back selected";

    session->RemoveAudioClipTrack(boost::dynamic_pointer_cast<hbe::AudioClipTrack>(added));
    EXPECT_EQ(added->GetIndex(), -1);
    EXPECT_EQ(Selected().size(), 1u) << "a track stays selected";
    // Undoing the removal brings back the same track object, selected as it was before it was
    // removed.
    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_GE(added->GetIndex(), 0);
    EXPECT_EQ(Selected(), TrackList{added});

    const auto bus = session->InsertBusTrack(1, zvmediatypes::CreateStereoChannelLayout());
    EXPECT_EQ(bus->GetIndex(), 1);
    EXPECT_EQ(Selected(), TrackList{bus});
    session->RemoveBusTrack(bus);
    EXPECT_EQ(bus->GetIndex(), -1);
    // The master is a bus too and so can be passed here, but the call leaves it in place.
    session->RemoveBusTrack(group->GetMasterTrack());
    EXPECT_GE(group->GetMasterTrack()->GetIndex(), 0) << "the master stays";
}

TEST_F(MultitrackDocumentTracks, WithoutAHistoryNothingIsInsertedOrSelected)
{
    // Both values must be read before closing, since they are what the insertions are compared
    // with.
    const TrackList before = Selected();
    const int tracks = group->GetNumTracks();
    // Closing drops the undoer, and without one the insert methods change neither the tracks nor
    // the selection.
    session->SetDocumentReadyForClose();
    ASSERT_FALSE(session->GetUndoer());
    session->InsertAudioClipTrack(0, zvmediatypes::CreateStereoChannelLayout());
    // A bus object is still returned, so a caller can't tell from the pointer that the insertion
    // did not happen; the index of -1 shows it.
    const auto bus = session->InsertBusTrack(0, zvmediatypes::CreateStereoChannelLayout());
    EXPECT_EQ(bus->GetIndex(), -1);
    EXPECT_EQ(group->GetNumTracks(), tracks);
    EXPECT_EQ(Selected(), before);
}

TEST_F(MultitrackDocumentTracks, RemovingTheSelectedTracksTakesOnlyTheLastAndSelectsItsNeighbour)
{
    const auto a = Put<hbe::AudioClipTrack>(u"A"), b = Put<hbe::AudioClipTrack>(u"B"), c = Put<hbe::AudioClipTrack>(u"C");
    const auto bus = Put<hbe::BusTrack>(u"Bus");
    // The order is A, B, C, Bus, master. B is selected last but lies in the middle, so this tells
    // the last selected track apart from the lowest one.
    Select({a, c, b});
    session->RemoveSelectedTracks();
    EXPECT_EQ(b->GetIndex(), -1) << "the last selected";
    EXPECT_GE(a->GetIndex(), 0);
    EXPECT_GE(c->GetIndex(), 0);
    EXPECT_EQ(Selected(), TrackList{c}) << "the track that followed";

    // C is selected by now and Bus is the next track. With Bus hidden the search turns upwards and
    // finds A, because B is already gone.
    bus->SetVisible(false);
    session->RemoveSelectedTracks();
    EXPECT_EQ(c->GetIndex(), -1);
    EXPECT_EQ(Selected(), TrackList{a}) << "the hidden track that followed gives way to the one before";

    bus->SetVisible(true);
    // Shown again, Bus is followed by the master, which counts as a neighbour to select although
    // it can't be removed itself.
    Select({bus});
    session->RemoveSelectedTracks();
    EXPECT_EQ(bus->GetIndex(), -1);
    EXPECT_EQ(Selected(), TrackList{group->GetMasterTrack()});

    // The master removes nothing; the metronome at index 0 is hidden, so the first visible track
    // is selected.
    const int tracks = group->GetNumTracks();
    session->RemoveSelectedTracks();
    EXPECT_EQ(group->GetNumTracks(), tracks);
    EXPECT_EQ(Selected(), TrackList{a});
    group->GetMetronomeTrack()->SetVisible(true);
    // The last call moved the selection to A, so the master has to be selected again to repeat the
    // case with the metronome showing.
    Select({group->GetMasterTrack()});
    session->RemoveSelectedTracks();
    EXPECT_EQ(Selected(), TrackList{group->GetMetronomeTrack()}) << "index 0 when visible";
}

TEST_F(MultitrackDocumentTracks, RemovingAllTracksLeavesBusesAndTheMasterOneEntryPerTrack)
{
    const auto a = Put<hbe::AudioClipTrack>(u"A");
    const auto bus = Put<hbe::BusTrack>(u"Bus");
    const auto b = Put<hbe::AudioClipTrack>(u"B");
    const int entries = Entries();
    // The clip tracks are A and B with a bus between them, so two entries are expected and the bus
    // stays.
    session->RemoveAllTracks();
    EXPECT_EQ(group->GetNumAudioClipTracks(), 0);
    EXPECT_GE(bus->GetIndex(), 0);
    EXPECT_GE(group->GetMasterTrack()->GetIndex(), 0);
    EXPECT_EQ(Entries(), entries + 2);
    ASSERT_TRUE(session->GetUndoer()->Undo());
    // The tracks are removed from the top down, A and then B. One Undo therefore brings back B
    // alone, and a second would be needed for A.
    EXPECT_GE(b->GetIndex(), 0);
    EXPECT_EQ(a->GetIndex(), -1);
}

TEST_F(MultitrackDocumentTracks, NeighboursAndZOrdersOfTracks)
{
    const auto a = Put<hbe::AudioClipTrack>(u"A");
    const auto bus = Put<hbe::BusTrack>(u"Bus");
    const auto hidden = Put<hbe::AudioClipTrack>(u"Hidden"), b = Put<hbe::AudioClipTrack>(u"B");
    hidden->SetVisible(false);
    // The order is A, Bus, Hidden, B, master, so the way from A to B crosses both kinds of track
    // that are to be skipped.
    EXPECT_EQ(session->GetNextAudioClipTrack(a), b) << "past the bus and the hidden track";
    EXPECT_EQ(session->GetNextAudioClipTrack(bus), b);
    EXPECT_FALSE(session->GetNextAudioClipTrack(b)) << "the last clip track";
    EXPECT_FALSE(session->GetNextAudioClipTrack(group->GetMasterTrack()));
    EXPECT_FALSE(session->GetNextAudioClipTrack(nullptr));
    const auto video = hbe::VideoClipTrack::Create(hbe::VideoFormat(30, 640, 480), 48000, u"Video");
    // This video track is never inserted. Asked from a video track, the search starts at the top
    // and gives the first clip track.
    EXPECT_EQ(session->GetNextAudioClipTrack(video), session->GetFirstAudioClipTrack());
    EXPECT_EQ(session->GetFirstAudioClipTrack(), a);
    EXPECT_EQ(session->GetLastAudioClipTrack(), b);

    EXPECT_EQ(session->GetTrackMaxZOrder(bus), 0);
    EXPECT_EQ(session->GetTrackMaxZOrder(a), 0) << "no clips";
    // The higher value is set on the first clip, so the answer of 3 shows a true maximum and not
    // the value of the last clip.
    AddClip(session, a, 0, 100)->SetZOrder(3);
    AddClip(session, a, 200, 300)->SetZOrder(1);
    EXPECT_EQ(session->GetTrackMaxZOrder(a), 3);
    // The maximum starts from 0, so a track whose only clip is at -4 answers 0, the same as a
    // track without clips.
    AddClip(session, b, 0, 100)->SetZOrder(-4);
    EXPECT_EQ(session->GetTrackMaxZOrder(b), 0) << "never below 0";

    // GetSelectedTrack answers only for a selection of exactly one track; callers must expect null
    // when several are selected.
    Select({a, b});
    EXPECT_FALSE(session->GetSelectedTrack()) << "two selected";
    Select({bus});
    EXPECT_EQ(session->GetSelectedTrack(), bus);
}

TEST_F(MultitrackDocumentTracks, EveryClipTrackButTheFirstGetsARandomColourWhenThePreferenceAsks)
{
    // A fixed seed makes the run repeatable, so the comparisons with the default hue don't depend
    // on chance.
    dsp::WhiteNoise::Seed(7);
    Inserted();
    // The preference is on, yet the first clip track keeps the default hue. The loop below adds
    // tracks two to six, which must each get a hue from 0 up to but not including 360.
    EXPECT_EQ(session->GetSelectedTrack()->GetHue(), hbe::Track::kDefaultHue) << "the session's first clip track";
    for (int i = 0; i < 5; ++i) {
        Inserted();
        const double hue = session->GetSelectedTrack()->GetHue();
        EXPECT_GE(hue, 0.0);
        EXPECT_LT(hue, 360.0);
        EXPECT_NE(hue, hbe::Track::kDefaultHue);
    }
    // Buses keep the default hue even with the preference on.
    EXPECT_EQ(session->InsertBusTrack(0, zvmediatypes::CreateStereoChannelLayout())->GetHue(), hbe::Track::kDefaultHue);
    // The preference is read at each insertion, so switching it off takes effect in a session that
    // is already open.
    SetRandomColours(false);
    Inserted();
    EXPECT_EQ(session->GetSelectedTrack()->GetHue(), hbe::Track::kDefaultHue);
}

TEST_F(MultitrackDocumentTracks, ANewTrackTakesTheHeightAndAutomationOfTheSelectedTrack)
{
    const auto a = Put<hbe::AudioClipTrack>(u"A");
    a->SetHeight(333);
    a->SetAutomationVisibilityState(true);
    Select({a});
    Inserted();
    EXPECT_EQ(session->GetSelectedTrack()->GetHeight(), 333);
    EXPECT_TRUE(session->GetSelectedTrack()->GetAutomationVisibilityState());
    // The track just inserted is selected and has copied 333 and the visible automation, so the
    // selection must be emptied to see the defaults.
    Select({});
    Inserted();
    EXPECT_EQ(session->GetSelectedTrack()->GetHeight(), hbe::Track::GetDefaultTrackHeight());
    EXPECT_FALSE(session->GetSelectedTrack()->GetAutomationVisibilityState());
}

TEST_F(MultitrackDocumentTracks, DuplicatesTakeTheFirstFreeNumberedNameBelowTheOriginal)
{
    const auto one = Put<hbe::AudioClipTrack>(u"Track 1");
    // Takes the first candidate for a copy of Track 1, so the copies become Track 1 2 and then
    // Track 1 3. The "bus a 1" below differs in case and does not block Bus A 1.
    Put<hbe::AudioClipTrack>(u"Track 1 1");
    AddClip(session, one, 0, 100);
    const auto bus = Put<hbe::BusTrack>(u"Bus A");
    Put<hbe::AudioClipTrack>(u"bus a 1");
    struct Case {
        boost::intrusive_ptr<hbe::Track> original;
        std::u16string name;
    };
    // The order matters: the second case gets number 3 because the first has already used 2.
    for (const Case& c : {Case{one, u"Track 1 2"}, Case{one, u"Track 1 3"}, Case{bus, u"Bus A 1"}}) {
        Select({c.original});
        const int entries = Entries();
        session->DuplicateSelectedTrack();
        ASSERT_EQ(Entries(), entries + 1);
        // A copy goes directly below its original, so the second copy of Track 1 pushes the first
        // one down.
        const auto copy = group->GetTrackAtIndex(c.original->GetIndex() + 1);
        EXPECT_EQ(copy->GetName(), c.name) << "names compare with their case";
        EXPECT_NE(copy->GetID(), c.original->GetID());
    }
    // The track below the original is now the second copy, Track 1 3.
    const auto copy = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(group->GetTrackAtIndex(one->GetIndex() + 1));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Count(), 1u) << "the clips come along";
    // The clips are copied and not shared, so a change to a clip of the copy leaves the original's
    // clip alone.
    EXPECT_NE(*copy->ClipBegin(), *one->ClipBegin());
    // The first Undo takes back Bus A 1, the latest copy, and the second takes back Track 1 3, the
    // track held in copy.
    ASSERT_TRUE(session->GetUndoer()->Undo());
    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_EQ(copy->GetIndex(), -1);

    // Nothing to copy: the master, a video track, an empty selection.
    const auto video = hbe::VideoClipTrack::Create(hbe::VideoFormat(30, 640, 480), 48000, u"Video");
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertVideoClipTrack(video, 0));
    // Counted after the video track went in, so both numbers must stay exactly the same through
    // the three attempts.
    const int tracks = group->GetNumTracks(), entries = Entries();
    for (const TrackList& selection : {TrackList{group->GetMasterTrack()}, TrackList{video}, TrackList{}}) {
        Select(selection);
        session->DuplicateSelectedTrack();
    }
    EXPECT_EQ(group->GetNumTracks(), tracks);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(MultitrackDocumentTracks, EveryNumberedNameTakenEndsAtTheLastNumber)
{
    const auto base = Put<hbe::BusTrack>(u"B");
    // Clip tracks block the numbered names of a bus as well, so B 1 to B 1001 are all taken for
    // the copy.
    for (int n = 1; n <= 1001; ++n)
        Put<hbe::AudioClipTrack>(u"B " + zvcore::UTF8to16(std::to_string(n)));
    Select({base});
    session->DuplicateSelectedTrack();
    // The search for a free number ends at 1001 and uses that name although a track already has
    // it. Names are therefore not a unique key for tracks.
    EXPECT_EQ(group->GetTrackAtIndex(base->GetIndex() + 1)->GetName(), u"B 1001");
}

TEST_F(MultitrackDocumentTracks, AHueChangeIsOneUndoEntry)
{
    const auto track = Put<hbe::AudioClipTrack>(u"A");
    const double before = track->GetHue();
    session->ChangeTrackHue(track, 123.5);
    EXPECT_EQ(track->GetHue(), 123.5);
    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_EQ(track->GetHue(), before);
    const int entries = Entries();
    // A null track is ignored and leaves no entry behind.
    session->ChangeTrackHue(nullptr, 10.0);
    EXPECT_EQ(Entries(), entries);
}

TEST_F(MultitrackDocumentTracks, TargetAndClipTracksSkipBusesAndTheMaster)
{
    const auto a = Put<hbe::AudioClipTrack>(u"A");
    const auto bus = Put<hbe::BusTrack>(u"Bus");
    const auto b = Put<hbe::AudioClipTrack>(u"B");
    const auto last = Put<hbe::BusTrack>(u"Last");
    // The order is A, Bus, B, Last, master. Unlike GetNextAudioClipTrack, the search includes the
    // track it is given, so A answers itself; from Bus it goes down to B, and from Last it finds
    // nothing.
    EXPECT_EQ(session->FindTargetAudioClipTrack(a), a);
    EXPECT_EQ(session->FindTargetAudioClipTrack(bus), b);
    EXPECT_FALSE(session->FindTargetAudioClipTrack(last)) << "after the last clip track";
    EXPECT_FALSE(session->FindTargetAudioClipTrack(group->GetMasterTrack()));
    EXPECT_FALSE(session->FindTargetAudioClipTrack(nullptr));

    using Access = app::MultitrackDocumentTestAccess;
    EXPECT_EQ(Access::ClipTracks(*session, true), (TrackList{a, b})) << "no video track yet; cleared first";
    const auto video = hbe::VideoClipTrack::Create(hbe::VideoFormat(30, 640, 480), 48000, u"Video");
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertVideoClipTrack(video, 0));
    // The flag asks for the video track too, and it comes before the audio clip tracks.
    EXPECT_EQ(Access::ClipTracks(*session, true), (TrackList{video, a, b}));
    EXPECT_EQ(Access::ClipTracks(*session, false), (TrackList{a, b}));
}

TEST_F(MultitrackDocumentTracks, TheSessionGrowsWithHeadroomOnlyWhenClipsPassItsEnd)
{
    const auto sequence = session->GetMultitrackSequence();
    const auto track = Put<hbe::AudioClipTrack>(u"A");
    const auto clip = AddClip(session, track, 0, 48000);
    // Builds a planned move with just its end time set. The clip itself stays where it is, as the
    // duration check goes by the planned ends.
    const auto Moved = [&](int64_t end) {
        boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, track));
        move->newEndTime = end;
        return move;
    };
    sequence->SetDuration(5 * 48000);
    // A clip that ends exactly at the session's end does not make it grow: 5 s against 5 s leaves
    // the duration as it was.
    EXPECT_FALSE(session->CheckSessionDuration(sequence, {Moved(5 * 48000), Moved(48000)}));
    EXPECT_EQ(sequence->GetDuration(), 5 * 48000);
    // One move past the end is enough, wherever it stands in the list. The clip ends at 10 s and
    // the session becomes 40 s long, which leaves 30 s after the clip.
    EXPECT_TRUE(session->CheckSessionDuration(sequence, {Moved(48000), Moved(10 * 48000)}));
    EXPECT_EQ(sequence->GetDuration(), 40 * 48000);
    // With no sequence there is nothing to grow, so the answer is false even for an end at 100 s.
    EXPECT_FALSE(session->CheckSessionDuration(nullptr, {Moved(100 * 48000)}));
}

TEST_F(MultitrackDocumentTracks, TracksAppendedForMediaFitTheSession)
{
    using Access = app::MultitrackDocumentTestAccess;
    struct Case {
        const char* what;
        int channels;
        int trackChannels;
    };
    const Case cases[] = {{"5.1 into stereo", 6, 2}, {"mono", 1, 1}, {"stereo", 2, 2}};
    dsp::WhiteNoise::Seed(3);
    bool first = true;
    for (const Case& c : cases) {
        // CreateNew returns a temporary pointer. The cast result is stored in an owning pointer
        // within the same statement, which takes its own reference before the temporary goes away.
        // The rate of 44100 differs from the session's on purpose, to tell which one the track
        // takes.
        const boost::intrusive_ptr<app::WaveDocument> document = dynamic_cast<app::WaveDocument*>(
            app::WaveDocument::CreateNew(u"Source", hbe::AudioFormat::CreateDefaultAudioFormat(c.channels, 44100), false)
                .get());
        Access::ActionItems items;
        const auto track = Access::AppendClipTrack(*session, document, items);
        ASSERT_TRUE(track) << c.what;
        EXPECT_EQ(track->GetAudioFormat().GetChannelCount(), c.trackChannels) << c.what;
        // Running the format through the default layout again changes nothing, so the track
        // already has the layout for its channel count.
        EXPECT_EQ(track->GetAudioFormat().GetChannelLayout(),
                  app::GetAudioFormatWithDefaultLayout(track->GetAudioFormat()).GetChannelLayout());
        EXPECT_EQ(track->GetAudioFormat().GetSampleRate(), 48000) << "the session's rate";
        // AppendClipTrack prepares the track and puts an undo step in items. Until that step is
        // run the track belongs to no group, so a caller that drops the items drops the track as
        // well.
        EXPECT_EQ(track->GetIndex(), -1) << "appended by the step only";
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].document, document);
        // The session's first clip track keeps the default colour.
        EXPECT_EQ(track->GetHue() == hbe::Track::kDefaultHue, first) << c.what;
        // Running the step puts the track in the session, so the next case no longer makes the
        // first clip track and gets a random hue.
        items[0].action->Redo();
        EXPECT_EQ(session->GetLastAudioClipTrack(), track);
        first = false;
        document->SetDocumentReadyForClose();
    }
    Access::ActionItems items;
    // The typed null pointers choose between the two overloads. Both answer null and add no step.
    EXPECT_FALSE(Access::AppendClipTrack(*session, boost::intrusive_ptr<app::WaveDocument>(), items));
    EXPECT_FALSE(Access::AppendClipTrack(*session, boost::intrusive_ptr<const app::AudioChannelGroup>(), items));
    EXPECT_TRUE(items.empty());

    const boost::intrusive_ptr<app::WaveDocument> document = dynamic_cast<app::WaveDocument*>(
        app::WaveDocument::CreateNew(u"Source", hbe::AudioFormat::CreateDefaultAudioFormat(6, 48000), false).get());
    // A group with one of the six channels, at index 2. The track is sized by the group and not by
    // its document, so it is mono, while the item still names the whole document.
    const boost::intrusive_ptr<const app::AudioChannelGroup> centre(new app::AudioChannelGroup(document, app::AudioChannelGroup::ChannelList{2}));
    const auto track = Access::AppendClipTrack(*session, centre, items);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->GetAudioFormat().GetChannelLayout(), zvmediatypes::CreateMonoChannelLayout());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].document, document);
    document->SetDocumentReadyForClose();
}

TEST(MultitrackTrackFormats, TheDefaultLayoutFollowsTheChannelCount)
{
    struct Case {
        zvmediatypes::AudioChannelLayout given;
        zvmediatypes::AudioChannelLayout expected;
    };
    // A four channel layout for the last case, which has to come back unchanged.
    const zvmediatypes::AudioChannelLayout quad = {zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Right,
                                                   zvmediatypes::kAudioChannel_LeftSurround,
                                                   zvmediatypes::kAudioChannel_RightSurround};
    // The count decides, not the names given: Left alone becomes mono, and Center with LFE becomes
    // plain stereo because there are two of them.
    const Case cases[] = {
        {{zvmediatypes::kAudioChannel_Left}, zvmediatypes::CreateMonoChannelLayout()},
        {{zvmediatypes::kAudioChannel_Center, zvmediatypes::kAudioChannel_LFE}, zvmediatypes::CreateStereoChannelLayout()},
        {zvmediatypes::Create51ChannelLayout(), zvmediatypes::CreateBroadcast51ChannelLayout()},
        {quad, quad}, // four channels keep theirs: 5.1 would name six
    };
    for (const Case& c : cases) {
        // The format is made with as many channels as the layout names, so that the count and the
        // layout set next agree.
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(int(c.given.size()), 48000);
        format.SetChannelLayout(c.given);
        EXPECT_EQ(app::GetAudioFormatWithDefaultLayout(format).GetChannelLayout(), c.expected) << c.given.size();
    }
}

TEST(MultitrackDefaultTracks, ANewSessionHasSixStereoOrMonoTracksAndNothingToUndo)
{
    // The sessions here are made without the fixture, so the test registers its thread as the main
    // one before the first is created.
    zvcore::threads::RegisterMainThread();
    struct Case {
        zvmediatypes::AudioChannelLayout layout;
        int channels;
    };
    // A 5.1 session gets stereo tracks, and a mono session gets mono ones.
    const Case cases[] = {{zvmediatypes::CreateBroadcast51ChannelLayout(), 2},
                          {zvmediatypes::CreateMonoChannelLayout(), 1}};
    for (const Case& c : cases) {
        const auto session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(u"/s/Default.hvsx"), 48000,
                                                                c.layout, true);
        const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
        ASSERT_EQ(group->GetNumAudioClipTracks(), 6);
        int number = 0;
        for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track) {
            // The number goes up with each track, so the names must run from Track 1 to Track 6 in
            // track order.
            EXPECT_EQ((*track)->GetName(), u"Track " + zvcore::UTF8to16(std::to_string(++number)));
            EXPECT_EQ((*track)->GetAudioFormat().GetChannelCount(), c.channels);
        }
        EXPECT_EQ((*group->AudioClipTrackBegin())->GetHue(), hbe::Track::kDefaultHue);
        // Passes when there is nothing to undo and also when the action on offer is "Open". The
        // pointer is tested before its text is read, because it may be null.
        EXPECT_FALSE(session->GetUndoer()->CouldUndoAction() &&
                     session->GetUndoer()->CouldUndoAction()->GetActionString() != u"Open")
            << "nothing of the tracks to undo";
        EXPECT_EQ(session->GetTrackSelectionManager()->GetSelectionCount(), 1u);
        session->SetDocumentReadyForClose();
    }
}

} // namespace
