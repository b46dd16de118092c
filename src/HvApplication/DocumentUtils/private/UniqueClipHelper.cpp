/*
 * Gives clips audio of their own: what a clip plays is copied into a new waveform document with a
 * file in the session's bounced files folder. MakeUniqueClip does this for one clip, cutting or
 * unrolling the audio, adjusting metadata and keyframes, and adding the document to the manager as
 * its last step. ConvertToUnique replaces the clips one by one and exports each at once.
 * CopyUnique prepares every clip first, so that crossfades between them can be carried over, then
 * hands all the moves to the session in one call and exports afterwards.
 */
#include "DocumentUtils/UniqueClipHelper.h"

#include <algorithm>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Export/ExportController.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/StretchParameters.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"
#include "zvundo/Action.h"

namespace app {

namespace {

using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;

/// Performs an editor's action at once, outside any history; false for none.
bool Perform(const boost::intrusive_ptr<zvundo::Action>& action)
{
    if (!action)
        return false;
    action->Redo();
    return true;
}

/// Moves every keyframe of the component by `shift` samples.
void ShiftKeyframes(hbe::AudioComponent& component, int64_t shift)
{
    // The edit is made on a copy of the map, which goes back to the component at the end. Times
    // may become negative: a shift of -48000 takes a keyframe at 50000 to 2000 and one at 10000 to
    // -38000, and both are kept.
    hbe::AudioComponent::KeyframeMap keyframes = component.GetKeyframes(false);
    if (keyframes.empty())
        return;
    for (auto& [index, container] : keyframes) {
        hvc::KeyframeSet moved;
        for (hvc::KeyframeBase<float> keyframe : container.GetKeyframes()) {
            keyframe.SetTime(keyframe.GetTime() + shift);
            moved.insert(keyframe);
        }
        container.SetKeyframes(moved, false);
    }
    component.SetKeyframes(keyframes);
}

/// Appends copies of [0, L) and then of [0, rest) of the sequence after its loop until it is
/// `end` long; false when the audio cannot be copied.
bool UnrollLoop(hbe::AudioSourceSequence& sequence, int64_t loop, int64_t end)
{
    // The loop must be longer than 0, since it is a divisor; the caller checks that. With loop 100
    // and end 350, two whole copies go in at 100 and 200, then [0, 50) goes in at 300. When end is
    // not beyond loop, nothing is appended and the sequence keeps its length.
    hbe::AudioSelection whole;
    if (!sequence.CopyAllBlocksInTimeRange(whole, 0, loop))
        return false;
    int64_t position = loop;
    for (int64_t i = 0, count = (end - loop) / loop; i < count; ++i, position += loop) {
        hbe::SetStartOffsetOfSelection(whole, position);
        sequence.AddAudio(whole, false);
    }
    if (end > position) {
        hbe::AudioSelection rest;
        if (!sequence.CopyAllBlocksInTimeRange(rest, 0, end - position))
            return false;
        hbe::SetStartOffsetOfSelection(rest, position);
        sequence.AddAudio(rest, false);
    }
    return true;
}

} // namespace

// The folder is read through mDocument because the parameter has already been moved from, which
// requires mDocument to be declared before mFolder. A null document gives an empty folder, and
// both public operations test for it.
UniqueClipHelper::UniqueClipHelper(boost::intrusive_ptr<MultitrackDocument> document)
    : mDocument(std::move(document)), mFolder(mDocument ? mDocument->GetBouncedFilesDir() : zvcore::filesupport::Dir())
{
}

UniqueClipHelper::UniqueClipHelper(const UniqueClipHelper& other)
    : zvcore::utility::RefCountedObject(), mDocument(other.mDocument), mFolder(other.mFolder)
{
}

UniqueClipHelper::~UniqueClipHelper() = default;

bool UniqueClipHelper::ConvertToUnique(const std::vector<AudioClipPtr>& clips)
{
    // Stops at the first clip that fails; the clips before it stay converted. An empty list
    // succeeds.
    for (const AudioClipPtr& clip : clips) {
        boost::intrusive_ptr<WaveDocument> document;
        AudioClipPtr uniqueClip;
        zvcore::filesupport::File file;
        if (!mDocument || !MakeUniqueClip(clip, document, uniqueClip, file))
            return false;
        mDocument->ConvertToUniqueClip(clip, uniqueClip);
        const boost::intrusive_ptr<ExportController> controller(
            new ExportController(document, document->GetWaveAsset(), false));
        zvcore::UTF16String ignored;
        // True from the controller means that the write was started, not that it has finished. The
        // clip has already been replaced in the session by then.
        if (!controller->PerformExport(file, ignored))
            return false;
    }
    return true;
}

void UniqueClipHelper::CopyUnique(const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves,
                                  const MultitrackDocument::TrackClipMoves& staying,
                                  std::vector<boost::intrusive_ptr<ClipGroup>>& groups)
{
    if (!mDocument)
        return;
    std::map<MultitrackDocument::ClipPtr, MultitrackDocument::ClipPtr> clones;
    std::map<boost::intrusive_ptr<ExportController>, zvcore::filesupport::File> exports;
    MultitrackDocument::ClipMoveList newMoves;
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : moves) {
        // Moves without a clip, or with one that is not an audio clip, are skipped, whereas an
        // audio clip that cannot be made unique ends the whole copy before anything is moved or
        // exported.
        const AudioClipPtr clip = move ? boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(move->clip) : nullptr;
        if (!clip)
            continue;
        boost::intrusive_ptr<WaveDocument> document;
        AudioClipPtr uniqueClip;
        zvcore::filesupport::File file;
        if (!MakeUniqueClip(clip, document, uniqueClip, file))
            return;
        clones.emplace(clip, uniqueClip);
        exports.emplace(new ExportController(document, document->GetWaveAsset(), false), file);
        const boost::intrusive_ptr<hbe::ClipMove> newMove(new hbe::ClipMove(*move));
        // The copied move still carries the in-points of the old clip. The audio of the unique
        // clip starts where the clip starts, so all three take its in-point, which is 0.
        newMove->oldContentInPoint = newMove->previousContentInPoint = newMove->newContentInPoint =
            uniqueClip->GetContentInPoint();
        newMove->clip = uniqueClip;
        newMoves.push_back(newMove);
        for (const boost::intrusive_ptr<ClipGroup>& group : groups) {
            if (group && group->HasClip(clip)) {
                // The copy takes the place of the original in the first group that holds it; later
                // groups are not searched.
                group->RemoveClip(clip);
                group->AddClip(uniqueClip);
                break;
            }
        }
    }
    if (newMoves.empty())
        return;
    // Has to wait until every clone exists, because a crossfade ties two clips together and both
    // may be among those copied. Only afterwards can the moves read their crossfade partners from
    // the unique clips.
    mDocument->CopyCrossfadesToClones(clones);
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : newMoves) {
        const auto* clip = static_cast<const hbe::AudioSourceSequenceClip*>(move->clip.get());
        move->oldHeadCrossfadeClip = move->newHeadCrossfadeClip = clip->GetHeadCrossfadeClip();
        move->oldTailCrossfadeClip = move->newTailCrossfadeClip = clip->GetTailCrossfadeClip();
    }
    mDocument->MoveClips(newMoves, staying, groups, kClipCopyType_CopyUnique);
    // The map is keyed by controller pointers, so the exports do not start in clip order. A write
    // that cannot be started does not stop the others.
    for (const auto& [controller, file] : exports) {
        zvcore::UTF16String ignored;
        controller->PerformExport(file, ignored);
    }
}

bool UniqueClipHelper::MakeUniqueClip(AudioClipPtr clip, boost::intrusive_ptr<WaveDocument>& document,
                                      AudioClipPtr& uniqueClip, zvcore::filesupport::File& file)
{
    if (!clip || clip->GetDuration() <= 0)
        return false;
    try {
        if (!mFolder.Exists())
            mFolder.Create();
    } catch (const zvcore::filesupport::dir_exception&) {
        return false;
    }
    const boost::intrusive_ptr<WaveDocument> source = DocumentUtils::GetWaveDocumentForAudioSourceSequenceClip(clip);
    // What the clip plays: its rendered stretch when it has one, else its source.
    SequencePtr active = clip->GetActiveAudioSourceSequence();
    if (!active)
        active = clip->GetTrueAudioSourceSequence();
    if (!source || !active || !source->GetAsset())
        return false;
    // A clip may use only some channels of its source. Reducing the sequence to those first lets
    // every later step work on all channels of the new document.
    if (!clip->GetPartialSourceChannels().empty()) {
        std::vector<int> channels;
        for (const int64_t channel : clip->GetPartialSourceChannels())
            channels.push_back(int(channel));
        active = hbe::AudioSourceSequence::CreateByCopy(active, active->GetAudioSourceChannelGroup(channels), true);
        if (!active)
            return false;
    }
    // The name comes from the source without its extension, and the plain name is not tried first.
    if (!DocumentUtils::CreateUniqueFile(mFolder, source->GetAsset()->GetDisplayName(false), u".wav", file, false))
        return false;
    const hbe::AudioFormat format = clip->GetAudioFormat();
    // The document is deliberately kept out of the manager here. It joins at the very end, so each
    // failure on the way can simply drop it.
    document.reset(dynamic_cast<WaveDocument*>(DocumentUtils::CreateNewWaveDocumentWithSpecifiedAudioSourceSequence(
                                                   mFolder.FullPath(), source, active, format, file.FullPath(), false,
                                                   false)
                                                   .get()));
    const boost::intrusive_ptr<WaveAsset> asset = document ? document->GetWaveAsset() : nullptr;
    const SequencePtr sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence) {
        document.reset();
        return false;
    }
    const hbe::AudioSourceChannelGroup channels =
        sequence->GetAudioSourceChannelGroup(std::vector<bool>(size_t(sequence->GetChannelCount()), true));
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor(new AudioSourceSequenceEditor(sequence));

    int64_t duration = clip->GetDuration();
    int64_t inPoint = clip->GetContentInPoint();
    // True when the audio being copied is an up-to-date rendered stretch and not the proxy. The
    // stretch is then already part of the new audio, so further down the metadata is stretched to
    // match and the clip's stretch parameters are reset.
    const bool renderedStretchPending = clip->GetActiveAudioSourceSequence() &&
                                        clip->GetActiveAudioSourceSequence() != clip->GetProxyAudioSourceSequence() &&
                                        !clip->IsActiveAudioSourceSequenceDirty() && clip->IsRenderedStretchEnabled();
    const double ratio = clip->GetStretchRatio();
    // With a realtime stretch the copied audio is unstretched, while the clip's duration and
    // in-point count stretched time, so both are converted to ratio 1 before they are used to cut.
    // Ratios of 1 and 0 leave them unchanged.
    if (clip->IsRealtimeStretchEnabled() && ratio != 1.0 && ratio != 0.0) {
        duration = hbe::UpdateValueFromStretchRatioChange(duration, ratio, 1.0);
        inPoint = hbe::UpdateValueFromStretchRatioChange(inPoint, ratio, 1.0);
    }

    const int64_t length = sequence->GetDuration();
    if (clip->IsLooped()) {
        // An empty source has no loop to unroll.
        if (length <= 0) {
            document.reset();
            return false;
        }
        // A negative in-point is wrapped into the loop. With length 100, -30 and -230 both give
        // 70, and -100 gives 0. For -200 the remainder is 0 and the offset becomes 100, one full
        // pass, which is removed again after unrolling.
        int64_t offset = clip->GetContentInPoint();
        if (offset < 0) {
            int64_t magnitude = -offset;
            if (magnitude >= length && magnitude != length)
                magnitude %= length;
            offset = length - magnitude;
        }
        // The offset is added so that the clip's duration remains once the lead-in is deleted:
        // length 100, offset 70 and duration 200 unroll to 270 samples, of which 200 stay. The
        // deletion must come second, since the copies are taken from the complete loop.
        if (!UnrollLoop(*sequence, length, offset + clip->GetDuration())) {
            document.reset();
            return false;
        }
        if (offset > 0)
            Perform(editor->CreateDeleteAction(channels, 0, offset));
    } else {
        // Also for a clip longer than its source: kept whole, the audio would play shifted by the
        // old in-point once the unique clip starts at 0.
        int64_t start = std::max<int64_t>(inPoint, 0);
        // Limits the range to the audio there is. With length 1000, in-point 800 and duration 500
        // keep 200 samples; in-point -100 starts at 0 and keeps 500; in-point 1200 lies past the
        // end, so nothing is kept.
        int64_t kept = std::min(duration, length - start);
        if (start >= length)
            start = kept = 0;
        Perform(editor->CreateCropAction(channels, start, std::max<int64_t>(kept, 0)));
    }

    // Metadata follows the cut made to the audio. An asset without metadata, or without an editor
    // for it, is no failure.
    if (const boost::intrusive_ptr<Metadata> metadata = asset->GetMetadata()) {
        if (const boost::intrusive_ptr<MetadataEditor> metadataEditor = metadata->GetEditor()) {
            const int32_t rate = int32_t(document->GetAudioSampleRate());
            const int64_t sourceLength = clip->GetSourceContentDuration();
            Perform(metadataEditor->CreateCropAction(clip->GetContentInPoint(), duration, sourceLength, rate));
            if (renderedStretchPending)
                Perform(metadataEditor->CreateStretchTimeAction(
                    clip->GetContentInPoint(), duration, hbe::UpdateValueFromStretchRatioChange(duration, ratio, 1.0),
                    rate));
        }
    }

    // Cloning carries over the clip's other settings; what follows resets those that described the
    // old audio.
    uniqueClip = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip->Clone(true));
    if (!uniqueClip) {
        document.reset();
        return false;
    }
    MusicRetargetUtils::ResetClip(uniqueClip, 0xFFFFFFFBu);
    // The new audio already contains the stretch, so keeping the parameters would apply it a
    // second time.
    if (renderedStretchPending)
        uniqueClip->SetStretchParameters(hbe::StretchParameters());
    // With no active sequence the clip falls back on its true one, the new document's audio.
    uniqueClip->SetActiveAudioSourceSequence(nullptr);
    uniqueClip->SetTrueAudioSourceSequence(sequence);
    // The cut put the clip's first sample at 0 and the loop was written out in full, so neither
    // the old in-point nor looping may remain.
    uniqueClip->SetContentInPoint(0);
    uniqueClip->SetName(asset->GetDisplayName(false));
    uniqueClip->SetLooped(false);
    // Keyframe times have to move with the content: with an in-point of 48000, a keyframe at 48000
    // lands on 0, the new start.
    const int64_t shift = -clip->GetContentInPoint();
    if (const auto rack = uniqueClip->GetAudioHvCompRack())
        for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
            if (const auto component = rack->GetSlotInfo(slot).component)
                ShiftKeyframes(*component, shift);
    if (const auto volume = uniqueClip->GetVolumeComp())
        ShiftKeyframes(*volume, shift);

    // The file must exist now although the export fills it later, because CopyUnique chooses the
    // names of all its clips before it exports the first.
    try {
        if (!file.Exists())
            file.Create(false);
    } catch (const zvcore::filesupport::file_exception&) {
        document.reset();
        return false;
    }
    // Nothing after this can fail, so the manager never receives a document whose clip was given
    // up.
    DocumentManager::Get().AddDocuments({document});
    return true;
}

} // namespace app
