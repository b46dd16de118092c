/*
 * Runs the host's batch lines: each one is split into words, offered to the loudness verbs first
 * and otherwise run as a "run" line. For a run line the favorite, the save folder and the file
 * list are checked before a file is opened; then a runner keeps a window of documents open and
 * feeds them to the program's batch manager. The manager's signals only note what happened. The
 * runner's loop on the calling thread does the closing, recording and refilling, until each listed
 * file has its record and the manager is idle. Settings the run changes are put back at its end.
 */
#include "BatchRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <boost/signals2/connection.hpp>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Batch/Processing/BatchProcessManager.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Batch/Favorites/Favorite.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "BatchList.h"
#include "BatchSaveWords.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "Recovery/CrashRecoveryManager.h"
#include "EditSupport.h"
#include "LoudnessBatch.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hvhost {

const char* const kBatchRunUsage =
    "run FAVORITE list=FILE [shard=I/N] [favorites=FILE] SAVE-WORDS (out=DIR or same-folder=1 among them)";

namespace {

using app::BatchProcessManager;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;

/// The words of a run line.
struct RunLine {
    std::string favorite;
    std::string list;
    // Empty means the favorite is looked up among the program's own favorites.
    std::string favoritesFile;
    // Index 0 of count 1 takes the whole list, since k mod 1 is 0 for every line.
    uint32_t shardIndex = 0;
    uint32_t shardCount = 1;
    app::BatchSaveSettings settings;
};

[[noreturn]] void Usage(const std::string& why)
{
    throw UsageError("--batch " + std::string(kBatchRunUsage) + ": " + why);
}

RunLine ParseRunLine(const Words& words)
{
    RunLine line;
    // words[0] is the verb. A second word with '=' means the name was left out, as in "run
    // list=l.txt out=d"; it also means a favorite with '=' in its name cannot be named here.
    if (words.size() < 2 || words[1].find('=') != std::string::npos)
        Usage("the favorite's name is missing");
    line.favorite = words[1];
    Words save;
    bool destination = false, hasList = false;
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.rfind("list=", 0) == 0) {
            line.list = word.substr(5);
            // With list= given twice the last one counts, and an empty last one counts as missing.
            hasList = !line.list.empty();
        } else if (word.rfind("shard=", 0) == 0) {
            if (!ParseShard(word.substr(6), line.shardIndex, line.shardCount))
                Usage("shard=I/N takes N from 1 and I from 0 to N-1, not \"" + word.substr(6) + "\"");
        } else if (word.rfind("favorites=", 0) == 0) {
            line.favoritesFile = word.substr(10);
            if (line.favoritesFile.empty())
                Usage("favorites= needs a file");
        } else {
            // A destination must be named on the line itself, so files never go to a folder merely
            // left over in the program's settings. The word is still passed on, as
            // ParseBatchSaveWords has to act on it.
            if (word.rfind("out=", 0) == 0 || word == "same-folder=1")
                destination = true;
            save.push_back(word);
        }
    }
    if (!hasList)
        Usage("list=FILE is missing");
    if (!destination)
        Usage("out=DIR or same-folder=1 is missing");
    // A copy is filled here; the program's shared settings stay untouched until Run puts this copy
    // in their place.
    line.settings = app::BatchSaveSettings::GetSettingsForBatchExport();
    bool dry = false;
    std::string why;
    if (!ParseBatchSaveWords(save, 0, line.settings, dry, why))
        Usage(why + "; the save words are " + kBatchSaveWords);
    if (dry)
        Usage("dry=1 is for batch-save");
    return line;
}

constexpr const char* kRescanPeaks = "RescanPeaksWhenUndoStackChanges";
// Stands in for "no value" when the flag is read, so that a flag nobody set can be told from one
// set to some text and be removed again afterwards.
constexpr const char* kUnset = "\x01unset";

/// One batch run over the files of a list: opens them as the window allows, hands each to the
/// manager's pass, and tells each file's end as a record.
class BatchRunner {
public:
    // The window is twice the thread count, with at least one thread assumed: 8 threads give 16
    // open files, a reported 0 gives 2. pending_ is filled from the member files_, because the
    // parameter has been moved from by then.
    BatchRunner(std::vector<ListedFile> files, zvcore::UTF16OutputStream& out)
        : files_(std::move(files)), pending_(files_.begin(), files_.end()), out_(out),
          window_(2 * std::max(1u, hbe::AsyncQueueManager::GetCurrentThreadCount()))
    {
    }

    /// Runs every file to its end; the number of files that failed.
    size_t Run(const boost::intrusive_ptr<app::Favorite>& favorite, const app::BatchSaveSettings& settings)
    {
        BatchProcessManager& manager = BatchProcessManager::Get();
        app::BatchSaveSettings& shared = app::BatchSaveSettings::GetSettingsForBatchExport();
        // `shared` refers to the program's own settings object, so a copy has to be taken before
        // the run's settings overwrite it. UpdateSettings follows both this change and the
        // restoring one at the end.
        const app::BatchSaveSettings kept = shared;
        shared = settings;
        // Each file is closed once saved, so the run holds at most the window's files.
        shared.SetDoneActionSettings(false, true);
        manager.SetFavoriteToExecute(favorite);
        manager.SetExportWhenDone(true);
        manager.UpdateSettings();
        const NoDisplayPeakScans noScans;
        const NoCrashRecoveryCopies noCopies;
        // The flag latches: once a pass has ended it stays set until the loop clears it, even if
        // the manager is busy again by then. Both connections are scoped because their handlers
        // capture `this`; they are cut when Run returns.
        const boost::signals2::scoped_connection ended = manager.GetBusyChangedSignal().connect(
            [this](bool busy, double) { passEnded_ = passEnded_ || !busy; });
        const boost::signals2::scoped_connection finished = manager.GetDocumentFinishedSignal().connect(
            [this](const WavePtr& document, const BatchProcessManager::DocumentOutcome& outcome) {
                OnFinished(document, outcome);
            });

        zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
        // The first sweep finds nothing to end; it fills the window and starts the first pass.
        // With an empty list it does neither, and Run returns 0 once the manager is idle.
        Sweep();
        // New documents a chain made keep the pass going after the listed files have ended.
        while (finished_ < files_.size() || manager.GetIsBusy()) {
            // A job may take as long as it takes; the bound only keeps each wait short.
            queue.RunUntil([this] { return passEnded_ || SomeoneToSweep(); }, std::chrono::seconds(1));
            if (passEnded_) {
                // What the pass's last handlers set going ends before its leftovers are judged.
                Settle();
                // Cleared only after settling, so an end signalled meanwhile counts as part of
                // this one. FailLeftovers asks the manager again, in case a new pass has begun.
                passEnded_ = false;
                FailLeftovers();
            }
            // Follows FailLeftovers, so files just marked as failed are recorded and their places
            // refilled in the same turn.
            Sweep();
            TellProgress();
        }
        progress_.End();
        manager.SetFavoriteToExecute(nullptr);
        manager.SetExportWhenDone(false);
        shared = kept;
        manager.UpdateSettings();
        return failed_;
    }

private:
    struct OpenFile {
        ListedFile file;
        WavePtr document;
        std::string output;
        /// Why it failed; for a done file, the note its record carries.
        std::string failure;
        int64_t clipped = 0; // samples the file's export clipped
        /// The manager told the file's end.
        bool ended = false;
        bool failed = false;
    };

    // The wait's condition. Alerts are looked at as well as the flags, because a document can
    // raise one without the manager having told its end.
    bool SomeoneToSweep() const
    {
        if (!made_.empty())
            return true;
        for (const auto& [document, open] : open_)
            if (open.ended || open.failed || open.document->GetAlertType() != app::Document::kAlertType_None)
                return true;
        return false;
    }

    /// Ends what has ended, fills the window again and starts a pass when none runs.
    void Sweep()
    {
        BatchProcessManager& manager = BatchProcessManager::Get();
        for (auto it = open_.begin(); it != open_.end();) {
            OpenFile& open = it->second;
            const app::Document::AlertType alert = open.document->GetAlertType();
            // An error fails the file even if the manager has already told it as done; the alert's
            // text then replaces any note. The test of open.failed keeps the first reason found.
            if (alert == app::Document::kAlertType_Error && !open.failed) {
                open.failed = true;
                open.failure = zvcore::UTF16to8(open.document->GetAlertMessage());
            } else if (alert != app::Document::kAlertType_None && !open.failed) {
                // A warning (a file read with a problem, processing ended with warnings) is told
                // and the file goes on.
                Warn("\"" + open.file.path + "\": " + zvcore::UTF16to8(open.document->GetAlertMessage()));
                // Without clearing, SomeoneToSweep would stay true and the same warning would be
                // told at each sweep.
                open.document->ClearAlert(false);
            }
            if (!open.ended && !open.failed) {
                ++it;
                continue;
            }
            // A failed file leaves the list and is closed; a done one the manager closed already.
            if (manager.GetValidatedDocumentStatus(open.document) != BatchProcessManager::kDocStatus_NotInList)
                manager.RemoveDocument(open.document);
            if (open.document->GetAlertType() != app::Document::kAlertType_None)
                open.document->ClearAlert(false);
            app::DocumentManager& documents = app::DocumentManager::Get();
            // The manager closes a saved document itself, so the document may already have left
            // the document manager's list. `open.document` still holds a reference, which keeps
            // the pointer usable here.
            if (std::find(documents.DocumentBegin(), documents.DocumentEnd(), open.document) != documents.DocumentEnd())
                documents.RemoveDocument(open.document);
            if (!open.failed && open.clipped > 0)
                Warn(std::to_string(open.clipped) + " samples clipped in " + open.output);
            // Comes before the erase because `open` refers into the map. It also frees the file's
            // path, so a second listing of the same file can be opened by the refill below.
            Record(open.file, !open.failed, open.output, open.failure);
            it = open_.erase(it);
        }
        // A new document a chain made is closed once told (one that was saved is closed already).
        for (const WavePtr& made : made_) {
            if (manager.GetValidatedDocumentStatus(made) != BatchProcessManager::kDocStatus_NotInList)
                manager.RemoveDocument(made);
            if (made->GetAlertType() != app::Document::kAlertType_None)
                made->ClearAlert(false);
            app::DocumentManager& documents = app::DocumentManager::Get();
            if (std::find(documents.DocumentBegin(), documents.DocumentEnd(), made) != documents.DocumentEnd())
                documents.RemoveDocument(made);
        }
        made_.clear();
        // OpenNext also returns true for a file that could not be opened. Such a file has its
        // record already and takes no place in the window, so the loop simply goes on to the next.
        while (open_.size() < window_ && OpenNext()) {
        }
        // Files opened while a pass runs join it; after its end a new pass takes them.
        if (!open_.empty() && !manager.GetIsBusy())
            manager.StartBatchProcess();
    }

    /// The files of a pass that ended without them: nothing more will happen to them.
    void FailLeftovers()
    {
        BatchProcessManager& manager = BatchProcessManager::Get();
        if (manager.GetIsBusy())
            return;
        for (auto& [document, open] : open_)
            if (!open.ended && !open.failed) {
                open.failed = true;
                open.failure = "the pass ended without the file";
            }
    }

    /// Opens the next file that is not open already (a file listed twice waits for its first
    /// turn to end) and hands it to the manager. False when no file can be opened now.
    bool OpenNext()
    {
        // Walks past files whose path is open rather than stopping at them. For the list a, a, b
        // with a window of 2, the first a and then b are opened; the second a stays at the front
        // and is taken once the first has its record.
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            // A copy, since erasing the entry below would leave a reference dangling.
            const ListedFile file = *it;
            const std::string full = zvcore::UTF16to8(zvcore::filesupport::File(zvcore::UTF8to16(file.path)).FullPath());
            if (openPaths_.count(full))
                continue;
            pending_.erase(it);
            Open(file, full);
            return true;
        }
        return false;
    }

    // Each way out either records the file at once or leaves it in open_ for Sweep to record
    // later. Run relies on this: it waits until every listed file has been recorded exactly once.
    void Open(const ListedFile& file, const std::string& full)
    {
        app::DocumentManager& documents = app::DocumentManager::Get();
        const boost::intrusive_ptr<app::AssetSpecifier> specifier(new app::AssetSpecifier(zvcore::UTF8to16(full)));
        app::DocumentManager::FileErrors errors;
        app::DocumentManager::DocumentList opened;
        std::error_code missing;
        if (!std::filesystem::is_regular_file(full, missing)) {
            Record(file, false, "", "the file does not exist or is not a regular file");
            return;
        }
        documents.OpenFiles({specifier}, true, errors, app::AssetCreationParams(), &opened);
        // Null when nothing was opened and also when the document is not a wave document; in that
        // second case what was opened is removed again below.
        const WavePtr document = boost::dynamic_pointer_cast<app::WaveDocument>(documents.FindDocument(specifier));
        std::string why;
        for (const auto& [where, error] : errors)
            if (error.HasError() && why.empty())
                why = zvcore::UTF16to8(error.GetErrorText());
        if (!document) {
            for (const auto& made : opened)
                documents.RemoveDocument(made);
            Record(file, false, "", why.empty() ? "nothing could be made of the file" : why);
            return;
        }
        // Two different paths can lead to one document, which the path check in OpenNext does not
        // see. The document belongs to the earlier line's entry, so it is left open and only this
        // line fails.
        if (open_.count(document.get())) {
            Record(file, false, "", "the same file as line " + std::to_string(open_[document.get()].file.line) +
                                        ", which is open now");
            return;
        }
        static const zvcore::debug::TraceChannel trace("hvhost.batch", 1);
        if (trace.Enabled())
            trace("batch window=" + std::to_string(window_) + " open=" +
                  std::to_string(std::distance(documents.DocumentBegin(), documents.DocumentEnd())));
        OpenFile& open = open_[document.get()];
        // The origin's document lives while a new document its chain made does.
        linesOf_[document.get()] = file;
        open.file = file;
        open.document = document;
        openPaths_.insert(full);
        BatchProcessManager& manager = BatchProcessManager::Get();
        manager.AddDocument(document);
        if (manager.GetValidatedDocumentStatus(document) == BatchProcessManager::kDocStatus_NotInList) {
            // Not recorded here: SomeoneToSweep sees the flag, and the next Sweep removes the
            // document and writes the record.
            open.failed = true;
            open.failure = "the batch does not take the file (no audio)";
        }
    }

    /// The manager told a file's end: done with the file it wrote, or failed and why.
    void OnFinished(const WavePtr& document, const BatchProcessManager::DocumentOutcome& outcome)
    {
        // The origin is looked up in linesOf_ and not in open_, because its own record may already
        // be written and its entry erased when the new document ends.
        if (const auto from = outcome.madeFrom ? linesOf_.find(outcome.madeFrom.get()) : linesOf_.end();
            from != linesOf_.end()) {
            // A file of the batch too: told on its own record under its origin's line.
            const std::string output = outcome.done ? zvcore::UTF16to8(outcome.outputPath) : std::string();
            // Only failed_ moves. finished_ counts listed files alone, since Run compares it with
            // files_.size().
            if (!outcome.done)
                ++failed_;
            out_ << zvcore::UTF8to16(BatchRecord(from->second.line, outcome.done, from->second.path, output,
                                                 outcome.done ? "a new file the favorite made" +
                                                                    (outcome.message.empty()
                                                                         ? std::string()
                                                                         : "; " + zvcore::UTF16to8(outcome.message))
                                                              : zvcore::UTF16to8(outcome.message)));
            out_.Flush();
            // Closing waits for the next Sweep, so no document is removed from inside the
            // manager's signal.
            made_.push_back(document);
            return;
        }
        const auto found = open_.find(document.get());
        // Documents that are not the run's own, and a second telling of the same end, are passed
        // over.
        if (found == open_.end() || found->second.ended)
            return;
        OpenFile& open = found->second;
        open.ended = true;
        // A failure found earlier, such as an error alert, is not undone by a later "done", and
        // its text is kept by the test for an empty reason below.
        open.failed = open.failed || !outcome.done;
        open.output = outcome.done ? zvcore::UTF16to8(outcome.outputPath) : std::string();
        open.clipped = outcome.done ? outcome.clippedSamples : 0;
        if (!outcome.done && open.failure.empty())
            open.failure = outcome.message.empty() ? "the file could not be processed" : zvcore::UTF16to8(outcome.message);
        // A done file's note: why its file has another name than the one asked for.
        if (outcome.done && !open.failed)
            open.failure = zvcore::UTF16to8(outcome.message);
    }

    // Closes the account of one listed file: frees its path for a later listing, counts it and
    // writes its line. The flush lets a reader of the output follow the run file by file.
    void Record(const ListedFile& file, bool done, const std::string& output, const std::string& message)
    {
        openPaths_.erase(zvcore::UTF16to8(zvcore::filesupport::File(zvcore::UTF8to16(file.path)).FullPath()));
        ++finished_;
        if (!done)
            ++failed_;
        out_ << zvcore::UTF8to16(BatchRecord(file.line, done, file.path, output, message));
        out_.Flush();
    }

    void TellProgress() { progress_.Tell(finished_); }

    // Must stay declared before pending_ and progress_, which are both initialized from it;
    // members are initialized in the order of their declaration.
    const std::vector<ListedFile> files_;
    std::deque<ListedFile> pending_;
    zvcore::UTF16OutputStream& out_;
    const size_t window_;
    // Keyed by the bare pointer the signals are matched by; each entry holds a counted pointer to
    // the same document, so a key stays valid as long as its entry.
    std::map<app::WaveDocument*, OpenFile> open_;
    std::vector<WavePtr> made_;
    // Entries outlive those of open_ and are not erased. If a later document gets the same
    // address, Open overwrites the entry with the new file.
    std::map<app::WaveDocument*, ListedFile> linesOf_;
    std::set<std::string> openPaths_;
    size_t finished_ = 0;
    size_t failed_ = 0;
    ItemProgress progress_{files_.size()};
    bool passEnded_ = false;
};

bool RunLineOf(const Words& words, zvcore::UTF16OutputStream& out)
{
    const RunLine line = ParseRunLine(words);
    const auto fail = [&](const std::string& why) {
        // The records written so far go out before the error text, so the two streams keep their
        // order when they share a console.
        out.Flush();
        ErrorOutput() << "--batch run " << zvcore::UTF8to16(line.favorite) << ": " << zvcore::UTF8to16(why)
                      << zvcore::endl;
        ErrorOutput().Flush();
        return false;
    };
    const zvcore::UTF16String name = zvcore::UTF8to16(line.favorite);
    std::string missing;
    const boost::intrusive_ptr<app::Favorite> favorite =
        line.favoritesFile.empty()
            ? app::FavoriteManager::Get().FindFavorite(name)
            : app::FavoriteManager::Get().LoadFavoriteFromFile(
                  zvcore::filesupport::File(zvcore::UTF8to16(std::filesystem::absolute(line.favoritesFile).string())),
                  name, &missing);
    if (!favorite)
        return fail(line.favoritesFile.empty() ? std::string("no favorite of that name")
                                               : "no favorite of that name from \"" + line.favoritesFile + "\": " + missing);
    // The folder is looked at only when files go there; a run saving beside its sources skips the
    // test.
    if (!line.settings.GetUseSameFolderAsSourceFile()) {
        std::error_code error;
        if (!std::filesystem::is_directory(zvcore::UTF16to8(line.settings.GetLocation()), error))
            return fail("the folder \"" + zvcore::UTF16to8(line.settings.GetLocation()) + "\" does not exist");
    }
    std::vector<ListedFile> files;
    std::string why;
    if (!ReadBatchListFile(line.list, files, why))
        return fail(why);
    std::vector<ListedFile> shard = TakeShard(files, line.shardIndex, line.shardCount);
    // Taken now because the shard is moved into the runner on the next line. A shard that gets no
    // files has count 0, fails nothing and returns true.
    const size_t count = shard.size();
    BatchRunner runner(std::move(shard), out);
    const size_t failed = runner.Run(favorite, line.settings);
    if (failed > 0)
        return fail(std::to_string(failed) + " of " + std::to_string(count) + " files failed");
    return true;
}

} // namespace

// The old value is read before it is changed, so nested guards work: an inner one reads "false"
// and puts "false" back, and the outer one restores the first value.
NoDisplayPeakScans::NoDisplayPeakScans(bool keepChosen)
    : kept_(zvcore::debug::DebugDatabase::Instance().GetValue(kRescanPeaks, kUnset))
{
    if (!keepChosen || kept_ == kUnset)
        zvcore::debug::DebugDatabase::Instance().SetValue(kRescanPeaks, "false");
}

NoDisplayPeakScans::~NoDisplayPeakScans()
{
    // A flag that had no value is removed rather than set, so the marker text never ends up in the
    // database.
    if (kept_ == kUnset)
        zvcore::debug::DebugDatabase::Instance().RemoveValue(kRescanPeaks);
    else
        zvcore::debug::DebugDatabase::Instance().SetValue(kRescanPeaks, kept_);
}

// The folder in use is read in the initializer, before the body replaces it with an empty one; the
// destructor hands it back.
NoCrashRecoveryCopies::NoCrashRecoveryCopies() : kept_(app::CrashRecoveryManager::GetInstance().GetRecoveryFolder())
{
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
}

NoCrashRecoveryCopies::~NoCrashRecoveryCopies() { app::CrashRecoveryManager::GetInstance().Initialize(kept_); }

// Each line is parsed only when its turn comes, so a UsageError in the third line is thrown after
// the first two have run and written their records.
bool RunBatchLines(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out)
{
    bool allRan = true;
    for (const std::string& text : lines) {
        Words words;
        if (std::string why; !SplitLine(text, words, why))
            throw UsageError("--batch \"" + text + "\": " + why);
        // An empty optional means the line is not a loudness verb and is tried as "run"; a held
        // false means it was one and did not all succeed.
        if (const std::optional<bool> ran = RunLoudnessBatchLine(words, out)) {
            allRan = allRan && *ran;
        } else if (words.empty() || words[0] != "run") {
            throw UsageError("--batch: unknown verb \"" + (words.empty() ? std::string() : words[0]) + "\"; the verbs are " +
                             kBatchRunUsage + "; " + kLoudnessBatchUsage);
        } else if (!RunLineOf(words, out)) {
            allRan = false;
        }
        // What one line set going ends before the next line starts, whether or not the line
        // succeeded.
        Settle();
    }
    return allRan;
}

} // namespace hvhost
