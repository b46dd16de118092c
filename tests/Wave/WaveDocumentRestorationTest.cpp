// The restoration scans of a waveform document: the click remover's level scan over the
// selection or the whole file, the noise prints learned from it, and the band splitter's bands
// made into documents of their own.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Wave/WaveDocumentSignals.h"
#include "WaveAnalysisTestSupport.h"
#include "WaveDocumentTestAccess.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "hvc/components/denoise/CDenoise.h"
#include "zvaudiodsp/dnz/DNZDenoise.h"
#include "zvaudiodsp/denoise/Denoise.h"
#include "zvaudiodsp/ClickDetector.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

using namespace waveanalysistest;
using FilterPtr = boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>;

// Positions and lengths in these tests are counted in samples at this rate, so 48000 is one second
// and 24000 half a second. A document opened at 44100 gets samples from the same generator; only
// its stated rate differs.
constexpr int kRate = 48000;

// The value starts as NaN, so a name that GetParameter leaves unfilled comes back as NaN. NaN
// equals nothing, itself included, so an EXPECT_EQ on it fails instead of matching a plausible
// number.
double Parameter(const zvaudiofilterhost::AudioFilter& effect, const char* name)
{
    double value = std::nan("");
    effect.GetParameter(name, value);
    return value;
}

/// Three seconds of quiet noise under a tone on two channels; clicks of both signs in channel 0
/// where asked.
Samples NoiseToneAndClicks(const std::vector<int64_t>& clicks)
{
    Samples x;
    for (unsigned c = 0; c < 2; ++c) {
        // The tone and the noise peak are the same in both channels, and only the last argument to
        // Noise differs (20 and 21). Channel 1 can therefore stand as the click-free control for
        // channel 0.
        x.push_back(Noise(3 * kRate, 0.008f, c + 20));
        for (size_t i = 0; i < x.back().size(); ++i)
            x.back()[i] += float(0.4 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / kRate));
    }
    // Even clicks grow from 0.30 by 0.04 each, while odd ones shrink: -0.23, -0.19, down to -0.07
    // for the tenth. That is still far above the noise peak of 0.008, but a twelfth click would be
    // only -0.03 and a fourteenth would turn positive, so a longer list needs other steps.
    for (size_t i = 0; i < clicks.size(); ++i)
        x[0][size_t(clicks[i])] += (i % 2 ? -0.25f : 0.3f) + 0.02f * float(i);
    return x;
}

// A second, independent detection over one channel. The scan test feeds it the threshold that the
// document's scan stored in the effect, so the level is judged by what it finds and not by a fixed
// number.
std::vector<int64_t> Detect(const std::vector<float>& x, int64_t from, int64_t length, double thresholdDb)
{
    dsp::clicks::ClickScanner scanner;
    scanner.Process(x.data() + from, length);
    scanner.Finish();
    std::vector<int64_t> found = scanner.Detect(thresholdDb);
    // The scanner only saw the samples from `from` on, so its positions count from there. With
    // `from` 24000, a click at file position 30000 is found at 6000 and moved back to 30000.
    for (int64_t& p : found)
        p += from;
    return found;
}

class WaveDocumentRestoration : public wavedoctest::WaveDocumentTest {
protected:
    void TearDown() override
    {
        // Jobs that a test left behind end here, before the base class takes its state down.
        // EXPECT rather than ASSERT matters: ASSERT would return at once and skip the base
        // TearDown.
        EXPECT_TRUE(RunJobs());
        WaveDocumentTest::TearDown();
    }
};

// Each case checks the job while it is pending, runs it, and then uses the threshold written into
// the effect to find the clicks again. The threshold passes when it separates the ten clicks in
// channel 0 from everything in channel 1.
TEST_F(WaveDocumentRestoration, ClickPopScanFindsTheLevelsOfTheClicksInItsRange)
{
    // Ten clicks inside the second of audio from 0.5 s; none elsewhere.
    std::vector<int64_t> clicks;
    // The clicks lie at 30000, 34000 and so on up to 66000, so the range from 24000 to 72000 holds
    // them all with 6000 samples to spare at either end.
    for (int i = 0; i < 10; ++i)
        clicks.push_back(30000 + int64_t(i) * 4000);
    const Samples audio = NoiseToneAndClicks(clicks);

    struct Case {
        const char* what;
        // A length of 0 means that no time selection is made, and the scan is then expected to
        // cover the whole file.
        int64_t left, length;   // the time selection
        bool allLevels;
        int64_t scannedLeft, scannedLength;
        const char16_t* progress;
    };
    const Case cases[] = {
        {"a selection, the threshold only", 24000, 48000, false, 24000, 48000, u"Find Threshold Levels Only..."},
        {"no selection: the whole file, all levels", 0, 0, true, 0, 3 * kRate, u"Find All Levels..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveDocumentPtr document = DocumentOf(audio);
        if (c.length > 0)
            document->SetTimeSelection(c.left, c.length, app::kCTISync_Always, true);
        FilterPtr remover = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.ClickRemover");
        ASSERT_TRUE(remover);
        // Both levels are read before the scan to tell which ones it writes: the threshold changes
        // in both cases, the floor only when all levels are asked for.
        const double floorBefore = Parameter(*remover, "FloorDb");
        const double thresholdBefore = Parameter(*remover, "ThresholdDb");

        document->ClickPopScan(remover, c.allLevels);
        // The job is looked up before RunJobs, because its texts can only be read while it is the
        // document's current job. The action region and the range given to the effect are also
        // checked here, so they have to be set when the scan starts, not when it ends.
        const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->GetProgressDescription(), c.progress);
        EXPECT_EQ(job->GetGeneralDescription(), u"Find Levels");
        EXPECT_EQ(document->GetActionRegionLeft(), c.scannedLeft);
        EXPECT_EQ(document->GetActionRegionLength(), c.scannedLength);
        EXPECT_EQ(remover->GetSelectionLeft(), double(c.scannedLeft));
        EXPECT_EQ(remover->GetCurrentDuration(), double(c.scannedLength));
        ASSERT_TRUE(RunJobs());

        const double threshold = Parameter(*remover, "ThresholdDb");
        EXPECT_NE(threshold, thresholdBefore);
        if (c.allLevels) {
            EXPECT_NE(Parameter(*remover, "FloorDb"), floorBefore);
        } else {
            // Exact equality is right for a double here, since the threshold-only scan is expected
            // to leave the floor unwritten.
            EXPECT_EQ(Parameter(*remover, "FloorDb"), floorBefore);
        }
        const std::vector<int64_t> found = Detect(audio[0], c.scannedLeft, c.scannedLength, threshold);
        // ASSERT guards the loop below, which uses an index of `found` to read `clicks` as well.
        ASSERT_EQ(found.size(), clicks.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(double(found[i]), double(clicks[i]), 2.0);
        // Channel 1 has the same tone and noise level without clicks, so a threshold set too low
        // would show up as false finds.
        EXPECT_TRUE(Detect(audio[1], c.scannedLeft, c.scannedLength, threshold).empty());
        EXPECT_EQ(document->GetSelectionLength(), c.length) << "the selection stays";
    }
}

// Three calls that must start no job: no samples, no selected channel, no effect. Each uses a
// document of its own, so one refusal can't hide behind another.
TEST_F(WaveDocumentRestoration, ClickPopScanNeedsAudioAChannelAndAnEffect)
{
    FilterPtr remover = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.ClickRemover");
    ASSERT_TRUE(remover);
    // Two channels with no samples in them: the document has channels, but nothing to scan.
    WaveDocumentPtr empty = DocumentOf({{}, {}});
    empty->ClickPopScan(remover, true);
    EXPECT_FALSE(empty->GetWaveAsset()->GetCurrentProcessingJob(false));

    WaveDocumentPtr deselected = DocumentOf(NoiseToneAndClicks({}));
    ASSERT_TRUE(deselected->SelectAllChannels(false));
    deselected->ClickPopScan(remover, true);
    EXPECT_FALSE(deselected->GetWaveAsset()->GetCurrentProcessingJob(false));

    WaveDocumentPtr withoutEffect = DocumentOf(NoiseToneAndClicks({}));
    withoutEffect->ClickPopScan(nullptr, true);
    EXPECT_FALSE(withoutEffect->GetWaveAsset()->GetCurrentProcessingJob(false));
    // The effect went into the two earlier refused calls, so its threshold also shows that a
    // refused scan writes nothing to it.
    EXPECT_EQ(Parameter(*remover, "ThresholdDb"), 30.0);
}

// --- the band splitter

FilterPtr BandSplitter(double bands, const std::vector<double>& crossovers)
{
    FilterPtr effect = zvaudiofilterhost::utility::CreateAudioFilter(hvc::components::kFrequencyBandSplitterComponentID);
    // ASSERT can't be used in a function that returns a value, so the failure is recorded with
    // EXPECT and a null effect is returned by hand.
    EXPECT_TRUE(effect);
    if (!effect)
        return nullptr;
    EXPECT_TRUE(effect->SetParameter("BandCount", bands));
    // Parameter names count from 1: {300, 3000} sets Crossover1 to 300 and Crossover2 to 3000.
    // Callers give one crossover fewer than bands. The order is not checked here, and falling
    // crossovers must be accepted by SetParameter too, since the failing split below relies on
    // that.
    for (size_t i = 0; i < crossovers.size(); ++i)
        EXPECT_TRUE(effect->SetParameter("Crossover" + std::to_string(i + 1), crossovers[i]));
    return effect;
}

/// Applies the band splitter over the selection, all of the file when `left` and `length` are not
/// given; with `cancel` the split is cancelled before it runs.
void Split(app::WaveDocument& document, const FilterPtr& effect, int64_t left = 0, int64_t length = -1,
           bool cancel = false)
{
    // Any negative length stands for the document's full duration, which is taken as it is, so the
    // default goes with a `left` of 0.
    document.SetTimeSelection(left, length < 0 ? document.GetDuration() : length, app::kCTISync_Always, true);
    if (cancel) {
        // The workers are held until the end of this block, so the job is still waiting when
        // CancelBusy is called. They have to be free again before RunJobs below, or the queue
        // could not drain.
        HeldWorkers workers;
        document.ApplyAudioComponent(effect);
        ASSERT_TRUE(document.GetWaveAsset()->GetCurrentProcessingJob(false));
        document.CancelBusy();
    } else {
        document.ApplyAudioComponent(effect);
        // A failing ASSERT leaves only this helper; the calling test goes on and shows the failure
        // in its later checks as well.
        ASSERT_TRUE(document.GetWaveAsset()->GetCurrentProcessingJob(false));
    }
    ASSERT_TRUE(RunJobs());
}

/// The open documents named so, in the order they were added.
std::vector<WaveDocumentPtr> DocumentsNamed(const zvcore::UTF16String& name)
{
    std::vector<WaveDocumentPtr> found;
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (auto i = manager.DocumentBegin(); i != manager.DocumentEnd(); ++i) {
        // Documents of another kind and those without an asset are passed over. Names are compared
        // whole, so a search for "Voice Low" doesn't pick up "Voice Low_1".
        WaveDocumentPtr document = wavedoctest::AsWave(*i);
        if (document && document->GetWaveAsset() && document->GetWaveAsset()->GetDisplayName(false) == name)
            found.push_back(document);
    }
    return found;
}

// Gives an empty string when the document has no metadata or no XMP part, which then fails the
// comparison with the band's name.
zvcore::UTF16String AudioTitleOf(const app::WaveDocument& document)
{
    zvcore::UTF16String title;
    const auto metadata = document.GetWaveAsset()->GetMetadata();
    if (metadata && metadata->GetXmpMetadata())
        metadata->GetXmpMetadata()->GetAudioTitle(title);
    return title;
}

// Splits one source twice, into two bands over the whole file and then into three over a
// selection, to cover the contents of the new documents, their naming and what must stay as it was
// in the source.
TEST_F(WaveDocumentRestoration, EveryBandBecomesADocumentNamedAfterTheSourceAndTheBand)
{
    const int64_t frames = kRate / 2;
    const Samples audio = {Noise(frames, 0.5f, 30), Noise(frames, 0.25f, 31)};
    WaveDocumentPtr source = DocumentOf(audio, kRate, u"Voice");
    // The marker sits in the middle of the 24000 frames. It is expected at the same position in
    // both bands, as they span the whole source.
    source->GetWaveAsset()->GetMetadata()->GetMarkerContainer()->AddMarkers(
        {new hbe::Marker(hbe::kMarkerType_Cue, u"Breath", 12000)});
    app::DocumentManager::Get().AddDocuments({source});

    Split(*source, BandSplitter(2, {1000.0}));
    EXPECT_EQ(source->GetBandSplitterCount(), 1);
    const std::vector<WaveDocumentPtr> low = DocumentsNamed(u"Voice Low"), high = DocumentsNamed(u"Voice High");
    ASSERT_EQ(low.size(), 1u);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), high[0]) << "the last band is active";

    // The bands have the source's format, length and markers, their own title, and add up to it.
    std::vector<Samples> bands;
    for (const WaveDocumentPtr& band : {low[0], high[0]}) {
        const auto sequence = band->GetWaveAsset()->GetAudioSourceSequence(false);
        EXPECT_EQ(sequence->GetChannelCount(), 2);
        EXPECT_EQ(sequence->GetSampleRate(), kRate);
        EXPECT_EQ(sequence->GetDuration(), frames);
        EXPECT_EQ(AudioTitleOf(*band), band->GetWaveAsset()->GetDisplayName(false));
        const hbe::MarkerList markers = band->GetWaveAsset()->GetMetadata()->GetMarkerContainer()->GetAllMarkers();
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0]->GetName(), u"Breath");
        EXPECT_EQ(markers[0]->GetStart(), 12000);
        bands.push_back(ReadAll(*sequence));
    }
    // The low and high band must add up to the source sample by sample. That holds only if they
    // are complementary and aligned in time: a delay of a single sample in one band would already
    // push noise like this far over 1e-5.
    for (size_t c = 0; c < 2; ++c) {
        float worst = 0.0f;
        for (size_t i = 0; i < size_t(frames); ++i)
            worst = std::max(worst, std::abs(bands[0][c][i] + bands[1][c][i] - audio[c][i]));
        EXPECT_LT(worst, 1e-5f) << c;
    }
    EXPECT_EQ(ReadAll(*source->GetWaveAsset()->GetAudioSourceSequence(false)), audio) << "the source stays";

    // A second split, of a selection, is named apart; its bands are as long as the selection.
    Split(*source, BandSplitter(3, {300.0, 3000.0}), 1000, 10000);
    EXPECT_EQ(source->GetBandSplitterCount(), 2);
    // The suffix lags the counter by one: the first split has no number and the second gets "_1",
    // although the count is 2 by then.
    for (const char16_t* name : {u"Voice Low_1", u"Voice Mid_1", u"Voice High_1"}) {
        const std::vector<WaveDocumentPtr> band = DocumentsNamed(name);
        ASSERT_EQ(band.size(), 1u);
        EXPECT_EQ(band[0]->GetWaveAsset()->GetAudioSourceSequence(false)->GetDuration(), 10000);
        EXPECT_EQ(AudioTitleOf(*band[0]), name);
    }
    EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), DocumentsNamed(u"Voice High_1")[0]);
    EXPECT_EQ(source->GetSelectionLeft(), 1000) << "the source's selection stays";
    EXPECT_EQ(source->GetSelectionLength(), 10000);
}

TEST_F(WaveDocumentRestoration, ASplitThatFailsOrIsCancelledMakesNoDocumentAndDoesNotCount)
{
    WaveDocumentPtr source = DocumentOf({Noise(kRate / 4, 0.5f, 32)}, kRate, u"Voice");
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({source});
    // The number of open documents before the two splits that must add none.
    const size_t open = size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd()));

    Split(*source, BandSplitter(2, {1000.0}), 0, -1, true);
    // Split asserts that a job has started, so the wrong order of crossovers has to surface while
    // the job runs, and not as a refusal at the start.
    Split(*source, BandSplitter(3, {3000.0, 300.0})); // crossovers that fall
    EXPECT_NE(source->GetAlertType(), app::Document::kAlertType_None) << "the failure is reported";
    EXPECT_EQ(size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd())), open);
    EXPECT_EQ(source->GetBandSplitterCount(), 0);

    // If the cancelled or the failed split had been counted, this name would carry a suffix and
    // the search would find nothing.
    Split(*source, BandSplitter(2, {1000.0}));
    EXPECT_EQ(DocumentsNamed(u"Voice Low").size(), 1u) << "the first split that succeeds has no number";
}

// Hands the rendering of an ordinary effect to the band splitter's completion. A result that isn't
// made of several bands counts as one band and takes the source's name without an addition.
TEST_F(WaveDocumentRestoration, APlainRenderingIsOneBandNamedLikeTheSource)
{
    const Samples audio = {Noise(4800, 0.5f, 33), Noise(4800, 0.5f, 34)};
    WaveDocumentPtr source = DocumentOf(audio, kRate, u"Voice");
    FilterPtr amplify = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify");
    ASSERT_TRUE(amplify);
    ASSERT_TRUE(amplify->SetParameter("GainDb", -6.0));
    app::WaveDocument::ChannelGroup group;
    source->GetChannelGroupForAllChannels(group);
    const auto sequence = source->GetWaveAsset()->GetAudioSourceSequence(false);
    // Only the band splitter ends there in the product; any rendering may.
    const boost::intrusive_ptr<hbe::AsyncOperation> rendering(new hbe::AudioFilterRenderOperation(
        amplify, u"Applying Amplify...", u"Apply Amplify",
        hbe::AudioSourceSequence::CreateByCopy(sequence, u"", false, false), group, 0, 4800));
    rendering->ConnectToProcessingFinishedSignal(
        [&](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
            // The completion is called directly, without ApplyAudioComponent. The lambda refers to
            // the local `source`, so the job has to end inside this test, which RunJobs below sees
            // to.
            app::WaveDocumentTestAccess::CompleteBandSplit(*source, finished);
        },
        50);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(rendering, hbe::AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(RunJobs());

    EXPECT_EQ(source->GetBandSplitterCount(), 1);
    std::vector<WaveDocumentPtr> named = DocumentsNamed(u"Voice");
    // The source bears the same name, so it is taken out if the manager lists it; what remains
    // must be the one new document.
    std::erase(named, source);
    ASSERT_EQ(named.size(), 1u);
    const Samples band = ReadAll(*named[0]->GetWaveAsset()->GetAudioSourceSequence(false));
    ASSERT_EQ(band.size(), 2u);
    ASSERT_EQ(band[1].size(), 4800u);
    // -6 dB is a factor of about 0.501. The sample comes from channel 1, which shows that the
    // second channel was rendered too.
    EXPECT_NEAR(band[1][100], audio[1][100] * std::pow(10.0f, -6.0f / 20.0f), 1e-5);
}

// --- noise prints

/// The print's mean level in dB over `count` bins of a channel from `bin`.
double PrintDb(const dsp::denoise::DENOISE& print, size_t channel, size_t bin, size_t count)
{
    // Powers are averaged before the logarithm is taken; a mean of dB values would come out lower
    // for noise. The floor of 1e-30 turns an empty print into -300 dB instead of minus infinity.
    // `count` must not be 0.
    double sum = 0.0;
    for (size_t i = bin; i < bin + count; ++i)
        sum += double(print.noisePrint[channel][i]);
    return 10.0 * std::log10(std::max(sum / double(count), 1e-30));
}

TEST_F(WaveDocumentRestoration, ANoiseCaptureLearnsAFlatPrintAndSaysSoOnce)
{
    // Uniform noise of peak p has a mean square of p^2 / 3 in every bin.
    const float peak = 0.3f;
    // The 48000 samples are labelled 44100, so the sample rate checked in the print below can only
    // match if it follows the document.
    WaveDocumentPtr document = DocumentOf({Noise(kRate, peak, 40), Noise(kRate, peak, 41)}, 44100);
    int told = 0;
    boost::signals2::scoped_connection counting =
        document->GetNoiseReductionProfileCapturedSignal().connect([&](auto) { ++told; });

    document->DoCaptureNoiseReductionProfile();
    const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->GetProgressDescription(), u"Capturing Noise Print...");
    EXPECT_EQ(job->GetGeneralDescription(), u"Capture Noise Print");
    ASSERT_TRUE(RunJobs());

    // One signal for the whole capture, not one for each of the two channels.
    EXPECT_EQ(told, 1);
    const auto& component = hvc::components::denoise::GetInstance();
    EXPECT_FALSE(component.HasSavedPrint());
    EXPECT_EQ(component.GetCaptureChannelMask(), (std::vector<int>{1, 1}));
    const dsp::denoise::DENOISE& print = component.GetDenoise();
    ASSERT_TRUE(print.captured);
    EXPECT_EQ(print.channels, 2);
    EXPECT_EQ(print.sampleRate, 44100);
    ASSERT_EQ(print.noisePrint.size(), 2u);
    // For a peak of 0.3 this is 10 log10(0.03), about -15.2 dB. The loop leaves out bin 0 and
    // averages 64 bins at a time, which evens out the spread of single bins enough for a tolerance
    // of 1 dB.
    const double level = 10.0 * std::log10(double(peak) * peak / 3.0);
    // Flat: every band of 64 bins at the level, from the lowest to the highest.
    for (size_t c = 0; c < 2; ++c)
        for (size_t bin = 1; bin + 64 < print.noisePrint[c].size(); bin += 64)
            EXPECT_NEAR(PrintDb(print, c, bin, 64), level, 1.0) << c << " " << bin;
}

// Learns from a quiet document, cancels a capture from a loud one, and expects the first result
// unchanged. Both kinds of noise print go through the same body by way of the functions in Case.
TEST_F(WaveDocumentRestoration, ACancelledCaptureKeepsThePrintThereWas)
{
    struct Case {
        const char* what;
        std::function<void(app::WaveDocument&)> capture;
        std::function<std::vector<float>()> model; // what identifies the learned print
        std::function<boost::signals2::connection(app::WaveDocument&, int&)> listen;
    };
    const Case cases[] = {
        {"noise reduction", [](app::WaveDocument& d) { d.DoCaptureNoiseReductionProfile(); },
         [] { return hvc::components::denoise::GetInstance().GetDenoise().noisePrint.at(0); },
         [](app::WaveDocument& d, int& told) {
             // The handler keeps a reference to the caller's counter, so the returned connection
             // must not outlive it. The loop stores it in a scoped_connection declared after
             // `told`, which is destroyed first.
             return d.GetNoiseReductionProfileCapturedSignal().connect([&told](auto) { ++told; });
         }},
        {"dynamic noise removal", [](app::WaveDocument& d) { d.DoCaptureDynamicNoiseRemovalProfile(); },
         [] { return hvc::components::DynamicNoiseRemovalCore::GetInstance().GetDenoise().channel.at(0).values; },
         [](app::WaveDocument& d, int& told) {
             return d.GetDynamicNoiseRemovalProfileCapturedSignal().connect([&told](auto) { ++told; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two documents differ by a factor of 50 in level and also in rate, so a print taken
        // from the wrong one can't pass for the other.
        WaveDocumentPtr quiet = DocumentOf({Noise(kRate, 0.01f, 42)});
        WaveDocumentPtr loud = DocumentOf({Noise(kRate, 0.5f, 43)}, 44100);
        int told = 0;
        // Both documents add to one counter, so a signal from the cancelled capture would make it
        // 2.
        boost::signals2::scoped_connection a = c.listen(*quiet, told), b = c.listen(*loud, told);
        c.capture(*quiet);
        ASSERT_TRUE(RunJobs());
        ASSERT_EQ(told, 1);
        // The function returns a copy, which a later capture can't change behind the test's back.
        const std::vector<float> learned = c.model();

        {
            HeldWorkers workers;
            c.capture(*loud);
            ASSERT_TRUE(loud->GetWaveAsset()->GetCurrentProcessingJob(false));
            loud->CancelBusy();
        }
        ASSERT_TRUE(RunJobs());
        EXPECT_EQ(told, 1);
        EXPECT_EQ(c.model(), learned);
    }
    EXPECT_FALSE(hvc::components::denoise::GetInstance().HasSavedPrint());
    EXPECT_FALSE(hvc::components::DynamicNoiseRemovalCore::GetInstance().HasSavedModel());
    // The quiet document's rate; 44100 here would mean that the cancelled capture had got through
    // in part.
    EXPECT_EQ(hvc::components::denoise::GetInstance().GetDenoise().sampleRate, kRate);
}

TEST_F(WaveDocumentRestoration, ALearnedSoundModelFitsTheChannelsItWasLearnedFrom)
{
    struct Case {
        const char* what;
        std::vector<bool> selected;
        int channels; // of the model
    };
    const Case cases[] = {
        {"both channels", {true, true}, 2},
        {"the right channel alone", {false, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveDocumentPtr document = DocumentOf({Noise(kRate, 0.1f, 44), Noise(kRate, 0.2f, 45)});
        int told = 0;
        boost::signals2::scoped_connection counting =
            document->GetDynamicNoiseRemovalProfileCapturedSignal().connect([&](auto) { ++told; });
        // Only the channels to be left out are touched, so the case with both channels runs on the
        // document's initial channel selection.
        for (unsigned i = 0; i < c.selected.size(); ++i)
            if (!c.selected[i]) {
                ASSERT_TRUE(document->SelectChannel(i, false));
            }
        document->DoCaptureDynamicNoiseRemovalProfile();
        const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->GetProgressDescription(), u"Learning Sound Model...");
        EXPECT_EQ(job->GetGeneralDescription(), u"Learn Sound Model");
        ASSERT_TRUE(RunJobs());

        EXPECT_EQ(told, 1);
        const dsp::dnz::DNZDENOISE& model = hvc::components::DynamicNoiseRemovalCore::GetInstance().GetDenoise();
        EXPECT_EQ(model.channels, c.channels);
        // The model must be usable for exactly the channels and rate it was learned with: the same
        // model is refused at 44100 on the next line.
        EXPECT_TRUE(dsp::dnz::IsUsableForSoundRemoval(model, c.channels, kRate));
        EXPECT_FALSE(dsp::dnz::IsUsableForSoundRemoval(model, c.channels, 44100));
    }
}

} // namespace
