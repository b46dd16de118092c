// Changes of a clip's remix settings as undo steps, on generated music: how the settings are
// prepared, what a step, its undo and its redo start, and the revert to the unremixed clip.

#include <gtest/gtest.h>

#include "RemixTestSupport.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/StretchParameters.h"
#include "zvundo/Action.h"

namespace {

using namespace remixtest;

// Adds two helpers to the session fixture. Renders and analyses run as jobs, so a test has to call
// Settle before it reads what a job leaves on the clip; checks placed before Settle are about what
// the call itself did.
class MusicRetargetSettings : public RemixSessionTest {
protected:
    // Starts from default-constructed parameters, so each call also puts every stretch field other
    // than mode and ratio back to its default.
    void Stretch(uint32_t mode, double ratio)
    {
        hbe::StretchParameters stretch;
        stretch.stretchMode = mode;
        stretch.stretchRatio = ratio;
        clip->SetStretchParameters(stretch);
    }
    // Names the step that the next undo would take, or gives an empty string when there is nothing
    // to undo.
    std::string Newest() const
    {
        const auto entry = session->GetUndoer()->CouldUndoAction();
        return entry ? zvcore::UTF16to8(entry->GetActionString()) : std::string();
    }
};

TEST_F(MusicRetargetSettings, TheTargetIsTakenInUnstretchedTimeAndTheFirstChangeRecordsTheSourceRange)
{
    // A wanted length of 20 s is divided by the ratio in effect: 20 / 2 = 10, and 20 / 1.5 = 40/3,
    // which a Rational holds without rounding. With stretchExact the target stays at 20 although
    // the clip is stretched.
    struct Case {
        uint32_t mode;
        double ratio;
        bool exact;
        Rational stored;
    } cases[] = {
        {hbe::StretchParameters::MODE_REALTIME, 2.0, false, Rational(10)},
        {hbe::StretchParameters::MODE_REALTIME, 1.5, false, Rational(40, 3)},
        {hbe::StretchParameters::MODE_OFF, 2.0, false, Rational(20)}, // the ratio is not in effect
        {hbe::StretchParameters::MODE_REALTIME, 2.0, true, Rational(20)},
    };
    for (const Case& c : cases) {
        Stretch(c.mode, c.ratio);
        Settings settings = Remix(20.0);
        settings.stretchExact = c.exact;
        // The settings go in by reference and are adjusted in place, so the stored target is read
        // back from the caller's object. The empty name selects the default title checked below;
        // the action is only created here, never posted.
        const auto action = remix::CreateChangeClipRetargetParametersAction(session, clip, settings, u"");
        ASSERT_TRUE(action);
        EXPECT_EQ(settings.targetDuration, c.stored) << c.ratio << " " << c.mode;
        EXPECT_EQ(action->GetActionString(), u"Changed Retarget Parameters");
        EXPECT_EQ(action->GetActionType(), app::kHistoryActionType_RetargetClip);
    }

    // The source range: the clip's content offset and its unstretched length, on the first change.
    Stretch(hbe::StretchParameters::MODE_REALTIME, 2.0);
    // Ten seconds long on the timeline with its content starting at 2 s, hence the expected range
    // of 2 and 10. Remix() fills in a source duration of 64, so the 10 also shows that the
    // caller's value was overwritten.
    const AudioClipPtr shown = hbe::AudioSourceSequenceClip::CreateClip(
        100 * int64_t(kRate), 110 * int64_t(kRate), 2 * int64_t(kRate),
        hbe::AudioFormat::CreateDefaultAudioFormat(2, kRate), clip->GetTrueAudioSourceSequence());
    session->GetMultitrackSequence()->AddAudioSourceSequenceClip(shown, track, true, false);
    Settings first = Remix(20.0);
    remix::CreateChangeClipRetargetParametersAction(session, shown, first, u"Mine");
    EXPECT_EQ(first.sourceClipRangeStart, Rational(2));
    EXPECT_EQ(first.sourceClipDuration, Rational(10));
    // While it holds results the recorded range is the caller's, whatever the clip shows.
    Settings::SetMusicRetargetResults(*shown->GetPropertyList(), std::make_shared<hvc::components::MusicRetargetResults>(
        std::vector<hvc::components::MusicRetargetResults::Segment>{{Rational(0), Rational(1), Rational(0)}}));
    Settings later = first;
    remix::CreateChangeClipRetargetParametersAction(session, shown, later, u"Mine");
    EXPECT_EQ(later.sourceClipRangeStart, Rational(2));
    EXPECT_EQ(later.sourceClipDuration, Rational(10));
}

TEST_F(MusicRetargetSettings, UndoPutsTheClipBackAndRedoRendersFromTheKeptResults)
{
    // Taken before the change is executed, because the remix moves the clip's end and undo is
    // measured against these values.
    const int64_t start = clip->GetStartTime(), end = clip->GetEndTime(), in = clip->GetContentInPoint();
    Settings settings = Remix(30.0);
    ASSERT_TRUE(remix::ExecuteChangeClipRetargetParametersAction(session, clip, settings, u""));
    EXPECT_EQ(Newest(), "Changed Retarget Parameters");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(remix::IsRetargetedClip(clip));
    // This shared pointer keeps the results alive after undo has taken them off the clip, so those
    // found after redo can be compared with them by value.
    const ResultsPtr results = Settings::GetMusicRetargetResults(List());
    const int64_t remixed = clip->GetDuration();
    EXPECT_NE(remixed, end - start);

    session->GetUndoer()->Undo();
    // Checked without a Settle in between: the undo itself has to take the remix off, not some job
    // that ends later.
    EXPECT_FALSE(remix::IsRetargetedClip(clip)) << "reverted at once";
    EXPECT_EQ(clip->GetProxyAudioSourceSequence(), clip->GetTrueAudioSourceSequence());
    EXPECT_EQ(clip->GetStartTime(), start);
    EXPECT_EQ(clip->GetEndTime(), end);
    EXPECT_EQ(clip->GetContentInPoint(), in);
    ASSERT_TRUE(Settle());

    // Redo: the kept results rendered at once, no analysis and no job queued.
    Settings::RemoveClipMusicRetargetData(List());
    // The analysis was removed just before, so a redo that analysed again would put it back on the
    // clip. Its absence after Settle is what proves that the kept results were enough.
    session->GetUndoer()->Redo();
    EXPECT_FALSE(clip->GetActiveProcessingJob());
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Settings::GetClipMusicRetargetData(List())) << "no analysis ran";
    ASSERT_TRUE(remix::IsRetargetedClip(clip));
    EXPECT_EQ(*Settings::GetMusicRetargetResults(List()), *results);
    EXPECT_EQ(clip->GetDuration(), remixed);
}

TEST_F(MusicRetargetSettings, AFailedRenderLeavesTheClipAtItsSavedPlacement)
{
    const int64_t start = clip->GetStartTime(), end = clip->GetEndTime();
    // An analysis without beats: the render cannot be searched.
    Settings::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(true), List());
    // The analysis stored above is marked valid although it is empty, so the failure comes from
    // the render's search and not from an analysis that is missing.
    Settings settings = Remix(20.0);
    ASSERT_TRUE(remix::ExecuteChangeClipRetargetParametersAction(session, clip, settings, u""));
    // The length changes from 64 s to 20 s before the outcome is known, so a failed render has to
    // put the saved placement back; the checks after Settle cover that.
    EXPECT_EQ(clip->GetDuration(), 20 * int64_t(kRate)) << "trimmed while it renders";
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(remix::IsRetargetedClip(clip));
    EXPECT_EQ(clip->GetStartTime(), start);
    EXPECT_EQ(clip->GetEndTime(), end);
    // Marked failed: a redo only stores the settings.
    session->GetUndoer()->Undo();
    session->GetUndoer()->Redo();
    EXPECT_FALSE(clip->GetActiveProcessingJob());
    // The clip is not stretched, so the target is stored as it was given, and redo brings the
    // setting back although no render follows.
    EXPECT_EQ(Settings::GetClipMusicRetargetParameters(List()).targetDuration, Rational(20));
}

TEST_F(MusicRetargetSettings, RemixOnWithoutATargetOnlyAnalyses)
{
    // A target of zero counts as no target: remix is switched on, but there is no length to render
    // for.
    Settings settings = Remix(0.0);
    ASSERT_TRUE(remix::ExecuteChangeClipRetargetParametersAction(session, clip, settings, u""));
    EXPECT_TRUE(remix::IsRemixRenderRunning(clip)) << "the analysis";
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Settings::HasValidClipMusicRetargetData(List()));
    EXPECT_FALSE(remix::IsRetargetedClip(clip));
    // The whole 64 s of the generated music, so the analysis leaves the clip's length alone.
    EXPECT_EQ(clip->GetDuration(), 64 * int64_t(kRate));
}

TEST_F(MusicRetargetSettings, ARevertOfAClipStretchedToItsTargetResetsTheRatioAtOnceAndUndoesBack)
{
    Settings settings = Remix(30.0);
    settings.stretchExact = true;
    ASSERT_TRUE(remix::ExecuteChangeClipRetargetParametersAction(session, clip, settings, u""));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(remix::IsRetargetedClip(clip));
    // The remix alone does not come to 30 s here; the stretch makes up the difference, which is
    // why the ratio is no longer 1.
    EXPECT_EQ(clip->GetDuration(), 30 * int64_t(kRate)) << "stretched to exactly the target";
    EXPECT_NE(clip->GetStretchRatio(), 1.0);

    // Creating this action already changes the clip, so it is not a step to prepare and throw
    // away: the ratio is reset before the history knows of the revert. The rest of the revert is
    // checked only after posting and Settle.
    const auto revert = remix::CreateRevertClipIntoOriginalAction(session, clip);
    ASSERT_TRUE(revert);
    EXPECT_EQ(clip->GetStretchRatio(), 1.0) << "at once, before it is posted";
    EXPECT_EQ(revert->GetActionString(), u"Revert Remix Settings");
    ASSERT_TRUE(session->GetUndoer()->PostAction(revert));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(remix::IsRetargetedClip(clip));
    session->GetUndoer()->Undo();
    // Undo may start a job to bring the remix back, so the clip is read only when everything has
    // ended.
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(remix::IsRetargetedClip(clip)) << "the remix back";
}

} // namespace
