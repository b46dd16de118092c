// Split to mono: each chosen channel of the main sequence copied (block references, no samples)
// by its own render, all of them one grouped job of the document; each channel's copy becomes a
// new mono document as soon as it has finished.
#include <string>
#include <utility>
#include <vector>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Wave/AudioChannelGroup.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CopyRenderOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/XmpMetadata.h"
#include "hbe/iXMLTrack.h"
#include "zvmediatypes/AudioChannelLabels.h"

namespace app {

namespace {

// The document's completions and the channels' slots run after the group's bookkeeping of the
// back end and before the asset's own.
constexpr int kSplitToMonoGroup = 50;

zvcore::UTF16String Decimal(int64_t value) { return zvcore::AsciiToUTF16(std::to_string(value)); }

/// The iXML track of the file's channel `channel`, now the only channel of a mono file.
std::vector<hbe::iXMLTrack> TrackOfChannel(const std::vector<hbe::iXMLTrack>& tracks, int channel)
{
    // Tracks are matched by their position in the file, and the first match wins. For channel 3,
    // the track with interleave index 3 is kept with channel index 3 and interleave index 0, since
    // the mono file has a single channel.
    for (const hbe::iXMLTrack& track : tracks) {
        if (track.interleaveIndex == channel) {
            hbe::iXMLTrack kept = track;
            kept.channelIndex = channel;
            kept.interleaveIndex = 0;
            return {kept};
        }
    }
    // The caller stores this empty list too, so a mono file does not go on listing the tracks of
    // other channels.
    return {};
}

} // namespace

void WaveDocument::SplitToMono()
{
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return;
    // Names every channel by its index, so a stereo file gives 0 and 1, and leaves the rest to the
    // overload for a channel group.
    std::vector<uint64_t> channels;
    for (int c = 0; c < sequence->GetChannelCount(); ++c)
        channels.push_back(uint64_t(c));
    SplitToMono(new AudioChannelGroup(this, channels));
}

// Builds one copy render per channel and runs them as a single job. Each render's finished slot
// creates that channel's document, while the job's own completion only raises the counter.
void WaveDocument::SplitToMono(const boost::intrusive_ptr<AudioChannelGroup>& group)
{
    if (!impl_->waveAsset || !group)
        return;
    const int64_t duration = impl_->waveAsset->GetDuration();
    const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
    // An empty file has nothing to copy, so neither a job nor a document is created.
    if (duration == 0 || !sequence)
        return;

    const zvcore::UTF16String progress = GetLocString("$$$/app/WaveDocument/SplitToMonoProgress=Extracting channels...");
    const zvcore::UTF16String description = GetLocString("$$$/app/WaveDocument/SplitToMonoDescription=Extract channels");
    std::vector<hbe::AsyncOperationPtr> operations;
    for (const uint64_t index : group->GetChannels()) {
        // A group of another document may name channels this sequence lacks.
        if (index >= uint64_t(sequence->GetChannelCount()))
            continue;
        // The test above has bounded the index by the channel count, an int, so the cast cannot
        // change its value.
        const int channel = int(index);
        const hbe::AudioSourceChannelGroup one{{channel, sequence->GetAudioSourceChannel(channel)}};
        const hbe::AsyncOperationPtr copy(
            new hbe::CopyRenderOperation(progress, description, sequence, one, 0, duration, false));
        // The slots are connected before the job is started below, so neither signal can be
        // missed.
        copy->ConnectToProcessingStartedSignal(
            GuardedByDocument([this](hbe::AsyncOperationPtr operation) { OnSplitToMonoRenderOperationStarted(operation); }),
            kSplitToMonoGroup);
        // The channel is captured by value, since the slot needs it for the name, the layout and
        // the iXML track after this loop has moved on.
        copy->ConnectToProcessingFinishedSignal(GuardedByDocument([this, channel](hbe::AsyncOperationPtr operation) {
                                                    OnSplitToMonoRenderOperationFinished(operation, channel);
                                                }),
                                                kSplitToMonoGroup);
        operations.push_back(copy);
    }
    const hbe::AsyncOperationPtr run(new hbe::MultiAsyncOperation(progress, description, operations));
    StartAsyncOperation(
        run, [this](hbe::AsyncOperationPtr operation) { OnSplitToMonoProcessComplete(operation); }, kSplitToMonoGroup);
}

void WaveDocument::OnSplitToMonoRenderOperationStarted(boost::intrusive_ptr<hbe::AsyncOperation>) {}

// Runs once for each channel. A channel whose render did not complete is left out, without
// affecting documents already made from others.
void WaveDocument::OnSplitToMonoRenderOperationFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                        int channel)
{
    if (!operation || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed || !impl_->waveAsset)
        return;
    const boost::intrusive_ptr<WaveAsset>& asset = impl_->waveAsset;

    hbe::AudioFormat format;
    asset->GetAudioFormat(format);
    // The label has to be read before the next line replaces the whole layout by this single
    // channel.
    const zvmediatypes::AudioChannelDescription description = format.GetChannelDescription(channel);
    format.SetChannelLayout({description});

    zvcore::UTF16String name = asset->GetDisplayName(false) + u"_";
    // A channel without a known label is named by its number counted from one: channel 2 of "Take"
    // becomes "Take_3", and "Take_3_1" in the second split.
    name += description != zvmediatypes::kAudioChannel_Unknown ? zvmediatypes::AudioChannelLabelAbbreviations(description)
                                                               : Decimal(channel + 1);
    if (impl_->splitToMonoCount != 0)
        name += u"_" + Decimal(impl_->splitToMonoCount);

    const boost::intrusive_ptr<WaveDocument> mono(dynamic_cast<WaveDocument*>(CreateNew(name, format, true).get()));
    if (!mono)
        return;
    // Added at once, unlike the documents of the band splitter, because the channels finish one by
    // one.
    DocumentManager::Get().AddDocuments({mono});

    const boost::intrusive_ptr<WaveAsset> monoAsset = mono->GetWaveAsset();
    const auto* render = dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(operation.get());
    if (monoAsset && render) {
        if (const SequencePtr target = monoAsset->GetAudioSourceSequence(false)) {
            hbe::AudioSelection audio;
            render->GetAudioData(audio);
            hbe::SetStartOffsetOfSelection(audio, 0);
            // The render's audio still refers to the source's channel. It is mapped to the only
            // channel of the new sequence, as AddAudio would otherwise find no matching channel
            // for it.
            hbe::MapSelectionToChannelGroup(target->GetAudioSourceChannelGroup(std::vector<bool>{true}), audio);
            target->AddAudio(audio, false);
        }
        if (const boost::intrusive_ptr<Metadata> metadata = asset->GetMetadata()) {
            // The title and the track list are changed on a clone, so the source document keeps
            // its own.
            const boost::intrusive_ptr<Metadata> copy = metadata->Clone();
            const int32_t rate = GetAudioSampleRate();
            copy->UpdateXMPFromMarkers(rate);
            copy->SetReadyForUse(rate);
            if (const boost::intrusive_ptr<hbe::XmpMetadata> xmp = copy->GetXmpMetadata()) {
                xmp->SetAudioTitle(name);
                std::vector<hbe::iXMLTrack> tracks;
                // Written only when the source has a track list; a file without one gets none.
                if (xmp->GetiXMLTrackList(tracks))
                    xmp->SetiXMLTrackList(TrackOfChannel(tracks, channel));
            }
            monoAsset->SetMetadata(copy);
        }
        mono->FlushForCrashRecovery();
    }
    mono->SendDirtyStateChangedSignal();
    // Each finished channel takes the focus in turn, so the one that finishes last stays active.
    DocumentManager::Get().SetActiveDocument(mono);
}

void WaveDocument::OnSplitToMonoProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation>)
{
    // Raised once for the whole job, so that its channels share one suffix. The status is not
    // looked at, so a job that ends without success counts as well.
    ++impl_->splitToMonoCount;
}

} // namespace app
