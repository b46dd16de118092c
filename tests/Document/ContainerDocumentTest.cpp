// The container document: its busy answers from its asset's current job and a pending alert, its
// jobs on its own asset and on the contained documents' assets, the contained documents'
// notifications, its crash-recovery record and its auto-save file on close.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetSignals.h"
#include "Asset/AssetSpecifier.h"
#include "Document/ContainerDocument.h"
#include "Document/DocumentManager.h"
#include "DocumentTestSupport.h"
#include "ManagedDocument.h"
#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "TestDocument.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::Document;
using doctest::PumpUntil;
using doctest::TestJob;
using doctest::TestJobPtr;
using zvcore::proplist::PropList;

const zvcore::utility::Guid kHandler = zvcore::utility::Guid::FromString("3A1F6C2E-8B4D-4E7A-9C05-1D2E3F4A5B6C");

/// An asset with a specifier, a duration and no job of its own.
class ContainerAsset : public doctest::TestAsset {
public:
    // An empty path leaves the asset without a specifier, as with the assets of the contained
    // documents below.
    explicit ContainerAsset(const zvcore::UTF16String& path = {}, int64_t duration = 0) : duration_(duration)
    {
        if (!path.empty())
            SetAssetSpecifier(new app::AssetSpecifier(path, hbe::PlioxHandlerID(kHandler, u"HVCD"), u"Layout=1"));
    }
    int64_t GetDuration() const override { return duration_; }

private:
    int64_t duration_;
};

/// The kind under test: it notes what reaches it from the contained documents.
class TestContainer : public app::ContainerDocument {
public:
    // The constructor is protected, so outside code gets its containers here, already held by a
    // counted pointer.
    static boost::intrusive_ptr<TestContainer> Create(boost::intrusive_ptr<app::Asset> asset)
    {
        return new TestContainer(std::move(asset));
    }

    const zvcore::utility::Guid& GetType() const override
    {
        // Static because the function returns a reference, which has to stay valid after the call.
        static const zvcore::utility::Guid type = zvcore::utility::Guid::FromString("7C2B9E41-0F3A-4D58-B6E1-2A9C4D7E8F10");
        return type;
    }

    using ContainerDocument::ConnectToDocument;
    using ContainerDocument::DisconnectFromDocument;
    using ContainerDocument::SerializeInAfterRecoveryFromCrash;

    // Each report is appended in the order it arrives, so a test can check the count as well as
    // the content. The pointers serve for comparison and own nothing; the test keeps the documents
    // alive.
    std::vector<std::pair<Document*, bool>> busyChanges;
    std::vector<Document*> dirtyChanges;

protected:
    explicit TestContainer(boost::intrusive_ptr<app::Asset> asset) : ContainerDocument(std::move(asset), u"TestContainer") {}

    void ClipBusyStateChanged(boost::intrusive_ptr<Document> document, bool busy) override
    {
        busyChanges.emplace_back(document.get(), busy);
    }
    void ClipDirtyStateChanged(boost::intrusive_ptr<Document> document) override { dirtyChanges.push_back(document.get()); }
};

/// A contained document whose busy state follows the jobs of its asset, as the kinds' does.
class ContainedDocument : public Document {
public:
    // The private constructor makes this the way to get an instance, so the document is owned by a
    // counted pointer from the start.
    static boost::intrusive_ptr<ContainedDocument> Create() { return new ContainedDocument(); }

    const zvcore::utility::Guid& GetType() const override { return doctest::TestDocumentType(); }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return asset_; }
    int64_t GetDuration() const override { return 0; }
    BusyType GetBusyType() const override
    {
        // Asked first, because the question whether a job is external makes sense only when there
        // is one. The container's Burn job, for example, makes a contained document External,
        // while a job started on its own asset makes it Processing.
        if (!asset_->GetCurrentProcessingJob(false))
            return kBusyType_None;
        return asset_->IsCurrentProcessingJobFromExternal() ? kBusyType_External : kBusyType_Processing;
    }
    bool IsBusy() const override { return GetBusyType() != kBusyType_None; }

private:
    ContainedDocument() : Document(u"Contained", kDocumentCreation_None), asset_(new ContainerAsset)
    {
        // Both signals lead to the same notification and their arguments are ignored; whoever
        // hears it asks the document, which works out its state from the asset. Without these
        // connections a container would learn nothing of the jobs of its contained documents.
        started_ = asset_->GetProcessingStartedSignal().connect([this](auto, bool) { SendBusyStateChangedSignal(); });
        finished_ = asset_->GetProcessingFinishedSignal().connect([this](auto, bool) { SendBusyStateChangedSignal(); });
    }
    void SerializeOutForCrashRecovery(PropList&) const override {}

    // Declared before the connections, so it is destroyed after them. The slots capture this, and
    // the scoped connections cut them off when the document goes, even if someone else still holds
    // the asset.
    boost::intrusive_ptr<app::Asset> asset_;
    boost::signals2::scoped_connection started_;
    boost::signals2::scoped_connection finished_;
};

/// Ends as the test says: with warnings, an error, or both.
class ReportingJob : public hbe::AsyncOperation {
public:
    ReportingJob(std::vector<zvcore::UTF16String> warnings, std::string error)
        : AsyncOperation(u"Writing...", u"Write Layout"), warnings_(std::move(warnings)), error_(std::move(error))
    {
    }

protected:
    // The warnings are added first, since the exception ends the function. A job given both thus
    // ends with its warnings recorded and an error. With neither it completes normally.
    void Process() override
    {
        for (const auto& warning : warnings_)
            AddWarning(warning);
        if (!error_.empty())
            throw std::runtime_error(error_);
    }

private:
    std::vector<zvcore::UTF16String> warnings_;
    std::string error_;
};

// Relies on the order of the status values: Completed and whatever follows it count as ended.
bool Ended(const hbe::AsyncOperationPtr& job) { return job->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }

// Containers keep their records in a folder of the test's own; the manager is left empty.
class Container : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        // Has to come before a test creates its documents, so that their records land in the
        // test's own folder, where RecordOf looks for them.
        app::CrashRecoveryManager::GetInstance().Initialize(RecoveryFolder());
    }
    void TearDown() override
    {
        app::DocumentManager& manager = app::DocumentManager::Get();
        // The list is a copy made from the two iterators, so removing documents does not disturb
        // the sequence being read.
        manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        // Lets jobs left over from the test finish while the folder and the journal still exist,
        // since the members are destroyed after TearDown.
        ASSERT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        // Takes the recovery manager off the folder, which belongs to this fixture and ends with
        // it.
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
    }

    zvcore::filesupport::Dir RecoveryFolder() const { return zvcore::filesupport::Dir(zvcore::UTF8to16(folder_.Path().string())); }

    /// The record of the document with that identifier in the recovery folder; empty when none.
    PropList RecordOf(const Document& document) const
    {
        // Goes by the identifier stored in the record and not by the file name, so a document that
        // has taken over another's identity is found under the new one.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            if (entry.path().extension() != ".hvrecovery")
                continue;
            hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(entry.path().string())));
            const PropList* list = reader.GetRecoveryPropList();
            zvcore::UTF16String id;
            // The order of the conditions matters: the list may be null, and id is compared once
            // it has been read.
            if (list && list->GetValue("UniqueID", id) && id == document.GetUniqueDocID().AsString())
                return *list;
        }
        // An empty list stands for no record, which the test of closing relies on.
        return {};
    }

    hvtest::TempDir folder_;
    doctest::ApplicationSettingsScope settings_;
    doctest::Journal journal_;
};

TEST_F(Container, WithoutAJobItIsIdleAndCanClose)
{
    auto container = TestContainer::Create(new ContainerAsset(u"/layouts/a.hvcd", 88200));
    EXPECT_EQ(container->GetBusyType(), Document::kBusyType_None);
    EXPECT_FALSE(container->IsBusy());
    EXPECT_FALSE(container->IsBusyCancellable());
    // Idle reads as finished: progress 100 and no time left, where a running job reports less than
    // 100.
    EXPECT_EQ(container->GetBusyProgress(), 100u);
    EXPECT_EQ(container->GetBusyTimeLeft(), 0.0);
    EXPECT_EQ(container->GetBusyDescription(), u"");
    EXPECT_TRUE(container->CanClose());
    EXPECT_TRUE(container->IsPlayable());
    EXPECT_EQ(container->GetPriorityForClose(), 0);
    EXPECT_EQ(container->GetDuration(), 88200);
    EXPECT_EQ(container->HasAudio(), container->GetAsset()->HasAudio());
    container->CancelBusy(); // nothing to cancel
    EXPECT_EQ(container->GetAlertType(), Document::kAlertType_None);
}

TEST_F(Container, ItsJobRunsOnItsAssetAndIsExternalOnTheContainedDocuments)
{
    auto container = TestContainer::Create(new ContainerAsset(u"/layouts/a.hvcd"));
    auto withAsset = ContainedDocument::Create();
    auto withoutAsset = doctest::TestDocument::Create();
    container->AddReferencedDocument(withAsset);
    container->AddReferencedDocument(withoutAsset);

    TestJobPtr job(new TestJob("Burn"));
    // Attaches the job without queueing it. Everyone concerned already sees it as the current job,
    // so the documents count as busy before any work begins.
    container->SetupDeferredAsyncOperation(job);
    // Set up, not queued: its own current job, and an external job of the contained document.
    EXPECT_EQ(container->GetAsset()->GetCurrentProcessingJob(false), job);
    EXPECT_EQ(container->GetBusyType(), Document::kBusyType_Processing);
    EXPECT_EQ(withAsset->GetAsset()->GetCurrentProcessingJob(false), job);
    EXPECT_TRUE(withAsset->GetAsset()->IsCurrentProcessingJobFromExternal());
    EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_NotStarted);
    EXPECT_EQ(hbe::AsyncQueueManager::GetQueuedCount(), 0u);
    // Busy with another's job is not busy directly.
    EXPECT_FALSE(container->IsAnyReferencedAssetBusy());

    container->StartDeferredAsyncOperation();
    // Waits until the job has really begun, so the answers below are those of a running job and
    // not of a queued one.
    ASSERT_TRUE(PumpUntil([&] { return job->began.load(); }));
    EXPECT_TRUE(container->IsBusy());
    EXPECT_TRUE(container->IsBusyCancellable());
    EXPECT_FALSE(container->CanClose());
    EXPECT_FALSE(container->IsPlayable());
    EXPECT_EQ(container->GetBusyDescription(), u"Working...");
    EXPECT_LT(container->GetBusyProgress(), 100u);

    // Running: a second start queues nothing.
    container->StartDeferredAsyncOperation();
    EXPECT_EQ(hbe::AsyncQueueManager::GetQueuedCount(), 0u);
    EXPECT_EQ(hbe::AsyncQueueManager::GetRunningCount(), 1u);

    job->Open();
    // Waits for the delivery of the completion and not just for the end of the work, because the
    // checks below look at what the completion changed.
    ASSERT_TRUE(PumpUntil([&] { return job->delivered.load(); }));
    EXPECT_FALSE(container->IsBusy());
    // The finished job is also taken off the contained document's asset, which would otherwise
    // stay busy with it.
    EXPECT_FALSE(withAsset->GetAsset()->GetCurrentProcessingJob(false));
    EXPECT_EQ(container->GetAlertType(), Document::kAlertType_None);
    // Searched for and not compared as a whole, since the message may hold more than this text.
    EXPECT_NE(container->GetStatusMessage().first.find(u"Burn completed"), zvcore::UTF16String::npos);
}

TEST_F(Container, AnAlertComesFirstAndCancellingClearsOnlyIt)
{
    auto container = TestContainer::Create(new ContainerAsset(u"/layouts/a.hvcd"));
    TestJobPtr job(new TestJob("Burn"));
    container->StartContainerAsyncOperation(job);
    ASSERT_TRUE(PumpUntil([&] { return job->began.load(); }));

    // Raised while the job is running, so both reasons for being busy exist at once and the
    // answers show which one wins.
    container->CreateAlert(u"Insert a blank disc.", Document::kAlertType_Info, true);
    EXPECT_EQ(container->GetBusyType(), Document::kBusyType_Alert);
    EXPECT_TRUE(container->IsBusyCancellable());
    EXPECT_EQ(container->GetBusyDescription(), u"Insert a blank disc.");
    // The time left belongs to the alert now and not to the job that goes on behind it.
    EXPECT_EQ(container->GetBusyTimeLeft(), 0.0);

    container->CancelBusy();
    // One call removes one reason. With the alert gone the document shows Processing again, and
    // the job has not been asked to stop.
    EXPECT_EQ(container->GetAlertType(), Document::kAlertType_None);
    EXPECT_EQ(container->GetBusyType(), Document::kBusyType_Processing);
    EXPECT_FALSE(job->IsCancelRequested());

    // Without an alert, cancelling ends the job.
    container->CancelBusy();
    ASSERT_TRUE(PumpUntil([&] { return job->delivered.load(); }));
    // Ended as cancelled and not as completed, although the job never got a call to Open.
    EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_FALSE(container->IsBusy());
}

TEST_F(Container, ErrorsAndWarningsOfItsOwnJobsBecomeAnAlert)
{
    struct Row {
        const char* what;
        std::vector<zvcore::UTF16String> warnings;
        std::string error;
        Document::AlertType alert;
        zvcore::UTF16String message;
    };
    // An error outranks warnings for the type of alert, but the message keeps both. In the last
    // row "broken" is followed by a line break, the heading "Warnings:", then w1 and w2 on lines
    // of their own. Without an error the same block stands alone and so begins with the line
    // break.
    const Row rows[] = {
        {"neither", {}, "", Document::kAlertType_None, u""},
        {"warnings only", {u"w1"}, "", Document::kAlertType_Warning, u"\nWarnings:\nw1\n"},
        {"an error only", {}, "broken", Document::kAlertType_Error, u"broken"},
        {"both", {u"w1", u"w2"}, "broken", Document::kAlertType_Error, u"broken\nWarnings:\nw1\nw2\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new container for each row, so an alert from the row before cannot pass for this
        // one's.
        auto container = TestContainer::Create(new ContainerAsset(u"/layouts/a.hvcd"));
        boost::intrusive_ptr<ReportingJob> job(new ReportingJob(row.warnings, row.error));
        container->StartContainerAsyncOperation(job);
        // Asks for two things, because the status alone does not show that the asset has let go of
        // the job. The alert is checked after both.
        ASSERT_TRUE(PumpUntil([&] { return Ended(job) && !container->GetAsset()->GetCurrentProcessingJob(false); }));
        EXPECT_EQ(container->GetAlertType(), row.alert);
        EXPECT_EQ(container->GetAlertMessage(), row.message);
    }

    // A job of another document on the container's asset raises nothing here.
    auto container = TestContainer::Create(new ContainerAsset(u"/layouts/a.hvcd"));
    boost::intrusive_ptr<ReportingJob> external(new ReportingJob({u"w1"}, "broken"));
    // Marked as external before it is queued, so the container sees it as another's job from the
    // beginning.
    container->GetAsset()->AddNewExternalJob(external, false);
    EXPECT_EQ(container->GetBusyType(), Document::kBusyType_External);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(external, hbe::AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(PumpUntil([&] { return Ended(external) && !container->GetAsset()->GetCurrentProcessingJob(false); }));
    // The job brought a warning and an error, yet the container stays without an alert, because
    // the job was not its own.
    EXPECT_EQ(container->GetAlertType(), Document::kAlertType_None);
}

TEST_F(Container, TheCompletionOfAJobIsHeardAlsoWithoutAnAsset)
{
    for (bool withAsset : {true, false}) {
        SCOPED_TRACE(withAsset ? "with an asset" : "without an asset");
        // Without an asset there is nothing the job could be attached to.
        auto container = TestContainer::Create(withAsset ? new ContainerAsset(u"/layouts/a.hvcd") : nullptr);
        boost::intrusive_ptr<ReportingJob> job(new ReportingJob({}, ""));
        int heard = 0;
        container->StartAsyncOperation(job, [&](hbe::AsyncOperationPtr) { ++heard; }, 50);
        // The callback writes to a local counter, so the test must see the call before the round
        // ends.
        ASSERT_TRUE(PumpUntil([&] { return heard == 1; }));
        // Without an asset the job ends as cancelled, but its callback is still called, so a
        // caller that waits for the completion is not left hanging.
        EXPECT_EQ(job->GetOperationStatus(),
                  withAsset ? hbe::kAsyncOperationStatus_Completed : hbe::kAsyncOperationStatus_Cancelled);
        EXPECT_FALSE(container->IsBusy());
    }
}

TEST_F(Container, ContainedDocumentsReachTheKind)
{
    auto container = TestContainer::Create(new ContainerAsset(u"/layouts/a.hvcd"));
    auto contained = ContainedDocument::Create();
    // Two separate steps: the reference passes the container's jobs on to the contained document's
    // asset, and the connection below brings that document's notifications back to the container.
    container->AddReferencedDocument(contained);
    container->ConnectToDocument(contained);
    container->ConnectToDocument(contained); // replaces: one report per change
    container->ConnectToDocument(nullptr);

    // Busy only with the container's job: not busy for the container.
    TestJobPtr job(new TestJob("Burn"));
    container->StartContainerAsyncOperation(job);
    // One report in spite of two connections; a second live connection would have added another.
    ASSERT_EQ(container->busyChanges.size(), 1u);
    // The contained document is busy with an external job, namely the container's own. Reporting
    // that as true would make the container wait for itself.
    EXPECT_EQ(container->busyChanges[0], std::make_pair<Document*>(contained.get(), false));
    job->Open();
    ASSERT_TRUE(PumpUntil([&] { return job->delivered.load(); }));
    // The end of the job has been reported as well; clearing the list lets the next part count
    // from zero.
    container->busyChanges.clear();

    // Busy with a job of its own.
    TestJobPtr own(new TestJob("Own"));
    contained->GetAsset()->StartNewJob(own);
    ASSERT_EQ(container->busyChanges.size(), 1u);
    // Started on the contained document's own asset, so this time the report says busy.
    EXPECT_EQ(container->busyChanges[0], std::make_pair<Document*>(contained.get(), true));
    EXPECT_TRUE(container->IsAnyReferencedAssetBusy());
    own->Cancel();
    ASSERT_TRUE(PumpUntil([&] { return own->delivered.load(); }));
    ASSERT_EQ(container->busyChanges.size(), 2u);
    // The end of the job brings the second report. It says not busy, although the job was
    // cancelled and not completed.
    EXPECT_EQ(container->busyChanges[1], std::make_pair<Document*>(contained.get(), false));

    contained->SetDocumentExplicitlyDirty();
    EXPECT_EQ(container->dirtyChanges, std::vector<Document*>{contained.get()});

    container->DisconnectFromDocument(contained);
    // The second call finds no connection and must change nothing.
    container->DisconnectFromDocument(contained);
    contained->SetDocumentExplicitlyDirty();
    // Starting and ending this job would give two more reports if the connection were still there;
    // the counts below stay as they were.
    TestJobPtr later(new TestJob("Later"));
    contained->GetAsset()->StartNewJob(later);
    later->Cancel();
    ASSERT_TRUE(PumpUntil([&] { return later->delivered.load(); }));
    EXPECT_EQ(container->dirtyChanges.size(), 1u);
    EXPECT_EQ(container->busyChanges.size(), 2u);
}

TEST_F(Container, TheRecoveryRecordComesBack)
{
    auto written = TestContainer::Create(new ContainerAsset(u"/layouts/Disc.hvcd"));
    written->SetAutoSaveFile(zvcore::filesupport::File(u"/recovery/Disc autosave.hvcd"));
    written->SetOriginalFilePath(u"/layouts/Disc.hvcd");
    written->SetDocumentExplicitlyDirty();
    // Writes the record at once, so it can be read back from the recovery folder straight away.
    written->FlushForCrashRecovery();

    const PropList record = RecordOf(*written);
    std::vector<std::string> keys;
    record.GetPropertyNames(keys);
    // Compares the order of the names as well as the names, so a new or moved entry in the record
    // shows up here.
    EXPECT_EQ(keys, (std::vector<std::string>{"UniqueID", "AutoSaveFile", "DirtyState", "AssetSpecifierPath",
                                              "OriginalFilePath"}));

    // Begins with another path, another identifier and a clean state, so what is checked below
    // must have come from the record.
    auto read = TestContainer::Create(new ContainerAsset(u"/elsewhere/Other.hvcd"));
    ASSERT_FALSE(read->IsDirty(Document::kDirtyState_Any));
    read->SerializeInAfterRecoveryFromCrash(record);
    EXPECT_EQ(read->GetUniqueDocID(), written->GetUniqueDocID());
    EXPECT_EQ(read->GetAutoSaveFile().FullPath(), u"/recovery/Disc autosave.hvcd");
    EXPECT_TRUE(read->IsDirty(Document::kDirtyState_Any));
    EXPECT_EQ(read->GetOriginalFilePath(), u"/layouts/Disc.hvcd");
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = read->GetAsset()->GetAssetSpecifier();
    EXPECT_EQ(specifier->GetPath(), u"/layouts/Disc.hvcd");
    // The record has an entry for the path but none for the handler or the settings. These two are
    // therefore the reading asset's own, and replacing the path must not lose them.
    EXPECT_EQ(specifier->GetPlioxHandlerID().handlerID, kHandler);
    EXPECT_EQ(specifier->GetPrivateSettings(), u"Layout=1");
    // A new record was written under the identity taken over.
    EXPECT_EQ(RecordOf(*read), record);
}

TEST_F(Container, AnIncompleteRecordIsIgnoredAndAnOpenAutoSavePathIsNotTaken)
{
    auto source = TestContainer::Create(new ContainerAsset(u"/layouts/Disc.hvcd"));
    source->SetAutoSaveFile(zvcore::filesupport::File(u"/t/open.hvcd"));
    source->SetOriginalFilePath(u"/layouts/Disc.hvcd");
    source->FlushForCrashRecovery();
    const PropList record = RecordOf(*source);

    // Each round leaves out one of the five entries, so every one of them proves to be required.
    for (const char* missing : {"UniqueID", "AutoSaveFile", "DirtyState", "AssetSpecifierPath", "OriginalFilePath"}) {
        SCOPED_TRACE(missing);
        // Works on a copy, because the complete record is needed again after the loop.
        PropList damaged = record;
        damaged.RemoveValue(missing);
        auto read = TestContainer::Create(new ContainerAsset(u"/elsewhere/Other.hvcd"));
        // Noted before reading, to show that the document keeps its own identity.
        const zvcore::utility::Guid id = read->GetUniqueDocID();
        read->SerializeInAfterRecoveryFromCrash(damaged);
        // All or nothing: even when just the last entry is missing, the four that are present must
        // not be applied.
        EXPECT_EQ(read->GetUniqueDocID(), id);
        EXPECT_TRUE(read->GetAutoSaveFile().IsEmpty());
        EXPECT_EQ(read->GetOriginalFilePath(), u"");
        EXPECT_EQ(read->GetAsset()->GetAssetSpecifier()->GetPath(), u"/elsewhere/Other.hvcd");
    }

    // Another open document has the auto-save path: the rest is taken, the path is not.
    app::DocumentManager::Get().AddDocuments({doctest::ManagedDocument::Create(&journal_, "open", u"/t/open.hvcd")});
    auto read = TestContainer::Create(new ContainerAsset(u"/elsewhere/Other.hvcd"));
    read->SerializeInAfterRecoveryFromCrash(record);
    // Leaving the path empty keeps two open documents from sharing one auto-save file. This is not
    // treated as a damaged record, so the identity and the original path are still taken over.
    EXPECT_TRUE(read->GetAutoSaveFile().IsEmpty());
    EXPECT_EQ(read->GetUniqueDocID(), source->GetUniqueDocID());
    EXPECT_EQ(read->GetOriginalFilePath(), u"/layouts/Disc.hvcd");
}

TEST_F(Container, OnCloseTheAutoSaveFileGoesOnlyFromTheRecoveryFolder)
{
    hvtest::TempDir outside;
    const std::filesystem::path inside = folder_ / "Disc autosave.hvcd";
    // Stands for a file of the user's that the container was told to use for auto-saving but that
    // lies outside the recovery folder.
    const std::filesystem::path elsewhere = outside / "Disc.hvcd";
    hvtest::WriteFile(inside, "layout");
    hvtest::WriteFile(elsewhere, "the user's own layout");
    // Inside by its path, outside in truth.
    std::filesystem::create_directory_symlink(outside.Path(), folder_ / "linked folder");
    // A link inside that points out: the link goes, never what it points to.
    std::filesystem::create_symlink(elsewhere, folder_ / "linked file.hvcd");

    struct Row {
        const char* what;
        std::filesystem::path file;
        bool deleted;
    };
    // The third path begins with the recovery folder but leads through the link to the same file
    // as the second, so comparing the beginning of the path would not be enough. In the fourth the
    // link itself lies in the folder, so it may go while its target stays.
    const Row rows[] = {
        {"inside the recovery folder", inside, true},
        {"outside it", elsewhere, false},
        {"outside, through a linked folder", folder_ / "linked folder" / "Disc.hvcd", false},
        {"a link inside to a file outside", folder_ / "linked file.hvcd", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto container = TestContainer::Create(new ContainerAsset(u"/layouts/Disc.hvcd"));
        container->SetAutoSaveFile(zvcore::filesupport::File(zvcore::UTF8to16(row.file.string())));
        // Closing deletes the auto-save file where that is allowed, removes the recovery record
        // and lets go of the undoer.
        container->SetDocumentReadyForClose();
        EXPECT_FALSE(container->GetUndoer());
        // symlink_status looks at the link itself and not at its target. Following the link would
        // find the user's file and report the fourth row as not deleted.
        EXPECT_EQ(!std::filesystem::exists(std::filesystem::symlink_status(row.file)), row.deleted);
        // Its own recovery record went in every case.
        EXPECT_TRUE(RecordOf(*container).IsEmpty());
    }
    // Three of the four rows lead to this file by different ways, and it has to outlive them all.
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
}

} // namespace
