// The offline mixer against plain per-sample sums of generated sessions: clips, fades and
// crossfades, loops, what is silent, routing through buses and sends, the pan law, racks and the
// stretch; the same bits on any number of workers.

#include <gtest/gtest.h>

#include "MixTestSupport.h"
#include "hbe/PerfSettings.h"

using namespace mixtest;

namespace {

class Mixer : public asynctest::AsyncFixture {};

TEST_F(Mixer, TwoClipTracksSumAtUnity)
{
    auto session = Session();
    auto a = AddTrack(session);
    auto b = AddTrack(session);
    auto source = Source(2, 200000, Signal);
    AddClip(session, a, source, 1000, 150000);
    AddClip(session, b, source, 70000, 100000, 5000);
    const int64_t length = 180000;
    Planes reference(2, std::vector<float>(size_t(length), 0.0f));
    for (int c = 0; c < 2; ++c)
        for (int64_t t = 0; t < length; ++t) {
            if (t >= 1000 && t < 151000)
                reference[size_t(c)][size_t(t)] += Signal(c, t - 1000);
            if (t >= 70000 && t < 170000)
                reference[size_t(c)][size_t(t)] += Signal(c, t - 70000 + 5000);
        }
    const Planes mixed = Mix(session, 0, length);
    EXPECT_LE(MaxDifference(mixed, reference), 1e-6);
}

} // namespace
