/*
 * Carries out the session commands that touch files: saving the open session, exporting a copy of
 * it, gathering its media, and reading or converting a session file without opening it. Each
 * public function takes the split words of one line, checks them first, and returns false through
 * Usage or Fail when it cannot go on. The three plain saves meet in WriteSession, and the two
 * media commands build a chain that RunChain runs. Work on the open session is started on that
 * session and waited for with Settle, and only then are its status and error read. Reading and
 * converting go through the session host and a SessionInfo instead, leaving the open session
 * alone.
 */
#include "SessionFileEdits.h"

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Batch/Saving/ReferencedFilesExport.h"
#include "CommandRunner.h"
#include "Export/SessionExport.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoTree.h"
#include "SessionRecords/SessionUIState.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "hbe/MultiAsyncOperation.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hvhost {
namespace {

using InfoPtr = boost::intrusive_ptr<app::session::SessionInfo>;

// Gives the extension without its dot and with its case kept: "mix.SESX" gives "SESX", and a path
// without an extension gives an empty string. The empty case is tested because substr(1) throws on
// an empty string.
std::u16string ExtensionOf(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    return zvcore::UTF8to16(extension.empty() ? extension : extension.substr(1));
}

// Resolves a relative word against the current directory; the file need not exist. When it fails,
// `path` holds nothing usable, so callers stop at once.
bool Absolute(SessionEdit& edit, const std::string& word, std::filesystem::path& path)
{
    std::error_code error;
    path = std::filesystem::absolute(word, error);
    return !error || edit.Fail("the path " + word + " cannot be used: " + error.message());
}

/// Reads `path` into `info`; fails with the plug-in's message and its first warning.
bool ReadInto(SessionEdit& edit, const std::filesystem::path& path, const InfoPtr& info)
{
    app::SessionHost& host = app::SessionHost::Instance();
    zvcore::utility::Guid handler;
    // The first argument picks the direction: true asks for a plug-in that reads the extension,
    // while ConvertSessionFile passes false to find one that writes it.
    if (!host.GetHandlerID(true, ExtensionOf(path), handler))
        return edit.Fail("no session plug-in reads \"" + path.extension().string() + "\" files");
    hbe::ExtendedErrorInfo errors;
    const int32_t code = host.ImportFile(new app::AssetSpecifier(zvcore::UTF8to16(path.string())), handler, info, errors,
                                         {}, {});
    // Zero is success. Otherwise the code's own message comes first, followed by the first warning
    // if there is one, and by the error text only when there are no warnings.
    if (code != 0) {
        zvcore::UTF16String message = app::SessionHost::GetReturnCodeMessage(code);
        if (errors.GetWarningCount() > 0)
            message += u": " + errors.GetWarningText(0);
        else if (!errors.GetErrorText().empty())
            message += u": " + errors.GetErrorText();
        return edit.Fail(path.string() + ": " + zvcore::UTF16to8(message));
    }
    // Warnings beside a zero code do not fail the read; they go to the error stream and `info` is
    // used as filled.
    for (size_t i = 0; i < errors.GetWarningCount(); ++i)
        edit.Err() << u"warning: " << errors.GetWarningText(i) << zvcore::endl;
    return true;
}

/// Gives the audio the session plays that lies in no file (a conformed copy, a video's audio) its
/// file in the session's "Conformed Files" folder, printing each file written; fails with why when
/// one cannot be written, so that no session file names audio that is nowhere on disk.
bool WriteAudioInMemory(SessionEdit& edit)
{
    // Gives an empty string when the document, its asset or its specifier is missing, so callers
    // need no null checks of their own.
    const auto pathOf = [](const boost::intrusive_ptr<app::Document>& document) {
        const boost::intrusive_ptr<app::Asset> asset = document ? document->GetAsset() : nullptr;
        const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
        return specifier ? specifier->GetPath() : zvcore::UTF16String();
    };
    // The documents are picked by the path they have now, before the write. The pointers are kept
    // rather than the paths, because pathOf is asked again after the write to print where the
    // audio lies then.
    const std::map<zvcore::UTF16String, zvcore::UTF16String> unfiled = app::session::GetAudioWithoutFile(edit.Session());
    std::vector<boost::intrusive_ptr<app::Document>> written;
    for (const boost::intrusive_ptr<app::Document>& document : edit.Session()->GetReferencedDocuments())
        if (unfiled.count(pathOf(document)))
            written.push_back(document);
    zvcore::UTF16String why;
    const boost::intrusive_ptr<hbe::AsyncOperation> write =
        app::session::CreateWriteAudioInMemoryOperation(edit.Session(), why);
    // A null operation has two meanings, told apart by `why`: empty text means there was nothing
    // to write and counts as success, while any text is the reason for a failure.
    if (!write)
        return why.empty() || edit.Fail(zvcore::UTF16to8(why));
    // Starting only queues the work; Settle waits for it to end. Reading the status before Settle
    // could find the operation still unfinished.
    edit.Session()->StartAsyncOperation(write, {}, 50);
    Settle();
    const hbe::AsyncOperationError error = write->GetOperationError();
    if (write->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return edit.Fail("the session's audio that lies in no file could not be written into \"" +
                         zvcore::UTF16to8(edit.Session()->GetConformedFilesDir().FullPath()) + "\" (status " +
                         std::to_string(write->GetOperationStatus()) + "): " + zvcore::UTF16to8(error.GetErrorText()));
    for (const boost::intrusive_ptr<app::Document>& document : written)
        edit.Out() << u"  wrote " << pathOf(document) << zvcore::endl;
    return true;
}

/// Writes the open session to `path` through the handler given by `options` (else the native
/// format's), which must write files of that extension, waits for the write and prints the path
/// and the operation's status; fails with the operation's error when the status is not 2.
bool WriteSession(SessionEdit& edit, const std::filesystem::path& path, const std::map<std::string, std::string>& options,
                  hbe::ExportConstants::ExportType type, unsigned flags)
{
    // The native handler is the default, and a handler= word replaces it. The identifier must
    // parse, belong to an installed plug-in, and list the path's extension among its outputs
    // before anything is written.
    app::SessionHost& host = app::SessionHost::Instance();
    zvcore::utility::Guid handler = app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native);
    if (const auto given = options.find("handler"); given != options.end() &&
                                                    !zvcore::utility::Guid::StringToGUID(given->second, handler))
        return edit.Fail("not a handler identifier: " + given->second);
    app::SessionPlugInInfo plugin;
    host.GetPlugInInfoForID(handler, plugin);
    if (!host.IsInstalled(handler))
        return edit.Fail("no session plug-in has the identifier " + zvcore::UTF16to8(handler.AsString()));
    std::u16string extension = ExtensionOf(path);
    // Folds only A to Z, here and in the plug-in's list below, so "Mix.SESX" matches a listed
    // "sesx". Other letters must match exactly.
    for (char16_t& c : extension)
        c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    bool writes = false;
    // A plug-in can have several output formats with several extensions each; one match anywhere
    // is enough. `known` is a copy, so folding it leaves the plug-in's own list unchanged.
    for (const app::SessionExtensions& format : plugin.outputs)
        for (zvcore::UTF16String known : format.extensions) {
            for (char16_t& c : known)
                c = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
            writes = writes || known == extension;
        }
    if (!writes)
        return edit.Fail("the session plug-in " + zvcore::UTF16to8(handler.AsString()) + " writes no \"" + path.extension().string() +
                         "\" files");
    // Comes after the checks, so a refused handler or extension leaves no audio files behind, and
    // before the export, so the session file can name audio that is already on disk.
    if (!WriteAudioInMemory(edit))
        return false;
    const boost::intrusive_ptr<hbe::AsyncOperation> operation = app::session::CreateMTExportOperation(
        zvcore::UTF8to16(path.string()), edit.Session(), handler, type, app::session::SessionExportFlags(flags),
        edit.Session()->GetSessionUIState());
    if (!operation)
        return edit.Fail("the session plug-in " + zvcore::UTF16to8(handler.AsString()) + " cannot be reached");
    edit.Session()->StartAsyncOperation(operation, {}, 50);
    Settle();
    const int status = operation->GetOperationStatus();
    const hbe::AsyncOperationError error = operation->GetOperationError();
    if (status != hbe::kAsyncOperationStatus_Completed) {
        // Prefers the operation's own text and falls back to the general message for its code, so
        // the line does not end without a reason when the text is empty.
        const zvcore::UTF16String why = !error.GetErrorText().empty() ? error.GetErrorText()
                                                                       : app::SessionHost::GetReturnCodeMessage(error.GetErrorCode());
        return edit.Fail(path.string() + " was not written (" + OperationStatusName(status) +
                         "): " + zvcore::UTF16to8(why));
    }
    for (size_t i = 0; i < error.GetWarningCount(); ++i)
        edit.Err() << u"warning: " << error.GetWarningText(i) << zvcore::endl;
    edit.Out() << u"  wrote " << zvcore::UTF8to16(path.string()) << zvcore::endl;
    return true;
}

/// The rate=, handles= and skip-inside= words of the media verbs.
bool MediaOptions(SessionEdit& edit, const std::map<std::string, std::string>& options, int32_t& rate, double& handles,
                  bool& skipInside)
{
    // The outputs are set before any word is looked at, so a word not given leaves 0, 0.0 and
    // false. CollectSessionMedia accepts only rate= and relies on this for the other two.
    rate = 0;
    handles = 0.0;
    skipInside = false;
    if (const auto given = options.find("rate"); given != options.end()) {
        int64_t value = 0;
        // The range is checked on the 64-bit value, before the narrowing below; 768000 fits easily
        // in an int32_t.
        if (!ParseInteger(given->second, value) || value < 1 || value > 768000)
            return edit.Fail("the rate must be 1 to 768000 samples a second: " + given->second);
        rate = int32_t(value);
    }
    // Written as !(handles >= 0.0) rather than handles < 0.0 so that a NaN, which fails every
    // comparison, is refused too.
    if (const auto given = options.find("handles"); given != options.end())
        if (!ParseNumber(given->second, handles) || !(handles >= 0.0) || handles > 3600.0)
            return edit.Fail("the handles must be 0 to 3600 seconds: " + given->second);
    if (const auto given = options.find("skip-inside"); given != options.end()) {
        if (given->second != "0" && given->second != "1")
            return edit.Usage();
        skipInside = given->second == "1";
    }
    return true;
}

/// The regular files of a folder.
std::set<std::filesystem::path> FilesIn(const std::filesystem::path& folder)
{
    // A folder that does not exist sets `error` and yields an empty set, which is the normal case
    // before a first copy. An error from testing one entry only skips that entry, since increment
    // resets `error`. The set keeps the paths sorted, which fixes the order in which copies are
    // printed.
    std::set<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            files.insert(it->path());
    return files;
}

/// "  copied PATH rate=HZ length=FRAMES" for an audio file, else without the rate and length.
void PrintCopy(SessionEdit& edit, const std::filesystem::path& file)
{
    edit.Out() << u"  copied " << zvcore::UTF8to16(file.string());
    // A file that does not open as audio, such as a copied video, may give no reader; its line
    // then ends after the path.
    if (const auto reader = hbe::MediaReader::OpenAudioFile(file.string()))
        edit.Out() << u" rate=" << zvcore::UTF8to16(std::to_string(reader->GetAudioFormat().GetSampleRate()))
                   << u" length=" << zvcore::UTF8to16(std::to_string(reader->GetDuration()));
    edit.Out() << zvcore::endl;
}

/// Runs the chain on the session's queue; fails with its error unless it completed.
bool RunChain(SessionEdit& edit, const boost::intrusive_ptr<hbe::MultiAsyncOperation>& chain, const std::string& what)
{
    edit.Session()->StartAsyncOperation(chain, {}, 50);
    Settle();
    const int status = chain->GetOperationStatus();
    const hbe::AsyncOperationError error = chain->GetOperationError();
    // `what` opens the failure line, so callers pass a phrase that reads on into "failed", such as
    // the session path followed by "with its media".
    if (status != hbe::kAsyncOperationStatus_Completed)
        return edit.Fail(what + " failed (" + OperationStatusName(status) + "): " + zvcore::UTF16to8(error.GetErrorText()));
    for (size_t i = 0; i < error.GetWarningCount(); ++i)
        edit.Err() << u"warning: " << error.GetWarningText(i) << zvcore::endl;
    return true;
}

/// Prints a message the pass collected, one warning a line.
void WarnEach(SessionEdit& edit, const zvcore::UTF16String& messages)
{
    // Splits on line breaks and drops blank lines: "a", an empty line and "b" give two warnings.
    std::istringstream lines(zvcore::UTF16to8(messages));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            edit.Err() << u"warning: " << zvcore::UTF8to16(line) << zvcore::endl;
}

// The identifier is asked for on the first call and kept for the rest of the run, so the host is
// not needed while static objects are being set up. The reference stays valid between calls.
const hbe::PlioxHandlerID& WaveHandler()
{
    static const hbe::PlioxHandlerID handler(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    return handler;
}

} // namespace

// Writes a copy of the session together with copies of the files it uses. The session export is
// created first but not started by itself; it is handed to the call that builds the chain, and
// only the chain is run. The copies are then found by comparing the folder's contents before and
// after.
bool SaveSessionWithMedia(SessionEdit& edit, const Words& words)
{
    std::filesystem::path path;
    std::map<std::string, std::string> options;
    int32_t rate = 0;
    double handles = 0.0;
    bool skipInside = false;
    if (words.size() < 2 || !edit.Options(words, 2, {"rate", "handles", "skip-inside"}, options))
        return edit.Usage();
    // The order matters: the options and path are checked first, so a bad rate= ends the command
    // before WriteAudioInMemory puts any file on disk.
    if (!MediaOptions(edit, options, rate, handles, skipInside) || !Absolute(edit, words[1], path) ||
        !WriteAudioInMemory(edit))
        return false;
    // A copy keeping its markers and XMP; the open session stays on its own files.
    const unsigned sessionFlags = app::session::kSessionExport_KeepDocumentData | app::session::kSessionExport_Copy;
    // The chain builder needs the concrete export type, hence the cast. The result is null both
    // when no operation was made and when it is of another type, and one check covers both.
    const auto write = boost::dynamic_pointer_cast<app::ExportMultitrackOperation>(app::session::CreateMTExportOperation(
        zvcore::UTF8to16(path.string()), edit.Session(),
        app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native),
        hbe::ExportConstants::kExportType_Export, app::session::SessionExportFlags(sessionFlags),
        edit.Session()->GetSessionUIState()));
    if (!write)
        return edit.Fail("the native session plug-in cannot be reached");
    // The media pass gets the session's flags plus copying of video; skip-inside=1 adds the flag
    // for skipping the folder.
    const unsigned flags = sessionFlags | app::session::kReferencedFiles_CopyVideo |
                           (skipInside ? app::session::kReferencedFiles_SkipFolder : 0u);
    // Taken before the chain is made: making it claims the copies' names on disk.
    const std::filesystem::path folder =
        path.parent_path() / (path.stem().string() + "_CopiedFiles");
    // For "/a/mix.sesx" the folder is "/a/mix_CopiedFiles". Files already in it are remembered so
    // that they are not reported as copies made by this run.
    const std::set<std::filesystem::path> before = FilesIn(folder);
    zvcore::UTF16String messages;
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> chain = app::session::AppendExportReferencedDocsOperations(
        write, edit.Session(), WaveHandler(), &messages, nullptr, app::session::SessionExportFlags(flags), rate, handles);
    // `messages` serves both outcomes: with no chain it is the reason for failing, and with a
    // chain it holds warnings, printed before the run starts.
    if (!chain)
        return edit.Fail(path.string() + " was not written: " +
                         (messages.empty() ? std::string("its files cannot be copied") : zvcore::UTF16to8(messages)));
    WarnEach(edit, messages);
    if (!RunChain(edit, chain, path.string() + " with its media"))
        return false;
    // The folder is listed again after the run; only paths absent from the earlier set are
    // printed, so repeated saves to one name do not list older copies.
    for (const std::filesystem::path& file : FilesIn(folder))
        if (!before.count(file))
            PrintCopy(edit, file);
    edit.Out() << u"  wrote " << zvcore::UTF8to16(path.string()) << zvcore::endl;
    return true;
}

// Copies the files the session uses into one folder and writes no session file. Only rate= is
// accepted, so handles stay at zero.
bool CollectSessionMedia(SessionEdit& edit, const Words& words)
{
    std::filesystem::path folder;
    std::map<std::string, std::string> options;
    int32_t rate = 0;
    double handles = 0.0;
    bool skipInside = false;
    if (words.size() < 2 || !edit.Options(words, 2, {"rate"}, options))
        return edit.Usage();
    if (!MediaOptions(edit, options, rate, handles, skipInside) || !Absolute(edit, words[1], folder))
        return false;
    // The export takes the parent folder and the new folder's name separately, so the name must
    // not be empty. "/a/media/" normalizes to a path with an empty filename; its parent_path is
    // "/a/media", which splits into "/a" and "media".
    folder = folder.lexically_normal();
    if (folder.filename().empty())
        folder = folder.parent_path();
    // Pairs each document with an empty name. The list is passed by pointer to the export call,
    // and the names are read from it afterwards to find the copies.
    app::session::ReferencedDocumentList documents;
    for (const auto& document : edit.Session()->GetReferencedDocuments())
        documents.emplace_back(document, zvcore::UTF16String());
    if (documents.empty())
        return edit.Fail("the session uses no files");
    zvcore::UTF16String messages, made;
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> chain = app::session::CreateReferencedDocsExportOperation(
        edit.Session(), zvcore::filesupport::Dir(zvcore::UTF8to16(folder.parent_path().string())),
        zvcore::UTF8to16(folder.filename().string()), WaveHandler(), &messages, &made, &documents,
        app::session::SessionExportFlags(app::session::kReferencedFiles_IncludeMetadata |
                                         app::session::kReferencedFiles_CopyVideo),
        rate, 0.0);
    if (!chain)
        return edit.Fail("the media cannot be collected into " + folder.string() + ": " +
                         (messages.empty() ? std::string("the session has no file") : zvcore::UTF16to8(messages)));
    WarnEach(edit, messages);
    if (!RunChain(edit, chain, "collecting the media into " + folder.string()))
        return false;
    // Done after the chain has completed, because PrintCopy opens each file to read its rate and
    // length. The location comes from `made`, as reported by the export call, not from the folder
    // that was asked for.
    for (const auto& [document, name] : documents)
        PrintCopy(edit, std::filesystem::path(zvcore::UTF16to8(made)) / zvcore::UTF16to8(name));
    return true;
}

// Writes the session back to its own path. It passes no options, so the native handler is used and
// the current file's extension must be one that handler writes.
bool SaveSession(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const boost::intrusive_ptr<app::Asset> asset = edit.Session()->GetAsset();
    const boost::intrusive_ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
    // A session without a specifier or with an empty path has nowhere to be saved, so the user is
    // sent to save-as.
    if (!specifier || specifier->GetPath().empty())
        return edit.Fail("the session has no file yet: use save-as");
    return WriteSession(edit, std::filesystem::path(zvcore::UTF16to8(specifier->GetPath())), {},
                        hbe::ExportConstants::kExportType_Save, 0x24);
}

bool SaveSessionAs(SessionEdit& edit, const Words& words)
{
    std::filesystem::path path;
    std::map<std::string, std::string> options;
    if (words.size() < 2 || !edit.Options(words, 2, {"handler", "metadata"}, options))
        return edit.Usage();
    // metadata=0 clears the 0x04 bit, turning 0x34 into 0x30; metadata=1 or no such word leaves
    // 0x34. Any other value is a usage error.
    unsigned flags = 0x34;
    if (const auto metadata = options.find("metadata"); metadata != options.end()) {
        if (metadata->second != "0" && metadata->second != "1")
            return edit.Usage();
        if (metadata->second == "0")
            flags &= ~0x04u;
    }
    if (!Absolute(edit, words[1], path))
        return false;
    return WriteSession(edit, path, options, hbe::ExportConstants::kExportType_SaveAs, flags);
}

// Differs from SaveSessionAs in the export type and flags it passes, and it takes no metadata=
// word.
bool ExportSessionCopy(SessionEdit& edit, const Words& words)
{
    std::filesystem::path path;
    std::map<std::string, std::string> options;
    if (words.size() < 2 || !edit.Options(words, 2, {"handler"}, options))
        return edit.Usage();
    if (!Absolute(edit, words[1], path))
        return false;
    return WriteSession(edit, path, options, hbe::ExportConstants::kExportType_Export, 0x40);
}

// Reads the file into a fresh SessionInfo and prints it as an indented text tree. The open session
// is neither consulted nor changed.
bool ReadSessionFile(SessionEdit& edit, const Words& words)
{
    std::filesystem::path path;
    if (words.size() != 2)
        return edit.Usage();
    const InfoPtr info(new app::session::SessionInfo);
    if (!Absolute(edit, words[1], path) || !ReadInto(edit, path, info))
        return false;
    std::istringstream lines(app::session::WriteSessionInfoTree(*info));
    for (std::string line; std::getline(lines, line);)
        edit.Out() << u"  " << zvcore::UTF8to16(line) << zvcore::endl;
    return true;
}

// Reads one session file and writes it in the format of the other's extension, with a SessionInfo
// as the go-between. The input is read before a writer is looked up, so an unreadable input is
// reported first, and nothing is written unless both steps succeed.
bool ConvertSessionFile(SessionEdit& edit, const Words& words)
{
    std::filesystem::path in, out;
    if (words.size() != 3)
        return edit.Usage();
    const InfoPtr info(new app::session::SessionInfo);
    if (!Absolute(edit, words[1], in) || !Absolute(edit, words[2], out) || !ReadInto(edit, in, info))
        return false;
    app::SessionHost& host = app::SessionHost::Instance();
    zvcore::utility::Guid handler;
    if (!host.GetHandlerID(false, ExtensionOf(out), handler))
        return edit.Fail("no session plug-in writes \"" + out.extension().string() + "\" files");
    const boost::intrusive_ptr<hbe::AsyncOperation> operation = host.CreateExportOperation(
        zvcore::UTF8to16(out.string()), handler, info, hbe::ExportConstants::kExportType_SaveAs, false);
    if (!operation)
        return edit.Fail("the session plug-in for \"" + out.extension().string() + "\" files cannot be reached");
    // Runs the operation directly instead of on a session's queue, since no open session takes
    // part. There is no Settle here: the status is read as soon as this call returns.
    operation->ProcessStart(true);
    const hbe::AsyncOperationError error = operation->GetOperationError();
    if (operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = !error.GetErrorText().empty() ? error.GetErrorText()
                                                                       : app::SessionHost::GetReturnCodeMessage(error.GetErrorCode());
        return edit.Fail(out.string() + " was not written: " + zvcore::UTF16to8(why));
    }
    // Warnings from a completed write are reported without failing the command; the path is still
    // printed as written.
    for (size_t i = 0; i < error.GetWarningCount(); ++i)
        edit.Err() << u"warning: " << error.GetWarningText(i) << zvcore::endl;
    edit.Out() << u"  wrote " << zvcore::UTF8to16(out.string()) << zvcore::endl;
    return true;
}

} // namespace hvhost
