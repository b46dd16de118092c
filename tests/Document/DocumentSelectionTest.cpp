#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentSignals.h"
#include "Document/SampleSpot.h"
#include "DocumentTestSupport.h"
#include "TestDocument.h"
#include "Transport/Transport.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::Document;
using doctest::TestAsset;
using doctest::TestDocument;
using Range = std::pair<int64_t, int64_t>;
using zvplayer::Player;

/// A document of 1000 samples; the transport has a player only where a test binds one.
class DocumentSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        document_->duration = 1000;
        document_->GetTimeSelectionChangedSignal().connect(
            [this](int64_t start, int64_t length) { changes_.emplace_back(start, length); });
        document_->GetSelectionFinalizedSignal().connect([this] { ++finalized_; });
    }
    void TearDown() override { app::Transport::Get().SetPlayer(nullptr, nullptr); }

    Range Selection() const { return {document_->GetSelectionLeft(), document_->GetSelectionLength()}; }
    /// Selection and play position as a test sets them up, without notifications of interest.
    void Arrange(int64_t start, int64_t length, int64_t play)
    {
        document_->SetPlayPosition(play, false);
        document_->SetTimeSelection(start, length, app::kCTISync_None, false);
        changes_.clear();
        finalized_ = 0;
    }
    /// Binds a player to the transport and makes the document active.
    boost::intrusive_ptr<Player> ActiveWithPlayer()
    {
        boost::intrusive_ptr<Player> player = Player::Create();
        app::Transport::Get().SetPlayer(player, nullptr);
        document_->Activate();
        return player;
    }

    doctest::ApplicationSettingsScope settings_;
    boost::intrusive_ptr<TestDocument> document_ = TestDocument::Create();
    std::vector<Range> changes_;
    int finalized_ = 0;
};

TEST_F(DocumentSelection, RangesAreClampedToTheDocument)
{
    const int64_t big = std::numeric_limits<int64_t>::max();
    struct Row {
        Range asked;
        Range stored;
    };
    const Row rows[] = {
        {{-100, 300}, {0, 200}}, {{900, 300}, {900, 100}}, {{1200, 50}, {1000, 0}},
        {{300, -100}, {300, 0}}, {{10, big}, {10, 990}},    {{-big, big}, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.asked.first << "," << row.asked.second);
        int64_t start = row.asked.first, length = row.asked.second;
        document_->CheckSelection(start, length);
        EXPECT_EQ(Range(start, length), row.stored);
    }

    document_->SetTimeSelection(-100, 300, app::kCTISync_None, true);
    document_->SetTimeSelection(900, 300, app::kCTISync_None, true);
    EXPECT_EQ(changes_, (std::vector<Range>{{0, 200}, {900, 100}}));
    EXPECT_EQ(finalized_, 2);
}

TEST_F(DocumentSelection, TheSelectionAsItIsChangesNothing)
{
    Arrange(100, 50, 0);
    document_->SetTimeSelection(100, 50, app::kCTISync_Always, true);
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(finalized_, 0);

    // Without a selection the old start is the play position.
    Arrange(0, 0, 500);
    document_->RemoveTimeSelection(true);
    document_->SetTimeSelection(500, 0, app::kCTISync_None, true);
    EXPECT_TRUE(changes_.empty());
    document_->SetTimeSelection(400, 0, app::kCTISync_None, true);
    EXPECT_EQ(changes_, (std::vector<Range>{{400, 0}}));
}

TEST_F(DocumentSelection, RemovingKeepsTheStartButTheLeftIsThePlayPosition)
{
    Arrange(200, 100, 600);
    document_->RemoveTimeSelection(true);
    EXPECT_EQ(changes_, (std::vector<Range>{{200, 0}}));
    EXPECT_EQ(finalized_, 1);
    EXPECT_EQ(document_->GetSelectionLength(), 0);
    EXPECT_EQ(document_->GetSelectionLeft(), 600);
    EXPECT_FALSE(document_->CanTimeDeselect());
    // The kept start is what MoveCTIToInPoint goes to.
    document_->MoveCTIToInPoint();
    EXPECT_EQ(document_->GetPlayPosition(), 200);

    // With nothing selected, nothing happens.
    document_->RemoveTimeSelection(true);
    EXPECT_EQ(changes_.size(), 1u);
}

TEST_F(DocumentSelection, SyncModesMoveThePlayPosition)
{
    struct Row {
        const char* what;
        app::CTISyncMode mode;
        int64_t play;
        int64_t playAfter;
    };
    const Row rows[] = {
        {"none", app::kCTISync_None, 200, 200},
        {"always", app::kCTISync_Always, 700, 400},
        {"in sync: at the old start", app::kCTISync_IfInSync, 200, 400},
        {"in sync: elsewhere", app::kCTISync_IfInSync, 700, 700},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Arrange(200, 100, row.play);
        document_->SetTimeSelection(400, 100, row.mode, true);
        EXPECT_EQ(document_->GetPlayPosition(), row.playAfter);
    }
    // Without a selection the play position counts as in sync.
    Arrange(0, 0, 700);
    EXPECT_TRUE(document_->IsCTIInSyncWithSelection());
    document_->SetTimeSelection(400, 100, app::kCTISync_IfInSync, true);
    EXPECT_EQ(document_->GetPlayPosition(), 400);
}

TEST_F(DocumentSelection, InAndOutPoints)
{
    using Operation = void (Document::*)();
    struct Row {
        const char* what;
        Range selection; // start, length
        int64_t play;
        Operation operation;
        Range expected;
    };
    const Row rows[] = {
        {"in to beginning", {200, 100}, 0, &Document::AdjustInPointToBeginning, {0, 300}},
        {"in to end", {200, 100}, 0, &Document::AdjustInPointToEnd, {300, 700}},
        {"out to beginning", {200, 100}, 0, &Document::AdjustOutPointToBeginning, {0, 200}},
        {"out to end", {200, 100}, 0, &Document::AdjustOutPointToEnd, {200, 800}},
        {"in to beginning, no selection", {0, 0}, 400, &Document::AdjustInPointToBeginning, {0, 400}},
        {"in to end, no selection", {0, 0}, 400, &Document::AdjustInPointToEnd, {400, 600}},
        {"out to beginning, no selection", {0, 0}, 400, &Document::AdjustOutPointToBeginning, {0, 400}},
        {"out to end, no selection", {0, 0}, 400, &Document::AdjustOutPointToEnd, {400, 600}},
        {"in to the play position", {200, 100}, 250, &Document::SetInPointToCTI, {250, 50}},
        {"in past the out point", {200, 100}, 500, &Document::SetInPointToCTI, {500, 500}},
        {"in, no selection", {0, 0}, 400, &Document::SetInPointToCTI, {400, 600}},
        {"out to the play position", {200, 100}, 250, &Document::SetOutPointToCTI, {200, 50}},
        {"out before the in point", {200, 100}, 100, &Document::SetOutPointToCTI, {0, 100}},
        {"out, no selection", {0, 0}, 400, &Document::SetOutPointToCTI, {0, 400}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Arrange(row.selection.first, row.selection.second, row.play);
        (document_.get()->*row.operation)();
        EXPECT_EQ(Selection(), row.expected);
        EXPECT_EQ(finalized_, 1);
    }
}

TEST_F(DocumentSelection, SelectAllAndMarkers)
{
    document_->TimeSelectAll(app::kCTISync_None, true);
    EXPECT_EQ(Selection(), Range(0, 1000));
    EXPECT_TRUE(document_->IsAllTimeSelected());

    document_->TimeSelectMarker(nullptr);
    EXPECT_EQ(Selection(), Range(0, 1000));
    document_->TimeSelectMarker(new hbe::Marker(hbe::kMarkerType_Cue, u"range", 300, 200));
    EXPECT_EQ(Selection(), Range(300, 200));
    EXPECT_EQ(document_->GetPlayPosition(), 300);
    EXPECT_FALSE(document_->IsAllTimeSelected());

    document_->duration = 0;
    EXPECT_FALSE(document_->IsAllTimeSelected());
}

TEST_F(DocumentSelection, InactivePlayPositionIsKeptAndAnnounced)
{
    std::vector<int64_t> announced;
    document_->GetPlayPositionChangedSignal().connect([&](boost::intrusive_ptr<Document> who, int64_t position) {
        EXPECT_EQ(who, document_);
        announced.push_back(position);
    });
    boost::intrusive_ptr<Player> player = Player::Create();
    app::Transport::Get().SetPlayer(player, nullptr);
    document_->SetPlayPosition(300, false);
    EXPECT_EQ(document_->GetPlayPosition(), 300);
    EXPECT_EQ(document_->GetStartPosition(), 300);
    EXPECT_EQ(player->GetPosition(), 0) << "an inactive document leaves the player alone";
    EXPECT_EQ(announced, std::vector<int64_t>{300});

    // Clamped to the document, deselecting.
    Arrange(100, 50, 300);
    document_->MoveCTITo(5000, true, false);
    EXPECT_EQ(document_->GetPlayPosition(), 1000);
    EXPECT_EQ(document_->GetSelectionLength(), 0);
    document_->MoveCTIToBeginning();
    EXPECT_EQ(document_->GetPlayPosition(), 0);
    document_->MoveCTIToEnd();
    EXPECT_EQ(document_->GetPlayPosition(), 1000);
}

TEST_F(DocumentSelection, TheActiveDocumentDrivesThePlayer)
{
    Arrange(100, 50, 300);
    std::vector<int64_t> announced;
    document_->GetPlayPositionChangedSignal().connect(
        [&](boost::intrusive_ptr<Document>, int64_t position) { announced.push_back(position); });
    boost::intrusive_ptr<Player> player = ActiveWithPlayer();
    // Activation hands the player the stored position and the transport the selection.
    EXPECT_EQ(player->GetPosition(), 300);
    EXPECT_EQ(app::Transport::Get().GetSelectionStart(), 100);
    EXPECT_EQ(app::Transport::Get().GetSelectionLength(), 50);

    document_->SetPlayPosition(400, false);
    EXPECT_EQ(player->GetPosition(), 400);
    EXPECT_EQ(app::Transport::Get().GetStartTime(), 400);
    EXPECT_TRUE(announced.empty());

    // A running player goes on from where it is unless forced; the start time follows anyway.
    player->SetState(Player::kState_Playing);
    player->SetPosition(450);
    document_->SetPlayPosition(600, false);
    EXPECT_EQ(player->GetPosition(), 450);
    EXPECT_EQ(app::Transport::Get().GetStartTime(), 600);
    EXPECT_EQ(document_->GetStartPosition(), 600);
    document_->SetPlayPosition(700, true);
    EXPECT_EQ(player->GetPosition(), 700);
    EXPECT_TRUE(document_->IsPlaying());
    EXPECT_FALSE(document_->IsPaused());
    EXPECT_FALSE(document_->IsRecording());

    // Finalizing hands the selection on while active.
    document_->SetTimeSelection(200, 300, app::kCTISync_None, true);
    EXPECT_EQ(app::Transport::Get().GetSelectionStart(), 200);
    EXPECT_EQ(app::Transport::Get().GetSelectionLength(), 300);

    // Deactivation keeps the player's position.
    player->SetState(Player::kState_Stopped);
    player->SetPosition(800);
    document_->Deactivate();
    EXPECT_EQ(document_->GetPlayPosition(), 800);
    EXPECT_FALSE(document_->IsPlaying());
    EXPECT_FALSE(document_->GetPlayer());
}

TEST_F(DocumentSelection, PreviousSpotWhilePlayingLooksBackFromBeforeTheLastMoments)
{
    document_->duration = 100000;
    document_->asset = new TestAsset(nullptr, 48000);
    document_->markers = new hbe::MarkerContainer();
    document_->markers->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"a", 6000),
                                    new hbe::Marker(hbe::kMarkerType_Cue, u"b", 7000)});
    boost::intrusive_ptr<Player> player = ActiveWithPlayer();
    app::Transport::Get().SetStartTime(0);
    player->SetPosition(40000);

    // Stopped: the nearest spot before 40000.
    app::SampleSpot spot = document_->GetPrevSpot();
    EXPECT_EQ(spot.kind, app::kSpot_Marker);
    EXPECT_EQ(spot.position, 7000);

    // Playing: 0.7 s at 48 kHz earlier, from 6400.
    player->SetState(Player::kState_Playing);
    spot = document_->GetPrevSpot();
    EXPECT_EQ(spot.kind, app::kSpot_Marker);
    EXPECT_EQ(spot.position, 6000);
    ASSERT_TRUE(spot.marker);
    EXPECT_EQ(spot.marker->GetName(), u"a");

    // Without markers the play start is the nearest.
    document_->markers = nullptr;
    spot = document_->GetPrevSpot();
    EXPECT_EQ(spot.kind, app::kSpot_PlayStart);
    EXPECT_EQ(spot.position, 0);

    // At 0 there is nothing before.
    player->SetState(Player::kState_Stopped);
    player->SetPosition(0);
    EXPECT_EQ(document_->GetPrevSpot().kind, app::kSpot_DocumentStart);
}

TEST_F(DocumentSelection, NextSpotTies)
{
    // A marker as near as the selection end wins.
    Arrange(50, 150, 100);
    document_->markers = new hbe::MarkerContainer();
    document_->markers->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"end", 200)});
    app::SampleSpot spot = document_->GetNextSpot();
    EXPECT_EQ(spot.kind, app::kSpot_Marker);
    EXPECT_EQ(spot.position, 200);

    // A selection end as near as the play start loses to it.
    document_->markers = nullptr;
    boost::intrusive_ptr<Player> player = ActiveWithPlayer();
    player->SetPosition(100);
    player->SetState(Player::kState_Playing);
    app::Transport::Get().SetStartTime(200);
    spot = document_->GetNextSpot();
    EXPECT_EQ(spot.kind, app::kSpot_PlayStart);
    EXPECT_EQ(spot.position, 200);

    // Before the selection its start is next; at the end, the end.
    player->SetState(Player::kState_Stopped);
    player->SetPosition(10);
    spot = document_->GetNextSpot();
    EXPECT_EQ(spot.kind, app::kSpot_SelectionStart);
    EXPECT_EQ(spot.position, 50);
    player->SetPosition(1000);
    EXPECT_EQ(document_->GetNextSpot().kind, app::kSpot_DocumentEnd);
}

TEST_F(DocumentSelection, InteractiveSelectionFinalizesAtItsEnd)
{
    document_->BeginInteractiveSelection();
    EXPECT_TRUE(document_->IsInteractiveSelectionInProgress());
    document_->SetTimeSelection(100, 200, app::kCTISync_None, false);
    EXPECT_EQ(finalized_, 0);
    document_->EndInteractiveSelection();
    EXPECT_FALSE(document_->IsInteractiveSelectionInProgress());
    EXPECT_EQ(finalized_, 1);

    document_->SetActionRegion(10, 20);
    EXPECT_EQ(document_->GetActionRegionLeft(), 10);
    EXPECT_EQ(document_->GetActionRegionLength(), 20);
}

} // namespace
