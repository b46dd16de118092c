/*
 * Renders a document's tracks to WAV files in a new work folder, has a session description written
 * beside them and queues that description for the encoder. ExportWithQenc checks and creates the
 * locations, fills a TrackExporter with video, audio, the description and the queueing step in
 * that order, and starts the chain. OnQencExportFinished then cleans up after a failure and
 * reports the outcome. The work folder must be new, because a failure deletes it.
 */
#include "Export/ExportWithQencHelper.h"

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "Diagnostics/DebugDatabaseFlag.h"
#include "Export/AddFileToQencQueueOperation.h"
#include "Export/TrackExporter.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionUIState.h"
#include "hbe/AudioTrack.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PathUtils.h"
#include "hbe/VideoTrackGroup.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;

// For the path /a/b, the first text "Cannot create directory " and the last text "." this gives:
// Cannot create directory "/a/b".
UTF16String Quoted(const char16_t* first, const UTF16String& path, const char16_t* last)
{
    return UTF16String(first) + u"\"" + path + u"\"" + last;
}

} // namespace

// Creates folders as well as checking them: on a true return both the work folder and the
// destination's parent are there. The error text is written on a false return and is otherwise
// left as it was.
bool ExportWithQencHelper::CheckQencExportLocations(const Dir& workFolder, const File& destination, UTF16String& error)
{
    // An existing folder is refused because the clean-up after a failed export would delete what
    // it already held.
    if (workFolder.Exists()) {
        error = Quoted(u"The directory ", workFolder.FullPath(), u" already exists.");
        return false;
    }
    if (!hbe::pathutils::CreateADirectory(workFolder.FullPath(), true)) {
        error = Quoted(u"Cannot create directory ", workFolder.FullPath(), u".");
        return false;
    }
    if (destination.Exists()) {
        error = Quoted(u"The file ", destination.FullPath(), u" already exists.");
        return false;
    }
    const Dir parent = destination.Parent();
    if (!hbe::pathutils::CreateADirectory(parent.FullPath(), true)) {
        error = Quoted(u"Cannot create directory ", parent.FullPath(), u".");
        return false;
    }
    if (!hbe::pathutils::IsDirectoryWritable(parent)) {
        error = Quoted(u"The directory ", parent.FullPath(), u" is not writable.");
        return false;
    }
    return true;
}

// Both the description's extension and its writer are chosen through this one ID, so they agree
// whichever way the debug flag is set.
zvcore::utility::Guid ExportWithQencHelper::GetQencSessionHandlerID()
{
    const bool asSessionFile =
        GetDebugDatabaseFlag(zvcore::debug::DebugDatabase::Instance(), "ExportWithQenc.ExportAsHvsx", false);
    return SessionHost::GetNativeHandlerID(asSessionFile ? SessionHost::kNativePluginIndex_Native
                                                         : SessionHost::kNativePluginIndex_4);
}

// The result is empty when the handler lists no outputs or just empty extensions; the
// description's name then ends in its dot.
UTF16String ExportWithQencHelper::GetFileExtension()
{
    SessionPlugInInfo info;
    SessionHost::Instance().GetPlugInInfoForID(GetQencSessionHandlerID(), info);
    UTF16String extension;
    for (const SessionExtensions& format : info.outputs)
        for (const UTF16String& candidate : format.extensions)
            if (!candidate.empty()) {
                extension = candidate;
                break;
            }
    return extension;
}

bool ExportWithQencHelper::ExportWithQenc(const boost::intrusive_ptr<MultitrackDocument>& document,
                                          const TrackList& tracks, const Dir& workFolder, const File& destination,
                                          const boost::intrusive_ptr<hmc::qencsupport::Preset>& preset,
                                          UTF16String& error, const Completion& completion)
{
    // It reads the session and starts a chain on it: never from another thread while the user works.
    if (!HV_ASSERT_MAIN_THREAD() || !document || !CheckQencExportLocations(workFolder, destination, error))
        return false;
    TrackExporter exporter(
        document, false,
        GetLocString("$$$/app/MultitrackDocument/ExportWithQencHelper/ExportWithQencProgress=Exporting document with "
                     "Orvane Qenc Encoder..."),
        GetLocString("$$$/app/MultitrackDocument/ExportWithQencHelper/ExportWithQencDescription=Export with Orvane "
                     "Qenc Encoder"));

    // Video first: its tracks take the description's first track numbers.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document->GetMultitrackSequence();
    if (sequence && sequence->GetVideoTrackGroup()) {
        const auto& video = *sequence->GetVideoTrackGroup();
        for (size_t i = 0; i < video.GetNumTracks(); ++i)
            exporter.AddVideoTrack(video.GetVideoClipTrack(i));
    }

    // The master's sample rate is used for each audio track, so all the files of one export share
    // a rate.
    hbe::AudioFormat master;
    document->GetMasterTrackAudioFormat(master);
    const int sampleRate = int(master.GetSampleRate());

    // First channel of the next track in the combined layout. A stereo track, an empty one and a
    // six-channel one start at channels 0, 2 and 3, and the count ends at 9.
    uint64_t channel = 0;
    // Counts written files, not tracks: with an empty track between two real ones, the files are
    // still 0.wav and 1.wav.
    int fileNumber = 0;
    for (const auto& track : tracks) {
        if (!track) {
            // An empty entry keeps its place in the description and takes up one channel, but no
            // audio file is named for it.
            exporter.AddEmptyTrack(1, u"Empty Track", channel);
            channel += 1;
            continue;
        }
        const File file(workFolder, zvcore::UTF8to16(std::to_string(fileNumber++) + ".wav"));
        exporter.AddTrack(track, sampleRate, file, channel);
        channel += uint64_t(track->GetAudioFormat().GetChannelCount());
    }

    // A single real track keeps its own layout, such as 5.1. Two or more entries get a
    // multichannel layout over the summed channels, 9 in the example above. An empty list, or one
    // empty entry, falls back to mono.
    zvmediatypes::AudioChannelLayout layout;
    if (tracks.size() == 1 && tracks.front())
        layout = tracks.front()->GetAudioFormat().GetChannelLayout();
    else if (tracks.size() >= 2)
        layout = zvmediatypes::CreateMultichannelLayout(int(channel));
    else
        layout = zvmediatypes::CreateMonoChannelLayout();

    const File description(workFolder, destination.GetTitle() + u"." + GetFileExtension());
    // Stays empty when the document has no asset or no path yet.
    UTF16String sessionName;
    if (const boost::intrusive_ptr<Asset> own = document->GetAsset())
        if (const auto specifier = own->GetAssetSpecifier(); specifier && !specifier->GetPath().empty())
            sessionName = File(specifier->GetPath()).GetName();
    // Has to come before the check below, which tells from the resulting operation whether a
    // writer was found for the handler.
    exporter.SetSessionExport(sessionName, layout, description, GetQencSessionHandlerID(), document->GetSessionUIState());
    if (!exporter.GetSessionExportOperation()) {
        // Queueing a description nobody wrote would hand the encoder nothing; the empty work
        // folder made above goes again.
        hbe::pathutils::DeleteADirectory(workFolder.FullPath());
        error = u"No session writer for the encoder's project format.";
        return false;
    }

    // Added as a follow-up because the queue is given the description's path, and that file has to
    // be written first.
    exporter.AddFollowUpOperation(new AddFileToQencQueueOperation(description, workFolder, destination, preset));
    return exporter.Start(
        [workFolder, completion](boost::intrusive_ptr<hbe::AsyncOperation> operation) {
            // The lambda holds copies of the folder and the completion, since the caller's
            // references may be gone by the time the chain ends.
            OnQencExportFinished(operation, workFolder, completion);
        },
        70);
}

void ExportWithQencHelper::OnQencExportFinished(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                                const Dir& workFolder, const Completion& completion)
{
    // A failed chain counts as failed with or without an error record.
    const int status = operation ? operation->GetOperationStatus() : hbe::kAsyncOperationStatus_Completed;
    // A missing operation was given the status Completed above, so it counts as a success, as does
    // any status other than these two. The work folder is then left in place, with the description
    // that was handed to the queue.
    const bool failed =
        status == hbe::kAsyncOperationStatus_Cancelled || status == hbe::kAsyncOperationStatus_Failed;
    if (failed) {
        // A folder that cannot be deleted is left behind without a report, so that the completion
        // is still called.
        try {
            workFolder.Delete();
        } catch (const zvcore::filesupport::dir_exception&) {
        }
    }
    if (completion)
        completion(!failed);
}

} // namespace app
