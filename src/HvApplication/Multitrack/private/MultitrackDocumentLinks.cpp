// The links from clips to the documents they play.

#include "Multitrack/MultitrackDocument.h"

#include "Asset/WaveAsset.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"

namespace app {

void MultitrackDocument::GetAllReferencedDocuments(std::set<boost::intrusive_ptr<Document>>& documents) const
{
    documents.clear();
    for (const auto& [clip, document] : mClipDocuments)
        if (document)
            documents.insert(document);
}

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
        OnClipAudioDataChanged(clip);
    }
}

} // namespace app
