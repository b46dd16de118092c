// The restoration scans of a waveform document: the click remover's level scan over the
// selection or the whole file, and the band splitter's bands made into documents of their own.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WaveAnalysisTestSupport.h"
#include "WaveDocumentTestAccess.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/FrequencyBandSplitterOperation.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiodsp/ClickDetector.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

using namespace waveanalysistest;
using FilterPtr = boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>;

constexpr int kRate = 48000;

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
        x.push_back(Noise(3 * kRate, 0.008f, c + 20));
        for (size_t i = 0; i < x.back().size(); ++i)
            x.back()[i] += float(0.4 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / kRate));
    }
    for (size_t i = 0; i < clicks.size(); ++i)
        x[0][size_t(clicks[i])] += (i % 2 ? -0.25f : 0.3f) + 0.02f * float(i);
    return x;
}

std::vector<int64_t> Detect(const std::vector<float>& x, int64_t from, int64_t length, double thresholdDb)
{
    dsp::clicks::ClickScanner scanner;
    scanner.Process(x.data() + from, length);
    scanner.Finish();
    std::vector<int64_t> found = scanner.Detect(thresholdDb);
    for (int64_t& p : found)
        p += from;
    return found;
}

class WaveDocumentRestoration : public wavedoctest::WaveDocumentTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(RunJobs());
        WaveDocumentTest::TearDown();
    }
};

TEST_F(WaveDocumentRestoration, ClickPopScanFindsTheLevelsOfTheClicksInItsRange)
{
    // Ten clicks inside the second of audio from 0.5 s; none elsewhere.
    std::vector<int64_t> clicks;
    for (int i = 0; i < 10; ++i)
        clicks.push_back(30000 + int64_t(i) * 4000);
    const Samples audio = NoiseToneAndClicks(clicks);

    struct Case {
        const char* what;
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
        const double floorBefore = Parameter(*remover, "FloorDb");
        const double thresholdBefore = Parameter(*remover, "ThresholdDb");

        document->ClickPopScan(remover, c.allLevels);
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
            EXPECT_EQ(Parameter(*remover, "FloorDb"), floorBefore);
        }
        const std::vector<int64_t> found = Detect(audio[0], c.scannedLeft, c.scannedLength, threshold);
        ASSERT_EQ(found.size(), clicks.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(double(found[i]), double(clicks[i]), 2.0);
        EXPECT_TRUE(Detect(audio[1], c.scannedLeft, c.scannedLength, threshold).empty());
        EXPECT_EQ(document->GetSelectionLength(), c.length) << "the selection stays";
    }
}

TEST_F(WaveDocumentRestoration, ClickPopScanNeedsAudioAChannelAndAnEffect)
{
    FilterPtr remover = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.ClickRemover");
    ASSERT_TRUE(remover);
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
    EXPECT_EQ(Parameter(*remover, "ThresholdDb"), 30.0);
}

// --- the band splitter

FilterPtr BandSplitter(double bands, const std::vector<double>& crossovers)
{
    FilterPtr effect = zvaudiofilterhost::utility::CreateAudioFilter(hvc::components::kFrequencyBandSplitterComponentID);
    EXPECT_TRUE(effect);
    if (!effect)
        return nullptr;
    EXPECT_TRUE(effect->SetParameter("BandCount", bands));
    for (size_t i = 0; i < crossovers.size(); ++i)
        EXPECT_TRUE(effect->SetParameter("Crossover" + std::to_string(i + 1), crossovers[i]));
    return effect;
}

/// Runs the operation to its end, which the document hears of as it hears of a band split's.
void FinishIntoBands(app::WaveDocument& document, const boost::intrusive_ptr<hbe::AsyncOperation>& operation,
                     bool cancel = false)
{
    boost::intrusive_ptr<app::WaveDocument> held(&document);
    operation->ConnectToProcessingFinishedSignal(
        [held](boost::intrusive_ptr<hbe::AsyncOperation> finished) {
            app::WaveDocumentTestAccess::CompleteBandSplit(*held, finished);
        },
        50);
    if (cancel) {
        HeldWorkers workers;
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal));
        operation->Cancel();
    } else {
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal));
    }
    ASSERT_TRUE(RunJobs());
}

/// The split of the whole document into the effect's bands.
boost::intrusive_ptr<hbe::FrequencyBandSplitterOperation> SplitOf(app::WaveDocument& document, const FilterPtr& effect)
{
    const auto sequence = document.GetWaveAsset()->GetAudioSourceSequence(false);
    app::WaveDocument::ChannelGroup group;
    document.GetChannelGroupForAllChannels(group);
    return new hbe::FrequencyBandSplitterOperation(effect, u"Applying Band Splitter...", u"Apply Band Splitter",
                                                   hbe::AudioSourceSequence::CreateByCopy(sequence, u"", false, false),
                                                   group, 0, sequence->GetDuration(), false);
}

/// The open documents named so, in the order they were added.
std::vector<WaveDocumentPtr> DocumentsNamed(const zvcore::UTF16String& name)
{
    std::vector<WaveDocumentPtr> found;
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (auto i = manager.DocumentBegin(); i != manager.DocumentEnd(); ++i) {
        WaveDocumentPtr document = wavedoctest::AsWave(*i);
        if (document && document->GetWaveAsset() && document->GetWaveAsset()->GetDisplayName(false) == name)
            found.push_back(document);
    }
    return found;
}

zvcore::UTF16String AudioTitleOf(const app::WaveDocument& document)
{
    zvcore::UTF16String title;
    const auto metadata = document.GetWaveAsset()->GetMetadata();
    if (metadata && metadata->GetXmpMetadata())
        metadata->GetXmpMetadata()->GetAudioTitle(title);
    return title;
}

TEST_F(WaveDocumentRestoration, EveryBandBecomesADocumentNamedAfterTheSourceAndTheBand)
{
    const int64_t frames = kRate / 2;
    const Samples audio = {Noise(frames, 0.5f, 30), Noise(frames, 0.25f, 31)};
    WaveDocumentPtr source = DocumentOf(audio, kRate, u"Voice");
    source->GetWaveAsset()->GetMetadata()->GetMarkerContainer()->AddMarkers(
        {new hbe::Marker(hbe::kMarkerType_Cue, u"Breath", 12000)});
    app::DocumentManager::Get().AddDocuments({source});

    FinishIntoBands(*source, SplitOf(*source, BandSplitter(2, {1000.0})));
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
    for (size_t c = 0; c < 2; ++c) {
        float worst = 0.0f;
        for (size_t i = 0; i < size_t(frames); ++i)
            worst = std::max(worst, std::abs(bands[0][c][i] + bands[1][c][i] - audio[c][i]));
        EXPECT_LT(worst, 1e-5f) << c;
    }
    EXPECT_EQ(ReadAll(*source->GetWaveAsset()->GetAudioSourceSequence(false)), audio) << "the source stays";

    // A second split is named apart.
    FinishIntoBands(*source, SplitOf(*source, BandSplitter(3, {300.0, 3000.0})));
    EXPECT_EQ(source->GetBandSplitterCount(), 2);
    EXPECT_EQ(DocumentsNamed(u"Voice Low_1").size(), 1u);
    EXPECT_EQ(DocumentsNamed(u"Voice Mid_1").size(), 1u);
    ASSERT_EQ(DocumentsNamed(u"Voice High_1").size(), 1u);
    EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), DocumentsNamed(u"Voice High_1")[0]);
    EXPECT_EQ(AudioTitleOf(*DocumentsNamed(u"Voice Mid_1")[0]), u"Voice Mid_1");
}

TEST_F(WaveDocumentRestoration, ASplitThatFailsOrIsCancelledMakesNoDocumentAndDoesNotCount)
{
    WaveDocumentPtr source = DocumentOf({Noise(kRate / 4, 0.5f, 32)}, kRate, u"Voice");
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({source});
    const size_t open = size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd()));

    FinishIntoBands(*source, SplitOf(*source, BandSplitter(3, {3000.0, 300.0}))); // crossovers fall
    FinishIntoBands(*source, SplitOf(*source, BandSplitter(2, {1000.0})), true);
    EXPECT_EQ(size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd())), open);
    EXPECT_EQ(source->GetBandSplitterCount(), 0);

    FinishIntoBands(*source, SplitOf(*source, BandSplitter(2, {1000.0})));
    EXPECT_EQ(DocumentsNamed(u"Voice Low").size(), 1u) << "the first split that succeeds has no number";
}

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
    FinishIntoBands(*source, new hbe::AudioFilterRenderOperation(
                                 amplify, u"Applying Amplify...", u"Apply Amplify",
                                 hbe::AudioSourceSequence::CreateByCopy(sequence, u"", false, false), group, 0, 4800));

    EXPECT_EQ(source->GetBandSplitterCount(), 1);
    std::vector<WaveDocumentPtr> named = DocumentsNamed(u"Voice");
    std::erase(named, source);
    ASSERT_EQ(named.size(), 1u);
    const Samples band = ReadAll(*named[0]->GetWaveAsset()->GetAudioSourceSequence(false));
    ASSERT_EQ(band.size(), 2u);
    ASSERT_EQ(band[1].size(), 4800u);
    EXPECT_NEAR(band[1][100], audio[1][100] * std::pow(10.0f, -6.0f / 20.0f), 1e-5);
}

} // namespace
