// Clip properties of a session: lock, loop and mute of the selected clips, names and hues, each
// one undo entry or none; looping drops keyframes past a clip's end in the same entry; clearing
// warnings stays out of the history.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioParams.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvundo/Action.h"

namespace {

using ClipPtr = app::MultitrackDocument::ClipPtr;

// Refers to the component's own container, so the tests can plant keyframes directly, without a
// history entry. The parameter must exist.
hvc::KeyframeContainer& Keys(const boost::intrusive_ptr<hbe::AudioComponent>& component, int index)
{
    return component->GetAudioParams()->GetAudioParam(index)->GetKeyframeContainer();
}

// Keeps only the times, in the container's order, so the tests can say which keyframes survived
// without repeating their values.
std::vector<int64_t> Times(const hvc::KeyframeContainer& keys)
{
    std::vector<int64_t> times;
    for (const auto& key : keys.GetKeyframes())
        times.push_back(key.GetTime());
    return times;
}

// A session with two clips on one track, a at 0 to 1000 and b at 2000 to 3000, and helpers that
// read the undo history.
class ClipProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = session_.Add(0, 1000, session_.track1);
        b = session_.Add(2000, 3000, session_.track1);
    }
    void TearDown() override { document_->SetDocumentReadyForClose(); }

    // Replaces what was selected before, so an empty list clears the selection.
    void Select(const std::vector<ClipPtr>& clips) { document_->GetClipSelectionManager()->ReplaceSelection(clips, true); }
    size_t Entries() const { return document_->GetUndoer()->size(); }
    // The string of the action that an undo would take back next, or an empty one when there is
    // none.
    std::u16string Newest() const
    {
        const auto newest = document_->GetUndoer()->CouldUndoAction();
        return newest ? newest->GetActionString() : u"";
    }

    // The document must be declared before the session, which is built from its sequence.
    sessiontest::SessionPtr document_ = sessiontest::NewSession(48000);
    edtest::Session session_{document_->GetMultitrackSequence()};
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> a, b;
};

// Runs the commands in sequence on one session and compares the history before and after each, so
// the rows are not independent: what one row changes is still there for the next.
TEST_F(ClipProperties, EachCommandPostsOneEntryOrNone)
{
    struct Row {
        const char* what;
        std::vector<ClipPtr> selection;
        std::function<void()> command;
        const char16_t* entry; // null: nothing posted
    };
    // Equal values are treated in two ways: renaming a clip to the name it has posts nothing,
    // while setting the hue it has posts an entry. A change of case alone counts as a new name.
    // The lambdas read names and hues when the row runs, not when the table is built.
    const Row rows[] = {
        {"lock, nothing selected", {}, [&] { document_->LockClipsInTime(true); }, nullptr},
        {"loop, nothing selected", {}, [&] { document_->LoopClips(true); }, nullptr},
        {"mute, nothing selected", {}, [&] { document_->MuteClips(true); }, nullptr},
        {"lock", {a}, [&] { document_->LockClipsInTime(true); }, u"Lock Clips in Time"},
        {"loop", {a}, [&] { document_->LoopClips(true); }, u"Loop Clips"},
        {"mute", {a}, [&] { document_->MuteClips(true); }, u"Mute Clips"},
        {"rename to the same name", {}, [&] { document_->ChangeClipName(a, a->GetName()); }, nullptr},
        {"rename a null clip", {}, [&] { document_->ChangeClipName(nullptr, u"x"); }, nullptr},
        {"rename by case alone", {}, [&] { document_->ChangeClipName(b, u"VOX"); }, u"Rename Clip to \"VOX\""},
        {"hue of no clips", {}, [&] { document_->ChangeClipsHue({}, 10.0); }, nullptr},
        {"the clips' own hue", {}, [&] { document_->ChangeClipsHue({a, b}, a->GetHue()); }, u"Set Clip(s) Color"},
        {"dismissing warnings", {a}, [&] { document_->DismissAllClipWarnings(); }, nullptr},
    };
    // Set on the clip itself, outside the history, so that the later rename to "VOX" differs from
    // it by case alone.
    b->SetName(u"vox");
    for (const Row& row : rows) {
        Select(row.selection);
        const size_t before = Entries();
        row.command();
        EXPECT_EQ(Entries(), before + (row.entry ? 1 : 0)) << row.what;
        // The expected text is a null pointer for rows that post nothing, and a string must not be
        // compared with null.
        if (row.entry) {
            EXPECT_EQ(Newest(), row.entry) << row.what;
        }
    }
    EXPECT_EQ(b->GetName(), u"VOX");
}

// Starts from two clips in different states, so an undo that gave both the same value would be
// noticed.
TEST_F(ClipProperties, UndoGivesEachClipItsOwnEarlierState)
{
    // b is locked and muted directly, with no history entry, so the three commands below make up
    // the three steps to undo.
    b->SetLockedInTime(true);
    b->SetMuted(true);
    Select({a, b});
    document_->LockClipsInTime(true);
    document_->MuteClips(true);
    document_->ChangeClipsHue({a, b}, 42.0);
    EXPECT_TRUE(a->IsLockedInTime() && a->IsMuted());
    EXPECT_DOUBLE_EQ(a->GetHue(), 42.0);
    // The undos run backwards: hue first, then mute, then lock.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_FALSE(a->IsLockedInTime());
    EXPECT_FALSE(a->IsMuted());
    EXPECT_TRUE(b->IsLockedInTime()) << "b was locked already";
    EXPECT_TRUE(b->IsMuted());
    EXPECT_DOUBLE_EQ(a->GetHue(), hbe::Clip::kDefaultHue);
}

// Covers keyframes in both places a clip can hold them here, its volume component and an effect in
// its rack, each with keys beyond the clip's end.
TEST_F(ClipProperties, LoopingDropsKeyframesPastTheEndInTheSameEntry)
{
    // Keyframes on the clip's volume and on an effect of its rack, some past its end at 1000.
    const boost::intrusive_ptr<hbe::AudioComponent> gain = a->GetVolumeComp();
    // The clip is 1000 long. The key at exactly 1000 stays and the one at 1001 goes, so the end
    // itself still belongs to the clip.
    Keys(gain, hbe::AudioGainComp::kVolume).SetKeyframes({{0.5f, 0}, {0.6f, 1000}, {0.7f, 1001}, {0.8f, 4000}});
    // This key lies inside the clip, so looping must leave it alone.
    Keys(gain, hbe::AudioGainComp::kPan).SetKeyframes({{0.5f, 300}});
    boost::intrusive_ptr<hbe::AudioComponent> effect = hbe::AudioHvComp::Create(
        zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(hvc::components::kStretchComponentID));
    // Stops the test if the effect could not be created, as the lines below use its parameters.
    ASSERT_TRUE(effect && effect->GetAudioParams());
    a->GetOrCreateAudioHvCompRack()->SetSlotInfo(2, {boost::static_pointer_cast<hbe::AudioHvComp>(effect)});
    Keys(effect, 0).SetKeyframes({{0.1f, 500}, {0.2f, 2500}});

    Select({a, b});
    // Taken after the setup, so only the loop command is counted.
    const size_t before = Entries();
    document_->LoopClips(true);
    ASSERT_EQ(Entries(), before + 1);
    const auto entry = document_->GetUndoer()->CouldUndoAction();
    EXPECT_EQ(entry->GetActionString(), u"Loop Clips");
    EXPECT_EQ(entry->GetActionType(), app::kHistoryActionType_LoopClips);
    EXPECT_TRUE(a->IsLooped() && b->IsLooped());
    // Reads by number what was set by name above: 0 is the volume and 1 the pan.
    EXPECT_EQ(Times(Keys(gain, 0)), (std::vector<int64_t>{0, 1000}));
    EXPECT_EQ(Times(Keys(gain, 1)), std::vector<int64_t>{300});
    EXPECT_EQ(Times(Keys(effect, 0)), std::vector<int64_t>{500});

    // A single undo brings back both the loop state and the dropped keyframes, which shows that
    // they belong to one entry.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_FALSE(a->IsLooped() || b->IsLooped());
    EXPECT_EQ(Times(Keys(gain, 0)), (std::vector<int64_t>{0, 1000, 1001, 4000}));
    EXPECT_EQ(Times(Keys(effect, 0)), (std::vector<int64_t>{500, 2500}));
}

// Nothing is selected here, yet both clips are cleared, whatever the level of their alert. No
// entry is posted, so an undo does not bring the alerts back.
TEST_F(ClipProperties, DismissingWarningsClearsEveryAudioClipsAlert)
{
    a->SetAlert(2);
    b->SetAlert(1);
    const size_t before = Entries();
    document_->DismissAllClipWarnings();
    EXPECT_EQ(a->GetAlert(), 0);
    EXPECT_EQ(b->GetAlert(), 0);
    EXPECT_EQ(Entries(), before);
}

} // namespace
