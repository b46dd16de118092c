// What the effects-rack context shows of a session, the rack mode travelling with each session,
// rack edits posted with the clip's restorers, and the restorer and content notices themselves.

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/ClipContentChangeDistributor.h"
#include "Multitrack/Tracks/ClipEffectStateRestorer.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Racks/EffectsRackContext.h"
#include "Racks/EffectsRackContextSignals.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MediaReader.h"
#include "hbe/PreRenderState.h"
#include "hbe/VideoFormat.h"
#include "zvundo/Action.h"

namespace {

using namespace sessiontest;
using app::EffectsRackContext;
using RackPtr = boost::intrusive_ptr<hbe::AudioHvCompRack>;

/// Sets edit parameter 7 of the clip to the number of times it was done; undo leaves it, so that
/// what undo and redo show is the restorers' work.
class CountingEditAction : public zvundo::Action {
public:
    explicit CountingEditAction(ClipPtr clip) : Action(true, false, u"Edit"), clip_(std::move(clip)) {}

protected:
    // The first do writes 1 and later redos write 2, 3 and so on. A 1 seen after a redo can
    // therefore come only from the restorer that ran after it.
    void RedoSelf() override { clip_->GetEditParameters().Set(7, ++done_); }
    void UndoSelf() override {}

private:
    ClipPtr clip_;
    uint32_t done_ = 0;
};

class MultitrackDocumentEffectsRack : public ::testing::Test {
protected:
    // The document manager and the rack context are shared by the whole process, so each test must
    // hand them back empty. The active document goes first: an active session follows mode
    // changes, and the resets below should find none listening.
    void TearDown() override
    {
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.SetActiveDocument(nullptr);
        // The list is built from the iterators as a copy, so removing documents does not disturb
        // the range being read.
        manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        context().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Track);
        // Drops the context's hold on the last rack, state and document shown, which would
        // otherwise reach into the next test.
        context().SetContext(nullptr, nullptr, nullptr, {});
    }

    static EffectsRackContext& context() { return EffectsRackContext::GetInstance(); }

    /// A new session, opened and made the active document.
    static SessionPtr ActiveSession()
    {
        const SessionPtr session = NewSession(10000);
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
        return session;
    }

    static void SelectTracks(const SessionPtr& session, const std::vector<app::MultitrackDocument::TrackPtr>& tracks)
    {
        session->GetTrackSelectionManager()->ReplaceSelection(tracks, true);
    }
    static void SelectClips(const SessionPtr& session, const app::MultitrackDocument::ClipList& clips)
    {
        session->GetClipSelectionManager()->ReplaceSelection(clips, true);
    }
};

TEST_F(MultitrackDocumentEffectsRack, TrackRacksFollowTheOneSelectedTrack)
{
    // No mode is set here: the test counts on track mode, which TearDown puts back after each test
    // of this fixture.
    const SessionPtr session = ActiveSession();
    const TrackPtr vox = AddTrack(session), drums = AddTrack(session);
    vox->SetName(u"Vox");

    // Selecting is all the test does; the active session hears its selection manager and fills the
    // context by itself.
    SelectTracks(session, {vox});
    EXPECT_EQ(context().GetDocument(), session);
    EXPECT_EQ(context().GetRack(), vox->GetAudioHvCompRack());
    EXPECT_EQ(context().GetPreRenderState(), vox->GetPreRenderState());
    EXPECT_FALSE(context().GetStateRestorer()) << "track racks have no restorer factory";
    EXPECT_EQ(vox->GetAudioHvCompRack()->GetName(), u"Track: Vox");

    vox->SetName(u"Lead");
    EXPECT_EQ(vox->GetAudioHvCompRack()->GetName(), u"Track: Lead") << "a new name renames the shown rack";

    for (const auto& [what, tracks] : {std::pair<const char*, std::vector<app::MultitrackDocument::TrackPtr>>{
                                           "two tracks", {vox, drums}},
                                       {"no track", {}}}) {
        SCOPED_TRACE(what);
        // Each case starts from a shown rack, so that the empty rack afterwards is a result of the
        // new selection and not left over from the case before.
        SelectTracks(session, {vox});
        SelectTracks(session, tracks);
        // The document stays in the context even with no rack to show; only the rack and its state
        // are cleared.
        EXPECT_EQ(context().GetDocument(), session);
        EXPECT_FALSE(context().GetRack());
        EXPECT_FALSE(context().GetPreRenderState());
    }
}

TEST_F(MultitrackDocumentEffectsRack, ClipRacksFollowTheFirstSelectedClipWithTheStateOfItsTrack)
{
    const SessionPtr session = ActiveSession();
    context().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Clip);
    const TrackPtr vox = AddTrack(session), other = AddTrack(session);
    vox->SetName(u"Vox");
    // The two clips lie on different tracks, so the checks can tell whose pre-render state was
    // taken.
    const ClipPtr take = AddClip(session, vox, 0, 100), later = AddClip(session, other, 200, 300);
    take->SetName(u"Take");

    // Neither clip was asked for its rack before this point. Showing the first one has to make it,
    // and the order of the selection decides which clip is first.
    SelectClips(session, {take, later});
    ASSERT_TRUE(take->GetAudioHvCompRack()) << "the clip's rack is made when it is shown";
    EXPECT_EQ(context().GetRack(), take->GetAudioHvCompRack());
    EXPECT_EQ(context().GetPreRenderState(), vox->GetPreRenderState()) << "the state of the track holding the clip";
    EXPECT_EQ(take->GetAudioHvCompRack()->GetName(), u"Clip: Take (Vox)");

    // Each call of the factory captures the clip's edit parameters of that moment.
    const auto before = context().GetStateRestorer();
    // The change falls between two calls of the factory: the first restorer knows no parameter 1,
    // the second holds it as 2.
    take->GetEditParameters().Set(1, 2);
    const auto after = context().GetStateRestorer();
    ASSERT_TRUE(dynamic_cast<app::ClipEffectStateRestorer*>(before.get()) && after);
    EXPECT_NE(before, after);
    // The same clip but different parameters: merging would lose one of the two states, so it is
    // refused.
    EXPECT_FALSE(after->MergeIn(before));
    // Restoring must remove parameter 1, not just write back the pairs that were captured, so the
    // whole set is replaced.
    before->RestoreState();
    EXPECT_FALSE(take->GetEditParameters().Has(1));

    // A clip that plays no audio source sequence has no rack to show.
    const boost::intrusive_ptr<hbe::VideoClip> video =
        hbe::VideoClip::CreateClip(0, 100, 0, hbe::VideoFormat(), 48000, nullptr);
    // The video clip comes first and the audio clip second. The context must not fall through to
    // the second clip, though that one does have a rack.
    SelectClips(session, {video, take});
    EXPECT_EQ(context().GetDocument(), session);
    EXPECT_FALSE(context().GetRack());
    EXPECT_FALSE(context().GetStateRestorer());
}

// The session is never made active here, so the racks and their names come from the session itself
// and not from the context. With an empty track name the parentheses are left out as well.
TEST_F(MultitrackDocumentEffectsRack, AClipRackIsNamedWithoutATrackNameItsTrackLacks)
{
    const SessionPtr session = NewSession(1000);
    const TrackPtr track = AddTrack(session);
    track->SetName(u"");
    const ClipPtr clip = AddClip(session, track, 0, 100);
    clip->SetName(u"Take");
    EXPECT_EQ(session->GetEffectsRackForClip(clip)->GetName(), u"Clip: Take");
    EXPECT_FALSE(session->GetEffectsRackForClip(nullptr));
    EXPECT_FALSE(session->GetEffectsRackForTrack(nullptr));
}

TEST_F(MultitrackDocumentEffectsRack, ARacksPreRenderStateIsThatOfTheTrackPlayingIt)
{
    const SessionPtr session = NewSession(1000);
    const TrackPtr first = AddTrack(session), second = AddTrack(session);
    const ClipPtr clip = AddClip(session, second, 0, 100);
    // Nothing shows this clip, so its rack has to be made explicitly before it can be looked up.
    const RackPtr clipRack = clip->GetOrCreateAudioHvCompRack();
    EXPECT_EQ(session->GetPreRenderStateForRack(first->GetAudioHvCompRack()), first->GetPreRenderState());
    // A clip's rack leads to the track that holds the clip. The clip is on the second track, so an
    // answer that just took the first track would fail.
    EXPECT_EQ(session->GetPreRenderStateForRack(clipRack), second->GetPreRenderState());
    EXPECT_FALSE(session->GetPreRenderStateForRack(hbe::AudioHvCompRack::Create())) << "a rack of no track";
    EXPECT_FALSE(session->GetPreRenderStateForRack(nullptr));
}

TEST_F(MultitrackDocumentEffectsRack, TheRackModeTravelsWithEachSession)
{
    app::ApplicationSettings& settings = app::ApplicationSettings::Get();
    // Reads the stored form of the mode, which is expected to follow the mode of whichever session
    // becomes active.
    const auto isClipSetting = [&] {
        bool clip = false;
        settings.GetValue<bool>(app::kSection_RootPrefsMultitrack, u"EffectsRackModeIsClip", clip,
                                app::ApplicationSettings::ApplicationSettingsFile);
        return clip;
    };
    const SessionPtr tracks = NewSession(0, u"Tracks.hvsx"); // takes the context's track mode
    context().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Clip);
    const SessionPtr clips = NewSession(0, u"Clips.hvsx"); // takes clip mode
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({tracks, clips});
    // The signal belongs to a context that outlives the test, and the slot refers to this local.
    // The scoped connection cuts the link when the struct goes; as the later member it is
    // destroyed before the count.
    struct ModeCounter {
        int count = 0;
        boost::signals2::scoped_connection connection;
    } modes;
    modes.connection = context().GetMultitrackModeChangedSignal().connect([&] { ++modes.count; });

    // The context was left in clip mode by the setup above, so activating the track-mode session
    // is a real change and is signalled once.
    manager.SetActiveDocument(tracks);
    EXPECT_EQ(context().GetMultitrackMode(), EffectsRackContext::kMultitrackMode_Track);
    EXPECT_FALSE(isClipSetting());
    EXPECT_EQ(modes.count, 1);
    manager.SetActiveDocument(clips);
    EXPECT_EQ(context().GetMultitrackMode(), EffectsRackContext::kMultitrackMode_Clip);
    EXPECT_TRUE(isClipSetting());
    EXPECT_EQ(modes.count, 2);
    // Having no active document leaves the mode as it was, so coming back to the same session
    // finds clip mode already set and signals nothing.
    manager.SetActiveDocument(nullptr);
    manager.SetActiveDocument(clips);
    EXPECT_EQ(modes.count, 2) << "the same mode again is no change";

    // The active session follows a switch; the inactive one keeps its mode and brings it back.
    const TrackPtr track = AddTrack(clips);
    SelectTracks(clips, {track});
    EXPECT_FALSE(context().GetRack()) << "clip mode shows no track's rack";
    // The track is already selected, so the switch alone must bring up its rack, with no new
    // selection.
    context().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Track);
    EXPECT_EQ(context().GetRack(), track->GetAudioHvCompRack()) << "the active session follows at once";
    context().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Clip);
    // The context changed mode twice while this session was inactive. It still brings back track
    // mode, the one it was created with.
    manager.SetActiveDocument(tracks);
    EXPECT_EQ(context().GetMultitrackMode(), EffectsRackContext::kMultitrackMode_Track);
    manager.SetActiveDocument(clips);
    EXPECT_EQ(context().GetMultitrackMode(), EffectsRackContext::kMultitrackMode_Clip);
}

TEST_F(MultitrackDocumentEffectsRack, SwitchingAwayFromTheSessionLetsTheNextDocumentSetTheContext)
{
    const SessionPtr first = ActiveSession();
    const TrackPtr track = AddTrack(first);
    SelectTracks(first, {track});
    ASSERT_EQ(context().GetRack(), track->GetAudioHvCompRack());
    const SessionPtr second = NewSession(0, u"Second.hvsx");
    app::DocumentManager::Get().AddDocuments({second});
    // The second session now owns the context. Nothing is cleared by hand: its own activation has
    // to replace the first session's rack.
    app::DocumentManager::Get().SetActiveDocument(second);
    // A new session starts with its first visible track selected: here its master.
    const auto secondRack = second->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack()->GetAudioHvCompRack();
    EXPECT_EQ(context().GetDocument(), second);
    EXPECT_EQ(context().GetRack(), secondRack);

    // An inactive session's selections leave the context alone.
    SelectTracks(first, {});
    SelectTracks(first, {track});
    // The first session's selection was emptied and filled again just above. If it still reached
    // the context, its track rack would be back here.
    EXPECT_EQ(context().GetDocument(), second);
    EXPECT_EQ(context().GetRack(), secondRack);
}

TEST_F(MultitrackDocumentEffectsRack, AClipRackEditIsUndoneAndRedoneWithTheClipsEditParameters)
{
    const SessionPtr session = ActiveSession();
    context().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Clip);
    const TrackPtr track = AddTrack(session);
    const ClipPtr clip = AddClip(session, track, 0, 100);
    // Set before the edit and untouched by it, so it must survive each undo; restoring to an empty
    // set would lose it.
    clip->GetEditParameters().Set(3, 30);
    SelectClips(session, {clip});
    ASSERT_EQ(context().GetRack(), clip->GetAudioHvCompRack());

    const boost::intrusive_ptr<zvundo::Action> edit(new CountingEditAction(clip));
    // Posting takes a restorer from the context's factory before the edit and another after it,
    // and does the edit in between. That is why the clip must be selected first: the factory
    // belongs to the rack shown.
    ASSERT_TRUE(context().PostEffectAction(edit));
    EXPECT_TRUE(dynamic_cast<app::ClipEffectStateRestorer*>(edit->GetBeforeRestorer().get()));
    EXPECT_TRUE(dynamic_cast<app::ClipEffectStateRestorer*>(edit->GetAfterRestorer().get()));
    EXPECT_EQ(clip->GetEditParameters().Get(7), 1u);

    const boost::intrusive_ptr<app::MultiUndoer> undoer = session->GetUndoer();
    // The action's own counter reaches 2, 3 and 4 in the three redos. The parameter must read 1
    // each time, because the after-restorer runs last and puts back what it captured at the first
    // do.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(undoer->Undo());
        // The action's own undo does nothing, so only the before-restorer can have removed the
        // parameter.
        EXPECT_FALSE(clip->GetEditParameters().Has(7)) << "the parameters before the edit";
        EXPECT_EQ(clip->GetEditParameters().Get(3), 30u);
        ASSERT_TRUE(undoer->Redo());
        EXPECT_EQ(clip->GetEditParameters().Get(7), 1u) << "the parameters right after the first edit";
    }
}

// --- the restorer and the notices

TEST(ClipEffectStateRestorer, MergesOnlyEqualParametersOfTheSameClip)
{
    const ClipPtr clip = hbe::AudioSourceSequenceClip::Create(nullptr), other = hbe::AudioSourceSequenceClip::Create(nullptr);
    clip->GetEditParameters().Set(1, 10);
    other->GetEditParameters().Set(1, 10);
    const boost::intrusive_ptr<app::ClipEffectStateRestorer> restorer(new app::ClipEffectStateRestorer(clip));
    const boost::intrusive_ptr<zvundo::StateRestorer> equal(new app::ClipEffectStateRestorer(clip));
    // Both restorers above captured 10 and keep it, while the one made next captures 11. A
    // restorer holds a copy of the parameters, not a view of the clip.
    clip->GetEditParameters().Set(1, 11);
    const boost::intrusive_ptr<zvundo::StateRestorer> changed(new app::ClipEffectStateRestorer(clip));
    struct Case {
        const char* what;
        boost::intrusive_ptr<zvundo::StateRestorer> other;
        bool merges;
    };
    // The other clip also holds 10 for parameter 1, so that case fails on the clip alone, as the
    // last but one fails on the parameters alone.
    const Case cases[] = {
        {"another class", new zvundo::StateRestorer, false},
        {"another clip with equal parameters", new app::ClipEffectStateRestorer(other), false},
        {"the same clip, equal parameters", equal, true},
        {"the same clip, other parameters", changed, false},
        {"nothing (the base refuses)", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restorer->MergeIn(c.other), c.merges) << c.what;

    // The clip still holds 11 at this point. Restoring twice shows that a restorer is not used up,
    // and the value 10 that the merges above left its captured state alone.
    restorer->RestoreState();
    restorer->RestoreState();
    EXPECT_EQ(clip->GetEditParameters().GetPairs(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 10}}));
}

TEST(ClipContentChangeDistributor, EveryRegistrationIsCalledInOrderAndEmptyOnesAreIgnored)
{
    // The list lives as long as the process: the handlers write only while this test's record does.
    using Record = std::vector<std::pair<int, hbe::Clip*>>;
    // The test owns the record and the handlers hold it weakly. Once the test ends, a later notice
    // finds the record gone and the handlers do nothing.
    const auto record = std::make_shared<Record>();
    const auto handler = [weak = std::weak_ptr<Record>(record)](int id) {
        return [weak, id](const boost::intrusive_ptr<hbe::Clip>& clip, const boost::intrusive_ptr<app::MultitrackDocument>&) {
            if (const auto r = weak.lock())
                r->emplace_back(id, clip.get());
        };
    };
    // The same id is registered twice to show that registrations are not merged: four calls, one
    // of them empty, give three notices in the order 1, 1, 2.
    app::ClipContentChangeDistributor::RegisterHandler(handler(1));
    app::ClipContentChangeDistributor::RegisterHandler({});
    app::ClipContentChangeDistributor::RegisterHandler(handler(1));
    app::ClipContentChangeDistributor::RegisterHandler(handler(2));

    const ClipPtr clip = hbe::AudioSourceSequenceClip::Create(nullptr);
    // The document may be null; it is passed along and these handlers ignore it.
    app::ClipContentChangeDistributor::PostClipContentChanged(clip, nullptr);
    EXPECT_EQ(*record, (Record{{1, clip.get()}, {1, clip.get()}, {2, clip.get()}}));

    // A session posts each change of one of its clips.
    record->clear();
    const SessionPtr session = NewSession(1000);
    const ClipPtr played = AddClip(session, AddTrack(session), 0, 100);
    // Adding the clip may itself post notices, so the record is emptied again to leave only those
    // of the refresh.
    record->clear();
    played->Refresh();
    EXPECT_EQ(*record, (Record{{1, played.get()}, {1, played.get()}, {2, played.get()}}));
}

} // namespace
