// Copy, cut and paste of clips through the multitrack clipboard: what a copy holds, what a cut
// takes out, where a paste puts the clips (tracks mapped, made or passed over), and undo.

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "SessionTestSupport.h"
#include "Asset/ClipSelectionClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"

namespace {

using namespace sessiontest;
using AnyClip = app::MultitrackDocument::ClipPtr;
using AnyTrack = app::MultitrackDocument::TrackPtr;
using Slot = app::ClipboardTemplate<app::ClipSelectionClipboardInfo>;
using Extent = std::pair<int64_t, int64_t>;
using Extents = std::vector<Extent>;

// Start and end of the track's clips in the order the track holds them. The expected lists below
// are in start order even where clips were added in another order.
Extents ExtentsOf(const TrackPtr& track)
{
    Extents extents;
    for (const auto& clip : track->GetClips())
        extents.emplace_back(clip->GetStartTime(), clip->GetEndTime());
    return extents;
}

// Shared ground for the tests below: a 48000 Hz session and an initialised clipboard manager. The
// session is a member, so it is made before SetUp runs. The helpers act on whatever document_
// currently holds, which lets a test replace the session midway.
class Clipboards : public ::testing::Test {
protected:
    void SetUp() override { app::ClipboardManager::Get().Initialize(); }
    void TearDown() override
    {
        // The document is closed while the clipboards still exist; only then is the manager
        // terminated.
        document_->SetDocumentReadyForClose();
        app::ClipboardManager::Get().Terminate();
    }
    static Slot& Clipboard()
    {
        // Needs an initialised manager, as the pointer is dereferenced unchecked. The cast to a
        // reference throws if the multitrack clipboard is of another type.
        return dynamic_cast<Slot&>(*app::ClipboardManager::Get().GetMultitrackClipboard());
    }
    void Select(const std::vector<AnyClip>& clips) { document_->GetClipSelectionManager()->ReplaceSelection(clips, true); }
    void SelectTrack(const AnyTrack& track) { document_->GetTrackSelectionManager()->ReplaceSelection({track}, true); }
    void Undo() { ASSERT_TRUE(document_->GetUndoer()->Undo()); }
    void Redo() { ASSERT_TRUE(document_->GetUndoer()->Redo()); }
    size_t HistorySize() const { return document_->GetUndoer()->size(); }
    std::vector<AnyClip> Selected() const { return document_->GetClipSelectionManager()->GetSelection(); }

    SessionPtr document_ = NewSession(48000);
};

// --- copy

TEST_F(Clipboards, CopyCutsTheCopiesDownToTheTimeSelection)
{
    // The selection covers 100 to 300. The first clip starts exactly where it ends and so shares
    // no frame with it, the second reaches beyond it on both sides, and the third lies clear of
    // it.
    const TrackPtr track = AddTrack(document_);
    const ClipPtr touching = AddClip(document_, track, 300, 400);
    const ClipPtr spanning = AddClip(document_, track, 0, 1000);
    const ClipPtr outside = AddClip(document_, track, 2000, 2100);
    Select({touching, spanning, outside});
    document_->SetTimeSelection(100, 200, app::kCTISync_None, true);
    EXPECT_TRUE(document_->CanCopy());
    document_->Copy();
    const app::ClipSelectionClipboardInfo item = Clipboard().GetItem();
    EXPECT_EQ(item.mSelectionStart, 100);
    EXPECT_EQ(item.mSelectionLength, 200);
    ASSERT_EQ(item.mTrackClips.size(), 1u) << "a clip touching the selection only at its start gives nothing";
    const AnyClip copy = item.mTrackClips.begin()->second;
    EXPECT_NE(copy, AnyClip(spanning)) << "a fresh clip";
    EXPECT_EQ(copy->GetStartTime(), 100);
    EXPECT_EQ(copy->GetEndTime(), 300);
    // The clip started at 0, so cutting its copy to start at 100 moves the content in point by the
    // same 100 frames and the copy still plays the same material.
    EXPECT_EQ(copy->GetContentInPoint(), 100);
    // The copy sits on no track, so it doesn't depend on the session's own clips staying where
    // they are.
    EXPECT_EQ(copy->GetContainer(), nullptr);
    EXPECT_EQ(ExtentsOf(track), (Extents{{0, 1000}, {300, 400}, {2000, 2100}})) << "copying changes nothing";
}

TEST_F(Clipboards, CopyRemembersGroupsOfTwoAndRelinksCrossfadesBetweenCopies)
{
    const TrackPtr track = AddTrack(document_);
    const ClipPtr a = AddClip(document_, track, 0, 1000);
    const ClipPtr b = AddClip(document_, track, 800, 2000);
    const ClipPtr c = AddClip(document_, track, 1800, 3000);
    // Each crossfade is linked by hand from both sides: a with b, and b with c.
    a->SetTailCrossfadeClip(b);
    b->SetHeadCrossfadeClip(a);
    b->SetTailCrossfadeClip(c);
    c->SetHeadCrossfadeClip(b);
    const ClipPtr lone = AddClip(document_, track, 5000, 6000);
    const ClipPtr other = AddClip(document_, track, 7000, 8000);
    SelectAndGroup(document_, {a, b, c});
    SelectAndGroup(document_, {lone, other});
    // Two of the first group's three clips are copied, but just one of the second group's two. The
    // first group therefore gives a list of two and the second gives none.
    Select({a, b, lone});
    document_->Copy();
    const app::ClipSelectionClipboardInfo item = Clipboard().GetItem();
    ASSERT_EQ(item.mTrackClips.size(), 3u);
    ASSERT_EQ(item.mClipGroups.size(), 1u) << "one of a group makes no group list";
    ASSERT_EQ(item.mClipGroups.front().size(), 2u);
    const auto copyA = boost::dynamic_pointer_cast<hbe::AudioClip>(item.mClipGroups.front()[0]);
    const auto copyB = boost::dynamic_pointer_cast<hbe::AudioClip>(item.mClipGroups.front()[1]);
    EXPECT_EQ(copyA->GetStartTime(), 0);
    EXPECT_EQ(copyA->GetTailCrossfadeClip(), copyB) << "the crossfade between copies survives";
    EXPECT_EQ(copyB->GetHeadCrossfadeClip(), copyA);
    // The partner c stays behind. A link kept here would tie the clipboard's clip to one that is
    // still in the session.
    EXPECT_FALSE(copyB->GetTailCrossfadeClip()) << "no link to a clip that was not copied";

    // Only video clips: the previous item stays.
    const auto videoTrack = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"Video");
    document_->GetMultitrackSequence()->InsertVideoClipTrack(videoTrack, 0);
    const auto video = hbe::VideoClip::CreateClip(0, 1000, 0, hbe::VideoFormat(), 48000, nullptr);
    ASSERT_TRUE(document_->GetMultitrackSequence()->AddVideoClip(video, videoTrack));
    // The selection isn't empty, yet holds nothing that can be copied. The three clips from the
    // copy above must still be in the clipboard afterwards.
    Select({video});
    EXPECT_FALSE(document_->CanCopy());
    document_->Copy();
    EXPECT_EQ(Clipboard().GetItem().mTrackClips.size(), 3u);
    // Nor does a cut of them without a time selection do anything, not even a copy.
    const size_t history = HistorySize();
    document_->Cut();
    EXPECT_EQ(HistorySize(), history);
    EXPECT_EQ(Clipboard().GetItem().mTrackClips.size(), 3u);
    EXPECT_TRUE(videoTrack->FindClip(video));
}

// --- cut

TEST_F(Clipboards, CutOverTheTimeSelection)
{
    const TrackPtr track = AddTrack(document_);
    // The selection of 100 to 300 covers this clip entirely, while it leaves a piece of the next
    // clip on either side. The partner is grouped with the covered clip but not selected, so the
    // cut must not touch it.
    const ClipPtr covered = AddClip(document_, track, 150, 250);
    const ClipPtr middle = AddClip(document_, track, 0, 1000);
    const ClipPtr partner = AddClip(document_, track, 3000, 4000);
    const auto group = SelectAndGroup(document_, {covered, partner});
    Select({covered, middle});
    document_->SetTimeSelection(100, 200, app::kCTISync_None, true);
    const size_t history = HistorySize();
    document_->Cut();
    // Removing one clip and splitting another make a single entry, so one Undo restores both.
    ASSERT_EQ(HistorySize(), history + 1);
    EXPECT_EQ(document_->GetUndoer()->CouldUndoAction()->GetActionString(), u"Cut");
    EXPECT_EQ(Clipboard().GetItem().mTrackClips.size(), 2u);
    EXPECT_FALSE(track->FindClip(covered));
    // The condition also holds if no group remains; what matters is that the removed clip is in
    // none.
    EXPECT_FALSE(group && group->HasClip(covered));
    // From 0 to 1000 the cut leaves 0 to 100 and 300 to 1000. The later piece stays at 300, so the
    // gap isn't closed.
    EXPECT_EQ(ExtentsOf(track), (Extents{{0, 100}, {300, 1000}, {3000, 4000}}));
    const auto selected = Selected();
    ASSERT_EQ(selected.size(), 2u) << "the pieces of the clip cut in the middle";
    EXPECT_FALSE(document_->GetClipSelectionManager()->IsSelected(covered));
    Undo();
    EXPECT_EQ(ExtentsOf(track), (Extents{{0, 1000}, {150, 250}, {3000, 4000}}));
}

TEST_F(Clipboards, CutWithoutASelectionRemovesAndWithoutASlotDoesNothing)
{
    const TrackPtr track = AddTrack(document_);
    const ClipPtr clip = AddClip(document_, track, 100, 200);
    // No time selection has been set, so the cut takes the whole clip instead of a range of it.
    Select({clip});
    document_->Cut();
    EXPECT_FALSE(track->FindClip(clip));
    EXPECT_EQ(document_->GetUndoer()->CouldUndoAction()->GetActionString(), u"Cut");
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Clipboard().GetItem().mTrackClips.size(), 1u);
    Undo();
    EXPECT_TRUE(track->FindClip(clip));

    Select({});
    const size_t history = HistorySize();
    document_->Cut();
    EXPECT_EQ(HistorySize(), history) << "nothing selected, nothing cut";

    // Takes the clipboard away while a clip is selected, so the missing clipboard alone has to
    // stop the cut.
    app::ClipboardManager::Get().Terminate();
    Select({clip});
    document_->Cut();
    EXPECT_TRUE(track->FindClip(clip)) << "without a clipboard a cut would only lose the clip";
    EXPECT_FALSE(document_->CanPaste());
    // With no clipboard there is no clip that could differ in rate, so the answer is true, though
    // nothing can be pasted.
    EXPECT_TRUE(document_->ClipboardClipsMatchSampleRate());
    // Brings the manager back for TearDown, which terminates it again.
    app::ClipboardManager::Get().Initialize();
}

// --- paste

/// Ten tracks at visible 0..9 with clip tracks at 2, 4, 7 and (unless `withNine`) 9, buses
/// elsewhere; the master below them.
class Paste : public Clipboards {
protected:
    // Adds the tracks in order so that tracks_[i] is the track at visible index i. Without the
    // clip track at 9, a bus stands there and 7 is the last clip track.
    void Build(bool withNine)
    {
        const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
        for (int i = 0; i < 10; ++i) {
            if (i == 2 || i == 4 || i == 7 || (i == 9 && withNine)) {
                tracks_.push_back(AddTrack(document_));
            } else {
                auto bus = hbe::BusTrack::Create(format, u"Bus");
                document_->GetMultitrackSequence()->InsertBusTrack(bus, 1000, false);
                tracks_.push_back(bus);
            }
        }
    }
    // Looks the track up by its present position, so the answer changes once a paste inserts
    // tracks. Gives null where the track is not a clip track, such as a bus.
    TrackPtr ClipTrackAt(int visible) const
    {
        auto group = document_->GetMultitrackSequence()->GetAudioTrackGroup();
        return dynamic_cast<hbe::AudioClipTrack*>(group->GetTrackAtVisibleIndex(visible).get());
    }
    // Goes by the handle kept in Build, so it still means the same track after new ones are
    // inserted above or below. Gives null for a bus.
    TrackPtr At(int i) const { return dynamic_cast<hbe::AudioClipTrack*>(tracks_[size_t(i)].get()); }
    /// Copies clips [start, end) on the tracks at the visible indices.
    void CopyFrom(const std::vector<std::pair<int, Extent>>& clips)
    {
        std::vector<AnyClip> list;
        for (const auto& [visible, e] : clips)
            list.push_back(AddClip(document_, ClipTrackAt(visible), e.first, e.second));
        Select(list);
        // An empty time selection makes the copy take the clips whole; a range left over from
        // before would cut them down.
        document_->SetTimeSelection(0, 0, app::kCTISync_None, true);
        document_->Copy();
    }
    int NumTracks() const { return document_->GetMultitrackSequence()->GetAudioTrackGroup()->GetNumVisibleTracks(); }

    std::vector<AnyTrack> tracks_;
};

// The copied clips come from tracks 2 and 4, so their keys are two apart. Pasted with track 7
// selected, the first goes to 7 and the second to 9, with the same distance between them.
TEST_F(Paste, KeysKeepTheirDistancesOntoMappedOrNewTracks)
{
    struct Row {
        const char* what;
        bool withNine;
    };
    for (const Row& row : {Row{"onto 7 and 9", true}, Row{"onto 7 and new tracks at 8 (empty) and 9", false}}) {
        SCOPED_TRACE(row.what);
        tracks_.clear();
        // The current session is closed before its handle is replaced; TearDown then closes just
        // the last one.
        document_->SetDocumentReadyForClose();
        document_ = NewSession(48000, row.withNine ? u"A.hvsx" : u"B.hvsx");
        Build(row.withNine);
        CopyFrom({{2, {1000, 2000}}, {4, {1500, 2500}}});
        SelectTrack(tracks_[7]);
        document_->SetTimeSelection(10000, 100, app::kCTISync_None, true);
        const int before = NumTracks();
        const size_t history = HistorySize();
        document_->Paste();
        ASSERT_EQ(HistorySize(), history + 1);
        EXPECT_EQ(document_->GetUndoer()->CouldUndoAction()->GetActionString(), u"Paste Clips");
        // The earliest clip start, 1000, goes to the selection start at 10000. The other clip
        // moves by the same 9000 frames, from 1500 to 10500, so the offset between them survives.
        EXPECT_EQ(ExtentsOf(At(7)), (Extents{{10000, 11000}}));
        if (row.withNine) {
            EXPECT_EQ(NumTracks(), before);
            EXPECT_EQ(ExtentsOf(At(9)), (Extents{{10500, 11500}}));
        } else {
            // Clip track 7 has no clip track after it here. Two are made: an empty one at 8 to
            // keep the distance between the keys, and one at 9 for the second clip. The bus that
            // was at 9 is not used.
            EXPECT_EQ(NumTracks(), before + 2);
            ASSERT_TRUE(ClipTrackAt(8));
            EXPECT_TRUE(ClipTrackAt(8)->Empty());
            ASSERT_TRUE(ClipTrackAt(9));
            EXPECT_EQ(ExtentsOf(ClipTrackAt(9)), (Extents{{10500, 11500}}));
        }
        EXPECT_EQ(Selected().size(), 2u);
        Undo();
        // The new tracks belong to the paste's own entry, so undoing it once removes them together
        // with the clips.
        EXPECT_EQ(NumTracks(), before) << "undo takes the new tracks out";
        EXPECT_TRUE(At(7)->Empty());
        Redo();
        EXPECT_EQ(NumTracks(), before + (row.withNine ? 0 : 2));
        EXPECT_EQ(ExtentsOf(At(7)), (Extents{{10000, 11000}}));
    }
}

TEST_F(Paste, WithoutASelectionAtThePlayPositionAndFromTheLastOrANonClipTrack)
{
    Build(true);
    CopyFrom({{2, {1000, 2000}}, {4, {1500, 2500}}});
    // The last clip track selected: the second key needs a track after it.
    SelectTrack(tracks_[9]);
    document_->SetTimeSelection(0, 0, app::kCTISync_None, true);
    // With an empty time selection the play position sets the target. The clips move by 3000
    // frames, from 1000 to 4000 and from 1500 to 4500.
    document_->SetPlayPosition(4000, true);
    document_->Paste();
    EXPECT_EQ(ExtentsOf(At(9)), (Extents{{4000, 5000}}));
    ASSERT_TRUE(ClipTrackAt(10)) << "the first new track goes right after the last clip track";
    EXPECT_TRUE(ClipTrackAt(10)->Empty());
    ASSERT_TRUE(ClipTrackAt(11));
    EXPECT_EQ(ExtentsOf(ClipTrackAt(11)), (Extents{{4500, 5500}}));
    Undo();

    // A bus selected: the first key goes to a new track where a new track would go.
    SelectTrack(tracks_[5]);
    // Read before the paste, since the tracks it adds could change the answer. It is an index for
    // GetAudioTrackAtIndex below, not a visible index.
    const int insertion = document_->GetTrackInsertionPosition();
    document_->Paste();
    auto group = document_->GetMultitrackSequence()->GetAudioTrackGroup();
    const auto made = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(group->GetAudioTrackAtIndex(insertion));
    ASSERT_TRUE(made);
    EXPECT_EQ(ExtentsOf(made), (Extents{{4000, 5000}}));
}

TEST_F(Paste, OverlapPreferencePassesOverTracksThatHaveNoRoom)
{
    Build(true);
    CopyFrom({{2, {1000, 2000}}, {4, {1500, 2500}}});
    // Blocks track 7 for a paste at 10000, where the first clip would cover 10000 to 11000.
    AddClip(document_, At(7), 10500, 12000);
    auto& settings = app::ApplicationSettings::Get();
    constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
    // Get() hands out shared settings, so the value would carry over into later tests; it is set
    // back to false at the end.
    settings.SetValue<bool>(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_CreateNewTrackIfCauseOverlap, true,
                            nullptr, kFile);
    // The clips already on 2 and 4 end by 2500, well before the paste at 10000 to 11500, so both
    // tracks can be used.
    SelectTrack(tracks_[2]);
    document_->SetTimeSelection(10000, 100, app::kCTISync_None, true);
    document_->Paste();
    // 2 has room and so has 4 below it.
    EXPECT_EQ(ExtentsOf(At(2)), (Extents{{1000, 2000}, {10000, 11000}}));
    EXPECT_EQ(ExtentsOf(At(4)), (Extents{{1500, 2500}, {10500, 11500}}));
    Undo();
    // From 7: neither 7 nor 9 has room for the range, so every key goes to new tracks after the
    // last clip track, the gap between the keys an empty one.
    AddClip(document_, At(9), 10000, 10100);
    SelectTrack(tracks_[7]);
    const int before = NumTracks();
    document_->Paste();
    EXPECT_EQ(ExtentsOf(At(7)), (Extents{{10500, 12000}})) << "passed over";
    EXPECT_EQ(ExtentsOf(At(9)), (Extents{{10000, 10100}}));
    // Two keys need three tracks, since the untaken key between them gets one too: clips at 10 and
    // 12, and an empty track at 11.
    EXPECT_EQ(NumTracks(), before + 3);
    ASSERT_TRUE(ClipTrackAt(10) && ClipTrackAt(11) && ClipTrackAt(12));
    EXPECT_EQ(ExtentsOf(ClipTrackAt(10)), (Extents{{10000, 11000}}));
    EXPECT_TRUE(ClipTrackAt(11)->Empty());
    EXPECT_EQ(ExtentsOf(ClipTrackAt(12)), (Extents{{10500, 11500}}));
    settings.SetValue<bool>(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_CreateNewTrackIfCauseOverlap,
                            false, nullptr, kFile);
}

TEST_F(Paste, LockedClipsSiblingsZOrdersGroupsAndRates)
{
    const TrackPtr source = AddTrack(document_);
    const TrackPtr target = AddTrack(document_);
    const ClipPtr a = AddClip(document_, source, 1000, 2000);
    const ClipPtr b = AddClip(document_, source, 3000, 4000);
    // Starts before a and b, so it would be the earliest clip if locked clips counted when the
    // paste is lined up.
    const ClipPtr locked = AddClip(document_, source, 500, 600);
    locked->SetLockedInTime(true);
    const ClipPtr existing = AddClip(document_, target, 0, 100);
    // Gives the target a known top z-order. The pasted clips are expected at 6, one above it.
    existing->SetZOrder(5);
    SelectAndGroup(document_, {a, b, locked});
    Select({a, b, locked});
    document_->SetTimeSelection(0, 0, app::kCTISync_None, true);
    document_->Copy();
    SelectTrack(target);
    document_->SetTimeSelection(20000, 10, app::kCTISync_None, true);
    const size_t groups = document_->GetClipGroupManager()->GetSelectionCount();
    document_->Paste();
    // The shift is taken from the earliest clip that isn't locked: 1000 goes to 20000, and 3000 to
    // 22000. Counting from the locked clip's 500 would have put a at 20500.
    EXPECT_EQ(ExtentsOf(target), (Extents{{0, 100}, {500, 600}, {20000, 21000}, {22000, 23000}}))
        << "siblings on one track; the locked clip keeps its times";
    for (const auto& clip : Selected())
        EXPECT_EQ(clip->GetZOrder(), 6);
    EXPECT_EQ(document_->GetClipGroupManager()->GetSelectionCount(), groups + 1);
    boost::intrusive_ptr<app::ClipGroup> first, second;
    ASSERT_TRUE(document_->GetGroupFromClip(Selected().front(), first));
    // The overlap preference is off, so the second set lands on the same track and times as the
    // first. Its group has to be a new one with its own name and hue, not the first one with more
    // clips.
    document_->Paste();
    ASSERT_EQ(document_->GetClipGroupManager()->GetSelectionCount(), groups + 2) << "two independent sets";
    ASSERT_TRUE(document_->GetGroupFromClip(Selected().front(), second));
    EXPECT_NE(first, second);
    EXPECT_NE(first->GetName(), second->GetName());
    EXPECT_NE(first->GetHue(), second->GetHue());
    EXPECT_EQ(second->GetClipCount(), 3u);
    EXPECT_EQ(target->Count(), 7u);

    // Undo takes the second set and its group out; redo brings back the same clips and group.
    const std::vector<AnyClip> pasted = Selected();
    Undo();
    // One existing clip and the three of the first set remain; the second set is gone along with
    // its group.
    EXPECT_EQ(target->Count(), 4u);
    EXPECT_FALSE(document_->GetClipGroupManager()->IsSelected(second));
    Redo();
    EXPECT_EQ(target->Count(), 7u);
    EXPECT_TRUE(document_->GetClipGroupManager()->IsSelected(second));
    for (const AnyClip& clip : pasted) {
        EXPECT_TRUE(target->FindClip(clip));
        EXPECT_TRUE(second->HasClip(clip));
    }
    EXPECT_EQ(ExtentsOf(target), (Extents{{0, 100}, {500, 600}, {500, 600}, {20000, 21000}, {20000, 21000},
                                          {22000, 23000}, {22000, 23000}}));
}

TEST_F(Paste, ClipsOfAnotherRateAndAllLockedClipboards)
{
    const TrackPtr track = AddTrack(document_);
    AddClip(document_, track, 0, 1000);
    SelectTrack(track);
    // Times close to the largest int64_t value make any shift of the locked clip to later times
    // overflow.
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    app::ClipSelectionClipboardInfo item;
    auto locked = hbe::AudioSourceSequenceClip::CreateClip(
        kLast - 200, kLast - 100, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr);
    locked->SetLockedInTime(true);
    auto slow = hbe::AudioSourceSequenceClip::CreateClip(0, 100, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100),
                                                         nullptr);
    slow->SetLockedInTime(true);
    // The item is filled by hand, without a copy, to bring a 44100 Hz clip into a 48000 Hz
    // session.
    item.mTrackClips.emplace(0, locked);
    item.mTrackClips.emplace(1, slow);
    Clipboard().SetItem(item);
    auto& settings = app::ApplicationSettings::Get();
    constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
    settings.SetValue<bool>(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_CreateNewTrackIfCauseOverlap, true,
                            nullptr, kFile);
    // One clip of another rate is enough for a mismatch, but it doesn't prevent pasting, since the
    // other clip can still be placed.
    EXPECT_FALSE(document_->ClipboardClipsMatchSampleRate());
    EXPECT_TRUE(document_->CanPaste());
    const int before = NumTracks();
    // Every clip locked: nothing moves, and the overlap test takes the clip where it stays, clear
    // of the track's clip at the play position 0.
    document_->Paste();
    // No new track means two things: the locked clip was not tested at 0 to 100, where it would
    // overlap the clip already there, and the left-out clip's key 1 did not get a track of its
    // own.
    EXPECT_EQ(NumTracks(), before);
    EXPECT_EQ(ExtentsOf(track), (Extents{{0, 1000}, {kLast - 200, kLast - 100}})) << "the 44.1 kHz clip is left out";
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(Selected().front()->GetStartTime(), kLast - 200);
    // The clipboard is still filled, so CanPaste turns false because of the track selection alone.
    document_->GetTrackSelectionManager()->DeselectAll();
    EXPECT_FALSE(document_->CanPaste()) << "no track selected";
    settings.SetValue<bool>(app::kSection_RootPrefsMultitrack, app::kPref_Multitrack_CreateNewTrackIfCauseOverlap,
                            false, nullptr, kFile);
}

TEST_F(Paste, ARecreatedGroupHoldsOnlyPlacedClonesAndNeedsTwo)
{
    const TrackPtr track = AddTrack(document_);
    SelectTrack(track);
    const auto clipAt = [](int64_t start, int rate) {
        return hbe::AudioSourceSequenceClip::CreateClip(start, start + 100, 0,
                                                        hbe::AudioFormat::CreateDefaultAudioFormat(2, rate), nullptr);
    };
    // The rates decide how many clips get placed, as those not at 48000 are left out. members is
    // the expected size of the new group, with 0 for no group.
    struct Row {
        const char* what;
        std::vector<int> rates;
        size_t members;
    };
    for (const Row& row : {Row{"three placed", {48000, 48000, 48000}, 3}, Row{"two of three placed", {48000, 44100, 48000}, 2},
                           Row{"one placed", {48000, 44100, 44100}, 0}}) {
        SCOPED_TRACE(row.what);
        app::ClipSelectionClipboardInfo item;
        std::vector<AnyClip> list;
        for (size_t i = 0; i < row.rates.size(); ++i) {
            const AnyClip clip = clipAt(int64_t(i) * 1000, row.rates[i]);
            // All clips share key 0 and so go to one track. The group list below holds the same
            // clip objects, not copies of them.
            item.mTrackClips.emplace(0, clip);
            list.push_back(clip);
        }
        item.mClipGroups.push_back(list);
        Clipboard().SetItem(item);
        const size_t groups = document_->GetClipGroupManager()->GetSelectionCount();
        document_->Paste();
        boost::intrusive_ptr<app::ClipGroup> group;
        // False when nothing was placed or the placed clip is in no group. One clip out of three
        // is placed in the last row, and a group of one must not be made.
        const bool grouped = !Selected().empty() && document_->GetGroupFromClip(Selected().front(), group);
        EXPECT_EQ(document_->GetClipGroupManager()->GetSelectionCount(), groups + (row.members ? 1 : 0));
        EXPECT_EQ(grouped, row.members != 0);
        if (grouped)
            EXPECT_EQ(group->GetClipCount(), row.members);
        // Takes the clips and any group out again, so the next row starts on an empty track with
        // the same group count.
        Undo();
        EXPECT_EQ(document_->GetClipGroupManager()->GetSelectionCount(), groups);
    }
}

TEST_F(Paste, NothingPlacedStillPostsAnEmptyEntry)
{
    const TrackPtr track = AddTrack(document_);
    const ClipPtr selected = AddClip(document_, track, 0, 100);
    Select({selected});
    SelectTrack(track);
    app::ClipSelectionClipboardInfo item;
    // The only clip has the wrong rate, so the paste has a clipboard and a selected track but
    // nothing it can place.
    item.mTrackClips.emplace(0, hbe::AudioSourceSequenceClip::CreateClip(
                                    0, 100, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100), nullptr));
    Clipboard().SetItem(item);
    const size_t history = HistorySize();
    document_->Paste();
    // The history still grows by one, so a caller can't take a new entry as proof that clips were
    // pasted.
    EXPECT_EQ(HistorySize(), history + 1);
    EXPECT_EQ(track->Count(), 1u);
    // The clip selected beforehand stays on the track but loses its selection: the paste replaces
    // it with the set of placed clips, which is empty here.
    EXPECT_TRUE(Selected().empty());
}

} // namespace
