/*
 * Answers the transport's questions about the active document by asking DocumentManager afresh on
 * each call, so no document is kept between calls. The sample rate comes from a document of
 * whatever type, while the other three queries go through ActiveWaveDocument and give false or
 * null when the active document is not a wave document. InstallWaveTransportDocumentAccess hands
 * one shared instance to TransportDocumentAccess.
 */
#include "Wave/WaveTransportDocumentAccess.h"

#include <memory>

#include "Asset/WaveAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Transport/TransportDocumentAccess.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"

namespace app {

namespace {

// The raw pointer returned does not own the document; holder does, so it must stay in scope for as
// long as the result is used.
WaveDocument* ActiveWaveDocument(boost::intrusive_ptr<Document>& holder)
{
    holder = DocumentManager::Get().GetActiveDocument();
    if (!holder || holder->GetType() != kWaveDocumentID)
        return nullptr;
    return dynamic_cast<WaveDocument*>(holder.get());
}

class WaveTransportDocumentAccess final : public TransportDocumentAccess {
public:
    bool GetActiveDocumentSampleRate(int32_t& rate) const override
    {
        const boost::intrusive_ptr<Document> document = DocumentManager::Get().GetActiveDocument();
        // rate is left untouched on this path, so a caller must check the result before reading
        // it.
        if (!document)
            return false;
        rate = document->GetAudioSampleRate();
        return true;
    }

    bool IsActiveWaveDocumentWithoutChannelSelected() const override
    {
        boost::intrusive_ptr<Document> holder;
        const WaveDocument* wave = ActiveWaveDocument(holder);
        // False also covers the case of no active wave document.
        return wave && !wave->IsAnyChannelSelected();
    }

    boost::intrusive_ptr<hbe::AudioHvCompRack> GetActiveWaveDocumentEffectsRack() const override
    {
        boost::intrusive_ptr<Document> holder;
        const WaveDocument* wave = ActiveWaveDocument(holder);
        const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        return asset ? asset->GetEffectsRack() : nullptr;
    }

    boost::intrusive_ptr<hbe::AudioComponent> GetActiveWaveDocumentLiveEffect() const override
    {
        boost::intrusive_ptr<Document> holder;
        const WaveDocument* wave = ActiveWaveDocument(holder);
        const boost::intrusive_ptr<WaveAsset> asset = wave ? wave->GetWaveAsset() : nullptr;
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence =
            asset ? asset->GetAudioSourceSequence(false) : nullptr;
        return sequence ? sequence->GetAudioComponent() : nullptr;
    }
};

} // namespace

void InstallWaveTransportDocumentAccess()
{
    TransportDocumentAccess::Install(std::make_shared<WaveTransportDocumentAccess>());
}

} // namespace app
