/*
 * Renders the session to audio files in several forms: a mix opened as a new document, a single
 * track, a set of stems, a folder for a video editor, a job for an encoder, and a mixdown of
 * chosen masters and tracks. Each verb checks its words, builds the matching application helper or
 * operation, lets it run through Settle, and only then reads statuses and prints what was written.
 * The export words are parsed by one shared function, and a verb's own keys are returned to it
 * unchecked. Failures are reported through the SessionEdit, and the verb returns false.
 */
#include "SessionMixdownEdits.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "CommandRunner.h"
#include "EditSupport.h"
#include "ExportWords.h"
#include "Export/TrackExport.h"
#include "Export/ExportToCinevoHelper.h"
#include "Export/ExportWithQencHelper.h"
#include "Batch/Actions/ConvertSampleTypeBatchAction.h"
#include "Batch/Saving/MultitrackMixdownHelper.h"
#include "hbe/PlioxHost.h"
#include "Asset/Asset.h"
#include "Export/SessionExport.h"
#include "Export/TrackExporter.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionRecords/SessionInfoUtilities.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionUIState.h"
#include "hbe/MultiAsyncOperation.h"
#include "zvcore/filesupport/Dir.h"

#include <filesystem>
#include <algorithm>
#include <sstream>
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackSequence.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/MarkerContainer.h"

namespace hvhost {

namespace {

/// The words from `first` on: the export words (format=, bits=, rate=, quality=, bitrate=,
/// metadata=) into `choice`, the verb's own keys into `options`; false (a usage failure) for any
/// other word, a value a key does not take, or a key given twice.
bool ReadExportOptions(SessionEdit& edit, const Words& words, size_t first, const std::vector<std::string>& keys,
                       ExportWords& choice, std::map<std::string, std::string>& options)
{
    // Holds the keys of both groups, so a repeat is caught whether the key is an export word or
    // one of the verb's own.
    std::set<std::string> seen;
    for (size_t i = first; i < words.size(); ++i) {
        // Splits at the first '=', so a value may itself contain one: "rate=48000" gives "rate"
        // and "48000". A word without '=' or with nothing before it has an empty key and is
        // refused below.
        const size_t equals = words[i].find('=');
        const std::string key = equals == std::string::npos ? std::string() : words[i].substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : words[i].substr(equals + 1);
        if (key.empty() || !seen.insert(key).second)
            return edit.Usage();
        // The verb's own keys are looked up first, and their values are stored as they stand; the
        // verb has to check them itself.
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            options.emplace(key, value);
        else if (!ReadExportWord(key, value, choice))
            return edit.Usage();
    }
    return true;
}

/// The sample type bits= asks for; unknown when it asks for none.
pliox::AudioSampleType SampleTypeOf(const ExportWords& choice)
{
    if (!choice.bits)
        return pliox::kAudioSampleType_Unknown;
    // Any width other than 16 or 24 becomes float, so bits=32 means 32-bit float and not integer
    // samples.
    return *choice.bits == 16 ? pliox::kAudioSampleType_16Bit
           : *choice.bits == 24 ? pliox::kAudioSampleType_24Bit
                                : pliox::kAudioSampleType_32BitFloat;
}

/// Whether any export word was given.
bool AnyGiven(const ExportWords& choice)
{
    // Metadata counts only when it is switched off; a choice with metadata on looks the same as
    // one where the word was left out.
    return choice.formatGiven || !choice.metadata || choice.bits || choice.rate || choice.quality || choice.bitRate;
}

} // namespace

// Mixes the session, a time selection or the selected clips into a new wave document and, with a
// PATH, also leaves a file. The file comes either from the render itself or from an export of the
// new document.
bool MixdownToNewFile(SessionEdit& edit, const Words& words)
{
    using Command = app::MultitrackDocument::MixdownPtr (app::MultitrackDocument::*)(const std::string&);
    // Maps the word to the document's member function, which is called through the pointer further
    // down, so a new kind needs only an entry here.
    static const std::map<std::string, Command> kinds = {
        {"all", &app::MultitrackDocument::MixdownAllToNewFile},
        {"selection", &app::MultitrackDocument::MixdownSelectionToNewFile},
        {"clips", &app::MultitrackDocument::MixdownSelectedClipsToNewFile},
    };
    if (words.size() < 2)
        return edit.Usage();
    const auto kind = kinds.find(words[1]);
    if (kind == kinds.end())
        return edit.Usage();
    // The third word is a PATH only if it has no '='. In `all out.wav rate=48000` the options
    // start at index 3, in `all rate=48000` at index 2.
    const bool named = words.size() > 2 && words[2].find('=') == std::string::npos;
    const std::string path = named ? words[2] : std::string();
    ExportWords choice;
    std::map<std::string, std::string> none;
    if (!ReadExportOptions(edit, words, named ? 3 : 2, {}, choice, none))
        return false;
    // Without a PATH no file is written, so export words would have no effect; they are refused
    // and not ignored.
    if (!named && AnyGiven(choice))
        return edit.Fail("the export words are for a mixdown written to a file: give its PATH");
    std::string why;
    if (named && !ResolveFormat(path, choice, why))
        return edit.Fail(why);
    // The document would mix a range of no length: no file of 0 samples is made for it.
    if (words[1] == "selection" && edit.Session()->GetSelectionLength() <= 0)
        return edit.Fail("nothing selected");
    // A float WAV file of the mix alone is written by the render in its own pass, and the new
    // document reads it; any other file (another format, the session's markers) is exported
    // from the new document, as `--edit export` exports it.
    const auto markers = edit.Session()->GetMarkerContainer();
    // True when the file needs more than the render's own pass: an export word was given or the
    // session has markers.
    const bool exported = named && (AnyGiven(choice) || (markers && !markers->GetAllMarkers().empty()));
    // An exported mix is rendered with an empty path, so that only ExportWaveDocument below writes
    // to PATH. Otherwise the render gets the PATH directly, which is empty when none was named.
    const app::MultitrackDocument::MixdownPtr mixdown =
        (edit.Session().get()->*(kind->second))(exported ? std::string() : path);
    if (!mixdown)
        return edit.Fail("nothing to mix down");
    Settle();
    if (mixdown->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = mixdown->GetOperationError().GetErrorText();
        // With a PATH, whatever stopped the mix kept the file from being written.
        if (!path.empty())
            return edit.Fail("cannot write \"" + path + "\": " + zvcore::UTF16to8(why));
        return edit.Fail("the mixdown did not complete" + (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    // The completion made the new document the active one.
    const boost::intrusive_ptr<app::WaveDocument> document(
        dynamic_cast<app::WaveDocument*>(app::DocumentManager::Get().GetActiveDocument().get()));
    // The cast gives null when the active document is not a wave document, so this also catches a
    // mix that ended without opening one.
    if (!document)
        return edit.Fail("the mixdown made no document");
    edit.Out() << u"  mixdown \"" << document->GetWaveAsset()->GetDisplayName(false) << u"\" duration "
               << static_cast<long long>(document->GetDuration()) << zvcore::endl;
    if (exported) {
        std::string failed;
        if (!ExportWaveDocument(*document, path, choice, ExportKind::Export, false, edit.Out(), failed)) {
            // The session is made active again before this failure return too, since the new
            // document would otherwise stay the active one.
            app::DocumentManager::Get().SetActiveDocument(edit.Session());
            return edit.Fail("cannot write \"" + path + "\": " + failed);
        }
    }
    // The session stays the one later lines run on.
    app::DocumentManager::Get().SetActiveDocument(edit.Session());
    if (!path.empty())
        edit.Out() << u"  wrote " << path << zvcore::endl;
    return true;
}

// Exports one track, named by its row or as "master", to a single PATH. The work is two
// operations, a render and a write, which are run here one after the other.
bool ExportTrack(SessionEdit& edit, const Words& words)
{
    if (words.size() < 3)
        return edit.Usage();
    ExportWords choice;
    std::map<std::string, std::string> options;
    // The verb has no keys of its own, so this map stays empty and any word that is not an export
    // word is a usage failure.
    if (!ReadExportOptions(edit, words, 3, {}, choice, options))
        return false;
    const std::string& path = words[2];
    std::string why;
    if (!ResolveFormat(path, choice, why))
        return edit.Fail(why);
    WarnIgnoredOptions(choice);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = edit.Session()->GetMultitrackSequence();
    boost::intrusive_ptr<hbe::AudioTrack> track;
    if (words[1] == "master") {
        track = sequence->GetAudioTrackGroup()->GetMasterTrack();
    } else {
        // The cast gives null for a row that holds something other than an audio track, so such a
        // row ends the verb as a missing one does.
        track = boost::dynamic_pointer_cast<hbe::AudioTrack>(edit.TrackOfRow(words[1]));
        if (!track)
            return false;
    }
    // Starts from the track's channels at the session's rate in 32-bit float; rate= and bits= then
    // replace only their own part. A stereo track in a 48000 Hz session with bits=24 is written as
    // stereo, 48000 Hz, 24-bit.
    hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(track->GetAudioFormat().GetChannelCount(),
                                                                       sequence->GetAudioFormat().GetSampleRate());
    format.SetChannelLayout(track->GetAudioFormat().GetChannelLayout());
    format.SetSampleType(pliox::kAudioSampleType_32BitFloat);
    if (choice.rate)
        format.SetSampleRate(*choice.rate);
    // Tested first because SampleTypeOf returns the unknown type when bits= is absent, which would
    // overwrite the float default.
    if (choice.bits)
        format.SetSampleType(SampleTypeOf(choice));
    app::TrackFileSettings file;
    file.handler = HandlerOf(choice.type);
    file.privateSettings = zvcore::UTF8to16(PrivateSettingsOf(choice));
    const app::TrackExportResult result =
        app::CreateTrackExport(edit.Session(), track, format, zvcore::filesupport::File(zvcore::UTF8to16(path)),
                               choice.metadata, u"Rendering Track...", u"Render Track", file);
    // Both halves are needed: a render without a writer leaves no file, and a writer without a
    // render has no samples.
    if (!result.renderOperation || !result.writeOperation)
        return edit.Fail("the track has nothing to export");
    // The order matters: the write is queued only after the render has settled and completed, so a
    // failed render never reaches the writer.
    for (const auto& operation : {result.renderOperation, result.writeOperation}) {
        if (!hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal))
            return edit.Fail("the export cannot be started");
        Settle();
        if (operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
            const zvcore::UTF16String why = operation->GetOperationError().GetErrorText();
            return edit.Fail("the track export did not complete" +
                             (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
        }
    }
    // The file list is read after both operations have completed, so a failed export prints no
    // "wrote" line.
    for (const auto& [written, frames] : result.files)
        edit.Out() << u"  wrote " << written.FullPath() << u" frames " << static_cast<long long>(frames) << zvcore::endl;
    WarnClippedSamples(result.writeOperation, result.files.size() > 1);
    return true;
}

namespace {

/// "mono,stereo,51" as channel counts in the order given; false for another word or a repeat.
bool ParseLayouts(const std::string& text, std::vector<int>& layouts)
{
    // The counts double as the identity of a layout, so "stereo,mono" gives 2 and 1, and
    // "mono,mono" is refused as a repeat.
    static const std::map<std::string, int> kCounts = {{"mono", 1}, {"stereo", 2}, {"51", 6}};
    std::stringstream words(text);
    std::string word;
    // An empty word between two commas matches nothing and is refused, while a single trailing
    // comma yields no further word and is accepted.
    while (std::getline(words, word, ',')) {
        const auto count = kCounts.find(word);
        if (count == kCounts.end() || std::find(layouts.begin(), layouts.end(), count->second) != layouts.end())
            return false;
        layouts.push_back(count->second);
    }
    // An empty text never enters the loop, so layouts= without a value ends here as false.
    return !layouts.empty();
}

} // namespace

// Covers the same three counts that ParseLayouts produces. Any other count gives null, which a
// caller has to rule out before making a string of it.
const char16_t* LayoutSuffix(int channels)
{
    switch (channels) {
    case 1:
        return u"_Mono";
    case 2:
        return u"_Stereo";
    case 6:
        return u"_51";
    default:
        return nullptr;
    }
}

// Exports the session's tracks, buses or master as separate files into a folder, and optionally
// writes a session file describing them. The master can be exported several times, once for each
// layout asked for.
bool ExportStems(SessionEdit& edit, const Words& words)
{
    if (words.size() < 2)
        return edit.Usage();
    ExportWords choice;
    std::map<std::string, std::string> options;
    if (!ReadExportOptions(edit, words, 2, {"kind", "layouts", "session"}, choice, options))
        return false;
    WarnIgnoredOptions(choice);
    const boost::intrusive_ptr<app::MultitrackDocument> session = edit.Session();
    // The session's rate unless rate= replaces it; the same value goes to every AddTracksOfKind
    // call below.
    int rate = int(session->GetMultitrackSequence()->GetAudioFormat().GetSampleRate());
    if (choice.rate)
        rate = *choice.rate;
    // The numbers are the kinds AddTracksOfKind takes; 3 for the master is also written out in the
    // layouts loop, so the two have to agree.
    static const std::map<std::string, int> kKinds = {{"tracks", 1}, {"buses", 2}, {"master", 3}};
    int kind = 1;
    if (const auto given = options.find("kind"); given != options.end()) {
        const auto known = kKinds.find(given->second);
        if (known == kKinds.end())
            return edit.Usage();
        kind = known->second;
    }
    std::vector<int> layouts;
    if (const auto given = options.find("layouts"); given != options.end() && !ParseLayouts(given->second, layouts))
        return edit.Usage();
    // A list of layouts applies only to the master, so it is refused for tracks and buses,
    // including the default kind when kind= is left out.
    if (!layouts.empty() && kind != 3)
        return edit.Fail("layouts are for the master: add kind=master");
    std::filesystem::path description;
    if (const auto given = options.find("session"); given != options.end()) {
        description = given->second;
        // The extension has to match exactly, case included. This is checked before the folder is
        // made, so a wrong name leaves nothing on disk.
        if (description.extension() != ".hvsx")
            return edit.Fail("the description is a session file, named NAME.hvsx: " + given->second);
    }

    const std::filesystem::path folderPath(words[1]);
    std::error_code error;
    // A folder that already exists is not an error, so stems can be exported into it again. The
    // error_code form reports a failure here without throwing.
    std::filesystem::create_directories(folderPath, error);
    if (error || !std::filesystem::is_directory(folderPath))
        return edit.Fail("cannot make the folder \"" + words[1] + "\"");
    const zvcore::filesupport::Dir folder(zvcore::UTF8to16(std::filesystem::absolute(folderPath).string()));

    app::TrackExporter exporter(session, choice.metadata, u"Exporting Tracks...", u"Export Tracks");
    app::TrackFileSettings file;
    file.handler = HandlerOf(choice.type);
    file.privateSettings = zvcore::UTF8to16(PrivateSettingsOf(choice));
    // Without bits= this is the unknown type, which names no particular sample type for the files.
    file.sampleType = SampleTypeOf(choice);
    exporter.SetFileSettings(file);
    // The description is optional. Its name is the file's stem, so "out/Mix.hvsx" is described as
    // "Mix", and it takes the master's channel layout.
    if (!description.empty()) {
        const auto master = session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack();
        exporter.SetSessionExport(zvcore::UTF8to16(description.stem().string()), master->GetAudioFormat().GetChannelLayout(),
                                  zvcore::filesupport::File(zvcore::UTF8to16(std::filesystem::absolute(description).string())),
                                  app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native),
                                  session->GetSessionUIState());
        // Checked before any track is added, so that a session file that cannot be written stops
        // the verb before audio is rendered.
        if (!exporter.GetSessionExportOperation())
            return edit.Fail("the session file cannot be written: no session plug-in");
    }
    // Without layouts a single call adds everything of the kind and passes no format of its own.
    // With layouts the master is added once per entry, each with its own format and suffix.
    if (layouts.empty()) {
        exporter.AddTracksOfKind(kind, nullptr, rate, folder, nullptr, nullptr, nullptr);
    } else {
        for (const int channels : layouts) {
            hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate);
            format.SetSampleType(choice.bits ? SampleTypeOf(choice) : pliox::kAudioSampleType_32BitFloat);
            // The suffix keeps the files of one master apart: layouts=mono,51 adds it twice, with
            // "_Mono" and "_51". ParseLayouts admits only 1, 2 and 6, so the suffix is not null
            // here.
            const zvcore::UTF16String suffix = LayoutSuffix(channels);
            exporter.AddTracksOfKind(3, &format, rate, folder, nullptr, nullptr, &suffix);
        }
    }
    std::vector<boost::intrusive_ptr<app::session::AudioTrackInfo>> audio;
    std::vector<boost::intrusive_ptr<app::session::VideoTrackInfo>> video;
    std::vector<boost::intrusive_ptr<app::session::WaveFileInfo>> files;
    // The records are collected before the export starts and kept until it ends, when `files`
    // supplies the paths and frame counts to print.
    exporter.CollectSessionRecords(audio, video, files);
    boost::intrusive_ptr<hbe::AsyncOperation> chain;
    // The callback hands over the finished operation, which is kept because its status and error
    // text are needed after Settle. A false result means there was nothing to start.
    if (!exporter.Start([&chain](boost::intrusive_ptr<hbe::AsyncOperation> finished) { chain = finished; }, 50))
        return edit.Fail("nothing to export");
    Settle();
    // If the callback never ran, `chain` is still null; the status is then taken as 0 and the
    // reason left empty, so the null pointer is not followed.
    const int status = chain ? chain->GetOperationStatus() : 0;
    if (status != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = chain ? chain->GetOperationError().GetErrorText() : zvcore::UTF16String();
        return edit.Fail(std::string("the export did not complete (") + OperationStatusName(status) + ")" +
                         (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    // Reached only for a completed export, so a failed one lists no files.
    for (const auto& written : files)
        edit.Out() << u"  wrote " << written->path << u" frames " << static_cast<long long>(written->duration) << zvcore::endl;
    WarnClippedSamples(chain, true);
    if (!description.empty())
        edit.Out() << u"  session " << zvcore::UTF8to16(std::filesystem::absolute(description).string()) << zvcore::endl;
    return true;
}

// Writes a session file and its audio into a folder through the helper for the video editor. The
// words are the folder, a text handed on to BeginExport, the kind, and then the options.
bool ExportForVideoEditor(SessionEdit& edit, const Words& words)
{
    // The count covers the verb and its three required words, which makes words[1] to words[3]
    // valid below.
    if (words.size() < 4)
        return edit.Usage();
    static const std::map<std::string, app::ExportToCinevoHelper::ExportType> kKinds = {
        {"tracks", app::ExportToCinevoHelper::kExportType_ClipTracks},
        {"buses", app::ExportToCinevoHelper::kExportType_Buses},
        {"master", app::ExportToCinevoHelper::kExportType_Master}};
    const auto kind = kKinds.find(words[3]);
    std::map<std::string, std::string> options;
    if (kind == kKinds.end() || !edit.Options(words, 4, {"layouts", "rate", "open"}, options))
        return edit.Usage();
    const boost::intrusive_ptr<app::MultitrackDocument> session = edit.Session();
    boost::intrusive_ptr<app::ExportToCinevoHelper> helper(new app::ExportToCinevoHelper(session));
    helper->SetExportSettings(kind->second);
    if (const auto given = options.find("layouts"); given != options.end()) {
        std::vector<int> layouts;
        if (!ParseLayouts(given->second, layouts))
            return edit.Usage();
        if (kind->second != app::ExportToCinevoHelper::kExportType_Master)
            return edit.Fail("layouts are for the master");
        // Turns the list into the three switches the helper takes, so order no longer matters:
        // layouts=mono,51 gives true, false, true.
        const auto has = [&](int n) { return std::find(layouts.begin(), layouts.end(), n) != layouts.end(); };
        helper->SetMasterExportSettings(has(1), has(2), has(6));
    }
    if (const auto given = options.find("rate"); given != options.end()) {
        int64_t hz = 0;
        // Both ends of the range are allowed. The test is made on the 64-bit value, so the
        // narrowing to 32 bits below cannot change it.
        if (!ParseInteger(given->second, hz) || hz < 1000 || hz > 768000)
            return edit.Usage();
        helper->SetSampleRate(int32_t(hz));
    }
    if (const auto given = options.find("open"); given != options.end()) {
        // Only "0" and "1" are taken; without open= the helper keeps its own setting.
        if (given->second != "0" && given->second != "1")
            return edit.Usage();
        helper->SetOpenInCinevo(given->second == "1");
    }
    const std::filesystem::path folder = std::filesystem::absolute(words[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        return edit.Fail("cannot make the folder \"" + words[1] + "\"");
    // The session file is named after its folder: the folder "/work/Show" gets
    // "/work/Show/Show.hvsx".
    const std::filesystem::path sessionFile = folder / (folder.filename().string() + ".hvsx");
    // The operation is only created here; it is handed to the helper below, and its status is read
    // after Settle.
    const boost::intrusive_ptr<hbe::AsyncOperation> write = app::session::CreateMTExportOperation(
        zvcore::UTF8to16(sessionFile.string()), session,
        app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native),
        hbe::ExportConstants::kExportType_Export, app::session::SessionExportFlags(0x24), session->GetSessionUIState());
    // The session's record is reachable only through the concrete operation type, so both a
    // missing operation and a missing record end the verb here.
    const auto* operation = dynamic_cast<app::ExportMultitrackOperation*>(write.get());
    if (!operation || !operation->GetSessionInfo())
        return edit.Fail("the session file cannot be written: no session plug-in");
    // The helper gets a copy of the record, so its changes stay apart from the record the
    // operation holds. The list of files printed below is read from this copy.
    const boost::intrusive_ptr<app::session::SessionInfo> record = app::session::CloneSessionInfo(*operation->GetSessionInfo());
    if (!record)
        return edit.Fail("the session's record cannot be copied");
    helper->SetMultitrackExportOperation(write);
    helper->BeginExport(record, zvcore::UTF8to16(folder.string()), zvcore::UTF8to16(words[2]));
    Settle();
    const int status = write->GetOperationStatus();
    // The files are listed before the status is judged, so an export that stopped part of the way
    // still shows the files in its record.
    for (const auto& file : record->files)
        edit.Out() << u"  wrote " << file->path << u" frames " << static_cast<long long>(file->duration) << zvcore::endl;
    if (status == hbe::kAsyncOperationStatus_Completed)
        edit.Out() << u"  session " << zvcore::UTF8to16(sessionFile.string()) << zvcore::endl;
    if (status != hbe::kAsyncOperationStatus_Completed && !record->files.empty())
        return edit.Fail(std::string("the export did not complete (") + OperationStatusName(status) + ")");
    // Starting the other program is reported separately: the files and the session may already be
    // written and listed when this fails.
    if (!helper->GetLaunchError().empty())
        return edit.Fail(helper->GetLaunchError());
    return true;
}

// Hands tracks to an encoder through a work folder. The words are the work folder, the destination
// file, the preset, and then one or more tracks in the order they are to be passed on.
bool ExportWithEncoder(SessionEdit& edit, const Words& words)
{
    if (words.size() < 5)
        return edit.Usage();
    app::ExportWithQencHelper::TrackList tracks;
    int32_t channels = 0;
    for (size_t i = 4; i < words.size(); ++i) {
        // The word "empty" keeps a place in the list with a null track and counts as one channel.
        // A stereo track, "empty" and a mono track together make 2 + 1 + 1 = 4 channels for the
        // preset.
        if (words[i] == "empty") {
            tracks.push_back(nullptr);
            channels += 1;
            continue;
        }
        const auto track = boost::dynamic_pointer_cast<hbe::AudioTrack>(edit.TrackOfRow(words[i]));
        if (!track)
            return false;
        tracks.push_back(track);
        channels += int32_t(track->GetAudioFormat().GetChannelCount());
    }
    const boost::intrusive_ptr<app::MultitrackDocument> session = edit.Session();
    // Made absolute and normalised, so "." and ".." are resolved in the text: "/a/./b/../c"
    // becomes "/a/c".
    const zvcore::filesupport::Dir work(zvcore::UTF8to16(std::filesystem::absolute(words[1]).lexically_normal().string()));
    const zvcore::filesupport::File destination(
        zvcore::UTF8to16(std::filesystem::absolute(words[2]).lexically_normal().string()));
    // These three are written by the call or its callback by reference, so they have to live until
    // Settle has returned.
    int completions = 0;
    bool success = false;
    zvcore::UTF16String error;
    if (!app::ExportWithQencHelper::ExportWithQenc(
            session, tracks, work, destination, new hmc::qencsupport::Preset(zvcore::UTF8to16(words[3]), channels),
            error, [&](bool ok) {
                ++completions;
                success = ok;
            }))
        return edit.Fail(error.empty() ? std::string("nothing to export") : zvcore::UTF16to8(error));
    // The chain is the session's job now: kept to tell why it failed.
    const boost::intrusive_ptr<hbe::AsyncOperation> chain = session->GetAsset()->GetCurrentProcessingJob(false);
    Settle();
    // Success needs exactly one callback, and that one reporting true. No callback at all is a
    // failure, even though ExportWithQenc accepted the job.
    if (completions != 1 || !success) {
        const zvcore::UTF16String why = chain ? chain->GetOperationError().GetErrorText() : zvcore::UTF16String();
        return edit.Fail("the export to the encoder did not complete" +
                         (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    // Says "queued" and not "wrote", because the line stands for the handover to the encoder and
    // not for a finished destination file.
    edit.Out() << u"  queued " << work.FullPath() << u" for " << destination.FullPath() << u" preset " << words[3]
               << zvcore::endl;
    return true;
}

// Exports any mix of masters and named tracks in one run. PATH gives the folder and the base name,
// and the format, conversion and writer options go into the helper's batch save settings before
// BeginExport.
bool ExportMixdown(SessionEdit& edit, const Words& words)
{
    if (words.size() < 2)
        return edit.Usage();
    ExportWords choice;
    std::map<std::string, std::string> options;
    if (!ReadExportOptions(edit, words, 2, {"masters", "tracks", "style"}, choice, options))
        return false;
    std::string why;
    if (!ResolveFormat(words[1], choice, why))
        return edit.Fail(why);
    WarnIgnoredOptions(choice);
    const boost::intrusive_ptr<app::MultitrackDocument> session = edit.Session();
    const boost::intrusive_ptr<app::MultitrackMixdownHelper> helper(new app::MultitrackMixdownHelper(session));
    using Helper = app::MultitrackMixdownHelper;
    // The surround master is spelled "5.1" here, while the layouts= key of the other verbs takes
    // "51".
    if (const auto given = options.find("masters"); given != options.end()) {
        static const std::map<std::string, Helper::MasterExportType> kMasters = {
            {"mono", Helper::kMasterExportType_Mono},
            {"stereo", Helper::kMasterExportType_Stereo},
            {"5.1", Helper::kMasterExportType_51}};
        std::stringstream list(given->second);
        std::string word;
        while (std::getline(list, word, ',')) {
            const auto known = kMasters.find(word);
            if (known == kMasters.end())
                return edit.Usage();
            helper->AddExportMaster(known->second);
        }
    }
    // Tracks are matched by their exact names, split at commas, so a name that contains a comma
    // cannot be given.
    if (const auto given = options.find("tracks"); given != options.end()) {
        const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
        std::stringstream list(given->second);
        std::string name;
        while (std::getline(list, name, ',')) {
            bool found = false;
            // The loop does not stop at the first match, so every audio track with that name is
            // added. Tracks that are not audio are passed over by the cast.
            for (int i = 0; i < group->GetNumTracks(); ++i) {
                const auto track = boost::dynamic_pointer_cast<hbe::AudioTrack>(group->GetTrackAtIndex(i));
                if (track && zvcore::UTF16to8(track->GetName()) == name) {
                    helper->AddExportTrack(track);
                    found = true;
                }
            }
            if (!found)
                return edit.Fail("no track is named \"" + name + "\"");
        }
    }
    if (const auto given = options.find("style"); given != options.end()) {
        static const std::map<std::string, app::ExportMixdownStyle> kStyles = {
            {"all", app::kExportMixdownStyle_EntireSession},
            {"selection", app::kExportMixdownStyle_TimeSelection},
            {"clips", app::kExportMixdownStyle_SelectedClips}};
        const auto known = kStyles.find(given->second);
        if (known == kStyles.end())
            return edit.Usage();
        helper->SetMixdownExportStyle(known->second);
    }
    // The stereo master is the default only when nothing was chosen; tracks= alone exports those
    // tracks and no master.
    if (helper->GetMasterExportSet().empty() && helper->GetTrackExportSet().empty())
        helper->AddExportMaster(Helper::kMasterExportType_Stereo);

    const std::filesystem::path base = std::filesystem::absolute(words[1]).lexically_normal();
    std::error_code error;
    // Only the parent folder is made, since the last part of PATH is the base name and not a
    // folder.
    std::filesystem::create_directories(base.parent_path(), error);
    if (error || !std::filesystem::is_directory(base.parent_path()))
        return edit.Fail("cannot make the folder \"" + base.parent_path().string() + "\"");
    // A reference into the helper, so the changes below apply to the settings BeginExport will
    // use.
    app::BatchSaveSettings& settings = helper->GetBatchSaveSettings();
    settings.SetPluginFilterID(HandlerOf(choice.type));
    settings.SetIncludeMetadata(choice.metadata);
    {
        // The conversion bits= and rate= ask for, over the settings' own.
        boost::intrusive_ptr<app::ConvertSampleTypeBatchAction> conversion =
            boost::dynamic_pointer_cast<app::ConvertSampleTypeBatchAction>(settings.GetConversionSettings().Clone());
        // The cast gives null when the settings hold no conversion of this type; a fresh one then
        // takes its place.
        if (!conversion)
            conversion = new app::ConvertSampleTypeBatchAction;
        if (choice.rate) {
            bool doing = false, filter = true;
            uint32_t old = 0;
            double quality = 50.0;
            // The current values are read first because the setter takes all of them at once; only
            // the rate and the switch that turns the conversion on are replaced, while quality and
            // filter are written back.
            conversion->GetSampleRateSettings(doing, old, quality, filter);
            conversion->SetSampleRateSettings(true, uint32_t(*choice.rate), quality, filter);
        }
        if (choice.bits) {
            bool doing = false, dither = false, same = false;
            uint32_t depth = 0;
            dsp::DitherPDF pdf{};
            dsp::DitherShaping shaping{};
            double crossover = 0, strength = 0;
            dsp::DitherAdaptive adaptive{};
            hbe::DitherDynamicAmountType dynamic{};
            // Works as for the rate: the dither values are read and written back, so bits= changes
            // only the depth and turns the conversion on.
            conversion->GetBitDepthSettings(doing, depth, dither, same, pdf, shaping, crossover, strength, adaptive, dynamic);
            conversion->SetBitDepthSettings(true, uint32_t(*choice.bits), dither, same, pdf, shaping, crossover, strength,
                                            adaptive, dynamic);
        }
        // The changes were made on a clone, so they have no effect on the settings until it is put
        // back here.
        settings.SetConversionSettings(*conversion);
    }
    // The map is needed only when the export words produce options for the writer; otherwise the
    // settings keep the map they have.
    if (const std::string own = PrivateSettingsOf(choice); !own.empty()) {
        // The writer's options for the file of every layout and sample type a mixdown comes in.
        app::BatchSaveSettings::PluginSettingsMap map;
        const int rate = int(session->GetMultitrackSequence()->GetAudioFormat().GetSampleRate());
        std::vector<zvmediatypes::AudioChannelLayout> layouts = {zvmediatypes::CreateMultichannelLayout(1),
                                                                 zvmediatypes::CreateMultichannelLayout(2),
                                                                 zvmediatypes::CreateMultichannelLayout(6)};
        // Chosen tracks may have layouts other than the three masters, so theirs are added; a null
        // entry in the set is skipped.
        for (const auto& track : helper->GetTrackExportSet())
            if (track)
                layouts.push_back(track->GetAudioFormat().GetChannelLayout());
        // Every layout is paired with four sample types, since the lookup is by format. With one
        // chosen track that is 4 layouts by 4 types, or 16 assignments, and equal formats share
        // one entry.
        for (const auto& layout : layouts)
            for (const pliox::AudioSampleType type : {pliox::kAudioSampleType_8Bit, pliox::kAudioSampleType_16Bit,
                                                      pliox::kAudioSampleType_24Bit, pliox::kAudioSampleType_32BitFloat}) {
                hbe::AudioFormat format = hbe::AudioFormat::CreateAudioFormat(layout, rate);
                format.SetSampleType(type);
                map[format] = zvcore::UTF8to16(own);
            }
        settings.SetPluginSettingsMap(map);
    }
    // The same parent folder that was made above, so the settings and the file passed to
    // BeginExport agree on the place.
    settings.SetLocation(zvcore::UTF8to16(base.parent_path().string()));
    settings.SetLocationOptions(false, true);
    settings.SetFileNameOptions(u"", u"");
    settings.UseFilenameTemplate(false);
    settings.SetDoneActionSettings(false, true);

    std::vector<std::string> written;
    // The callback may run several times, once for a step, and adds to `written` by reference, so
    // the list is read only after Settle.
    helper->BeginExport(zvcore::filesupport::File(zvcore::UTF8to16(base.string())),
                        [&written](boost::intrusive_ptr<hbe::AsyncOperation> step, const zvcore::UTF16String& path,
                                   const zvcore::utility::Guid&, const zvcore::utility::Guid&) {
                            const auto* chain = dynamic_cast<hbe::MultiAsyncOperation*>(step.get());
                            // A path is listed only if its step completed and is a chain that
                            // holds a second operation, at index 1; a step of another type gives
                            // null from the cast and is left out.
                            if (step->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed && chain &&
                                chain->GetOperation(1)) {
                                written.push_back(zvcore::UTF16to8(path));
                                WarnClippedSamples(step, true);
                            }
                        });
    Settle();
    // Printed before the message is checked, so files finished before a stop are still listed.
    for (const std::string& path : written)
        edit.Out() << u"  wrote " << zvcore::UTF8to16(path) << zvcore::endl;
    // A message left by the helper is what marks the export as stopped; an empty one counts as
    // success.
    if (!helper->GetExportMessage().empty())
        return edit.Fail("the mixdown export stopped: " + zvcore::UTF16to8(helper->GetExportMessage()));
    return true;
}

} // namespace hvhost
