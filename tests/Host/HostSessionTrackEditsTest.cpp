// The host's session verbs that copy, colour and route tracks: run in-process (what they change,
// print and refuse), and hvhost driven as a person drives it.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionEdits.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MultitrackSequence.h"

namespace {

// Session verbs for tracks are tested on two levels: most tests hand edit lines to the in-process
// session and compare the exact text printed or refused, while the last one runs hvhost as a
// separate program and searches its whole output. Lines within a test build on one another, so row
// numbers hold only for the rows present at that moment, and setup lines are asserted so that a
// failed one stops the test. Each run replaces `printed` and `failed`, so both must be read before
// the next line runs. `Listing()` cuts at the duration line, or keeps the whole text when there is
// none.
class HostSessionTrackEdits : public hosttest::SessionEditTest {
protected:
    /// The printed lines before the session's state.
    std::string Listing() const { return printed.substr(0, printed.find("  duration")); }
};

TEST_F(HostSessionTrackEdits, TracksAreRoutedOutsideTheHistoryAndRefusalsSaySo)
{
    // Rows: 1 "Track 1" (id 3), 2 "Bus A" (id 4), 3 the master (id 2).
    ASSERT_TRUE(Run("new /tmp/s.hvsx 48000 stereo tracks=none")) << failed;
    ASSERT_TRUE(Run("add-track")) << failed;
    ASSERT_TRUE(Run("add-bus at=2")) << failed;
    ASSERT_TRUE(Run("tracks")) << failed;
    EXPECT_EQ(Listing(), "  1 clip \"Track 1\" id 3 hue 200 output track 2 clips 0\n"
                         "  2 bus \"Bus A\" id 4 hue 200 output track 2 clips 0 selected\n"
                         "  3 master \"Master\" id 2 hue 200 output port 1 clips 0\n");
    // Looked up by id 3, not by row. The cast gives null when the track is of another type, and
    // the assertion below stops the test before the pointer is used.
    const auto track = boost::dynamic_pointer_cast<hbe::AudioTrack>(
        Session()->GetMultitrackSequence()->GetAudioTrackGroup()->GetTrackFromID(3));
    ASSERT_TRUE(track);
    // Taken after the tracks are added, so that only the route and send lines below lie between
    // this reading and the comparison.
    const int serial = Session()->GetUndoer()->GetCurSerialNumber();

    // The first number is a row and the last a track id: row 1 now feeds id 4, the bus on row 2.
    ASSERT_TRUE(Run("route 1 output 4")) << failed;
    EXPECT_EQ(Listing().substr(0, Listing().find("\n")), "  1 clip \"Track 1\" id 3 hue 200 output track 4 clips 0");
    ASSERT_TRUE(Run("route 1 port 3")) << failed;
    EXPECT_EQ(track->GetOutputPortID(), 3);
    ASSERT_TRUE(Run("route 1 input 2")) << failed;
    EXPECT_EQ(track->GetInputPortID(), 2);
    ASSERT_TRUE(Run("send 1 5 4 -1")) << failed;
    EXPECT_EQ(Listing(), "  send 5 of row 1 to track 4 side chain -1\n");
    // Must hold before the next line dereferences the send. Index 5 is the one given in the send
    // line.
    ASSERT_TRUE(track->GetAudioSendComp(5));
    EXPECT_EQ(track->GetAudioSendComp(5)->GetDestinationTrackID(), 4);
    EXPECT_EQ(Session()->GetUndoer()->GetCurSerialNumber(), serial) << "routing is no history entry";
    EXPECT_TRUE(Session()->IsDirty(app::Document::kDirtyState_Any));

    struct Refusal {
        const char* line;
        const char* why;
    };
    // Destinations are ids here too: "route 2 output 3" aims the bus at the clip track on row 1,
    // and "send 1 0 3 -1" aims row 1 at itself. Index 16 is the first beyond the range, and the 3
    // rows counted for row 9 include the master.
    const Refusal refusals[] = {
        // A bus cannot feed a clip track, nor a track itself.
        {"route 2 output 3", "the session refused to route row 2 output 3"},
        {"route 1 output 1", "the session refused to route row 1 output 1"},
        {"send 1 0 3 -1", "the session refused send 0 of row 1 to track 3"},
        {"send 1 16 4 -1", "the send index must be 0 to 15"},
        {"route 9 output 4", "no track row 9 (the session has 3)"},
        {"route 1 sideways 4", "expected route ROW output TRACK_ID|port PORT|input INPUT (-1: none)"},
        {"route 1 output -2", "expected route ROW output TRACK_ID|port PORT|input INPUT (-1: none)"},
        {"send 1 0 4", "expected send ROW SEND_INDEX DESTINATION_ID SIDE_CHAIN_SLOT"},
    };
    // The whole error text is compared, so a refusal must be exactly one line that quotes the edit
    // line and then gives the reason.
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(Run(r.line)) << r.line;
        EXPECT_EQ(failed, std::string("Session \"") + r.line + "\": " + r.why + "\n");
    }
}

TEST_F(HostSessionTrackEdits, HuesAreUndoEntriesAndDuplicatesNeedATrackToCopy)
{
    ASSERT_TRUE(Run("new /tmp/s.hvsx 48000 stereo tracks=none")) << failed;
    ASSERT_TRUE(Run("add-track")) << failed;
    ASSERT_TRUE(Run("track-hue 1 42.5")) << failed;
    EXPECT_NE(printed.find("newest entry \"Set Track Color\""), std::string::npos) << printed;
    ASSERT_TRUE(Run("tracks")) << failed;
    // The space after the number closes the match, so a hue such as 42.55 would not pass for 42.5.
    EXPECT_NE(Listing().find("\"Track 1\" id 3 hue 42.5 "), std::string::npos) << Listing();
    ASSERT_TRUE(Run("undo")) << failed;
    ASSERT_TRUE(Run("tracks")) << failed;
    EXPECT_NE(Listing().find("\"Track 1\" id 3 hue 200 "), std::string::npos) << Listing();

    // The copy goes directly below its source, which stays selected, and pushes the master from
    // row 2 to row 3. The first refusal below counts on that: its row 3 is the master.
    ASSERT_TRUE(Run("duplicate-track 1")) << failed;
    EXPECT_EQ(Listing(), "  1 clip \"Track 1\" clips 0 selected\n  2 clip \"Track 1 1\" clips 0\n"
                         "  3 master \"Master\" clips 0\n");
    const std::pair<const char*, const char*> refusals[] = {
        {"duplicate-track 3", "only clip tracks and buses can be duplicated"},
        {"track-hue 1 361", "the hue must be 0 to 360 degrees"},
        {"track-hue 1 red", "expected track-hue ROW HUE"},
    };
    for (const auto& [line, why] : refusals) {
        EXPECT_FALSE(Run(line)) << line;
        EXPECT_EQ(failed, std::string("Session \"") + line + "\": " + why + "\n");
    }
}

TEST_F(HostSessionTrackEdits, RenamesAreUndoEntriesAndTheMetronomeRowShowsWhileItClicks)
{
    ASSERT_TRUE(Run("new /tmp/s.hvsx 48000 stereo tracks=none")) << failed;
    ASSERT_TRUE(Run("add-track")) << failed;
    // The two spaces between the words are deliberate: the name comes out with a single one, both
    // in the listing and in the undo entry.
    ASSERT_TRUE(Run("rename-track 1 Lead  Vocal")) << failed;
    EXPECT_EQ(Listing(), "  1 clip \"Lead Vocal\" clips 0 selected\n  2 master \"Master\" clips 0\n");
    EXPECT_NE(printed.find("newest entry \"Rename Track to \"Lead Vocal\"\""), std::string::npos) << printed;
    ASSERT_TRUE(Run("undo")) << failed;
    ASSERT_TRUE(Run("tracks")) << failed;
    EXPECT_NE(Listing().find("\"Track 1\""), std::string::npos) << Listing();

    // While on, the metronome takes row 1 and moves the other rows down by one, so "Track 1" is
    // addressed as row 2 until it is switched off. The selection stays with the track.
    ASSERT_TRUE(Run("metronome on")) << failed;
    EXPECT_EQ(Listing(), "  metronome on\n  1 metronome \"Metronome\" clips 0\n"
                         "  2 clip \"Track 1\" clips 0 selected\n  3 master \"Master\" clips 0\n");
    EXPECT_TRUE(Session()->GetMetronomeEnabled());
    ASSERT_TRUE(Run("metronome off")) << failed;
    EXPECT_EQ(Listing(), "  metronome off\n  1 clip \"Track 1\" clips 0 selected\n  2 master \"Master\" clips 0\n");
    // The metronome is off again by now, which is why the last refusal counts 2 rows, the clip
    // track and the master.
    const std::pair<const char*, const char*> refusals[] = {
        {"metronome", "expected metronome on|off"},
        {"metronome loud", "expected metronome on|off"},
        {"rename-track 1", "expected rename-track ROW NAME"},
        {"rename-track 7 Name", "no track row 7 (the session has 2)"},
    };
    for (const auto& [line, why] : refusals) {
        EXPECT_FALSE(Run(line)) << line;
        EXPECT_EQ(failed, std::string("Session \"") + line + "\": " + why + "\n");
    }
}

class HostSessionTrackProgram : public hvtest::IsolatedFolders {};

// Without tracks=none a new session starts with six clip tracks and the master. No row is given to
// duplicate-track, and the selected "Track 1" is what gets copied. The copy's id is 9, not 4,
// because the default tracks have already used the lower ids.
TEST_F(HostSessionTrackProgram, ADuplicateFollowsItsTrackAndUndoLeavesTheDefaultTracks)
{
    hvtest::TempDir files;
    const std::string session = (files / "s.hvsx").string();
    int status = 0;
    std::string errors;
    const std::string printed =
        hosttest::RunHost("--prefs '" + (files / "prefs").string() + "' --session 'new " + session +
                              " 48000 stereo' --session duplicate-track --session tracks --session undo --session tracks",
                          status, errors);
    EXPECT_EQ(status, 0) << errors;
    // Splits the output at the echoed "tracks" lines. The newline keeps the summary "tracks 7 (1
    // selected)" from matching. If the first search fails, npos + 1 wraps to 0 and the second
    // fails as well, so the one assertion covers both.
    const size_t first = printed.find("tracks\n"), second = printed.find("tracks\n", first + 1);
    ASSERT_NE(second, std::string::npos) << printed;
    // `before` runs up to the second echo and so also holds what undo printed.
    const std::string before = printed.substr(first, second - first), after = printed.substr(second);
    EXPECT_NE(before.find("  1 clip \"Track 1\" id 3 hue 200 output track 2 clips 0 selected\n"
                          "  2 clip \"Track 1 1\" id 9 hue 200 output track 2 clips 0\n"
                          "  3 clip \"Track 2\""),
              std::string::npos)
        << before;
    EXPECT_EQ(after.find("Track 1 1"), std::string::npos) << after;
    // Row n must hold "Track n" again, which shows that the rows below the removed copy moved back
    // up. The master then sits on row 7 and is included in the count of 7.
    for (int n = 1; n <= 6; ++n)
        EXPECT_NE(after.find("  " + std::to_string(n) + " clip \"Track " + std::to_string(n) + "\""), std::string::npos)
            << after;
    EXPECT_NE(after.find("  7 master \"Master\""), std::string::npos) << after;
    EXPECT_NE(after.find("tracks 7 (1 selected)"), std::string::npos) << after;

    const std::string renamed =
        hosttest::RunHost("--prefs '" + (files / "prefs").string() + "' --session 'new " + session +
                              " 48000 mono tracks=none' --session 'metronome on' --session 'rename-track 1 Click'",
                          status, errors);
    EXPECT_EQ(status, 0) << errors;
    // Searching from the echoed line ties the listing to the rename itself. The row takes the new
    // name but is still listed as a metronome.
    EXPECT_NE(renamed.find("rename-track 1 Click\n  1 metronome \"Click\" clips 0\n"), std::string::npos)
        << renamed;
}

} // namespace
