// What a session does when a document its clips play is closed, busy, dirty, or fails to export.

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentSignals.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"

namespace {

namespace fs = std::filesystem;
using namespace sessiontest;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;

fs::path PathOf(const zvcore::filesupport::Dir& folder) { return fs::path(folder.NativePath()); }

/// Follows the exports of the documents of its unique clips.
class ExportingSession : public app::MultitrackDocument {
public:
    // The session is built directly and not through `CreateNew`, so its folders have to be set
    // here; the export tests rely on its bounced and merged files folders. The using declaration
    // below lets the tests name the unique clips themselves.
    explicit ExportingSession(const fs::path& folder)
        : MultitrackDocument(new app::AssetSpecifier(zvcore::UTF8to16((folder / "Mix.hvsx").string())), 48000,
                             zvmediatypes::CreateStereoChannelLayout())
    {
        SetDirectories(zvcore::filesupport::Dir(zvcore::UTF8to16(folder.string())), u"Mix");
    }
    using MultitrackDocument::SetUniqueClipsInProcess;
};

class MultitrackDocumentReferences : public hvtest::IsolatedFolders {
protected:
    // The base fixture goes first, so that the folders are redirected before a session exists, and
    // the main thread is registered before any document is made on it.
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        session = new ExportingSession(root.Path());
        track = AddTrack(session);
    }
    void TearDown() override
    {
        // Waits for the background queues before anything is closed, so that no job is still at
        // work on a document that is going away.
        EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        for (const WavePtr& wave : waves) {
            // Also runs for documents a test has already removed, because `waves` keeps every
            // document made.
            app::DocumentManager::Get().RemoveDocument(wave);
            wave->SetDocumentReadyForClose();
        }
        session->SetDocumentReadyForClose();
        hvtest::IsolatedFolders::TearDown();
    }

    /// A waveform document whose file is `path`, open in the manager.
    WavePtr NewWave(const zvcore::UTF16String& path = u"/sources/Take.wav")
    {
        const WavePtr wave = boost::dynamic_pointer_cast<app::WaveDocument>(
            app::WaveDocument::CreateNew(u"Take", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false));
        // Only the asset's path is set and no file is written. Set before the document joins the
        // manager, so it has its path from the moment it is open.
        wave->GetAsset()->SetFullPath(path);
        app::DocumentManager::Get().AddDocuments({wave});
        waves.push_back(wave);
        return wave;
    }
    // Each clip is 100 samples long. Callers keep the starts at least 200 apart, so clips on the
    // shared track do not overlap.
    ClipPtr ClipOf(const WavePtr& wave, int64_t start)
    {
        return AddClip(session, track, start, start + 100, wave->GetWaveAsset()->GetAudioSourceSequence(false));
    }

    // Declared first and so destroyed last: the session and the documents are released before
    // their folder goes.
    hvtest::TempDir root;
    boost::intrusive_ptr<ExportingSession> session;
    TrackPtr track;
    std::vector<WavePtr> waves;
};

// Closes a source with three clips and expects all three to stay in the session, each offline and
// with the path of the file it used to play.
TEST_F(MultitrackDocumentReferences, AClosedSourceLeavesItsClipsOfflineRememberingItsFile)
{
    const WavePtr wave = NewWave();
    const std::vector<ClipPtr> clips{ClipOf(wave, 0), ClipOf(wave, 200), ClipOf(wave, 400)};
    ASSERT_TRUE(session->ReferencesDocument(wave));
    app::DocumentManager& manager = app::DocumentManager::Get();
    // The session joins before the source is removed and leaves after it, so it is one of the open
    // documents while the source closes.
    manager.AddDocuments({session});
    manager.RemoveDocument(wave);
    manager.RemoveDocument(session);
    EXPECT_FALSE(session->ReferencesDocument(wave));
    EXPECT_TRUE(session->GetClipsForDocument(wave).empty());
    std::map<app::MultitrackDocument::ClipPtr, boost::intrusive_ptr<app::AssetSpecifier>> offline;
    session->GetClipToOfflineSpecifierMap(offline);
    // Checked before the loop, because looking up a missing clip with `[]` would add an empty
    // entry; the loop then catches such an entry with its own assertion.
    ASSERT_EQ(offline.size(), 3u);
    for (const ClipPtr& clip : clips) {
        EXPECT_TRUE(clip->IsOffline());
        ASSERT_TRUE(offline[clip]);
        EXPECT_EQ(offline[clip]->GetPath(), u"/sources/Take.wav");
    }
    // No longer followed.
    wave->SetDocumentExplicitlyDirty();
    asynctest::MainQueue().RunUntilIdle();
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));
}

// Removes the clips of one source step by step beside a second source that stays, then checks
// whether a busy source counts before and after a clip plays it again.
TEST_F(MultitrackDocumentReferences, ASourceStaysInUseUntilItsLastClipLeaves)
{
    const WavePtr wave = NewWave(), other = NewWave(u"/sources/Other.wav");
    const ClipPtr first = ClipOf(wave, 0), second = ClipOf(wave, 200);
    ClipOf(other, 400);
    const auto sequence = session->GetMultitrackSequence();
    std::set<boost::intrusive_ptr<app::Document>> used;
    session->GetAllReferencedDocuments(used);
    EXPECT_EQ(used, (std::set<boost::intrusive_ptr<app::Document>>{wave, other}));

    ASSERT_TRUE(sequence->RemoveAudioSourceSequenceClip(first, track));
    EXPECT_TRUE(session->ReferencesDocument(wave)) << "its other clip still plays it";
    EXPECT_EQ(session->GetClipsForDocument(wave), app::MultitrackDocument::ClipList{second});
    ASSERT_TRUE(sequence->RemoveAudioSourceSequenceClip(second, track));
    EXPECT_FALSE(session->ReferencesDocument(wave));
    // The set still holds both documents from the first call, and only `other` is expected: the
    // call replaces the contents and does not add to them.
    session->GetAllReferencedDocuments(used);
    EXPECT_EQ(used, (std::set<boost::intrusive_ptr<app::Document>>{other}));

    // A busy source no clip plays any more does not make the session's sources busy.
    const boost::intrusive_ptr<asynctest::BlockingOperation> own = new asynctest::BlockingOperation;
    wave->StartAsyncOperation(own, {}, 50);
    // Waits until the operation is really running, so that the check after it sees a busy source
    // and not one about to become busy.
    ASSERT_TRUE(asynctest::PumpUntil([&] { return own->inside.load(); }));
    EXPECT_FALSE(session->IsAnyReferencedAssetBusy());
    // The source is already busy when this clip is added, so the session has to take up its
    // present state and cannot wait for the next change.
    ClipOf(wave, 600);
    EXPECT_TRUE(session->ReferencesDocument(wave));
    EXPECT_TRUE(session->IsAnyReferencedAssetBusy());
    own->Release();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return !wave->IsBusy(); }));
    EXPECT_FALSE(session->IsAnyReferencedAssetBusy());
}

TEST_F(MultitrackDocumentReferences, ClipsAreBusyWithTheirSourceButNotWithItsExternalJobs)
{
    const WavePtr wave = NewWave();
    const ClipPtr clip = ClipOf(wave, 0), other = ClipOf(wave, 200);
    int signals = 0;
    session->GetClipBusyStateChangedSignal().connect([&](boost::intrusive_ptr<hbe::Clip>) { ++signals; });

    // Somebody else's job on the source.
    const boost::intrusive_ptr<asynctest::BlockingOperation> external = new asynctest::BlockingOperation;
    // This start and the one further down differ only in the third argument, and that is what
    // separates a job the clips ignore from one that makes them busy.
    wave->StartAsyncOperation(external, {}, false);
    ASSERT_TRUE(asynctest::PumpUntil([&] { return external->inside.load(); }));
    EXPECT_FALSE(clip->IsBusy());
    EXPECT_FALSE(session->IsAnyReferencedAssetBusy());
    external->Release();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return !wave->IsBusy(); }));

    // The source's own job makes both busy; a clip with a job of its own stays so afterwards.
    const boost::intrusive_ptr<asynctest::BlockingOperation> own = new asynctest::BlockingOperation;
    const boost::intrusive_ptr<asynctest::BlockingOperation> clipJob = new asynctest::BlockingOperation;
    wave->StartAsyncOperation(own, {}, 50);
    ASSERT_TRUE(asynctest::PumpUntil([&] { return own->inside.load(); }));
    EXPECT_TRUE(clip->IsBusy());
    EXPECT_TRUE(other->IsBusy());
    EXPECT_TRUE(session->IsAnyReferencedAssetBusy());
    EXPECT_TRUE(session->IsAnyReferencedAssetBusyForTrack(track));
    // Given while the source is still busy, so that two reasons overlap on this clip and only one
    // of them ends with the source's job.
    clip->SetActiveProcessingJob(clipJob);
    // Reset so that the count covers only the end of the source's job.
    signals = 0;
    own->Release();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return !wave->IsBusy(); }));
    EXPECT_TRUE(clip->IsBusy());
    EXPECT_FALSE(other->IsBusy());
    // `other` becomes free and `clip` stays busy with its own job, yet each gets one notice, which
    // makes 2.
    EXPECT_EQ(signals, 2) << "one per clip, changed or not";
    EXPECT_TRUE(session->IsAnyReferencedAssetBusyForTrack(track)) << "the clip's own job";
    clip->SetActiveProcessingJob(nullptr);
    EXPECT_FALSE(session->IsAnyReferencedAssetBusyForTrack(track));
    // A track without clips and a null track both count as not busy.
    EXPECT_FALSE(session->IsAnyReferencedAssetBusyForTrack(AddTrack(session)));
    EXPECT_FALSE(session->IsAnyReferencedAssetBusyForTrack(nullptr));
}

// Changes two sources, one played by a clip and one merely listed as referenced, and expects only
// the first to make the session dirty.
TEST_F(MultitrackDocumentReferences, ADirtySourceInUseMakesTheSessionDirty)
{
    const WavePtr used = NewWave(), unused = NewWave();
    ClipOf(used, 0);
    session->AddReferencedDocument(unused);
    unused->SetDocumentExplicitlyDirty();
    // Run before the check, so that finding the session clean is not just a matter of a notice
    // still waiting in the queue.
    asynctest::MainQueue().RunUntilIdle();
    EXPECT_FALSE(session->IsDirty(app::Document::kDirtyState_Any));
    int fired = 0;
    used->GetDirtyStateChangedSignal().connect([&](bool, bool) { ++fired; });
    used->SetDocumentExplicitlyDirty();
    asynctest::MainQueue().RunUntilIdle();
    // Confirms that the source did announce its change, exactly once, before the session's
    // reaction is judged.
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(session->GetClipsForDocument(used).size(), 1u);
    EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any));
}

// Plays the end of a failed export by hand and follows the cleaning up: the clip goes offline, the
// partial file is deleted, and its folder goes too if that leaves it empty.
TEST_F(MultitrackDocumentReferences, AFailedExportOfAUniqueClipsDocumentIsCleanedAway)
{
    const fs::path bounced = PathOf(session->GetBouncedFilesDir()), merged = PathOf(session->GetMergedFilesDir());
    fs::create_directories(bounced);
    fs::create_directories(merged);
    // Gives the merged files folder something to hold. It must survive for that reason, while the
    // bounced files folder, whose only file is deleted, must not.
    hvtest::WriteFile(merged / "Keep.wav", "kept");
    const fs::path file = hvtest::WriteFile(bounced / "Unique.wav", "partial");
    const WavePtr wave = NewWave(zvcore::UTF8to16(file.string()));
    const ClipPtr clip = ClipOf(wave, 0);
    // Has to come before the signal: the session follows the export of a document only once its
    // clips are named here.
    session->SetUniqueClipsInProcess({clip});
    // Raised directly, without a real export; false reports the failure.
    wave->GetExportFinishedSignal()(wave, false);
    EXPECT_TRUE(clip->IsOffline());
    EXPECT_FALSE(session->ReferencesDocument(wave));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(bounced)) << "emptied";
    EXPECT_TRUE(fs::exists(merged / "Keep.wav")) << "not empty";
}

// Covers the two limits of the cleaning up: a file outside the session's own export folders is
// kept although its clip goes offline, and a document with more than one clip is not given up at
// all.
TEST_F(MultitrackDocumentReferences, AFailedExportLeavesFilesOutsideTheSessionAndSharedDocumentsAlone)
{
    // Lies directly in the root and in neither the bounced nor the merged files folder, which is
    // what decides that it is kept.
    const fs::path outside = hvtest::WriteFile(root / "Elsewhere.wav", "the user's");
    const WavePtr lone = NewWave(zvcore::UTF8to16(outside.string()));
    const ClipPtr clip = ClipOf(lone, 0);
    session->SetUniqueClipsInProcess({clip});
    lone->GetExportFinishedSignal()(lone, false);
    EXPECT_TRUE(clip->IsOffline());
    EXPECT_TRUE(fs::exists(outside));

    const WavePtr shared = NewWave(zvcore::UTF8to16(outside.string()));
    // With two clips on the document, the failure must not take either of them offline, unlike the
    // single clip above.
    const ClipPtr first = ClipOf(shared, 200), second = ClipOf(shared, 400);
    session->SetUniqueClipsInProcess({first, second});
    shared->GetExportFinishedSignal()(shared, false);
    EXPECT_FALSE(first->IsOffline());
    EXPECT_FALSE(second->IsOffline());
    EXPECT_TRUE(session->ReferencesDocument(shared));
    // Heard once: the connection went with the first end.
    shared->GetExportFinishedSignal()(shared, true);
    EXPECT_TRUE(session->ReferencesDocument(shared));
}

// Clips added while their source is busy (a recovery fills a session from one document): each
// new clip takes the source's state with one notice of its own, and the clips added before are
// not notified again, so filling the session costs the same per clip.
TEST_F(MultitrackDocumentReferences, ClipsAddedToABusySourceAreEachNotifiedOnce)
{
    const WavePtr wave = NewWave();
    const boost::intrusive_ptr<asynctest::BlockingOperation> own = new asynctest::BlockingOperation;
    wave->StartAsyncOperation(own, {}, 50);
    ASSERT_TRUE(asynctest::PumpUntil([&] { return own->inside.load(); }));
    // Counts by clip and not in total, so that an extra notice to one clip cannot make up for a
    // missing one to another. The vector below keeps the clips alive, so the plain pointers stay
    // distinct.
    std::map<hbe::Clip*, int> notices;
    session->GetClipBusyStateChangedSignal().connect(
        [&](boost::intrusive_ptr<hbe::Clip> changed) { ++notices[changed.get()]; });
    std::vector<ClipPtr> clips;
    for (int c = 0; c < 20; ++c)
        clips.push_back(ClipOf(wave, c * 200));
    for (const ClipPtr& clip : clips) {
        EXPECT_TRUE(clip->IsBusy());
        // Read only after all 20 clips are in. Had each addition notified the earlier clips as
        // well, the first would stand at 20 and only the last at 1.
        EXPECT_EQ(notices[clip.get()], 1);
    }
    own->Release();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return !wave->IsBusy(); }));
    for (const ClipPtr& clip : clips) {
        EXPECT_FALSE(clip->IsBusy()) << "the source's end frees them all";
        // One notice from being added and one from the end of the job.
        EXPECT_EQ(notices[clip.get()], 2);
    }
}

// What the session remembers of the document playing each sequence goes with the document: sources
// that come and go (their last clip removed, or the document closed) leave nothing behind.
TEST_F(MultitrackDocumentReferences, TheHintOfASourcesSequenceGoesWithTheSource)
{
    using Access = app::MultitrackDocumentTestAccess;
    // Counts the remembered entries while sources come and go in both ways. One source stays
    // throughout, so the count must return to 1 and not to 0.
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({session});
    const WavePtr kept = NewWave(u"/sources/Kept.wav");
    const ClipPtr keptClip = ClipOf(kept, 0);
    ASSERT_EQ(Access::SequenceHintCount(*session), 1u);
    // Eight sources pass through in four rounds. If none of their entries were dropped, the count
    // would end at 9.
    for (int round = 0; round < 4; ++round) {
        // Turns the round into a digit from 1 to 4, so that each source has a path of its own.
        const std::u16string n(1, char16_t(u'1' + round));
        const WavePtr removed = NewWave(u"/sources/Removed" + n + u".wav");
        const ClipPtr clip = ClipOf(removed, 1000);
        EXPECT_EQ(Access::SequenceHintCount(*session), 2u);
        ASSERT_TRUE(session->GetMultitrackSequence()->RemoveAudioSourceSequenceClip(clip, track));
        EXPECT_FALSE(session->ReferencesDocument(removed));
        EXPECT_EQ(Access::SequenceHintCount(*session), 1u) << "its last clip went";

        const WavePtr closed = NewWave(u"/sources/Closed" + n + u".wav");
        ClipOf(closed, 2000);
        // Again 2 and not 3, because the entry of the source removed just before is already gone.
        EXPECT_EQ(Access::SequenceHintCount(*session), 2u);
        manager.RemoveDocument(closed);
        EXPECT_FALSE(session->ReferencesDocument(closed));
        EXPECT_EQ(Access::SequenceHintCount(*session), 1u) << "it was closed";
    }
    // The hint still serves the source that stays.
    const ClipPtr another = ClipOf(kept, 3000);
    EXPECT_EQ(session->GetClipsForDocument(kept).size(), 2u);
    // Two clips play the source that stayed and there is still one entry: it belongs to the
    // source's sequence and not to a clip.
    EXPECT_EQ(Access::SequenceHintCount(*session), 1u);
    manager.RemoveDocument(session);
}

} // namespace
