#include "SessionMixdownEdits.h"

#include <map>

#include "CommandRunner.h"
#include "EditSupport.h"
#include "Export/TrackExport.h"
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

namespace hvhost {

bool MixdownToNewFile(SessionEdit& edit, const Words& words)
{
    using Command = app::MultitrackDocument::MixdownPtr (app::MultitrackDocument::*)();
    static const std::map<std::string, Command> kinds = {
        {"all", &app::MultitrackDocument::MixdownAllToNewFile},
        {"selection", &app::MultitrackDocument::MixdownSelectionToNewFile},
        {"clips", &app::MultitrackDocument::MixdownSelectedClipsToNewFile},
    };
    if (words.size() < 2 || words.size() > 3)
        return edit.Usage();
    const auto kind = kinds.find(words[1]);
    if (kind == kinds.end())
        return edit.Usage();
    if (words.size() == 3 && !IsWaveFileName(words[2]))
        return edit.Fail(NotAWaveFileName(words[2]));
    // The document would mix a range of no length: no file of 0 samples is made for it.
    if (words[1] == "selection" && edit.Session()->GetSelectionLength() <= 0)
        return edit.Fail("nothing selected");
    const app::MultitrackDocument::MixdownPtr mixdown = (edit.Session().get()->*(kind->second))();
    if (!mixdown)
        return edit.Fail("nothing to mix down");
    Settle();
    if (mixdown->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed) {
        const zvcore::UTF16String why = mixdown->GetOperationError().GetErrorText();
        return edit.Fail("the mixdown did not complete" + (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
    }
    // The completion made the new document the active one.
    const boost::intrusive_ptr<app::WaveDocument> document(
        dynamic_cast<app::WaveDocument*>(app::DocumentManager::Get().GetActiveDocument().get()));
    if (!document)
        return edit.Fail("the mixdown made no document");
    edit.Out() << u"  mixdown \"" << document->GetWaveAsset()->GetDisplayName(false) << u"\" duration "
               << static_cast<long long>(document->GetDuration()) << zvcore::endl;
    // The session stays the one later lines run on.
    app::DocumentManager::Get().SetActiveDocument(edit.Session());
    if (words.size() == 3) {
        hbe::AudioFileWriteSettings settings;
        settings.sampleType = pliox::kAudioSampleType_32BitFloat;
        zvcore::UTF16String error;
        if (!hbe::WriteAudioFile(words[2], *document->GetWaveAsset()->GetAudioSourceSequence(false), 0, -1, settings,
                                 &error))
            return edit.Fail("cannot write \"" + words[2] + "\": " + zvcore::UTF16to8(error));
        edit.Out() << u"  wrote " << words[2] << zvcore::endl;
    }
    return true;
}

bool ExportTrack(SessionEdit& edit, const Words& words)
{
    if (words.size() < 3)
        return edit.Usage();
    std::map<std::string, std::string> options;
    if (!edit.Options(words, 3, {"rate", "bits"}, options))
        return false;
    const std::string& path = words[2];
    if (!IsWaveFileName(path))
        return edit.Fail(NotAWaveFileName(path));
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = edit.Session()->GetMultitrackSequence();
    boost::intrusive_ptr<hbe::AudioTrack> track;
    if (words[1] == "master") {
        track = sequence->GetAudioTrackGroup()->GetMasterTrack();
    } else {
        track = boost::dynamic_pointer_cast<hbe::AudioTrack>(edit.TrackOfRow(words[1]));
        if (!track)
            return false;
    }
    hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(track->GetAudioFormat().GetChannelCount(),
                                                                       sequence->GetAudioFormat().GetSampleRate());
    format.SetChannelLayout(track->GetAudioFormat().GetChannelLayout());
    format.SetSampleType(pliox::kAudioSampleType_32BitFloat);
    if (const auto rate = options.find("rate"); rate != options.end()) {
        int64_t hz = 0;
        if (!ParseInteger(rate->second, hz) || hz < 1000 || hz > 768000)
            return edit.Usage();
        format.SetSampleRate(int(hz));
    }
    if (const auto bits = options.find("bits"); bits != options.end()) {
        static const std::map<std::string, pliox::AudioSampleType> kTypes = {
            {"16", pliox::kAudioSampleType_16Bit},
            {"24", pliox::kAudioSampleType_24Bit},
            {"float", pliox::kAudioSampleType_32BitFloat}};
        const auto type = kTypes.find(bits->second);
        if (type == kTypes.end())
            return edit.Usage();
        format.SetSampleType(type->second);
    }
    const app::TrackExportResult result =
        app::CreateTrackExport(edit.Session(), track, format, zvcore::filesupport::File(zvcore::UTF8to16(path)), true,
                               u"Rendering Track...", u"Render Track");
    if (!result.renderOperation || !result.writeOperation)
        return edit.Fail("the track has nothing to export");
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
    for (const auto& [file, frames] : result.files)
        edit.Out() << u"  wrote " << file.FullPath() << u" frames " << static_cast<long long>(frames) << zvcore::endl;
    return true;
}

} // namespace hvhost
