// The remix records and filter: where a source time plays in a remix, the filter's parameters
// and that it renders nothing yet.

#include <gtest/gtest.h>

#include "hvc/components/ComponentIDs.h"
#include "hvc/components/MusicRetarget.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

using hvc::components::MusicRetargetResults;
using Rational = MusicRetargetResults::Rational;

TEST(MusicRetargetResults, ASourceTimePlaysWhereverASegmentHoldsIt)
{
    // [0, 2) of the source, then [1, 4), then [10, 11): 1.5 s plays twice, 5 s never.
    const MusicRetargetResults results({{Rational(0), Rational(2), Rational(1, 10)},
                                        {Rational(1), Rational(3), Rational(1, 10)},
                                        {Rational(10), Rational(1), Rational(1, 10)}});
    EXPECT_EQ(results.GetDuration(), Rational(6));
    struct Case {
        Rational source;
        std::vector<Rational> remixed;
    } cases[] = {
        {Rational(3, 2), {Rational(3, 2), Rational(5, 2)}},
        {Rational(0), {Rational(0)}},
        {Rational(2), {Rational(3)}}, // a segment's end belongs to the next one that holds it
        {Rational(5), {}},
        {Rational(21, 2), {Rational(11, 2)}},
        {Rational(-1), {}},
    };
    std::vector<Rational> out{Rational(99)};
    for (const Case& c : cases) {
        results.RemapTime(c.source, out);
        EXPECT_EQ(out, c.remixed) << c.source;
    }
    const MusicRetargetResults copy(results);
    EXPECT_EQ(copy, results);
}

TEST(MusicRetarget, TheFactoryMakesItWithThirteenParametersAndItRendersNothingYet)
{
    const auto filter = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(
        hvc::components::kMusicRetargetComponentID);
    auto* remix = dynamic_cast<hvc::components::MusicRetarget*>(filter.get());
    ASSERT_TRUE(remix);
    EXPECT_EQ(remix->GetParameterCount(), hvc::components::MusicRetarget::kParameterCount);
    for (int i = 0; i < hvc::components::MusicRetarget::kParameterCount; ++i)
        EXPECT_TRUE(remix->GetParameterInfo(i)) << i;
    EXPECT_FALSE(remix->GetParameterInfo(13));
    EXPECT_TRUE(remix->IsOfflineProcess());
    EXPECT_FALSE(remix->CreateOfflineProcess(zvaudiofilterhost::OfflineFormat(48000, 2, 48000), {}));

    // The records go with a copy.
    remix->SetRetargetData(new hvc::components::MusicRetargetData(true));
    remix->SetRetargetResults(std::make_shared<MusicRetargetResults>());
    const auto clone = remix->Clone();
    auto* copy = dynamic_cast<hvc::components::MusicRetarget*>(clone.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetRetargetData(), remix->GetRetargetData());
    EXPECT_EQ(copy->GetRetargetResults(), remix->GetRetargetResults());
}

} // namespace
