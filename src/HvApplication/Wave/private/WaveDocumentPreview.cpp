// The effect preview: the asset's preview sequence, a copy of the main audio in which the region
// being previewed holds the processed audio, and the player the document keeps on it.
#include <utility>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Wave/private/CrossfadeLengths.h"
#include "Wave/private/WaveDocumentEffectsSupport.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioEffectsRackRenderOperation.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/CrossfadeUtils.h"
#include "hbe/NewPlayerFactory.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/DynamicNoiseRemoval.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvplayer/Player.h"

namespace app {

using namespace boost::placeholders;

namespace {

// The value starts as the default, so a read that writes nothing returns the default.
bool ReadBoolSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool defaultValue)
{
    bool value = defaultValue;
    ApplicationSettings::Get().GetValue<bool>(section, key, value, ApplicationSettings::ApplicationSettingsFile);
    return value;
}

// What previews show, as last announced by any waveform document (main thread).
bool gLastAnnouncedPreviewActive = false;
bool gLastAnnouncedPreviewOffline = false;

} // namespace

// Keeps the route of the last build, which the two-argument overload stores.
void WaveDocument::CreatePreviewSequence(AudioFilterPtr component)
{
    CreatePreviewSequence(std::move(component), impl_->previewThroughRack);
}

// Works in stages: make sure a preview sequence exists, choose what to preview, work out where
// playback resumes, settle the region, then start one render. The audio is spliced in later by
// OnCreatePreviewProcessComplete. Early exits either put the unprocessed audio back or only
// announce the state.
void WaveDocument::CreatePreviewSequence(AudioFilterPtr component, bool throughRack)
{
    Impl& d = *impl_;
    d.previewThroughRack = throughRack;
    if (!d.waveAsset || !DocumentManager::Get().GetActiveDocument())
        return;
    WaveAsset& asset = *d.waveAsset;
    const SequencePtr main = asset.GetAudioSourceSequence(false);
    if (!main)
        return;
    if (!asset.HasAudioPreviewSequence()) {
        asset.SetAudioPreviewSequence(hbe::AudioSourceSequence::CreateByCopy(main, zvcore::UTF16String(), false, false));
        // A fresh preview sequence counts as not announced. Clearing the remembered state makes
        // the next active announcement go out even if another document announced the same values
        // before.
        gLastAnnouncedPreviewActive = false;
        gLastAnnouncedPreviewOffline = false;
    }
    const SequencePtr preview = asset.GetAudioSourceSequence(true);
    // Kept because the line below may replace the player, and the offline branch later has to know
    // whether the transport is still playing this document's earlier preview.
    const boost::intrusive_ptr<zvplayer::Player> previousPreviewPlayer = d.previewPlayer;
    if (IsActive())
        d.previewPlayer = hbe::NewPlayerFactory::Create(preview);

    // Order of choice: the component handed in, then the one on the main sequence, then the rack.
    // A component that is still null from here on means that the rack is being previewed.
    if (!component)
        component = main->GetHvPreviewComponent();
    if (!component) {
        const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = main->GetAudioHvCompRack();
        if (!rack || rack->Empty()) {
            // Nothing to apply: the preview is the audio as it is.
            ResetPreviewSequence(main, preview);
            AnnouncePreview(false, false);
            return;
        }
    }

    // Where playback resumes, on the main timeline.
    Transport& transport = Transport::Get();
    const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
    int64_t position = 0;
    if (player) {
        // In the legacy play style, a running playback resumes from where it started, not from
        // where the playhead is now.
        position = ReadBoolSetting(kSection_RootPrefsTransport, u"PlayStyleIsLegacy", false) && player->IsPlaying()
                       ? player->GetPlaybackStartPosition()
                       : player->GetPosition();
        // A hijacked transport counts in preview time. The conversion uses the region and process
        // component of the previous build, so it has to come before previewRegionStart and
        // previewRegionLength are overwritten below.
        if (transport.IsPlayerHijacked())
            position = PreviewToOriginalPosition(position);
    }
    // A generator is heard from the place where its audio goes in, wherever the playhead was.
    if (component && component->IsGenerator())
        position = static_cast<int64_t>(component->GetSelectionLeft());

    const bool offline = component && component->IsOfflineProcess();
    d.previewRegionStart = GetSelectionLeft();
    d.previewRegionLength = GetSelectionLength();
    // Applies to the rack only: with the setting off, the whole file is previewed even if there is
    // a selection.
    if (!component && !ReadBoolSetting(kSection_RootPrefsPanelsEffectsRack, u"IsProcessSelectionOnly", true)) {
        d.previewRegionStart = 0;
        d.previewRegionLength = asset.GetDuration();
    }
    // With nothing selected, the region becomes the whole file. An offline generator is the
    // exception: its zero length is kept and later tells the completion handler to insert the
    // audio at a point instead of replacing a range.
    if (d.previewRegionLength == 0 && !(offline && component->IsGenerator())) {
        d.previewRegionStart = 0;
        d.previewRegionLength = asset.GetDuration();
    }
    // Still zero after the fallback means that the file itself is empty, and a real-time effect
    // has nothing to work on.
    if (d.previewRegionLength == 0 && !offline) {
        AnnouncePreview(false, false);
        return;
    }

    ChannelGroup group;
    GetSelectedChannelGroup(group);
    // Without a channel to process, the preview goes back to a plain copy of the main audio.
    if (group.empty()) {
        if (asset.HasAudioPreviewSequence()) {
            preview->Copy(main, zvcore::UTF16String(), false, false);
            d.previewSequenceUpdated(this);
        } else {
            AnnouncePreview(false, false);
        }
        return;
    }

    // The render reads this copy, so the component and the frequency restriction set on it below
    // leave the main sequence as it is.
    const SequencePtr work = hbe::AudioSourceSequence::CreateByCopy(main, zvcore::UTF16String(), true, !offline);
    // The rack render runs the copy's real-time component first: the one this build previews,
    // which may be another than the sequence's own.
    if (!offline)
        work->SetHvPreviewComponent(component);
    RestrictToFrequencySelection(work, d.previewRegionStart, d.previewRegionLength);

    const zvcore::UTF16String progress =
        GetLocString("$$$/HvApplication/WaveDocument/CreatePreviewSequence=Creating Preview Sequence...");
    const zvcore::UTF16String description = GetLocString("$$$/HvApplication/WaveDocument/CreatePreview=Create Preview");

    // Offline processes have their own render here, unless the caller asked for the rack route,
    // which leads to the rack render at the end.
    if (offline && !throughRack) {
        if (d.previewRegionLength == 0) {
            if (component->IsGenerator()) {
                d.previewRegionStart = effects::RoundToSample(component->GetSelectionLeft());
            } else {
                // A process that is no generator gets here only if the file is empty, so the
                // length comes from the component's own duration.
                d.previewRegionStart = 0;
                d.previewRegionLength = effects::RoundToSample(component->GetCurrentDuration());
                if (d.previewRegionLength == 0) {
                    AnnouncePreview(true, true);
                    return;
                }
            }
        }
        if (component->GetID() == hvc::components::kSoundRemovalComponentID) {
            const auto* removal = dynamic_cast<const hvc::components::DynamicNoiseRemoval*>(component.get());
            if (!removal) {
                AnnouncePreview(true, true);
                return;
            }
            main->SetHvPreviewProcessComponent(component);
            // A model that does not fit the channels, the rate or the region length starts no
            // render. ResetPreviewSequence also takes back the process component set just above.
            if (!effects::ModelFits(*removal, int(group.size()), GetAudioSampleRate(), d.previewRegionLength)) {
                ResetPreviewSequence(main, preview);
                return;
            }
            StartPreviewJob(effects::CreateSoundRemoval(*removal, progress, description, work, group,
                                                        d.previewRegionStart, d.previewRegionLength),
                            position);
            AnnouncePreview(true, true);
            return;
        }
        // The render and the main sequence use a clone, so the duration set below does not change
        // the component handed in.
        const AudioFilterPtr clone = component->Clone();
        if (!clone) {
            ResetPreviewSequence(main, preview);
            return;
        }
        // Only a real selection sets the duration. When the region has fallen back to the whole
        // file, the clone keeps the duration it came with.
        if (const int64_t selection = GetSelectionLength(); selection != 0)
            clone->SetCurrentDuration(double(selection));
        if (!clone->IsGenerator() && asset.GetDuration() == 0) {
            ResetPreviewSequence(main, preview);
            return;
        }
        // The clone that renders is also the one that maps positions, so both work from the same
        // settings.
        main->SetHvPreviewProcessComponent(clone);
        StartPreviewJob(new hbe::AudioOfflineProcessRenderOperation(clone, progress, description, work, group,
                                                                    d.previewRegionStart, d.previewRegionLength,
                                                                    !IsFullFrequencySelection(),
                                                                    boost::function<bool()>()),
                        position);
        // The player this document's previous build handed the transport gives it back until the
        // new rendering is ready.
        if (IsActive() && player && player == previousPreviewPlayer) {
            if (const boost::intrusive_ptr<zvplayer::Player> hijacked = transport.GetHijackedPlayer()) {
                transport.SetPlayer(hijacked, nullptr);
                // The position is on the main timeline by now, which is the one the returned
                // player runs on.
                hijacked->SetPosition(position);
            }
        }
        transport.SendStateChangeSignal();
        AnnouncePreview(true, true);
        return;
    }

    // A real-time preview keeps the timing: no offline process maps its positions any more.
    main->SetHvPreviewProcessComponent(nullptr);
    if (asset.GetDuration() == 0) {
        ResetPreviewSequence(main, preview);
        return;
    }
    StartPreviewJob(new hbe::AudioEffectsRackRenderOperation(progress, description, work, group,
                                                             d.previewRegionStart, d.previewRegionLength),
                    position);
    // Offline can be true here as well, when an offline component was sent through the rack.
    AnnouncePreview(true, offline);
}

void WaveDocument::StartPreviewJob(boost::intrusive_ptr<hbe::AsyncOperation> operation, int64_t position)
{
    // An older rendering still under way would otherwise finish after this one and show a stale
    // preview.
    impl_->waveAsset->CancelPreviewJobs();
    // Recorded before the job starts, so that its completion handler finds it as the latest
    // however soon it is called.
    impl_->latestPreviewJob = operation;
    StartAsyncOperation(operation, boost::bind(&WaveDocument::OnCreatePreviewProcessComplete, this, _1, position),
                        true);
}

// Splices a finished rendering into a fresh copy of the main audio and, if this document is the
// active one, moves the transport to it. The position comes in on the main timeline.
void WaveDocument::OnCreatePreviewProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                  int64_t position)
{
    Impl& d = *impl_;
    const auto* render = dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(operation.get());
    if (!d.waveAsset || !render)
        return;
    // A rendering a later build replaced (and cancelled) is of no use any more.
    const bool latest = operation == d.latestPreviewJob;
    // Must follow the comparison above, which needs the stored pointer.
    if (latest)
        d.latestPreviewJob.reset();
    if (latest && CheckAsyncOperationResult(operation, true)) {
        int64_t adjust = render->GetStartAdjust();
        int64_t start = render->GetStart() + adjust;
        // A process may begin before its region, but not before the file. With a start of 100 and
        // an adjustment of -300, the sum of -200 becomes 0 and the adjustment is cut to -100.
        if (start < 0) {
            start = 0;
            adjust = -render->GetStart();
        }
        const int64_t finalLength = render->GetFinalLength();
        hbe::AudioSelection audio;
        render->GetAudioData(audio);

        Transport& transport = Transport::Get();
        const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
        if (IsActive() && IsUsingPreviewPlayer(false) && d.previewPlayer && player != d.previewPlayer)
            transport.SetPlayer(d.previewPlayer, player);
        SetPlayPosition(position, false);
        // Both ends are mapped separately because the length can change. If the component turns
        // 1000 samples into 2000, a selection from 4000 to 5000 over that region becomes 4000 to
        // 6000.
        const int64_t left = OriginalToPreviewPosition(GetSelectionLeft());
        const int64_t right = OriginalToPreviewPosition(GetSelectionLeft() + GetSelectionLength());
        transport.SetSelectionRange(left, right - left, false);

        const SequencePtr main = d.waveAsset->GetAudioSourceSequence(false);
        const SequencePtr preview = d.waveAsset->GetAudioSourceSequence(true);
        if (!preview || !main)
            return;
        // Always spliced into the main audio as it is now.
        preview->Copy(main, zvcore::UTF16String(), false, false);
        const bool allChannels = int(audio.size()) == preview->GetChannelCount();
        if (d.previewRegionLength == 0) {
            // A generator previewed at a point: its audio goes in there.
            hbe::SetStartOffsetOfSelection(audio, start);
            preview->AddAudio(audio, !allChannels);
        } else {
            // This is the length taken out, not the length put in. Without an adjustment it is the
            // region's, so 2000 rendered samples can replace 1000. With one, the render covers a
            // range other than the region, and its own final length counts.
            const int64_t n = adjust != 0 ? finalLength : d.previewRegionLength;
            hbe::AudioSelection copy;
            hbe::CopySelection(audio, copy);
            // Made before the replacement, while the preview still holds the old audio at the
            // edges of the range.
            const std::pair<hbe::AudioSelection, hbe::AudioSelection> fades =
                hbe::CrossfadeUtils::CreateFadesForReplaceAudio(
                    preview, copy, start, n, n, AudioSourceSequence::GetEditCrossfadeLength(preview->GetSampleRate()));
            // Some channels only: the others keep their audio where it is.
            if (allChannels)
                preview->ReplaceAudio(start, start + n, audio);
            else
                preview->ReplaceAudio(audio);
            // Laid over the edges after the replacement, which would otherwise overwrite them. A
            // fade without audio or length is skipped.
            for (const hbe::AudioSelection* fade : {&fades.first, &fades.second})
                if (!fade->empty() && hbe::GetSelectionLength(*fade) != 0)
                    preview->AddAudio(*fade, true);
        }
        if (IsUsingPreviewPlayer(false))
            transport.SendStateChangeSignal();
    }
    // Sent for a stale or failed rendering too, not only after a splice.
    d.previewSequenceUpdated(this);
}

// Puts the unprocessed audio back. Forgetting the latest job matters as much as cancelling it: a
// callback that still arrives no longer matches and cannot splice its audio in. The announced
// state is left to the caller.
void WaveDocument::ResetPreviewSequence(const SequencePtr& mainSequence, const SequencePtr& previewSequence)
{
    impl_->waveAsset->CancelPreviewJobs();
    impl_->latestPreviewJob.reset();
    // The unprocessed audio has the main timing.
    mainSequence->SetHvPreviewProcessComponent(nullptr);
    previewSequence->Copy(mainSequence, zvcore::UTF16String(), false, false);
    impl_->previewSequenceUpdated(this);
}

// Signals changes only. The remembered state is shared by all waveform documents, so a second
// document reporting the same pair of flags sends nothing.
void WaveDocument::AnnouncePreview(bool active, bool offline)
{
    if (active == gLastAnnouncedPreviewActive && offline == gLastAnnouncedPreviewOffline)
        return;
    // Stored before the signal, so that a listener that sets off another build is compared with
    // the new state.
    gLastAnnouncedPreviewActive = active;
    gLastAnnouncedPreviewOffline = offline;
    impl_->previewSequenceChanging(this, active, offline);
}

} // namespace app
