/*
 * Exercises the process-wide clipboard manager, which hands out reference-counted base-class
 * pointers that a test downcasts to the audio or multitrack template before it sets or reads an
 * item. Most tests use a fixture that initialises the manager first and terminates it afterwards;
 * one drives that cycle itself to see the state on either side of it. Pointer comparisons tell a
 * clipboard that was emptied in place from one that was replaced, and reference counts show who
 * still holds a clip or a clipboard.
 */
#include <set>

#include <gtest/gtest.h>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipSelectionClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"
#include "hbe/XmpMetadata.h"

using app::ClipboardManager;
using AudioClipboard = app::ClipboardTemplate<app::AudioAndMetadataClipboardInfo>;
using MultitrackClipboard = app::ClipboardTemplate<app::ClipSelectionClipboardInfo>;

namespace {

// Builds an item whose clips each go into both containers, so with one clip the finished item
// holds two references to it. The track keys alternate: three clips are offered under 0, 1 and 0.
app::ClipSelectionClipboardInfo Item(int64_t start, int64_t length, int clips)
{
    app::ClipSelectionClipboardInfo item;
    item.mSelectionStart = start;
    item.mSelectionLength = length;
    std::vector<boost::intrusive_ptr<hbe::Clip>> list;
    for (int i = 0; i < clips; ++i) {
        boost::intrusive_ptr<hbe::Clip> clip = hbe::VideoClip::Create(nullptr);
        item.mTrackClips.emplace(i % 2, clip);
        list.push_back(clip);
    }
    // Exactly one group is added, even for zero clips. The group is a copy of the local list,
    // whose own references end on return, so they don't show in later counts.
    item.mClipGroups.push_back(list);
    return item;
}

/// The process's manager, initialised for the test and terminated after it.
class Clipboards : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Neither Initialize nor Terminate resets the active index, so it is set here explicitly;
        // otherwise a test would start with whatever index was stored last.
        manager.SetActiveAudioClipboard(ClipboardManager::kClipboardIndex_1);
        manager.Initialize();
    }
    // Also runs after a test that has already terminated the manager, so a repeated Terminate has
    // to be harmless.
    void TearDown() override { manager.Terminate(); }

    // Must be a reference: the manager is copyable, and initialising a copy would not set up the
    // instance that Get returns.
    ClipboardManager& manager = ClipboardManager::Get();
};

} // namespace

TEST_F(Clipboards, FiveDistinctEmptyAudioClipboardsAndAMultitrackOne)
{
    std::set<app::Clipboard*> seen;
    for (int i = 0; i < 5; ++i) {
        const auto clipboard = manager.GetAudioClipboard(ClipboardManager::ClipboardIndex(i));
        ASSERT_TRUE(clipboard) << i;
        EXPECT_TRUE(clipboard->Empty());
        EXPECT_TRUE(dynamic_cast<AudioClipboard*>(clipboard.get()));
        // Raw addresses are enough here because the manager keeps each clipboard alive after the
        // local pointer is gone, so no address can be reused and counted as a duplicate.
        seen.insert(clipboard.get());
    }
    EXPECT_EQ(seen.size(), 5u);
    // One past the last index and one before the first: both give a null pointer.
    EXPECT_FALSE(manager.GetAudioClipboard(ClipboardManager::ClipboardIndex(5)));
    EXPECT_FALSE(manager.GetAudioClipboard(ClipboardManager::ClipboardIndex(-1)));

    const auto multitrack = manager.GetMultitrackClipboard();
    ASSERT_TRUE(multitrack);
    EXPECT_TRUE(multitrack->Empty());
    EXPECT_TRUE(dynamic_cast<MultitrackClipboard*>(multitrack.get()));
    EXPECT_FALSE(dynamic_cast<AudioClipboard*>(multitrack.get())) << "the cast tells the kinds apart";
}

TEST_F(Clipboards, ActiveIndexIsStoredWithoutARangeCheck)
{
    EXPECT_EQ(manager.GetActiveAudioClipboard(), manager.GetAudioClipboard(ClipboardManager::kClipboardIndex_1));
    manager.SetActiveAudioClipboard(ClipboardManager::kClipboardIndex_4);
    EXPECT_EQ(manager.GetActiveAudioClipboard(), manager.GetAudioClipboard(ClipboardManager::kClipboardIndex_4));
    // The setter stores 7 as it is, and the range only matters on lookup, where the active
    // clipboard comes back null.
    manager.SetActiveAudioClipboard(ClipboardManager::ClipboardIndex(7));
    EXPECT_EQ(manager.GetActiveAudioClipboardIndex(), 7);
    EXPECT_FALSE(manager.GetActiveAudioClipboard());
}

TEST_F(Clipboards, SetItemKeepsOnlyTheLastAndAnEmptyOneGivesTheDefault)
{
    // The temporary smart pointer dies at the end of this line. The raw pointer stays valid only
    // while the manager holds the clipboard, so it must not be used after Terminate or another
    // Initialize.
    auto* clipboard = dynamic_cast<MultitrackClipboard*>(manager.GetMultitrackClipboard().get());
    ASSERT_TRUE(clipboard);
    const app::ClipSelectionClipboardInfo empty = clipboard->GetItem();
    EXPECT_EQ(empty.mSelectionStart, 0);
    EXPECT_EQ(empty.mSelectionLength, 0);
    EXPECT_TRUE(empty.mTrackClips.empty());
    EXPECT_TRUE(empty.mClipGroups.empty());

    clipboard->SetItem(Item(100, 50, 3));
    // Differs from the first item in start, length and clip count, so anything left over or merged
    // would show, for instance as a second clip group.
    clipboard->SetItem(Item(7, 9, 1));
    EXPECT_FALSE(clipboard->Empty());
    const app::ClipSelectionClipboardInfo item = clipboard->GetItem();
    EXPECT_EQ(item.mSelectionStart, 7);
    EXPECT_EQ(item.mSelectionLength, 9);
    EXPECT_EQ(item.mTrackClips.size(), 1u);
    ASSERT_EQ(item.mClipGroups.size(), 1u);
    EXPECT_EQ(item.mClipGroups[0].size(), 1u);
    // The clipboard, the item copy above and the copy's two containers hold the clip.
    EXPECT_EQ(item.mClipGroups[0][0]->RefCount(), 4);

    // The item was returned by value and outlives the clearing. Of the four references, the
    // clipboard's two go and the copy's two remain.
    clipboard->Clear();
    EXPECT_TRUE(clipboard->Empty());
    EXPECT_EQ(item.mClipGroups[0][0]->RefCount(), 2) << "cleared: the clipboard let go of its clip";
}

TEST_F(Clipboards, AnAudioItemIsCopiedWithItsReferencesShared)
{
    auto* clipboard = dynamic_cast<AudioClipboard*>(manager.GetActiveAudioClipboard().get());
    ASSERT_TRUE(clipboard);
    const app::AudioAndMetadataClipboardInfo empty = clipboard->GetItem();
    EXPECT_TRUE(empty.audio.empty() && empty.markers.empty() && empty.playListItems.empty());
    EXPECT_FALSE(empty.xmp || empty.spectralBitMask || empty.spectral || empty.hasBwfOffset);
    EXPECT_EQ(empty.bwfOffset, 0);
    EXPECT_EQ(empty.sampleType, pliox::kAudioSampleType_Unknown);

    app::AudioAndMetadataClipboardInfo item;
    item.audio[1] = hbe::AudioSourceChannelSelectionInfo(10, 48000, {});
    boost::intrusive_ptr<hbe::Marker> marker(new hbe::Marker(hbe::kMarkerType_Cue, u"m", 5));
    item.markers.push_back(marker);
    item.playListItems.push_back(new hbe::PlayListItem(marker, 3));
    item.xmp = new hbe::XmpMetadata;
    item.hasBwfOffset = true;
    item.bwfOffset = 48010;
    item.sampleType = pliox::kAudioSampleType_32BitFloat;
    // Passed as an lvalue, not moved, because the original's XMP pointer is compared with the
    // returned one below.
    clipboard->SetItem(item);

    const app::AudioAndMetadataClipboardInfo back = clipboard->GetItem();
    EXPECT_EQ(back.audio.at(1).GetStart(), 10);
    ASSERT_EQ(back.markers.size(), 1u);
    EXPECT_EQ(back.markers[0], marker) << "the marker is shared, not cloned";
    EXPECT_EQ(back.playListItems.at(0)->GetNumLoops(), 3u);
    EXPECT_EQ(back.xmp, item.xmp);
    EXPECT_TRUE(back.hasBwfOffset);
    EXPECT_EQ(back.bwfOffset, 48010);
    EXPECT_EQ(back.sampleType, pliox::kAudioSampleType_32BitFloat);
}

TEST_F(Clipboards, CopiesAndMovesOfAClipboard)
{
    // These clipboards live on the stack and are never handed to an intrusive_ptr, so their own
    // count stays at 0.
    MultitrackClipboard original;
    original.SetItem(Item(1, 2, 2));
    MultitrackClipboard copy(original);
    EXPECT_FALSE(original.Empty());
    EXPECT_EQ(copy.GetItem().mClipGroups[0], original.GetItem().mClipGroups[0]) << "the same clip objects";
    EXPECT_EQ(copy.RefCount(), 0) << "a copy counts its own references";

    MultitrackClipboard moved(std::move(original));
    EXPECT_TRUE(original.Empty());
    EXPECT_EQ(moved.GetItem().mSelectionLength, 2);
}

TEST_F(Clipboards, PurgeEmptiesAllAndKeepsThem)
{
    std::vector<boost::intrusive_ptr<app::Clipboard>> before;
    for (int i = 0; i < 5; ++i) {
        auto clipboard = manager.GetAudioClipboard(ClipboardManager::ClipboardIndex(i));
        // Even a default-constructed item counts as content: Empty tells whether an item was set,
        // not whether that item holds anything. The reference cast throws on a wrong kind instead
        // of giving null.
        dynamic_cast<AudioClipboard&>(*clipboard).SetItem({});
        before.push_back(clipboard);
    }
    dynamic_cast<MultitrackClipboard&>(*manager.GetMultitrackClipboard()).SetItem(Item(0, 10, 1));
    // Positions 0 to 4 hold the audio clipboards and position 5 the multitrack one; the checks
    // after the purge rely on this order.
    before.push_back(manager.GetMultitrackClipboard());
    manager.SetActiveAudioClipboard(ClipboardManager::kClipboardIndex_3);

    manager.PurgeClipboardContents();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(manager.GetAudioClipboard(ClipboardManager::ClipboardIndex(i)), before[i]);
        EXPECT_TRUE(before[i]->Empty()) << i;
    }
    EXPECT_EQ(manager.GetMultitrackClipboard(), before[5]);
    EXPECT_TRUE(before[5]->Empty());
    EXPECT_EQ(manager.GetActiveAudioClipboardIndex(), ClipboardManager::kClipboardIndex_3);
}

TEST_F(Clipboards, ASecondInitializeGivesNewEmptyOnes)
{
    // Holding the old clipboards keeps their addresses occupied, so the inequality checks below
    // can't be upset by a new object allocated in the same place.
    const auto oldAudio = manager.GetAudioClipboard(ClipboardManager::kClipboardIndex_2);
    const auto oldMultitrack = manager.GetMultitrackClipboard();
    dynamic_cast<AudioClipboard&>(*oldAudio).SetItem({});
    manager.SetActiveAudioClipboard(ClipboardManager::kClipboardIndex_2);

    manager.Initialize();
    EXPECT_NE(manager.GetAudioClipboard(ClipboardManager::kClipboardIndex_2), oldAudio);
    EXPECT_TRUE(manager.GetAudioClipboard(ClipboardManager::kClipboardIndex_2)->Empty());
    EXPECT_NE(manager.GetMultitrackClipboard(), oldMultitrack);
    EXPECT_FALSE(manager.GetAudioClipboard(ClipboardManager::ClipboardIndex(5))) << "five, not ten";
    EXPECT_EQ(manager.GetActiveAudioClipboardIndex(), ClipboardManager::kClipboardIndex_2);
    EXPECT_FALSE(oldAudio->Empty()) << "a holder keeps its working clipboard";
}

// Each test runs in a process of its own, so the manager here has not been initialised yet.
TEST(ClipboardManager, NullBeforeInitializeAndAfterTerminate)
{
    ClipboardManager& manager = ClipboardManager::Get();
    const auto expectNone = [&manager] {
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(manager.GetAudioClipboard(ClipboardManager::ClipboardIndex(i))) << i;
        EXPECT_FALSE(manager.GetActiveAudioClipboard());
        EXPECT_FALSE(manager.GetMultitrackClipboard());
        manager.PurgeClipboardContents(); // nothing to empty
    };
    // The index can be chosen before any clipboard exists; it takes effect once Initialize has
    // created them.
    manager.SetActiveAudioClipboard(ClipboardManager::kClipboardIndex_5);
    expectNone();
    manager.Initialize();
    ASSERT_TRUE(manager.GetActiveAudioClipboard());
    const auto held = manager.GetMultitrackClipboard();
    manager.Terminate();
    expectNone();
    EXPECT_EQ(manager.GetActiveAudioClipboardIndex(), ClipboardManager::kClipboardIndex_5);
    EXPECT_EQ(held->RefCount(), 1) << "released by the manager, kept alive by its holder";
}

TEST_F(Clipboards, ACopyOfTheManagerSharesItsClipboards)
{
    manager.SetActiveAudioClipboard(ClipboardManager::kClipboardIndex_3);
    // Copies the index and the references, not the clipboards, so terminating the original drops
    // only the original's share.
    const ClipboardManager copy(manager);
    EXPECT_EQ(copy.GetActiveAudioClipboardIndex(), ClipboardManager::kClipboardIndex_3);
    EXPECT_EQ(copy.GetActiveAudioClipboard(), manager.GetActiveAudioClipboard());
    EXPECT_EQ(copy.GetMultitrackClipboard(), manager.GetMultitrackClipboard());
    manager.Terminate();
    EXPECT_TRUE(copy.GetMultitrackClipboard()) << "the copy still holds them";
}
