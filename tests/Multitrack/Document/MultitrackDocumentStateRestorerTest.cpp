// The state undo puts back around an action of a session: time selection, action region, track
// and clip selections.

#include <gtest/gtest.h>

#include "Document/DocumentStateRestorer.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "SessionTestSupport.h"

namespace {

using app::MultitrackDocumentStateRestorer;
using namespace sessiontest;
using RestorerPtr = boost::intrusive_ptr<MultitrackDocumentStateRestorer>;

// Checks what a restorer remembers of a session and when two of them count as one state. Each test
// puts the session into a known state, builds a restorer from it, and then changes the session.
// After that it either asks for the state back or offers a second restorer for merging. The order
// of the selected tracks and clips is part of the state, so the selections are compared as ordered
// lists.
TEST(MultitrackDocumentStateRestorer, PutsTheSelectionsBackInTheirOrder)
{
    const SessionPtr session = NewSession(48000);
    const TrackPtr first = AddTrack(session), second = AddTrack(session);
    const ClipPtr a = AddClip(session, first, 0, 100), b = AddClip(session, second, 200, 300),
                  c = AddClip(session, second, 400, 500);
    session->SetTimeSelection(100, 200, app::kCTISync_None, false);
    session->SetActionRegion(5, 6);
    // The reverse of the order in which the tracks were added, so putting the selection back by
    // track position would fail here.
    session->GetTrackSelectionManager()->ReplaceSelection({second, first}, true);
    session->GetClipSelectionManager()->ReplaceSelection({c, a, b}, true);
    const RestorerPtr restorer(new MultitrackDocumentStateRestorer(session));

    // Nothing keeps its captured value from here on, so what is read after the restore must come
    // from the restorer.
    session->SetTimeSelection(1000, 50, app::kCTISync_None, false);
    session->SetActionRegion(0, 0);
    session->GetTrackSelectionManager()->DeselectAll();
    session->GetClipSelectionManager()->ReplaceSelection({b}, true);
    // A clip taken off its track after the capture is not selected again.
    session->GetMultitrackSequence()->RemoveAudioSourceSequenceClip(c, second);
    restorer->RestoreState();

    EXPECT_EQ(session->GetSelectionLeft(), 100);
    // The second value of a time selection is a length, not an end: 100 and 200 cover 100 up to
    // 300.
    EXPECT_EQ(session->GetSelectionLength(), 200);
    EXPECT_EQ(session->GetActionRegionLeft(), 5);
    EXPECT_EQ(session->GetActionRegionLength(), 6);
    EXPECT_EQ(session->GetTrackSelectionManager()->GetSelection(),
              (std::vector<app::MultitrackDocument::TrackPtr>{second, first}));
    // The captured order was c, a, b. Without c the other two keep their places relative to each
    // other.
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelection(), (app::MultitrackDocument::ClipList{a, b}));
}

TEST(MultitrackDocumentStateRestorer, MergesOnlyWithTheSameStateInTheSameOrder)
{
    const SessionPtr session = NewSession(48000);
    const TrackPtr track = AddTrack(session);
    const ClipPtr a = AddClip(session, track, 0, 100), b = AddClip(session, track, 200, 300);
    auto& clips = *session->GetClipSelectionManager();
    auto& tracks = *session->GetTrackSelectionManager();
    session->SetTimeSelection(100, 200, app::kCTISync_None, false);
    clips.ReplaceSelection({a, b}, true);
    tracks.ReplaceSelection({track}, true);
    const RestorerPtr first(new MultitrackDocumentStateRestorer(session));

    struct Case {
        const char* change;
        std::function<void()> apply;
        bool merges;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"the clips in another order", [&] { clips.ReplaceSelection({b, a}, true); }, false},
        {"one clip fewer", [&] { clips.DeselectItem(b); }, false},
        {"no track", [&] { tracks.DeselectAll(); }, false},
        {"another time selection", [&] { session->SetTimeSelection(100, 300, app::kCTISync_None, false); }, false},
    };
    for (const Case& c : cases) {
        // The captured state is set again before each case, so a case differs from the first
        // restorer by its own change alone.
        session->SetTimeSelection(100, 200, app::kCTISync_None, false);
        clips.ReplaceSelection({a, b}, true);
        tracks.ReplaceSelection({track}, true);
        c.apply();
        EXPECT_EQ(first->MergeIn(new MultitrackDocumentStateRestorer(session)), c.merges) << c.change;
    }
    // The same values in a plain document restorer are another kind of state.
    session->SetTimeSelection(100, 200, app::kCTISync_None, false);
    // The time selection is the captured one again, so the type of the restorer has to be enough
    // to refuse the merge.
    EXPECT_FALSE(first->MergeIn(new app::DocumentStateRestorer(session)));
}

} // namespace
