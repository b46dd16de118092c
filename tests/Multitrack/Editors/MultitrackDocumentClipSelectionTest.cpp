// The clip selection commands of a session: a track's or the session's clips around the play
// position, stepping through a track, toggling a track, whole groups, and the questions about the
// selection. Three tracks (a video track, two clip tracks) and a bus; groups across tracks.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/BusTrack.h"
#include "hbe/MediaReader.h"
#include "hbe/Track.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"

namespace {

using ClipPtr = app::MultitrackDocument::ClipPtr;
using GroupPtr = boost::intrusive_ptr<app::ClipGroup>;

// Builds one session whose clips overlap and whose groups span tracks, so that a command on one
// track can be seen pulling in clips from another. The expected results in the tests follow from
// the times and groups listed below, so changing either changes them.
class ClipSelection : public ::testing::Test {
protected:
    // Video V [0, 4000). Track 1: a [0, 1000), b [500, 3000), c [1200, 2000), d [4000, 5000).
    // Track 2: e [0, 2000), f [3000, 6000). Groups: G = {d, e}, H = {V, a}.
    void SetUp() override
    {
        const hbe::VideoFormat format(30, 640, 480);
        video_ = hbe::VideoClipTrack::Create(format, 48000, u"Video");
        // The video track goes in first, at 0, and the bus last, at 3, with the two clip tracks
        // between them.
        ASSERT_TRUE(session_.sequence->InsertVideoClipTrack(video_, 0));
        const auto video = hbe::VideoClip::CreateClip(0, 4000, 0, format, 48000, nullptr);
        ASSERT_TRUE(session_.sequence->AddVideoClip(video, video_));
        V = video;
        a = session_.Add(0, 1000, session_.track1);
        b = session_.Add(500, 3000, session_.track1);
        c = session_.Add(1200, 2000, session_.track1);
        d = session_.Add(4000, 5000, session_.track1);
        e = session_.Add(0, 2000, session_.track2);
        f = session_.Add(3000, 6000, session_.track2);
        bus_ = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
        ASSERT_TRUE(session_.sequence->InsertBusTrack(bus_, 3, false));
        // The groups are made once their clips exist. G lists d before e, and the test of whole
        // groups depends on that order.
        G = Group({d, e});
        H = Group({V, a});
    }
    // The grouping switch is shared by the whole program and several tests turn it off, so it is
    // put back on here, where it also happens after a failed test.
    void TearDown() override
    {
        app::SetGroupingEnabled(true);
        document_->SetDocumentReadyForClose();
    }

    // Adds the group to the document's group manager as well, since a ClipGroup on its own has no
    // tie to the session.
    GroupPtr Group(const std::vector<ClipPtr>& clips)
    {
        GroupPtr group(new app::ClipGroup);
        group->AddClips(clips);
        document_->GetClipGroupManager()->SelectItem(group, false);
        return group;
    }
    // Order counts: a command on the selected track uses the last one in this list.
    void SelectTracks(const std::vector<app::MultitrackDocument::TrackPtr>& tracks)
    {
        document_->GetTrackSelectionManager()->ReplaceSelection(tracks, true);
    }
    // The first clip becomes the front of the selection, which is the focus.
    void Select(const std::vector<ClipPtr>& clips) { document_->GetClipSelectionManager()->ReplaceSelection(clips, true); }
    std::vector<ClipPtr> Selection() const { return document_->GetClipSelectionManager()->GetSelection(); }
    // Compares the clip with the others in its own container. An equal z-order counts as not on
    // top, so the clip must be strictly above the rest.
    static bool OnTop(const ClipPtr& clip)
    {
        for (auto other = clip->GetContainer()->ClipBegin(); other != clip->GetContainer()->ClipEnd(); ++other)
            if (*other != clip && (*other)->GetZOrder() >= clip->GetZOrder())
                return false;
        return true;
    }
    // For checks where order does not matter; tests that care about the focus compare Selection()
    // itself.
    std::set<ClipPtr> SelectedSet() const
    {
        // Kept in a variable because Selection() returns a new vector each time, and both
        // iterators must come from the same one.
        const std::vector<ClipPtr> selection = Selection();
        return {selection.begin(), selection.end()};
    }

    // Declared before the session, which takes its sequence from here.
    sessiontest::SessionPtr document_ = sessiontest::NewSession(48000);
    edtest::Session session_{document_->GetMultitrackSequence()};
    boost::intrusive_ptr<hbe::VideoClipTrack> video_;
    boost::intrusive_ptr<hbe::BusTrack> bus_;
    ClipPtr V, a, b, c, d, e, f;
    GroupPtr G, H;
};

// Each row sets the switch, the play position and the tracks, runs one command and compares the
// selected clips as a set.
TEST_F(ClipSelection, TrackAndSessionClipsAroundThePlayPosition)
{
    struct Row {
        const char* what;
        bool grouping;
        int64_t position;
        std::vector<app::MultitrackDocument::TrackPtr> tracks;
        int command; // 0 the selected track from the position, 1 all its clips, 2 the session after, 3 before
        std::set<ClipPtr> expected;
    };
    // At 2000 on track 1, a and c have ended, so b and d are left. For the session before 2000, a,
    // b, c and e start earlier; with grouping on, a brings V through H and e brings d through G.
    // Clip b spans 2000 and so counts on both sides. V also spans it but is never picked for
    // itself.
    const Row rows[] = {
        // c starts after b but ends at the position; a ends before it.
        {"inside b: b and later, grouping off", false, 2000, {session_.track1}, 0, {b, d}},
        {"inside b: d pulls in e on track 2", true, 2000, {session_.track1}, 0, {b, d, e}},
        {"the last selected track counts", false, 2000, {session_.track1, session_.track2}, 0, {f}},
        {"all clips of the track, with groups", true, 2000, {session_.track1}, 1, {V, a, b, c, d, e}},
        {"a bus as the last selected track", true, 2000, {session_.track1, bus_}, 0, {}},
        {"no track selected", true, 0, {}, 1, {}},
        {"session before: video only through H", true, 2000, {}, 3, {V, a, b, c, d, e}},
        {"session before, grouping off: no video", false, 2000, {}, 3, {a, b, c, e}},
        {"session after, grouping off", false, 2000, {}, 2, {b, d, f}},
        {"session after, grouping on", true, 2000, {}, 2, {b, d, e, f}},
    };
    for (const Row& row : rows) {
        app::SetGroupingEnabled(row.grouping);
        document_->SetPlayPosition(row.position, true);
        SelectTracks(row.tracks);
        // Clip f is in no group, so wherever it shows up in a result the command itself has chosen
        // it. The rows that expect nothing also show that the old selection is cleared.
        Select({f}); // replaced, not added to
        // Commands 0 and 1 pass false and true to the track command, 2 and 3 do the same to the
        // session command.
        if (row.command < 2)
            document_->SelectClipsInSelectedTrack(row.command == 1);
        else
            document_->SelectClipsInSession(row.command == 3);
        EXPECT_EQ(SelectedSet(), row.expected) << row.what;
    }
}

TEST_F(ClipSelection, SessionClipsLeaveTheFocusOnTheLastTrackThatGaveAny)
{
    document_->SetPlayPosition(2000, true);
    app::SetGroupingEnabled(false);
    document_->SelectClipsInSession(false);
    ASSERT_FALSE(Selection().empty());
    // After 2000 track 1 gives b and d, and track 2 gives f. The focus is the front of the
    // selection, so it lies on track 2.
    EXPECT_EQ(Selection().front(), f);
}

// Walks along track 1 in order of start time, where a group counts as one step and so does a clip
// without a group.
TEST_F(ClipSelection, NextClipStepsThroughUnitsAndClearsPastTheEnd)
{
    SelectTracks({session_.track1});
    int raised = 0;
    const boost::signals2::scoped_connection counting =
        session_.sequence->GetClipZOrderChangedSignal().connect([&](boost::intrusive_ptr<hbe::Track> track) {
            // A signal from any other track adds 100, so one number tells both how often clips
            // were raised and whether it was on the right track.
            raised += track == session_.track1 ? 1 : 100;
        });

    // Units of track 1: H (at a), b, c, G (at d).
    document_->SelectNextClipInSelectedTrack();
    EXPECT_EQ(SelectedSet(), (std::set<ClipPtr>{V, a})) << "nothing selected: the first unit, its whole group";
    EXPECT_TRUE(OnTop(a)) << "raised above the track's clips";
    // One signal from track 1 and none from the video track, although V was selected along with a.
    EXPECT_EQ(raised, 1);
    document_->SelectNextClipInSelectedTrack();
    EXPECT_EQ(Selection(), std::vector<ClipPtr>{b});
    EXPECT_TRUE(OnTop(b));
    document_->SelectNextClipInSelectedTrack();
    EXPECT_EQ(Selection(), std::vector<ClipPtr>{c});
    document_->SelectNextClipInSelectedTrack();
    EXPECT_EQ(SelectedSet(), (std::set<ClipPtr>{d, e}));
    document_->SelectNextClipInSelectedTrack();
    EXPECT_TRUE(Selection().empty()) << "past the last unit";
    document_->SelectNextClipInSelectedTrack();
    EXPECT_EQ(SelectedSet(), (std::set<ClipPtr>{V, a})) << "again from the first";

    // With every clip of the track selected, there is no later unit to step to, but the step
    // starts over instead of clearing.
    Select({a, b, c, d});
    document_->SelectNextClipInSelectedTrack();
    EXPECT_EQ(SelectedSet(), (std::set<ClipPtr>{V, a})) << "every clip selected: the first unit only";

    // Without grouping the steps are single clips: c leads to d without e, and d is the last, so
    // the next step clears.
    app::SetGroupingEnabled(false);
    Select({c});
    document_->SelectNextClipInSelectedTrack();
    EXPECT_EQ(Selection(), std::vector<ClipPtr>{d}) << "grouping off: d alone";
    document_->SelectNextClipInSelectedTrack();
    EXPECT_TRUE(Selection().empty());

    // Clip a is selected beforehand, so the empty result shows that the command cleared it.
    SelectTracks({bus_});
    Select({a});
    document_->SelectNextClipInSelectedTrack();
    EXPECT_TRUE(Selection().empty()) << "a bus holds no clips";
}

// The last argument makes the command exclusive: the whole selection is cleared before the track
// is toggled.
TEST_F(ClipSelection, TogglingATrackSelectsThenDeselectsItsClipsWithTheirGroups)
{
    Select({b});
    // Track 2 holds e and f, and e brings d through G. Clip b stays because the call is not
    // exclusive.
    document_->SelectOrDeselectClipsInTrack(session_.track2, false);
    EXPECT_EQ(SelectedSet(), (std::set<ClipPtr>{b, d, e, f}));
    // All of track 2's clips are selected now, so the same call deselects them and takes d along,
    // though d is on track 1.
    document_->SelectOrDeselectClipsInTrack(session_.track2, false);
    EXPECT_EQ(Selection(), std::vector<ClipPtr>{b});

    // Selects track 2 again, so the exclusive call that follows finds it fully selected. Had it
    // looked before clearing, it would have deselected the clips.
    document_->SelectOrDeselectClipsInTrack(session_.track2, false);
    document_->SelectOrDeselectClipsInTrack(session_.track2, true);
    EXPECT_EQ(SelectedSet(), (std::set<ClipPtr>{d, e, f})) << "exclusive: cleared first, so selected again";
    document_->SelectOrDeselectClipsInTrack(bus_, true);
    EXPECT_TRUE(Selection().empty());
}

// Compares exact lists, since these commands also decide which clip comes first and so has the
// focus.
TEST_F(ClipSelection, WholeGroupsAndSelectAll)
{
    Select({e, d});
    document_->FullySelectAnyPartiallySelectedGroups();
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{d, e})) << "nothing added; the focus moves to G's first member";

    app::SetGroupingEnabled(false);
    // Only e of G is selected. Its partner d is added at the front, ahead of b, even with grouping
    // off.
    Select({b, e});
    document_->FullySelectAnyPartiallySelectedGroups();
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{d, b, e})) << "whatever the switch";

    Select({c});
    document_->SelectAll();
    // Clip c was selected before and keeps its place ahead of the newly added audio clips, while V
    // goes in front of it.
    EXPECT_EQ(Selection(), (std::vector<ClipPtr>{V, c, a, b, d, e, f})) << "the video clip first, the old ones kept";
    // This list follows the tracks and does not depend on the selection, so c is back between b
    // and d.
    EXPECT_EQ(document_->GetSelectableClips(), (std::vector<ClipPtr>{V, a, b, c, d, e, f}));
    document_->DeselectAll();
    EXPECT_FALSE(document_->AreAnyClipsSelected());
}

// Asks the same four questions about several selections, so each expected row differs by what the
// selection holds or by its order.
TEST_F(ClipSelection, QuestionsAboutTheSelection)
{
    // Replaces the selection and returns the answers in a fixed order: any clip, any audio clip,
    // an audio clip with a duration as the focus, an audio clip on track 2.
    const auto ask = [&](const std::vector<ClipPtr>& clips) {
        Select(clips);
        return std::vector<bool>{document_->AreAnyClipsSelected(), document_->DocumentHasAudioClipSelection(),
                                 document_->DocumentHasNonZeroDurationAudioClipSelection(),
                                 document_->AudioClipTrackHasAudioClipSelection(session_.track2)};
    };
    EXPECT_EQ(ask({}), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(ask({V}), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(ask({V, a}), (std::vector<bool>{true, true, false, false})) << "only the focus counts for the duration";
    // The same two clips as above with a in front: the order alone turns the third answer to true.
    EXPECT_EQ(ask({a, V}), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(ask({b, f}), (std::vector<bool>{true, true, true, true}));
    // Clip f on track 2 is still selected from the line above, so the false here comes from the
    // null track and not from an empty selection.
    EXPECT_FALSE(document_->AudioClipTrackHasAudioClipSelection(nullptr));
}

} // namespace
