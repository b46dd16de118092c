/*
 * Finds the open document behind a sequence, clip or reader by walking the DocumentManager's list
 * and taking the first match. The sequence lookups share FindWaveDocument and differ only in the
 * test they pass to it. Nothing is cached, so each call reflects the list as it stands, and no
 * match gives null.
 */
#include "DocumentUtils/DocumentUtils.h"

#include "Asset/VideoAsset.h"
#include "Asset/WaveAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MediaReader.h"

namespace app::DocumentUtils {

namespace {

/// The first listed waveform document whose main sequence passes `matches`.
template <typename Matches>
WaveDocumentPtr FindWaveDocument(Matches matches)
{
    DocumentManager& manager = DocumentManager::Get();
    // `matches` runs in the middle of this walk, so it must not open or close documents.
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
        auto* wave = dynamic_cast<WaveDocument*>(it->get());
        boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        if (!asset)
            continue;
        // Documents without a sequence are passed over, which lets `matches` take a reference and
        // skip a null test.
        if (boost::intrusive_ptr<hbe::AudioSourceSequence> sequence = asset->GetAudioSourceSequence(false);
            sequence && matches(*sequence))
            return WaveDocumentPtr(wave);
    }
    return nullptr;
}

} // namespace

WaveDocumentPtr GetActiveWaveDocument()
{
    return WaveDocumentPtr(dynamic_cast<WaveDocument*>(DocumentManager::Get().GetActiveDocument().get()));
}

DocumentPtr GetDocumentForVideoClip(boost::intrusive_ptr<hbe::VideoClip> clip)
{
    if (!clip)
        return nullptr;
    const boost::intrusive_ptr<hbe::MediaReader> reader = clip->GetReader();
    // An offline clip shows no file, not the one of a video asset without a reader.
    if (!reader)
        return nullptr;
    DocumentManager& manager = DocumentManager::Get();
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
        boost::intrusive_ptr<Asset> asset = (*it)->GetAsset();
        auto* video = dynamic_cast<VideoAsset*>(asset.get());
        // Readers are compared by pointer, so a document that reads the same file through another
        // reader does not match.
        if (video && video->GetReader() == reader)
            return *it;
    }
    return nullptr;
}

WaveDocumentPtr GetWaveDocumentForAudioSourceSequenc(boost::intrusive_ptr<hbe::AudioSourceSequence> sequence)
{
    if (!sequence)
        return nullptr;
    // This compares addresses: a different sequence object with the same ID is no match here,
    // though the lookup by ID would accept it.
    return FindWaveDocument([&](const hbe::AudioSourceSequence& candidate) { return &candidate == sequence.get(); });
}

WaveDocumentPtr GetWaveDocumentForAudioSourceSequenceClip(boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip)
{
    // A clip without a true sequence is covered by the null test in the called function.
    return clip ? GetWaveDocumentForAudioSourceSequenc(clip->GetTrueAudioSourceSequence()) : nullptr;
}

WaveDocumentPtr GetWaveDocumentForAudioSourceSequenceID(const zvcore::utility::Guid& id)
{
    return FindWaveDocument([&](const hbe::AudioSourceSequence& candidate) { return candidate.GetID() == id; });
}

std::vector<WaveDocumentPtr> DocumentsVectorToWaveDocumentsVector(const DocumentList& documents)
{
    // Null entries and other kinds are dropped while repeats stay: wave A, a video, null and A
    // again give A, A.
    std::vector<WaveDocumentPtr> waves;
    for (const DocumentPtr& document : documents)
        if (document && document->GetType() == kWaveDocumentID)
            if (auto* wave = dynamic_cast<WaveDocument*>(document.get()))
                waves.emplace_back(wave);
    return waves;
}

} // namespace app::DocumentUtils
