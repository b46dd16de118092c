// The remix state a clip keeps on its property list: settings, analysis data and results read
// back as stored, and what a damaged list reads as.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"

namespace {

using hbe::ClipMusicRetargetParameters;
using Rational = ClipMusicRetargetParameters::Rational;
using Results = hvc::components::MusicRetargetResults;

// An empty list has no settings, yet the getter still returns a usable object equal to a default
// one; Has is what tells the two apart.
TEST(ClipMusicRetargetParameters, SettingsReadBackAsStoredAndDefaultsWhenNoneAre)
{
    const auto list = hbe::PropertyList::Create();
    EXPECT_FALSE(ClipMusicRetargetParameters::HasClipMusicRetargetParameters(*list));
    EXPECT_EQ(ClipMusicRetargetParameters::GetClipMusicRetargetParameters(*list), ClipMusicRetargetParameters());

    ClipMusicRetargetParameters settings;
    // The values go through the list and back, so a field that is not stored shows up in the
    // comparison as a whole.
    settings.startAtBeginning = false;
    settings.stretchExact = true;
    settings.minimumLoopBeats = 12;
    settings.timbreWeight = 0.25f;
    settings.parameter12Value = 3.5f;
    settings.splitIntoSegments = true;
    settings.musicRetargetingEnabled = true;
    // Rationals are kept in lowest terms with the sign in the numerator: 96000/48000 reads back as
    // 2/1 and -3/6 as -1/2.
    settings.sourceClipRangeStart = Rational(96000, 48000);
    settings.sourceClipDuration = Rational(-3, 6);
    settings.targetDuration = Rational(30);
    ClipMusicRetargetParameters::SetClipMusicRetargetParameters(settings, *list);
    EXPECT_TRUE(ClipMusicRetargetParameters::HasClipMusicRetargetParameters(*list));
    const ClipMusicRetargetParameters read = ClipMusicRetargetParameters::GetClipMusicRetargetParameters(*list);
    EXPECT_EQ(read, settings);
    EXPECT_EQ(read.sourceClipRangeStart.numerator(), 2);
    EXPECT_EQ(read.sourceClipRangeStart.denominator(), 1);
    EXPECT_EQ(read.sourceClipDuration.numerator(), -1);
    EXPECT_EQ(read.sourceClipDuration.denominator(), 2);
}

// Stores sound settings first and then overwrites single entries by path, so that only the damaged
// entries can explain what changes.
TEST(ClipMusicRetargetParameters, ADamagedListReadsAsDefaultsAndANaNStaysNaN)
{
    const auto list = hbe::PropertyList::Create();
    ClipMusicRetargetParameters settings;
    settings.targetDuration = Rational(20);
    settings.sourceClipDuration = Rational(10);
    // A NaN is unequal to itself, so these settings cannot be compared as a whole; the fields are
    // checked one by one.
    settings.chromaWeight = std::numeric_limits<float>::quiet_NaN();
    ClipMusicRetargetParameters::SetClipMusicRetargetParameters(settings, *list);
    // As a session file could carry them: denominators of 0.
    for (const char* path : {"TargetDuration/Denominator", "SourceClipDuration/Denominator"})
        ASSERT_TRUE(list->SetNestedProperty(hbe::kMusicRetargetParametersProperty, path, 0LL));
    const ClipMusicRetargetParameters read = ClipMusicRetargetParameters::GetClipMusicRetargetParameters(*list);
    // Each damaged duration falls back to its default on its own, while the weight stored next to
    // them is still read.
    EXPECT_EQ(read.targetDuration, ClipMusicRetargetParameters().targetDuration);
    EXPECT_EQ(read.sourceClipDuration, ClipMusicRetargetParameters().sourceClipDuration);
    EXPECT_TRUE(std::isnan(read.chromaWeight));

    // Results with a zero denominator in any segment are not there at all.
    ClipMusicRetargetParameters::SetMusicRetargetResults(
        *list, std::make_shared<Results>(std::vector<Results::Segment>{{Rational(0), Rational(2), Rational(1, 5)},
                                                                         {Rational(10), Rational(3), Rational(1, 5)}}));
    // Shows that the results were readable before the damage, so the checks after it cannot pass
    // for want of results.
    ASSERT_TRUE(ClipMusicRetargetParameters::HasMusicRetargetResults(*list));
    // Index 1 is the second segment. The first one stays sound, and still nothing is returned:
    // results are read whole or not at all.
    ASSERT_TRUE(list->SetNestedProperty(hbe::kMusicRetargetParametersProperty, "Results/1/Crossfade/Denominator", 0LL));
    EXPECT_FALSE(ClipMusicRetargetParameters::HasMusicRetargetResults(*list));
    EXPECT_FALSE(ClipMusicRetargetParameters::GetMusicRetargetResults(*list));
    // A count far beyond the segments stored does not read past them.
    ASSERT_TRUE(list->SetNestedProperty(hbe::kMusicRetargetParametersProperty, "Results/Count", 4000000000u));
    // 4000000000 fits an unsigned 32-bit integer but not a signed one, and two segments are
    // stored. The getter has to answer with null.
    EXPECT_FALSE(ClipMusicRetargetParameters::GetMusicRetargetResults(*list));
    ClipMusicRetargetParameters::RemoveMusicRetargetResults(*list);
    // Reads the list directly, because a getter that returns null would not show whether the
    // entries were erased.
    unsigned int count = 0;
    EXPECT_FALSE(list->GetNestedProperty(hbe::kMusicRetargetParametersProperty, "Results/Count", count));
}

// Analysis data has three states: absent, stored but invalid, and valid. The test walks through
// them before it turns to the beats and the results.
TEST(ClipMusicRetargetParameters, AnalysisDataAndResultsAreKeptAndRemoved)
{
    const auto list = hbe::PropertyList::Create();
    EXPECT_FALSE(ClipMusicRetargetParameters::GetClipMusicRetargetData(*list));
    EXPECT_FALSE(ClipMusicRetargetParameters::HasValidClipMusicRetargetData(*list));
    // Absent data counts neither as valid nor as invalid, so the two queries are not opposites.
    EXPECT_FALSE(ClipMusicRetargetParameters::IsClipMusicRetargetDataInvalid(*list));
    // Data made with false is kept and can be told from no data. The next Set replaces it without
    // a Remove in between.
    ClipMusicRetargetParameters::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(false), *list);
    EXPECT_TRUE(ClipMusicRetargetParameters::IsClipMusicRetargetDataInvalid(*list));
    EXPECT_FALSE(ClipMusicRetargetParameters::HasValidClipMusicRetargetData(*list));
    ClipMusicRetargetParameters::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(true), *list);
    EXPECT_TRUE(ClipMusicRetargetParameters::HasValidClipMusicRetargetData(*list));
    ClipMusicRetargetParameters::RemoveClipMusicRetargetData(*list);
    EXPECT_FALSE(ClipMusicRetargetParameters::GetClipMusicRetargetData(*list));

    // The beats go with the analysis; damaged ones are no analysis (the clip is analysed again).
    boost::intrusive_ptr<hvc::components::MusicRetargetData> beats(new hvc::components::MusicRetargetData(true));
    // At 44100 samples a second, 22050 is half a second, the distance of beats at 120 a minute.
    // One chroma value is set so that more than positions has to survive.
    std::vector<hvc::components::MusicRetargetData::Beat> grid(2);
    grid[0].position = 0;
    grid[1].position = 22050;
    grid[1].chroma[3] = 1.0f;
    beats->SetAnalysis(44100, 44100, 120.0, grid);
    ClipMusicRetargetParameters::SetClipMusicRetargetData(beats, *list);
    const auto kept = ClipMusicRetargetParameters::GetClipMusicRetargetData(*list);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->IsValid());
    // The object read back need not be the one stored, so the serialized forms are compared
    // instead of the pointers.
    EXPECT_EQ(kept->Serialize(), beats->Serialize());
    // Only the beats entry is overwritten. The getter returns null rather than an analysis without
    // its beats.
    ASSERT_TRUE(list->SetNestedProperty(hbe::kMusicRetargetParametersProperty, "AnalysisData/Beats", std::string("4d52")));
    EXPECT_FALSE(ClipMusicRetargetParameters::GetClipMusicRetargetData(*list));
    // Removing has to work on damaged data too.
    ClipMusicRetargetParameters::RemoveClipMusicRetargetData(*list);
    EXPECT_FALSE(ClipMusicRetargetParameters::GetClipMusicRetargetData(*list));

    // 1/3 has no exact binary fraction, so the comparison below holds only if numerator and
    // denominator are stored as integers.
    const auto results = std::make_shared<Results>(std::vector<Results::Segment>{
        {Rational(1, 3), Rational(2), Rational(1, 10)}, {Rational(10), Rational(7, 2), Rational(1, 10)}});
    ClipMusicRetargetParameters::SetMusicRetargetResults(*list, results);
    const auto read = ClipMusicRetargetParameters::GetMusicRetargetResults(*list);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, *results);
    // Fewer segments replace more: nothing of the old ones is left to read.
    ClipMusicRetargetParameters::SetMusicRetargetResults(
        *list, std::make_shared<Results>(std::vector<Results::Segment>{{Rational(5), Rational(1), Rational(0)}}));
    ASSERT_TRUE(ClipMusicRetargetParameters::GetMusicRetargetResults(*list));
    EXPECT_EQ(ClipMusicRetargetParameters::GetMusicRetargetResults(*list)->GetSegments().size(), 1u);
    long long numerator = 0;
    // Index 1 belonged to the longer results. It is read by its path because the getter stops at
    // the new count of 1 and would hide leftovers.
    EXPECT_FALSE(list->GetNestedProperty(hbe::kMusicRetargetParametersProperty, "Results/1/Duration/Numerator", numerator));
    // Setting null removes the results.
    ClipMusicRetargetParameters::SetMusicRetargetResults(*list, nullptr);
    EXPECT_FALSE(ClipMusicRetargetParameters::HasMusicRetargetResults(*list));
}

} // namespace
