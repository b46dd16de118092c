// Edits that put content past the session's end lengthen it inside their own undo entry, and undo
// gives back the length the session had.

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "Asset/ClipboardManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioTrackGroup.h"

namespace {

using namespace sessiontest;

// The positions used in the rows are chosen against this length, so changing it means checking
// each of them again.
constexpr int64_t kDuration = 144000;

struct Row {
    const char* what;
    std::function<void(const SessionPtr&, const ClipPtr&)> edit;
};

// Walks only the audio clip tracks, and gives 0 when they hold no clips.
int64_t LatestEnd(const SessionPtr& session)
{
    int64_t end = 0;
    const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track)
        for (const auto& clip : (*track)->GetClips())
            end = std::max(end, clip->GetEndTime());
    return end;
}

class SessionDuration : public ::testing::Test {
protected:
    // The clipboard manager is one shared instance, so each test brings it up and takes it down
    // again.
    void SetUp() override { app::ClipboardManager::Get().Initialize(); }
    void TearDown() override { app::ClipboardManager::Get().Terminate(); }
};

TEST_F(SessionDuration, EditsPastTheEndLengthenTheSessionAndUndoGivesTheLengthBack)
{
    const Row rows[] = {
        {"paste past the end",
         [](const SessionPtr& s, const ClipPtr& clip) {
             s->GetClipSelectionManager()->ReplaceSelection({clip}, true);
             s->SetTimeSelection(0, 0, app::kCTISync_None, true);
             s->Copy();
             s->GetTrackSelectionManager()->ReplaceSelection({s->GetMultitrackSequence()->TrackForClip(clip)}, true);
             // 140000 is 4000 short of the end, so a pasted clip longer than 4000 finishes past
             // 144000.
             s->SetPlayPosition(140000, true);
             s->Paste();
         }},
        {"insert time pushing the clip past the end",
         [](const SessionPtr& s, const ClipPtr&) { ASSERT_TRUE(s->InsertTime(100000, 48000)); }},
        {"moving the clip past the end",
         [](const SessionPtr& s, const ClipPtr& clip) { ASSERT_TRUE(app::utility::MoveAudioClip(s, clip, 130000)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const SessionPtr session = NewSession(kDuration);
        // The destructor also runs when a fatal assertion returns from the test early, so the
        // row's session is made ready for close whichever way the row ends.
        struct Closing {
            SessionPtr session;
            ~Closing() { session->SetDocumentReadyForClose(); }
        } closing{session};
        const TrackPtr track = AddTrack(session);
        const ClipPtr clip = AddClip(session, track, 90000, 120000);
        session->GetClipSelectionManager()->ReplaceSelection({clip}, true);
        // Counted after the track and clip are added, so that only what the edit itself records is
        // measured.
        const size_t entries = session->GetUndoer()->size();
        // A fatal assertion inside a lambda returns from the lambda alone, so the checks below
        // still run after a failed edit.
        row.edit(session, clip);
        ASSERT_EQ(session->GetUndoer()->size(), entries + 1) << "one entry";
        const int64_t end = LatestEnd(session);
        // Without this, an edit that stayed inside 144000 would pass the next check and prove
        // nothing.
        ASSERT_GT(end, kDuration);
        EXPECT_GE(session->GetMultitrackSequence()->GetDuration(), end) << "every clip lies inside the session";
        // The session may be longer than its latest clip end, so redo is compared with the length
        // actually reached.
        const int64_t grown = session->GetMultitrackSequence()->GetDuration();
        ASSERT_TRUE(session->GetUndoer()->Undo());
        EXPECT_EQ(session->GetMultitrackSequence()->GetDuration(), kDuration);
        ASSERT_TRUE(session->GetUndoer()->Redo());
        EXPECT_EQ(session->GetMultitrackSequence()->GetDuration(), grown);
    }
}

} // namespace
