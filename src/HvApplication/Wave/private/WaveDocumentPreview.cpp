// The effect preview: the asset's preview sequence, a copy of the main audio in which the region
// being previewed holds the processed audio, and the player the document keeps on it.
#include <utility>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/NewPlayerFactory.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

namespace {

// What previews show, as last announced by any waveform document (main thread).
bool gLastAnnouncedPreviewActive = false;
bool gLastAnnouncedPreviewOffline = false;

} // namespace

void WaveDocument::CreatePreviewSequence(AudioFilterPtr component)
{
    CreatePreviewSequence(std::move(component), impl_->previewThroughRack);
}

void WaveDocument::CreatePreviewSequence(AudioFilterPtr component, bool throughRack)
{
    impl_->previewThroughRack = throughRack;
    if (!impl_->waveAsset || !DocumentManager::Get().GetActiveDocument())
        return;
    WaveAsset& asset = *impl_->waveAsset;
    const SequencePtr main = asset.GetAudioSourceSequence(false);
    if (!main)
        return;
    if (!asset.HasAudioPreviewSequence()) {
        asset.SetAudioPreviewSequence(hbe::AudioSourceSequence::CreateByCopy(main, zvcore::UTF16String(), false, false));
        gLastAnnouncedPreviewActive = false;
        gLastAnnouncedPreviewOffline = false;
    }
    const SequencePtr preview = asset.GetAudioSourceSequence(true);
    if (IsActive())
        impl_->previewPlayer = hbe::NewPlayerFactory::Create(preview);

    if (!component)
        component = main->GetHvPreviewComponent();
    if (!component) {
        const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = main->GetAudioHvCompRack();
        if (!rack || rack->Empty()) {
            // Nothing to apply: the preview is the audio as it is.
            ResetPreviewSequence(main, preview);
            AnnouncePreview(false, false);
        }
    }
}

void WaveDocument::ResetPreviewSequence(const SequencePtr& mainSequence, const SequencePtr& previewSequence)
{
    impl_->waveAsset->CancelPreviewJobs();
    previewSequence->Copy(mainSequence, zvcore::UTF16String(), false, false);
    impl_->previewSequenceUpdated(this);
}

void WaveDocument::AnnouncePreview(bool active, bool offline)
{
    if (active == gLastAnnouncedPreviewActive && offline == gLastAnnouncedPreviewOffline)
        return;
    gLastAnnouncedPreviewActive = active;
    gLastAnnouncedPreviewOffline = offline;
    impl_->previewSequenceChanging(this, active, offline);
}

} // namespace app
