// The restoration scans of a waveform document that measure rather than edit: the click
// remover's level scan, the noise prints of noise reduction and dynamic noise removal, and the
// band splitter, whose bands become documents of their own.
#include <optional>
#include <string>
#include <vector>

#include <boost/bind/bind.hpp>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/SelectionTarget.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ClickPopScansOperation.h"
#include "hbe/FrequencyBandSplitterOperation.h"
#include "hbe/XmpMetadata.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/denoise/CDenoise.h"
#include "hvcore/utility/CancelableCallback.h"
#include "zvaudiodsp/denoise/CaptureNoisePrint.h"
#include "zvaudiodsp/dnz/DNZNoisePrint.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

using namespace boost::placeholders;

namespace {

// Slot group passed to StartAsyncOperation with the click scan's completion. The noise captures go
// through DoRunAnalyzer and do not use it.
constexpr int kScanGroup = 50;

/// The audio of one band and the name of its document, as the finished operation gives them.
struct Band {
    // Appended directly to the source's display name, so a splitter band's name carries its own
    // leading space. It stays empty for a plain rendering.
    zvcore::UTF16String name;
    hbe::AudioSelection audio;
};

/// The bands of a finished split; a plain rendering is one band whose document takes the display
/// name alone.
std::vector<Band> BandsOf(const hbe::AsyncOperation& operation)
{
    std::vector<Band> bands;
    // The splitter is tested before the plain render, so an operation that is both would give its
    // bands. An operation that is neither leaves the list empty, and the caller then creates no
    // document.
    if (const auto* splitter = dynamic_cast<const hbe::FrequencyBandSplitterOperation*>(&operation)) {
        const std::vector<zvcore::UTF16String> names = splitter->GetBandNames();
        // Name i belongs to the audio GetBandData returns for index i, so the number of names sets
        // the number of bands.
        for (size_t i = 0; i < names.size(); ++i)
            bands.push_back(Band{u" " + names[i], splitter->GetBandData(int(i))});
    } else if (const auto* render = dynamic_cast<const hbe::AsyncSequenceRenderOperation*>(&operation)) {
        Band band;
        render->GetAudioData(band.audio);
        bands.push_back(std::move(band));
    }
    return bands;
}

} // namespace

// --- the click remover's levels

void WaveDocument::ClickPopScan(AudioFilterPtr effect, bool allLevels)
{
    if (!effect)
        return;
    const std::optional<SelectionTarget> target =
        GatherSelectionTarget(*this, EmptySelection::MeansWholeFile, ActionRegion::Set);
    if (!target)
        return;
    const auto& [sequence, left, length, group] = *target;

    const zvcore::UTF16String progress =
        allLevels ? GetLocString("$$$/HvApplication/WaveDocument/ClickPopScan=Find All Levels...")
                  : GetLocString("$$$/HvApplication/WaveDocument/ClickPopScanThreshold=Find Threshold Levels Only...");
    const zvcore::UTF16String description = GetLocString("$$$/HvApplication/WaveDocument/ClickPopScans=Find Levels");
    // The scan reads this copy, while the document keeps its own sequence.
    const SequencePtr copy = hbe::AudioSourceSequence::CreateByCopy(sequence, zvcore::UTF16String(), false, false);
    // The effect gets the same range as the operation below, and gets it before the operation is
    // built around it. The casts to double are exact for sample counts up to 2^53.
    effect->SetSelectionLeft(double(left));
    effect->SetCurrentDuration(double(length));
    StartAsyncOperation(
        new hbe::ClickPopScansOperation(effect, progress, description, copy, group, left, length, allLevels),
        boost::bind(&WaveDocument::OnClickPopScanProcessComplete, this, _1, effect->GetDisplayName()), kScanGroup);
}

void WaveDocument::OnClickPopScanProcessComplete(boost::intrusive_ptr<hbe::AsyncOperation>,
                                                 const zvcore::UTF16String&)
{
    // The operation handed the levels to the effect before this slot ran; the document keeps none.
}

// --- noise prints

void WaveDocument::DoCaptureNoiseReductionProfile()
{
    hvc::components::denoise::CDenoise& component = hvc::components::denoise::GetInstance();
    // Save comes before the sample rate is changed, because the completion falls back on Restore
    // when no new print arrives. Each Save is answered in OnCaptureNoiseProfileCompletion by
    // either Restore or CleanUp.
    component.Save();
    component.SetSampleRate(GetAudioSampleRate());
    DoRunAnalyzer(
        GetLocString("$$$/app/WaveDocument/CaptureNoiseReductionProfileProgress=Capturing Noise Print..."),
        GetLocString("$$$/app/WaveDocument/CaptureNoiseReductionProfileDescription=Capture Noise Print"),
        dsp::denoise::kCaptureNoisePrintName,
        new AnalyzerCallback(boost::bind(&WaveDocument::OnCaptureNoiseProfileCompletion, this, _1, _2, _3)), nullptr);
}

void WaveDocument::OnCaptureNoiseProfileCompletion(dsp::DSPAnalyzer* analyzer, bool success,
                                                   const std::vector<int>& values)
{
    hvc::components::denoise::CDenoise& component = hvc::components::denoise::GetInstance();
    // The analyzer is only looked at after a success. A failed run and an analyzer of another type
    // both end as a null capture and take the same way out.
    const auto* capture = success ? dynamic_cast<const dsp::denoise::CaptureNoisePrint*>(analyzer) : nullptr;
    // A capture that failed, or whose print cannot be taken over, leaves the print there was.
    if (!capture || !dsp::denoise::CopyDenoise(component.GetDenoise(), capture->GetParam(), false)) {
        component.Restore();
        return;
    }
    // The print's parameters are already in the component at this point; the analyzer's integer
    // results follow as pointer and count. CleanUp ends the capture that Save opened, so Restore
    // must not come after it.
    component.CopyCaptureResult(values.data(), int(values.size()));
    component.CleanUp();
    // Raised last, so that listeners find the new print already in place. A capture that was
    // rolled back raises nothing.
    impl_->noiseReductionProfileCaptured(this);
}

// Follows the same protocol as DoCaptureNoiseReductionProfile, but with its own shared core and
// its own analyzer: Save, set the rate, run, then Restore or CleanUp in the completion.
void WaveDocument::DoCaptureDynamicNoiseRemovalProfile()
{
    hvc::components::DynamicNoiseRemovalCore& core = hvc::components::DynamicNoiseRemovalCore::GetInstance();
    core.Save();
    core.SetSampleRate(GetAudioSampleRate());
    DoRunAnalyzer(GetLocString("$$$/app/WaveDocument/LearnSoundModelProgress=Learning Sound Model..."),
                  GetLocString("$$$/app/WaveDocument/LearnSoundModelDescription=Learn Sound Model"),
                  dsp::dnz::kDNZNoisePrintName,
                  new AnalyzerCallback(boost::bind(&WaveDocument::OnCaptureDynamicNoiseRemovalProfileCompletion, this,
                                                   _1, _2, _3)),
                  nullptr);
}

void WaveDocument::OnCaptureDynamicNoiseRemovalProfileCompletion(dsp::DSPAnalyzer* analyzer, bool success,
                                                                 const std::vector<int>& values)
{
    hvc::components::DynamicNoiseRemovalCore& core = hvc::components::DynamicNoiseRemovalCore::GetInstance();
    const auto* capture = success ? dynamic_cast<const dsp::dnz::DNZNoisePrint*>(analyzer) : nullptr;
    // The order of the tests matters: the print is copied only when there is a capture to read
    // from, and a refused copy is rolled back just like a failed run.
    if (!capture || !dsp::dnz::CopyDenoise(core.GetDenoise(), capture->GetParam(), false)) {
        core.Restore();
        return;
    }
    core.CopyCaptureResult(values.data(), int(values.size()));
    core.CleanUp();
    impl_->dynamicNoiseRemovalProfileCaptured(this);
}

// --- the band splitter

int WaveDocument::GetBandSplitterCount() const { return impl_->bandSplitterCount; }

// Turns each band of a completed split into a document with the source's format, the band's audio
// and a copy of the source's metadata. The documents are collected first and handed to the manager
// together.
void WaveDocument::OnFrequencyBandSplitterComplete(boost::intrusive_ptr<hbe::AsyncOperation> operation)
{
    Impl& d = *impl_;
    // Leaving here does not raise the split counter, so a cancelled or failed split uses up no
    // name suffix.
    if (!operation || operation->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed || !d.waveAsset)
        return;
    hbe::AudioFormat format;
    d.waveAsset->GetAudioFormat(format);
    const int sampleRate = GetAudioSampleRate();
    const zvcore::UTF16String base = d.waveAsset->GetDisplayName(false);
    const boost::intrusive_ptr<Metadata> metadata = d.waveAsset->GetMetadata();

    DocumentManager::DocumentList created;
    for (Band& band : BandsOf(*operation)) {
        zvcore::UTF16String name = base + band.name;
        // The counter is raised only after the loop, so all bands of one split share a suffix.
        // With the source "Take" and a band named "Low", the first split gives "Take Low", the
        // second "Take Low_1" and the third "Take Low_2".
        if (d.bandSplitterCount != 0)
            name += u"_" + zvcore::AsciiToUTF16(std::to_string(d.bandSplitterCount));
        // A null result, from the creation or from the cast, drops this band only; the loop goes
        // on with the others.
        const boost::intrusive_ptr<WaveDocument> document(
            dynamic_cast<WaveDocument*>(CreateNew(name, format, true).get()));
        if (!document)
            continue;
        created.push_back(document);
        const boost::intrusive_ptr<WaveAsset> asset = document->GetWaveAsset();
        if (asset) {
            if (const SequencePtr sequence = asset->GetAudioSourceSequence(false)) {
                // The band's audio may start anywhere in the source. A split of a selection that
                // begins at sample 48000 has to begin at sample 0 of the new file.
                hbe::SetStartOffsetOfSelection(band.audio, 0);
                // Entries for channels the new document lacks are left out.
                sequence->AddAudio(band.audio, false);
            }
        }
        if (asset && metadata) {
            // Each band gets its own clone, so setting the title below changes neither the
            // source's metadata nor another band's. The markers are written into the XMP before
            // the clone is made ready and handed to the asset.
            const boost::intrusive_ptr<Metadata> clone = metadata->Clone();
            clone->UpdateXMPFromMarkers(sampleRate);
            clone->SetReadyForUse(sampleRate);
            if (const boost::intrusive_ptr<hbe::XmpMetadata> xmp = clone->GetXmpMetadata())
                xmp->SetAudioTitle(name);
            asset->SetMetadata(clone);
        }
        // Flushed only now, so that the recovery copy includes the audio and the metadata set
        // above.
        document->FlushForCrashRecovery();
        document->SendDirtyStateChangedSignal();
    }
    // The test also protects back(), which must not be called on an empty list. The last band's
    // document becomes the active one.
    if (!created.empty()) {
        DocumentManager& manager = DocumentManager::Get();
        manager.AddDocuments(created);
        manager.SetActiveDocument(created.back());
    }
    // Counts every completed split of a document with an asset, even one that created no document.
    ++d.bandSplitterCount;
}

} // namespace app
