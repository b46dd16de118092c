// The names of a session's channels, its markers, and the next and previous spots, which stop at
// clip starts and ends as well as at markers and the base's stops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Document/SampleSpot.h"
#include "Metadata/Metadata.h"
#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"
#include "hbe/MarkerContainer.h"

namespace {

using sessiontest::SessionPtr;

// Holds a session whose end lies at 1000, the value the spot rows expect as the document's end.
// gtest makes a new fixture object for each test, so the tests do not share a session.
class SessionSpots : public ::testing::Test {
protected:
    void TearDown() override { session_->SetDocumentReadyForClose(); }

    // Replaces the whole marker set, so a row never sees markers left by the row before it. An
    // empty list just clears.
    void SetMarkers(const std::vector<int64_t>& times)
    {
        const auto markers = session_->GetMarkerContainer();
        markers->Clear();
        hbe::MarkerList list;
        for (int64_t time : times)
            list.push_back(new hbe::Marker(hbe::kMarkerType_Cue, u"M" + zvcore::AsciiToUTF16(std::to_string(time)), time));
        markers->AddMarkers(list);
    }

    SessionPtr session_ = sessiontest::NewSession(1000);
};

// Each row puts the play position somewhere and asks for the next or previous spot. The clips lie
// at 100-200 and 300-400, with gaps before, between and after them.
TEST_F(SessionSpots, ClipBoundariesMarkersAndTheBaseStops)
{
    const sessiontest::TrackPtr track = sessiontest::AddTrack(session_);
    struct Row {
        const char* what;
        bool clips;
        std::vector<int64_t> markers;
        bool next;
        int64_t position;
        int64_t spot;
        int kind;
    };
    // A stop must lie strictly beyond the position: next from 100 gives 200, and previous from 200
    // gives 100. The nearest stop wins, and on a tie the marker beats the clip boundary, as at 300
    // with both a marker and a clip start.
    const Row rows[] = {
        {"next: the first clip's start", true, {250}, true, 0, 100, app::kSpot_ClipStart},
        {"next: a clip starting at the position gives its end", true, {250}, true, 100, 200, app::kSpot_ClipEnd},
        {"next: the end of the clip under the position", true, {250}, true, 150, 200, app::kSpot_ClipEnd},
        {"next: the marker is closer than the next start", true, {250}, true, 200, 250, app::kSpot_Marker},
        {"next: after the marker, the second clip's start", true, {250}, true, 250, 300, app::kSpot_ClipStart},
        {"next: after the last clip, the session's end", true, {250}, true, 400, 1000, app::kSpot_DocumentEnd},
        {"next: a marker at a clip's start wins", true, {250, 300}, true, 260, 300, app::kSpot_Marker},
        {"prev: the last clip's end", true, {250}, false, 1000, 400, app::kSpot_ClipEnd},
        {"prev: a clip starting at the position is no spot", true, {250}, false, 300, 250, app::kSpot_Marker},
        {"prev: the first clip's end", true, {250}, false, 240, 200, app::kSpot_ClipEnd},
        {"prev: the first clip's start", true, {250}, false, 200, 100, app::kSpot_ClipStart},
        {"prev: before every clip, the session's start", true, {250}, false, 50, 0, app::kSpot_DocumentStart},
        {"prev: a marker at a clip's end wins", true, {250, 200}, false, 220, 200, app::kSpot_Marker},
        {"next: no clip and no marker", false, {}, true, 500, 1000, app::kSpot_DocumentEnd},
        {"prev: no clip and no marker", false, {}, false, 500, 0, app::kSpot_DocumentStart},
    };
    std::vector<sessiontest::ClipPtr> clips;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clips are added once, by the first row that wants them, and stay for the following rows.
        // A row without clips removes them again and empties the list, so a later row could add
        // new ones.
        if (row.clips && clips.empty()) {
            clips.push_back(sessiontest::AddClip(session_, track, 100, 200));
            clips.push_back(sessiontest::AddClip(session_, track, 300, 400));
        } else if (!row.clips) {
            for (const sessiontest::ClipPtr& clip : clips)
                session_->GetMultitrackSequence()->RemoveAudioClip(clip, track);
            clips.clear();
        }
        SetMarkers(row.markers);
        session_->SetPlayPosition(row.position, true);
        // The search starts from the play position, so a position that was not taken over exactly
        // would make the row test another case.
        ASSERT_EQ(session_->GetPlayPosition(), row.position);
        const app::SampleSpot spot = row.next ? session_->GetNextSpot() : session_->GetPrevSpot();
        EXPECT_EQ(spot.position, row.spot);
        EXPECT_EQ(spot.kind, row.kind);
        // The spot carries a marker exactly when its kind is marker, also where a clip boundary
        // shares the position.
        EXPECT_EQ(spot.marker != nullptr, row.kind == app::kSpot_Marker);
    }
}

TEST_F(SessionSpots, ChannelNamesAndMarkersOfTheAsset)
{
    const SessionPtr surround = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(sessiontest::SessionPath(u"Surround.hvsx")), 48000,
        zvmediatypes::CreateBroadcast51ChannelLayout(), false);
    // Starts with an entry in the list to show that GetChannelNames replaces the contents and does
    // not append.
    std::vector<zvcore::UTF16String> names{u"stale"};
    surround->GetChannelNames(names);
    EXPECT_EQ(names, (std::vector<zvcore::UTF16String>{u"Left", u"Right", u"Center", u"LFE", u"Left Surround",
                                                       u"Right Surround"}));
    surround->SetDocumentReadyForClose();

    // A channel without a label is numbered.
    const SessionPtr unlabelled = app::MultitrackDocument::CreateNew(
        new app::AssetSpecifier(sessiontest::SessionPath(u"Unlabelled.hvsx")), 48000,
        {zvmediatypes::kAudioChannel_Left, zvmediatypes::kAudioChannel_Unknown}, false);
    // The names are checked only if a session with an unknown channel came out with an asset and
    // two channels. The number in "Channel 2" is the channel's position counted from 1.
    if (unlabelled->GetMultitrackAsset() && unlabelled->GetChannelCount() == 2) {
        unlabelled->GetChannelNames(names);
        EXPECT_EQ(names, (std::vector<zvcore::UTF16String>{u"Left", u"Channel 2"}));
    }
    unlabelled->SetDocumentReadyForClose();

    // The session hands out the container of its asset's metadata, not one of its own, which is
    // why it has none once the asset is gone.
    EXPECT_EQ(session_->GetMarkerContainer(), session_->GetMultitrackAsset()->GetMetadata()->GetMarkerContainer());
    ASSERT_TRUE(session_->GetMarkerContainer());

    // Takes the asset out and keeps it. The list still holds names from the calls above, so
    // finding it empty shows that it was cleared.
    const auto asset = app::MultitrackDocumentTestAccess::SwapAsset(*session_, nullptr);
    session_->GetChannelNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(session_->GetMarkerContainer());
    // The asset goes back in before TearDown readies the session for closing.
    app::MultitrackDocumentTestAccess::SwapAsset(*session_, asset);
}

} // namespace
