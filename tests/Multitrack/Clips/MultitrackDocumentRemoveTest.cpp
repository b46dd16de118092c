// Removing clips from a session: the entry's name by what goes, clips armed for recording left
// alone with their groups, memberships and selections in the same entry, nothing else moving.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/MediaReader.h"
#include "hbe/Track.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoFormat.h"
#include "zvundo/Action.h"

namespace {

using ClipPtr = app::MultitrackDocument::ClipPtr;
using GroupPtr = boost::intrusive_ptr<app::ClipGroup>;

// Each test starts from the same session: a (0-1000) and b (2000-3000) on track1, c (500-4000) on
// track2, and two video clips on one video track. c overlaps both a and b in time, so a removal
// that closed gaps or touched neighbours would show in their start times.
class ClipRemoval : public ::testing::Test {
protected:
    void SetUp() override
    {
        const hbe::VideoFormat format(30, 640, 480);
        const auto video = hbe::VideoClipTrack::Create(format, 48000, u"Video");
        ASSERT_TRUE(session_.sequence->InsertVideoClipTrack(video, 0));
        for (int64_t start : {0, 5000}) {
            const auto clip = hbe::VideoClip::CreateClip(start, start + 1000, 0, format, 48000, nullptr);
            ASSERT_TRUE(session_.sequence->AddVideoClip(clip, video));
            videos_.push_back(clip);
        }
        a = session_.Add(0, 1000, session_.track1);
        b = session_.Add(2000, 3000, session_.track1);
        c = session_.Add(500, 4000, session_.track2);
    }
    void TearDown() override { document_->SetDocumentReadyForClose(); }

    size_t Entries() const { return document_->GetUndoer()->size(); }
    // Reads the action an undo would take back, so an entry must have been posted before this is
    // called.
    std::u16string Newest() const { return document_->GetUndoer()->CouldUndoAction()->GetActionString(); }
    // Counts audio clips on the two audio tracks; video clips have to be checked on the video
    // track itself.
    size_t Clips() const { return session_.track1->Count() + session_.track2->Count(); }

    sessiontest::SessionPtr document_ = sessiontest::NewSession(48000);
    // Built from the sequence of document_, so it has to stay declared after it: members are
    // initialised in declaration order.
    edtest::Session session_{document_->GetMultitrackSequence()};
    std::vector<ClipPtr> videos_;
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> a, b, c;
};

TEST_F(ClipRemoval, TheEntryIsNamedByWhatGoes)
{
    struct Row {
        const char* what;
        std::vector<ClipPtr> clips;
        bool cut;
        const char16_t* name;
        const char16_t* type;
        size_t audioLeft, videoLeft;
    };
    // The counts start from 3 audio and 2 video clips. {b, videos_[0]} leaves 2 and 1, and mixed
    // kinds give the plain "Remove Clips". {a, a} still counts as one clip, hence the singular
    // name and 2 left. With cut set, the name and type ignore the kinds.
    const Row rows[] = {
        {"one audio clip", {a}, false, u"Remove Audio Clip", u"A;Delete", 2, 2},
        {"two audio clips", {a, c}, false, u"Remove Audio Clips", u"A;Delete", 1, 2},
        {"audio and video", {b, videos_[0]}, false, u"Remove Clips", u"A;Delete", 2, 1},
        {"one video clip", {videos_[1]}, false, u"Remove Video Clip", u"A;Delete", 3, 1},
        {"two video clips", videos_, false, u"Remove Video Clips", u"A;Delete", 3, 0},
        {"cut", {a, videos_[0]}, true, u"Cut", u"A;Cut", 2, 1},
        {"a clip listed twice goes once", {a, a}, false, u"Remove Audio Clip", u"A;Delete", 2, 2},
    };
    for (const Row& row : rows) {
        document_->RemoveClips(row.clips, row.cut);
        EXPECT_EQ(Newest(), row.name) << row.what;
        EXPECT_EQ(document_->GetUndoer()->CouldUndoAction()->GetActionType(), row.type) << row.what;
        EXPECT_EQ(Clips(), row.audioLeft) << row.what;
        EXPECT_EQ(session_.sequence->GetVideoTrackGroup()->GetVideoClipTrack(0)->Count(), row.videoLeft) << row.what;
        // Undoing inside the loop gives the next row the full session again; without it the
        // expected counts would drift from row to row.
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        EXPECT_EQ(Clips(), 3u) << row.what;
    }
    const size_t before = Entries();
    document_->RemoveClips({}, false);
    EXPECT_EQ(Entries(), before);
}

TEST_F(ClipRemoval, ArmedClipsStayAndKeepTheirGroups)
{
    GroupPtr group(new app::ClipGroup);
    group->AddClips({a, b});
    document_->GetClipGroupManager()->SelectItem(group, false);
    // Arming comes after grouping, so a is an armed member of a live group when the removal
    // reaches it.
    a->ArmForRecord(true);
    const size_t before = Entries();
    document_->RemoveClips({a}, false);
    EXPECT_EQ(Entries(), before) << "only armed clips: nothing posted";

    // a is skipped and c goes. The entry's name counts what is really removed, not what was
    // passed, so two listed clips give the singular form.
    document_->RemoveClips({a, c}, false);
    EXPECT_EQ(Newest(), u"Remove Audio Clip");
    EXPECT_EQ(a->GetContainer(), session_.track1.get());
    EXPECT_EQ(c->GetContainer(), nullptr);
    EXPECT_TRUE(document_->GetClipGroupManager()->IsSelected(group));
    EXPECT_EQ(group->GetClipCount(), 2u) << "the armed clip kept its membership";
}

TEST_F(ClipRemoval, GroupsAndSelectionsChangeInTheSameEntry)
{
    GroupPtr pair(new app::ClipGroup);
    pair->AddClips({a, c});
    // The group manager's selection is the set of groups the session holds, so IsSelected(pair)
    // asks whether the group still exists there.
    document_->GetClipGroupManager()->SelectItem(pair, false);
    document_->GetClipSelectionManager()->ReplaceSelection({a, b}, true);
    const size_t before = Entries();
    document_->RemoveClips({a}, false);
    // Removal, dissolved group and shrunken selection make one entry together, which is why the
    // single Undo below must bring back all three.
    EXPECT_EQ(Entries(), before + 1);
    EXPECT_FALSE(document_->GetClipGroupManager()->IsSelected(pair)) << "one member left: dissolved";
    EXPECT_EQ(document_->GetClipSelectionManager()->GetSelection(), std::vector<ClipPtr>{b});
    // Nothing else moved.
    EXPECT_EQ(b->GetStartTime(), 2000);
    EXPECT_EQ(c->GetStartTime(), 500);

    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(a->GetContainer(), session_.track1.get());
    EXPECT_TRUE(document_->GetClipGroupManager()->IsSelected(pair));
    EXPECT_TRUE(pair->HasClip(a) && pair->HasClip(c));
    EXPECT_EQ(document_->GetClipSelectionManager()->GetSelection(), (std::vector<ClipPtr>{a, b}));

    // Removing what is not selected leaves the selection alone.
    document_->RemoveClips({c}, false);
    // c is a member of pair, so this removal touches a group too, yet a and b stay selected.
    EXPECT_EQ(document_->GetClipSelectionManager()->GetSelection(), (std::vector<ClipPtr>{a, b}));
    // a and b are the selection and c went just before, so no audio clip is left.
    document_->RemoveSelectedClips();
    EXPECT_EQ(Clips(), 0u);
    EXPECT_TRUE(document_->GetClipSelectionManager()->GetSelection().empty());
}

} // namespace
