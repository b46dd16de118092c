// Changes of the format of the whole file: a conversion rendered by the back end, and reading the
// samples at another rate.
#include <utility>

#include "Asset/WaveAsset.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/MetadataEditor.h"
#include "TimeEditMarkers.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "WaveDocumentImpl.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvundo/Action.h"

namespace app {

// Only starts the conversion: the rendering works on the main sequence, and the document changes
// later, in OnConvertSampleTypeProcessComplete. The early returns, for a missing asset or sequence
// or one that already matches the parameters, start no operation and send no conformFinished.
void WaveDocument::ConvertSampleType(const hbe::ConvertSampleTypeParameters& parameters)
{
    if (!impl_->waveAsset)
        return;
    const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
    if (!sequence || !parameters.DoesSequenceNeedConversion(sequence))
        return;
    const int64_t duration = GetDuration();
    // The selection and the action region both span the whole file, since the conversion replaces
    // all of its samples and not just the part selected before.
    SetTimeSelection(0, duration, kCTISync_Always, true);
    SetActionRegion(0, duration);
    const AsyncOperationPtr operation(new hbe::ConvertSampleTypeRenderOperation(
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeHistory=Convert Sample Type"),
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeProgress=Converting Sample Type..."),
        GetLocString("$$$/app/WaveDocument/ConvertSampleTypeDescription=Convert Sample Type"), sequence, parameters,
        false, nullptr));
    StartAsyncOperation(
        operation, [this](AsyncOperationPtr op) { OnConvertSampleTypeProcessComplete(std::move(op), true); }, 50);
}

void WaveDocument::OnConvertSampleTypeProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                                      bool adjustBWFOffset)
{
    if (!impl_->waveAsset || !operation)
        return;
    // A cancelled conversion never leaves a partial file behind: only a finished one counts.
    const bool finished = operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    // The reason is reset on each completion and filled in before conformFinished goes out, so a
    // listener can read it from its handler; after a success it is empty.
    impl_->conversionFailure.clear();
    if (!finished) {
        impl_->conversionFailure = operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Cancelled
                                       ? zvcore::UTF16String(u"cancelled")
                                       : operation->GetOperationError().GetErrorText();
        // An operation may fail with an empty error text; the fallback keeps the rule that an
        // unfinished conversion has a reason to show.
        if (impl_->conversionFailure.empty())
            impl_->conversionFailure = u"the conversion did not complete";
    }
    if (finished) {
        const auto* conversion = dynamic_cast<const hbe::ConvertSampleTypeRenderOperation*>(operation.get());
        if (!conversion) {
            // Whoever waits for the conform (an export) must still hear of its end.
            impl_->conversionFailure = u"the conversion gave no audio";
            impl_->conformFinished(this, false);
            return;
        }
        // Both lengths are needed because a new rate changes the sample count: ten seconds going
        // from 48000 to 24000 Hz shrink from 480000 samples to 240000, and the markers must move
        // by the same ratio.
        const int64_t newLength = conversion->GetLength();
        const int64_t oldLength = conversion->GetOriginalLength();
        const hbe::AudioFormat oldFormat = conversion->GetOriginalFormat();
        const hbe::AudioFormat newFormat = conversion->GetFormat();
        const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
        if (sequence) {
            const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = AudioSourceSequenceEditor::Create(sequence);
            hbe::AudioSelection audio;
            // An empty result has no audio to fetch. The selection then stays default-constructed,
            // and the action is still created, so the format of an empty file changes too.
            if (newLength != 0)
                conversion->GetAudioData(audio);
            boost::intrusive_ptr<zvundo::Action> action = editor->CreateConvertSampleTypeAction(
                oldLength, newLength, oldFormat, newFormat, audio, conversion->GetHistoryDescription());
            const boost::intrusive_ptr<Metadata> metadata = impl_->waveAsset->GetMetadata();
            // Audio and markers are joined into one action, so that marker positions change
            // together with the samples they refer to. Without metadata or an editor the audio
            // action runs alone.
            if (const boost::intrusive_ptr<MetadataEditor> markers = metadata ? metadata->GetEditor() : nullptr)
                action = JoinMarkerAction(std::move(action),
                                          markers->CreateResampleAction(oldLength, newLength, adjustBWFOffset,
                                                                        newFormat.GetSampleRate()));
            // The range is given in the new length, because the old one no longer describes the
            // file once the action has run.
            ExecuteAction(std::move(action), 0, newLength, kCTISync_Always, -1, -1);
        }
    }
    // Sent after ExecuteAction, so listeners are told once the action has been handed over. A
    // cancelled or failed run comes straight here with false.
    impl_->conformFinished(this, finished);
}

// Nothing is rendered here, so there is no asynchronous operation and no conformFinished. The
// samples stay and only their timing changes: 480000 samples last ten seconds at 48000 Hz and five
// at 96000 Hz.
void WaveDocument::ReinterpretSampleRate(int sampleRate)
{
    if (!impl_->waveAsset || sampleRate <= 0)
        return;
    const SequencePtr sequence = impl_->waveAsset->GetAudioSourceSequence(false);
    if (!sequence)
        return;
    const boost::intrusive_ptr<AudioSourceSequenceEditor> editor = AudioSourceSequenceEditor::Create(sequence);
    boost::intrusive_ptr<zvundo::Action> action = editor->CreateReinterpretSampleRateAction(
        GetLocString("$$$/app/WaveDocument/ReinterpretSampleRateHistory=Interpret Sample Rate"), sampleRate);
    TimeSelectAll(kCTISync_Always, true);
    ExecuteAction(std::move(action), 0, GetDuration(), kCTISync_Always, -1, -1);
}

} // namespace app
