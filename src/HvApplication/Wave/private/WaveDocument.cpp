#include "Wave/WaveDocument.h"

#include <initializer_list>
#include <utility>

#include "Asset/AssetSignals.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Asset/WaveAssetSignals.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Metadata/Metadata.h"
#include "Preferences/PrefUtils.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConformOperation.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MediaReader.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvplayer/AudioDeviceRenderer.h"

namespace app {

namespace {

// The group of the completion attached to a job already running when a document is made: after
// the asset's own bookkeeping (50) and every edit's completion.
constexpr int kJobAtCreationGroup = 90;

boost::intrusive_ptr<WaveAsset> AsWaveAsset(const boost::intrusive_ptr<Asset>& asset)
{
    return boost::intrusive_ptr<WaveAsset>(dynamic_cast<WaveAsset*>(asset.get()));
}

} // namespace

// --- creation

boost::intrusive_ptr<Document> WaveDocument::Create(boost::intrusive_ptr<AssetSpecifier> specifier,
                                                    const zvcore::UTF16String& name, const hbe::AudioFormat& format,
                                                    boost::intrusive_ptr<Metadata> metadata, SequencePtr sequence,
                                                    DocumentCreationFlags flags, hbe::ExtendedErrorInfo& errors,
                                                    bool disableCrashRecovery)
{
    return new WaveDocument(std::move(specifier), name, format, std::move(metadata), std::move(sequence), flags, errors,
                            disableCrashRecovery);
}

boost::intrusive_ptr<Document> WaveDocument::Create(boost::intrusive_ptr<WaveAsset> asset)
{
    return new WaveDocument(std::move(asset));
}

boost::intrusive_ptr<Document> WaveDocument::CreateNew(const zvcore::UTF16String& name, const hbe::AudioFormat& format,
                                                       bool markDirty)
{
    boost::intrusive_ptr<WaveDocument> document(new WaveDocument(name, format));
    if (markDirty)
        document->SetDocumentExplicitlyDirty();
    return document;
}

WaveDocument::WaveDocument(const zvcore::UTF16String& name, const hbe::AudioFormat& format)
    : Document(kWaveDocumentRecoveryID, kDocumentCreation_None), impl_(std::make_unique<Impl>())
{
    impl_->waveAsset = AsWaveAsset(WaveAsset::CreateNew(name, format));
    CommonInit();
}

WaveDocument::WaveDocument(boost::intrusive_ptr<WaveAsset> asset)
    : Document(kWaveDocumentRecoveryID, kDocumentCreation_None), impl_(std::make_unique<Impl>())
{
    impl_->waveAsset = std::move(asset);
    CommonInit();
}

WaveDocument::WaveDocument(boost::intrusive_ptr<AssetSpecifier> specifier, const zvcore::UTF16String& name,
                           const hbe::AudioFormat& format, boost::intrusive_ptr<Metadata> metadata, SequencePtr sequence,
                           DocumentCreationFlags flags, hbe::ExtendedErrorInfo& errors, bool disableCrashRecovery)
    : Document(kWaveDocumentRecoveryID, flags), impl_(std::make_unique<Impl>())
{
    impl_->waveAsset =
        AsWaveAsset(WaveAsset::Create(std::move(specifier), name, format, std::move(metadata), sequence, errors));
    // Before the first flush, so that no recovery file is ever written for it.
    if (disableCrashRecovery)
        DisableCrashRecovery();
    CommonInit();
}

void WaveDocument::CommonInit()
{
    // The document is not yet held by any pointer here: nothing below may take a reference to it.
    Impl& d = *impl_;
    if (d.waveAsset) {
        if (const SequencePtr sequence = d.waveAsset->GetAudioSourceSequence(false)) {
            using SequenceArgument = boost::intrusive_ptr<hbe::AudioSequence>;
            using JobArgument = boost::intrusive_ptr<hbe::AsyncOperation>;
            d.peakGenerationStartedConnection = sequence->GetPeakGenerationStartedSignal().connect(
                [this](SequenceArgument s) { OnPeakGenerationStarted(std::move(s)); });
            d.peakGenerationFinishedConnection = sequence->GetPeakGenerationFinishedSignal().connect(
                [this](SequenceArgument s) { OnPeakGenerationFinished(std::move(s)); });
            d.pitchProfileScanStartedConnection = sequence->GetPitchProfileScanStartedSignal().connect(
                [this](SequenceArgument s) { OnPitchProfileScanStarted(std::move(s)); });
            d.pitchProfileScanFinishedConnection = sequence->GetPitchProfileScanFinishedSignal().connect(
                [this](SequenceArgument s) { OnPitchProfileScanFinished(std::move(s)); });
            d.jobStartedConnection = d.waveAsset->GetProcessingStartedSignal().connect(
                [this](JobArgument job, bool own) { OnJobProcessingStarted(std::move(job), own); });
            d.jobFinishedConnection = d.waveAsset->GetProcessingFinishedSignal().connect(
                [this](JobArgument job, bool own) { OnJobProcessingFinished(std::move(job), own); });
            d.previewJobStartedConnection =
                d.waveAsset->GetPreviewProcessingStartedSignal().connect([this](JobArgument) { OnPreviewJobProcessingStarted(); });
            d.previewJobFinishedConnection = d.waveAsset->GetPreviewProcessingFinishedSignal().connect(
                [this](JobArgument job) { OnPreviewJobProcessingFinished(std::move(job)); });
            d.assetFormatChangedConnection = d.waveAsset->GetAssetFormatChangedSignal().connect(
                [this](boost::intrusive_ptr<WaveAsset>, const hbe::AudioFormat&, const hbe::AudioFormat&) {
                    OnAssetFormatChanged();
                });
            d.assetAudioChangedConnection = d.waveAsset->GetAssetAudioChangedSignal().connect(
                [this](boost::intrusive_ptr<hbe::AudioSequence>, int64_t, int64_t, int64_t) { OnAssetAudioChanged(); });
            d.assetNameChangedConnection = d.waveAsset->GetNameChangedSignal().connect(
                [this](boost::intrusive_ptr<WaveAsset>) { OnAssetNameChanged(); });

            d.playerChangedConnection = Transport::Get().ConnectPlayerChanged(
                [this](boost::intrusive_ptr<zvplayer::Player> player, bool) { OnPlayerChanged(std::move(player)); });
            OnPlayerChanged(GetPlayer());

            // A file still being converted as it opens. The document does not keep this
            // connection, so the slot goes through the document's token: a document closed or
            // gone by the time the job ends is never reached.
            if (const Asset::JobPtr job = d.waveAsset->GetCurrentProcessingJob(true))
                job->ConnectToProcessingFinishedSignal(
                    GuardedByDocument([this](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
                        OnJobAtCreationFinished(std::move(finished));
                    }),
                    kJobAtCreationGroup);
        }
        if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = d.waveAsset->GetEffectsRack()) {
            rack->SetAudioFilterHost(this);
            d.rackEditModeConnection =
                DocumentManager::Get().GetEffectsRackEditModeChangedSignal().connect([this] { SetHasSlotInfo(); });
        }
    }
    FlushForCrashRecovery();
}

WaveDocument::~WaveDocument()
{
    // Before anything is released: the sequence's and the asset's work may outlive the document.
    Impl& d = *impl_;
    for (boost::signals2::scoped_connection* connection :
         {&d.peakGenerationStartedConnection, &d.peakGenerationFinishedConnection, &d.pitchProfileScanStartedConnection,
          &d.pitchProfileScanFinishedConnection, &d.jobStartedConnection, &d.jobFinishedConnection,
          &d.previewJobStartedConnection, &d.previewJobFinishedConnection})
        connection->disconnect();
    // A job may keep the asset, and with it the rack, beyond the document: the rack must not ask a
    // document that is gone. The connections go with the members, before the asset.
    if (impl_->waveAsset)
        if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = impl_->waveAsset->GetEffectsRack();
            rack && rack->GetAudioFilterHost() == static_cast<zvaudiofilterhost::IAudioFilterHost*>(this))
            rack->SetAudioFilterHost(nullptr);
}

// --- Document

const zvcore::utility::Guid& WaveDocument::GetType() const { return kWaveDocumentID; }
boost::intrusive_ptr<Asset> WaveDocument::GetAsset() { return impl_->waveAsset; }
int64_t WaveDocument::GetDuration() const { return impl_->waveAsset ? impl_->waveAsset->GetDuration() : 0; }

bool WaveDocument::IsDirty(DirtyState mask) const
{
    if (IsActive() && hbe::AudioHvCompRack::GetIsFavoriteEditMode())
        return impl_->hasSlotInfo || Document::IsDirty(mask);
    if (impl_->waveAsset)
        if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = impl_->waveAsset->GetEffectsRack();
            rack && rack->HasSlotEffects())
            return true;
    return Document::IsDirty(mask);
}

bool WaveDocument::CanClose() const
{
    if (!impl_->waveAsset)
        return true;
    // A conform only reads the file into temporary audio: closing aborts it and loses nothing.
    if (const Asset::JobPtr job = impl_->waveAsset->GetCurrentProcessingJob(true))
        return dynamic_cast<const hbe::ConformOperation*>(job.get()) != nullptr;
    return !IsRecording();
}

bool WaveDocument::IsPlayable() const
{
    const WaveAsset* asset = impl_->waveAsset.get();
    if (!asset)
        return false;
    if (!asset->GetAudioSourceSequence(false) && asset->GetDuration() < 1)
        return false;
    if (asset->GetCurrentProcessingJob(false))
        return false;
    return zvplayer::AudioDeviceRenderer::Instance().CanBeRendered(float(GetAudioSampleRate()));
}

bool WaveDocument::HasAudio() const { return impl_->waveAsset && impl_->waveAsset->HasAudio(); }
bool WaveDocument::HasVideo() const { return impl_->waveAsset && impl_->waveAsset->HasVideo(); }

void WaveDocument::Activate()
{
    // Waveform documents always let bypassed effects be heard.
    PrefUtils::UpdateForProcessBypassedEffectsDuringPlayback(true);
    Document::Activate();
    UpdateEffectsRackContext();
    OnPlayerChanged(Transport::Get().GetPlayer());
    UpdatePlayOnlySelectedFrequencies();
}

void WaveDocument::SetDocumentReadyForClose()
{
    impl_->closing = true;
    // Before the asset's job is aborted: its end is heard at once, and must not reach us.
    SilenceCompletions();
    // The source of a mix paste may be this document itself: holding it would keep it alive.
    impl_->mixPasteSourceWait.disconnect();
    impl_->mixPasteSourceDocument.reset();
    if (impl_->waveAsset)
        impl_->waveAsset->SetAssetReadyForClose();
    EndAudioCDWork();
    DisableCrashRecovery();
    Document::SetDocumentReadyForClose();
}

boost::intrusive_ptr<hbe::MarkerContainer> WaveDocument::GetMarkerContainer()
{
    const boost::intrusive_ptr<Metadata> metadata = impl_->waveAsset ? impl_->waveAsset->GetMetadata() : nullptr;
    return metadata ? metadata->GetMarkerContainer() : nullptr;
}

void WaveDocument::SendDirtyStateChangedSignal() { Document::SendDirtyStateChangedSignal(); }

bool WaveDocument::SaveAsCompletion(const zvcore::filesupport::File& file)
{
    const bool saved = Document::SaveAsCompletion(file);
    // A mono file has one channel to edit: it is selected.
    if (impl_->waveAsset) {
        hbe::AudioFormat format;
        impl_->waveAsset->GetAudioFormat(format);
        if (format.GetChannelCount() == 1)
            SelectAllChannels(true);
    }
    return saved;
}

// --- accessors

boost::intrusive_ptr<WaveAsset> WaveDocument::GetWaveAsset() const { return impl_->waveAsset; }

bool WaveDocument::PlaysAudioSourceSequence(const hbe::AudioSourceSequence* sequence) const
{
    return impl_->waveAsset && impl_->waveAsset->IsAudioSourceSequence(sequence);
}

void WaveDocument::GetAudioFormat(hbe::AudioFormat& format) const
{
    if (impl_->waveAsset)
        impl_->waveAsset->GetAudioFormat(format);
    else
        format = hbe::AudioFormat();
}

void WaveDocument::MarkDocumentAsNewForOpenAppend() { impl_->newForOpenAppend = true; }

// --- slots

void WaveDocument::OnJobAtCreationFinished(boost::intrusive_ptr<hbe::AsyncOperation> job)
{
    if (impl_->closing)
        return;
    if (job && job->GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled) {
        // Nothing of the file arrived: there is nothing to show.
        if (GetDuration() == 0) {
            Close();
            return;
        }
        // Part of the file: what is there is not the file any more.
        SetDocumentExplicitlyDirty();
    }
    FlushForCrashRecovery();
}

void WaveDocument::OnAssetNameChanged() { SendDirtyStateChangedSignal(); }

void WaveDocument::OnAssetFormatChanged()
{
    if (!IsActive())
        return;
    Transport& transport = Transport::Get();
    transport.Stop();
    // The old player plays the old format: the transport gets a new one.
    if (const boost::intrusive_ptr<zvplayer::Player> player = impl_->waveAsset->CreatePlayer()) {
        transport.SetPlayer(nullptr, nullptr);
        transport.SetPlayer(player, nullptr);
    } else {
        transport.SetPlayer(nullptr, nullptr);
    }
    UpdateEffectsRackContext();
    // The reference channel may be past the new channels.
    SetPitchReferenceChannel(impl_->pitchReferenceChannel);
}

void WaveDocument::OnAssetAudioChanged()
{
    const WaveAsset& asset = *impl_->waveAsset;
    if (!asset.HasAudioPreviewSequence())
        return;
    const SequencePtr main = asset.GetAudioSourceSequence(false);
    const SequencePtr preview = asset.GetAudioSourceSequence(true);
    if (!main || !preview)
        return;
    // The preview starts again from the unprocessed audio. The copy shares the main sequence's
    // blocks, all of them at once: putting them in again block by block would change nothing and
    // cost as much as the audio is long.
    preview->Copy(main, zvcore::UTF16String(), false, false);
    CreatePreviewSequence(nullptr);
}

void WaveDocument::SetHasSlotInfo()
{
    if (!hbe::AudioHvCompRack::GetIsFavoriteEditMode()) {
        impl_->hasSlotInfo = false;
        return;
    }
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack =
        impl_->waveAsset ? impl_->waveAsset->GetEffectsRack() : nullptr;
    impl_->hasSlotInfo = rack && rack->HasSlotEffects();
}

// --- signals

WaveDocumentNotifySignal& WaveDocument::GetSelectedChannelsChangedSignal() { return impl_->selectedChannelsChanged; }
WaveDocumentFlagSignal& WaveDocument::GetPlayOnlySelectedFrequenciesChangedSignal()
{
    return impl_->playOnlySelectedFrequenciesChanged;
}
WaveDocumentSignal& WaveDocument::GetAmplitudeStatisticsChangedSignal() { return impl_->amplitudeStatisticsChanged; }
WaveDocumentSignal& WaveDocument::GetMatchVolumeStatisticsChangedSignal() { return impl_->matchVolumeStatisticsChanged; }
WaveDocumentSignal& WaveDocument::GetFrequencyAnalysisChangedSignal() { return impl_->frequencyAnalysisChanged; }
WaveDocumentResultSignal& WaveDocument::GetConformFinishedSignal() { return impl_->conformFinished; }
const zvcore::UTF16String& WaveDocument::GetConversionFailure() const { return impl_->conversionFailure; }
WaveDocumentSignal& WaveDocument::GetPreviewSequenceUpdatedSignal() { return impl_->previewSequenceUpdated; }
WaveDocumentPreviewChangingSignal& WaveDocument::GetPreviewSequenceChangingSignal()
{
    return impl_->previewSequenceChanging;
}
WaveDocumentResultSignal& WaveDocument::GetEffectsRackAppliedSignal() { return impl_->effectsRackApplied; }
WaveDocumentSignal& WaveDocument::GetNoiseReductionProfileCapturedSignal() { return impl_->noiseReductionProfileCaptured; }
WaveDocumentSignal& WaveDocument::GetDynamicNoiseRemovalProfileCapturedSignal()
{
    return impl_->dynamicNoiseRemovalProfileCaptured;
}
WaveDocumentResultSignal& WaveDocument::GetExportFinishedSignal() { return impl_->exportFinished; }
WaveDocumentFlagSignal& WaveDocument::GetFrequencySelectionInvertedSignal() { return impl_->frequencySelectionInverted; }
WaveDocumentNotifySignal& WaveDocument::GetFrequencySelectionChangedSignal() { return impl_->frequencySelectionChanged; }
WaveDocumentSignal& WaveDocument::GetPitchSettingsChangedSignal() { return impl_->pitchSettingsChanged; }

} // namespace app
