/*
 * Puts an audio file on a session track as one undoable clip. The verb settles the position and
 * the target track first, then opens the file, asks whether its rate can be brought to the
 * session's, and swaps in a converted copy when the rates differ. Only then is the clip built and
 * posted through the session's undoer. A failure on the way therefore adds no clip, though the
 * file's document may already be open by then.
 */
#include "SessionClipEdits.h"

#include <filesystem>
#include <map>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "CommandRunner.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/filesupport/File.h"
#include "zvundo/Action.h"

namespace hvhost {

namespace {

using ClipTrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;

/// The clip track a new clip goes to without track=: the selected one, else the first.
ClipTrackPtr DefaultClipTrack(const SessionEdit& edit)
{
    // Looks at the last selected item alone; when that is no clip track, the cast gives null and
    // the group's first clip track is taken. A null result means the group has no clip track,
    // which AddClip reports.
    const auto selection = edit.Session()->GetTrackSelectionManager()->GetSelection();
    if (!selection.empty())
        if (auto* track = dynamic_cast<hbe::AudioClipTrack*>(selection.back().get()))
            return track;
    const auto group = edit.Session()->GetMultitrackSequence()->GetAudioTrackGroup();
    return group->AudioClipTrackBegin() != group->AudioClipTrackEnd() ? *group->AudioClipTrackBegin() : nullptr;
}

/// The waveform document of the file, opened as the editor opens files (the session stays the
/// active document); null, having failed, when the file gives none.
boost::intrusive_ptr<app::WaveDocument> OpenWaveDocument(SessionEdit& edit, const std::string& path)
{
    // The error_code overload turns an unusable path into a failure of this line instead of an
    // exception.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        edit.Fail("the path " + path + " cannot be used: " + error.message());
        return nullptr;
    }
    app::DocumentManager& manager = app::DocumentManager::Get();
    const boost::intrusive_ptr<app::AssetSpecifier> specifier(
        new app::AssetSpecifier(zvcore::filesupport::File(zvcore::UTF8to16(absolute.string())).FullPath()));
    app::DocumentManager::FileErrors errors;
    app::DocumentManager::DocumentList opened;
    manager.OpenFiles({specifier}, true, errors, app::AssetCreationParams(), &opened);
    Settle();
    for (const auto& [file, fileError] : errors)
        if (fileError.HasError()) {
            edit.Fail("could not open " + path + ": " + zvcore::UTF16to8(fileError.GetErrorText()));
            return nullptr;
        }
    // Found by specifier after Settle, not taken from the opened list. A document may exist and
    // still not do: one of another kind fails the cast, and found then chooses the message, while
    // a waveform document can still carry an error alert, checked last.
    const auto found = manager.FindDocument(specifier);
    auto* wave = dynamic_cast<app::WaveDocument*>(found.get());
    if (!wave) {
        edit.Fail(found ? path + " is not an audio file" : "could not open " + path);
        return nullptr;
    }
    if (wave->GetAlertType() == app::Document::kAlertType_Error) {
        edit.Fail("could not open " + path + ": " + zvcore::UTF16to8(wave->GetAlertMessage()));
        return nullptr;
    }
    return wave;
}

} // namespace

bool AddClip(SessionEdit& edit, const Words& words)
{
    std::map<std::string, std::string> options;
    if (words.size() < 2 || !edit.Options(words, 2, {"track", "at"}, options))
        return edit.Usage();
    // Without at= the clip starts at the play position. A given time must parse and not be
    // negative.
    int64_t at = edit.Session()->GetPlayPosition();
    if (options.count("at") && (!edit.Time(options["at"], at) || at < 0))
        return edit.Usage();
    ClipTrackPtr track;
    if (options.count("track")) {
        const SessionEdit::TrackPtr row = edit.TrackOfRow(options["track"]);
        if (!row)
            return false;
        track = dynamic_cast<hbe::AudioClipTrack*>(row.get());
        if (!track)
            return edit.Fail("track " + options["track"] + " holds no clips (it is a bus or the master)");
    } else if (!(track = DefaultClipTrack(edit))) {
        return edit.Fail("the session has no clip track");
    }

    boost::intrusive_ptr<app::WaveDocument> document = OpenWaveDocument(edit, words[1]);
    // Asked before a converted copy is requested. Both calls have already reported their reason
    // when they fail, so nothing is added here.
    if (!document || !edit.Conformable(*document, words[1]))
        return false;
    boost::intrusive_ptr<hbe::AudioSourceSequence> source = document->GetWaveAsset()->GetAudioSourceSequence(false);
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = edit.Session()->GetMultitrackSequence();
    if (!source || source->GetDuration() < 1)
        return edit.Fail(words[1] + " holds no audio");
    int64_t length = source->GetDuration();
    // A source at another rate plays from a copy converted to the session's rate; the clip waits
    // for it, offline.
    if (source->GetSampleRate() != sequence->GetSampleRate()) {
        const boost::intrusive_ptr<app::WaveDocument> conformed = edit.Session()->CreateConformedDocument(document, at);
        const boost::intrusive_ptr<hbe::AudioSourceSequence> copy =
            conformed ? conformed->GetWaveAsset()->GetAudioSourceSequence(false) : nullptr;
        if (!copy)
            return edit.Fail("no copy of " + words[1] + " at " + std::to_string(sequence->GetSampleRate()) +
                             " Hz could be made");
        // The length is computed from the original source, not read from the copy. The product is
        // taken in 128 bits because it can exceed 64, and the division rounds down: 1000 samples
        // at 44100 Hz in a 48000 Hz session give 48000000 / 44100 = 1088.
        const __int128 scaled = __int128(length) * sequence->GetSampleRate() / source->GetSampleRate();
        if (scaled > INT64_MAX)
            return edit.Usage();
        document = conformed;
        source = copy;
        length = int64_t(scaled);
    }
    // Written as a subtraction because at + length could overflow; length is not negative here, so
    // the subtraction cannot.
    if (at > INT64_MAX - length)
        return edit.Usage();

    // The clip takes the source's format but always the session's rate, as its start and end count
    // session samples. The 0 passed to CreateClip starts it at the beginning of the source.
    hbe::AudioFormat format = source->GetAudioFormat();
    format.SetSampleRate(sequence->GetSampleRate());
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip =
        hbe::AudioSourceSequenceClip::CreateClip(at, at + length, 0, format, source);
    clip->SetName(zvcore::UTF8to16(std::filesystem::path(words[1]).stem().string()));
    const boost::intrusive_ptr<zvundo::Action> action =
        app::MultitrackSequenceEditor::Create(sequence)->CreateAddAudioSourceSequenceClipsAction({{clip, track}});
    const SessionEdit::SessionPtr session = edit.Session();
    // A missing undoer, a null action or a refused post just returns from the lambda; Posted then
    // sees an unchanged history serial and reports the failure.
    return edit.Posted("add-clip", [&] {
        const boost::intrusive_ptr<app::MultiUndoer> undoer = session->GetUndoer();
        if (!undoer || !action)
            return;
        // The two restorers bracket the change: this one is built while the session is still as it
        // was, the after restorer only once the clip is posted and selected. Building the second
        // before SelectItem would leave the new selection out of the state it is made from.
        action->SetBeforeRestorer(new app::MultitrackDocumentStateRestorer(session));
        if (!undoer->PostAction(action))
            return;
        session->GetClipSelectionManager()->SelectItem(clip, true);
        action->SetAfterRestorer(new app::MultitrackDocumentStateRestorer(session));
    });
}

} // namespace hvhost
