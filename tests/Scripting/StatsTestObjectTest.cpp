// "Statistic" and the root "Test" over WAV files the test writes: a new object's empty results,
// the analysis of the selection or the whole file (positions in the document, blocks of 4096 seen
// by a spy on the engines, failures that keep the previous results, twelve channels, the
// square-wave reference, the DC taken out), clipped samples and their positions, a position past
// 2^31 read whole, hostile window widths; the root's definition and the objects it keeps.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSPTestRunSupport.h"
#include "SessionTestSupport.h"
#include "Scripting/DSPTests/private/StatsAnalysis.h"
#include "hbe/scripting/SampleConverterTestObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace dsptestrun;

// Each test writes a WAV through Open, whose generator gives the sample for a frame index and a
// channel, then measures it either from JavaScript through Script, which hands back the console
// lines, or by calling the analysis directly. Expected figures follow from the generator, so
// changing an amplitude or an index there means working out the expected line again. Scripts reach
// the object as Test.stats, which outlives a run, so a later Script call can read what an earlier
// one measured. A range to measure is set on wave_ before the script runs. This generator makes a
// 1 kHz sine at 48 kHz, 48 samples a period, with peak 0.5 on channel 0 and 0.7 on channel 1.
float Sine(int64_t i, int c) { return float((0.5 + 0.2 * c) * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0)); }

/// The getters of a script's `s` joined, one line each.
const char* const kAllGetters = R"(
    var getters = ['getPeakAmplitude', 'getPossiblyClippedSamples', 'getMaximumSampleValue',
                   'getMinimumSampleValue', 'getTotalRMSAmplitude', 'getMaximumRMSAmplitude',
                   'getMinimumRMSAmplitude', 'getAverageRMSAmplitude', 'getDCOffset', 'getMeasuredBitDepth',
                   'getPeakAmplitudeIndices', 'getMaximumSampleValueIndices', 'getMinimumSampleValueIndices',
                   'getMinimumRMSAmplitudeIndices', 'getMaximumRMSAmplitudeIndices'];
    function lengths(s) {
        var out = [];
        for (var i = 0; i < getters.length; ++i) out.push(s[getters[i]]().length);
        return out.join(' ');
    }
)";

// Adds nothing to its base; it gives these tests a suite name of their own.
class StatsScripts : public DSPTestRun {};

TEST_F(StatsScripts, DefinitionListsTheTwentyMethods)
{
    const auto stats = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("Statistic");
    ASSERT_TRUE(stats);
    const auto definition = stats->GetDefinition();
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->GetDescription(), "CLASS DESCRIPTION HERE");
    EXPECT_EQ(definition->GetObjectFlags().Get(), zvscripting::kObjectFlag_Excluded);
    // The order counts: the loop below compares item i with name i, so a method defined elsewhere
    // in the list fails here even if its name is right.
    const char* const names[] = {"analyze",
                                 "getPeakAmplitude",
                                 "getPossiblyClippedSamples",
                                 "getMaximumSampleValue",
                                 "getMinimumSampleValue",
                                 "getTotalRMSAmplitude",
                                 "getMaximumRMSAmplitude",
                                 "getMinimumRMSAmplitude",
                                 "getAverageRMSAmplitude",
                                 "getDCOffset",
                                 "getMeasuredBitDepth",
                                 "getPeakAmplitudeIndices",
                                 "getMaximumSampleValueIndices",
                                 "getMinimumSampleValueIndices",
                                 "getPossiblyClippedSamplesIndices",
                                 "getMinimumRMSAmplitudeIndices",
                                 "getMaximumRMSAmplitudeIndices",
                                 "setRMSHasSquareWaveAsReference",
                                 "setRMSAccountForDC",
                                 "setRMSWindowWidth"};
    const auto& items = definition->GetItems();
    // Asserted, not expected, because the loop runs over the items and indexes names with the same
    // i; a longer item list would read past the array.
    ASSERT_EQ(items.size(), std::size(names));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(items[i]->GetName(), names[i]);
        EXPECT_EQ(items[i]->GetHelp(), "SHORT DESCRIPTION HERE");
        // The main-thread bit is masked out so that the rest of the word can be compared exactly.
        // The item at index 0, analyze, has a flag word of its own, and the other nineteen share
        // one.
        EXPECT_EQ(items[i]->GetFlags().Get() & ~zvscripting::kItemFlag_MainThread, i == 0 ? 0x204004u : 0x24004u);
    }
    EXPECT_TRUE(items[0]->GetFlags().HasAny(zvscripting::kItemFlag_MainThread));
}

TEST_F(StatsScripts, ANewObjectHasNoResults)
{
    // The helper covers the fifteen getters that take no argument. The clipped positions need a
    // channel, so they are asked for separately, which makes sixteen zeros. Before any analysis
    // that call returns an empty list for channel 0 instead of raising an error.
    EXPECT_EQ(Script(std::string(kAllGetters) + R"(
        var s = Test.stats;
        console.log(lengths(s), s.getPossiblyClippedSamplesIndices(0).length);
    )"),
              Lines{"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"});
}

TEST_F(StatsScripts, AStereoFileWithoutSelectionIsMeasuredWhole)
{
    // The halved sines peak at 0.25 and 0.35, so the single 0.9 sample is both the peak and the
    // maximum of its channel. It sits one frame later on channel 1, 7001 against 7000, which would
    // show up channels that were swapped or measured together.
    Open(2, 9600, [](int64_t i, int c) { return i == 7000 + c ? 0.9f : Sine(i, c) * 0.5f; });
    EXPECT_EQ(Script(std::string(kAllGetters) + R"(
        var s = Test.stats;
        console.log(s.analyze(), lengths(s));
        console.log(s.getPeakAmplitudeIndices().join(' '), s.getMaximumSampleValueIndices().join(' '));
        console.log(s.getMeasuredBitDepth().join(' '), s.getPossiblyClippedSamples().join(' '));
    )"),
              (Lines{"true 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2", "7000 7001 7000 7001", "16 16 0 0"}));
}

TEST_F(StatsScripts, PositionsCountFromTheDocumentsStart)
{
    // The rest of the file stays within 0.05, so the negative sample is at once the minimum and,
    // by magnitude, the peak.
    Open(1, 9600, [](int64_t i, int) { return i == 1000 ? -0.95f : Sine(i, 0) * 0.1f; });
    // The second argument is a length. The selection begins exactly on the marked sample, so a
    // position counted from the selection would read 0 where the document's own count reads 1000.
    wave_->SetTimeSelection(1000, 3000, app::kCTISync_IfInSync, true);
    EXPECT_EQ(Script(R"(
        var s = Test.stats;
        console.log(s.analyze(), s.getPeakAmplitudeIndices(), s.getMinimumSampleValueIndices());
    )"),
              Lines{"true 1000 1000"});
}

TEST_F(StatsScripts, TheRangeIsReadInBlocksOf4096)
{
    // 10000 frames make two full blocks and a remainder: 4096 + 4096 + 1808.
    Open(2, 10000);
    std::vector<std::vector<int>> blocks(2);
    // The spy gets the channel and the number of samples handed over, and files the count under
    // its channel. That checks the block sizes of both channels without depending on how their
    // calls interleave.
    const auto results = hsc::dom::dsptests::AnalyzeStatistics(
        {}, [&](int channel, int count) { blocks[size_t(channel)].push_back(count); });
    ASSERT_TRUE(results);
    EXPECT_EQ(blocks[0], (std::vector<int>{4096, 4096, 1808}));
    EXPECT_EQ(blocks[1], blocks[0]);
    // Taking the DC out reads it all again.
    blocks = {{}, {}};
    hsc::dom::dsptests::StatsOptions options;
    options.accountForDC = true;
    ASSERT_TRUE(hsc::dom::dsptests::AnalyzeStatistics(options, [&](int c, int n) { blocks[size_t(c)].push_back(n); }));
    // The 1808 in the middle shows that the first pass reaches the end of the range before the
    // second starts at its beginning: the two passes are not interleaved block by block.
    EXPECT_EQ(blocks[0], (std::vector<int>{4096, 4096, 1808, 4096, 4096, 1808}));
}

TEST_F(StatsScripts, AnAnalysisThatCannotRunKeepsThePreviousResults)
{
    Open(2, 4800);
    // Fills the results that the rest of the test expects to find unchanged. Two entries, one for
    // each channel, also tell them apart from anything the mono file further down could give.
    EXPECT_EQ(Script("console.log(Test.stats.analyze(), Test.stats.getPeakAmplitude().length);"), Lines{"true 2"});
    const std::string again = "var s = Test.stats; console.log(s.analyze(), s.getPeakAmplitude().length,"
                              " s.getPeakAmplitudeIndices().join(' '));";
    // Reads the stored results without analysing. The literal true stands where the other script
    // prints the answer of analyze, so both lines have the same layout.
    const Lines kept = Script("var s = Test.stats; console.log(true, s.getPeakAmplitude().length,"
                              " s.getPeakAmplitudeIndices().join(' '));");
    ASSERT_EQ(kept.size(), 1u);
    // Cutting off the leading word leaves the space and the figures, so "false" + previous is the
    // full line expected from a failed analysis.
    const std::string previous = kept[0].substr(std::string("true").size());
    // No document at all.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    // Two things are checked in one line: analyze answers false instead of raising an error, and
    // the peaks and their positions are still those of the stereo file.
    EXPECT_EQ(Script(again), Lines{"false" + previous});
    // A multitrack session.
    const sessiontest::SessionPtr session = sessiontest::NewSession(0, u"S.hvsx");
    app::DocumentManager::Get().AddDocuments({session});
    app::DocumentManager::Get().SetActiveDocument(session);
    EXPECT_EQ(Script(again), Lines{"false" + previous});
    // An empty file: its range starts at 0 too, and what was measured stays.
    Open(1, 0);
    EXPECT_EQ(Script(again), Lines{"false" + previous});
    // The session was added by this test and not by Open, so the test takes it out again itself,
    // after making sure that no document is active.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    app::DocumentManager::Get().RemoveDocument(session);
}

TEST_F(StatsScripts, TwelveChannelsHaveTwelveEntries)
{
    // Channel 11 is the last one and 12 is one past the end. Both give an empty list, the first
    // because nothing clipped and the second because there is no such channel.
    Open(12, 3000);
    EXPECT_EQ(Script(std::string(kAllGetters) + R"(
        var s = Test.stats;
        console.log(s.analyze(), lengths(s), s.getPossiblyClippedSamplesIndices(11).length,
                    s.getPossiblyClippedSamplesIndices(12).length);
    )"),
              Lines{"true 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 0 0"});
}

TEST_F(StatsScripts, TheSquareWaveReferenceReadsAFullScaleSine3dBLower)
{
    // The peak stays just under full scale and the length is a whole 1000 periods. The sine's RMS
    // is 0.9999 / sqrt(2), about 0.7070, or -3.01 dB against a square wave; measured against a
    // sine the same signal reads about -0.001 dB, which prints as -0.00.
    Open(1, 48000, [](int64_t i, int) { return float(0.9999 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0)); });
    // The figure is taken once under the default reference, then the option is switched and the
    // analysis run again before the second reading.
    const Lines lines = Script(R"(
        var s = Test.stats;
        s.analyze();
        var sine = s.getTotalRMSAmplitude()[0];
        s.setRMSHasSquareWaveAsReference(true);
        s.analyze();
        var square = s.getTotalRMSAmplitude()[0];
        console.log(sine.toFixed(2), square.toFixed(2), (sine - square).toFixed(2));
    )");
    EXPECT_EQ(lines, Lines{"-0.00 -3.01 3.01"});
}

TEST_F(StatsScripts, AccountingForDCMeasuresTheRMSWithoutIt)
{
    Open(1, 48000, [](int64_t i, int) { return Sine(i, 0); });
    // The same four RMS figures are read later from the shifted signal, with three decimals in
    // both scripts, so that the printed lines can be compared as text.
    const Lines plain = Script(R"(
        var s = Test.stats; s.analyze();
        console.log(s.getTotalRMSAmplitude()[0].toFixed(3), s.getMaximumRMSAmplitude()[0].toFixed(3),
                    s.getMinimumRMSAmplitude()[0].toFixed(3), s.getAverageRMSAmplitude()[0].toFixed(3));
    )");
    // The same sine 10 % of full scale up.
    Open(1, 48000, [](int64_t i, int) { return Sine(i, 0) + 0.1f; });
    // With the offset left in, the RMS is sqrt(0.125 + 0.01), about 0.367, or -5.7 dB against a
    // full-scale sine; without it the 0.5 sine reads -6.02 dB. The limit of -6.0 lies between the
    // two, so the last line proves that switching the option off puts the DC back into the figure.
    const Lines shifted = Script(R"(
        var s = Test.stats;
        s.setRMSAccountForDC(true);
        s.analyze();
        console.log(s.getTotalRMSAmplitude()[0].toFixed(3), s.getMaximumRMSAmplitude()[0].toFixed(3),
                    s.getMinimumRMSAmplitude()[0].toFixed(3), s.getAverageRMSAmplitude()[0].toFixed(3));
        console.log(s.getDCOffset()[0].toFixed(2));
        s.setRMSAccountForDC(false);
        s.analyze();
        console.log(s.getTotalRMSAmplitude()[0] > -6.0);
    )");
    ASSERT_EQ(plain.size(), 1u);
    // The offset itself is still reported, as 10.00 percent, although the RMS figures have it
    // taken out.
    EXPECT_EQ(shifted, (Lines{plain[0], "10.00", "true"}));
}

TEST_F(StatsScripts, ClippedSamplesArePlacedInTheDocument)
{
    // Two full-scale samples on channel 0, the rest at 0.1, so channel 1 has none to report.
    Open(2, 1000, [](int64_t i, int c) { return c == 0 && (i == 105 || i == 109) ? 1.0f : 0.1f; });
    wave_->SetTimeSelection(100, 500, app::kCTISync_IfInSync, true);
    // The selection starts at 100, so positions relative to it would read 5 and 9; the document's
    // are 105 and 109. Channels -1 and 2 do not exist in a stereo file and give empty lists, not
    // errors.
    EXPECT_EQ(Script(R"(
        var s = Test.stats;
        console.log(s.analyze(), s.getPossiblyClippedSamples().join(' '));
        console.log(s.getPossiblyClippedSamplesIndices(0).join(' '), s.getPossiblyClippedSamplesIndices(1).length,
                    s.getPossiblyClippedSamplesIndices(-1).length, s.getPossiblyClippedSamplesIndices(2).length);
    )"),
              (Lines{"true 2 0", "105 109 0 0 0"}));
}

TEST_F(StatsScripts, AMillionClippedSamplesKeepTheEnginesListOfPositions)
{
    // Samples alternate between -1 and +1, so all of them count as clipped, on both the negative
    // and the positive side.
    Open(1, 1000000, [](int64_t i, int) { return i % 2 ? 1.0f : -1.0f; });
    // The comma expression runs the analysis first and then yields the list. The count stays
    // complete at 1000000 while the list stops at the limit and holds the earliest positions, from
    // 0 to the limit less one.
    EXPECT_EQ(Script(R"(
        var s = Test.stats, at = (s.analyze(), s.getPossiblyClippedSamplesIndices(0));
        console.log(s.getPossiblyClippedSamples()[0], at.length, at[0], at[at.length - 1]);
    )"),
              Lines{"1000000 " + std::to_string(dsp::kMaxClippedPositions) + " 0 " +
                    std::to_string(dsp::kMaxClippedPositions - 1)});
}

TEST_F(StatsScripts, APositionPast2To31IsReadWhole)
{
    Open(1, 1000, [](int64_t i, int) { return i == 333 ? 0.9f : 0.0f; });
    // The same audio again far past 2^31 samples: silence up to it, which holds no memory.
    const int64_t far = (int64_t(1) << 31) + 123456;
    hbe::AudioSelection copy;
    ASSERT_TRUE(Sequence()->CopyAllBlocksInTimeRange(copy, 0, 1000));
    // All entries get the same start, so this fits a copy whose entries began together. The
    // duration asserted below confirms that the moved audio ends at far + 1000.
    for (auto& entry : copy)
        entry.second.SetStart(far);
    ASSERT_TRUE(Sequence()->AddAudio(copy, false));
    ASSERT_EQ(Sequence()->GetDuration(), far + 1000);
    // The selection takes in the copy alone. The original at the file's start has the same peak at
    // 333, and with both in range the answer would be ambiguous.
    wave_->SetTimeSelection(far, 1000, app::kCTISync_IfInSync, true);
    EXPECT_EQ(Script("var s = Test.stats; console.log(s.analyze(), s.getPeakAmplitudeIndices()[0]);"),
              Lines{"true " + std::to_string(far + 333)});
}

TEST_F(StatsScripts, HostileWindowWidthsAreTakenAndTheEngineKeepsItsOwn)
{
    // Loud for 10 ms, then quiet: windows of 1 ms see both, one window over all sees their mean.
    Open(1, 4800, [](int64_t i, int) { return i < 480 ? 0.8f : 0.01f; });
    // Gives one line of five fields: what the setter returned, what analyze returned, then the
    // maximum, minimum and total RMS. Comparing whole lines therefore also compares the two
    // answers.
    const auto figures = [&](const std::string& width) {
        return Script("var s = Test.stats; console.log(s.setRMSWindowWidth(" + width +
                      "), s.analyze(), s.getMaximumRMSAmplitude()[0].toFixed(2),"
                      " s.getMinimumRMSAmplitude()[0].toFixed(2), s.getTotalRMSAmplitude()[0].toFixed(2));");
    };
    // A 50 ms window at the start has 480 loud samples among 2400, an RMS of about 0.36, whereas a
    // 1 ms window inside the loud part reads 0.8.
    const Lines engine = figures("50");    // the engine's own width, over all of the range
    const Lines narrow = figures("1");
    EXPECT_EQ(figures("NaN"), engine);
    EXPECT_EQ(figures("-1"), engine);
    // Without this check the two equalities above would also hold if the width had no effect at
    // all.
    EXPECT_NE(narrow, engine);
    // Wider than any range: one window over all of it, every RMS figure the total.
    const Lines wide = figures("1e30");
    ASSERT_EQ(wide.size(), 1u);
    // The fields are separated by single spaces, so stream extraction takes them apart in the
    // order they were printed.
    std::istringstream in(wide[0]);
    std::string took, ran, most, least, total;
    in >> took >> ran >> most >> least >> total;
    EXPECT_EQ(took + ran, "truetrue");
    EXPECT_EQ(most, total);
    EXPECT_EQ(least, total);
}

TEST_F(StatsScripts, TheRootNamesTheSixTestObjects)
{
    const auto root = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("Test");
    ASSERT_TRUE(root);
    const auto definition = root->GetDefinition();
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->GetDescription(), "CLASS DESCRIPTION HERE");
    EXPECT_EQ(definition->GetObjectFlags().Get(), zvscripting::kObjectFlag_Excluded);
    struct Row {
        const char* name;
        std::string className;
    };
    // The rows are in the order in which the definition lists its items, since the loop compares
    // by index.
    const Row rows[] = {{"dither", "Dither"},
                        {"resample", "Resample"},
                        {"hvComp", "CompTest"},
                        {"stats", "Statistic"},
                        {"sampleConverter", hsc::dom::SampleConverterTestObject::GetClassname()},
                        {"specedit", "SpecEdit"}};
    const auto& items = definition->GetItems();
    // Properties only: no methods, constants or event types.
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(items[i]->GetName(), rows[i].name);
        EXPECT_EQ(items[i]->GetClassName(), rows[i].className);
        EXPECT_EQ(items[i]->GetFlags().Get(), 0x4011u);
        EXPECT_EQ(items[i]->GetHelp(), "SHORT DESCRIPTION HERE");
        // Remarks are absent as a null pointer, unlike the help, which has a text.
        EXPECT_EQ(items[i]->GetRemarks(), nullptr);
    }
}

TEST_F(StatsScripts, TheRootKeepsItsTestObjects)
{
    // Strict equality shows that reading a property twice gives the same object and not a new
    // wrapper. The setters then work on objects fetched anew by each expression, so the values
    // read back also depend on the root keeping them.
    EXPECT_EQ(Script(R"(
        console.log(Test.stats === Test.stats, Test.dither === Test.dither, Test.sampleConverter,
                    Test.dither.shaping);
        Test.dither.setBitDepth(12);
        Test.resample.setSampleRate(22050);
        console.log(Test.dither.getBitDepth(), Test.resample.getSampleRate(), Test.hvComp.getLatency(),
                    Test.specedit === Test.specedit, Test.specedit !== null);
    )"),
              (Lines{"true true null null", "12 22050 0 true true"}));
    // The global root lives on from one run to the next, and its objects with it.
    EXPECT_EQ(Script("console.log(Test.dither.getBitDepth(), Test.resample.getSampleRate());"), Lines{"12 22050"});
    // A second root holds objects of its own.
    const auto other = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("Test");
    ASSERT_TRUE(other);
    const documentscripts::Value dither = documentscripts::Call(other, "dither");
    ASSERT_EQ(dither.GetKind(), documentscripts::Value::Kind::Object);
    // The value carries a general object, while Call needs a script object. The cast gives null
    // for another type, which the assertion below catches.
    const zvscripting::ScriptObjectPtr object(dynamic_cast<zvscripting::ScriptObject*>(dither.GetObject().get()));
    ASSERT_TRUE(object);
    // The global root's dither was set to 12 above, so reading 8 here shows that the second root
    // does not share it.
    EXPECT_EQ(documentscripts::Call(object, "getBitDepth").GetNumber(), 8.0);
    EXPECT_EQ(documentscripts::Call(other, "dither").GetObject(), dither.GetObject());
}

} // namespace
