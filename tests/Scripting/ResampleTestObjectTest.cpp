// "Resample" over WAV files the test writes: its definition and fields, whole-file runs that give
// the document its new rate (a click where the ratio puts it, the length the ratio gives, a target
// above what a sequence takes resampled to that), runs over a selection that keep the rate, the
// filters (a spy that counts what they are handed: before the resampler going down, after it going
// up, built and unused at equal rates) with the audio still in its place, the latency, and runs
// that refuse and leave the document as it was.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSPTestRunSupport.h"
#include "FileSizeLimit.h"
#include "Scripting/DSPTests/private/ResampleRun.h"
#include "zvaudiodsp/Resample.h"
#include "zvaudiodsp/Resampler.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace dsptestrun;
using hsc::dom::dsptests::ChannelFilter;
using hsc::dom::dsptests::ResampleSettings;

/// What the filters of one run were handed.
struct FilterCalls {
    // Goes up before the build is tried, so a maker that returns null is counted as well.
    int made = 0;
    // Holds the value of the latest call only; with several channels the earlier values are
    // overwritten.
    double cutoff = 0.0;
    // One entry for each Process call, in call order and across all the filters of the run, so an
    // empty list means that nothing was filtered.
    std::vector<int> counts;
};

/// The run's own filter, counting what it filters.
class CountingFilter : public ChannelFilter {
public:
    // Takes ownership of the real filter but only refers to the tally, so the FilterCalls must
    // outlive the run. The tests declare it as a local before they call RunWith.
    CountingFilter(std::unique_ptr<ChannelFilter> filter, FilterCalls& calls) : filter_(std::move(filter)), calls_(calls) {}
    int Process(float* samples, int count) override
    {
        // Noted before the inner filter works, so the entry is the number of samples handed in,
        // whatever the filter returns.
        calls_.counts.push_back(count);
        return filter_->Process(samples, count);
    }
    // Forwarded unchanged, so the run makes up for the same delay as it would with the bare filter
    // and the click positions stay comparable.
    int GetLatency() const override { return filter_->GetLatency(); }

private:
    std::unique_ptr<ChannelFilter> filter_;
    FilterCalls& calls_;
};

// Builds the maker that a run calls for its filters. Each filter is the real FFT low-pass inside a
// counting wrapper, so the audio is what the real filter gives while the tally fills up.
hsc::dom::dsptests::FilterMaker Counting(FilterCalls& calls)
{
    // The tally is captured by reference, so the returned maker must not be used after it has
    // gone.
    return [&calls](int size, double cutoff, double noiseFloor) -> std::unique_ptr<ChannelFilter> {
        ++calls.made;
        calls.cutoff = cutoff;
        auto filter = hsc::dom::dsptests::MakeFFTLowPass(size, cutoff, noiseFloor);
        // A failed build is passed on as null and not wrapped, so the run sees the failure as it
        // would without the counting.
        return filter ? std::make_unique<CountingFilter>(std::move(filter), calls) : nullptr;
    };
}

// One sample of 0.9 at frame 3000 in silence. The channel number is ignored, so all channels carry
// the same click, and the files that use it must be longer than 3000 frames.
float Click(int64_t i, int) { return i == 3000 ? 0.9f : 0.0f; }

// Finds the index of the sample furthest from zero, of either sign. After resampling, the click is
// a peak with ripples around it, and its top marks where the click went. Of equal peaks the first
// wins, and an empty channel gives 0.
size_t Loudest(const std::vector<float>& x)
{
    return size_t(std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                  x.begin());
}

class ResampleScripts : public DSPTestRun {
protected:
    // Asks the sequence anew at each call, so a value read after a run is the one the run left
    // behind.
    int Rate() const { return Sequence()->GetSampleRate(); }
    int64_t Length() const { return Sequence()->GetDuration(); }
    // Starts the run directly from a settings struct and not through a script, because only this
    // way can the counting maker be passed in.
    bool RunWith(const ResampleSettings& settings, FilterCalls& calls)
    {
        return hsc::dom::dsptests::RunResample(settings, Counting(calls));
    }
};

TEST_F(ResampleScripts, DefinitionListsTheFourteenMethods)
{
    const auto resample = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("Resample");
    ASSERT_TRUE(resample);
    const auto definition = resample->GetDefinition();
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->GetDescription(), "An object that represents properties and options for resampling audio.");
    EXPECT_EQ(definition->GetObjectFlags().Get(), zvscripting::kObjectFlag_Excluded);
    // Listed in the order of the definition's items, since the loop compares by index; moving a
    // method in the definition breaks the test even if the names are the same.
    const char* const names[] = {"run",
                                 "setSampleRate",
                                 "getSampleRate",
                                 "setFilterOrder",
                                 "getFilterOrder",
                                 "enablePrePostFilter",
                                 "prePostFilterEnabled",
                                 "setNoiseFloor",
                                 "getNoiseFloor",
                                 "setNyquistShift",
                                 "getNyquistShift",
                                 "setPrePostFilterFFTSize",
                                 "getPrePostFilterFFTSize",
                                 "getLatency"};
    const auto& items = definition->GetItems();
    // Has to stop the test on a mismatch: the loop runs over the items and would read past the end
    // of the names if there were more than fourteen.
    ASSERT_EQ(items.size(), 14u);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(items[i]->GetName(), names[i]);
        // The main-thread bit is masked out, so an item passes with or without it. The remaining
        // flags must match exactly, and only the first item, run, has a different set.
        EXPECT_EQ(items[i]->GetFlags().Get() & ~zvscripting::kItemFlag_MainThread, i == 0 ? 0x204004u : 0x24004u);
    }
    EXPECT_EQ(items[0]->GetHelp(), "Runs the resample operation. Returns true on success.");
    EXPECT_EQ(items[1]->GetHelp(), "Set the new sample rate measured in Hertz. Minimum is 1 Hz, Maximum is 10000 Hz.");
    EXPECT_EQ(items[2]->GetHelp(), "Get the audio sample rate, measured in Hertz.");
    EXPECT_EQ(items[13]->GetHelp(), "SHORT DESCRIPTION HERE");
}

TEST_F(ResampleScripts, SettersStoreWhatTheyAreGiven)
{
    // The first line printed gives the defaults. In the others a setter comes before its getter in
    // the argument list, and arguments are evaluated from left to right, so each getter shows what
    // was just stored. Values such as 0, -5 and 2147483647 are accepted with true and read back
    // unchanged: the setters do not check ranges, and it is the run that refuses.
    EXPECT_EQ(Script(R"(
        var r = Resample;
        console.log(r.getSampleRate(), r.getFilterOrder(), r.getNoiseFloor().toFixed(1), r.getNyquistShift(),
                    r.getPrePostFilterFFTSize(), r.prePostFilterEnabled());
        console.log(r.setSampleRate(0), r.getSampleRate(), r.setSampleRate(20000), r.getSampleRate());
        console.log(r.setFilterOrder(-5), r.getFilterOrder(), r.setPrePostFilterFFTSize(2147483647),
                    r.getPrePostFilterFFTSize(), r.enablePrePostFilter(true), r.prePostFilterEnabled());
        console.log(r.setNoiseFloor(96.5), r.getNoiseFloor(), r.setNyquistShift(0.25), r.getNyquistShift());
    )"),
              (Lines{"44100 192 120.0 0.5 2048 false", "true 0 true 20000", "true -5 true 2147483647 true true",
                     "true 96.5 true 0.25"}));
}

TEST_F(ResampleScripts, AWholeFileRunGivesTheDocumentTheNewRate)
{
    Open(2, 48000, Click);
    // No rate is set, so the run uses the default target of 44100 Hz.
    EXPECT_EQ(Script("console.log(Resample.run(), app.activeDocument !== null);"), Lines{"true true"});
    EXPECT_EQ(Rate(), 44100);
    // 44100 / 48000 is 147 / 160, so 48000 samples become exactly 44100. In the loop below the
    // click should be at 3000 * 147 / 160 = 2756.25, which is no whole sample; hence the tolerance
    // of 1.
    EXPECT_EQ(Length(), 48000 * 147 / 160);
    const auto after = Channels();
    for (const auto& channel : after)
        EXPECT_NEAR(double(Loudest(channel)), 3000.0 * 147.0 / 160.0, 1.0);
    // The result goes into the document that was open: the same object is still the active one,
    // and it is now marked as changed.
    EXPECT_EQ(app::DocumentManager::Get().GetActiveDocument(), wave_);
    EXPECT_TRUE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(ResampleScripts, ASelectionOfEverythingIsTheWholeFile)
{
    Open(1, 9600, Click);
    // The arguments are a start and a length. This selection covers all 9600 samples, so the run
    // must change the document's rate; treated as a part of the file, it would leave the rate at
    // 48000.
    wave_->SetTimeSelection(0, 9600, app::kCTISync_IfInSync, true);
    EXPECT_EQ(Script("Resample.setSampleRate(96000); console.log(Resample.run());"), Lines{"true"});
    EXPECT_EQ(Rate(), 96000);
    // Doubling the rate doubles positions too: 9600 samples become 19200, and the click moves from
    // 3000 to 6000.
    EXPECT_EQ(Length(), 19200);
    EXPECT_NEAR(double(Loudest(Channels()[0])), 6000.0, 1.0);
}

TEST_F(ResampleScripts, ATargetAboveWhatASequenceTakesIsResampledToThat)
{
    // The file has only 480 samples, so the shared click at 3000 would lie outside it; this one
    // sits in the middle.
    Open(1, 480, [](int64_t i, int) { return i == 240 ? 0.9f : 0.0f; });
    // The setter takes 20 MHz as it is; the limit of 10 MHz is applied by the run.
    EXPECT_EQ(Script("Resample.setSampleRate(20000000); console.log(Resample.run());"), Lines{"true"});
    EXPECT_EQ(Rate(), 10000000);
    // Made for the rate it is labelled with: 480 samples at 48 kHz are 100000 at 10 MHz.
    EXPECT_EQ(Length(), 100000);
    // 240 * 10000000 / 48000 = 50000. One input sample spans about 208 output samples here, so a
    // tolerance of 2 is still far less than one sample of the source.
    EXPECT_NEAR(double(Loudest(Channels()[0])), 50000.0, 2.0);
}

TEST_F(ResampleScripts, ASelectionElsewhereIsReplacedAndTheRateKept)
{
    Open(2, 20000);
    // Start 4000 and length 8000, so samples 4000 to 11999 are replaced and the tail begins at
    // 12000.
    wave_->SetTimeSelection(4000, 8000, app::kCTISync_IfInSync, true);
    EXPECT_EQ(Script("Resample.setSampleRate(24000); console.log(Resample.run());"), Lines{"true"});
    EXPECT_EQ(Rate(), 48000);
    // At half the rate the 8000 selected samples become 4000, which leaves 16000 in all. The
    // document's rate stays, so the replaced part now plays in half the time.
    EXPECT_NEAR(double(Length()), 20000.0 - 8000.0 + 4000.0, 1.0);
    const auto after = Channels();
    // About -4000: what was at 12000 is now found at 8000. It is taken from the real length, so a
    // result one sample longer or shorter does not upset the exact comparison of the tail.
    const int64_t shift = Length() - 20000;
    for (int c = 0; c < 2; ++c) {
        // Compared for equality and not within a tolerance: samples outside the selection must
        // come through bit for bit, with no filtering near the edges.
        for (size_t i = 0; i < 4000; ++i)
            ASSERT_EQ(after[size_t(c)][i], before_[size_t(c)][i]) << c << " " << i;
        for (size_t i = 12000; i < 20000; ++i)
            ASSERT_EQ(after[size_t(c)][size_t(int64_t(i) + shift)], before_[size_t(c)][i]) << c << " " << i;
    }
}

TEST_F(ResampleScripts, EqualRatesBuildTheFiltersUseThemNotAndKeepTheAudio)
{
    Open(2, 12000);
    ResampleSettings settings;
    settings.targetRate = 48000;
    settings.filterEnabled = true;
    FilterCalls calls;
    EXPECT_TRUE(RunWith(settings, calls));
    // One filter for each of the two channels.
    EXPECT_EQ(calls.made, 2);
    // Half of the lower rate over the higher one, which at equal rates is 0.5 * 48000 / 48000.
    EXPECT_EQ(calls.cutoff, 0.5);
    EXPECT_TRUE(calls.counts.empty());
    // Their latency is in the skip, and the audio where it was.
    EXPECT_EQ(Channels(), before_);
}

TEST_F(ResampleScripts, TheFiltersRunBeforeTheResamplerGoingDownAndAfterItGoingUp)
{
    struct Row {
        int from, to;
        bool before;
    };
    // Two ratios in each direction, one a plain factor of two and one not. The flag says whether
    // the filter works on the input, which is the case when the source rate is the higher one.
    for (const Row r : {Row{48000, 24000, true}, Row{48000, 44100, true}, Row{24000, 48000, false},
                        Row{44100, 96000, false}}) {
        SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
        Open(1, 20000, Click, r.from);
        ResampleSettings settings;
        settings.targetRate = r.to;
        settings.filterEnabled = true;
        FilterCalls calls;
        ASSERT_TRUE(RunWith(settings, calls));
        EXPECT_EQ(calls.made, 1);
        // The filter works at the higher of the two rates, so its cutoff is half the lower rate as
        // a fraction of the higher: 0.25 between 24000 and 48000, 0.459375 from 48000 to 44100.
        EXPECT_DOUBLE_EQ(calls.cutoff, 0.5 * double(std::min(r.from, r.to)) / double(std::max(r.from, r.to)));
        // Guards the next statement, which dereferences the largest element and must not do so on
        // an empty list.
        ASSERT_FALSE(calls.counts.empty());
        // The input comes in blocks of 4096; the output of a block going up is longer.
        const int largest = *std::max_element(calls.counts.begin(), calls.counts.end());
        // 20000 samples fill four blocks of 4096 and leave 3616, so going down the largest count
        // is exactly one full block. Going up from 24000 to 48000, a block yields about twice as
        // many, so a larger count shows that the filter was handed resampled audio.
        if (r.before)
            EXPECT_EQ(largest, hsc::dom::dsptests::kResampleBlock);
        else
            EXPECT_GT(largest, hsc::dom::dsptests::kResampleBlock);
        // The filter's delay taken up either way: the click stays in its place.
        EXPECT_EQ(Rate(), r.to);
        EXPECT_EQ(Length(), dsp::GetResampledLength(20000, r.from, r.to));
        // Both directions are held to the same tolerance: from 48000 to 24000 the click goes to
        // 1500, from 24000 to 48000 to 6000.
        EXPECT_NEAR(double(Loudest(Channels()[0])), 3000.0 * r.to / r.from, 1.0);
    }
}

TEST_F(ResampleScripts, TheLatencyIsTheResamplersAndTheFilters)
{
    Open(1, 1000);
    // A resampler set up by hand with the file's rate and the script object's defaults, 44100 Hz
    // and order 192, gives the figure that the script must report with the filter off.
    dsp::Resample resampler;
    resampler.SetSampleRates(48000, 44100);
    resampler.SetFilterOrder(192);
    const int latency = resampler.GetLatency();
    // Zero is also the answer for settings that cannot run, so the comparison would prove little
    // if the expected latency were 0.
    ASSERT_GT(latency, 0);
    // With the filter on, half the FFT size is added: 1024 for the default of 2048, then 2048 for
    // 4096.
    EXPECT_EQ(Script(R"(
        var r = Resample, out = [r.getLatency()];
        r.enablePrePostFilter(true);
        out.push(r.getLatency());
        r.setPrePostFilterFFTSize(4096);
        out.push(r.getLatency());
        console.log(out.join(' '));
    )"),
              Lines{std::to_string(latency) + " " + std::to_string(latency + 1024) + " " +
                    std::to_string(latency + 2048)});
}

TEST_F(ResampleScripts, HostileSettingsRefuseTheRunAndChangeNothing)
{
    Open(2, 6000);
    struct Row {
        const char* setting;
        const char* latency; // what getLatency answers then
    };
    // A bad FFT size or noise floor leaves getLatency with a positive answer, shown as "pass", and
    // only the run refuses. A bad order or rate makes the latency 0 as well. The noise floor row
    // leaves the filter off, so NaN is refused even when no filter is asked for.
    for (const Row r : {Row{"r.enablePrePostFilter(true); r.setPrePostFilterFFTSize(2147483647);", "pass"},
                        Row{"r.enablePrePostFilter(true); r.setPrePostFilterFFTSize(3000);", "pass"},
                        Row{"r.setFilterOrder(-5);", "0"}, Row{"r.setFilterOrder(2147483647);", "0"},
                        Row{"r.setSampleRate(-1);", "0"}, Row{"r.setSampleRate(1);", "0"},
                        Row{"r.setSampleRate(0);", "0"}, Row{"r.setNoiseFloor(NaN);", "pass"}}) {
        SCOPED_TRACE(r.setting);
        // Working values are set first, so a row differs from a run that would succeed by its own
        // setting alone and nothing is carried over from the row before.
        EXPECT_EQ(Script(std::string("var r = Resample; r.setSampleRate(44100); r.setFilterOrder(192);"
                                     "r.setNoiseFloor(120); r.enablePrePostFilter(false);"
                                     "r.setPrePostFilterFFTSize(2048);") +
                         r.setting +
                         "var l = r.getLatency(); console.log(r.run(), l > 0 ? 'pass' : String(l));"),
                  Lines{std::string("false ") + r.latency});
        EXPECT_EQ(Channels(), before_);
        EXPECT_EQ(Rate(), 48000);
        // A refused run must not mark the document as changed either, besides leaving samples and
        // rate alone.
        EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
    }
}

TEST_F(ResampleScripts, NineChannelsAreRefused)
{
    Open(9, 2000);
    // The defaults are in force, and they run with two channels, so the channel count alone causes
    // the refusal; the latency is 0 too.
    EXPECT_EQ(Script("console.log(Resample.run(), Resample.getLatency());"), Lines{"false 0"});
    EXPECT_EQ(Channels(), before_);
}

TEST_F(ResampleScripts, OutputNoLongerThanTheLatencyIsRefused)
{
    Open(1, 4800);
    // One sample at 48 kHz is less than one at 200 Hz.
    wave_->SetTimeSelection(1000, 1, app::kCTISync_IfInSync, true);
    // The selected sample would give 200 / 48000 = 1/240 of a sample, so there is no output to put
    // in its place.
    EXPECT_EQ(Script("Resample.setSampleRate(200); console.log(Resample.run());"), Lines{"false"});
    EXPECT_EQ(Channels(), before_);
    EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(ResampleScripts, AFailedWriteEndsTheRunWithTheDocumentUnchanged)
{
    Open(2, 48000);
    Lines lines;
    {
        // The result file cannot grow past 64 KiB.
        const hbetest::FileSizeLimit limit(64 * 1024);
        lines = Script("console.log(Resample.run());");
    }
    // Checked after the block has closed and the limit object is gone, so the limit does not apply
    // while the document is read back.
    EXPECT_EQ(lines, Lines{"false"});
    EXPECT_EQ(Channels(), before_);
    EXPECT_EQ(Rate(), 48000);
    EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(ResampleScripts, WithoutAWaveformDocumentThereIsNoRun)
{
    Open(1, 1000);
    // The file stays open but is no longer active. Both the run and the latency go by the active
    // document, so both give their refusing answer.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    EXPECT_EQ(Script("console.log(Resample.run(), Resample.getLatency());"), Lines{"false 0"});
}

} // namespace
