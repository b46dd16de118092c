// Burning a CD layout: the sources that are not in the disc's format converted first, all in one
// combined operation (a source several tracks use once), then the layout written to the drive,
// copy after copy with a prompt for the next blank disc between them.

#include "Asset/CDAsset.h"
#include "CD/CDDocument.h"
#include "CD/private/CDDocumentImpl.h"
#include "Document/BurningAudio.h"
#include "Localization/LocString.h"
#include "Preferences/CSTPrefHelper.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/BurnToCDOperation.h"
#include "hbe/CDDevice.h"
#include "hbe/CDSequence.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/WritableCDDevice.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/config/UsageLogger.h"

namespace app {

namespace {

/// Shortest track a disc takes: 4 seconds.
constexpr int64_t kMinimumTrackLength = 176400;
// The handler of each single conversion is connected under this number, and the handlers that end
// the whole conversion or a burn under the one below.
constexpr int kConversionGroup = 50;
constexpr int kBurnGroup = 69;

// All three properties must match: a stereo source at the disc's rate but with float samples is
// still converted.
bool IsDiscFormat(const hbe::AudioFormat& format)
{
    return format.GetSampleRate() == hbe::CDSequence::kSampleRate &&
           format.GetChannelCount() == hbe::CDSequence::kChannelCount &&
           format.GetSampleType() == pliox::kAudioSampleType_16Bit;
}

zvcore::UTF16String ConformText() { return GetLocString("$$$/app/CDDocument/ConformToRedbook=Conforming to Audio CD Format..."); }

} // namespace

bool CDDocument::CanBurnAudioToCD() const
{
    const auto sequence = Sequence();
    // More than a disc holds would cost a blank disc for nothing.
    if (IsBusy() || !sequence || !sequence->HasTracks() || sequence->ExceedsLimit())
        return false;
    // One missing or short track refuses the whole disc: a length of 176399 fails, 176400 passes.
    for (auto it = sequence->CDTrackBegin(); it != sequence->CDTrackEnd(); ++it)
        if (!*it || (*it)->GetLength() < kMinimumTrackLength)
            return false;
    return true;
}

void CDDocument::BurnAudioToCD(boost::intrusive_ptr<hbe::WritableCDDevice> device)
{
    const auto asset = GetCDAsset();
    // These checks come before the drive is locked or any member is set, so leaving here needs no
    // EndBurn.
    if (!device || !CanBurnAudioToCD() || device->GetDeviceState() != hbe::kDeviceState_ReadyToWrite || !asset)
        return;
    if (const auto logger = zvcore::config::UsageLogger::Get())
        logger->LogEvent("Action", nullptr, "Burn CD Document");
    const auto sequence = asset->GetCDSequence();
    if (!sequence)
        return;
    Impl& d = *impl_;
    d.mBurnDevice = device;
    device->Lock(true);
    // A null value marks a source still to be converted. Emplacing a source already in the map
    // changes nothing, so three tracks with the same source give one entry and one conversion.
    // Tracks without a source are passed over.
    for (auto it = sequence->CDTrackBegin(); it != sequence->CDTrackEnd(); ++it) {
        const auto source = (*it)->GetSourceAudio();
        if (!source)
            continue;
        // Audio already in the disc's format serves as its own conformed audio and never enters
        // the map.
        if (IsDiscFormat(source->GetAudioFormat()))
            sequence->SetTrackConformedAudio(*it, source);
        else
            d.mConformedSources.emplace(source, nullptr);
    }
    // Read once for the whole run; from here OnBurnFinished counts it down, one for each completed
    // burn.
    d.mRemainingCopies = device->GetNumberOfCopies();
    // A title the user gave is kept; only an empty one is filled, from the asset's display name or
    // else the localized default.
    if (sequence->GetDiscProperty(hbe::kCDTextID_Title).empty()) {
        zvcore::UTF16String title = asset->GetDisplayName(false);
        if (title.empty())
            title = GetLocString("$$$/app/AudioCD=Audio CD");
        sequence->SetDiscProperty(hbe::kCDTextID_Title, title);
    }
    // With nothing to convert the burn starts at once, and StartBurn does the burn counting
    // itself.
    if (d.mConformedSources.empty()) {
        StartBurn();
        return;
    }

    hbe::AudioFormat target;
    asset->GetAudioFormat(target);
    // The handlers hold this reference, so the document outlives the operations that call back
    // into it.
    const boost::intrusive_ptr<CDDocument> self(this);
    std::vector<hbe::AsyncOperationPtr> conversions;
    for (const auto& [source, converted] : d.mConformedSources) {
        const hbe::AsyncOperationPtr conversion(new hbe::ConvertSampleTypeRenderOperation(
            u"", ConformText(), u"", source, CSTPrefHelper::GetDefaultParams(source->GetAudioFormat(), target), false,
            nullptr));
        // A lambda cannot capture a structured binding before C++20. The copy also keeps the
        // source alive and usable as a key, whatever happens to the map meanwhile.
        const boost::intrusive_ptr<hbe::AudioSourceSequence> key = source;
        conversion->ConnectToProcessingFinishedSignal(
            [self, key](hbe::AsyncOperationPtr operation) { self->OnAssetConformFinished(operation, key); },
            kConversionGroup);
        conversions.push_back(conversion);
    }
    const hbe::AsyncOperationPtr combined(new hbe::MultiAsyncOperation(ConformText(), u"", conversions));
    StartAsyncOperation(
        combined, [self](hbe::AsyncOperationPtr operation) { self->OnOverallConformFinished(operation); }, kBurnGroup);
    // The flag pairs each StartBurningAudio with one EndBurningAudio, whichever handler gets to
    // end it.
    if (!d.mBurnCounted) {
        DocumentUtils::StartBurningAudio();
        d.mBurnCounted = true;
    }
}

// Stores the result of one conversion under its source. A failed, cancelled or empty one leaves
// the entry null, which OnOverallConformFinished checks before it hands audio to the tracks.
void CDDocument::OnAssetConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                        boost::intrusive_ptr<hbe::AudioSourceSequence> source)
{
    const auto* conversion = dynamic_cast<const hbe::ConvertSampleTypeRenderOperation*>(operation.get());
    if (!conversion || !source || conversion->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
        return;
    hbe::AudioSelection audio;
    conversion->GetAudioData(audio);
    // Looked up again rather than held, since EndBurn may have emptied the map by now.
    const auto entry = impl_->mConformedSources.find(source);
    if (!audio.empty() && entry != impl_->mConformedSources.end())
        entry->second = hbe::AudioSourceSequence::Create(u"", audio, pliox::kAudioSampleType_16Bit);
}

void CDDocument::OnOverallConformFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    // The conversion's count is given back first; with the flag cleared, StartBurn takes a new one
    // for the burn, and EndBurn does not give it back twice.
    if (d.mBurnCounted) {
        DocumentUtils::EndBurningAudio();
        d.mBurnCounted = false;
    }
    const auto sequence = Sequence();
    if (!operation || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed || !sequence ||
        !d.mBurnDevice) {
        // No burn follows: the drive is unlocked and let go, so another burn can use it.
        EndBurn();
        return;
    }
    // A conversion that gave no audio leaves its tracks on their source, which the burn refuses.
    for (auto it = sequence->CDTrackBegin(); it != sequence->CDTrackEnd(); ++it) {
        // Tracks that share a source get the same converted audio. Those already in the disc's
        // format have no entry here and keep what BurnAudioToCD set.
        const auto source = (*it)->GetSourceAudio();
        const auto entry = source ? d.mConformedSources.find(source) : d.mConformedSources.end();
        if (entry != d.mConformedSources.end() && !(*it)->GetConformedAudio() && entry->second)
            sequence->SetTrackConformedAudio(*it, entry->second);
    }
    StartBurn();
}

// Starts one copy, with or without a conversion before it, and again for each further disc. The
// tracks must have their conformed audio by now.
void CDDocument::StartBurn()
{
    Impl& d = *impl_;
    const auto sequence = Sequence();
    if (!sequence || !d.mBurnDevice)
        return;
    const boost::intrusive_ptr<CDDocument> self(this);
    const hbe::AsyncOperationPtr burn(new hbe::BurnToCDOperation(d.mBurnDevice, sequence));
    StartAsyncOperation(
        burn, [self](hbe::AsyncOperationPtr operation) { self->OnBurnFinished(operation); }, kBurnGroup);
    if (!d.mBurnCounted) {
        DocumentUtils::StartBurningAudio();
        d.mBurnCounted = true;
    }
}

// With 3 copies, the first two completed burns leave 2 and 1 and prompt for a disc; the third
// leaves 0, shows the success message and ends the run. A burn that did not complete ends it at
// once, whatever remains.
void CDDocument::OnBurnFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    if (operation && Sequence() && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed) {
        // The guard keeps a count that is already zero from going below it.
        if (d.mRemainingCopies > 0)
            --d.mRemainingCopies;
        if (const auto* burn = dynamic_cast<const hbe::BurnToCDOperation*>(operation.get())) {
            if (d.mRemainingCopies > 0 && d.mBurnDevice) {
                d.mBurnDevice->Reset();
                CreateAlert(GetNextMediaMessage(d.mBurnDevice->GetNumberOfCopies(), d.mRemainingCopies),
                            kAlertType_Info, true);
                const boost::intrusive_ptr<CDDocument> self(this);
                SetAlertResponseFxn([self](bool cancel) { return self->OnBurnNextMedia(cancel); });
                // Leaves without EndBurn: the next copy needs the device, the conformed audio and
                // the remaining count.
                return;
            }
            const zvcore::UTF16String message = burn->GetSuccessMessage();
            if (!message.empty())
                CreateAlert(message, kAlertType_Info, false);
        }
    }
    EndBurn();
}

// Returns true once the answer is dealt with, by ending the run or starting the next copy. While
// the drive is not ready it prompts again and returns false, with the remaining count untouched.
bool CDDocument::OnBurnNextMedia(bool cancel)
{
    Impl& d = *impl_;
    if (cancel || !d.mBurnDevice) {
        EndBurn();
        return true;
    }
    if (d.mBurnDevice->GetDeviceState() == hbe::kDeviceState_ReadyToWrite) {
        StartBurn(); // the count is held from the first copy
        return true;
    }
    CreateAlert(GetNextMediaMessage(d.mBurnDevice->GetNumberOfCopies(), d.mRemainingCopies), kAlertType_Info, true);
    return false;
}

// Puts the burn state back to idle. A second call does no harm: the device is null and the flag
// cleared by then.
void CDDocument::EndBurn()
{
    Impl& d = *impl_;
    // Conformed audio lasts for one run only. Left on a track, it would be kept by the next run,
    // which fills only tracks that have none.
    if (const auto sequence = Sequence())
        sequence->ClearConformedSources();
    // Only a burn operation's end unlocks the drive: after a conversion that started none it is
    // still locked.
    if (d.mBurnDevice)
        d.mBurnDevice->Lock(false);
    // Must follow the unlock above, which still needs the pointer.
    d.mBurnDevice.reset();
    d.mRemainingCopies = 0;
    d.mConformedSources.clear();
    if (d.mBurnCounted) {
        DocumentUtils::EndBurningAudio();
        d.mBurnCounted = false;
    }
}

} // namespace app
