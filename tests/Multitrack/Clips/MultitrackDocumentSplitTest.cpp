// Splitting and razoring the clips of a session: where the cuts go, which pieces are selected
// after, how the pieces keep or rebuild their groups, undo, and the mix staying what it was.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "MixTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Track.h"
#include "zvplayer/Player.h"

namespace {

using ClipPtr = app::MultitrackDocument::ClipPtr;
using GroupPtr = boost::intrusive_ptr<app::ClipGroup>;

// x (50-300) and z (100-250) lie on different tracks and overlap, so one time can cut both, and
// cutting z shows whether a split reached beyond the selected x.
class ClipSplit : public ::testing::Test {
protected:
    void SetUp() override
    {
        x = session_.Add(50, 300, session_.track1);
        z = session_.Add(100, 250, session_.track2);
    }
    void TearDown() override
    {
        // The grouping switch outlives the document, and a test may end with it off; it is put
        // back so that later tests find it on.
        app::SetGroupingEnabled(true);
        // player_ is set only if Play ran. The document is deactivated and the shared transport
        // let go of the player before the document closes, so no later test meets this one's
        // player.
        if (player_) {
            document_->Deactivate();
            app::Transport::Get().SetPlayer(nullptr, nullptr);
        }
        document_->SetDocumentReadyForClose();
    }

    /// Each track's clips as start-end, a star marking the selected ones.
    std::string Layout() const
    {
        std::string text;
        for (const auto& track : {session_.track1, session_.track2}) {
            text += text.empty() ? "" : " /";
            for (auto clip = track->ClipBegin(); clip != track->ClipEnd(); ++clip)
                text += " " + std::to_string((*clip)->GetStartTime()) + "-" + std::to_string((*clip)->GetEndTime()) +
                        (document_->GetClipSelectionManager()->IsSelected(*clip) ? "*" : "");
        }
        return text;
    }
    // Puts a player into the playing state by hand; the split then takes the play position over
    // any time selection. TearDown undoes the setup.
    void Play()
    {
        player_ = zvplayer::Player::Create();
        app::Transport::Get().SetPlayer(player_, nullptr);
        document_->Activate();
        player_->SetState(zvplayer::Player::kState_Playing);
    }
    size_t Entries() const { return document_->GetUndoer()->size(); }
    // Selecting the group in the group manager is what makes it one of the session's groups;
    // filling it with clips is not enough.
    GroupPtr Group(const std::vector<ClipPtr>& clips, const std::u16string& name, double hue)
    {
        GroupPtr group(new app::ClipGroup);
        group->AddClips(clips);
        group->SetName(name);
        group->SetHue(hue);
        document_->GetClipGroupManager()->SelectItem(group, false);
        return group;
    }

    sessiontest::SessionPtr document_ = sessiontest::NewSession(48000);
    // Needs the sequence of document_, so it must stay declared after it.
    edtest::Session session_{document_->GetMultitrackSequence()};
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> x, z;
    boost::intrusive_ptr<zvplayer::Player> player_;
};

struct SplitRow {
    // Becomes part of the test's name, where GoogleTest accepts no spaces or punctuation; the
    // readable text goes into what.
    const char* name;
    const char* what;
    int64_t selectionLength; // of a time selection from 100; 0 for none
    int64_t position;
    bool playing;
    bool selectX;
    bool canSplit;           // CanSplitClips(false) before
    const char* layout;      // after SplitClips(false)
};

// GoogleTest finds this by argument type and uses it to print a row in its messages, in place of
// the raw bytes of the struct.
void PrintTo(const SplitRow& row, std::ostream* out) { *out << row.what; }

class ClipSplitTable : public ClipSplit, public ::testing::WithParamInterface<SplitRow> {};

TEST_P(ClipSplitTable, CutsWhereTheRowSays)
{
    const SplitRow& row = GetParam();
    if (row.playing)
        Play();
    // Set in every row: a length of 0 stands for no time selection, and the split falls back to
    // the play position.
    document_->SetTimeSelection(100, row.selectionLength, app::kCTISync_None, true);
    document_->SetPlayPosition(row.position, true);
    if (row.selectX)
        document_->GetClipSelectionManager()->SelectItem(x, true);
    // Asked before the split, and not a forecast of it: in the rows for playing and for nothing
    // selected it is false, yet SplitClips still cuts.
    EXPECT_EQ(document_->CanSplitClips(false), row.canSplit);
    const size_t before = Entries();
    document_->SplitClips(false);
    EXPECT_EQ(Layout(), row.layout);
    // Whether anything was cut is read from the layout: it differs from the starting one, with or
    // without the star on x. Changing the clips in SetUp means changing these strings too.
    const bool cut = Layout() != " 50-300 / 100-250" && Layout() != " 50-300* / 100-250";
    // Two cuts, as at both edges of a time selection, still make a single entry, so one undo
    // restores the row.
    EXPECT_EQ(Entries(), before + (cut ? 1 : 0));
    if (cut) {
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Layout(), row.selectX ? " 50-300* / 100-250" : " 50-300 / 100-250") << "undo puts back the clips and the selection";
    }
}

// With x selected and the time 100-200, x is cut at both 100 and 200 and z stays whole. In the
// playing row the same time selection is set, but the cut is at 120. 300 is the end of x, where a
// cut would leave an empty piece. With nothing selected, 120 cuts both clips.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClipSplitTable,
    ::testing::Values(
        SplitRow{"TimeSelection", "both edges of the time selection; the inner piece selected", 100, 0, false, true, true,
                 " 50-100 100-200* 200-300 / 100-250"},
        SplitRow{"PlayPosition", "no time selection: at the play position, nothing selected", 0, 120, false, true, true,
                 " 50-120 120-300 / 100-250"},
        SplitRow{"Playing", "playing: the play position, whatever the selection", 100, 120, true, true, false,
                 " 50-120 120-300 / 100-250"},
        SplitRow{"AtAClipsEdge", "a cut at a clip's edge cuts nothing", 0, 300, false, true, false, " 50-300* / 100-250"},
        SplitRow{"NothingSelected", "nothing selected: every clip, yet the question says no", 0, 120, false, false, false,
                 " 50-120 120-300 / 100-120 120-250"}),
    [](const ::testing::TestParamInfo<SplitRow>& info) { return std::string(info.param.name); });

TEST_F(ClipSplit, SplittingAllAndRazoring)
{
    document_->SetPlayPosition(200, true);
    document_->GetClipSelectionManager()->SelectItem(x, true);
    EXPECT_TRUE(document_->CanSplitClips(true));
    // With true the split takes every clip at 200, not just the selected x, and no piece is
    // selected afterwards, not even those of x.
    document_->SplitClips(true);
    EXPECT_EQ(Layout(), " 50-200 200-300 / 100-200 200-250");
    ASSERT_TRUE(document_->GetUndoer()->Undo());

    // The last argument decides whether the new pieces are selected. An empty list stands for all
    // clips, not for none.
    document_->RazorClips({}, 150, true);
    EXPECT_EQ(Layout(), " 50-150* 150-300* / 100-150* 150-250*") << "an empty list razors every clip";
    EXPECT_EQ(document_->GetUndoer()->CouldUndoAction()->GetActionString(), u"Razor");
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    document_->RazorClips({z}, 150, false);
    EXPECT_EQ(Layout(), " 50-300 / 100-150 150-250");
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    ASSERT_TRUE(document_->GetUndoer()->Redo());
    EXPECT_EQ(Layout(), " 50-300 / 100-150 150-250");

    const size_t before = Entries();
    // x ends at 300, so 400 meets nothing and no entry is posted.
    document_->RazorClips({x}, 400, true);
    EXPECT_EQ(Entries(), before) << "a time that misses the clips";
}

TEST_F(ClipSplit, GroupsFollowTheGroupingSwitch)
{
    // Both passes use the same session, which works only because each ends with its split undone
    // and its group taken out again.
    for (const bool grouping : {true, false}) {
        SCOPED_TRACE(grouping ? "grouping on" : "grouping off");
        app::SetGroupingEnabled(grouping);
        const GroupPtr drums = Group({x, z}, u"Drums", 100.0);
        document_->SetPlayPosition(150, true);
        document_->SplitClips(true);
        const auto groups = document_->GetClipGroupManager()->GetSelection();
        // The cut keeps the original clip object as the left piece, so x and z are still the left
        // parts and the right ones are second on their tracks.
        ClipPtr right1 = *std::next(session_.track1->ClipBegin());
        ClipPtr right2 = *std::next(session_.track2->ClipBegin());
        GroupPtr left, right;
        ASSERT_TRUE(document_->GetGroupFromClip(x, left));
        ASSERT_TRUE(document_->GetGroupFromClip(right1, right));
        GroupPtr other;
        ASSERT_TRUE(document_->GetGroupFromClip(right2, other));
        // Pieces on the same side of the cut belong together across tracks, whether grouping is on
        // or off.
        EXPECT_EQ(other, right);
        ASSERT_TRUE(document_->GetGroupFromClip(z, other));
        EXPECT_EQ(other, left);
        // With grouping on, the two sides become two new groups of 2; the left one inherits name
        // and hue, the right one gets a generated name. With it off, the old group object stays
        // and simply grows from 2 to 4 clips.
        if (grouping) {
            EXPECT_EQ(groups.size(), 2u);
            EXPECT_FALSE(document_->GetClipGroupManager()->IsSelected(drums)) << "the old group is gone";
            EXPECT_EQ(left->GetName(), u"Drums");
            EXPECT_DOUBLE_EQ(left->GetHue(), 100.0);
            EXPECT_EQ(left->GetClipCount(), 2u);
            EXPECT_EQ(right->GetName(), u"Group 1");
            EXPECT_EQ(right->GetClipCount(), 2u);
        } else {
            EXPECT_EQ(groups, std::vector<GroupPtr>{drums});
            EXPECT_EQ(left, drums);
            EXPECT_EQ(right, drums) << "the right pieces joined the old group";
            EXPECT_EQ(drums->GetClipCount(), 4u);
        }
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Layout(), " 50-300 / 100-250");
        // The undo also has to leave the clip's place in its source alone; the layout shows only
        // its times on the track.
        EXPECT_EQ(x->GetContentInPoint(), 0);
        EXPECT_EQ(document_->GetClipGroupManager()->GetSelection(), std::vector<GroupPtr>{drums});
        EXPECT_EQ(drums->GetClipCount(), 2u);
        // Without this the next pass would put x and z into a second group while they are still
        // members of this one.
        document_->GetClipGroupManager()->DeselectItem(drums);
    }
}

TEST(ClipSplitMix, ThePiecesPlayAsTheClipsDid)
{
    const sessiontest::SessionPtr document = sessiontest::NewSession(60000);
    edtest::Session session(document->GetMultitrackSequence());
    const auto source = mixtest::Source(2, 100000, mixtest::Signal);
    // A clip with fades clear of the cuts, crossfading into the next; another track cut too.
    const auto x = mixtest::AddClip(document->GetMultitrackSequence(), session.track1, source, 1000, 29000, 300);
    // Clips here are given as start and length: x runs 1000-30000 and w 28000-50000, so they
    // overlap for 2000, which the crossfade fills.
    const auto w = mixtest::AddClip(document->GetMultitrackSequence(), session.track1, source, 28000, 22000, 40000);
    edtest::Crossfade(x, w);
    x->SetFadeInParams(edtest::Fade(0, 2000, true, 2, false));
    mixtest::AddClip(document->GetMultitrackSequence(), session.track2, source, 3000, 40000, 7000);
    const mixtest::Planes before = mixtest::Mix(document->GetMultitrackSequence(), 0, 60000);
    // Comparing two empty mixes would succeed without showing anything.
    ASSERT_FALSE(before.empty());

    // Cuts at 5000 and 20000. Only x and the clip on track2, which runs 3000-43000, span them: x
    // becomes three pieces beside w, hence 4 and 3.
    document->SetTimeSelection(5000, 15000, app::kCTISync_None, true);
    document->SplitClips(true);
    ASSERT_EQ(session.track1->Count(), 4u);
    EXPECT_EQ(session.track2->Count(), 3u);
    // Exact equality, with no tolerance: the pieces have to read the same source samples with the
    // same gain, fade-in and crossfade as the whole clips.
    EXPECT_EQ(mixtest::MaxDifference(mixtest::Mix(document->GetMultitrackSequence(), 0, 60000), before), 0.0);
    // This test has no fixture, so it makes the closing call itself that the others leave to
    // TearDown.
    document->SetDocumentReadyForClose();
}

} // namespace
