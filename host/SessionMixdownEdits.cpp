#include "SessionMixdownEdits.h"

#include <map>

#include "CommandRunner.h"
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

} // namespace hvhost
