// Paste: the active audio clipboard's audio, markers and playlist items put in at the time
// selection once the conversion chain has brought the audio to the document's rate and selected
// channels; paste into a new document; copy to a new document.

#include <vector>

#include <boost/bind/bind.hpp>

#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Asset/ClipboardTemplate.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Document/NewFileName.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/MultiOperationDataManager.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/PasteChain.h"
#include "Wave/private/SpectralEdits.h"
#include "Wave/private/TimeEditMarkers.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ChannelMappingRenderOperation.h"
#include "hbe/CopyRenderOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/XmpMetadata.h"
#include "hbe/AudioSourceChannel.h"
#include "hbe/iXMLTrack.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using AudioClipboard = ClipboardTemplate<AudioAndMetadataClipboardInfo>;

// Null comes back both when no audio clipboard is active and when the active one is of another
// type, as dynamic_cast gives null in either case. Callers therefore need only one test.
boost::intrusive_ptr<AudioClipboard> ActiveAudioClipboard()
{
    // The reference count lives in the object itself, so an intrusive_ptr built from the raw
    // pointer shares ownership with the manager's own.
    return boost::intrusive_ptr<AudioClipboard>(
        dynamic_cast<AudioClipboard*>(ClipboardManager::Get().GetActiveAudioClipboard().get()));
}

} // namespace

bool WaveDocument::CanPaste() const { return CanPasteToNew(); }

// Looks at the clipboard only. A true answer does not promise that Paste changes this document,
// which still needs an asset and clipboard audio.
bool WaveDocument::CanPasteToNew()
{
    const boost::intrusive_ptr<AudioClipboard> clipboard = ActiveAudioClipboard();
    return clipboard && !clipboard->Empty();
}

// Takes one of two routes. Spectral content or a restricted frequency selection goes to
// DoMixPaste. Everything else is brought to the document's format by up to two chained renders and
// ends in the three-argument Paste, at once if nothing needs converting, otherwise from
// OnRenderForPasteProcessComplete.
void WaveDocument::Paste()
{
    const boost::intrusive_ptr<AudioClipboard> clipboard = ActiveAudioClipboard();
    if (!clipboard)
        return;
    const AudioAndMetadataClipboardInfo item = clipboard->GetItem();
    if (item.spectral || !IsFullFrequencySelection()) {
        DoMixPaste(1.0, 1.0, false, 2, false, 0.0, clipboard, 1);
        return;
    }

    hbe::MarkerList markers;
    hbe::PlayListItemList items;
    // The clones matter because CreatePasteAction moves the markers it is given. If the
    // clipboard's own marker at 100 were used, a paste at 1000 would leave it at 1100 and the next
    // paste there would put it at 2100.
    CloneMarkersAndPlayListItems(item.markers, item.playListItems, markers, items);
    if (!impl_->waveAsset || item.audio.empty())
        return;

    // Starts out with the clipboard's audio, is connected to each chain step, and is where the
    // completion callback reads the final audio. Binding it into that callback keeps it alive
    // after this method returns.
    boost::intrusive_ptr<MultiOperationDataManager> holder(new MultiOperationDataManager);
    hbe::CopySelection(item.audio, holder->GetSelection());
    ChannelGroup group;
    GetSelectedChannelGroup(group);

    const zvcore::UTF16String progress = GetLocString("$$$/app/WaveDocument/PasteProgress=Pasting...");
    const zvcore::UTF16String description = GetLocString("$$$/app/WaveDocument/PasteDescription=Paste");
    std::vector<boost::intrusive_ptr<hbe::AsyncOperation>> chain;
    const int32_t clipboardRate = GetFirstEntrySampleRate(item.audio);
    const int32_t documentRate = impl_->waveAsset->GetAudioSourceSequence(false)
                                     ? impl_->waveAsset->GetAudioSourceSequence(false)->GetSampleRate()
                                     : GetAudioSampleRate();
    // Markers are counted in samples, so they have to follow the rate. From 44100 to 48000, a
    // marker one second in moves from sample 44100 to sample 48000.
    if (documentRate != clipboardRate) {
        boost::intrusive_ptr<hbe::AsyncOperation> conversion =
            CreateSampleRateConversion(*impl_->waveAsset, item.audio, progress, description);
        ConnectChainStep(conversion, holder);
        chain.push_back(conversion);
        RescaleMarkers(markers, clipboardRate, documentRate);
    }
    // Only the counts are compared. A mono clip going to two selected channels needs the mapping,
    // while two channels going to two others do not. CreatePasteAction returns null on unequal
    // counts, so without this step such a paste would do nothing.
    if (group.size() != item.audio.size()) {
        boost::intrusive_ptr<hbe::AsyncOperation> mapping(
            new hbe::ChannelMappingRenderOperation(progress, description, group));
        ConnectChainStep(mapping, holder);
        chain.push_back(mapping);
    }
    // Rate and channel count already match, so the paste happens within this call and no job is
    // started.
    if (chain.empty()) {
        Paste(item.audio, markers, items);
        return;
    }
    using boost::placeholders::_1;
    boost::intrusive_ptr<hbe::AsyncOperation> job(new hbe::MultiAsyncOperation(progress, description, chain));
    StartAsyncOperation(job, boost::bind(&WaveDocument::OnRenderForPasteProcessComplete, this, _1, holder, markers, items),
                        50);
}

// Passing false refuses a cancelled conversion, so a partly converted clip never reaches the
// document.
void WaveDocument::OnRenderForPasteProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                   boost::intrusive_ptr<MultiOperationDataManager> holder,
                                                   hbe::MarkerList markers, hbe::PlayListItemList items)
{
    if (!operation || !holder || !CheckAsyncOperationResult(operation, false))
        return;
    Paste(holder->GetSelection(), markers, items);
}

// Expects audio that already has the document's rate and one entry per selected channel; nothing
// is converted from here on.
void WaveDocument::Paste(const hbe::AudioSelection& audio, const hbe::MarkerList& markers,
                         const hbe::PlayListItemList& items)
{
    // Leaving markers out means passing empty lists, not skipping the metadata work: the markers
    // already in the document still have to follow the change in time.
    const bool include = AreMarkersIncludedInCutCopy();
    const hbe::MarkerList pastedMarkers = include ? markers : hbe::MarkerList();
    const hbe::PlayListItemList pastedItems = include ? items : hbe::PlayListItemList();
    const int64_t start = GetSelectionLeft();
    boost::intrusive_ptr<zvundo::Action> action =
        CreatePasteAction(start, GetSelectionLength(), audio, pastedMarkers, pastedItems, zvcore::UTF16String());
    // The length handed on is that of the pasted audio, not of what it replaced: 500 samples
    // pasted over a selection of 200 give 500.
    if (action)
        ExecuteAction(action, start, hbe::GetSelectionLength(audio), kCTISync_Always, -1, -1);
}

// Builds the action without running it, and returns null when there is no sequence, no audio or a
// channel count that differs from the selection. The markers passed in are moved in place, so a
// caller must hand over clones and use them for one call only.
boost::intrusive_ptr<zvundo::Action> WaveDocument::CreatePasteAction(int64_t start, int64_t length,
                                                                    const hbe::AudioSelection& audio,
                                                                    const hbe::MarkerList& markers,
                                                                    const hbe::PlayListItemList& items,
                                                                    const zvcore::UTF16String& name)
{
    if (!impl_->waveAsset)
        return nullptr;
    const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor =
        sequence ? AudioSourceSequenceEditor::Create(sequence) : nullptr;
    if (!editor || audio.empty())
        return nullptr;
    ChannelGroup group;
    GetSelectedChannelGroup(group);
    if (group.size() != audio.size())
        return nullptr;
    SetActionRegion(start, length);

    // The mapping alters the selection it is given, so it works on a copy and the caller's audio
    // keeps its own channel numbering.
    hbe::AudioSelection mapped;
    hbe::CopySelection(audio, mapped);
    hbe::MapSelectionToChannelGroup(group, mapped);
    boost::intrusive_ptr<zvundo::Action> audioAction = editor->CreatePasteAction(start, length, mapped, name);
    if (!audioAction)
        return nullptr;
    const int64_t pastedLength = hbe::GetSelectionLength(mapped);

    const boost::intrusive_ptr<Metadata> metadata = impl_->waveAsset->GetMetadata();
    const boost::intrusive_ptr<MetadataEditor> metadataEditor = metadata ? metadata->GetEditor() : nullptr;
    // Markers belong to the file as a whole, so they are touched only if the paste covers every
    // channel. One channel of a stereo file gets the audio action alone, without the pasted
    // markers.
    const bool allChannels = int(mapped.size()) == sequence->GetChannelCount();
    // The lock is ignored for a document of zero duration, which has no timeline content to hold
    // in place. A paste into an empty new document can thus bring its markers along.
    if (!metadataEditor || !allChannels || (GetDuration() != 0 && AreMarkersLockedToTimeLine()))
        return audioAction;

    // Takes its name and type from the audio action, so that audio, markers and playlist items
    // appear in the history as one paste.
    boost::intrusive_ptr<zvundo::MultiAction> joined(new zvundo::MultiAction(audioAction->GetActionString()));
    joined->SetActionType(audioAction->GetActionType());
    joined->AddAction(audioAction);
    const int32_t rate = GetAudioSampleRate();
    // Added ahead of the pasted markers, so that the change in time concerns the markers already
    // there and not the new ones. With 500 samples replacing 200 at 1000, it is told of both
    // lengths.
    if (auto time = metadataEditor->CreateReplaceTimeAction(start, length, pastedLength, rate))
        joined->AddAction(time);
    // Clipboard markers count from the beginning of the copied audio: one at 250, pasted at 1000,
    // belongs at 1250.
    for (const auto& marker : markers)
        marker->SetStartAndLength(start + marker->GetStart(), marker->GetLength(), false);
    if (auto added = metadataEditor->CreateMarkerAddAction(markers, rate))
        joined->AddAction(added);
    if (auto playList = metadataEditor->CreatePlayListItemsAddAction(items, -1))
        joined->AddAction(playList);
    return joined;
}

void WaveDocument::PasteToNew(bool activate, boost::intrusive_ptr<hbe::XmpMetadata> xmp)
{
    const boost::intrusive_ptr<AudioClipboard> clipboard = ActiveAudioClipboard();
    if (!clipboard || clipboard->Empty())
        return;
    const AudioAndMetadataClipboardInfo item = clipboard->GetItem();
    if (item.audio.empty())
        return;

    zvmediatypes::AudioChannelLayout layout;
    hbe::GetSelectionChannelLayout(item.audio, layout);
    // The document takes layout, rate and sample type from the clipboard. Nothing needs
    // converting, which is why the three-argument Paste can be called directly below.
    hbe::AudioFormat format = hbe::AudioFormat::CreateAudioFormat(layout, GetFirstEntrySampleRate(item.audio));
    format.SetSampleType(item.sampleType);

    const zvcore::UTF16String name = utility::GetNewFileName();
    utility::IncrementNewFileNameCount();
    const boost::intrusive_ptr<WaveDocument> document(
        dynamic_cast<WaveDocument*>(CreateNew(name, format, true).get()));
    if (!document)
        return;
    DocumentManager::Get().AddDocuments(DocumentManager::DocumentList{document});

    // The new document's first content is not an undo step. The paste works on clones, so the
    // clipboard's markers stay where they are.
    hbe::MarkerList markers;
    hbe::PlayListItemList items;
    CloneMarkersAndPlayListItems(item.markers, item.playListItems, markers, items);
    document->SetExecuteWithoutUndo(true);
    document->Paste(item.audio, markers, items);
    // Left on, the flag would keep later edits in this document out of the undo history.
    document->SetExecuteWithoutUndo(false);

    // Metadata from the caller wins over the clipboard's. CompleteCopyToNew relies on this to pass
    // a track list cut down to the copied channels.
    const boost::intrusive_ptr<hbe::XmpMetadata> source = xmp ? xmp : item.xmp;
    const boost::intrusive_ptr<Metadata> metadata =
        document->GetWaveAsset() ? document->GetWaveAsset()->GetMetadata() : nullptr;
    const boost::intrusive_ptr<hbe::XmpMetadata> target = metadata ? metadata->GetXmpMetadata() : nullptr;
    if (source && target) {
        target->InitializeFromExisting(*source);
        // Has to follow InitializeFromExisting, so that the clipboard's offset goes on top of the
        // metadata taken from the source.
        if (item.hasBwfOffset)
            target->SetBwfTimeOffset(item.bwfOffset);
    }
    if (activate)
        DocumentManager::Get().SetActiveDocument(document);
}

// The band is captured when the job is launched, so a frequency selection changed during the
// render does not affect the result.
void WaveDocument::CopyToNew()
{
    if (const boost::intrusive_ptr<hbe::AsyncOperation> operation = CreateCopyOperation())
        StartAsyncOperation(operation,
                            [this, band = CaptureCopiedBand(*this)](boost::intrusive_ptr<hbe::AsyncOperation> done) {
                                CompleteCopyToNew(done, band);
                            },
                            50);
}

// Nothing was captured at launch on this path, so the band is read as it stands at completion.
void WaveDocument::OnCopyToNewProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    CompleteCopyToNew(operation, CaptureCopiedBand(*this));
}

// The rendered audio travels by way of the clipboard: it is stored there first and PasteToNew then
// reads it back.
void WaveDocument::CompleteCopyToNew(const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                                     const CopiedBand& band)
{
    if (!ExtractCopyToClipboard(operation, band))
        return;
    const bool activate = !IsPlaying();
    const boost::intrusive_ptr<AudioClipboard> clipboard = ActiveAudioClipboard();
    boost::intrusive_ptr<hbe::XmpMetadata> xmp = clipboard && !clipboard->Empty() ? clipboard->GetItem().xmp : nullptr;
    if (!xmp) {
        const boost::intrusive_ptr<Metadata> metadata = impl_->waveAsset ? impl_->waveAsset->GetMetadata() : nullptr;
        const boost::intrusive_ptr<hbe::XmpMetadata> own = metadata ? metadata->GetXmpMetadata() : nullptr;
        // Cloned because the track list may be rewritten below, which must not alter this
        // document's own metadata.
        xmp = own ? own->Clone() : nullptr;
    }

    // The new file holds the channels the copy rendered only, renumbered from 0, whatever the
    // channel selection has become meanwhile.
    const auto* copy = dynamic_cast<const hbe::CopyRenderOperation*>(operation.get());
    const ChannelGroup group = copy ? copy->GetChannelGroup() : ChannelGroup();
    std::vector<hbe::iXMLTrack> tracks;
    // A copy of all channels keeps its track list unchanged.
    if (xmp && int(group.size()) < GetChannelCount() && xmp->GetiXMLTrackList(tracks)) {
        std::vector<hbe::iXMLTrack> kept;
        int64_t count = 0;
        // Example: channels 2 and 5 are copied. The track with interleave index 2 gets channel
        // index 2 and interleave index 0, the one with 5 gets 5 and 1. The first matching track is
        // taken for each channel.
        for (const auto& [index, channel] : group) {
            const int64_t channelIndex = channel ? channel->GetChannelIndex() : index;
            for (const hbe::iXMLTrack& track : tracks) {
                if (track.interleaveIndex == channelIndex) {
                    hbe::iXMLTrack copy = track;
                    copy.channelIndex = track.interleaveIndex;
                    copy.interleaveIndex = count;
                    kept.push_back(copy);
                    break;
                }
            }
            // Counts channels, not tracks found. If channel 2 had no track, the track of channel 5
            // would still get interleave index 1, its real place in the new file.
            ++count;
        }
        xmp->SetiXMLTrackList(kept);
    }
    PasteToNew(activate, xmp);
}

} // namespace app
