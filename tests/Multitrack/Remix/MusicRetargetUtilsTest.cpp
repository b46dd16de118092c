// The remix state of clips: when a clip counts as untouched, what each reset flag clears, how the
// settings reach the remix filter, the identity of remix operations, and putting a clip back.

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Asset/AssetSpecifier.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AsyncOperation.h"
#include "hbe/ClipMove.h"
#include "hbe/PropertyList.h"
#include "hvc/components/MusicRetarget.h"

namespace {

using namespace sessiontest;
namespace remix = app::MusicRetargetUtils;
using Settings = hbe::ClipMusicRetargetParameters;
using Rational = Settings::Rational;
using Results = hvc::components::MusicRetargetResults;
using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

// One segment of two seconds. The tests care whether results are present, not what they say, and
// each call makes a new object.
std::shared_ptr<Results> SomeResults()
{
    return std::make_shared<Results>(std::vector<Results::Segment>{{Rational(0), Rational(2), Rational(1, 5)}});
}

// Gives each test a 20 s session at 48 kHz with one clip from 1 s to 3 s on a 4 s source. Nothing
// is rendered in these tests: remix state is written straight into the clip's property list.
class MusicRetargetUtils : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = NewSession(20 * 48000);
        track = AddTrack(session);
        source = rendertest::Generated(2, 4 * 48000, 48000, [](int, int64_t i) { return float(i % 100) / 100.0f; });
        clip = AudioClipPtr(dynamic_cast<hbe::AudioSourceSequenceClip*>(AddClip(session, track, 48000, 3 * 48000, source).get()));
        ASSERT_TRUE(clip);
    }
    void TearDown() override { session->SetDocumentReadyForClose(); }

    // Refers to the list owned by the clip, so writing through it changes the clip's stored state
    // directly.
    hbe::PropertyList& List() const { return *clip->GetPropertyList(); }

    SessionPtr session;
    TrackPtr track;
    boost::intrusive_ptr<hbe::AudioSourceSequence> source;
    AudioClipPtr clip;
};

TEST_F(MusicRetargetUtils, AClipIsInTheDefaultStateOnlyWithoutResultsAndWithTheDefaultTuning)
{
    struct Case {
        const char* what;
        std::function<void(hbe::PropertyList&)> setUp;
        bool expected;
    };
    // Only results or a changed tuning value end the default state. The last case guards the
    // comparison of floats: NaN is neither smaller nor greater than the default, so a check made
    // of those two tests alone would take it for unchanged.
    const Case cases[] = {
        {"nothing stored", [](hbe::PropertyList&) {}, true},
        {"remix on, the rest at the defaults",
         [](hbe::PropertyList& list) {
             Settings settings;
             // These three differ from the defaults and still count as untouched: switching remix
             // on, asking for a split and recording the source length are not tuning.
             settings.musicRetargetingEnabled = true;
             settings.splitIntoSegments = true;
             settings.sourceClipDuration = Rational(7);
             Settings::SetClipMusicRetargetParameters(settings, list);
         },
         true},
        {"results with the default settings", [](hbe::PropertyList& list) { Settings::SetMusicRetargetResults(list, SomeResults()); },
         false},
        {"a target",
         [](hbe::PropertyList& list) {
             Settings settings;
             settings.targetDuration = Rational(30);
             Settings::SetClipMusicRetargetParameters(settings, list);
         },
         false},
        {"a NaN weight",
         [](hbe::PropertyList& list) {
             Settings settings;
             settings.timbreWeight = std::numeric_limits<float>::quiet_NaN();
             Settings::SetClipMusicRetargetParameters(settings, list);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, so nothing stored by an earlier one is seen.
        const auto list = hbe::PropertyList::Create();
        c.setUp(*list);
        EXPECT_EQ(remix::IsInDefaultState(list), c.expected);
    }
    // A missing list is not taken for an untouched one.
    EXPECT_FALSE(remix::IsInDefaultState(nullptr));
    EXPECT_FALSE(remix::IsRetargetedClip(clip));
    // The clip has no stored settings at this point; the results alone make it a retargeted clip.
    Settings::SetMusicRetargetResults(List(), SomeResults());
    EXPECT_TRUE(remix::IsRetargetedClip(clip));
}

TEST_F(MusicRetargetUtils, EachResetFlagClearsItsPart)
{
    // Each value differs from its default, so a reset to the defaults can be told from settings
    // that were left alone.
    Settings tuned;
    tuned.musicRetargetingEnabled = true;
    tuned.minimumLoopBeats = 16;
    tuned.targetDuration = Rational(30);
    const auto remixed = rendertest::Generated(2, 48000, 48000, [](int, int64_t) { return 0.5f; });
    // The checks capture the locals of the test by reference and run inside the loop below, while
    // those are still alive.
    struct Case {
        const char* what;
        uint32_t flags;
        bool proxyIsTrue;
        std::function<void()> check;
    };
    // The flags are bits that can be combined: 1 drops the analysis, 2 the results with the
    // remixed proxy, 4 puts the settings back to the defaults and 8 only switches remix off. The
    // cases also check that the parts not named by a flag stay.
    const Case cases[] = {
        {"4 and 8: the defaults (4 wins)", 4 | 8, false,
         [&] { EXPECT_EQ(Settings::GetClipMusicRetargetParameters(List()), Settings()); }},
        {"8 alone: only remix off", 8, false,
         [&] {
             // Everything but the switch is expected unchanged, so that switching remix on again
             // finds the same tuning, and the remix itself is still on the clip.
             Settings expected = tuned;
             expected.musicRetargetingEnabled = false;
             EXPECT_EQ(Settings::GetClipMusicRetargetParameters(List()), expected);
             EXPECT_TRUE(Settings::HasMusicRetargetResults(List()));
             EXPECT_EQ(clip->GetProxyAudioSourceSequence(), remixed);
         }},
        {"2: the results and the remixed proxy go", 2, false,
         [&] {
             EXPECT_FALSE(Settings::HasMusicRetargetResults(List()));
             // A remixed proxy is worthless without its results, so it goes with them. A proxy
             // that is the true sequence, as in the next case, is no remix and stays; the dirty
             // mark set in the loop is cleared in both.
             EXPECT_FALSE(clip->GetProxyAudioSourceSequence());
             EXPECT_FALSE(clip->IsProxyAudioSourceSequenceDirty());
             EXPECT_EQ(Settings::GetClipMusicRetargetParameters(List()), tuned);
             EXPECT_TRUE(Settings::HasValidClipMusicRetargetData(List()));
         }},
        {"2 with the true sequence as proxy: kept, not dirty", 2, true,
         [&] {
             EXPECT_EQ(clip->GetProxyAudioSourceSequence(), source);
             EXPECT_FALSE(clip->IsProxyAudioSourceSequenceDirty());
         }},
        {"1: the analysis", 1, false,
         [&] {
             EXPECT_FALSE(Settings::GetClipMusicRetargetData(List()));
             EXPECT_TRUE(Settings::HasMusicRetargetResults(List()));
         }},
        {"everything but 4, as a unique clip is made", 0xFFFFFFFBu, false,
         [&] {
             // 0xFFFFFFFB has every bit set but 4. With the defaults not asked for, 8 takes
             // effect: the tuning survives and only the switch goes off.
             EXPECT_FALSE(Settings::GetClipMusicRetargetData(List()));
             EXPECT_FALSE(Settings::HasMusicRetargetResults(List()));
             EXPECT_FALSE(clip->GetProxyAudioSourceSequence());
             Settings expected = tuned;
             expected.musicRetargetingEnabled = false;
             EXPECT_EQ(Settings::GetClipMusicRetargetParameters(List()), expected);
         }},
    };
    // All cases share one clip, so settings, analysis, results, proxy and dirty mark are written
    // again before each reset. Leaving one out would let a case pass on what the previous one had
    // cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::SetClipMusicRetargetParameters(tuned, List());
        Settings::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(true), List());
        Settings::SetMusicRetargetResults(List(), SomeResults());
        clip->SetProxyAudioSourceSequence(c.proxyIsTrue ? source : remixed);
        clip->SetProxyAudioSourceSequenceDirty(true);
        remix::ResetClip(clip, c.flags);
        c.check();
    }
    // Flag 1 removes analysis data marked invalid too.
    Settings::SetClipMusicRetargetData(new hvc::components::MusicRetargetData(false), List());
    remix::ResetClip(clip, 1);
    EXPECT_FALSE(Settings::GetClipMusicRetargetData(List()));
    // With the data gone the clip has to be analysed before it can be remixed.
    EXPECT_TRUE(remix::NeedsRemixAnalysis(clip));
    // A clip that never had remix settings is given none by a reset (as a unique clip is made).
    const AudioClipPtr fresh(
        dynamic_cast<hbe::AudioSourceSequenceClip*>(AddClip(session, AddTrack(session), 0, 48000, source).get()));
    // The flags include 8, which changes a setting. On a clip without stored settings that must
    // not write a record just to say that remix is off.
    remix::ResetClip(fresh, 0xFFFFFFFBu);
    EXPECT_FALSE(Settings::HasClipMusicRetargetParameters(*fresh->GetPropertyList()));
    // Looks for the property itself as well, so a record that was stored but is not recognised
    // would show.
    EXPECT_FALSE(fresh->GetPropertyList()->HasProperty(hbe::kMusicRetargetParametersProperty));
}

/// A filter of thirteen parameters, each at 7 in [-1000, 1000], that describes parameter 7 with a
/// narrower range than it has (so a value set through its info shows it), parameter 2 likewise
/// (set straight, its value shows that too), and gives no info for 12.
class RecordingFilter : public zvaudiofilterhost::AudioFilter {
public:
    RecordingFilter() : AudioFilter(Descriptor()) {}
    // The caller owns the returned info and has to cope with null, which parameter 12 gives.
    std::unique_ptr<zvaudiofilterhost::AudioFilterParameterInfo> GetParameterInfo(int index) const override
    {
        if (index == 12)
            return nullptr;
        // The info claims 0 to 0.2 while the descriptor allows -1000 to 1000. A value set through
        // the info is held to 0.2, one set straight on the filter is not, so the value that
        // arrives tells which way it took.
        if (index == 7 || index == 2)
            return std::make_unique<zvaudiofilterhost::AudioFilterParameterInfo>(
                zvaudiofilterhost::AudioFilterParameter{"narrow", 0.0, 0.2, 0.0});
        return AudioFilter::GetParameterInfo(index);
    }

private:
    static const zvaudiofilterhost::AudioFilterDescriptor& Descriptor()
    {
        // A function-local static exists before the base constructor asks for it and lives on
        // after the filter, so the reference passed to the base stays valid.
        static const zvaudiofilterhost::AudioFilterDescriptor descriptor = [] {
            std::vector<zvaudiofilterhost::AudioFilterParameter> parameters;
            // The starting value 7 marks a parameter that nobody has set; none of the values the
            // test expects from a setting is 7.
            for (int i = 0; i < 13; ++i)
                parameters.push_back({"P" + std::to_string(i), -1000.0, 1000.0, 7.0});
            return zvaudiofilterhost::AudioFilterDescriptor(u"test.Recording", u"Recording", {}, std::move(parameters), {});
        }();
        return descriptor;
    }
};

TEST(MusicRetargetFilterParameters, EachSettingReachesItsParameter)
{
    // The values are chosen to be told apart at the filter: 61/2 arrives as 30.5 and 3/2 as 1.5,
    // so two settings that were swapped would show.
    Settings settings;
    settings.maximumSlack = 0.5f;
    settings.timbreWeight = 0.25f;
    settings.chromaWeight = 0.75f;
    // This value never arrives: the filter gives no info for parameter 12, which therefore stays
    // at 7.
    settings.parameter12Value = 3.0f;
    settings.minimumLoopBeats = 16;
    settings.targetDuration = Rational(61, 2);
    settings.sourceClipRangeStart = Rational(3, 2);
    settings.sourceClipDuration = Rational(20);
    settings.startAtBeginning = true;
    settings.endAtEnd = false;
    settings.stretchExact = true;
    const boost::intrusive_ptr<RecordingFilter> filter(new RecordingFilter);
    remix::SetRemixFilterParameters(settings, *filter);
    // Indexed by filter parameter, not in the order of the settings above. The timbre weight of
    // 0.25 goes to parameter 7 through the narrow info and ends at 0.2; the switches arrive as 0
    // or 1, as endAtEnd does with 0 in parameter 3.
    const float expected[13] = {
        30.5f, 0.5f,
        1.0f,  // straight, not through its info's narrower range
        0.0f, 1.0f,
        7.0f,  // the kind of work is not a setting
        16.0f,
        0.2f,  // through its info
        0.75f, 1.5f, 20.0f,
        7.0f,  // results or not is not a setting
        7.0f,  // no info: the filter's own value
    };
    for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(filter->GetParameter(i), expected[i]) << "parameter " << i;
}

TEST_F(MusicRetargetUtils, RemixOperationsAreNamedByTheirKindOfWorkOnly)
{
    const AudioClipPtr other(
        dynamic_cast<hbe::AudioSourceSequenceClip*>(AddClip(session, AddTrack(session), 0, 48000, source).get()));
    // A different clip and a different target, yet the same kind of work as the first operation,
    // so the two hashes have to be equal.
    Settings tuned;
    tuned.targetDuration = Rational(3);
    const auto render = remix::CreateRemixOperation(clip, Settings(), false, nullptr);
    const auto otherRender = remix::CreateRemixOperation(other, tuned, false, nullptr);
    // Three kinds are told apart: a render that has to search, a render from results that are
    // already there, and an analysis. Each pair of kinds must differ in its hash.
    const auto fromResults = remix::CreateRemixOperation(clip, Settings(), false, SomeResults());
    const auto analysis = remix::CreateRemixOperation(clip, Settings(), true, nullptr);
    ASSERT_TRUE(render && otherRender && fromResults && analysis);
    EXPECT_EQ(render->GetHash(), otherRender->GetHash());
    EXPECT_NE(fromResults->GetHash(), render->GetHash());
    EXPECT_NE(analysis->GetHash(), render->GetHash());
    EXPECT_NE(analysis->GetHash(), fromResults->GetHash());
    // The same on every run and machine.
    EXPECT_EQ(render->GetHash().AsStdString(), "763e21da-2304-6e45-4f53-d4d858d62e48");
    EXPECT_EQ(analysis->GetGeneralDescription(), u"Analyze Clip for Remix");

    // Nothing without a source.
    const AudioClipPtr offline(
        dynamic_cast<hbe::AudioSourceSequenceClip*>(AddClip(session, AddTrack(session), 0, 48000).get()));
    // A clip added without a source sequence has nothing to read, so no operation is made; callers
    // have to expect null.
    EXPECT_FALSE(remix::CreateRemixOperation(offline, Settings(), false, nullptr));
}

TEST_F(MusicRetargetUtils, TheRetargetedClipsAreThoseWithResults)
{
    // Starts with an entry, so that the call without a session shows that it empties the list
    // besides returning false.
    std::vector<remix::ClipPtr> clips{clip};
    EXPECT_FALSE(remix::GetRetargetedClips(nullptr, clips));
    EXPECT_TRUE(clips.empty());
    // Offline clips count too: the session knows these two by their files.
    const auto other = AddClip(session, AddTrack(session), 0, 48000, source);
    session->AddSpecifierForOfflineClip(clip, new app::AssetSpecifier(u"/missing/a.wav"));
    session->AddSpecifierForOfflineClip(other, new app::AssetSpecifier(u"/missing/b.wav"));
    // The session knows both clips, but neither has results yet; false means that none was found.
    EXPECT_FALSE(remix::GetRetargetedClips(session, clips));
    Settings::SetMusicRetargetResults(List(), SomeResults());
    ASSERT_TRUE(remix::GetRetargetedClips(session, clips));
    // The other clip is known to the session in the same way but has no results, so it is left
    // out.
    EXPECT_EQ(clips, std::vector<remix::ClipPtr>{clip});
}

TEST_F(MusicRetargetUtils, TheRetargetedClipsComeInTrackOrderAndByStartInEachTrack)
{
    // Made in another order than the tracks' (and than where they sit in memory): their remixes
    // start in the order given here, whatever the addresses.
    const TrackPtr second = AddTrack(session);
    // Added in the order late, early, and before the clip on the first track, so the order of
    // creation contradicts the expected one at both levels.
    const auto late = AddClip(session, second, 4 * 48000, 5 * 48000, source);
    const auto early = AddClip(session, second, 0, 48000, source);
    const auto first = AddClip(session, track, 0, 48000, source);
    const auto without = AddClip(session, second, 6 * 48000, 7 * 48000, source); // no results
    // A braced list needs a single element type, so the fixture's audio clip is wrapped as a
    // ClipPtr. One path serves for all the specifiers.
    for (const auto& made : {late, early, first, without, remix::ClipPtr(clip)})
        session->AddSpecifierForOfflineClip(made, new app::AssetSpecifier(u"/missing/a.wav"));
    for (const auto& remixed : {late, early, first, remix::ClipPtr(clip)})
        Settings::SetMusicRetargetResults(*remixed->GetPropertyList(), SomeResults());
    std::vector<remix::ClipPtr> clips;
    ASSERT_TRUE(remix::GetRetargetedClips(session, clips));
    // The first track comes first with its clips at 0 s and 1 s, then the second with 0 s and 4 s.
    // Sorting by start alone would have put early before clip; the clip at 6 s has no results and
    // is missing.
    EXPECT_EQ(clips, (std::vector<remix::ClipPtr>{first, clip, early, late}));
}

TEST_F(MusicRetargetUtils, ThePlacementGoesBackOutsideTheHistory)
{
    // Fade offsets count from the clip's start: the clip is 2 s long, so the fade-out covers
    // samples 91200 to 96000 and ends with the clip.
    hbe::FadeParams in, out;
    in.beginOffset = 0, in.endOffset = 4800, in.fadeIn = true;
    out.beginOffset = 2 * 48000 - 4800, out.endOffset = 2 * 48000;
    clip->SetFadeInParams(in);
    clip->SetFadeOutParams(out);
    clip->SetContentInPoint(24000);
    // The move keeps the placement the clip has when it is constructed, so it has to be made
    // before anything below changes the clip.
    const boost::intrusive_ptr<hbe::ClipMove> saved(
        new hbe::ClipMove(clip, session->GetMultitrackSequence()->TrackForClip(clip)));
    // As a remix leaves it: shorter, elsewhere, from another offset, without fades.
    clip->SetStartTime(5 * 48000);
    clip->SetEndTime(6 * 48000);
    clip->SetContentInPoint(0);
    clip->SetFadeInParams({});
    clip->SetFadeOutParams({});
    // The newest undo entry is remembered and compared after the restore. If it is still the same
    // one, putting the clip back has posted no step of its own.
    const auto entry = session->GetUndoer()->CouldUndoAction();
    remix::RestoreClipPlacement(session, clip, saved);
    // Everything disturbed above has to return: start, end, content offset and both fades.
    EXPECT_EQ(clip->GetStartTime(), 48000);
    EXPECT_EQ(clip->GetEndTime(), 3 * 48000);
    EXPECT_EQ(clip->GetContentInPoint(), 24000);
    EXPECT_EQ(clip->GetFadeInParams().endOffset, 4800);
    EXPECT_EQ(clip->GetFadeOutParams().beginOffset, 2 * 48000 - 4800);
    EXPECT_EQ(clip->GetFadeOutParams().endOffset, 2 * 48000);
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), entry);
}

} // namespace
