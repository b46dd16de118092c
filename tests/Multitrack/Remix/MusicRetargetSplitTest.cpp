// Splitting a remixed clip into one clip per segment of its remix, placed where each segment
// sounds, as one undo step.

#include <algorithm>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Remix/MusicRetargetActions.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipUtils.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioParam.h"
#include "hbe/ClipContainer.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace sessiontest;
using Settings = hbe::ClipMusicRetargetParameters;
using Rational = Settings::Rational;
using Results = hvc::components::MusicRetargetResults;
using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

// A rate divisible by ten keeps the expected positions whole: 21 * kRate / 10 is exactly 100800
// samples.
constexpr int64_t kRate = 48000;

/// (start, end, content in-point) of the track's clips in start order.
std::vector<std::tuple<int64_t, int64_t, int64_t>> Extents(const TrackPtr& track)
{
    std::vector<std::tuple<int64_t, int64_t, int64_t>> extents;
    // The track has to be a clip container; the cast is used without a null check.
    const auto* container = dynamic_cast<const hbe::ClipContainer*>(track.get());
    for (auto it = container->ClipBegin(); it != container->ClipEnd(); ++it)
        extents.emplace_back((*it)->GetStartTime(), (*it)->GetEndTime(), (*it)->GetContentInPoint());
    // Tuples compare by start, then end, then offset, so the result does not depend on the order
    // in which the container holds the clips.
    std::sort(extents.begin(), extents.end());
    return extents;
}

TEST(SplitClipIntoRetargetSegments, EachSegmentSoundsWhereTheRemixPlaysItAndOneUndoBringsTheRemixBack)
{
    const int64_t t = kRate;
    const int64_t half = 5 * kRate / 2;
    // The remix plays source 0 to 2 s, then 10 to 13 s, with an overlap of 1/5 s centred on the
    // join at 2 s. So the first piece runs on to 2.1 s and the second begins at 1.9 s, from source
    // 9.9 s. In the second case the clip shows the remix from 2.5 s: the first piece has ended by
    // then, and the second loses 2.5 - 1.9 = 0.6 s at its front and starts from source 10.5 s.
    struct Case {
        int64_t shownFrom; // content offset the remixed clip shows from
        std::vector<std::tuple<int64_t, int64_t, int64_t>> pieces;
    } cases[] = {
        // The first never starts early, the last never reaches past the remix.
        {0, {{t, t + 21 * kRate / 10, 0}, {t + 19 * kRate / 10, t + 5 * kRate, 99 * kRate / 10}}},
        // Only the second half shown: the second segment starts at the clip, its offset moved on.
        {half, {{t, t + 5 * kRate - half, 99 * kRate / 10 + (half - 19 * kRate / 10)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownFrom);
        // Each case gets a session of its own, so neither pieces nor undo steps of the case before
        // can affect it.
        const SessionPtr session = NewSession(100 * kRate);
        const TrackPtr track = AddTrack(session);
        // Twenty seconds cover the second segment, which reads the source up to 13 s. The remixed
        // sequence is 5 s long, the sum of the two segments.
        const auto source = rendertest::Generated(2, 20 * kRate, kRate, [](int, int64_t) { return 0.25f; });
        const auto remixed = rendertest::Generated(2, 5 * kRate, kRate, [](int, int64_t) { return 0.5f; });
        const AudioClipPtr clip(dynamic_cast<hbe::AudioSourceSequenceClip*>(AddClip(session, track, t, t + kRate, source).get()));
        Settings settings;
        settings.musicRetargetingEnabled = true;
        settings.targetDuration = Rational(5);
        Settings::SetClipMusicRetargetParameters(settings, *clip->GetPropertyList());
        const auto results = std::make_shared<Results>(std::vector<Results::Segment>{
            {Rational(0), Rational(2), Rational(1, 5)}, {Rational(10), Rational(3), Rational(1, 5)}});
        // A volume envelope recorded when remix was set up, remapped by the set.
        hvc::KeyframeContainer& volume =
            clip->GetComponent(hbe::kComponentSlot_ClipGain)->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer();
        // The second keyframe lies at 10.5 s, half a second into the source of the second segment,
        // which the remix plays from 2 s on. It cannot keep its time when the envelope follows the
        // remix.
        volume.SetKeyframes({{0.3f, kRate / 2, true, false}, {0.6f, 21 * kRate / 2}});
        std::vector<hbe::ComponentKeyframeInfo> infos;
        // Gathered and stored on the clip before the results are set, while the keyframes are
        // still those of the unremixed clip. The check below takes the first entry to be the
        // volume's.
        hbe::AudioClipUtils::IterateOverClipComponents(
            clip, [&infos](const boost::intrusive_ptr<hbe::AudioComponent>& component, uint32_t parameter,
                           const hvc::KeyframeSet& keyframes) {
                hbe::AudioClipUtils::GetComponentsKeyframesInfo(infos, component, parameter, keyframes);
            });
        hbe::AudioClipUtils::SetClipComponentInfos(clip, infos);
        // Redo is called directly and the action is not posted, so the single Undo further down
        // meets the split and not this set.
        app::MusicRetargetActions::CreateSetRetargetSequenceAction(session, clip, remixed, results, u"")->Redo();
        const hvc::KeyframeSet remapped = volume.GetKeyframes();
        // If the set had left the envelope alone, the comparison after undo could not tell the
        // remapped keyframes from the first ones.
        ASSERT_FALSE(remapped == infos.front().keyframes);
        // Start and offset change together, then the end, so that the clip shows the remix from
        // shownFrom up to its last sample at 5 s.
        clip->SetStartTimeAndContentInPoint(t, c.shownFrom);
        clip->SetEndTime(t + 5 * kRate - c.shownFrom);

        ASSERT_TRUE(app::MusicRetargetUtils::ExecuteSplitClipIntoRetargetSegmentsAction(session, clip));
        EXPECT_EQ(Extents(track), c.pieces);
        // The split leaves its new clips selected, which is how the test gets hold of them.
        const auto selected = session->GetClipSelectionManager()->GetSelection();
        EXPECT_EQ(selected.size(), c.pieces.size());
        boost::intrusive_ptr<app::ClipGroup> group;
        // A failed EXPECT does not end the test, so front() has to be guarded against an empty
        // selection.
        if (!selected.empty())
            session->GetGroupFromClip(selected.front(), group);
        for (const auto& piece : selected) {
            // The pieces are plain clips on the source and carry no remix results; they are
            // expected to share one group only when there is more than one.
            EXPECT_FALSE(app::MusicRetargetUtils::IsRetargetedClip(piece));
            if (c.pieces.size() > 1)
                EXPECT_TRUE(group && group->HasClip(piece));
        }

        session->GetUndoer()->Undo();
        // One clip again, at the extent set before the split. The checks that follow need more
        // than the placement: the remixed proxy, the results and the remapped envelope have to be
        // on it as well.
        EXPECT_EQ(Extents(track), (std::vector<std::tuple<int64_t, int64_t, int64_t>>{
                                      {t, t + 5 * kRate - c.shownFrom, c.shownFrom}}));
        EXPECT_EQ(clip->GetProxyAudioSourceSequence(), remixed);
        ASSERT_TRUE(Settings::GetMusicRetargetResults(*clip->GetPropertyList()));
        EXPECT_EQ(*Settings::GetMusicRetargetResults(*clip->GetPropertyList()), *results);
        EXPECT_TRUE(volume.GetKeyframes() == remapped);
        session->SetDocumentReadyForClose();
    }
}

TEST(SplitClipIntoRetargetSegments, NothingToSplitWithoutARemix)
{
    const SessionPtr session = NewSession(100 * kRate);
    const TrackPtr track = AddTrack(session);
    const auto source = rendertest::Generated(2, 2 * kRate, kRate, [](int, int64_t) { return 0.25f; });
    const AudioClipPtr clip(dynamic_cast<hbe::AudioSourceSequenceClip*>(AddClip(session, track, 0, kRate, source).get()));
    // For a single clip without a remix there is no action at all, and executing reports false.
    // The variant for all clips below differs: it returns a compound action with nothing in it, so
    // a caller cannot use null to find out that there was nothing to split.
    EXPECT_FALSE(app::MusicRetargetUtils::CreateSplitClipIntoRetargetSegmentsAction(session, clip));
    EXPECT_FALSE(app::MusicRetargetUtils::ExecuteSplitClipIntoRetargetSegmentsAction(session, clip));
    const auto all = app::MusicRetargetUtils::CreateSplitAllRetargetedClipsIntoSegmentsAction(session);
    const auto* compound = dynamic_cast<const zvundo::MultiAction*>(all.get());
    ASSERT_TRUE(compound);
    EXPECT_EQ(compound->size(), 0u);
    // Results without segments: an empty split.
    const auto empty = app::MusicRetargetActions::PrepareAndCreateSplitClipsAction(session, clip, std::make_shared<Results>());
    // Results were passed in here, so the action exists, but without segments it holds no steps.
    ASSERT_TRUE(dynamic_cast<const zvundo::MultiAction*>(empty.get()));
    EXPECT_EQ(dynamic_cast<const zvundo::MultiAction*>(empty.get())->size(), 0u);
    session->SetDocumentReadyForClose();
}

} // namespace
