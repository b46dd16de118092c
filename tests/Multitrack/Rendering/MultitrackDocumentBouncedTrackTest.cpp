// The end of a bounce: the rendered file comes back as a new track holding one clip, placed after
// the first selected track, as one undo step, with the broadcast-wave time stamp the preference
// asks for written into the file.

#include <filesystem>
#include <set>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "AsyncTestOperations.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Asset/AssetFactory.h"
#include "Asset/PlioxAssetFactory.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Export/ExportController.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Document/SessionServices.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/BusTrack.h"
#include "hbe/PlioxHost.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace {

using namespace sessiontest;
using asynctest::PumpUntil;
using BouncePtr = app::MultitrackDocument::BouncePtr;
namespace fs = std::filesystem;

// Bounces are followed past the render here, to the track, clip, undo entry and metadata they
// leave in the session. The fixture installs the application services that this last stage uses,
// and its Bounce helper compares the clip tracks before and after to find the new one. A bounce
// passes from the async queue to the main queue, so results are read after both have gone idle.
// The services, the host and the metadata preference are global, and teardown puts them back once
// the session has closed.
constexpr int64_t kSecond = 48000;

void SetIncludeMetadata(bool value)
{
    // The setting belongs to the application and not to a session, so a value written by one test
    // stays for the next unless it is reset.
    app::ApplicationSettings::Get().SetValue<bool>(app::kSection_RootPrefsData, app::kPref_Data_IncludeMetadataInMixdown,
                                                 value, nullptr, app::ApplicationSettings::ApplicationSettingsFile);
}

/// The broadcast-wave time reference of a WAV file; -1 when it has no such chunk.
int64_t TimeReference(const std::string& path)
{
    // libsndfile expects the format field to be zero when it opens an ordinary file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // A file that cannot be opened gives -2, which keeps it apart from one that merely lacks the
    // chunk.
    if (!file)
        return -2;
    SF_BROADCAST_INFO bext{};
    const bool found = sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE;
    sf_close(file);
    // The reference is stored as two 32-bit halves. The high one is widened before the shift,
    // since shifting a 32-bit value by 32 bits is undefined.
    return found ? int64_t((uint64_t(bext.time_reference_high) << 32) | bext.time_reference_low) : -1;
}

size_t FileCount(const fs::path& folder)
{
    std::error_code ignored;
    // A folder that does not exist counts as zero files, so the count can be taken before a first
    // bounce has created it.
    return fs::exists(folder) ? size_t(std::distance(fs::directory_iterator(folder, ignored), fs::directory_iterator())) : 0;
}

std::string PathOf(const BouncePtr& bounce) { return zvcore::UTF16to8(bounce->GetRenderedFile()->GetVirtualFilename()); }

/// Five stereo clip tracks, a clip [10 s, 12 s) on the first, SMPTE start one hour.
class MultitrackDocumentBouncedTrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
        app::SessionServices::SetOpenWaveDocument(&app::DocumentUtils::OpenWaveDocument);
        // The hook counts the calls and then runs the real export, so the file is still stamped.
        // It captures the fixture, and so must be cleared before the fixture goes away.
        app::SessionServices::SetExportMetadataOnly([this](boost::intrusive_ptr<app::WaveDocument> document) {
            ++exports;
            return app::ExportMetadataOnly(document);
        });
        SetIncludeMetadata(true);
        session = NewSession(20 * kSecond, u"Bounce.hvsx");
        sequence = session->GetMultitrackSequence();
        // One hour is 3600 times 48000, or 172800000 samples. A stamp that ignored this offset
        // would be easy to tell from the right one.
        session->SetSMPTEStart(3600 * kSecond);
        for (int i = 0; i < 5; ++i)
            tracks.push_back(AddTrack(session));
        AddClip(session, tracks[0], 10 * kSecond, 12 * kSecond,
                rendertest::Generated(2, 2 * kSecond, 48000, [](int, int64_t) { return 0.25f; }));
        // The selection runs from 10 s to 11 s, half of the two-second clip, so the new clip's end
        // shows whether the selection or the source clip set its length.
        session->SetTimeSelection(10 * kSecond, kSecond, app::kCTISync_None, false);
    }
    void TearDown() override
    {
        // Later steps dismantle what a running operation could still use, so both queues are
        // emptied first.
        EXPECT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager& manager = app::DocumentManager::Get();
        // Documents may have been opened during the metadata write, so whatever the manager holds
        // is removed, with the active one unset beforehand.
        manager.SetActiveDocument(nullptr);
        manager.RemoveDocuments({manager.DocumentBegin(), manager.DocumentEnd()});
        session->SetDocumentReadyForClose();
        app::SessionServices::SetOpenWaveDocument({});
        app::SessionServices::SetExportMetadataOnly({});
        // The host is terminated after the session and the documents have been released, the
        // reverse of the order in which they were set up.
        hbe::PlioxHost::Instance().Terminate();
        SetIncludeMetadata(true);
    }

    std::set<boost::intrusive_ptr<hbe::AudioClipTrack>> ClipTracks() const
    {
        // Tracks are compared by pointer. The set holds references, so a removed track stays alive
        // and its address cannot be reused by a new one.
        std::set<boost::intrusive_ptr<hbe::AudioClipTrack>> all;
        const auto group = sequence->GetAudioTrackGroup();
        for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it)
            all.insert(*it);
        return all;
    }
    /// Bounces the time selection to its end, the new track's metadata write included; the new
    /// track, null for none.
    boost::intrusive_ptr<hbe::AudioClipTrack> Bounce(BouncePtr& bounce)
    {
        // The new track is found as the one absent from this snapshot, which works wherever it is
        // inserted.
        const auto before = ClipTracks();
        bounce = session->BounceToNewTrackTimeSelectionRange();
        // The status covers the render alone. Waiting for the idle queue as well takes in the
        // metadata write that follows it.
        if (!bounce || !PumpUntil([&] { return bounce->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }) ||
            !PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }))
            return nullptr;
        // Work posted to the main queue must have run before the tracks are listed again.
        asynctest::MainQueue().RunUntilIdle();
        for (const auto& track : ClipTracks())
            if (!before.count(track))
                return track;
        return nullptr;
    }
    int MasterIndex() const { return sequence->GetAudioTrackGroup()->GetMasterTrack()->GetIndex(); }

    SessionPtr session;
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
    std::vector<TrackPtr> tracks;
    int exports = 0;
};

TEST_F(MultitrackDocumentBouncedTrack, TheNewTrackFollowsTheFirstSelectedTrack)
{
    // Indexes are read through functions because they shift when a track is inserted. In the first
    // case the new track takes the index tracks[3] had, directly after the selected tracks[2]; for
    // the master it takes the master's own index and so lands just before it.
    struct Case {
        const char* what;
        std::function<boost::intrusive_ptr<hbe::Track>()> selected;
        /// The new track's index, read before the bounce.
        std::function<int()> expected;
    };
    const Case cases[] = {
        {"third of five", [&] { return tracks[2]; }, [&] { return tracks[3]->GetIndex(); }},
        // The second track of the group, the metronome being the first: the top row.
        {"nothing", [] { return nullptr; }, [] { return 1; }},
        {"the master", [&] { return sequence->GetAudioTrackGroup()->GetMasterTrack(); }, [&] { return MasterIndex(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection left by the previous case must not decide where the next track goes.
        session->GetTrackSelectionManager()->DeselectAll();
        if (const auto track = c.selected())
            session->GetTrackSelectionManager()->SelectItem(track, true);
        const int expected = c.expected();
        BouncePtr bounce;
        const auto added = Bounce(bounce);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->GetIndex(), expected);
        // The clip iterator is dereferenced below, which needs at least one clip.
        ASSERT_FALSE(added->Empty());
        const auto clip = *added->ClipBegin();
        EXPECT_EQ(clip->GetStartTime(), 10 * kSecond);
        EXPECT_EQ(clip->GetEndTime(), 11 * kSecond);
        // The stem is the file name without folder and extension; the clip and the track both take
        // it as their name.
        const std::u16string stem = fs::path(PathOf(bounce)).stem().u16string();
        EXPECT_EQ(clip->GetName(), stem);
        EXPECT_EQ(added->GetName(), stem);
        // A single undo must remove the track together with its clip. It also returns the session
        // to its five tracks for the next case.
        ASSERT_TRUE(session->GetUndoer()->Undo()) << "one step";
        EXPECT_FALSE(ClipTracks().count(added));
        EXPECT_TRUE(fs::exists(PathOf(bounce))) << "the file stays";
    }
}

TEST_F(MultitrackDocumentBouncedTrack, TheFileIsStampedWithTheSessionTimeOfItsStartWhenAsked)
{
    BouncePtr bounce;
    ASSERT_TRUE(Bounce(bounce));
    EXPECT_EQ(exports, 1);
    // The stamp is the SMPTE start plus the bounce's start: 3610 seconds times 48000, or 173280000
    // samples.
    EXPECT_EQ(TimeReference(PathOf(bounce)), (3600 + 10) * kSecond);

    SetIncludeMetadata(false);
    ASSERT_TRUE(Bounce(bounce));
    // The counter runs on from the first bounce, so an unchanged 1 means that the second one made
    // no export.
    EXPECT_EQ(exports, 1) << "no metadata export runs";
    // Both a missing chunk, read as -1, and a chunk with a time reference of zero count as
    // unstamped.
    EXPECT_LE(TimeReference(PathOf(bounce)), 0) << "no stamp";
}

TEST_F(MultitrackDocumentBouncedTrack, ACancelledBounceAddsNothingAndKeepsNoFile)
{
    const auto before = ClipTracks();
    // What could be undone is noted beforehand, so an entry pushed by the cancelled bounce would
    // show up as a difference.
    const auto entry = session->GetUndoer()->CouldUndoAction();
    const fs::path folder = zvcore::UTF16to8(session->GetBouncedFilesDir().FullPath());
    const size_t files = FileCount(folder);
    // With the workers occupied the bounce stays queued, so the cancel is sure to reach it before
    // it can finish. Releasing them before the cancel would turn this into a race.
    const auto blockers = asynctest::OccupyWorkers();
    const BouncePtr bounce = session->BounceToNewTrackTimeSelectionRange();
    ASSERT_TRUE(bounce);
    hbe::AsyncQueueManager::Cancel(bounce);
    // The workers are freed before the wait, so that the queue can move again and become idle.
    asynctest::ReleaseAll(blockers);
    ASSERT_TRUE(PumpUntil([&] { return bounce->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
    ASSERT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    asynctest::MainQueue().RunUntilIdle();
    EXPECT_EQ(bounce->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    // The sets compare track pointers, so a replaced track would be noticed as well as an added
    // one.
    EXPECT_EQ(ClipTracks(), before);
    EXPECT_EQ(FileCount(folder), files);
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), entry);
}

} // namespace
