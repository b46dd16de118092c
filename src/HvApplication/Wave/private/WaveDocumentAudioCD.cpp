// Audio CD: burning the document (its CD-track markers as tracks, or the whole file as one; a
// conversion to the disc's format first when needed; several copies with a prompt for blank
// media between them) and extracting disc tracks into it.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "Asset/WaveAsset.h"
#include "Document/BurningAudio.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Preferences/CSTPrefHelper.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/BurnToCDOperation.h"
#include "hbe/CDDevice.h"
#include "hbe/CDSequence.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/ExtractFromCDOperation.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/WritableCDDevice.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/config/UsageLogger.h"

namespace app {

namespace {

// The rate of audio CDs. The sample limits below are counted at it: 176400 / 44100 is 4 seconds.
constexpr int kCDRate = 44100;
/// Shortest track: 4 seconds.
constexpr int64_t kMinimumTrackLength = 176400;
/// Most audio taken from CD-track markers: 78 minutes.
constexpr int64_t kMaximumMarkerAudio = 206388000;
/// Longest whole-file track: 79 minutes 48 seconds.
constexpr int64_t kMaximumFileTrack = 211150800;

/// Completions of the burn's conversion and copies, and of one track of a multi-track extraction.
constexpr int kBurnGroup = 69;
// Also the base for the counting slot: CountExtraction connects one group lower, at 68 for this
// value and at 49 for kExtractGroup.
constexpr int kExtractTrackGroup = 69;
/// Completion of a single-track extraction.
constexpr int kExtractGroup = 50;

/// Extraction operations queued or running, of every document.
int32_t extractionsInFlight = 0;

/// A position or length of the document at 44.1 kHz, in whole CD frames.
int64_t ToDiscSamples(int64_t samples, int rate)
{
    // Scales by the ratio of the rates and drops the fraction. At 88200 Hz, 352800 samples become
    // 176400, exactly the shortest track. Audio already at 44100 skips the floating-point step.
    if (rate != kCDRate)
        samples = int64_t(std::trunc(double(samples) * (double(kCDRate) / double(rate))));
    // A CD frame is 588 samples, 1/75 second at 44.1 kHz. Track limits are tested after this step,
    // so they apply to whole frames.
    hbe::QuantizeToCompactDiscFrames(double(kCDRate), samples);
    return samples;
}

// A track marker that is only a point has no length to burn, so it does not count as a track.
bool IsCDTrackRange(const hbe::Marker& marker) { return marker.IsRange() && marker.GetMarkerType() == hbe::kMarkerType_Track; }

bool IsDiscFormat(const hbe::AudioFormat& format)
{
    // Rate, channel count and sample type must all match. A stereo 44.1 kHz file in 32-bit float
    // still goes through the conversion.
    return format.GetSampleRate() == kCDRate && format.GetChannelCount() == 2 &&
           format.GetSampleType() == pliox::kAudioSampleType_16Bit;
}

/// The count lowered at every end of an extraction, whether or not its document is still there
/// to hear it: ahead of the document's completion.
void CountExtraction(const hbe::AsyncOperationPtr& operation, int documentGroup)
{
    // Raised once for each extraction and once more for a conversion that follows it, each with
    // its own slot to lower it again.
    ++extractionsInFlight;
    // The lambda captures nothing, so it works without a document. Running one group earlier means
    // that a completion sees the count without its own job, and can then raise it again by
    // starting a conversion or the next track.
    operation->ConnectToProcessingFinishedSignal([](hbe::AsyncOperationPtr) { --extractionsInFlight; },
                                                 documentGroup - 1);
}

} // namespace

// --- burning

bool WaveDocument::CanBurnAudioToCD() const
{
    // The rate is a divisor in ToDiscSamples, so a document without a valid rate is turned away
    // first.
    const int rate = GetAudioSampleRate();
    if (rate <= 0)
        return false;
    return ToDiscSamples(GetDuration(), rate) >= kMinimumTrackLength;
}

int WaveDocument::GetValidCDTrackMarkerCount(int64_t& total) const
{
    if (!CanBurnAudioToCD())
        return 0;
    total = 0;
    const boost::intrusive_ptr<Metadata> metadata = impl_->waveAsset ? impl_->waveAsset->GetMetadata() : nullptr;
    const boost::intrusive_ptr<hbe::MarkerContainer> markers = metadata ? metadata->GetMarkerContainer() : nullptr;
    if (!markers)
        return 0;
    const int rate = GetAudioSampleRate();
    int count = 0;
    for (auto it = markers->MarkerBegin(); it != markers->MarkerEnd(); ++it) {
        if (!IsCDTrackRange(**it))
            continue;
        // Converted before the comparison, so the minimum is tested on the length the disc would
        // hold, as StartBurnOperation does.
        const int64_t length = ToDiscSamples((*it)->GetLength(), rate);
        if (length < kMinimumTrackLength)
            continue;
        ++count;
        // The sum covers only the markers counted. It is not capped at kMaximumMarkerAudio,
        // whereas the burn stops taking markers there, so for long material it can exceed what one
        // disc receives.
        total += length;
    }
    return count;
}

void WaveDocument::BurnAudioToCD(boost::intrusive_ptr<hbe::WritableCDDevice> device)
{
    // The drive must already hold writable media; otherwise nothing is logged, locked or started.
    if (!device || !CanBurnAudioToCD() || device->GetDeviceState() != hbe::kDeviceState_ReadyToWrite)
        return;
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence)
        return;
    if (const auto logger = zvcore::config::UsageLogger::Get())
        logger->LogEvent("Action", nullptr, "Burn CD File");

    // Stored before either path below, because StartBurnOperation and the later copies read the
    // drive from here and return at once without it.
    impl_->burnDevice = device;
    device->Lock(true);
    // Audio already in the disc's format is burned straight from the document's sequence, without
    // a rendered copy.
    if (IsDiscFormat(sequence->GetAudioFormat())) {
        StartBurnOperation(sequence);
        return;
    }
    // The sample type is set separately, since the default format is asked for by channels and
    // rate alone. The three values together are what IsDiscFormat tests.
    hbe::AudioFormat target = hbe::AudioFormat::CreateDefaultAudioFormat(2, kCDRate);
    target.SetSampleType(pliox::kAudioSampleType_16Bit);
    const hbe::ConvertSampleTypeParameters parameters = CSTPrefHelper::GetDefaultParams(sequence->GetAudioFormat(), target);
    const hbe::AsyncOperationPtr conversion(new hbe::ConvertSampleTypeRenderOperation(
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeHistory=Convert Sample Type"),
        GetLocString("$$$/app/CDDocument/ConformToRedbook=Conforming to Audio CD Format..."),
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeDescription=Convert Sample Type"), sequence, parameters,
        false, nullptr));
    // Taken by value for the completion, which gives it to the converted sequence. That keeps the
    // document's name available as a title when there is no audio title.
    const zvcore::UTF16String name = sequence->GetName();
    StartAsyncOperation(
        conversion, [this, name](hbe::AsyncOperationPtr operation) { OnRedbookConformFinished(operation, name); },
        kBurnGroup);
    // Ended in OnRedbookConformFinished, or by EndAudioCDWork if the work is broken off first.
    impl_->conformShare.Start();
}

void WaveDocument::OnRedbookConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                            const zvcore::UTF16String& name)
{
    // Comes before the result is looked at, so success, failure and cancellation all end the
    // share.
    impl_->conformShare.End();
    // A null operation gives a null cast and falls through to the release of the drive, as does a
    // conversion that was cancelled or failed.
    const auto* conversion = dynamic_cast<const hbe::ConvertSampleTypeRenderOperation*>(operation.get());
    if (conversion && conversion->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed) {
        hbe::AudioSelection audio;
        conversion->GetAudioData(audio);
        if (!audio.empty()) {
            if (const SequencePtr converted =
                    hbe::AudioSourceSequence::Create(name, audio, pliox::kAudioSampleType_16Bit)) {
                // The drive stays in burnDevice here; from now on the end of the burn releases it.
                StartBurnOperation(converted);
                return;
            }
        }
    }
    // No burn follows: the drive is let go, and with it the lock it was taken with.
    impl_->burnDevice.reset();
}

void WaveDocument::StartBurnOperation(SequencePtr sequence)
{
    Impl& d = *impl_;
    // EndAudioCDWork may have released the drive while the conversion ran, in which case no burn
    // starts.
    if (!d.burnDevice || !sequence)
        return;
    d.burnLayout = new hbe::CDSequence(zvcore::UTF16String());
    // Read once for the whole burn; OnBurnFinished counts it down after each completed disc.
    d.copiesLeft = d.burnDevice->GetNumberOfCopies();

    int counted = 0;
    if (const boost::intrusive_ptr<hbe::MarkerContainer> markers = GetMarkerContainer()) {
        // Markers are in the document's rate while the sequence may already be converted to 44.1
        // kHz. For a document at 88200 Hz, a marker at 176400 of length 882000 becomes a track at
        // 88200 of length 441000.
        const int rate = GetAudioSampleRate();
        int64_t total = 0;
        for (const boost::intrusive_ptr<hbe::Marker>& marker : markers->GetAllMarkers()) {
            if (!IsCDTrackRange(*marker))
                continue;
            const int64_t start = ToDiscSamples(marker->GetStart(), rate);
            const int64_t length = ToDiscSamples(marker->GetLength(), rate);
            // A short marker is passed over without ending the loop, and it adds nothing to the
            // total.
            if (length < kMinimumTrackLength)
                continue;
            total += length;
            // The first marker that takes the sum past 78 minutes ends the list, even if a later,
            // shorter one would fit. With three markers of 30 minutes the sums are 30, 60 and 90,
            // so two tracks are burned.
            if (total > kMaximumMarkerAudio)
                break;
            ++counted;
            if (const boost::intrusive_ptr<hbe::CDTrack> track = d.burnLayout->AppendCDTrack(sequence, start, length))
                d.burnLayout->SetTrackProperty(track, hbe::kCDTextID_Title, marker->GetName(), true);
        }
    }

    zvcore::UTF16String title;
    GetAudioTitle(title);
    // Reached when no marker qualified. The length is held between 4 seconds and 79:48: a file of
    // 80 minutes, 211680000 samples, gets a track of 211150800.
    if (counted == 0) {
        // The whole file, never cut: the layout rounds a track's length up to whole frames and
        // the burn pads the last one with silence.
        const int64_t length = std::clamp(sequence->GetDuration(), kMinimumTrackLength, kMaximumFileTrack);
        const boost::intrusive_ptr<hbe::CDTrack> track = d.burnLayout->AppendCDTrack(sequence, 0, length);
        // Released by hand because burnShare has not been started yet at this point.
        if (!track) {
            // Nothing to burn: the drive is let go as after a conversion that starts no burn.
            d.burnLayout.reset();
            d.burnDevice.reset();
            d.copiesLeft = 0;
            return;
        }
        // With a single track the same title serves the track and the disc.
        if (title.empty())
            title = sequence->GetName();
        d.burnLayout->SetTrackProperty(track, hbe::kCDTextID_Title, title, true);
    }
    // The disc title falls back in steps: audio title, sequence name, then the localized "Audio
    // CD". After the whole-file branch the sequence name has already been tried.
    if (title.empty())
        title = sequence->GetName();
    if (title.empty())
        title = GetLocString("$$$/app/AudioCD=Audio CD");
    d.burnLayout->SetDiscProperty(hbe::kCDTextID_Title, title);
    zvcore::UTF16String artist;
    // Artist and genre are optional: when the getter fails or gives an empty text, the property is
    // not set at all.
    if (GetArtist(artist) && !artist.empty())
        d.burnLayout->SetDiscProperty(hbe::kCDTextID_Artist, artist);
    zvcore::UTF16String genre;
    if (GetGenre(genre) && !genre.empty())
        d.burnLayout->SetDiscProperty(hbe::kCDTextID_Genre, genre);

    StartBurnCopy();
    // Started once for all copies, not per disc; FinishBurn ends it.
    d.burnShare.Start();
}

void WaveDocument::StartBurnCopy()
{
    // Each copy is a new operation over the same drive and layout, so both have to stay in place
    // until the last disc is done.
    const hbe::AsyncOperationPtr burn(new hbe::BurnToCDOperation(impl_->burnDevice, impl_->burnLayout));
    StartAsyncOperation(
        burn, [this](hbe::AsyncOperationPtr operation) { OnBurnFinished(operation); }, kBurnGroup);
}

void WaveDocument::OnBurnFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    // A burn that fails or is cancelled goes straight to FinishBurn, and the copies still owed are
    // dropped.
    if (d.waveAsset && operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed) {
        // The test keeps the count from going below zero when the drive reported no copies; one
        // disc is burned even then, since the first copy starts without looking at the count. With
        // three copies the count goes 3, 2, 1, 0: two prompts, then the success message.
        if (d.copiesLeft > 0)
            --d.copiesLeft;
        if (const auto* burn = dynamic_cast<const hbe::BurnToCDOperation*>(operation.get())) {
            if (d.copiesLeft == 0) {
                const zvcore::UTF16String message = burn->GetSuccessMessage();
                if (!message.empty())
                    CreateAlert(message, kAlertType_Info, false);
            } else if (d.burnDevice) {
                d.burnDevice->Reset();
                // The prompt is given both the total number of copies and the number left, so it
                // can tell the user how far the burn has come.
                const uint32_t copies = d.burnDevice->GetNumberOfCopies();
                CreateAlert(GetNextMediaMessage(copies, d.copiesLeft), kAlertType_Info, true);
                SetAlertResponseFxn([this](bool cancel) { return OnBurnNextMedia(cancel); });
                // Leaves without FinishBurn: the drive, the layout and the count are needed by
                // OnBurnNextMedia when the user answers.
                return;
            }
        }
    }
    FinishBurn();
}

bool WaveDocument::OnBurnNextMedia(bool cancel)
{
    Impl& d = *impl_;
    // The drive or layout can be gone if EndAudioCDWork ran while the prompt was open; that is
    // treated like a cancel.
    if (cancel || !d.burnDevice || !d.burnLayout) {
        FinishBurn();
        return true;
    }
    // The next copy starts only once the drive reports writable media. FinishBurn is not called
    // here, as the burn is still going on.
    if (d.burnDevice->GetDeviceState() == hbe::kDeviceState_ReadyToWrite) {
        StartBurnCopy();
        return true;
    }
    // The drive is not ready, so the same prompt is raised again with unchanged numbers. The false
    // return marks this case; both settled outcomes return true.
    CreateAlert(GetNextMediaMessage(d.burnDevice->GetNumberOfCopies(), d.copiesLeft), kAlertType_Info, true);
    return false;
}

void WaveDocument::FinishBurn()
{
    Impl& d = *impl_;
    // The common end of a burn, after the last copy, a failure or a declined prompt. Clearing the
    // drive and layout also makes a late answer to the prompt end without burning.
    d.burnLayout.reset();
    d.burnDevice.reset();
    d.copiesLeft = 0;
    d.burnShare.End();
}

void WaveDocument::EndAudioCDWork()
{
    // Runs whether or not a burn is active, so the End calls of both shares have to bear a call
    // without a matching Start.
    FinishBurn();
    impl_->conformShare.End();
    impl_->extractionDevice.reset();
    // An empty list stops a multi-track extraction: ExtractTrack no longer finds its track, and
    // AppendExtractedTrack starts no further one.
    impl_->tracksToExtract.clear();
}

// --- extraction

bool WaveDocument::IsExtractingAudioFromCD() { return extractionsInFlight > 0; }

void WaveDocument::ExtractAudioFromCD(boost::intrusive_ptr<hbe::CDDevice> device, uint32_t track)
{
    if (!impl_->waveAsset || !device)
        return;
    SetFirstHistoryItemString(
        GetLocString("$$$/HvApplication/WaveDocument/ExtractAudioFromCD/Description=Extract Audio from CD"));
    // A single track leaves tracksToExtract alone; its completion adds the audio without a marker
    // and starts nothing after it.
    StartExtraction(device, track, false);
}

void WaveDocument::ExtractAudioFromCD(boost::intrusive_ptr<hbe::CDDevice> device,
                                      const std::map<uint32_t, zvcore::UTF16String>& tracks)
{
    if (!impl_->waveAsset || !device || tracks.empty())
        return;
    SetFirstHistoryItemString(
        GetLocString("$$$/HvApplication/WaveDocument/ExtractAudioFromCD/Description=Extract Audio from CD"));
    // The drive and the list must be stored before the first ExtractTrack, which reads both. The
    // map is ordered by track number, so extraction begins with the lowest.
    impl_->extractionDevice = device;
    impl_->tracksToExtract = tracks;
    ExtractTrack(tracks.begin()->first);
}

void WaveDocument::ExtractTrack(uint32_t track)
{
    const Impl& d = *impl_;
    // Checked anew for every track, because the asset, the drive or the list may have gone since
    // the previous one finished. In that case the chain ends quietly.
    if (d.waveAsset && d.extractionDevice && d.tracksToExtract.count(track) != 0)
        StartExtraction(d.extractionDevice, track, true);
}

void WaveDocument::StartExtraction(const boost::intrusive_ptr<hbe::CDDevice>& device, uint32_t track, bool multiTrack)
{
    // Track numbers count from 0 and are shown from 1: track 0 reads "CD Track 1...". Widening to
    // 64 bits before adding keeps the largest 32-bit number from wrapping to 0.
    const zvcore::UTF16String progress =
        GetLocString("$$$/HvApplication/WaveDocument/ExtractAudioFromCD/ProgressTrack=Extracting Audio from CD Track ") +
        zvcore::AsciiToUTF16(std::to_string(uint64_t(track) + 1)) + u"...";
    const hbe::AsyncOperationPtr operation(new hbe::ExtractFromCDOperation(
        progress, GetLocString("$$$/HvApplication/WaveDocument/ExtractAudioFromCD/Description=Extract Audio from CD"),
        device, track));
    // The completion is connected before the job is queued, so even a very short extraction cannot
    // finish unheard. The multi-track form also carries the track number, which finds the title
    // and the next track later.
    if (multiTrack) {
        operation->ConnectToProcessingFinishedSignal(
            GuardedByDocument([this, track](hbe::AsyncOperationPtr finished) { OnExtractTrackFinished(finished, track); }),
            kExtractTrackGroup);
    } else {
        operation->ConnectToProcessingFinishedSignal(
            GuardedByDocument([this](hbe::AsyncOperationPtr finished) { OnExtractFinished(finished); }), kExtractGroup);
    }
    // Listed only once queued: a refused job would keep the document busy for good.
    if (!hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Conform))
        return;
    // Uses the group of the completion connected above, so that the count is lowered just ahead of
    // it.
    CountExtraction(operation, multiTrack ? kExtractTrackGroup : kExtractGroup);
    impl_->waveAsset->StartNewJob(operation);
}

void WaveDocument::OnExtractFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    if (!impl_->waveAsset || !operation || !CheckAsyncOperationResult(operation, true))
        return;
    const auto* extraction = dynamic_cast<const hbe::ExtractFromCDOperation*>(operation.get());
    // An extraction that read no samples adds nothing to the document.
    if (!extraction || extraction->GetTrackSamples() == 0 || !impl_->waveAsset->GetAudioSourceSequence(false))
        return;
    ConformExtractedAudio(*operation, kExtractGroup, [this](const hbe::AudioSelection& audio, bool) {
        // Fetched again rather than captured: after a conversion this runs later, when the asset
        // may be gone. The cancelled flag is ignored, as a single track has no successor to hold
        // back.
        const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
        if (!sequence || audio.empty())
            return;
        sequence->AddAudio(audio, true);
        FlushForCrashRecovery();
    });
}

void WaveDocument::OnExtractTrackFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation, uint32_t track)
{
    Impl& d = *impl_;
    if (!d.waveAsset || !operation || !CheckAsyncOperationResult(operation, true))
        return;
    const auto* extraction = dynamic_cast<const hbe::ExtractFromCDOperation*>(operation.get());
    if (!extraction || extraction->GetTrackSamples() == 0 || !d.waveAsset->GetAudioSourceSequence(false))
        return;
    // The flag matters here: AppendExtractedTrack keeps the audio of a cancelled job but does not
    // go on to the next track.
    ConformExtractedAudio(*operation, kExtractTrackGroup, [this, track](const hbe::AudioSelection& audio, bool cancelled) {
        AppendExtractedTrack(audio, track, cancelled);
    });
}

void WaveDocument::ConformExtractedAudio(const hbe::AsyncOperation& operation, int group,
                                         const boost::function<void(const hbe::AudioSelection&, bool)>& append)
{
    // A cast to a reference throws std::bad_cast on a mismatch; both callers have already tested
    // the type with the pointer form.
    const auto& extraction = dynamic_cast<const hbe::ExtractFromCDOperation&>(operation);
    const bool cancelled = operation.GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled;
    hbe::AudioSelection audio;
    extraction.GetAudioData(audio);
    const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file = extraction.GetAudioFile();
    hbe::AudioFormat format;
    GetAudioFormat(format);
    // Without a file to ask, the audio is taken to be in the document's format and is appended as
    // it is.
    const hbe::AudioFormat read = file ? file->GetFormat() : format;
    // Only rate and channel count decide. Stereo 44.1 kHz disc audio joins a 44.1 kHz stereo
    // document directly whatever its sample type, but is converted for one at 48 kHz. On the
    // direct path append runs before this method returns; otherwise it runs when the conversion
    // finishes.
    if (read.GetSampleRate() == format.GetSampleRate() && read.GetChannelCount() == format.GetChannelCount()) {
        append(audio, cancelled);
        return;
    }
    // Disc audio joins a document of another rate or channels converted first, as an appended file
    // does: as it is it would play at the wrong speed.
    hbe::AudioFormat target = format;
    // Source and target both get 32-bit float, so the parameters describe a change of rate and
    // channels alone.
    target.SetSampleType(pliox::kAudioSampleType_32BitFloat);
    hbe::AudioFormat source = read;
    source.SetSampleType(pliox::kAudioSampleType_32BitFloat);
    const boost::intrusive_ptr<hbe::ConvertSampleTypeRenderOperation> conversion(new hbe::ConvertSampleTypeRenderOperation(
        u"", operation.GetProgressDescription(), operation.GetGeneralDescription(),
        hbe::AudioSourceSequence::Create(u"", audio, pliox::kAudioSampleType_32BitFloat),
        CSTPrefHelper::GetDefaultParams(source, target), true, nullptr));
    // The extraction's own count has been lowered by now. Counting the conversion too keeps
    // IsExtractingAudioFromCD true until the audio has been converted.
    CountExtraction(conversion, group);
    StartAsyncOperation(
        conversion,
        [append, cancelled](hbe::AsyncOperationPtr finished) {
            auto* converted = dynamic_cast<hbe::ConvertSampleTypeRenderOperation*>(finished.get());
            const int status = finished->GetOperationStatus();
            // After a failed conversion append is not called, so no audio is added and a
            // multi-track extraction does not continue.
            if (!converted ||
                (status != hbe::kAsyncOperationStatus_Completed && status != hbe::kAsyncOperationStatus_Cancelled))
                return;
            hbe::AudioSelection result;
            converted->GetAudioData(result);
            // Cancelling either the extraction or the conversion counts as cancelled; whatever was
            // rendered is still handed on.
            append(result, cancelled || status == hbe::kAsyncOperationStatus_Cancelled);
        },
        group);
}

void WaveDocument::AppendExtractedTrack(const hbe::AudioSelection& extracted, uint32_t track, bool cancelled)
{
    Impl& d = *impl_;
    const SequencePtr sequence = d.waveAsset ? d.waveAsset->GetAudioSourceSequence(false) : nullptr;
    if (!sequence || extracted.empty())
        return;
    // A copy, because the start offset is changed and the caller's selection is const.
    hbe::AudioSelection audio = extracted;
    // The duration is read before the audio is added, so the track begins at the current end of
    // the document. In an empty document a first track of 1000000 samples puts the second at
    // 1000000.
    hbe::SetStartOffsetOfSelection(audio, GetDuration());
    sequence->AddAudio(audio, true);

    const auto listed = d.tracksToExtract.find(track);
    // The list may have been cleared by EndAudioCDWork during a conversion. The audio stays, but
    // there is no title for a marker and no next track.
    if (listed == d.tracksToExtract.end())
        return;
    if (const boost::intrusive_ptr<hbe::MarkerContainer> markers = GetMarkerContainer(); markers && !audio.empty()) {
        // The marker takes its range from the first channel of the track just added. As a range of
        // the track type it is what a later burn looks for, so extracted tracks can become disc
        // tracks again.
        const hbe::AudioSourceChannelSelectionInfo& first = audio.begin()->second;
        markers->AddMarkers({new hbe::Marker(hbe::kMarkerType_Track, listed->second, first.GetStart(), first.GetLength())});
    }
    const auto next = std::next(listed);
    // The last track and a cancelled one end the run the same way. The crash-recovery flush
    // happens once here, not after each track, and clearing the list invalidates both iterators,
    // so nothing may use them afterwards.
    if (next == d.tracksToExtract.end() || cancelled) {
        FlushForCrashRecovery();
        d.extractionDevice.reset();
        d.tracksToExtract.clear();
        return;
    }
    // Continues in ascending order: for tracks 0, 3 and 5 the calls go 0, 3, 5, each started only
    // after the previous track's audio and marker are in place.
    ExtractTrack(next->first);
}

} // namespace app
