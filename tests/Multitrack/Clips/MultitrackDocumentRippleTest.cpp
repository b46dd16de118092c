// Ripple edits of a session and the edits of time: which clips move, are cut, joined or removed,
// where keyframes, markers and grouped partners go, the z-orders repaired, and undo putting it all
// back.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "SessionTestSupport.h"
#include "Asset/MultitrackAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Metadata/Metadata.h"
#include "Multitrack/Document/SessionTimeBounds.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioParam.h"
#include "hbe/AudioParams.h"
#include "hbe/ComponentSlot.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/AudioGainComp.h"

namespace {

using namespace sessiontest;
using Extent = std::pair<int64_t, int64_t>;
using Extents = std::vector<Extent>;
using AnyClip = app::MultitrackDocument::ClipPtr;

// The expected lists in the tests are written in order of start time, whatever order the clips
// were added in, so the comparison relies on the track listing its clips that way.
Extents ExtentsOf(const TrackPtr& track)
{
    Extents extents;
    for (const auto& clip : track->GetClips())
        extents.emplace_back(clip->GetStartTime(), clip->GetEndTime());
    return extents;
}

/// Sets a boolean preference for the scope, taking the old value back after.
class ScopedPreference {
public:
    ScopedPreference(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool value)
        : section_(section), key_(key)
    {
        auto& settings = app::ApplicationSettings::Get();
        // had_ remembers whether a value was stored at all, as old_ alone can't tell a stored
        // false from no value.
        had_ = settings.GetValue<bool>(section_, key_, old_, kFile);
        settings.SetValue<bool>(section_, key_, value, nullptr, kFile);
    }
    // The value is written back even when none was stored before, so afterwards the key holds its
    // default explicitly.
    ~ScopedPreference()
    {
        // Unset stands for the default, which the callers' defaults give back.
        app::ApplicationSettings::Get().SetValue<bool>(section_, key_, had_ ? old_ : kDefault(key_), nullptr, kFile);
    }

private:
    // True for the one key named here and false for the others. A key whose default is true must
    // be added before it is used with this class, or the destructor would leave it switched off
    // for later tests.
    static bool kDefault(const zvcore::UTF16String& key) { return key == u"AdjustKeyframesOnRippleEdit"; }
    static constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
    zvcore::UTF16String section_, key_;
    bool old_ = false;
    bool had_ = false;
};

// Two empty audio tracks and a fresh history for each test. Calls to RippleDeleteTime take a
// start, a length and, third, whether all tracks take part; with false the selected tracks and
// their grouped partners do.
class Ripple : public ::testing::Test {
protected:
    void TearDown() override { document_->SetDocumentReadyForClose(); }
    size_t HistorySize() const { return document_->GetUndoer()->size(); }
    // A failed ASSERT in a helper leaves the helper alone, not the test that called it, so the
    // checks after a failed Undo or Redo still run.
    void Undo() { ASSERT_TRUE(document_->GetUndoer()->Undo()); }
    void Redo() { ASSERT_TRUE(document_->GetUndoer()->Redo()); }
    void Select(const std::vector<AnyClip>& clips) { document_->GetClipSelectionManager()->ReplaceSelection(clips, true); }
    size_t SelectedCount() const { return document_->GetClipSelectionManager()->GetSelectionCount(); }
    /// The track fader's volume keyframes at the times.
    void SetFaderKeyframes(const TrackPtr& track, const std::vector<int64_t>& times)
    {
        hvc::KeyframeSet set;
        for (int64_t t : times)
            set.insert(hvc::KeyframeBase<float>(0.5f, t));
        track->GetFaderComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes(set);
    }
    std::vector<int64_t> FaderKeyframeTimes(const TrackPtr& track) const
    {
        std::vector<int64_t> times;
        for (const auto& k : track->GetFaderComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().GetKeyframes())
            times.push_back(k.GetTime());
        return times;
    }

    SessionPtr document_ = NewSession(48000);
    TrackPtr track1_ = AddTrack(document_);
    TrackPtr track2_ = AddTrack(document_);
};

TEST_F(Ripple, DeleteTimeTableOnOneTrack)
{
    struct Row {
        const char* what;
        Extents before;
        Extents after;
    };
    // Range [100, 200) on every track; track 2 stays empty.
    const Row rows[] = {
        {"a clip ending at the start stays", {{0, 100}}, {{0, 100}}},
        {"a clip starting at the end moves by the length", {{200, 300}}, {{100, 200}}},
        {"a straddling clip is cut and joined at the start", {{50, 250}}, {{50, 100}, {100, 150}}},
        {"a clip wholly inside goes", {{120, 180}}, {}},
        {"a clip reaching in from before keeps its head", {{50, 150}}, {{50, 100}}},
        {"a clip reaching in from after keeps its tail, joined up", {{150, 300}}, {{100, 200}}},
        {"a clip covering exactly the range goes", {{100, 200}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<ClipPtr> clips;
        for (const Extent& e : row.before)
            clips.push_back(AddClip(document_, track1_, e.first, e.second));
        // Read anew for each row, since the entries of earlier rows stay in the history.
        const size_t history = HistorySize();
        // The call returns true even for the row where no clip changes; the history size is what
        // tells whether anything was done.
        ASSERT_TRUE(document_->RippleDeleteTime(100, 100, true, false));
        EXPECT_EQ(ExtentsOf(track1_), row.after);
        const bool changed = row.before != row.after;
        EXPECT_EQ(HistorySize(), history + (changed ? 1 : 0)) << "nothing to do posts nothing";
        if (changed) {
            Undo();
            EXPECT_EQ(ExtentsOf(track1_), row.before);
            Redo();
            EXPECT_EQ(ExtentsOf(track1_), row.after);
        }
        // Clears the track for the next row through the sequence rather than the document.
        for (const auto& clip : track1_->GetClips())
            document_->GetMultitrackSequence()->RemoveAudioClip(clip, track1_);
    }
    // Unlike a range that merely finds nothing to change, a zero length makes the call return
    // false.
    EXPECT_FALSE(document_->RippleDeleteTime(100, 0, true, false)) << "a zero length is refused";
}

TEST_F(Ripple, ClipNeverMovesBeforeZero)
{
    const ClipPtr clip = AddClip(document_, track1_, 10, 60);
    // DoRipple hands back an action and leaves posting it to the caller, so several moves can
    // share one entry. A null action means that the clip does not move.
    const auto action = document_->DoRipple(clip, 100, true);
    ASSERT_TRUE(action);
    document_->GetUndoer()->PostAction(action);
    // Moving 10-60 back by 100 would start it at -90. The move stops at 0 and the length of 50 is
    // kept, giving 0-50 rather than a clip trimmed at its head.
    EXPECT_EQ(ExtentsOf(track1_), (Extents{{0, 50}}));
    clip->SetLockedInTime(true);
    EXPECT_FALSE(document_->DoRipple(clip, 100, false)) << "a locked clip does not move";
}

TEST_F(Ripple, RemovedClipLeavesSelectionAndGroupAndSelectionEndsEmpty)
{
    const ClipPtr inside = AddClip(document_, track1_, 120, 180);
    const ClipPtr other = AddClip(document_, track1_, 300, 400);
    const ClipPtr third = AddClip(document_, track1_, 500, 600);
    // Three members, so that two are left once inside is removed and the group has reason to live
    // on.
    const auto group = SelectAndGroup(document_, {inside, other, third});
    ASSERT_TRUE(group);
    Select({inside, other});
    ASSERT_TRUE(document_->RippleDeleteTime(100, 100, true, false));
    EXPECT_FALSE(group->HasClip(inside));
    EXPECT_TRUE(group->HasClip(other));
    // other survives the edit and was selected, yet the selection is emptied as a whole, not just
    // relieved of the removed clip.
    EXPECT_EQ(SelectedCount(), 0u);
    Undo();
    EXPECT_TRUE(group->HasClip(inside));
    EXPECT_TRUE(document_->GetClipSelectionManager()->IsSelected(other)) << "undo selects what was selected";
}

// After a ripple the moved clips may land on a locked one. The clip that would otherwise be hidden
// is raised above the highest z-order involved: here 3, so the raised one gets 4.
TEST_F(Ripple, LockedClipStaysAndOverlapsAreRaised)
{
    struct Row {
        const char* what;
        Extent moved;
        bool lockedRaised;
    };
    // The move is by 100 in both rows. 200-300 lands at 100-200 and shares 150-200 with the locked
    // 150-260, so the moved clip is raised. 200-500 lands at 100-400 and covers the locked clip
    // whole, so the locked clip is raised, although its 3 is above the moved clip's 1 already.
    const Row rows[] = {
        {"the moved clip lands partly over the locked one: it is raised", {200, 300}, false},
        {"the moved clip covers the locked one and is longer: the locked one is raised", {200, 500}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // It reaches into the deleted range 100-200 from behind, so an unlocked clip in its place
        // would be cut at 200.
        const ClipPtr locked = AddClip(document_, track1_, 150, 260);
        locked->SetLockedInTime(true);
        locked->SetZOrder(3);
        const ClipPtr moved = AddClip(document_, track1_, row.moved.first, row.moved.second);
        moved->SetZOrder(1);
        ASSERT_TRUE(document_->RippleDeleteTime(100, 100, true, false));
        EXPECT_EQ(locked->GetStartTime(), 150) << "a locked clip is neither moved nor cut";
        EXPECT_EQ(locked->GetEndTime(), 260);
        EXPECT_EQ(moved->GetStartTime(), row.moved.first - 100);
        const ClipPtr& raised = row.lockedRaised ? locked : moved;
        const ClipPtr& under = row.lockedRaised ? moved : locked;
        EXPECT_EQ(raised->GetZOrder(), 4);
        EXPECT_GT(raised->GetZOrder(), under->GetZOrder());
        // Z-orders belong to the same entry as the move: one undo has to put back 3, 1 and the
        // start time.
        Undo();
        EXPECT_EQ(locked->GetZOrder(), 3);
        EXPECT_EQ(moved->GetZOrder(), 1);
        EXPECT_EQ(moved->GetStartTime(), row.moved.first);
        document_->GetMultitrackSequence()->RemoveAudioClip(locked, track1_);
        document_->GetMultitrackSequence()->RemoveAudioClip(moved, track1_);
    }
    // Nothing posted, nothing raised: a locked clip and a moving clip that cannot move.
    const ClipPtr locked = AddClip(document_, track1_, 150, 260);
    locked->SetLockedInTime(true);
    locked->SetZOrder(3);
    // The locked clip is the only one on the tracks now, so the range meets nothing it may change,
    // and the z-order repair must not run on its own.
    const size_t history = HistorySize();
    document_->RippleDeleteTime(100, 100, true, false);
    EXPECT_EQ(HistorySize(), history);
    EXPECT_EQ(locked->GetZOrder(), 3);
}

TEST_F(Ripple, KeyframesAreCutShiftedOrLeftByPreference)
{
    // Keyframes treat the range as closed, unlike clips: those at 100, 150 and 200 go. 201 moves
    // to 101 and 400 to 300. The pair 200 and 201 pins down that edge.
    SetFaderKeyframes(track1_, {50, 100, 150, 200, 201, 400});
    ASSERT_TRUE(document_->RippleDeleteTime(100, 100, true, false));
    EXPECT_EQ(FaderKeyframeTimes(track1_), (std::vector<int64_t>{50, 101, 300}));
    Undo();
    EXPECT_EQ(FaderKeyframeTimes(track1_), (std::vector<int64_t>{50, 100, 150, 200, 201, 400}));

    // A keyframe exactly at the insert position moves along with the later ones: 100 becomes 150,
    // while 50 stays.
    ASSERT_TRUE(document_->InsertTime(100, 50));
    EXPECT_EQ(FaderKeyframeTimes(track1_), (std::vector<int64_t>{50, 150, 200, 250, 251, 450}));
    Undo();

    // Lasts to the end of the test, so both edits below run with the preference off. The edits
    // above count on it being on.
    const ScopedPreference still(app::kSection_RootPrefsMultitrack, u"AdjustKeyframesOnRippleEdit", false);
    // Gives the ripple a clip to move, so that the unchanged keyframe times come from the
    // preference and not from an edit that had nothing to do.
    AddClip(document_, track1_, 300, 400);
    ASSERT_TRUE(document_->RippleDeleteTime(100, 100, true, false));
    EXPECT_EQ(FaderKeyframeTimes(track1_), (std::vector<int64_t>{50, 100, 150, 200, 201, 400}));
    ASSERT_TRUE(document_->InsertTime(100, 50));
    EXPECT_EQ(FaderKeyframeTimes(track1_), (std::vector<int64_t>{50, 100, 150, 200, 201, 400}));
}

TEST_F(Ripple, KeyframesFollowWithoutMakingTheStagesATrackHasNotMade)
{
    // The two tracks are opposites: track1_ has keyframes and no clips, track2_ a clip and no
    // stages. The edit has to move both without asking track2_ for a fader that does not exist
    // yet.
    SetFaderKeyframes(track1_, {50, 300});
    AddClip(document_, track2_, 300, 400);
    ASSERT_TRUE(document_->RippleDeleteTime(100, 100, true, false));
    EXPECT_EQ(FaderKeyframeTimes(track1_), (std::vector<int64_t>{50, 200}));
    EXPECT_EQ(ExtentsOf(track2_), (Extents{{200, 300}}));
    EXPECT_EQ(MadeStages(track1_), std::vector<std::string>{"fader"});
    // FaderKeyframeTimes is not called on track2_ here, because it goes through the fader and
    // might make the very stage this check says is absent.
    EXPECT_TRUE(MadeStages(track2_).empty());
    Undo();
    EXPECT_EQ(FaderKeyframeTimes(track1_), (std::vector<int64_t>{50, 300}));
}

TEST_F(Ripple, GroupedPartnersOnUnselectedTracksFollow)
{
    const ClipPtr mover = AddClip(document_, track1_, 300, 400);
    const ClipPtr after = AddClip(document_, track2_, 200, 300);
    const ClipPtr reaching = AddClip(document_, track2_, 150, 250);
    const ClipPtr loose = AddClip(document_, track2_, 500, 600);
    ASSERT_TRUE(SelectAndGroup(document_, {mover, after, reaching}));
    // Only track1_ is selected, so whatever happens on track2_ below comes through the group.
    document_->GetTrackSelectionManager()->ReplaceSelection({track1_}, true);
    // mover goes from 300 to 200, and after, which starts right at the range's end, follows from
    // 200 to 100. reaching starts at 150, before that end, so it keeps its place although it is in
    // the group.
    ASSERT_TRUE(document_->RippleDeleteTime(100, 100, false, false));
    EXPECT_EQ(mover->GetStartTime(), 200);
    EXPECT_EQ(after->GetStartTime(), 100) << "a partner starting at the end moves";
    EXPECT_EQ(reaching->GetStartTime(), 150) << "a partner reaching into the range is neither moved";
    EXPECT_EQ(reaching->GetEndTime(), 250) << "... nor cut";
    EXPECT_EQ(loose->GetStartTime(), 500) << "a clip of no group on an unselected track stays";
}

TEST_F(Ripple, MarkersFollowOnlyAllTracksUnlocked)
{
    const auto markers = document_->GetMultitrackAsset()->GetMetadata()->GetMarkerContainer();
    // Placed at 500, behind the range, so that following the edit would take it to 400.
    const boost::intrusive_ptr<hbe::Marker> marker(new hbe::Marker(hbe::kMarkerType_Cue, u"M", 500));
    markers->AddMarkers({marker});
    AddClip(document_, track1_, 300, 400);
    document_->GetTrackSelectionManager()->ReplaceSelection({track1_}, true);

    // One condition is varied at a time, with an undo between: first not all tracks, then all
    // tracks with markers locked, then all tracks with markers free. Only the last moves the
    // marker.
    ASSERT_TRUE(document_->RippleDeleteTime(100, 100, false, false));
    EXPECT_EQ(marker->GetStart(), 500) << "selected tracks only";
    Undo();
    {
        // The inner block ends the preference's scope before the last case, which needs the
        // markers unlocked again.
        const ScopedPreference locked(app::kSection_RootPrefsData, app::kPref_Data_LockMarkersToTimeLine, true);
        ASSERT_TRUE(document_->RippleDeleteTime(100, 100, true, false));
        EXPECT_EQ(marker->GetStart(), 500) << "locked to the time line";
        Undo();
    }
    ASSERT_TRUE(document_->RippleDeleteTime(100, 100, true, false));
    EXPECT_EQ(marker->GetStart(), 400);
    Undo();
    EXPECT_EQ(marker->GetStart(), 500);
}

// The regions of a (100-200) and b (200-300) touch and act as one region 100-300. late therefore
// moves by 200, from 400 to 200.
TEST_F(Ripple, DeleteSelectedClipsMergesTouchingRegions)
{
    const ClipPtr a = AddClip(document_, track1_, 100, 200);
    const ClipPtr b = AddClip(document_, track1_, 200, 300);
    const ClipPtr late = AddClip(document_, track1_, 400, 500);
    // Starts at 250, inside the merged region, and is not selected. It moves by the 150 that lie
    // before its start, to 100, and is neither cut nor removed.
    const ClipPtr overlapping = AddClip(document_, track1_, 250, 350);
    const ClipPtr early = AddClip(document_, track1_, 0, 50);
    const ClipPtr third = AddClip(document_, track2_, 0, 50);
    // third keeps a second member in the group after a is gone. It sits on the other track at
    // 0-50, out of the way of the edit.
    const auto group = SelectAndGroup(document_, {a, late, third});
    // Replaces the selection that grouping needed, so that late and third are not deleted as well.
    Select({a, b});
    ASSERT_TRUE(document_->RippleDeleteSelectedClips());
    EXPECT_EQ(late->GetStartTime(), 200);
    EXPECT_EQ(overlapping->GetStartTime(), 100) << "earlier by the part of the region before it";
    EXPECT_EQ(early->GetStartTime(), 0);
    EXPECT_FALSE(track1_->FindClip(a));
    EXPECT_FALSE(track1_->FindClip(b));
    EXPECT_FALSE(group->HasClip(a)) << "a removed clip leaves its group";
    EXPECT_EQ(SelectedCount(), 0u);
    Undo();
    EXPECT_EQ(ExtentsOf(track1_), (Extents{{0, 50}, {100, 200}, {200, 300}, {250, 350}, {400, 500}}));
    EXPECT_TRUE(group->HasClip(a));
}

TEST_F(Ripple, GapAtThePlayPosition)
{
    struct Row {
        const char* what;
        Extents clips;
        int64_t position;
        bool gap;
        Extents after;
    };
    // Between 0-100 and 300-400 the gap is 100-300, so the later clip moves by 200 to 100-200.
    // With no clip before the position the gap is taken from 0, and 300-400 moves by 300 to 0-100.
    // Without a clip after the position there is nothing to pull up and so no gap.
    const Row rows[] = {
        {"between two clips", {{0, 100}, {300, 400}}, 200, true, {{0, 100}, {100, 200}}},
        {"inside a clip", {{0, 100}, {300, 400}}, 50, false, {}},
        {"nothing after", {{0, 100}}, 200, false, {}},
        {"nothing before: the gap starts at 0", {{300, 400}}, 200, true, {{0, 100}}},
    };
    // The gap is looked for on a single selected track; the end of the test selects two and gets a
    // refusal.
    document_->GetTrackSelectionManager()->ReplaceSelection({track1_}, true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const Extent& e : row.clips)
            AddClip(document_, track1_, e.first, e.second);
        document_->SetPlayPosition(row.position, true);
        EXPECT_EQ(document_->CanRippleDeleteGap(), row.gap);
        const size_t history = HistorySize();
        // Returns true even when there is no gap, so the history size and the clips' extents
        // decide the row.
        EXPECT_TRUE(document_->RippleDeleteGap());
        EXPECT_EQ(HistorySize(), history + (row.gap ? 1 : 0));
        // In rows without a gap the after list is left empty and not looked at: the clips have to
        // be as they were.
        EXPECT_EQ(ExtentsOf(track1_), row.gap ? row.after : row.clips);
        for (const auto& clip : track1_->GetClips())
            document_->GetMultitrackSequence()->RemoveAudioClip(clip, track1_);
    }
    document_->GetTrackSelectionManager()->ReplaceSelection({track1_, track2_}, true);
    AddClip(document_, track1_, 300, 400);
    EXPECT_FALSE(document_->CanRippleDeleteGap()) << "two selected tracks";
}

TEST_F(Ripple, InsertTimeMovesSplitsAndKeepsGroups)
{
    const ClipPtr atPosition = AddClip(document_, track1_, 150, 200);
    const ClipPtr endingThere = AddClip(document_, track2_, 50, 150);
    const ClipPtr spanning = AddClip(document_, track2_, 100, 300);
    const ClipPtr partner = AddClip(document_, track2_, 600, 700);
    const auto group = SelectAndGroup(document_, {spanning, partner});
    Select({spanning});
    // Inserting 100 at 150 cuts only the clip that truly spans the position: spanning becomes
    // 100-150 and 250-400. The clip ending at 150 stays and partner moves from 600 to 700.
    ASSERT_TRUE(document_->InsertTime(150, 100));
    EXPECT_EQ(ExtentsOf(track1_), (Extents{{250, 300}})) << "a clip at the position moves whole";
    EXPECT_EQ(ExtentsOf(track2_), (Extents{{50, 150}, {100, 150}, {250, 400}, {700, 800}}));
    EXPECT_EQ(group->GetClipCount(), 3u) << "the right part joins the group";
    EXPECT_EQ(SelectedCount(), 0u);
    Undo();
    EXPECT_EQ(ExtentsOf(track2_), (Extents{{50, 150}, {100, 300}, {600, 700}}));
    EXPECT_EQ(group->GetClipCount(), 2u);
    EXPECT_TRUE(document_->GetClipSelectionManager()->IsSelected(spanning));
    // The right part made by the cut leaves the session with the undo, so just the original clip
    // may come back selected.
    EXPECT_EQ(SelectedCount(), 1u) << "undo selects no clip the session does not hold";
    EXPECT_FALSE(document_->InsertTime(150, 0));
}

TEST_F(Ripple, TimesNearTheEndsOfTheRangeSaturateOrAreRefused)
{
    // The bound is below the largest int64_t value, so the test tells apart two dangers: a sum
    // that overflows and a sum that merely passes the bound.
    constexpr int64_t kFarthest = app::kFarthestSessionTime;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    AddClip(document_, track1_, 100, 300);
    AddClip(document_, track2_, 50, 400);
    const size_t entries = HistorySize();
    // Inserting time that would take a clip past the session's bound, or from a position past it,
    // changes nothing.
    struct Insert {
        int64_t position, length;
    } refused[] = {{0, kMax}, {24000, kMax - 10}, {0, kFarthest}, {kMax, 10}, {std::numeric_limits<int64_t>::min(), 10},
                   {150, -kMax}};
    // 24000 plus kMax - 10 would overflow, so the check can't simply add and compare. 0 with
    // kFarthest overflows nothing but would push the clip ends at 300 and 400 past the bound. The
    // last entries have a position outside the range at either end, and a negative length.
    for (const Insert& insert : refused)
        EXPECT_FALSE(document_->InsertTime(insert.position, insert.length)) << insert.position << " " << insert.length;
    EXPECT_EQ(HistorySize(), entries);
    EXPECT_EQ(ExtentsOf(track1_), (Extents{{100, 300}}));
    // Up to the bound it is taken: what ends last (the session or the clip cut at 200) ends there.
    const int64_t last = std::max<int64_t>(400, document_->GetMultitrackSequence()->GetDuration());
    // The largest length still accepted: last + length is exactly kFarthest.
    const int64_t length = kFarthest - last;
    ASSERT_TRUE(document_->InsertTime(200, length));
    EXPECT_EQ(ExtentsOf(track2_), (Extents{{50, 200}, {200 + length, 400 + length}}));
    Undo();
    // A ripple over a range that runs past every sum deletes up to the bound; one wholly past it
    // is empty.
    EXPECT_FALSE(document_->RippleDeleteTime(kMax - 1000, kMax - 1000, true, false));
    // 200 + kMax would overflow, so the end of the range is held at the bound instead. Everything
    // from 200 on goes, and both clips keep their heads.
    ASSERT_TRUE(document_->RippleDeleteTime(200, kMax, true, false));
    EXPECT_EQ(ExtentsOf(track1_), (Extents{{100, 200}}));
    EXPECT_EQ(ExtentsOf(track2_), (Extents{{50, 200}}));
}

TEST_F(Ripple, LiftRegion)
{
    struct Row {
        const char* what;
        Extent clip;
        // Holds a start and a length, unlike clip and after, which hold starts and ends: {150,
        // 100} means 150-250.
        Extent range;
        bool ripple;
        Extents after;
    };
    // The same cut at 150-250 leaves 250-300 in place without ripple and moves it to 150-200 with
    // it. For the head, the range 50-150 takes 100-150 off the clip, and the remaining 150-300
    // moves by the full 100 to 50-200, not just by the 50 that were cut.
    const Row rows[] = {
        {"a hole", {100, 300}, {150, 100}, false, {{100, 150}, {250, 300}}},
        {"joined up", {100, 300}, {150, 100}, true, {{100, 150}, {150, 200}}},
        {"the head, joined up", {100, 300}, {50, 100}, true, {{50, 200}}},
        {"covered whole", {100, 300}, {100, 200}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ClipPtr clip = AddClip(document_, track1_, row.clip.first, row.clip.second);
        // Both lists are filled by the call: pieces with what is left of the clip, removed with
        // the clip itself if nothing is left. They are made anew per row, so the sizes below count
        // one lift.
        app::MultitrackDocument::ClipList pieces, removed;
        const auto action = document_->LiftRegion(clip, pieces, removed, row.range.first, row.range.second, row.ripple);
        ASSERT_TRUE(action);
        // As with DoRipple, the returned action is the caller's to post.
        document_->GetUndoer()->PostAction(action);
        EXPECT_EQ(ExtentsOf(track1_), row.after);
        EXPECT_EQ(pieces.size(), row.after.size());
        EXPECT_EQ(removed.size(), row.after.empty() ? 1u : 0u);
        for (const auto& c : track1_->GetClips())
            document_->GetMultitrackSequence()->RemoveAudioClip(c, track1_);
    }
    // An armed clip gives a null action and leaves the list of pieces empty, so a caller has to
    // test the action before posting it.
    const ClipPtr armed = AddClip(document_, track1_, 100, 300);
    armed->ArmForRecord(true);
    app::MultitrackDocument::ClipList pieces, removed;
    EXPECT_FALSE(document_->LiftRegion(armed, pieces, removed, 150, 100, false)) << "an armed clip is never lifted";
    EXPECT_TRUE(pieces.empty());
}

TEST_F(Ripple, SilenceTreatsTouchingClipsAsInsideAndLeavesThemAlone)
{
    const ClipPtr before = AddClip(document_, track1_, 0, 100);
    const ClipPtr after = AddClip(document_, track1_, 200, 300);
    const ClipPtr under = AddClip(document_, track2_, 50, 250);
    // The selection runs from 100 to 200. before ends and after starts exactly on its edges, while
    // under spans it whole and is the one clip to be silenced.
    document_->SetTimeSelection(100, 100, app::kCTISync_None, true);
    // Silencing is written as keyframes on the clip's gain, so an empty set means that the clip's
    // audio was left as it was.
    const auto gainKeyframes = [](const ClipPtr& clip) {
        return clip->GetComponent(hbe::kComponentSlot_ClipGain)->GetAudioParams()->GetAudioParam(0)
            ->GetKeyframeContainer().GetKeyframes();
    };
    const size_t history = HistorySize();
    document_->SilenceTimeSelection(false);
    EXPECT_EQ(HistorySize(), history + 1);
    EXPECT_TRUE(gainKeyframes(before).empty()) << "touching clips keep their audio";
    EXPECT_TRUE(gainKeyframes(after).empty());
    EXPECT_FALSE(gainKeyframes(under).empty());
    Undo();
    EXPECT_TRUE(gainKeyframes(under).empty());

    Select({before});
    // With true only selected clips are considered, and before merely touches the range. The entry
    // undone above is kept for redo and still counted, hence history + 1 again.
    document_->SilenceTimeSelection(true);
    EXPECT_EQ(HistorySize(), history + 1) << "nothing under the range selected: nothing posted";
}

} // namespace
