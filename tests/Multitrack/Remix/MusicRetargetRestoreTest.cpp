// Remixed clips of a session just opened: rendered again from their stored results and put back
// to their loaded placement and stretch, outside the history.

#include <gtest/gtest.h>

#include "RemixTestSupport.h"
#include "Wave/WaveDocument.h"
#include "Asset/WaveAsset.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/StretchParameters.h"

namespace {

using namespace remixtest;
using Segment = hvc::components::MusicRetargetResults::Segment;

// Adds an open wave document to the session fixture, so that clips can refer to media the session
// finds open. Tests that leave it out work with the fixture's own clip.
class MusicRetargetRestore : public RemixSessionTest {
protected:
    void TearDown() override
    {
        // The base fixture is torn down before the document is marked ready to close. The pointer
        // is empty in tests that never asked for a loaded clip.
        RemixSessionTest::TearDown();
        if (wave)
            wave->SetDocumentReadyForClose();
    }

    /// A clip of the open document's music, remixed as a session file keeps it: settings and
    /// results, no remixed audio.
    AudioClipPtr LoadedRemixedClip(int64_t start)
    {
        // The document is made on the first call and shared by later ones, so two loaded clips
        // refer to the same media.
        if (!wave) {
            wave = boost::dynamic_pointer_cast<app::WaveDocument>(
                app::WaveDocument::CreateNew(u"Music", hbe::AudioFormat::CreateDefaultAudioFormat(2, kRate), false));
            hbe::AudioSelection audio;
            music_->CopyAllBlocksInTimeRange(audio, 0, -1);
            wave->GetWaveAsset()->GetAudioSourceSequence(false)->AddAudio(audio, false);
            session->AddReferencedDocument(wave);
        }
        const AudioClipPtr loaded = AddMusicClip(wave->GetWaveAsset()->GetAudioSourceSequence(false), start);
        Settings::SetClipMusicRetargetParameters(Remix(12.0), *loaded->GetPropertyList());
        // The segments take the source from 0 to 8 s and then from 16 to 20 s. Their durations add
        // up to 12 s, the same as the target in the settings, and that is the length the rendered
        // audio is checked against.
        Settings::SetMusicRetargetResults(*loaded->GetPropertyList(),
                                          std::make_shared<hvc::components::MusicRetargetResults>(std::vector<Segment>{
                                              {Rational(0), Rational(8), Rational(1, 16)},
                                              {Rational(16), Rational(4), Rational(1, 16)}}));
        return loaded;
    }

    boost::intrusive_ptr<app::WaveDocument> wave;
};

TEST_F(MusicRetargetRestore, ASessionWithoutRemixedClipsHasNothingToRestore)
{
    const auto newest = session->GetUndoer()->CouldUndoAction();
    // Having nothing to restore counts as success, so the result does not tell whether a render
    // was started.
    EXPECT_TRUE(remix::RestoreRetargetedClipsOnLoad(session));
    EXPECT_FALSE(clip->GetActiveProcessingJob());
    EXPECT_FALSE(clip->GetProxyAudioSourceSequence());
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), newest);
}

TEST_F(MusicRetargetRestore, EachRemixedClipIsRenderedAndPutBackAtItsLoadedPlacementAndStretch)
{
    const AudioClipPtr first = LoadedRemixedClip(70 * int64_t(kRate));
    const AudioClipPtr second = LoadedRemixedClip(100 * int64_t(kRate));
    // As loaded: 20 s of remix shown from 1 s on, stretched.
    hbe::StretchParameters stretch;
    stretch.stretchMode = hbe::StretchParameters::MODE_REALTIME;
    stretch.stretchRatio = 1.25;
    for (const AudioClipPtr& c : {first, second}) {
        c->SetStretchParameters(stretch);
        c->SetContentInPoint(kRate);
        // The 12 s remix lasts 15 s at a ratio of 1.25, so 14 s shown from an in point of 1 s
        // reaches exactly to its end. The end is set last because it is counted from the clip's
        // start.
        c->SetEndTime(c->GetStartTime() + 14 * int64_t(kRate));
    }
    struct Loaded {
        int64_t start, end, in;
    };
    // Copied by value before the restore, since the renders move the clips' ends meanwhile. The
    // order matches the loop below, which walks both with one index.
    const Loaded loaded[2] = {{first->GetStartTime(), first->GetEndTime(), first->GetContentInPoint()},
                              {second->GetStartTime(), second->GetEndTime(), second->GetContentInPoint()}};
    const auto newest = session->GetUndoer()->CouldUndoAction();

    EXPECT_TRUE(remix::RestoreRetargetedClipsOnLoad(session));
    EXPECT_TRUE(remix::IsRemixRenderRunning(first));
    EXPECT_TRUE(remix::IsRemixRenderRunning(second)) << "a render of its own, on the same media";
    // The trim comes from the 12 s target, which gives 12 s, or 15 s with the ratio applied;
    // neither is the loaded 14 s, so the ends must differ until the render is done.
    EXPECT_NE(first->GetEndTime(), loaded[0].end) << "trimmed while it renders";
    ASSERT_TRUE(Settle());
    int index = 0;
    for (const AudioClipPtr& c : {first, second}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(c->GetProxyAudioSourceSequence());
        // The rendered audio is unstretched, 8 s + 4 s, although the clip shows 14 s of it on the
        // timeline.
        EXPECT_EQ(c->GetProxyAudioSourceSequence()->GetDuration(), 12 * int64_t(kRate));
        EXPECT_EQ(c->GetStartTime(), loaded[index].start);
        EXPECT_EQ(c->GetEndTime(), loaded[index].end);
        EXPECT_EQ(c->GetContentInPoint(), loaded[index].in);
        EXPECT_EQ(c->GetStretchParameters(), stretch);
        ++index;
    }
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), newest) << "nothing enters the history";
}

TEST_F(MusicRetargetRestore, AClipWhoseMediaIsNotOpenIsNotRendered)
{
    // The session knows the file it refers to, but no document of it is open.
    session->AddSpecifierForOfflineClip(clip, new app::AssetSpecifier(SessionPath(u"missing.wav")));
    Settings::SetClipMusicRetargetParameters(Remix(12.0), List());
    Settings::SetMusicRetargetResults(List(), std::make_shared<hvc::components::MusicRetargetResults>(
                                                  std::vector<Segment>{{Rational(0), Rational(12), Rational(1, 16)}}));
    // A clip that can't be rendered for lack of media does not turn the result into a failure. It
    // keeps its stored results and gets no job.
    EXPECT_TRUE(remix::RestoreRetargetedClipsOnLoad(session));
    EXPECT_FALSE(clip->GetActiveProcessingJob());
    EXPECT_FALSE(clip->GetProxyAudioSourceSequence());
    EXPECT_EQ(clip->GetTrueSequenceChangedCallbackCount(), 1u) << "it hears of its source coming back";
}

TEST_F(MusicRetargetRestore, AnOfflineClipWhoseSettingsAskForSegmentsIsSplitAtOnce)
{
    session->AddSpecifierForOfflineClip(clip, new app::AssetSpecifier(SessionPath(u"missing.wav")));
    Settings settings = Remix(12.0);
    settings.splitIntoSegments = true;
    Settings::SetClipMusicRetargetParameters(settings, List());
    Settings::SetMusicRetargetResults(List(), std::make_shared<hvc::components::MusicRetargetResults>(std::vector<Segment>{
                                                  {Rational(0), Rational(6), Rational(1, 16)},
                                                  {Rational(8), Rational(6), Rational(1, 16)}}));
    // The track is looked up before the restore, because the clip belongs to none once it has been
    // split.
    const auto track = session->GetMultitrackSequence()->TrackForClip(clip);
    ASSERT_TRUE(track);
    // There is no Settle here: the split needs only the stored results, not the media, and is
    // complete when the call returns.
    remix::RestoreRetargetedClipsOnLoad(session);
    EXPECT_FALSE(session->GetMultitrackSequence()->TrackForClip(clip)) << "replaced by its segments";
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelection().size(), 2u);
    // Unlike a restoring render, the split does enter the history. One undo puts the original clip
    // back on its track.
    session->GetUndoer()->Undo();
    EXPECT_EQ(session->GetMultitrackSequence()->TrackForClip(clip), track);
}

} // namespace
