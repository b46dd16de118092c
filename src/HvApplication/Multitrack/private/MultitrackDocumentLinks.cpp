// The links from clips to the documents they play.

#include "Multitrack/MultitrackDocument.h"

#include "Asset/WaveAsset.h"
#include "Asset/AssetSpecifier.h"
#include "Document/DocumentSignals.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"

namespace app {

// Clips that share a document yield one entry, and whatever the caller's set held before is
// dropped.
void MultitrackDocument::GetAllReferencedDocuments(std::set<boost::intrusive_ptr<Document>>& documents) const
{
    documents.clear();
    for (const auto& [clip, document] : mClipDocuments)
        if (document)
            documents.insert(document);
}

void MultitrackDocument::GetClipToOfflineSpecifierMap(
    std::map<ClipPtr, boost::intrusive_ptr<AssetSpecifier>>& map) const
{
    map = mOfflineClipSpecifiers;
}

// Connections are kept per document, not per clip: linking a second clip of the same document
// assigns over the pair instead of adding another.
void MultitrackDocument::ConnectToDocument(const DocumentPtr& document)
{
    if (!document)
        return;
    mDocumentBusyConnections[document] = document->GetBusyStateChangedSignal().connect(
        [this](boost::intrusive_ptr<Document> changed, bool busy) { OnClipBusyStateChanged(std::move(changed), busy); });
    // The handler holds the document weakly: the map's connection is what ties the two.
    Document* const watched = document.get();
    // The dirty signal passes only the two flags, so the document has to be captured. Capturing
    // the counted pointer would let the document's own signal keep it alive.
    mDocumentChangeConnections[document] = document->GetDirtyStateChangedSignal().connect(
        [this, watched](bool wasDirty, bool isDirty) { OnClipDirtyStateChanged(wasDirty, isDirty, watched); });
}

// Ends the watch for every clip playing the document, so it fits only once none of them needs it.
// A document that was not connected is ignored.
void MultitrackDocument::DisconnectFromDocument(const DocumentPtr& document)
{
    mDocumentBusyConnections.erase(document);
    mDocumentChangeConnections.erase(document);
}

// Hands the document's present sequence to the clips linked to it. If the asset or its sequence is
// missing, the clips are given null.
void MultitrackDocument::AssignClipsToWaveDocument(const WaveDocumentPtr& document)
{
    if (!document)
        return;
    const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
    const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset ? asset->GetAudioSourceSequence(false) : nullptr;
    for (const ClipPtr& clip : GetClipsForDocument(document)) {
        auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
        if (!audio)
            continue;
        audio->SetTrueAudioSourceSequence(sequence);
        // Called after the new sequence is set, so that the handler finds the clip with its new
        // audio.
        OnClipAudioDataChanged(clip);
    }
}

} // namespace app
