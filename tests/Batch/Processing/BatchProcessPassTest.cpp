// A batch pass over the listed documents: the favorite on each, never more at once than the
// limit (the others held and started oldest first), the band documents of a split exported, each
// processed document exported when asked (and closed when the settings say so), the end of each
// document's part and of the pass told; cancelling, undoing and the settings a pass keeps.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Asset/WaveAsset.h"
#include "TempFolders.h"
#include "TestAssets.h"
#include "Batch/Actions/AudioComponentAction.h"
#include "Batch/Favorites/BatchActionFavorite.h"
#include "Batch/Processing/BatchProcessManager.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Document/DocumentManager.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxHost.h"
#include "hvc/components/ComponentIDs.h"
#include "zvcore/proplist/PropList.h"

namespace {

namespace fs = std::filesystem;
using app::BatchProcessManager;
using wavedoctest::WaveDocumentPtr;
using Status = BatchProcessManager::DocStatus;

// Runs whole passes of the shared batch process manager over real documents and checks the
// statuses, signals, written files and sample peaks that come out. The fixture makes the
// documents, points the shared export settings at a temporary folder and records what the manager
// tells; a Kind picks the favorite that is built for the pass. A test sets the limit, favorite and
// export choice first, adds documents, and then starts the pass, which moves on while the test
// pumps. Manager, export settings and open documents outlive a test, so the teardown puts them
// back in a fixed order.
enum class Kind { None, Amplify, Refuse, Split };

/// Pumps until the back end is idle and none of `documents` is busy; false when that never comes.
bool SettleDocuments(const std::vector<WaveDocumentPtr>& documents)
{
    // An idle queue alone is not enough, because a document can stay busy with work that is not in
    // the queue; both must hold in the same pump.
    return assettest::PumpUntil([&] {
        if (!hbe::AsyncQueueManager::IsIdle())
            return false;
        for (const WaveDocumentPtr& document : documents)
            if (document->IsBusy())
                return false;
        return true;
    });
}

// One finished signal, stored with its document, because documents running side by side may end in
// a different order from the one they were listed in.
struct Outcome {
    WaveDocumentPtr document;
    BatchProcessManager::DocumentOutcome outcome;
};

// Gives each test a known export setup and a record of the manager's signals. The order in
// TearDown matters: stop the pass, let its jobs run out, empty the list, and then restore the
// settings.
class BatchPass : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        // A copy, taken before the first change: the function hands out a reference to the shared
        // settings, which the lines below and the tests alter in place.
        savedSettings = app::BatchSaveSettings::GetSettingsForBatchExport();
        out = fs::path(PathOf("out"));
        fs::create_directories(out);
        app::BatchSaveSettings& settings = app::BatchSaveSettings::GetSettingsForBatchExport();
        settings.SetLocation(zvcore::UTF8to16(out.string()));
        settings.SetLocationOptions(false, false);
        settings.SetPluginFilterID(hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)));
        // The second flag closes a document once it is done; the table turns it on for one case.
        settings.SetDoneActionSettings(false, false);
        connections.push_back(manager.GetBusyChangedSignal().connect([this](bool busy, double seconds) {
            busyEvents.push_back({busy, seconds});
        }));
        connections.push_back(manager.GetDocumentFinishedSignal().connect(
            [this](const WaveDocumentPtr& document, const BatchProcessManager::DocumentOutcome& outcome) {
                finished.push_back({document, outcome});
            }));
        connections.push_back(manager.GetDocumentsRemovedSignal().connect(
            [this](const BatchProcessManager::WaveDocumentList& documents) { removed.push_back(documents); }));
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion can leave a pass running. It is cancelled
        // first and its jobs drained, so that nothing still works on the documents when they are
        // released.
        manager.CancelBusy();
        assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
        manager.RemoveAllDocuments();
        manager.SetFavoriteToExecute(nullptr);
        manager.SetExportWhenDone(false);
        // The limit goes back to the back end's thread count, the value the table also uses for a
        // case without a limit of its own.
        manager.SetMaxParallelOperations(hbe::AsyncQueueManager::GetCurrentThreadCount());
        // The handlers capture this and write to the fixture's vectors, so they must be gone
        // before it is destroyed.
        for (auto& connection : connections)
            connection.disconnect();
        // The saved values are written back through the reference and then taken over by the
        // manager. This works only after the cancelling above, since UpdateSettings refuses while
        // a pass runs.
        app::BatchSaveSettings::GetSettingsForBatchExport() = savedSettings;
        manager.UpdateSettings();
        app::DocumentManager& open = app::DocumentManager::Get();
        // Picks up documents that are still open but were not made by the fixture, such as the
        // bands a split opened. An open document that is not a waveform document may come out as
        // null here, hence the test in the loop below.
        for (auto it = open.DocumentBegin(); it != open.DocumentEnd(); ++it)
            made.push_back(wavedoctest::AsWave(*it));
        WaveDocumentTest::TearDown();
        for (const WaveDocumentPtr& document : made)
            if (document)
                document->SetDocumentReadyForClose();
    }

    /// An open stereo document at 48 kHz named `name`, holding `frames` frames.
    WaveDocumentPtr Make(const std::u16string& name, int64_t frames = 9600)
    {
        const WaveDocumentPtr document = wavedoctest::AsWave(app::WaveDocument::CreateNew(name, wavedoctest::Stereo48k(), false));
        wavedoctest::AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        app::DocumentManager::Get().AddDocuments({document});
        made.push_back(document);
        return document;
    }
    /// An open document read from a stereo WAV the test writes, its blocks those of the file
    /// (no display peaks scanned yet).
    WaveDocumentPtr OpenWav(const std::string& name, int64_t frames)
    {
        const std::string path = Write(name, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, frames);
        const WaveDocumentPtr document =
            wavedoctest::AsWave(app::WaveDocument::Create(OpenAsset(path, hbe::PlioxHost::kNativePlugin_Wave)));
        // Null goes back to the caller, which has to check it before using the document.
        if (!document)
            return nullptr;
        app::DocumentManager::Get().AddDocuments({document});
        made.push_back(document);
        return document;
    }
    // Builds a fresh favorite around one component action. Kind::None gives null, which the
    // manager takes as no favorite, so a pass then does nothing but export.
    static boost::intrusive_ptr<app::Favorite> Favorite(Kind kind)
    {
        if (kind == Kind::None)
            return nullptr;
        boost::intrusive_ptr<app::AudioComponentAction> action(new app::AudioComponentAction);
        zvcore::proplist::PropList settings;
        if (kind == Kind::Amplify) {
            action->SetComponentID(u"hv.Amplify");
            // A gain of 6 dB is a factor of 10^(6/20), about 1.995, so a peak of 0.25 becomes
            // about 0.499; the peak checks use the same formula.
            settings.SetValue("GainDb", 6.0);
        } else if (kind == Kind::Split) {
            action->SetComponentID(hvc::components::kFrequencyBandSplitterComponentID);
            // Two bands need a single crossover, here at 1000 Hz, and give one low and one high
            // document.
            settings.SetValue("BandCount", 2.0);
            settings.SetValue("Crossover1", 1000.0);
        } else {
            // This ID names no component to run. The favorite can still be built and set; it is
            // turned down when the pass comes to apply it.
            action->SetComponentID(u"no.such.effect");
        }
        action->SetComponentSettings(settings);
        const boost::intrusive_ptr<app::BatchActionFavorite> favorite =
            boost::static_pointer_cast<app::BatchActionFavorite>(app::BatchActionFavorite::Create());
        favorite->SetBatchAction(action);
        // The names matter: "Nothing" appears in the refusal message that the table compares word
        // for word.
        favorite->SetDisplayName(kind == Kind::Amplify ? u"Louder" : kind == Kind::Split ? u"Bands" : u"Nothing");
        return favorite;
    }
    /// Runs a pass to its end; the most documents seen running at once.
    size_t RunPass()
    {
        // The count is sampled once per pump, so it is a lower bound: an overlap that begins and
        // ends between two pumps is not seen. It can prove that the limit was broken, but not that
        // it was reached.
        size_t most = 0;
        manager.StartBatchProcess();
        EXPECT_TRUE(assettest::PumpUntil([&] {
            size_t running = 0;
            // A document being saved still takes up a place, so both statuses count. Each
            // comparison adds 0 or 1.
            for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
                running += it->second.status == BatchProcessManager::kDocStatus_Processing ||
                           it->second.status == BatchProcessManager::kDocStatus_Saving;
            most = std::max(most, running);
            // The manager can be through while jobs are still queued, so the wait also asks for an
            // idle queue before the caller looks at the documents.
            return !manager.GetIsBusy() && hbe::AsyncQueueManager::IsIdle();
        }));
        return most;
    }
    // Returns the largest absolute sample of the first channel over the whole sequence, or 0 when
    // it is empty. The second channel is read because two buffers are asked for, but it does not
    // count.
    static float FirstPeak(const WaveDocumentPtr& document)
    {
        const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        std::vector<float> left(size_t(sequence->GetDuration())), right(left.size());
        float* buffers[] = {left.data(), right.data()};
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot
        // stand in a function that returns a float.
        EXPECT_TRUE(sequence->GetAudioData(0, sequence->GetDuration(), 2, buffers, false));
        float peak = 0;
        for (float value : left)
            peak = std::max(peak, std::fabs(value));
        return peak;
    }

    BatchProcessManager& manager = BatchProcessManager::Get();
    app::BatchSaveSettings savedSettings;
    fs::path out;
    std::vector<std::pair<bool, double>> busyEvents;
    std::vector<Outcome> finished;
    std::vector<BatchProcessManager::WaveDocumentList> removed;
    std::vector<boost::signals2::connection> connections;
    // Holds a reference to each document made, so that one the manager has closed and dropped can
    // still be examined and is released in TearDown.
    std::vector<WaveDocumentPtr> made;
};

// Each row is a full pass with its own favorite, export choice and limit. The rows share one
// fixture, so the loop resets the records, the folder and the list between them.
TEST_F(BatchPass, PassTable)
{
    const struct Case {
        const char* name;
        Kind favorite;
        bool exportDone, closeDone;
        uint32_t limit; // 0: the back end's
        int documents;
        Status endsAt;   // of each listed document (NotInList: closed and gone)
        bool done;       // what each document's outcome says
        size_t filesWritten;
        bool nowhere = false; // the export folder is missing
    } cases[] = {
        {"an empty list", Kind::Amplify, false, false, 0, 0, Status::kDocStatus_Done, true, 0},
        {"one at a time, the others held", Kind::Amplify, false, false, 1, 3, Status::kDocStatus_Done, true, 0},
        {"a refused favorite", Kind::Refuse, true, false, 0, 2, Status::kDocStatus_WaitingForDocument, false, 0},
        {"no favorite: export only", Kind::None, true, false, 0, 2, Status::kDocStatus_Done, true, 2},
        {"favorite and export, one at a time", Kind::Amplify, true, false, 1, 2, Status::kDocStatus_Done, true, 2},
        {"close when done", Kind::Amplify, true, true, 0, 2, Status::kDocStatus_NotInList, true, 2},
        {"a refused export", Kind::Amplify, true, false, 0, 2, Status::kDocStatus_Processed, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        busyEvents.clear();
        finished.clear();
        removed.clear();
        // A fresh folder per case keeps the file count to this case and frees the names, since the
        // documents are called "Take 0", "Take 1" and so on in each of them.
        fs::remove_all(out);
        fs::create_directories(out);
        // Has to be set before the pass starts, because a running pass keeps the settings it began
        // with.
        app::BatchSaveSettings::GetSettingsForBatchExport().SetDoneActionSettings(false, c.closeDone);
        app::BatchSaveSettings::GetSettingsForBatchExport().SetLocation(
            zvcore::UTF8to16((c.nowhere ? out / "nowhere" : out).string()));
        manager.SetMaxParallelOperations(c.limit ? c.limit : hbe::AsyncQueueManager::GetCurrentThreadCount());
        manager.SetFavoriteToExecute(Favorite(c.favorite));
        manager.SetExportWhenDone(c.exportDone);
        std::vector<WaveDocumentPtr> documents;
        for (int i = 0; i < c.documents; ++i)
            documents.push_back(Make(u"Take " + zvcore::AsciiToUTF16(std::to_string(i))));
        manager.AddDocuments(documents);
        // The order in which the list is walked need not be the order in which the documents were
        // added. It is noted before the pass because closing documents empties the list, and the
        // checks afterwards still need them.
        std::vector<WaveDocumentPtr> keyOrder;
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            keyOrder.push_back(it->first);
        // before[i] belongs to keyOrder[i], not to documents[i].
        std::vector<float> before;
        for (const WaveDocumentPtr& document : keyOrder)
            before.push_back(FirstPeak(document));

        const size_t most = RunPass();
        EXPECT_LE(most, size_t(c.limit ? c.limit : manager.GetMaxParallelOperations()));
        // A pass tells its start with 0 seconds and its end with the time taken. The empty list
        // must give the same pair, or whoever waits for the end would wait forever.
        ASSERT_EQ(busyEvents.size(), 2u);
        EXPECT_EQ(busyEvents[0], (std::pair<bool, double>{true, 0.0}));
        EXPECT_FALSE(busyEvents[1].first);
        EXPECT_GE(busyEvents[1].second, 0.0);

        ASSERT_EQ(finished.size(), keyOrder.size());
        for (size_t i = 0; i < keyOrder.size(); ++i) {
            const WaveDocumentPtr& document = keyOrder[i];
            EXPECT_EQ(manager.GetValidatedDocumentStatus(document), c.endsAt) << i;
            // With several documents running at once the order of the ends is open, so the outcome
            // is looked up by document. With a limit of 1 the order is fixed and position i can be
            // compared directly.
            const auto told = std::find_if(finished.begin(), finished.end(), [&](const Outcome& o) { return o.document == document; });
            ASSERT_NE(told, finished.end());
            EXPECT_EQ(told->outcome.done, c.done);
            if (c.limit == 1)
                EXPECT_EQ(finished[i].document, document) << "held documents start oldest first";
            // A path is told only for a file that was really written; a refused favorite, a
            // refused export and a pass without export leave it empty.
            if (c.exportDone && c.done) {
                EXPECT_TRUE(fs::exists(zvcore::UTF16to8(told->outcome.outputPath))) << zvcore::UTF16to8(told->outcome.outputPath);
            } else {
                EXPECT_TRUE(told->outcome.outputPath.empty());
            }
            // A refusal is told twice, in the outcome and as the document's alert, and must leave
            // the audio as it was, so the peaks are compared for equality.
            if (c.favorite == Kind::Refuse) {
                EXPECT_EQ(told->outcome.message, u"The 'Nothing' favorite cannot be applied to this file");
                EXPECT_EQ(document->GetAlertMessage(), told->outcome.message);
                EXPECT_EQ(manager.GetDocumentStatusString(document), u"Waiting...");
                EXPECT_EQ(FirstPeak(document), before[i]);
            }
            if (c.nowhere) {
                EXPECT_EQ(told->outcome.message, zvcore::UTF8to16("The folder \"" + (out / "nowhere").string() +
                                                                  "\" does not exist; a batch save makes no folders."));
                EXPECT_EQ(document->GetAlertMessage(), told->outcome.message);
            }
            // This also holds for the missing folder: the favorite has run by then and its change
            // stays, which is why that case ends as Processed and not as Done.
            if (c.favorite == Kind::Amplify)
                EXPECT_NEAR(FirstPeak(document), before[i] * std::pow(10.0f, 6.0f / 20.0f), 1e-4f);
            if (c.closeDone) {
                // The open documents are held as pointers to the base type, so the pointer is
                // converted before the search.
                EXPECT_EQ(std::find(app::DocumentManager::Get().DocumentBegin(), app::DocumentManager::Get().DocumentEnd(),
                                    boost::intrusive_ptr<app::Document>(document)),
                          app::DocumentManager::Get().DocumentEnd())
                    << "closed";
            }
        }
        // Two closed documents give two signals with a list each, not one signal with both.
        if (c.closeDone)
            EXPECT_EQ(removed.size(), keyOrder.size()) << "each leaves the list with its signal";
        size_t written = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out))
            ++written;
        EXPECT_EQ(written, c.filesWritten);
        // The list must be empty before the next case, or its documents would join that pass and
        // upset the counts.
        manager.RemoveAllDocuments();
        for (const WaveDocumentPtr& document : documents)
            document->ClearAlert(false);
    }
}

// The favorite's edit sets off a second spell of being busy that the pass did not start. The pass
// must neither wait on it forever nor take it for another end and tell the document twice.
TEST_F(BatchPass, AFavoriteWhoseEditIsFollowedByAPeakRescanEndsDoneExportedAndToldOnce)
{
    // The waveform display's rescan after every edit stays on (the fixture's default): it keeps
    // the document busy after the favorite's job, with no job of its own to follow.
    manager.SetFavoriteToExecute(Favorite(Kind::Amplify));
    manager.SetExportWhenDone(true);
    // 3 * 48000 is 144000 frames, three seconds at 48 kHz.
    const WaveDocumentPtr document = OpenWav("take.wav", 3 * 48000);
    ASSERT_TRUE(document);
    const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    int rescans = 0;
    // Connected before the pass so that the rescan after the edit is counted. Other scans may be
    // counted too, so the check below asks for at least one.
    const boost::signals2::scoped_connection started = sequence->GetPeakGenerationStartedSignal().connect(
        [&](boost::intrusive_ptr<hbe::AudioSequence>) { ++rescans; });
    const float before = FirstPeak(document);
    manager.AddDocuments(BatchProcessManager::WaveDocumentList{document});
    RunPass();
    // The rescan's start is told through the main thread's queue.
    EXPECT_TRUE(assettest::PumpUntil([&] { return !document->IsBusy(); }));

    EXPECT_GE(rescans, 1) << "the edit was followed by a rescan";
    // Asked after the wait above, since a listed document that is busy can be reported as waiting.
    EXPECT_EQ(manager.GetValidatedDocumentStatus(document), BatchProcessManager::kDocStatus_Done);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].document, document);
    EXPECT_TRUE(finished[0].outcome.done) << zvcore::UTF16to8(finished[0].outcome.message);
    EXPECT_TRUE(fs::exists(zvcore::UTF16to8(finished[0].outcome.outputPath)));
    EXPECT_NEAR(FirstPeak(document), before * std::pow(10.0f, 6.0f / 20.0f), 1e-4f);
    ASSERT_EQ(busyEvents.size(), 2u);
    EXPECT_FALSE(busyEvents[1].first);
}

TEST_F(BatchPass, ABandSplitExportsEachBandDocumentAndEndsTheSplitOneDone)
{
    manager.SetMaxParallelOperations(1);
    manager.SetFavoriteToExecute(Favorite(Kind::Split));
    manager.SetExportWhenDone(true);
    // "Bass" is open but not listed. It shows that the pass takes in the documents the split made
    // and not simply whatever is open.
    const WaveDocumentPtr source = Make(u"Drums"), other = Make(u"Bass");
    manager.AddDocuments(BatchProcessManager::WaveDocumentList{source});
    RunPass();

    EXPECT_EQ(manager.GetValidatedDocumentStatus(source), BatchProcessManager::kDocStatus_Done);
    EXPECT_EQ(std::distance(manager.DocumentBegin(), manager.DocumentEnd()), 1) << "band documents are not kept";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(out))
        files.push_back(entry.path().filename().string());
    // A directory is walked in no fixed order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Drums High.wav", "Drums Low.wav"})) << "the split one is not exported";
    size_t bandsTold = 0;
    // The split document has an outcome of its own among these, so the bands are counted as the
    // outcomes of other documents.
    for (const Outcome& told : finished) {
        EXPECT_TRUE(told.outcome.done) << zvcore::UTF16to8(told.outcome.message);
        bandsTold += told.document != source;
    }
    EXPECT_EQ(bandsTold, 2u);
    EXPECT_EQ(manager.GetValidatedDocumentStatus(other), BatchProcessManager::kDocStatus_NotInList);
}

// With a limit of 1, b is held until the part of a is over. If finding no bands did not count as
// an end, b would not start and the wait in RunPass would fail.
TEST_F(BatchPass, ABandSplitWithoutBandDocumentsStillReleasesHeldOnes)
{
    manager.SetMaxParallelOperations(1);
    manager.SetFavoriteToExecute(Favorite(Kind::Split));
    // Both are opened before the handler below is connected. Make adds its document to the
    // document manager, so one made later would be closed at once.
    const WaveDocumentPtr a = Make(u"One"), b = Make(u"Two");
    // The band documents are closed as they open: the follow-up finds none.
    const auto closing = app::DocumentManager::Get().GetDocumentsAddedSignal().connect(
        [](const app::DocumentManager::DocumentList& added) {
            // The removal changes the document manager's list while its signal is being handled,
            // so it works on a copy and not on the list passed in.
            const app::DocumentManager::DocumentList copy = added;
            app::DocumentManager::Get().RemoveDocuments(copy);
        });
    manager.AddDocuments(BatchProcessManager::WaveDocumentList{a, b});
    RunPass();
    // Without this the handler would live on in the shared document manager and close the
    // documents that later tests open.
    boost::signals2::connection(closing).disconnect();
    EXPECT_EQ(manager.GetValidatedDocumentStatus(a), BatchProcessManager::kDocStatus_Done);
    EXPECT_EQ(manager.GetValidatedDocumentStatus(b), BatchProcessManager::kDocStatus_Done);
    // One start and one end: the missing bands neither hold up the end nor tell it twice.
    ASSERT_EQ(busyEvents.size(), 2u);
}

TEST_F(BatchPass, CancellingStopsAtOnceWithoutTellingTheEndOfThePass)
{
    manager.SetMaxParallelOperations(1);
    manager.SetFavoriteToExecute(Favorite(Kind::Amplify));
    std::vector<WaveDocumentPtr> documents{Make(u"A"), Make(u"B"), Make(u"C")};
    const std::vector<float> before{FirstPeak(documents[0]), FirstPeak(documents[1]), FirstPeak(documents[2])};
    // Every worker busy: the favorite's job waits in the queue until it is cancelled.
    std::vector<assettest::JobPtr> blockers;
    for (unsigned i = 0; i < hbe::AsyncQueueManager::GetCurrentThreadCount(); ++i) {
        blockers.push_back(new assettest::GatedJob("blocker"));
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(blockers.back(), hbe::AsyncQueueManager::kQueue_Normal));
    }
    // Queued is not yet running. The pass may start only when the blockers hold all workers, or
    // the favorite's job could slip into a free one and change the audio before the cancel.
    ASSERT_TRUE(assettest::PumpUntil(
        [&] { return hbe::AsyncQueueManager::GetRunningCount() == hbe::AsyncQueueManager::GetCurrentThreadCount(); }));
    manager.AddDocuments(documents);
    manager.StartBatchProcess();
    ASSERT_TRUE(manager.GetIsBusy());
    size_t processing = 0;
    for (const WaveDocumentPtr& document : documents)
        processing += manager.GetValidatedDocumentStatus(document) == BatchProcessManager::kDocStatus_Processing;
    ASSERT_EQ(processing, 1u) << "one runs, two are held";
    manager.CancelBusy();
    // Checked before anything is pumped: the manager must be free as soon as CancelBusy returns,
    // even though the workers are still held.
    EXPECT_FALSE(manager.GetIsBusy());
    // The gates have to be opened, or the blockers would keep the queue from becoming idle and the
    // wait below would fail.
    for (const assettest::JobPtr& blocker : blockers)
        blocker->Open();
    ASSERT_TRUE(SettleDocuments(documents));
    EXPECT_EQ(busyEvents, (std::vector<std::pair<bool, double>>{{true, 0.0}})) << "no end told";
    // One running and two held documents make three outcomes, so a document that had not been
    // started is told of the cancel as well.
    ASSERT_EQ(finished.size(), documents.size()) << "the running one and the held ones are told";
    for (const Outcome& told : finished) {
        EXPECT_FALSE(told.outcome.done);
        EXPECT_EQ(told.outcome.message, u"The processing of this file was cancelled.");
    }
    for (size_t i = 0; i < documents.size(); ++i) {
        EXPECT_EQ(manager.GetValidatedDocumentStatus(documents[i]), BatchProcessManager::kDocStatus_NeedsProcessing);
        EXPECT_EQ(FirstPeak(documents[i]), before[i]) << "nothing processed";
    }
}

namespace {

/// The frames of the WAV file at `path`; -1 when it is no whole WAV file.
int64_t WavFrames(const fs::path& path)
{
    // libsndfile wants the format field to be zero when a file is opened for reading, so the
    // structure is cleared first.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

/// What lies in `folder` besides whole WAV files of `frames` frames and the files `kept`.
std::vector<std::string> Strays(const fs::path& folder, int64_t frames, const std::vector<std::string>& kept)
{
    std::vector<std::string> strays;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // A file that cannot be read as sound counts as -1 frames and one cut short as fewer than
        // expected. Either differs from the wanted number, so temporary files, empty claims and
        // partial files all show up by name.
        if (std::find(kept.begin(), kept.end(), name) == kept.end() && WavFrames(entry.path()) != frames)
            strays.push_back(name);
    }
    return strays;
}

} // namespace

// The pass's exports are made durable in groups: each file is whole under its own name before
// its document is told done, an existing file is never replaced (overwrite off), and a pass
// cancelled while files are being written leaves no temporary file, no empty claim and no part.
TEST_F(BatchPass, ExportedFilesAreWholeWhenToldAndACancelLeavesNothingHalfDone)
{
    constexpr int64_t kFrames = 48000;
    manager.SetFavoriteToExecute(Favorite(Kind::Amplify));
    manager.SetExportWhenDone(true);
    // Takes the name that the document "Take 0" would be exported under. Its content is no WAV, so
    // it is passed to Strays as a file to keep and compared by its text.
    hvtest::WriteFile(out / "Take 0.wav", "precious");
    std::vector<std::string> toldWhole;
    const boost::signals2::scoped_connection whole = manager.GetDocumentFinishedSignal().connect(
        [&](const WaveDocumentPtr&, const BatchProcessManager::DocumentOutcome& outcome) {
            // Looked at inside the handler, at the moment the document is told. A check after the
            // pass could not show that the file was whole before the signal came.
            if (outcome.done && WavFrames(zvcore::UTF16to8(outcome.outputPath)) == kFrames)
                toldWhole.push_back(zvcore::UTF16to8(outcome.outputPath));
        });
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled while writing" : "to its end");
        std::vector<WaveDocumentPtr> documents;
        for (int i = 0; i < 8; ++i)
            documents.push_back(Make(u"Take " + zvcore::AsciiToUTF16(std::to_string(i)), kFrames));
        manager.AddDocuments(documents);
        finished.clear();
        toldWhole.clear();
        if (!cancel) {
            RunPass();
            ASSERT_EQ(finished.size(), documents.size());
            // Eight whole files although "Take 0.wav" was taken: the first document must have been
            // written under another name.
            EXPECT_EQ(toldWhole.size(), documents.size());
        } else {
            manager.StartBatchProcess();
            // Stops at the first document seen saving, so that the cancel falls into the writing.
            // If the pass ends before that is seen, the second condition ends the wait instead of
            // letting it run out.
            ASSERT_TRUE(assettest::PumpUntil([&] {
                for (const WaveDocumentPtr& document : documents)
                    if (manager.GetValidatedDocumentStatus(document) == Status::kDocStatus_Saving)
                        return true;
                return !manager.GetIsBusy();
            }));
            manager.CancelBusy();
            // Cancelled jobs may still be clearing up after themselves, so the folder is looked at
            // only when they are through.
            ASSERT_TRUE(SettleDocuments(documents));
        }
        EXPECT_EQ(hvtest::ReadFile(out / "Take 0.wav"), "precious");
        EXPECT_EQ(Strays(out, kFrames, {"Take 0.wav"}), std::vector<std::string>{});
        manager.RemoveAllDocuments();
        // The first round's files must go before the second, or the exports would meet taken names
        // beyond the one placed on purpose.
        fs::remove_all(out);
        fs::create_directories(out);
        hvtest::WriteFile(out / "Take 0.wav", "precious");
    }
}

// Two documents go through the same pass and one is edited again afterwards. The undo serial
// numbers tell them apart: a change may be taken back only while it is still the document's
// newest.
TEST_F(BatchPass, UndoTakesBackWhatThePassDidUnlessTheDocumentWasEditedSince)
{
    manager.SetFavoriteToExecute(Favorite(Kind::Amplify));
    const WaveDocumentPtr untouched = Make(u"Kept"), edited = Make(u"Edited");
    const int serialBefore = untouched->GetUndoer()->GetCurSerialNumber();
    const float peak = FirstPeak(untouched);
    manager.AddDocuments(BatchProcessManager::WaveDocumentList{untouched, edited});
    RunPass();
    ASSERT_NE(untouched->GetUndoer()->GetCurSerialNumber(), serialBefore);
    ASSERT_EQ(manager.GetValidatedDocumentStatus(edited), BatchProcessManager::kDocStatus_Done);
    // An edit after the pass: the pass's change is no longer the newest.
    edited->TimeSelectAll(app::kCTISync_Always, true);
    // Run straight on the document and not through the manager, so its serial moves on without the
    // manager's entry for it knowing.
    ASSERT_TRUE(Favorite(Kind::Amplify)->Run(edited));
    ASSERT_TRUE(assettest::PumpUntil([&] { return hbe::AsyncQueueManager::IsIdle() && !edited->IsBusy(); }));
    const int editedSerial = edited->GetUndoer()->GetCurSerialNumber();

    manager.Undo();
    // The serial returns to its value from before the pass, and the peak shows that the audio went
    // back with it.
    EXPECT_EQ(untouched->GetUndoer()->GetCurSerialNumber(), serialBefore);
    EXPECT_NEAR(FirstPeak(untouched), peak, 1e-5f);
    EXPECT_EQ(edited->GetUndoer()->GetCurSerialNumber(), editedSerial) << "not touched";
    // Both entries are reset, including that of the document that was left alone: each needs
    // processing again and forgets its two serials.
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
        EXPECT_EQ(it->second.status, BatchProcessManager::kDocStatus_NeedsProcessing);
        EXPECT_EQ(it->second.undoSerialBefore, 0);
        EXPECT_EQ(it->second.undoSerialAfter, 0);
    }
}

// The pass is changed from outside in two ways while it runs: new settings must wait for its end,
// while a new document joins it.
TEST_F(BatchPass, APassKeepsItsSettingsAndTakesInDocumentsAddedMeanwhile)
{
    manager.SetMaxParallelOperations(1);
    manager.SetFavoriteToExecute(Favorite(Kind::Amplify));
    manager.SetExportWhenDone(true);
    const WaveDocumentPtr first = Make(u"First"), late = Make(u"Late");
    manager.AddDocuments(BatchProcessManager::WaveDocumentList{first});
    manager.StartBatchProcess();
    const fs::path elsewhere = fs::path(PathOf("elsewhere"));
    fs::create_directories(elsewhere);
    // Changes the shared settings in the middle of the pass. Both files must still land in the
    // first folder, also that of the document added after the change.
    app::BatchSaveSettings::GetSettingsForBatchExport().SetLocation(zvcore::UTF8to16(elsewhere.string()));
    EXPECT_FALSE(manager.UpdateSettings()) << "refused during a pass";
    // No second start follows: the running pass has to pick this document up itself once the first
    // one frees the single place.
    manager.AddDocuments(BatchProcessManager::WaveDocumentList{late});
    // RunPass would start another pass, so the wait is written out here.
    ASSERT_TRUE(assettest::PumpUntil([&] { return !manager.GetIsBusy() && hbe::AsyncQueueManager::IsIdle(); }));

    ASSERT_EQ(finished.size(), 2u);
    for (const Outcome& told : finished) {
        EXPECT_TRUE(told.outcome.done) << zvcore::UTF16to8(told.outcome.message);
        EXPECT_EQ(fs::path(zvcore::UTF16to8(told.outcome.outputPath)).parent_path(), out);
    }
    EXPECT_EQ(manager.GetValidatedDocumentStatus(late), BatchProcessManager::kDocStatus_Done);
    // With the pass over the same call succeeds, and the manager's settings now show the new
    // folder.
    EXPECT_TRUE(manager.UpdateSettings());
    EXPECT_EQ(manager.GetBatchSaveSettings().GetLocation(), zvcore::UTF8to16(elsewhere.string()));
}

} // namespace
