/*
 * Checks the sequence editor actions that put copies of clips on tracks and that swap a clip for
 * its unique copy. Each test builds a small session, describes the wanted places or the
 * replacement, asks the editor for an action and then steps it with Redo and Undo directly,
 * without a history. The two kinds differ in timing: building a copy action already gives the
 * copies their times, while their place on a track and their crossfade links wait for Redo. Undo
 * has to bring back the links, fades and group members that the neighbouring clips had before.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/BusTrack.h"
#include "hbe/ClipMove.h"
#include "hbe/MediaReader.h"
#include "zvundo/MultiAction.h"

namespace {

using app::MultitrackSequenceEditor;
using edtest::ClipState;
using edtest::Crossfade;
using edtest::Fade;
using edtest::Session;

// The cast gives null for a null action and for one that is not a compound, so both end in an
// empty string, as does a compound whose first child is null. A comparison with a real type then
// fails in the test instead of crashing it.
zvcore::UTF16String FirstChildType(const boost::intrusive_ptr<zvundo::Action>& action)
{
    auto* multi = dynamic_cast<zvundo::MultiAction*>(action.get());
    return multi && multi->GetAction(0) ? multi->GetAction(0)->GetActionType() : zvcore::UTF16String();
}

TEST(CopyClips, PlacesAllAndAddsAudioClipsOnClipTracks)
{
    Session s;
    auto editor = MultitrackSequenceEditor::Create(s.sequence);
    auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
    s.sequence->InsertBusTrack(bus, 3, true);
    auto original = s.Add(1000, 3000, s.track1, 100);
    auto neighbour = s.Add(5000, 9000, s.track2);

    // Copies, made by the caller: one to track 2 crossfading into the clip there, one meant for
    // the bus, and a video clip.
    auto toTrack = boost::static_pointer_cast<hbe::AudioSourceSequenceClip>(original->Clone(true));
    auto toBus = boost::static_pointer_cast<hbe::AudioSourceSequenceClip>(original->Clone(true));
    auto video = hbe::VideoClip::Create(nullptr);
    // The place is in session time and the fade in offsets from the clip's own start. The copy at
    // [3500, 5500) overlaps the neighbour, which starts at 5000, by 500, so the fade-out runs from
    // 5000 - 3500 = 1500 to 5500 - 3500 = 2000.
    boost::intrusive_ptr<hbe::ClipMove> a(new hbe::ClipMove(toTrack, s.track1));
    a->newTrack = s.track2;
    a->newStartTime = 3500;
    a->newEndTime = 5500;
    a->newContentInPoint = 200;
    a->newTailCrossfadeClip = neighbour;
    a->newFadeOut = Fade(1500, 2000, false);
    boost::intrusive_ptr<hbe::ClipMove> b(new hbe::ClipMove(toBus, s.track1));
    // A bus as the target tests the filter in the action: this copy still gets its times, but Redo
    // must leave it without a track.
    b->newTrack = bus;
    b->newStartTime = 7000;
    b->newEndTime = 9000;
    boost::intrusive_ptr<hbe::ClipMove> v(new hbe::ClipMove(video, nullptr));
    v->newStartTime = 10;
    v->newEndTime = 20;
    int signals = 0;
    // Declared after the counter it captures by reference, so the connection is cut before the
    // counter goes out of scope.
    boost::signals2::scoped_connection watch =
        toTrack->GetClipChangedSignal().connect([&](auto) { ++signals; });

    struct Row {
        bool unique;
        const char16_t* name;
        zvcore::UTF16String type;
    };
    // Both rows use the same records and clips. That works because the Undo at the end of the
    // first pass takes the copy off its track again and frees the neighbour's head link.
    for (const Row& row : {Row{false, u"Copy Clips", app::kHistoryActionType_CopyClips},
                           Row{true, u"Copy Unique Clips", app::kHistoryActionType_CopyToUniqueClips}}) {
        signals = 0;
        auto copy = editor->CreateCopyClipsAction({a, b, v}, row.unique);
        EXPECT_TRUE(app::IsPlaybackSafe(copy));
        EXPECT_EQ(copy->GetActionString(), row.name);
        EXPECT_EQ(copy->GetActionType(), row.type);
        // Only the outer compound changes its name and type with the unique flag; the child inside
        // has the plain copy type in both rows.
        EXPECT_EQ(FirstChildType(copy), app::kHistoryActionType_CopyClips) << "the inner addition";
        EXPECT_EQ(signals, 1) << "placed silently, then one refresh";
        // Placed at once, before anything is performed; the video clip too.
        EXPECT_EQ(toTrack->GetStartTime(), 3500);
        EXPECT_EQ(toTrack->GetContentInPoint(), 200);
        EXPECT_EQ(toTrack->GetEndTime(), 5500);
        EXPECT_EQ(toBus->GetStartTime(), 7000);
        EXPECT_EQ(video->GetEndTime(), 20);
        EXPECT_FALSE(s.sequence->TrackForClip(toTrack));

        copy->Redo();
        EXPECT_EQ(s.sequence->TrackForClip(toTrack), s.track2);
        EXPECT_FALSE(s.sequence->TrackForClip(toBus)) << "a bus takes no clips";
        EXPECT_FALSE(s.sequence->TrackForClip(video));
        // The record names the partner on the copy's side only, so the action has to set the link
        // on the neighbour too, and Undo has to clear it there.
        EXPECT_EQ(toTrack->GetTailCrossfadeClip(), neighbour);
        EXPECT_EQ(neighbour->GetHeadCrossfadeClip(), toTrack);
        copy->Undo();
        EXPECT_FALSE(s.sequence->TrackForClip(toTrack));
        EXPECT_FALSE(neighbour->GetHeadCrossfadeClip());
    }

    // The two entry points treat an empty list differently: this one gives an action that can be
    // performed and undone, the unique one below gives null, so its callers need a null test.
    auto empty = editor->CreateCopyClipsAction({}, false);
    ASSERT_TRUE(empty);
    empty->Redo();
    empty->Undo();
    EXPECT_FALSE(editor->CreateCopyToUniqueClipsAction({}));
    // Here the list holds pairs of a clip and its target track instead of move records. The copy
    // that the bus refused above is accepted once its target is a clip track.
    auto unique = editor->CreateCopyToUniqueClipsAction({{toBus, s.track1}});
    ASSERT_TRUE(unique);
    EXPECT_EQ(unique->GetActionString(), u"Copy Unique Clips");
    EXPECT_EQ(unique->GetActionType(), app::kHistoryActionType_CopyToUniqueClips);
    unique->Redo();
    EXPECT_EQ(s.sequence->TrackForClip(toBus), s.track1);
    unique->Undo();
    EXPECT_FALSE(s.sequence->TrackForClip(toBus));
}

TEST(ConvertToUniqueClip, TakesTheClipsPlaceLinksFadesAndGroup)
{
    Session s;
    auto editor = MultitrackSequenceEditor::Create(s.sequence);
    // Neighbours overlap by 1000 on each side: [2000, 3000) with the head and [7000, 8000) with
    // the tail. The clip therefore has a crossfade at both ends, and both links must pass to the
    // replacement.
    auto head = s.Add(0, 3000, s.track1);
    auto clip = s.Add(2000, 8000, s.track1);
    auto tail = s.Add(7000, 12000, s.track1);
    Crossfade(head, clip);
    Crossfade(clip, tail);
    clip->SetName(u"Vocals");
    auto unique = boost::static_pointer_cast<hbe::AudioSourceSequenceClip>(clip->Clone(false));
    boost::intrusive_ptr<app::ClipGroup> group(new app::ClipGroup);
    group->AddClips({head, clip, tail});
    // Taken before the action is built, so the comparisons after Undo would also notice a change
    // made by the building itself.
    const ClipState before[] = {ClipState::Of(head), ClipState::Of(clip), ClipState::Of(tail)};

    auto convert = editor->CreateConvertToUniqueClipAction(clip, unique, group);
    EXPECT_EQ(convert->GetActionString(), u"Convert to Unique Copy \"Vocals\"");
    EXPECT_EQ(convert->GetActionType(), app::kHistoryActionType_ConvertToUniqueClip);
    EXPECT_FALSE(app::IsPlaybackSafe(convert));
    // The second pass shows that Undo leaves the action ready to be performed again, with the same
    // result.
    for (int pass = 0; pass < 2; ++pass) {
        convert->Redo();
        EXPECT_FALSE(s.sequence->TrackForClip(clip));
        EXPECT_EQ(s.sequence->TrackForClip(unique), s.track1);
        EXPECT_EQ(head->GetTailCrossfadeClip(), unique);
        EXPECT_EQ(tail->GetHeadCrossfadeClip(), unique);
        EXPECT_EQ(unique->GetHeadCrossfadeClip(), head);
        EXPECT_EQ(unique->GetTailCrossfadeClip(), tail);
        EXPECT_EQ(unique->GetFadeInParams(), before[1].fadeIn);
        EXPECT_EQ(unique->GetFadeOutParams(), before[1].fadeOut);
        // The count stays at three because the unique clip takes the old one's place in the group;
        // it is not added beside it.
        EXPECT_EQ(group->GetClipCount(), 3u);
        EXPECT_TRUE(group->HasClip(unique));
        EXPECT_FALSE(group->HasClip(clip));

        convert->Undo();
        EXPECT_EQ(s.sequence->TrackForClip(clip), s.track1);
        EXPECT_FALSE(s.sequence->TrackForClip(unique));
        EXPECT_EQ(ClipState::Of(head), before[0]);
        EXPECT_EQ(ClipState::Of(clip), before[1]);
        EXPECT_EQ(ClipState::Of(tail), before[2]);
        EXPECT_EQ(group->GetClipCount(), 3u);
        EXPECT_TRUE(group->HasClip(clip));
    }

    // An empty name gives empty quotes; no group is fine.
    clip->SetName(u"");
    // The same two clips can be used again, since the last Undo above put the clip back on its
    // track and took the unique one off.
    auto unnamed = editor->CreateConvertToUniqueClipAction(clip, unique, nullptr);
    EXPECT_EQ(unnamed->GetActionString(), u"Convert to Unique Copy \"\"");
    unnamed->Redo();
    EXPECT_EQ(s.sequence->TrackForClip(unique), s.track1);
    unnamed->Undo();
}

} // namespace
