/*
 * Builds the operations that write a multitrack session to disk, and the record they write from.
 * CreateMTExportOperation brings the XMP packet up to date, takes a snapshot through
 * CreateSessionInfo and GetSessionState, and gives both path and snapshot to the session host. If
 * asked, it also connects OnSessionExportFinished, which re-points the document after a completed
 * save. Apart from that, GetAudioWithoutFile finds referenced audio that is not on disk, and
 * CreateWriteAudioInMemoryOperation prepares the operation that writes it into the session's
 * folder. The functions prepare work but do not start it.
 */
#include "Export/SessionExport.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Export/ExportController.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/SessionUIState.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlioxHost.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app::session {
namespace {

using DocumentPtr = boost::intrusive_ptr<MultitrackDocument>;
using MetadataPtr = boost::intrusive_ptr<Metadata>;
using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;

/// The MIME type the prepared packet records for a session file.
const char kSessionXmpFormat[] = "application/xml";

/// Brings the packet up to date for the save: the markers written into it, then the marks of a
/// changed file and the save's (or the Save As') identifiers and dates. Nothing without metadata.
void PrepareSessionXmp(const MetadataPtr& metadata, const DocumentPtr& document, bool saveAs)
{
    if (!metadata)
        return;
    // The markers go in before the packet is marked and stamped below, so that the stamped packet
    // already contains them.
    metadata->UpdateXMPFromMarkers(document->GetAudioSampleRate());
    const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata->GetXmpMetadata();
    if (!xmp)
        return;
    // The content mark depends on unsaved audio changes, while the metadata mark is set on every
    // save.
    if (document->IsDirty(Document::kDirtyState_Audio))
        xmp->MarkContentChanged();
    xmp->MarkMetadataChanged();
    if (saveAs)
        xmp->ApplyChangesForSaveAs(kSessionXmpFormat);
    else
        xmp->ApplyChangesForSave(kSessionXmpFormat);
}

/// After the write: a finished save (not a copy, not an export) re-points the document to the
/// written file, clears its metadata when it was not kept in the record, and marks it saved.
void OnSessionExportFinished(const DocumentPtr& document, const zvcore::UTF16String& path, bool copy,
                             bool keepDocumentData, const OperationPtr& operation)
{
    // The cast gives null for a missing operation as well as for one of another type, so both end
    // here without touching the document.
    auto* exported = dynamic_cast<ExportMultitrackOperation*>(operation.get());
    if (copy || !exported)
        return;
    // A cancelled or failed write leaves the document on its old path and still unsaved. An export
    // leaves it there too, since its file is not the document's new home.
    if (exported->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed ||
        exported->GetExportType() == hbe::ExportConstants::kExportType_Export)
        return;
    const boost::intrusive_ptr<Asset> asset = document->GetAsset();
    // An asset without a specifier has no path to change; the completion at the end is still given
    // the new path.
    if (asset) {
        if (const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier())
            specifier->SetPath(path);
    }
    // The redaction is posted as an action to the document's undoer, and before SaveAsCompletion
    // marks the document saved. Without an undoer, metadata or an editor the step is skipped and
    // the save still completes.
    if (!keepDocumentData && asset) {
        const boost::intrusive_ptr<MultiUndoer> undoer = document->GetUndoer();
        const MetadataPtr metadata = asset->GetMetadata();
        if (undoer && metadata) {
            if (const boost::intrusive_ptr<MetadataEditor> editor = MetadataEditor::Create(metadata)) {
                if (const MetadataEditor::ActionPtr action = editor->CreateMetadataRedactAction())
                    undoer->PostAction(action);
            }
        }
    }
    document->SaveAsCompletion(zvcore::filesupport::File(path));
}

/// The document's guard of completions is for the kinds and whoever connects a slot straight to
/// an operation for the document; reached here through a pointer to the member.
struct CompletionGuard : Document {
    // C++ lets a derived class name a protected member of its base through itself, and the
    // resulting pointer has the base's type. It can therefore be applied to a plain Document, and
    // no CompletionGuard object is ever made.
    static Document::AsyncCompletion Guarded(const Document& document, const Document::AsyncCompletion& completion)
    {
        return (document.*&CompletionGuard::GuardedByDocument)(completion);
    }
};

} // namespace

// The second flag is set for a subset of the formats that set the first: 4 gives true and true, 12
// gives true and false, and 0 gives false for both.
void TimeDisplayFlags(int32_t timeFormat, bool& first, bool& second)
{
    first = timeFormat == 3 || timeFormat == 4 || timeFormat == 12 || timeFormat == 13 || timeFormat == 14;
    second = timeFormat == 4 || timeFormat == 13;
}

// Copies view, selection, play position, time display and tempo into the record behind the edit
// interface. It returns false, with nothing written, when the document or the interface is
// missing.
bool GetSessionState(const DocumentPtr& document, const boost::intrusive_ptr<SessionUIState>& viewState,
                     const hsdk::InterfacePtr<hses::IEditSession>& edit)
{
    if (!document || !edit)
        return false;
    // The view state is optional; without it the record's view fields are left as they are and the
    // rest is still written.
    if (viewState)
        edit->SetViewState(viewState->GetViewLeft(), viewState->GetViewLength(), viewState->GetTrackControlsWidth(),
                           viewState->GetVerticalScrollOffset());
    // The record keeps the selection as its left edge and its length.
    edit->SetTimeSelection(document->GetSelectionLeft(), document->GetSelectionLength());
    edit->SetPlayPosition(document->GetPlayPosition());

    Document::TimecodeFormat format{};
    int framesPerSecond = 0;
    int customFramesPerSecond = 0;
    Document::BeatInfo beat;
    document->GetTimeAndBeatInfo(format, framesPerSecond, customFramesPerSecond, beat);
    bool first = false;
    bool second = false;
    TimeDisplayFlags(static_cast<int32_t>(format), first, second);
    edit->SetTimeDisplay(static_cast<int32_t>(format), framesPerSecond, first, second, customFramesPerSecond);
    edit->SetFollowTimeDefaults(document->IsFollowingTimeDefaults());
    edit->SetTempo(beat.tempo, beat.beatsPerBar, beat.noteLength, beat.ticksPerQuarterNote);
    edit->SetSMPTEStart(document->GetSMPTEStart());
    return true;
}

// Never returns null: without a document the record is simply an empty one. The packet is written
// into it here just when the caller passes metadata.
boost::intrusive_ptr<SessionInfo> CreateSessionInfo(const DocumentPtr& document,
                                                    std::map<zvcore::utility::Guid, unsigned>& fileIds,
                                                    SessionExportFlags flags,
                                                    const boost::intrusive_ptr<SessionUIState>& viewState,
                                                    const MetadataPtr& metadata)
{
    boost::intrusive_ptr<SessionInfo> info(new SessionInfo);
    if (!document)
        return info;
    // The edit interface works on info itself, so what is set through it below ends up in the
    // returned record.
    const hsdk::InterfacePtr<hses::IEditSession> edit = CreateEditSession(info, {});
    document->GetSessionInfo(info, edit, fileIds, flags.HasAny(kSessionExport_Copy),
                             flags.HasAny(kSessionExport_KeepDocumentData), false);
    GetSessionState(document, viewState, edit);
    if (metadata) {
        if (const boost::intrusive_ptr<hbe::XmpMetadata> xmp = metadata->GetXmpMetadata()) {
            std::string packet;
            xmp->GetPayload(packet);
            // The converted string is a temporary that lives until this call ends, so its pointer
            // must not be kept beyond it.
            edit->SetXMPMetadata(zvcore::UTF8to16(packet).c_str());
        }
    }
    return info;
}

// Returns null without a document, and also when the session host creates no operation. The caller
// has to start the returned operation.
OperationPtr CreateMTExportOperation(const zvcore::UTF16String& path, const DocumentPtr& document,
                                     const zvcore::utility::Guid& handler, hbe::ExportConstants::ExportType type,
                                     SessionExportFlags flags, const boost::intrusive_ptr<SessionUIState>& viewState)
{
    if (!document)
        return nullptr;
    const bool keepDocumentData = flags.HasAny(kSessionExport_KeepDocumentData);
    const bool saveAs = flags.HasAny(kSessionExport_PrepareForSaveAs);
    const bool copy = flags.HasAny(kSessionExport_Copy);

    MetadataPtr metadata;
    if (const boost::intrusive_ptr<Asset> asset = document->GetAsset())
        metadata = asset->GetMetadata();
    // A copy leaves the document's own metadata as it is.
    if (copy && metadata)
        metadata = metadata->Clone();
    // Must run before the snapshot below, or the record would carry the packet from before this
    // save.
    PrepareSessionXmp(metadata, document, saveAs);

    // A save leaves the packet to the snapshot, which takes it from the document.
    std::map<zvcore::utility::Guid, unsigned> fileIds;
    const boost::intrusive_ptr<SessionInfo> info =
        CreateSessionInfo(document, fileIds, flags, viewState, copy ? metadata : MetadataPtr());
    // Set after the snapshot is filled, so the record carries the name of the file being written
    // and not one taken from the document.
    info->name = zvcore::filesupport::File(path).GetName();

    OperationPtr operation = SessionHost::Instance().CreateExportOperation(path, handler, info, type, copy);
    // A copy of the present state (auto-save, backup) lies beside documents whose own recovery
    // keeps their audio; every other write must name only audio that is on disk.
    if (auto* exported = dynamic_cast<ExportMultitrackOperation*>(operation.get());
        exported && !(copy && type == hbe::ExportConstants::kExportType_Save))
        exported->SetAudioWithoutFile(GetAudioWithoutFile(document));
    // For a copy the handler may still be connected, but OnSessionExportFinished returns at once
    // and the document keeps its path.
    if (operation && flags.HasAny(kSessionExport_RepointDocument)) {
        // Guarded: a document made ready for close before the write ends is not reached.
        operation->ConnectToProcessingFinishedSignal(
            CompletionGuard::Guarded(*document, [document, path, copy, keepDocumentData](OperationPtr finished) {
                OnSessionExportFinished(document, path, copy, keepDocumentData, finished);
            }),
            50);
    }
    return operation;
}

// Maps the path of each referenced wave that is not on disk to its display name. Waves without any
// path share the empty key, and emplace keeps the first one's name. Two unsaved recordings thus
// give a single entry.
std::map<zvcore::UTF16String, zvcore::UTF16String> GetAudioWithoutFile(const DocumentPtr& document)
{
    std::map<zvcore::UTF16String, zvcore::UTF16String> audio;
    if (!document)
        return audio;
    for (const boost::intrusive_ptr<Document>& referenced : document->GetReferencedDocuments()) {
        const auto* wave = dynamic_cast<const WaveDocument*>(referenced.get());
        const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        if (!asset)
            continue;
        const boost::intrusive_ptr<AssetSpecifier> specifier = asset->GetAssetSpecifier();
        const zvcore::UTF16String path = specifier ? specifier->GetPath() : zvcore::UTF16String();
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // not being a file. A directory of that name does not count either.
        if (!path.empty() && std::filesystem::is_regular_file(zvcore::UTF16to8(path), error))
            continue;
        audio.emplace(path, asset->GetDisplayName(true));
    }
    return audio;
}

// A null result has two meanings, told apart by the text in why: empty means there is nothing to
// write, and filled means the audio cannot be written. Callers have to look at it before carrying
// on with the save.
OperationPtr CreateWriteAudioInMemoryOperation(const DocumentPtr& document, zvcore::UTF16String& why)
{
    why.clear();
    if (!document)
        return nullptr;
    const std::map<zvcore::UTF16String, zvcore::UTF16String> unfiled = GetAudioWithoutFile(document);
    if (unfiled.empty())
        return nullptr;
    const zvcore::filesupport::Dir folder = document->GetConformedFilesDir();
    const zvcore::UTF16String cannot = GetLocString(
        "$$$/app/SessionExport/AudioCannotBeWritten=The audio of \"@0\" lies in no file and cannot be written into "
        "\"@1\": @2");
    // Fills @0, @1 and @2 with the audio's name, the folder and the reason. It returns null so
    // that a failing step can set the text and leave in one statement.
    const auto fail = [&](const zvcore::UTF16String& name, const zvcore::UTF16String& reason) {
        why = zvcore::utility::ReplaceInString(cannot, name, folder.FullPath(), reason);
        return nullptr;
    };
    // No single wave is to blame for a folder problem, so the message names the first entry of the
    // map.
    try {
        if (folder.IsEmpty())
            return fail(unfiled.begin()->second, GetLocString("$$$/app/SessionExport/NoSessionFolder=the session has "
                                                              "no folder yet."));
        if (!folder.Exists())
            folder.Create();
    } catch (const zvcore::filesupport::dir_exception& e) {
        return fail(unfiled.begin()->second, zvcore::UTF8to16(e.what()));
    }
    const hbe::PlioxHandlerID handler(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    std::vector<OperationPtr> writes;
    // Holds the paths already given out in this call. Those files are not written yet, so Exists
    // alone would let two waves get the same name.
    std::set<zvcore::UTF16String> taken;
    for (const boost::intrusive_ptr<Document>& referenced : document->GetReferencedDocuments()) {
        const boost::intrusive_ptr<WaveDocument> wave(dynamic_cast<WaveDocument*>(referenced.get()));
        const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        const boost::intrusive_ptr<AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
        const zvcore::UTF16String path = specifier ? specifier->GetPath() : zvcore::UTF16String();
        // Looks up the path in the map made above, so a wave whose file is on disk is skipped.
        // Waves without a path all match the shared empty entry, and each still gets a write of
        // its own.
        const auto entry = asset ? unfiled.find(path) : unfiled.end();
        if (entry == unfiled.end())
            continue;
        // A conformed copy keeps the name it has in the folder; other audio is named after itself.
        zvcore::filesupport::File target;
        const zvcore::filesupport::File own(path);
        // The file is known to be missing, so its old name inside the folder can be used again. A
        // second wave with the same path finds it taken and goes on to the numbered names.
        if (!path.empty() && own.Parent() == folder && !taken.count(own.FullPath())) {
            target = own;
        } else {
            const zvcore::UTF16String title = path.empty() ? asset->GetDisplayName(false) : own.GetTitle();
            // Tries "Take.wav", then "Take 2.wav", "Take 3.wav" and so on up to 9999, and stops at
            // the first name neither on disk nor given out. An empty title becomes "Audio".
            for (int n = 1; n < 10000 && target.IsEmpty(); ++n) {
                const zvcore::filesupport::File candidate(
                    folder, (title.empty() ? zvcore::UTF16String(u"Audio") : title) +
                                (n > 1 ? u" " + zvcore::UTF8to16(std::to_string(n)) : u"") + u".wav");
                if (!candidate.Exists() && !taken.count(candidate.FullPath()))
                    target = candidate;
            }
            if (target.IsEmpty())
                return fail(entry->second, GetLocString("$$$/app/SessionExport/NoFreeName=no free file name is left."));
        }
        // Recorded before the next wave is looked at, so that its search sees this name as used.
        taken.insert(target.FullPath());
        ExportController controller(wave, asset, true);
        controller.SetMetadataInclusion(true);
        controller.SetExecuteWithoutUndo(true);
        zvcore::UTF16String message;
        if (!controller.SetFilterID(handler))
            return fail(entry->second, GetLocString("$$$/app/SessionExport/NoWaveWriter=no WAVE writer is installed."));
        // Its samples as the session plays them (converted or decoded audio is float): a narrower
        // file would change what a reopened session plays.
        hbe::AudioFormat format;
        asset->GetAudioFormat(format);
        // Rate and channel layout stay as they are, and dither is off. A 16-bit stereo wave at
        // 44100 Hz becomes a 32-bit stereo file at 44100 Hz, while float audio needs no conversion
        // settings.
        if (format.GetSampleType() != pliox::kAudioSampleType_32BitFloat) {
            hbe::ConvertSampleTypeParameters exact;
            exact.targetSampleRate = format.GetSampleRate();
            exact.targetBitDepth = 32;
            exact.targetChannelLayout = format.GetChannelLayout();
            exact.dither = false;
            controller.SetFileConversionSettings(exact);
        }
        OperationPtr write = controller.CreateExportOperation(target, message);
        // One failure gives up the whole set: the operations collected so far are released on
        // return, and the controller's message becomes the reason.
        if (!write)
            return fail(entry->second, message);
        writes.push_back(std::move(write));
    }
    if (writes.empty())
        return nullptr;
    // A single write is returned as it is; two or more are wrapped so that the caller has one
    // operation to start and watch.
    if (writes.size() == 1)
        return writes.front();
    return new hbe::MultiAsyncOperation(
        GetLocString("$$$/app/SessionExport/WriteAudioProgress=Writing the session's audio..."),
        GetLocString("$$$/app/SessionExport/WriteAudioDescription=Write the Session's Audio"), writes);
}

} // namespace app::session
