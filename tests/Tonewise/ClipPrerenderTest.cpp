#include <gtest/gtest.h>

#include "Document/DocumentManager.h"
#include "SessionTestSupport.h"
#include "Tonewise/ClipPrerender.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/Tonewise.h"
#include "hbe/ClipMove.h"
#include "hbe/PreRenderState.h"

namespace tw = app::Tonewise;

namespace {

class ClipPrerender : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(48000 * 20);
        a = sessiontest::AddTrack(session);
        b = sessiontest::AddTrack(session);
        first = sessiontest::AddClip(session, a, 0, 48000);
        second = sessiontest::AddClip(session, a, 96000, 144000);
        monitor = new tw::ClipPrerenderMonitor();
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
    }
    void TearDown() override
    {
        app::DocumentManager::Get().SetActiveDocument(nullptr);
        app::DocumentManager::Get().RemoveDocument(session);
    }

    static int Mark(const sessiontest::ClipPtr& clip)
    {
        int value = 0;
        tw::GetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip), tw::kPreRenderKey, value);
        return value;
    }
    static bool On(const sessiontest::TrackPtr& track) { return track->GetPreRenderState()->GetMode(); }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr a, b;
    sessiontest::ClipPtr first, second;
    boost::intrusive_ptr<tw::ClipPrerenderMonitor> monitor;
};

TEST_F(ClipPrerender, MarksCountToOneAndSwitchTheTrack)
{
    tw::UpdateClipPrerenderCount(first, true);
    tw::UpdateClipPrerenderCount(first, true);
    EXPECT_EQ(Mark(first), 1);
    EXPECT_TRUE(On(a));
    EXPECT_TRUE(a->GetPreRenderDirtyState());
    tw::UpdateClipPrerenderCount(second, true);
    tw::UpdateClipPrerenderCount(first, false);
    EXPECT_EQ(Mark(first), 0);
    EXPECT_TRUE(On(a)) << "a second marked clip keeps the track on";
    tw::UpdateClipPrerenderCount(second, false);
    tw::UpdateClipPrerenderCount(second, false);
    EXPECT_EQ(Mark(second), 0) << "never below 0";
    EXPECT_FALSE(On(a));
    EXPECT_FALSE(tw::TrackHasPrerenderClips(a));
}

TEST_F(ClipPrerender, AMarkedClipMovingToAnotherTrackTakesThePreRenderWithIt)
{
    tw::UpdateClipPrerenderCount(first, true);
    ASSERT_TRUE(On(a));
    boost::intrusive_ptr<hbe::ClipMove> within = new hbe::ClipMove(first, a);
    session->GetMultitrackSequence()->GetClipsMovedSignal()({within});
    EXPECT_TRUE(On(a));
    EXPECT_FALSE(On(b)) << "a move within a track changes nothing";

    boost::intrusive_ptr<hbe::ClipMove> across = new hbe::ClipMove(first, a);
    across->newTrack = b;
    ASSERT_TRUE(session->GetMultitrackSequence()->MoveClips({across}));
    EXPECT_TRUE(On(b));
    EXPECT_FALSE(On(a)) << "a holds no marked clip any more";

    // Back, with a marked clip left behind on b: b stays on.
    tw::UpdateClipPrerenderCount(sessiontest::AddClip(session, b, 300000, 340000), true);
    boost::intrusive_ptr<hbe::ClipMove> back = new hbe::ClipMove(first, b);
    back->newTrack = a;
    ASSERT_TRUE(session->GetMultitrackSequence()->MoveClips({back}));
    EXPECT_TRUE(On(a));
    EXPECT_TRUE(On(b));
}

TEST(TonewiseStartUp, ASecondStartKeepsTheMonitor)
{
    tw::InitializeTonewise();
    const auto monitor = tw::GetClipPrerenderMonitor();
    ASSERT_TRUE(monitor);
    tw::InitializeTonewise();
    EXPECT_EQ(tw::GetClipPrerenderMonitor(), monitor);
    tw::TerminateTonewise();
    EXPECT_FALSE(tw::GetClipPrerenderMonitor());
}

} // namespace
