// Mix paste: copied audio from a numbered audio clipboard or from a file combined with the audio
// at the time selection. The copied audio goes through the paste's conversion chain, then the
// back end's mix; one history entry is built from the mixed audio when all of it has finished.

#include <algorithm>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/AudioAndMetadataClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Asset/ClipboardTemplate.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetSignals.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/MultiOperationDataManager.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/PasteChain.h"
#include "Wave/private/TimeEditMarkers.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ChannelMappingRenderOperation.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MixPasteRenderOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlayList.h"
#include "hbe/ThreadUtils.h"
#include "hbe/spectral/BitMask.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using AudioClipboard = ClipboardTemplate<AudioAndMetadataClipboardInfo>;
// Blends copied audio into the document's time selection as a background job and then puts the
// result into the history. A clipboard slot or a file supplies the audio, and both routes meet in
// StartMixPasteChain, which builds the job from an optional rate conversion, an optional channel
// mapping and the mix itself. A MultiOperationDataManager carries the audio between the steps: it
// starts with the copied audio, the mix reads it on starting, and the mixed audio replaces it at
// the end. Once the job has passed its check, PerformMixPaste builds the undoable action from that
// holder. Markers and play list items travel beside the audio as clones, because they are rescaled
// and moved on the way.
constexpr int kMixGroup = 50;

// Gives null when the slot holds a clipboard of another type, so callers test the pointer before
// use. The result takes its own reference, which keeps the clipboard alive after the manager's
// temporary pointer is gone.
boost::intrusive_ptr<AudioClipboard> AudioClipboardAt(int index)
{
    return boost::intrusive_ptr<AudioClipboard>(dynamic_cast<AudioClipboard*>(
        ClipboardManager::Get().GetAudioClipboard(static_cast<ClipboardManager::ClipboardIndex>(index)).get()));
}

// Replaces the holder's content with the mixed audio, which is where OnMixPasteProcessComplete
// later looks for it. After a failed or cancelled mix the holder is left as it was, still with the
// copied audio, so the holder alone does not tell whether the mix succeeded.
void OnMixFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                   boost::intrusive_ptr<MultiOperationDataManager> holder)
{
    auto* mix = dynamic_cast<hbe::MixPasteRenderOperation*>(operation.get());
    if (!mix || mix->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return;
    hbe::AudioSelection mixed;
    mix->GetAudioData(mixed);
    holder->SetSelection(std::move(mixed));
}

} // namespace

// Chooses the route from the source text: with the clipboard prefix anywhere in it, what follows
// names the slot, otherwise the whole text is a file path. True means that a source was found and
// handed on, not that audio has changed, since the mix runs later and can still fail.
bool WaveDocument::MixPaste(double copiedVolume, double existingVolume, bool invert, int type, bool crossFade,
                            double crossFadeAmount, const zvcore::UTF16String& source, int loopTimes)
{
    static const zvcore::UTF16String kClipboardPrefix = u"Clipboard:";
    const size_t at = source.find(kClipboardPrefix);
    if (at == zvcore::UTF16String::npos)
        return DoMixPasteFromFile(copiedVolume, existingVolume, invert, type, crossFade, crossFadeAmount, source,
                                  loopTimes);
    const zvcore::UTF16String rest = source.substr(at + kClipboardPrefix.size());
    if (rest == u"OS")
        return false;

    // Reads the leading number: "Clipboard:2" gives slot 2 and "Clipboard:3x" gives slot 3. Text
    // without a leading number, or a number too large for an int, makes the extraction fail and
    // falls back to slot 0.
    std::istringstream digits(zvcore::UTF16to8(rest));
    int index = 0;
    if (!(digits >> index))
        index = 0;
    const boost::intrusive_ptr<AudioClipboard> clipboard = AudioClipboardAt(index);
    if (!clipboard || clipboard->Empty())
        return false;
    DoMixPaste(copiedVolume, existingVolume, invert, type, crossFade, crossFadeAmount, clipboard, loopTimes);
    return true;
}

void WaveDocument::DoMixPasteFromOSClipboard(double, double, bool, int, bool, double, int) {}

// Gives the length the slot's audio will have at the document's rate, worked out just as
// DoMixPaste does it, so a caller sees the same figure the mix gets. It is 0 without a clipboard,
// a document asset or copied audio.
int64_t WaveDocument::GetMixPasteLength(int index) const
{
    const boost::intrusive_ptr<AudioClipboard> clipboard = AudioClipboardAt(index);
    if (!clipboard || !impl_->waveAsset)
        return 0;
    const AudioAndMetadataClipboardInfo item = clipboard->GetItem();
    if (item.audio.empty())
        return 0;
    const hbe::AudioSourceChannelSelectionInfo& first = item.audio.begin()->second;
    // Lengths are counted in samples, so they change with the rate: one second copied at 44100 Hz
    // is 44100 samples, but 48000 in a 48000 Hz document.
    return ConvertLengthToRate(first.GetLength(), first.GetSampleRate(), GetAudioSampleRate());
}

void WaveDocument::DoMixPaste(double copiedVolume, double existingVolume, bool invert, int type, bool crossFade,
                              double crossFadeAmount, AudioClipboardPtr clipboard, int loopTimes)
{
    if (!clipboard)
        return;
    const AudioAndMetadataClipboardInfo item = clipboard->GetItem();
    hbe::MarkerList markers;
    hbe::PlayListItemList items;
    // The clones are what the later steps rescale and shift. Working on the clipboard's own
    // markers would move them with each paste and spoil the next one.
    CloneMarkersAndPlayListItems(item.markers, item.playListItems, markers, items);
    if (!impl_->waveAsset || item.audio.empty())
        return;
    const hbe::AudioSourceChannelSelectionInfo& first = item.audio.begin()->second;
    const int64_t copiedLength = ConvertLengthToRate(first.GetLength(), first.GetSampleRate(), GetAudioSampleRate());
    // The spectral argument points to a local of this method. That holds because
    // StartMixPasteChain reads it before returning and no slot captures it; anything needed later
    // would have to be copied.
    StartMixPasteChain(item.audio, std::move(markers), std::move(items), copiedLength, copiedVolume, existingVolume,
                       invert, type, crossFade, crossFadeAmount, loopTimes, item.spectral ? &item : nullptr);
}

// Builds the job and returns while it is still to run. The audio is copied into the holder first,
// and the slots share ownership of that holder, so neither the clipboard nor the caller's
// selection has to outlive this call.
void WaveDocument::StartMixPasteChain(const hbe::AudioSelection& audio, hbe::MarkerList markers,
                                      hbe::PlayListItemList items, int64_t copiedLength, double copiedVolume,
                                      double existingVolume, bool invert, int type, bool crossFade,
                                      double crossFadeAmount, int loopTimes,
                                      const AudioAndMetadataClipboardInfo* spectralItem)
{
    Impl& d = *impl_;
    const SequencePtr sequence = d.waveAsset->GetAudioSourceSequence(false);
    if (!sequence)
        return;
    boost::intrusive_ptr<MultiOperationDataManager> holder(new MultiOperationDataManager);
    hbe::CopySelection(audio, holder->GetSelection());
    ChannelGroup group;
    GetSelectedChannelGroup(group);

    const zvcore::UTF16String progress = GetLocString("$$$/app/WaveDocument/MixPasteProgress=Mix Pasting...");
    const zvcore::UTF16String description = GetLocString("$$$/app/WaveDocument/MixPasteDescription=Mix Paste");
    // The order matters: each step works on what the one before left in the holder, so rate
    // conversion comes first, then channel mapping, and the mix is last.
    std::vector<boost::intrusive_ptr<hbe::AsyncOperation>> chain;
    const int32_t copiedRate = GetFirstEntrySampleRate(audio);
    if (sequence->GetSampleRate() != copiedRate) {
        boost::intrusive_ptr<hbe::AsyncOperation> conversion =
            CreateSampleRateConversion(*d.waveAsset, audio, progress, description);
        ConnectChainStep(conversion, holder);
        chain.push_back(conversion);
        // The markers must follow the audio to the new rate. A marker at 44100 in 44100 Hz audio
        // belongs at 48000 once the document's rate is 48000 Hz; left alone it would sit too
        // early.
        RescaleMarkers(markers, copiedRate, sequence->GetSampleRate());
    }
    // The mix needs one copied channel for each selected one. Mono audio pasted into a stereo
    // selection (1 against 2) gets a mapping step, while equal counts go through unmapped and are
    // matched to the channels in PerformMixPaste.
    if (group.size() != audio.size()) {
        boost::intrusive_ptr<hbe::AsyncOperation> mapping(
            new hbe::ChannelMappingRenderOperation(progress, description, group));
        ConnectChainStep(mapping, holder);
        chain.push_back(mapping);
    }

    boost::intrusive_ptr<hbe::MixPasteRenderOperation> mix(new hbe::MixPasteRenderOperation(
        progress, description, sequence, group, GetSelectionLeft(), GetSelectionLength(), copiedLength, copiedVolume,
        existingVolume, invert, type, crossFade, crossFadeAmount, loopTimes));
    if (spectralItem) {
        const AudioAndMetadataClipboardInfo& item = *spectralItem;
        // With no frequency limit in the document, the copied range and mask apply as they are.
        // Otherwise both limits count and the overlap is used.
        if (IsFullFrequencySelection()) {
            mix->SetSpectralParams(item.frequencyLow, item.frequencyHigh, item.spectralBitMask);
        } else {
            // Whichever side has a mask supplies the base, the copied audio's first; with no mask
            // on either side it stays null. Overlapping is called on a copy, so the mask owned by
            // the clipboard or the document is not the one being worked on.
            BitMaskPtr mask;
            if (item.spectralBitMask) {
                mask = hbe::spectral::BitMask::CreateByCopy(item.spectralBitMask);
                if (mask)
                    mask->Overlapping(item.frequencyLow, item.frequencyHigh, d.frequencyLow, d.frequencyHigh,
                                      d.spectralBitMask);
            } else if (d.spectralBitMask) {
                mask = hbe::spectral::BitMask::CreateByCopy(d.spectralBitMask);
                if (mask)
                    mask->Overlapping(d.frequencyLow, d.frequencyHigh, item.frequencyLow, item.frequencyHigh, nullptr);
            }
            // The common band runs from the higher low edge to the lower high edge: copied 0.1 to
            // 0.5 against a document selection of 0.3 to 0.8 gives 0.3 to 0.5.
            mix->SetSpectralParams(std::max(item.frequencyLow, d.frequencyLow),
                                   std::min(item.frequencyHigh, d.frequencyHigh), mask);
        }
    }

    // The copied audio is handed over when the mix starts, from what the chain made of it, and
    // restricted to the document's frequency selection at that moment.
    const auto giveCopiedAudio = [this, holder](boost::intrusive_ptr<hbe::AsyncOperation> operation) {
        auto* started = dynamic_cast<hbe::MixPasteRenderOperation*>(operation.get());
        if (!started)
            return;
        // The holder has to be read here and not when the chain is built, because at that time it
        // still has the audio from before rate conversion and channel mapping.
        const SequencePtr copied =
            hbe::AudioSourceSequence::Create(zvcore::UTF16String(), holder->GetSelection(),
                                             pliox::kAudioSampleType_32BitFloat);
        const Impl& state = *impl_;
        const SequencePtr main = state.waveAsset ? state.waveAsset->GetAudioSourceSequence(false) : nullptr;
        if (copied && main && !IsFullFrequencySelection()) {
            copied->SetSpecEditBitMask(state.spectralBitMask);
            copied->SetInverseFrequencies(state.inverseFrequency);
            // The document keeps its frequency limits as fractions of half the sample rate, while
            // this range is set in hertz. At 48000 Hz the factor is 24000, so a lower limit of
            // 0.25 becomes 6000 Hz.
            const float nyquist = float(main->GetSampleRate()) * 0.5f;
            copied->SetSpecEditRange(0, GetSelectionLength(), double(state.frequencyLow * nyquist),
                                     double(state.frequencyHigh * nyquist));
        }
        started->SetCopiedAudio(copied);
    };
    using boost::placeholders::_1;
    // This slot uses the document and so goes through its guard. The finished slot below needs
    // none, since it touches just the holder, which it keeps alive through its bound pointer.
    mix->ConnectToProcessingStartedSignal(GuardedByDocument(giveCopiedAudio), kMixGroup);
    mix->ConnectToProcessingFinishedSignal(boost::bind(&OnMixFinished, _1, holder), kMixGroup);
    chain.push_back(mix);

    boost::intrusive_ptr<hbe::AsyncOperation> job(new hbe::MultiAsyncOperation(progress, description, chain));
    // The bind stores its own copies of the marker and item lists and a reference to the holder,
    // so all of them last until the job reports back. The paste type goes along as the mode that
    // decides how much audio is replaced.
    StartAsyncOperation(
        job, boost::bind(&WaveDocument::OnMixPasteProcessComplete, this, _1, holder, markers, items, type), kMixGroup);
}

// Stops before touching the document if the job did not pass its check. That matters because after
// a failed mix the holder can still have the unmixed copied audio, which would otherwise be pasted
// as the result.
void WaveDocument::OnMixPasteProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                             boost::intrusive_ptr<MultiOperationDataManager> holder,
                                             hbe::MarkerList markers, hbe::PlayListItemList items, int mode)
{
    if (!operation || !holder || !CheckAsyncOperationResult(operation, false))
        return;
    PerformMixPaste(holder->GetSelection(), markers, items, mode);
    // The selection is finalized after the action, on the queue; the call keeps the document.
    hbe::ThreadUtils::CallFunctionOnUIThread(
        boost::bind(&WaveDocument::FinalizeSelection, boost::intrusive_ptr<WaveDocument>(this), false, true), true);
}

// Turns the finished mix into one undoable action, joined by marker and play list actions where
// they apply. The time and channel selection are read again here, after the background work, so
// the result goes to the selection as it is now.
void WaveDocument::PerformMixPaste(const hbe::AudioSelection& mixed, const hbe::MarkerList& markers,
                                   const hbe::PlayListItemList& items, int mode)
{
    const Impl& d = *impl_;
    const SequencePtr sequence = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor =
        sequence ? AudioSourceSequenceEditor::Create(sequence) : nullptr;
    if (!editor || mixed.empty())
        return;
    const int64_t start = GetSelectionLeft();
    const int64_t selectionLength = GetSelectionLength();
    ChannelGroup group;
    GetSelectedChannelGroup(group);
    // The mixed channels are assigned to the selected ones one for one, so a channel selection
    // whose size no longer matches the mix ends the paste with nothing changed.
    if (group.size() != mixed.size())
        return;
    SetActionRegion(start, selectionLength);

    hbe::AudioSelection mapped;
    // The mapping alters the selection it is given, and the caller's audio is const and belongs to
    // the holder, so it is done on a copy.
    hbe::CopySelection(mixed, mapped);
    hbe::MapSelectionToChannelGroup(group, mapped);
    const int64_t mixedLength = hbe::GetSelectionLength(mapped);
    const bool spectral = d.frequencyLow != 0.0f || d.frequencyHigh != 1.0f || d.spectralBitMask;
    // Mode 0 swaps the selection for the mix: 1000 selected samples and a mix of 4000 replace 1000
    // by 4000. Other modes, and a frequency-limited paste over a selection, replace as much as the
    // mix covers, here 4000 by 4000. With nothing selected, mode 0 replaces 0 samples and so
    // inserts, even when frequencies are limited.
    const int64_t replaced = (mode != 0 || (spectral && selectionLength != 0)) ? mixedLength : selectionLength;
    boost::intrusive_ptr<zvundo::Action> action = editor->CreateMixPasteAction(start, replaced, mixedLength, mapped);
    if (!action)
        return;

    const boost::intrusive_ptr<Metadata> metadata = d.waveAsset->GetMetadata();
    const boost::intrusive_ptr<MetadataEditor> metadataEditor = metadata ? metadata->GetEditor() : nullptr;
    // Markers come along just when the preferences include them in copying and they are not locked
    // to the time line; otherwise the audio action stands alone.
    if (metadataEditor && !markers.empty() && AreMarkersIncludedInCutCopy() && !AreMarkersLockedToTimeLine()) {
        hbe::MarkerList kept;
        std::set<const hbe::Marker*> keptSet;
        for (const auto& marker : markers) {
            // Marker positions count from the start of the copied audio. With a paste at 10000 and
            // a mix of 4000, a marker at 500 moves to 10500 and one at 5000 is dropped. The length
            // is kept, so a marker may reach past the end of the mix.
            if (marker && marker->GetStart() < mixedLength) {
                marker->SetStartAndLength(start + marker->GetStart(), marker->GetLength(), false);
                kept.push_back(marker);
                keptSet.insert(marker.get());
            }
        }
        // An item whose marker was dropped would play a marker the file does not have.
        hbe::PlayListItemList keptItems;
        for (const auto& item : items) {
            // Markers are compared by address, so this depends on each item pointing to the same
            // cloned marker object that is in the marker list.
            if (item && keptSet.count(item->GetMarker().get()))
                keptItems.push_back(item);
        }
        // The joined action takes its text and type from the audio action, so the history shows a
        // single mix paste and one undo takes back audio, markers and items together.
        boost::intrusive_ptr<zvundo::MultiAction> joined(new zvundo::MultiAction(action->GetActionString()));
        joined->SetActionType(action->GetActionType());
        joined->AddAction(action);
        if (auto added = metadataEditor->CreateMarkerAddAction(kept, GetAudioSampleRate()))
            joined->AddAction(added);
        if (auto playList = metadataEditor->CreatePlayListItemsAddAction(keptItems, -1))
            joined->AddAction(playList);
        action = joined;
    }
    ExecuteAction(action, start, mixedLength, kCTISync_Always, -1, -1);
}

// --- from a file

bool WaveDocument::DoMixPasteFromFile(double copiedVolume, double existingVolume, bool invert, int type,
                                      bool crossFade, double crossFadeAmount, const zvcore::UTF16String& path,
                                      int loopTimes)
{
    using zvcore::filesupport::File;
    Impl& d = *impl_;
    File own;
    if (d.waveAsset && d.waveAsset->GetAssetSpecifier()) {
        const zvcore::UTF16String ownPath = d.waveAsset->GetAssetSpecifier()->GetPath();
        if (!ownPath.empty())
            own = File(ownPath);
    }
    const zvcore::filesupport::Dir folder = own.Parent();
    // Gives an empty File when the document has no folder or the name is empty, so a document
    // without a path of its own falls through to the existence check below.
    const auto inFolder = [&folder](const zvcore::UTF16String& name) {
        return folder.IsEmpty() || name.empty() ? File() : File(folder, name, true);
    };

    // The path is tried as written first. Failing that, a relative path is resolved against the
    // document's file, and other paths are looked for in the document's folder.
    File file = path.empty() ? File() : File(path);
    if (!file.Exists()) {
        if (zvcore::filesupport::IsNormalizedRelativePath(path)) {
            file = zvcore::filesupport::MakeFileFromPath(path, own);
        } else if (!path.empty() && path[0] != u'\\' && path[0] != u'/') {
            file = inFolder(path);
        } else if (!path.empty() && path[0] == u'/') {
            file = inFolder(path.substr(1));
        }
        // As a last attempt the bare file name is looked for beside the document:
        // "/loops/kick.wav" is tried as "loops/kick.wav" in its folder and then as "kick.wav".
        // This finds sources that were moved together with the document.
        const size_t separator = path.find_last_of(u"\\/");
        if (!file.Exists() && separator != zvcore::UTF16String::npos)
            file = inFolder(path.substr(separator + 1));
    }
    if (file.IsEmpty() || !file.Exists())
        return false;

    // An earlier wait must end before its source document is let go, or its late delivery would
    // start a paste that this one has replaced.
    d.mixPasteSourceWait.disconnect();
    d.mixPasteSourceDocument.reset();
    const boost::intrusive_ptr<Document> open = DocumentManager::Get().FindDocument(file.FullPath());
    // A file that is already open is reused, so the paste takes its audio as it stands in that
    // document. The pointer is kept in the Impl because decoding can go on after this method
    // returns.
    d.mixPasteSourceDocument = dynamic_cast<WaveDocument*>(open.get());
    if (!d.mixPasteSourceDocument) {
        std::vector<boost::intrusive_ptr<Document>> made;
        hbe::ExtendedErrorInfo errors;
        AssetCreationParams params;
        params.createVideoAsset = false;
        DocumentFactory::Get().CreateDocument(new AssetSpecifier(file.FullPath()), made, errors, nullptr, params);
        if (!made.empty())
            d.mixPasteSourceDocument = dynamic_cast<WaveDocument*>(made.back().get());
    }
    const boost::intrusive_ptr<WaveAsset> source =
        d.mixPasteSourceDocument ? d.mixPasteSourceDocument->GetWaveAsset() : nullptr;
    if (!source)
        return false;
    // A duration other than 0 is taken as the sign that the audio can be read now; 0 means waiting
    // for the decoder's signal.
    if (source->GetDuration() != 0) {
        OnAssetReadyForMixPasteFromFile(source, copiedVolume, existingVolume, invert, type, crossFade,
                                        crossFadeAmount, loopTimes);
        return true;
    }
    // Still being decoded: the one pending wait, ended by its first delivery or a later mix paste.
    d.mixPasteSourceWait = source->GetDecompressFinishedSignal().connect(
        [this, copiedVolume, existingVolume, invert, type, crossFade, crossFadeAmount,
         loopTimes](boost::intrusive_ptr<WaveAsset> decoded, bool, int64_t, int64_t) {
            // The connection is cut before the paste starts, so a further delivery of the signal
            // cannot start a second one.
            impl_->mixPasteSourceWait.disconnect();
            OnAssetReadyForMixPasteFromFile(decoded, copiedVolume, existingVolume, invert, type, crossFade,
                                            crossFadeAmount, loopTimes);
        });
    return true;
}

// Brings a whole file into the form StartMixPasteChain expects from a clipboard. It is called
// directly for a decoded source or from the decoder's signal, and does nothing if either side has
// no audio by then.
void WaveDocument::OnAssetReadyForMixPasteFromFile(boost::intrusive_ptr<WaveAsset> source, double copiedVolume,
                                                   double existingVolume, bool invert, int type, bool crossFade,
                                                   double crossFadeAmount, int loopTimes)
{
    const SequencePtr sourceSequence = source ? source->GetAudioSourceSequence(false) : nullptr;
    if (!impl_->waveAsset || !sourceSequence)
        return;
    hbe::AudioSelection audio;
    sourceSequence->CopyAllBlocksInTimeRange(audio, 0, std::numeric_limits<int64_t>::max());
    if (audio.empty())
        return;

    hbe::MarkerList markers;
    hbe::PlayListItemList items;
    if (const boost::intrusive_ptr<Metadata> metadata = source->GetMetadata()) {
        hbe::MarkerList all;
        if (const boost::intrusive_ptr<hbe::MarkerContainer> container = metadata->GetMarkerContainer())
            all = container->GetAllMarkers();
        const hbe::PlayList& playList = metadata->GetPlayList();
        const hbe::PlayListItemList allItems(playList.GetItemsBegin(), playList.GetItemsEnd());
        // The source may be a document open elsewhere, so its markers are cloned before the chain
        // rescales and moves them.
        CloneMarkersAndPlayListItems(all, allItems, markers, items);
    }
    const int64_t copiedLength =
        ConvertLengthToRate(source->GetDuration(), GetFirstEntrySampleRate(audio), GetAudioSampleRate());
    // A file brings no spectral data of its own, hence the null. The document's frequency
    // selection still limits the audio when the mix starts.
    StartMixPasteChain(audio, std::move(markers), std::move(items), copiedLength, copiedVolume, existingVolume,
                       invert, type, crossFade, crossFadeAmount, loopTimes, nullptr);
}

} // namespace app
