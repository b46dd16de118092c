/*
 * Matches or measures the loudness of a list of files and prints one record per file.
 * RunLoudnessBatchLine checks the words first, then reads the list, takes its shard, reads the
 * target file if one is named and hands over to LoudnessRunner. The runner drives the shared
 * MatchVolumeManager: matching goes window by window, measuring through a window that is refilled
 * as files end. Both open a file, add it to the manager, wait on the main thread's queue, tell the
 * result, then remove and close it. The shared batch-export settings are replaced for a matching
 * run and put back at its end.
 */
#include "LoudnessBatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include <boost/signals2/connection.hpp>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Batch/Loudness/MatchVolumeManager.h"
#include "Batch/Loudness/MatchVolumeUtils.h"
#include "BatchList.h"
#include "BatchRun.h"
#include "BatchSaveWords.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hvhost {

const char* const kLoudnessBatchUsage =
    "match-loudness list=FILE type=NAME (target=V | target-file=PATH) [tolerance=T] [ceiling=DB] [limiter=0|1] "
    "[lookahead=MS] [release=MS] [shard=I/N] SAVE-WORDS; analyze-loudness list=FILE [type=NAME] [shard=I/N] "
    "(NAME: itu, rms, peak, true-peak, average, perceived, atsc, ebu)";

namespace {

namespace mv = app::MatchVolumeUtils;
using app::MatchVolumeManager;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;

// The words type= accepts, compared exactly, so "ITU" is unknown. A new type needs its row here
// and its name in the usage text above.
const struct {
    const char* name;
    mv::MatchType type;
} kTypeNames[] = {
    {"itu", mv::kMatchType_ITU1770},          {"rms", mv::kMatchType_TotalRMS},
    {"peak", mv::kMatchType_PeakAmplitude},   {"true-peak", mv::kMatchType_TruePeakAmplitude},
    {"average", mv::kMatchType_AverageVolume}, {"perceived", mv::kMatchType_PerceivedVolume},
    {"atsc", mv::kMatchType_ATSC_A85},        {"ebu", mv::kMatchType_EBU_R128},
};

// Throws and never returns, so callers need no return after it. It is for a line that is worded
// wrongly; Fail is for a well-formed line that cannot be carried out.
[[noreturn]] void Usage(const std::string& verb, const std::string& why)
{
    throw UsageError("--batch " + verb + ": " + why + "; the loudness verbs are " + kLoudnessBatchUsage);
}

std::string Number(double value, const char* format = "%.2f")
{
    // snprintf cuts a longer text to fit the buffer and still ends it with a null. With the
    // default format -23 becomes "-23.00".
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

/// A line's words: the options by key and the save words kept apart.
struct LoudnessLine {
    // The verb decides between the two ways of running; it is compared again in the runner.
    std::string verb;
    std::map<std::string, std::string> options;
    // Words that are not options of this verb, in the order given, for ParseBatchSaveWords to
    // judge.
    Words save;
    // Only the files of this run's shard, not the whole list.
    std::vector<ListedFile> files;
    mv::MatchType type = mv::kMatchType_ITU1770;
    mv::Parameters parameters;
    app::BatchSaveSettings settings;
};

// Returns false so that a caller can print and leave in one statement.
bool Fail(const std::string& verb, const std::string& why)
{
    ErrorOutput() << "--batch " << zvcore::UTF8to16(verb) << ": " << zvcore::UTF8to16(why) << zvcore::endl;
    ErrorOutput().Flush();
    return false;
}

/// Sets one of the type's values from its option; false, said, for a value outside the type's range.
bool SetValue(LoudnessLine& line, const char* key, mv::Parameter parameter)
{
    const auto found = line.options.find(key);
    // An option that was not given leaves the parameter as it stands and counts as success.
    if (found == line.options.end())
        return true;
    double value = 0.0;
    // Text that is no number is a usage error and throws, while a number out of range goes through
    // Fail and returns false.
    if (!ParseNumber(found->second, value))
        Usage(line.verb, std::string(key) + "= takes a number");
    if (line.parameters.SetDoubleParameter(parameter, value))
        return true;
    // The range is looked up only to word the message. A range of -60 to 0 reads "-60.00 to 0.00";
    // where both ends are equal, the one value is printed alone.
    double minimum = 0.0, maximum = 0.0;
    mv::GetParameterRange(line.type, parameter, minimum, maximum);
    return Fail(line.verb, std::string(key) + " " + found->second + " is outside the type's range " + Number(minimum) +
                               (minimum == maximum ? "" : " to " + Number(maximum)));
}

WavePtr OpenFile(const std::string& path, std::string& why)
{
    const std::string full = zvcore::UTF16to8(zvcore::filesupport::File(zvcore::UTF8to16(path)).FullPath());
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined gives false
    // and takes the same exit as a missing file.
    if (!std::filesystem::is_regular_file(full, error)) {
        why = "the file does not exist or is not a regular file";
        return nullptr;
    }
    app::DocumentManager& documents = app::DocumentManager::Get();
    const boost::intrusive_ptr<app::AssetSpecifier> specifier(new app::AssetSpecifier(zvcore::UTF8to16(full)));
    app::DocumentManager::FileErrors errors;
    app::DocumentManager::DocumentList opened;
    documents.OpenFiles({specifier}, true, errors, app::AssetCreationParams(), &opened);
    // The cast gives null for a document that is not a waveform as well as for none at all, and
    // both count as not opened.
    const WavePtr document = boost::dynamic_pointer_cast<app::WaveDocument>(documents.FindDocument(specifier));
    // The first error text is kept. It can be filled in even when a document is returned, so
    // callers must go by the pointer and not by `why`.
    for (const auto& [where, problem] : errors)
        if (problem.HasError() && why.empty())
            why = zvcore::UTF16to8(problem.GetErrorText());
    if (!document) {
        // Whatever else was made of the file is removed again, since the caller gets no pointer
        // with which to close it.
        for (const auto& made : opened)
            documents.RemoveDocument(made);
        if (why.empty())
            why = "nothing could be made of the file";
    }
    return document;
}

void Close(const WavePtr& document)
{
    if (document->GetAlertType() != app::Document::kAlertType_None)
        document->ClearAlert(false);
    app::DocumentManager& documents = app::DocumentManager::Get();
    // The document may no longer be in the manager's list, so it is removed only when it is still
    // found there.
    if (std::find(documents.DocumentBegin(), documents.DocumentEnd(), document) != documents.DocumentEnd())
        documents.RemoveDocument(document);
}

/// The six readings of a record.
std::string Readings(const MatchVolumeManager& manager, const WavePtr& document)
{
    // Pairs each printed name with the manager's getter for it, as a member pointer, so one loop
    // can call them all. The order of the rows is the order in the record.
    const struct {
        const char* name;
        bool (MatchVolumeManager::*get)(const WavePtr&, float&) const;
    } kReadings[] = {
        {"itu", &MatchVolumeManager::GetITUAverageVolumeForDocument},
        {"rms", &MatchVolumeManager::GetAverageTotalRMSForDocument},
        {"average", &MatchVolumeManager::GetAverageVolumeForDocument},
        {"perceived", &MatchVolumeManager::GetAveragePerceivedVolumeForDocument},
        {"peak", &MatchVolumeManager::GetPeakAmplituedForDocument},
        {"true-peak", &MatchVolumeManager::GetTruePeakAmplituedForDocument},
    };
    std::string text;
    for (const auto& reading : kReadings) {
        // A getter that returns false prints "none" in place of the value, so a record always
        // carries all the names, as in "itu=-23.00 rms=none".
        float value = 0.0f;
        text += std::string(text.empty() ? "" : " ") + reading.name + "=" +
                ((manager.*reading.get)(document, value) ? Number(value) : std::string("none"));
    }
    return text;
}

/// Runs the files: opened, listed, matched or measured, told, closed.
class LoudnessRunner {
public:
    LoudnessRunner(const LoudnessLine& line, zvcore::UTF16OutputStream& out) : line_(line), out_(out) {}

    // Returns the number of failed files; missed targets are counted apart and read through Missed
    // afterwards. `target` is null unless the line named a target file, and SetTargetReading must
    // have been called before when it is not.
    size_t Run(const WavePtr& target)
    {
        MatchVolumeManager& manager = MatchVolumeManager::Get();
        const bool analyze = line_.verb == "analyze-loudness";
        // This is a reference to the settings the whole program shares, so a copy is kept to put
        // back on both ways out below.
        app::BatchSaveSettings& shared = app::BatchSaveSettings::GetSettingsForBatchExport();
        const app::BatchSaveSettings kept = shared;
        manager.SetMatchVolumeType(line_.type);
        if (!analyze) {
            shared = line_.settings;
            shared.SetDoneActionSettings(false, false);
            const mv::Parameters& p = line_.parameters;
            // With a target file, its reading takes the place of the number from target=.
            manager.SetTargetVolume(target ? targetReading_ : p.GetDoubleParameter(mv::kParameter_TargetValue));
            manager.SetVolumeTolerance(p.GetDoubleParameter(mv::kParameter_Tolerance));
            manager.SetCeiling(p.GetDoubleParameter(mv::kParameter_MaximumAmplitude));
            manager.SetLimiterParams(p.GetBoolParameter(mv::kParameter_UseLimiting),
                                     p.GetDoubleParameter(mv::kParameter_LookAheadTime),
                                     p.GetDoubleParameter(mv::kParameter_ReleaseTime));
            manager.SetExportWhenDone(true);
        }
        manager.UpdateSettings();
        // These two objects last until Run returns, so they cover the measuring branch as well as
        // every window of the matching.
        const NoDisplayPeakScans noScans;
        const NoCrashRecoveryCopies noCopies;
        bool ended = false;
        // The flag latches: once the manager has reported that it is not busy, a later busy report
        // does not clear it. Only the reset before each start does.
        const boost::signals2::scoped_connection busy =
            manager.GetBusyChangedSignal().connect([&ended](bool running, double) { ended = ended || !running; });
        // The clipping a correction would cause is known between the first reading and the
        // correction.
        const boost::signals2::scoped_connection readings =
            manager.GetAmplitudeStatisticsChangedSignal().connect([this, &manager](WavePtr document) {
                float percent = 0.0f;
                // The first value caught for a document is kept and later signals for it are
                // ignored, so a reading taken after the correction cannot replace it.
                if (!clipped_.count(document.get()) && manager.GetPercentClippedForDocument(document, percent))
                    clipped_[document.get()] = percent;
            });
        // Twice the thread count and at least 2: 8 threads give a window of 16, and a count of 0
        // is raised to 1 and gives 2. It limits how many listed files are open at once.
        const size_t window = 2 * std::max(1u, hbe::AsyncQueueManager::GetCurrentThreadCount());
        zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
        // Measuring needs none of the windows below, so it restores the shared settings and leaves
        // here.
        if (analyze) {
            Measure(manager, window);
            progress_.End();
            shared = kept;
            manager.UpdateSettings();
            return failed_;
        }
        // With a window of 16, 40 files run as 0 to 15, 16 to 31 and 32 to 39; the inner bound
        // cuts the last window short.
        for (size_t first = 0; first < line_.files.size(); first += window) {
            std::vector<std::pair<ListedFile, WavePtr>> open;
            for (size_t i = first; i < std::min(first + window, line_.files.size()); ++i) {
                std::string why;
                // A file that cannot be opened gets its failed record at once and stays out of the
                // window; the others go on.
                if (const WavePtr document = OpenFile(line_.files[i].path, why))
                    open.emplace_back(line_.files[i], document);
                else
                    Record(line_.files[i], false, "", why);
            }
            MatchVolumeManager::WaveDocumentList documents;
            for (const auto& [file, document] : open)
                documents.push_back(document);
            manager.AddDocuments(documents);
            // The target's reading, taken once before any file was corrected, is every window's
            // target; where the target file is among the files, it is the target file, which is
            // not corrected against itself.
            if (target && std::find(documents.begin(), documents.end(), target) != documents.end())
                manager.SetTargetFileToMatch(target);
            else if (target)
                manager.SetTargetVolume(targetReading_);
            // When no file of the window opened, nothing is started, because the wait below would
            // have no end to wait for.
            if (!documents.empty()) {
                // Must come before the start: the flag is still true from the window before, and
                // the wait would end at once.
                ended = false;
                manager.StartMatchVolume();
                // The one-second bound only slices the wait. The loop has no limit of its own, so
                // a long correction is not cut off.
                while (!queue.RunUntil([&ended] { return ended; }, std::chrono::seconds(1))) {
                }
                Settle();
            }
            for (const auto& [file, document] : open) {
                // Told before it is removed, because the record is built from the manager's entry
                // for the document.
                Tell(manager, file, document, false);
                manager.RemoveDocument(document);
                // The target file stays open to the end: the line closes it.
                if (document != target)
                    Close(document);
            }
            // The keys are plain addresses, and a document opened in the next window could get the
            // address of one closed here and inherit its value.
            clipped_.clear();
            Settle();
            TellProgress();
        }
        progress_.End();
        // Export and analyse-only mode are switched off in the manager, which outlives this run,
        // before the shared settings go back.
        manager.SetExportWhenDone(false);
        manager.SetAnalyzeDocumentsMode(false);
        shared = kept;
        manager.UpdateSettings();
        return failed_;
    }

private:
    /// Measures the files through a window kept full: a file is opened and joins the measuring
    /// as soon as another ends, so the back end's threads never wait for a group's slowest file.
    void Measure(MatchVolumeManager& manager, size_t window)
    {
        zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
        std::vector<std::pair<ListedFile, WavePtr>> open;
        // Measured, or given up on, once it is neither being read nor waiting to be.
        const auto ended = [&manager](const WavePtr& document) {
            // Any status but these two counts as ended, errors included, so a file that failed to
            // read cannot hold its place in the window.
            const auto status = manager.GetValidatedDocumentStatus(document);
            return status != MatchVolumeManager::kDocStatus_Analyzing &&
                   status != MatchVolumeManager::kDocStatus_WaitingForDocument;
        };
        const auto anyEnded = [&] {
            // False for an empty list, which is why the wait below also asks that something is
            // open.
            return std::any_of(open.begin(), open.end(), [&](const auto& entry) { return ended(entry.second); });
        };
        manager.SetAnalyzeDocumentsMode(false);
        manager.SetAnalyzeDocumentsMode(true);
        size_t next = 0;
        // Runs until no file is left to open and none is still open. With a window of 4 and 6
        // files, the fifth is opened as soon as one of the first four has ended.
        while (next < line_.files.size() || !open.empty()) {
            // The step forward is taken only for an entry that stays; erase already returns the
            // one after.
            for (auto entry = open.begin(); entry != open.end();) {
                if (!ended(entry->second)) {
                    ++entry;
                    continue;
                }
                Tell(manager, entry->first, entry->second, true);
                manager.RemoveDocument(entry->second);
                Close(entry->second);
                entry = open.erase(entry);
                TellProgress();
            }
            MatchVolumeManager::WaveDocumentList added;
            // A file that fails to open takes no place, so the loop goes straight on to the next
            // one until the window is full or the list is used up.
            while (open.size() < window && next < line_.files.size()) {
                const ListedFile& file = line_.files[next++];
                std::string why;
                if (const WavePtr document = OpenFile(file.path, why)) {
                    open.emplace_back(file, document);
                    added.push_back(document);
                } else {
                    Record(file, false, "", why);
                    TellProgress();
                }
            }
            // In analyse-only mode a document added is measured at once.
            manager.AddDocuments(added);
            // Skipped when every file of this round failed to open. Otherwise it returns as soon
            // as one open document has ended, and the outer loop tells it and refills.
            while (!open.empty() && !queue.RunUntil(anyEnded, std::chrono::seconds(1))) {
            }
        }
        Settle();
        manager.SetAnalyzeDocumentsMode(false);
    }

    // Turns the state of one document into its record, and must be called while the manager still
    // lists it. Measuring yields readings or a failure; matching yields the values before and
    // after with the outcome.
    void Tell(MatchVolumeManager& manager, const ListedFile& file, const WavePtr& document, bool analyze)
    {
        const auto status = manager.GetValidatedDocumentStatus(document);
        const auto record = std::find_if(manager.DocumentBegin(), manager.DocumentEnd(),
                                         [&](const auto& entry) { return entry.first == document; });
        // Only an alert of the error type is quoted; for any other the text stays empty and the
        // messages below fall back to their own words.
        const std::string alert = document->GetAlertType() == app::Document::kAlertType_Error
                                      ? zvcore::UTF16to8(document->GetAlertMessage())
                                      : std::string();
        if (analyze) {
            // Both statuses mean that readings exist. Without them the record fails with the
            // alert's text, or "not measured" when there is none.
            const bool measured = status == MatchVolumeManager::kDocStatus_Analyzed ||
                                  status == MatchVolumeManager::kDocStatus_Done;
            Record(file, measured, "", measured ? Readings(manager, document) : alert.empty() ? "not measured" : alert);
            return;
        }
        if (status != MatchVolumeManager::kDocStatus_Done || record == manager.DocumentEnd()) {
            const std::string stage = zvcore::UTF16to8(manager.GetDocumentStatusString(document));
            // The alert's text comes first. Without one, the message gives the status as a number,
            // followed by its text when it has any.
            Record(file, false, "", !alert.empty() ? alert : "not matched (stage " + std::to_string(int(status)) + (stage.empty() ? "" : ", " + stage) + ")");
            return;
        }
        const MatchVolumeManager::DocumentData& data = record->second;
        float before = 0.0f, after = 0.0f;
        // Both values are read in the measure of the chosen type, so before and after can be
        // compared with the target directly.
        const bool hasBefore = mv::GetAnalysisValueForMatchVolumeType(data.initialStatistics, line_.type, before);
        const bool hasAfter = mv::GetAnalysisValueForMatchVolumeType(data.finalStatistics, line_.type, after);
        // "none" here means that no clipping value was caught during the run, which differs from a
        // caught value of 0.0000.
        const auto clipped = clipped_.find(document.get());
        std::string message = "before=" + (hasBefore ? Number(before) : std::string("none")) +
                              " after=" + (hasAfter ? Number(after) : std::string("none")) +
                              " change=" + Number(data.correctionAmount) +
                              " limiter=" + (data.correctedWithLimiter ? "1" : "0") + " clipped=" +
                              (clipped == clipped_.end() ? std::string("none") : Number(clipped->second, "%.4f"));
        // Why it missed the target or was left as it was, then why its file took another name.
        if (!data.outcomeReason.empty())
            message += "; " + zvcore::UTF16to8(data.outcomeReason);
        if (const zvcore::UTF16String note = manager.GetExportNote(document); !note.empty())
            message += "; " + zvcore::UTF16to8(note);
        // Any outcome other than missed or skipped is told as "done"; files that did not finish
        // have already left above.
        const char* word = data.outcome == MatchVolumeManager::kOutcome_Missed    ? "missed"
                           : data.outcome == MatchVolumeManager::kOutcome_Skipped ? "skipped"
                                                                                  : "done";
        RecordAs(file, word, manager.GetExportedFile(document).NativePath(), message);
    }

    void Record(const ListedFile& file, bool done, const std::string& output, const std::string& message)
    {
        RecordAs(file, done ? "done" : "failed", output, message);
    }

    /// A missed target fails the line at its end as a failed file does; a skipped file does not.
    void RecordAs(const ListedFile& file, const std::string& status, const std::string& output,
                  const std::string& message)
    {
        // Every record counts as finished, whatever its status, so the progress reaches the number
        // of files even when some fail.
        ++finished_;
        if (status == "failed")
            ++failed_;
        if (status == "missed")
            ++missed_;
        // The record carries the file's line in the list, which ties it to its entry whatever
        // order the files end in. The flush after it lets a reader follow along.
        out_ << zvcore::UTF8to16(BatchRecord(file.line, status, file.path, output, message));
        out_.Flush();
    }

public:
    size_t Missed() const { return missed_; }
    /// What a target file reads, taken before the run corrects anything.
    void SetTargetReading(double reading) { targetReading_ = reading; }

private:

    // Separate from RecordAs, so that matching can report progress once per window and measuring
    // once per file.
    void TellProgress() { progress_.Tell(finished_); }

    // A reference, so the line must outlive the runner.
    const LoudnessLine& line_;
    zvcore::UTF16OutputStream& out_;
    std::map<app::WaveDocument*, float> clipped_;
    size_t finished_ = 0;
    size_t failed_ = 0;
    size_t missed_ = 0;
    double targetReading_ = 0.0;
    // Its size is taken when the runner is built, so the files must be in the line by then; line_
    // must also stay declared before it, as members are initialised in that order.
    ItemProgress progress_{line_.files.size(), true};
};

} // namespace

std::optional<bool> RunLoudnessBatchLine(const Words& words, zvcore::UTF16OutputStream& out)
{
    // No value tells the caller that the verb is another's; true and false are kept for lines that
    // belong here.
    if (words.empty() || (words[0] != "match-loudness" && words[0] != "analyze-loudness"))
        return std::nullopt;
    LoudnessLine line;
    line.verb = words[0];
    const bool analyze = line.verb == "analyze-loudness";
    static const char* const kKeys[] = {"list",  "type",    "target",    "target-file", "tolerance",
                                        "ceiling", "limiter", "lookahead", "release",     "shard"};
    bool destination = false;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const size_t equals = word.find('=');
        // Split at the first equals sign, so "list=a=b.txt" gives the key "list" and the value
        // "a=b.txt". A word without one is its own key and is never taken as an option, even when
        // it is "list".
        const std::string key = equals == std::string::npos ? word : word.substr(0, equals);
        if (std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys) && equals != std::string::npos) {
            // emplace leaves the first value in place and reports the second, so a repeated option
            // is refused, not overridden.
            if (!line.options.emplace(key, word.substr(equals + 1)).second)
                Usage(line.verb, key + "= is given twice");
            continue;
        }
        if (analyze)
            Usage(line.verb, "unknown word \"" + word + "\"");
        // Noted here so that a missing destination can be refused before anything is opened; the
        // word itself is still parsed with the other save words.
        if (word.rfind("out=", 0) == 0 || word == "same-folder=1")
            destination = true;
        line.save.push_back(word);
    }
    if (!line.options.count("list") || line.options["list"].empty())
        Usage(line.verb, "list=FILE is missing");
    // Without shard= this is shard 0 of 1, the whole list.
    uint32_t shardIndex = 0, shardCount = 1;
    if (line.options.count("shard") && !ParseShard(line.options["shard"], shardIndex, shardCount))
        Usage(line.verb, "shard=I/N takes N from 1 and I from 0 to N-1");
    if (line.options.count("type")) {
        const auto named = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                        [&](const auto& entry) { return line.options["type"] == entry.name; });
        if (named == std::end(kTypeNames))
            Usage(line.verb, "unknown type \"" + line.options["type"] + "\"");
        line.type = named->type;
    } else if (!analyze) {
        Usage(line.verb, "type=NAME is missing");
    }
    // Comes before any SetValue call, which sets values and words its range messages for this
    // type.
    line.parameters.SetMatchType(line.type);
    WavePtr target;
    if (!analyze) {
        // Each count is 0 or 1, since repeats were refused, so equal counts mean both were given
        // or neither.
        if (line.options.count("target") == line.options.count("target-file"))
            Usage(line.verb, "give target=V or target-file=PATH, one of them");
        if (!destination)
            Usage(line.verb, "out=DIR or same-folder=1 is missing (a correction only in memory is lost at the end)");
        // A copy of the current batch-export settings, which the save words then change. What they
        // do not mention keeps its current value, and the shared settings stay untouched until
        // Run.
        line.settings = app::BatchSaveSettings::GetSettingsForBatchExport();
        bool dry = false;
        std::string why;
        if (!ParseBatchSaveWords(line.save, 0, line.settings, dry, why))
            Usage(line.verb, why + "; the save words are " + kBatchSaveWords);
        if (dry)
            Usage(line.verb, "dry=1 is for batch-save");
        if (line.options.count("limiter") && line.options["limiter"] != "0" && line.options["limiter"] != "1")
            Usage(line.verb, "limiter= takes 0 or 1");
        if (line.options.count("limiter"))
            line.options["limiter"] = line.options["limiter"] == "1" ? "1" : "0";
        // Stops at the first value out of range, whose message SetValue has already printed, so
        // the line only has to return false.
        if (!SetValue(line, "target", mv::kParameter_TargetValue) ||
            !SetValue(line, "tolerance", mv::kParameter_Tolerance) ||
            !SetValue(line, "ceiling", mv::kParameter_MaximumAmplitude) ||
            !SetValue(line, "limiter", mv::kParameter_UseLimiting) ||
            !SetValue(line, "lookahead", mv::kParameter_LookAheadTime) ||
            !SetValue(line, "release", mv::kParameter_ReleaseTime))
            return false;
        // Checked ahead of the list and the files, so a mistyped folder ends the line before any
        // correction is computed. With the source's own folder there is nothing to check.
        if (!line.settings.GetUseSameFolderAsSourceFile()) {
            std::error_code error;
            if (!std::filesystem::is_directory(zvcore::UTF16to8(line.settings.GetLocation()), error))
                return Fail(line.verb, "the folder \"" + zvcore::UTF16to8(line.settings.GetLocation()) + "\" does not exist");
        }
    }
    std::vector<ListedFile> files;
    std::string why;
    if (!ReadBatchListFile(line.options["list"], files, why))
        return Fail(line.verb, why);
    // Filled in before the runner is made, which sizes its progress from this list.
    line.files = TakeShard(files, shardIndex, shardCount);
    LoudnessRunner runner(line, out);
    if (line.options.count("target-file")) {
        // Every shard measures the target itself, so all match the same reading; it is taken
        // once, before any file is corrected.
        target = OpenFile(line.options["target-file"], why);
        if (!target)
            return Fail(line.verb, "the target file \"" + line.options["target-file"] + "\" cannot be opened: " + why);
        Settle();
        target->PerformScanForMatchVolume(50.0, true, true);
        Settle();
        float reading = 0.0f;
        // The target is open by now, so this way out has to close it as well.
        if (!MatchVolumeManager::Get().GetAnalysisValueForDocument(target, line.type, reading)) {
            Close(target);
            return Fail(line.verb, "the target file \"" + line.options["target-file"] +
                                       "\" gives no reading to match (it is too short or silent)");
        }
        runner.SetTargetReading(double(reading));
    }
    // Run leaves the target open even when it is one of the listed files, so that it can still be
    // used by later windows; it is closed below.
    const size_t failed = runner.Run(target);
    if (target) {
        MatchVolumeManager::Get().SetTargetVolume(MatchVolumeManager::Get().GetTargetVolume());
        Close(target);
    }
    // A missed target fails the line even when no file failed: 10 files with one miss end in "0 of
    // 10 files failed, 1 missed the target". Skipped files count in neither number.
    if (failed > 0 || runner.Missed() > 0)
        return Fail(line.verb, std::to_string(failed) + " of " + std::to_string(line.files.size()) + " files failed" +
                                   (runner.Missed() > 0 ? ", " + std::to_string(runner.Missed()) + " missed the target"
                                                        : std::string()));
    return true;
}

} // namespace hvhost
