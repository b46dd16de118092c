/*
 * Opens named files or crash-recovery records as documents and prints what came of each. Both
 * paths hand the work to DocumentManager, call Settle so that what the open started can finish,
 * note which documents are the user's, and only then print. An open can fail in two ways that are
 * gathered separately: through the error map filled by the open call, and through an alert found
 * on a document after settling. The remaining functions hash the source audio of clips, tell of
 * recovery copies that cannot be written, and close all documents at the end of a run.
 */
#include "FileOpener.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "CommandRunner.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Diagnostics/Md5.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Recovery/CrashRecoveryManager.h"
#include "UserDocuments.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/Track.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/afs/RecoveryFileWriter.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/Guid.h"

namespace hvhost {

namespace {

const char* KindOf(const app::Document& document)
{
    const zvcore::utility::Guid& type = document.GetType();
    if (type == app::kWaveDocumentID)
        return "waveform";
    if (type == app::kVideoDocumentID)
        return "video";
    if (type == app::kMultitrackDocumentID)
        return "multitrack";
    if (type == app::kCDDocumentID)
        return "CD layout";
    return "other";
}

// Read by PrintDocument, so it must be set before the call that opens or recovers documents.
bool printChecksums = false;

/// The MD5 of the sequence's samples, interleaved; empty when they cannot be read.
std::string SamplesMd5(const hbe::AudioSourceSequence& sequence)
{
    const int channels = sequence.GetChannelCount();
    const int64_t duration = sequence.GetDuration();
    // A length of zero passes this check: the loop is skipped and the result is the MD5 of no
    // data, not an empty string.
    if (channels <= 0 || duration < 0)
        return std::string();
    constexpr int64_t kChunk = 16384;
    std::vector<std::vector<float>> planes(channels, std::vector<float>(kChunk));
    // One pointer per channel into planes, as GetAudioData takes them. The planes must not be
    // resized once these are taken.
    std::vector<float*> buffers(channels);
    for (int c = 0; c < channels; ++c)
        buffers[c] = planes[c].data();
    std::vector<float> frames(kChunk * channels);
    app::Md5 md5;
    // Reading in chunks keeps memory use independent of the length. A sequence of 40000 samples is
    // read as 16384, 16384 and 7232.
    for (int64_t at = 0; at < duration; at += kChunk) {
        const int64_t count = std::min(kChunk, duration - at);
        // One failed read drops the whole digest, so a sum over part of the audio is never
        // reported.
        if (!sequence.GetAudioData(at, count, channels, buffers.data(), false))
            return std::string();
        // Interleaves the planes: in stereo, sample 1 of channel 0 lands at index 2 and that of
        // channel 1 at index 3.
        for (int64_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                frames[i * channels + c] = planes[c][i];
        // Hashes only the part filled in this round, since the rest of frames still holds the
        // previous chunk. For 7232 stereo samples that is 14464 floats, or 57856 bytes.
        md5.Update(frames.data(), static_cast<uint64_t>(count * channels) * sizeof(float));
    }
    uint8_t digest[app::Md5::kDigestSize];
    md5.Final(digest);
    std::string hex;
    // Room for two hex digits and the terminating null.
    char byte[3];
    for (uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        hex += byte;
    }
    return hex;
}

void PrintChecksums(const app::MultitrackDocument& session, zvcore::UTF16OutputStream& out)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session.GetMultitrackSequence();
    if (!sequence)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    int row = 0;
    for (auto track = group->TrackBegin(); track != group->TrackEnd(); ++track) {
        // Hidden tracks take no row number: with the second of three tracks hidden, the third is
        // printed as row 2.
        if (!(*track)->GetVisible())
            continue;
        ++row;
        // The row was counted before this test, so a visible track that holds no clips still uses
        // up its number.
        const auto* container = dynamic_cast<const hbe::ClipContainer*>(track->get());
        if (!container)
            continue;
        int index = 0;
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip) {
            ++index;
            // A clip of another type, or one without a source, still takes an index and gets a
            // line, with "none" as its sum.
            const auto* audio = dynamic_cast<const hbe::AudioSourceSequenceClip*>(clip->get());
            const boost::intrusive_ptr<hbe::AudioSourceSequence> source =
                audio ? audio->GetTrueAudioSourceSequence() : nullptr;
            const std::string md5 = source ? SamplesMd5(*source) : std::string();
            out << "  " << row << ":" << index << " \"" << (*clip)->GetName() << "\" md5 "
                << zvcore::UTF8to16(md5.empty() ? std::string("none") : md5) << zvcore::endl;
        }
    }
}

void PrintDocument(const char* verb, const app::DocumentManager::DocumentPtr& document,
                   zvcore::UTF16OutputStream& out)
{
    out << verb << " \"" << app::DocumentManager::Get().GetUniqueDisplayName(document, true) << "\": "
        << KindOf(*document) << " document, " << static_cast<long long>(document->GetDuration()) << " samples"
        << zvcore::endl;
    // The cast gives null for documents that are not multitrack, which then get the summary line
    // alone.
    if (printChecksums)
        if (const auto* session = dynamic_cast<const app::MultitrackDocument*>(document.get()))
            PrintChecksums(*session, out);
}

/// A warning the core words for the editor's window ("Press the 'Link Media' button ...") told
/// with what does it here: the relink verb of a session, or what came of the layout.
std::string InHostWords(std::string warning, const app::Document* document)
{
    // Without a document the session wording is used.
    const bool layout = document && document->GetType() == app::kCDDocumentID;
    // Each row holds a sentence to look for, then its replacement for a session and for a layout.
    static const struct {
        const char* window;
        const char* session;
        const char* layout;
    } kTexts[] = {
        {"Press the 'Link Media' button to locate the missing files now, or the 'OK' button to set the clips "
         "referencing missing files to offline, to be linked later.",
         "Their clips are offline: link each to a file with --session \"relink T:C FILE\".",
         "The layout opened without their tracks."},
        {"Press the 'Link Media' button to locate the missing files. Press OK to ignore this warning and open the "
         "session without these files.",
         "The session opened without them.", "The layout opened without them."},
    };
    // Only the sentence found is replaced and the text around it stays. A warning with neither
    // sentence comes back unchanged.
    for (const auto& text : kTexts)
        if (const size_t at = warning.find(text.window); at != std::string::npos)
            warning.replace(at, std::char_traits<char>::length(text.window), layout ? text.layout : text.session);
    return warning;
}

/// The recovery records directly in the folder, by name.
std::vector<zvcore::filesupport::File> RecoveryRecordsIn(const zvcore::filesupport::Dir& folder)
{
    std::vector<std::filesystem::path> paths;
    // The error_code overloads report a missing or unreadable folder here instead of throwing, and
    // the result is then an empty list.
    std::error_code error;
    std::filesystem::directory_iterator entry(folder.NativePath(), error), end;
    for (; !error && entry != end; entry.increment(error)) {
        // Kept apart from the loop's own error, so that an entry whose type cannot be read is
        // skipped without ending the walk.
        std::error_code typeError;
        if (entry->is_regular_file(typeError) &&
            entry->path().extension() == zvcore::UTF16to8(hbe::afs::RecoveryFileWriter::kFileExtension))
            paths.push_back(entry->path());
    }
    // A directory iterator promises no order, so sorting is what makes the listing and the
    // recovery order repeatable.
    std::sort(paths.begin(), paths.end());
    std::vector<zvcore::filesupport::File> records;
    for (const std::filesystem::path& path : paths)
        records.emplace_back(zvcore::UTF8to16(path.string()));
    return records;
}

} // namespace

void SetPrintChecksums(bool on) { printChecksums = on; }

bool OpenFiles(const std::vector<std::string>& paths, zvcore::UTF16OutputStream& out)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    std::vector<boost::intrusive_ptr<app::AssetSpecifier>> specifiers;
    // The full path matters later: entries in the error map are matched to these specifiers by
    // comparing it.
    for (const std::string& path : paths)
        specifiers.emplace_back(new app::AssetSpecifier(zvcore::filesupport::File(zvcore::UTF8to16(path)).FullPath()));
    app::DocumentManager::FileErrors errors;
    app::DocumentManager::DocumentList opened;
    manager.OpenFiles(specifiers, false, errors, app::AssetCreationParams(), &opened);
    // Each file's document while it still has the file's name: a read that fails midway renames it.
    std::vector<app::DocumentManager::DocumentPtr> documentOf;
    // The slots line up with specifiers by index, and a slot is null where no document was found.
    // Skipping an entry would shift the later lookups.
    for (const boost::intrusive_ptr<app::AssetSpecifier>& specifier : specifiers)
        documentOf.push_back(manager.FindDocument(specifier));
    // Durations are known once the files' conforms have ended.
    Settle();
    // The documents of the files named are the user's, the last named the newest; what a session
    // or layout opened with them is its media.
    for (const app::DocumentManager::DocumentPtr& document : documentOf)
        if (document && manager.HasDocument(document))
            NoteUserDocument(document);

    // Remembers what has been printed, so a document listed twice in opened gets one line.
    app::DocumentManager::DocumentList shown;
    for (const app::DocumentManager::DocumentPtr& document : opened) {
        if (std::find(shown.begin(), shown.end(), document) != shown.end())
            continue;
        shown.push_back(document);
        PrintDocument("Opened", document, out);
    }
    bool allOpened = true;
    // An entry may hold warnings alone; only HasError makes the whole call return false.
    for (const auto& entry : errors) {
        // Named, not bound: a lambda below captures the file.
        const zvcore::filesupport::File& file = entry.first;
        const auto& error = entry.second;
        if (error.HasError()) {
            allOpened = false;
            // Flushing before writing to the error output keeps the two streams in order when they
            // end up in the same place.
            out.Flush();
            ErrorOutput() << "Could not open \"" << file.FullPath() << "\": " << error.GetErrorText() << zvcore::endl;
            ErrorOutput().Flush();
        }
        // An entry whose path matches no specifier leaves the document null.
        const auto named = std::find_if(specifiers.begin(), specifiers.end(),
                                        [&](const auto& specifier) { return specifier->GetPath() == file.FullPath(); });
        const app::Document* document =
            named == specifiers.end() ? nullptr : documentOf[size_t(named - specifiers.begin())].get();
        // Warnings are told even when the same entry also holds an error.
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            Warn("\"" + zvcore::UTF16to8(file.FullPath()) +
                 "\": " + InHostWords(zvcore::UTF16to8(error.GetWarningText(i)), document));
    }
    // A second pass, by file, for what the error map does not tell: alerts on the documents and
    // files that yielded nothing.
    for (size_t i = 0; i < specifiers.size(); ++i) {
        const zvcore::filesupport::File file(specifiers[i]->GetPath());
        const app::DocumentManager::DocumentPtr& document = documentOf[i];
        // Reading the file ended in failure: with the audio read before it a warning, with none
        // a failed open (the editor shows it as an alert, which is dismissed here).
        if (document && document->GetAlertType() != app::Document::kAlertType_None) {
            // Only an error alert counts as a failed open. Any other type becomes a warning and
            // leaves the result as it is.
            const bool failed = document->GetAlertType() == app::Document::kAlertType_Error;
            allOpened = allOpened && !failed;
            out.Flush();
            if (failed) {
                ErrorOutput() << "Could not open \"" << file.FullPath() << "\": " << document->GetAlertMessage()
                              << zvcore::endl;
                ErrorOutput().Flush();
            } else {
                Warn("\"" + zvcore::UTF16to8(file.FullPath()) + "\": " + zvcore::UTF16to8(document->GetAlertMessage()));
            }
            // Comes after the message has been read. The rest of the loop body is then skipped,
            // because a document does exist for this file.
            document->ClearAlert(false);
            continue;
        }
        // A file can also yield nothing without a word (no factory made anything of it).
        const bool reported = std::any_of(errors.begin(), errors.end(), [&](const auto& entry) {
            return entry.first == file && entry.second.HasError();
        });
        // Reports only if no error was told for the file, no document was found right after the
        // open, and none is found now. The last lookup catches a document that turned up while
        // settling.
        if (!reported && !document && !manager.FindDocument(specifiers[i])) {
            allOpened = false;
            out.Flush();
            ErrorOutput() << "Could not open \"" << file.FullPath() << "\": nothing could be made of it"
                          << zvcore::endl;
            ErrorOutput().Flush();
        }
    }
    out.Flush();
    return allOpened;
}

// The open call gets no list to fill here, so what came back is found by comparing the manager's
// documents with those present beforehand.
bool RecoverDocuments(zvcore::UTF16OutputStream& out)
{
    const zvcore::filesupport::Dir& folder = app::CrashRecoveryManager::GetInstance().GetRecoveryFolder();
    const std::vector<zvcore::filesupport::File> records =
        folder.IsEmpty() ? std::vector<zvcore::filesupport::File>() : RecoveryRecordsIn(folder);
    for (const zvcore::filesupport::File& record : records)
        out << "Recovery record \"" << record.FullPath() << "\"" << zvcore::endl;

    app::DocumentManager& manager = app::DocumentManager::Get();
    // This copy and the IDs below must be taken before the open call, or recovered documents would
    // look as if they had been there all along.
    const app::DocumentManager::DocumentList before(manager.DocumentBegin(), manager.DocumentEnd());
    const std::vector<zvcore::utility::Guid> beforeIDs = OpenDocumentIDs();
    app::DocumentManager::FileErrors errors;
    // With no records only the open call is skipped; the summary still prints "Recovered 0
    // documents from 0 recovery records" and the result is true.
    if (!records.empty())
        manager.OpenFilesForCrashRecovery(records, errors);
    Settle();
    // What the user had open comes back as theirs; a recovered session's media stay its media.
    NoteNewDocuments(beforeIDs);

    unsigned long long documents = 0;
    for (auto document = manager.DocumentBegin(); document != manager.DocumentEnd(); ++document)
        if (std::find(before.begin(), before.end(), *document) == before.end()) {
            PrintDocument("Recovered", *document, out);
            ++documents;
        }
    // Each is said this once: the record has been moved aside (or was used up).
    bool failed = false;
    for (const auto& [file, error] : errors) {
        out.Flush();
        if (error.HasError()) {
            failed = true;
            ErrorOutput() << "Recovery record \"" << file.FullPath() << "\" cannot be recovered: "
                          << error.GetErrorText() << " It is kept in the recovery folder's \"unrecoverable\" folder."
                          << zvcore::endl;
            ErrorOutput().Flush();
        }
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            Warn("recovery record \"" + zvcore::UTF16to8(file.FullPath()) + "\": " + zvcore::UTF16to8(error.GetWarningText(i)));
    }
    // What came back is the count of documents: runs of one session each give one, and records
    // may give none.
    const auto plural = [](unsigned long long n, const char* word) {
        // Gives "1 document" but "0 documents" and "3 documents".
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    out << "Recovered " << zvcore::UTF8to16(plural(documents, "document")) << " from "
        << zvcore::UTF8to16(plural(records.size(), "recovery record")) << zvcore::endl;
    out.Flush();
    return !failed;
}

void ReportRecoveryProblems()
{
    // Lives as long as the process, so repeated calls tell of each document ID once.
    static std::set<zvcore::utility::Guid> told;
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (auto document = manager.DocumentBegin(); document != manager.DocumentEnd(); ++document) {
        const zvcore::UTF16String& problem = (*document)->GetCrashRecoveryProblem();
        // The order of the tests matters: an ID is inserted only once there is a problem, so a
        // document without one now can still be reported by a later call.
        if (problem.empty() || !told.insert((*document)->GetUniqueDocID()).second)
            continue;
        std::fprintf(stderr, "hvhost: \"%s\": crash-recovery copies cannot be written: %s\n",
                     zvcore::UTF16to8(manager.GetUniqueDisplayName(*document, true)).c_str(),
                     zvcore::UTF16to8(problem).c_str());
    }
}

void CloseAllDocuments()
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    // The active document is unset first, so that the manager does not go into the removal with
    // one of the removed documents active.
    manager.SetActiveDocument(nullptr);
    // Passes a copy of the list, because the removal changes the range that the iterators walk.
    manager.RemoveDocuments(app::DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
    Settle();
}

} // namespace hvhost
