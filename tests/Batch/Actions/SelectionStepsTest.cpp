// The "set selection" and "set channels" steps on waveform documents: where a recorded selection
// lands in a span, which channels a recorded choice selects, what the initialisers record, and the
// property lists both travel in.

#include <cstdint>
#include <limits>
#include <list>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Actions/BatchActionManager.h"
#include "Batch/Actions/SetChannelsBatchAction.h"
#include "Batch/Actions/SetSelectionBatchAction.h"
#include "WaveDocumentTestSupport.h"
#include "zvcore/proplist/PropList.h"

namespace {

using namespace wavedoctest;
using app::SetChannelsBatchAction;
using app::SetSelectionBatchAction;
using Indexes = std::list<unsigned int>;
using Flags = std::vector<bool>;
using PropList = zvcore::proplist::PropList;

// Two of these add up to 2^63, one more than an int64_t can hold, so a plain sum of left and
// length would overflow.
constexpr int64_t k2To62 = int64_t(1) << 62;

// Keeps every document that Make() hands out until TearDown, where each is marked ready for close
// before its reference goes.
class SelectionSteps : public WaveDocumentTest {
protected:
    void TearDown() override
    {
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        // The documents are let go before the base class takes down what it set up for them.
        documents_.clear();
        WaveDocumentTest::TearDown();
        // The program's settings environment keeps the settings up for the suites after this one.
        app::ApplicationSettings::Get().Initialize(false, kFile, nullptr);
    }

    /// A document of `frames` frames, kept until the test ends.
    WaveDocumentPtr Make(int64_t frames, int channels = 2, int rate = 48000)
    {
        WaveDocumentPtr document =
            AsWave(app::WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate), false));
        // With 0 frames the document keeps an empty sequence, as no audio is appended.
        if (frames > 0)
            AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        documents_.push_back(document);
        return document;
    }

    static boost::intrusive_ptr<SetSelectionBatchAction> Selection(const PropList& list)
    {
        boost::intrusive_ptr<SetSelectionBatchAction> action(new SetSelectionBatchAction());
        // EXPECT, not ASSERT: a fatal assertion cannot be used in a function that returns a value.
        // The action is handed back even if its list was refused, with the failure on record.
        EXPECT_TRUE(action->LoadSettingsFromPropList(list));
        return action;
    }

private:
    std::vector<WaveDocumentPtr> documents_;
};

/// The seven keys of a selection step.
PropList SelectionList(int64_t left, int64_t length, int64_t available, bool sampleBased, bool fromFront,
                       bool scale = true, int32_t rate = 48000)
{
    // With the default flag and rate, a list placed in a 48 kHz document needs no conversion, so a
    // row's numbers can be compared directly.
    PropList list;
    list.SetValue("SelectionLeft", left);
    list.SetValue("SelectionLength", length);
    list.SetValue("NumAvailableSamples", available);
    list.SetValue("IsUsingSampleBasedSelections", sampleBased);
    list.SetValue("IsSelectionFromFront", fromFront);
    list.SetValue("ScaleSelectionToSampleRate", scale);
    list.SetValue("SampleRateOfOriginalSelection", rate);
    return list;
}

TEST_F(SelectionSteps, PlacesTheRecordedSelectionInTheSpan)
{
    // Added to a length or a span start, this goes past the range. In "back, huge span" the span
    // end 10 + kMax saturates at kMax, and the 10 samples before it start at kMax - 10.
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    // Proportional values scale with the span: 25 of 100 in 1001 frames is 250.25, cut to 250, and
    // 50 is 500.5, cut to 500. From the front the left is kept and the end is cut: 900 + 200
    // passes 1000, so 100 remain. From the back the gap behind the selection is kept: 1000 - (600
    // + 200) = 200, so in 5000 frames it ends at 4800 and starts at 4600.
    const struct {
        const char* what;
        PropList list; // empty: a new action
        int64_t frames;
        // The rate matters for sample-based lists with the scale flag set: 441 at 44100 becomes
        // 441 * 48000 / 44100 = 480, and 882 becomes 960. A recorded rate of 0 gives no ratio, so
        // the numbers are used as they are.
        int rate;
        // Positions are worked out inside the span and then moved by its start: a new action in
        // the span 200, 300 selects exactly 200, 300.
        int64_t spanStart, spanLength; // spanLength -1: the whole file through ExecuteOnDocument
        bool placed;
        // The selection is clamped to the document's frames, so a start far past 1000 ends as a
        // cursor at 1000 with length 0.
        int64_t start, length; // the selection afterwards
        // The action region is not clamped to the file as the selection is. In "proportional,
        // huge" the left saturates at kMax and the length is 1 * 1000 / 1, so the region reads
        // kMax, 1000 while the selection reads 1000, 0.
        int64_t regionStart, regionLength;
    } cases[] = {
        {"new action, whole file", {}, 1000, 48000, 0, -1, true, 0, 1000, 0, 1000},
        {"new action, in a span", {}, 1000, 48000, 200, 300, true, 200, 300, 200, 300},
        {"proportional, truncated", SelectionList(25, 50, 100, false, true), 1001, 48000, 0, -1, true, 250, 500, 250, 500},
        {"front, cut at the end", SelectionList(900, 200, 1000, true, true), 1000, 48000, 0, -1, true, 900, 100, 900, 100},
        {"front, beyond the end", SelectionList(1200, 100, 1000, true, true), 1000, 48000, 0, -1, false, 0, 0, 0, 0},
        {"back, gap 0", SelectionList(800, 200, 1000, true, false), 5000, 48000, 0, -1, true, 4800, 200, 4800, 200},
        {"back, gap kept", SelectionList(600, 200, 1000, true, false), 5000, 48000, 0, -1, true, 4600, 200, 4600, 200},
        {"44.1 kHz on 48 kHz", SelectionList(441, 882, 44100, true, true, true, 44100), 5000, 48000, 0, -1, true, 480, 960, 480, 960},
        {"rate 0: not converted", SelectionList(441, 882, 44100, true, true, true, 0), 5000, 48000, 0, -1, true, 441, 882, 441, 882},
        {"scale flag clear", SelectionList(441, 882, 44100, true, true, false, 44100), 5000, 48000, 0, -1, true, 441, 882, 441, 882},
        {"length 0: a cursor", SelectionList(300, 0, 1000, true, true), 1000, 48000, 0, -1, true, 300, 0, 300, 0},
        {"proportional of no samples", SelectionList(0, 50, 0, false, true), 1000, 48000, 0, -1, false, 0, 0, 0, 0},
        // Values of a damaged favorite: the sums saturate, the selection is clamped to the file.
        {"front, huge", SelectionList(k2To62, k2To62, 100, true, true), 1000, 48000, 0, -1, false, 0, 0, 0, 0},
        {"back, huge", SelectionList(k2To62, k2To62, 100, true, false), 1000, 48000, 0, -1, true, 0, 1000, 0, 1000},
        {"front, left at the end", SelectionList(kMax, 10, 100, true, true), 1000, 48000, 200, 300, false, 0, 0, 0, 0},
        {"back, both at the end", SelectionList(kMax, kMax, 100, true, false), 1000, 48000, 200, 300, true, 200, 300, 200, 300},
        {"back, huge span", SelectionList(0, 10, 10, true, false), 1000, 48000, 10, kMax, true, 1000, 0, kMax - 10, 10},
        {"proportional, huge", SelectionList(k2To62, 1, 1, false, true), 1000, 48000, 0, -1, true, 1000, 0, kMax, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WaveDocumentPtr document = Make(c.frames, 2, c.rate);
        // Selection and region start at zero, so in the rows that are not placed the expected
        // zeros mean that neither was touched.
        document->SetTimeSelection(0, 0, app::kCTISync_Always, true);
        document->SetActionRegion(0, 0);
        // An empty list stands for a new action and is not loaded, because a list without its keys
        // would be refused.
        const boost::intrusive_ptr<SetSelectionBatchAction> action =
            c.list.IsEmpty() ? boost::intrusive_ptr<SetSelectionBatchAction>(new SetSelectionBatchAction()) : Selection(c.list);
        // A negative span length picks the whole-file call, and the row's span start is then not
        // used.
        const bool placed = c.spanLength < 0 ? action->ExecuteOnDocument(document)
                                             : action->ExecuteOnDocumentSelection(document, c.spanStart, c.spanLength);
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(document->GetSelectionLeft(), c.start);
        EXPECT_EQ(document->GetSelectionLength(), c.length);
        EXPECT_EQ(document->GetActionRegionLeft(), c.regionStart);
        EXPECT_EQ(document->GetActionRegionLength(), c.regionLength);
    }
}

TEST_F(SelectionSteps, ACursorMovesThePlayPositionAndASelectionOnlyWhenInSync)
{
    const WaveDocumentPtr document = Make(1000);
    // The play position stands apart from the selection 100-200.
    document->SetTimeSelection(100, 100, app::kCTISync_Always, true);
    // Moving the play position on its own leaves it at 700 while the selection begins at 100,
    // which is the state the first step has to respect.
    document->SetPlayPosition(700, false);
    ASSERT_EQ(document->GetPlayPosition(), 700);
    ASSERT_TRUE(Selection(SelectionList(300, 100, 1000, true, true))->ExecuteOnDocument(document));
    EXPECT_EQ(document->GetPlayPosition(), 700); // not in sync: stays
    // The length 0 is what makes this a cursor. The play position was still out of step, at 700,
    // and goes to 400 all the same.
    ASSERT_TRUE(Selection(SelectionList(400, 0, 1000, true, true))->ExecuteOnDocument(document));
    EXPECT_EQ(document->GetPlayPosition(), 400); // a cursor: always moved
}

TEST_F(SelectionSteps, FailuresLeaveTheSelection)
{
    const WaveDocumentPtr document = Make(1000);
    // A selection other than zero, so that one reset by a failing step would show.
    document->SetTimeSelection(10, 20, app::kCTISync_Always, true);
    EXPECT_FALSE(SetSelectionBatchAction().ExecuteOnDocument(nullptr));
    // The left of 1200 lies past the 1000 frames, so there is nothing to select.
    EXPECT_FALSE(Selection(SelectionList(1200, 100, 1000, true, true))->ExecuteOnDocument(document));
    // A proportional selection divides by the available samples, so 0 of them cannot be placed and
    // the step gives up.
    EXPECT_FALSE(Selection(SelectionList(25, 50, 0, false, true))->ExecuteOnDocument(document));
    EXPECT_EQ(document->GetSelectionLeft(), 10);
    EXPECT_EQ(document->GetSelectionLength(), 20);
}

TEST_F(SelectionSteps, InitializingChoosesTheMode)
{
    // The mode follows from where the selection lies: 600 + 400 = 1000 reaches the end and counts
    // from the back, while 100 + 400 = 500 does not and counts from the front. Covering the whole
    // span comes first, although that selection ends at the end too.
    const struct {
        int64_t left, length, available;
        bool sampleBased, fromFront;
    } cases[] = {
        {0, 1000, 1000, false, true},  // the whole span: proportional
        {600, 400, 1000, true, false}, // ends at the end: from the back
        {100, 400, 1000, true, true},  // otherwise: from the front
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        SetSelectionBatchAction action;
        // Both flags are set to the opposite of what is expected, so the initialiser must write
        // them for the row to pass.
        action.SetIsUsingSampleBasedSelections(!c.sampleBased);
        action.SetIsSelectionFromFront(!c.fromFront);
        action.InitializeFromExistingSelection(c.left, c.length, c.available, 44100, true);
        EXPECT_EQ(action.IsUsingSampleBasedSelections(), c.sampleBased);
        EXPECT_EQ(action.IsSelectionFromFront(), c.fromFront);
        EXPECT_EQ(action.GetSelectionLeft(), c.left);
        EXPECT_EQ(action.GetSelectionLength(), c.length);
        EXPECT_EQ(action.GetNumAvailableSamples(), c.available);
        EXPECT_EQ(action.GetSampleRateOfOriginalSelection(), 44100);
    }

    // Without choosing, the mode stays.
    SetSelectionBatchAction kept;
    // This selection covers the whole span, which would choose proportional if a choice were asked
    // for. With false, a sample-based action stays sample-based below.
    kept.InitializeFromExistingSelection(0, 1000, 1000, 22050, false);
    EXPECT_FALSE(kept.IsUsingSampleBasedSelections());
    kept.SetIsUsingSampleBasedSelections(true);
    kept.InitializeFromExistingSelection(0, 1000, 1000, 22050, false);
    EXPECT_TRUE(kept.IsUsingSampleBasedSelections());

    // From a document: its selection, duration and rate.
    const WaveDocumentPtr document = Make(3000, 2, 44100);
    // 500 + 2500 reaches the 3000 frames, so recording with a choice counts this selection from
    // the back.
    document->SetTimeSelection(500, 2500, app::kCTISync_Always, true);
    SetSelectionBatchAction recorded;
    recorded.InitializeFromExistingSelection(document, true);
    EXPECT_EQ(recorded.GetSelectionLeft(), 500);
    EXPECT_EQ(recorded.GetSelectionLength(), 2500);
    EXPECT_EQ(recorded.GetNumAvailableSamples(), 3000);
    EXPECT_EQ(recorded.GetSampleRateOfOriginalSelection(), 44100);
    EXPECT_FALSE(recorded.IsSelectionFromFront());
    // Without a document nothing is recorded and the earlier values stay.
    recorded.InitializeFromExistingSelection(nullptr, true);
    EXPECT_EQ(recorded.GetSelectionLeft(), 500);
}

TEST_F(SelectionSteps, ChannelsAreChosenAmongTheOffered)
{
    // The channels selected are those stored, or all, that are also offered and exist in the
    // document: {0, 2} stored and {2, 1, 0} offered gives channels 0 and 2. The order of the offer
    // does not matter. If nothing is left, as with 5 and 7 offered on stereo, the step fails and
    // the document keeps its channels.
    const struct {
        const char* what;
        int channels;
        bool all;
        // These are not used when the flag for all channels is set: {0, 2} with the flag still
        // selects all three.
        std::vector<uint32_t> stored;
        Indexes offered; // {99}: every channel, through ExecuteOnDocument
        bool selected;
        Flags flags; // afterwards; the document starts with only channel 0 selected
    } cases[] = {
        {"new action on stereo", 2, true, {}, {99}, true, {true, true}},
        {"stored among offered", 3, false, {0, 2}, {2, 1, 0}, true, {true, false, true}},
        {"all offered", 3, true, {0, 2}, {2, 1, 0}, true, {true, true, true}},
        {"only some offered", 3, true, {}, {1}, true, {false, true, false}},
        {"stored not offered", 3, false, {1}, {0, 2}, false, {true, false, false}},
        {"index past the channels", 1, false, {1}, {99}, false, {true}},
        {"offered past the channels", 2, true, {}, {5, 7}, false, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WaveDocumentPtr document = Make(100, c.channels);
        // Just channel 0 is selected at the start, so a failed row must read back exactly that,
        // and a successful one shows channel 0 cleared when it was not chosen.
        Flags first(size_t(c.channels), false);
        first[0] = true;
        document->SetSelectedChannels(first);
        PropList list;
        list.SetValue("AllChannelsSelected", c.all);
        list.SetValue("SelectedChannels", c.stored);
        SetChannelsBatchAction action;
        ASSERT_TRUE(action.LoadSettingsFromPropList(list));
        // 99 is a marker that is compared here and not passed on, so no row can offer a real
        // channel 99.
        const bool selected = c.offered == Indexes{99} ? action.ExecuteOnDocument(document)
                                                      : action.ExecuteOnDocumentChannels(document, c.offered);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(document->GetSelectedChannels(), c.flags);
    }
    EXPECT_FALSE(SetChannelsBatchAction().ExecuteOnDocument(nullptr));
    EXPECT_FALSE(SetChannelsBatchAction().ExecuteOnDocumentChannels(nullptr, {0}));
}

TEST_F(SelectionSteps, ChannelsAreRecordedFromTheDocument)
{
    const WaveDocumentPtr document = Make(100, 3);
    SetChannelsBatchAction action;
    // A stale index, to show that the call replaces the list and does not add to it.
    Indexes indexes = {7};
    action.InitializeFromExistingChannels(document); // every channel enabled
    EXPECT_TRUE(action.AreAllChannelsSelected());
    action.GetSelectedChannelIndexes(indexes);
    // When all channels are selected the flag alone says so, and the index list stays empty. A
    // caller must ask for the flag before reading the list.
    EXPECT_TRUE(indexes.empty());

    document->SetSelectedChannels({false, true, true});
    action.InitializeFromExistingChannels(document);
    EXPECT_FALSE(action.AreAllChannelsSelected());
    action.GetSelectedChannelIndexes(indexes);
    // Indexes count from 0, so the flags false, true, true give 1 and 2.
    EXPECT_EQ(indexes, (Indexes{1, 2}));
    action.InitializeFromExistingChannels(nullptr); // nothing changes
    EXPECT_FALSE(action.AreAllChannelsSelected());

    // The assignment in the argument fills the list with stale values and then passes that same
    // list, so the next check sees what the call left in it.
    SetChannelsBatchAction::GetSelectedChannelIndexesFromDocument(document, indexes = {5, 6});
    EXPECT_EQ(indexes, (Indexes{1, 2}));
    // Without a document the list is emptied, whereas the initialiser above leaves the action as
    // it was.
    SetChannelsBatchAction::GetSelectedChannelIndexesFromDocument(nullptr, indexes = {5, 6});
    EXPECT_TRUE(indexes.empty());
}

TEST_F(SelectionSteps, PropertyListsCarryEveryField)
{
    // Selection: saved and loaded gives the same fields.
    SetSelectionBatchAction selection;
    // 600 + 400 = 1000 ends at the end, so the saved list must say sample-based and not from the
    // front.
    selection.InitializeFromExistingSelection(600, 400, 1000, 22050, true);
    PropList saved;
    // Saving starts from a cleared list, so a key left from before must be gone; the comparison of
    // whole lists relies on this.
    saved.SetValue("Stale", true);
    selection.SaveSettingsAsPropList(saved);
    EXPECT_FALSE(saved.HasProperty("Stale"));
    EXPECT_EQ(saved, SelectionList(600, 400, 1000, true, false, true, 22050));
    const boost::intrusive_ptr<app::BatchAction> loaded =
        app::BatchActionManager::Get().CreateAction(SetSelectionBatchAction::kID, saved);
    ASSERT_TRUE(loaded);
    PropList again;
    loaded->SaveSettingsAsPropList(again);
    EXPECT_EQ(again, saved);
    EXPECT_EQ(loaded->GetDisplayString(), u"Set Selection");

    // A list without the scale flag is refused, the fields before it already replaced.
    PropList partial = SelectionList(7, 8, 9, true, false);
    partial.RemoveValue("ScaleSelectionToSampleRate");
    SetSelectionBatchAction refused;
    EXPECT_FALSE(refused.LoadSettingsFromPropList(partial));
    EXPECT_EQ(refused.GetSelectionLeft(), 7);
    EXPECT_EQ(refused.GetSelectionLength(), 8);
    EXPECT_EQ(refused.GetNumAvailableSamples(), 9);
    EXPECT_TRUE(refused.IsUsingSampleBasedSelections());
    EXPECT_FALSE(refused.IsSelectionFromFront());
    // The list gives 48000, but loading stopped at the missing flag before it read the rate, so
    // the 44100 of a new action remains.
    EXPECT_EQ(refused.GetSampleRateOfOriginalSelection(), 44100);
    EXPECT_FALSE(app::BatchActionManager::Get().CreateAction(SetSelectionBatchAction::kID, partial));

    // Channels: the same, order and repeats kept.
    PropList channels;
    channels.SetValue("AllChannelsSelected", false);
    // Out of order and with 2 twice, so that sorting or removing repeats would change the list
    // written back.
    channels.SetValue("SelectedChannels", std::vector<uint32_t>{2, 0, 2});
    const boost::intrusive_ptr<app::BatchAction> chosen =
        app::BatchActionManager::Get().CreateAction(SetChannelsBatchAction::kID, channels);
    ASSERT_TRUE(chosen);
    PropList written;
    chosen->SaveSettingsAsPropList(written);
    EXPECT_EQ(written, channels);
    EXPECT_EQ(chosen->GetDisplayString(), u"Set Channels");

    // Without the flag the list is refused and the indexes are not read.
    PropList noFlag;
    noFlag.SetValue("SelectedChannels", std::vector<uint32_t>{1});
    SetChannelsBatchAction unread;
    EXPECT_FALSE(unread.LoadSettingsFromPropList(noFlag));
    // The stale 9 must go: the action holds no indexes, as the 1 in the refused list was never
    // taken over.
    Indexes indexes = {9};
    unread.GetSelectedChannelIndexes(indexes);
    EXPECT_TRUE(indexes.empty());
    EXPECT_TRUE(unread.AreAllChannelsSelected());
    PropList noIndexes;
    // The flag alone is not enough either: the index list must be there, even if it is empty.
    noIndexes.SetValue("AllChannelsSelected", false);
    EXPECT_FALSE(unread.LoadSettingsFromPropList(noIndexes));
}

} // namespace
