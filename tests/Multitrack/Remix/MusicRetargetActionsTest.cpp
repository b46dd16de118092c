// Installing a remix on a clip as an undoable step: the swap of its proxy sequence and results,
// the clip's automation following the remix and coming back, and the recorded source range in
// samples.

#include <functional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Remix/MusicRetargetActions.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/AudioClipUtils.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioParam.h"
#include "hbe/PropertyList.h"
#include "hbe/StretchParameters.h"
#include "hvc/KeyframeContainer.h"
#include "hvc/components/MusicRetarget.h"

namespace {

using namespace sessiontest;
using Settings = hbe::ClipMusicRetargetParameters;
using Rational = Settings::Rational;
using Results = hvc::components::MusicRetargetResults;
using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

// Builds clips over generated audio of constant level, installs a remix on them through undoable
// actions, and compares the clip's proxy sequence, results, stretch, length and keyframes after
// each redo and undo. The small builders here supply sequences, clips and results. Automation has
// to be recorded on the clip before a set action is created, because both the remapping and the
// later reset work from that record. Settings are stored in the clip's property list, where the
// actions find them. Tests that use a session close by marking its document ready for close.
std::shared_ptr<Results> ResultsOf(int64_t start)
{
    return std::make_shared<Results>(std::vector<Results::Segment>{{Rational(start), Rational(2), Rational(1, 5)}});
}

// One second of audio, as the length in samples equals the rate. Each call makes a new sequence,
// so the tests can tell sequences apart by pointer.
boost::intrusive_ptr<hbe::AudioSourceSequence> Audio(int rate, float level)
{
    return rendertest::Generated(2, rate, rate, [level](int, int64_t) { return level; });
}

// Every call adds a track of its own, so clips made in a loop do not share one. The clip is 24000
// samples long, the length an undo has to return to. The result is null if the added clip is of
// another type, hence the asserts in the callers.
AudioClipPtr ClipOf(const SessionPtr& session, const boost::intrusive_ptr<hbe::AudioSourceSequence>& source)
{
    return AudioClipPtr(
        dynamic_cast<hbe::AudioSourceSequenceClip*>(AddClip(session, AddTrack(session), 0, 24000, source).get()));
}

/// (time, value, first flag, second flag), to compare and print keyframe sets.
using Key = std::tuple<int64_t, float, bool, bool>;

// Keeps the order of the set, so comparing two vectors checks times, values and both flags at once
// and prints readable differences.
std::vector<Key> Keys(const hvc::KeyframeSet& keyframes)
{
    std::vector<Key> keys;
    for (const auto& k : keyframes)
        keys.emplace_back(k.GetTime(), k.GetValue(), k.GetFirstFlag(), k.GetSecondFlag());
    return keys;
}

// Returns the clip's live container and not a copy: setting keyframes through it changes the clip,
// and what it holds changes with each redo and undo.
hvc::KeyframeContainer& Automation(const AudioClipPtr& clip, int parameter)
{
    return clip->GetComponent(hbe::kComponentSlot_ClipGain)->GetAudioParams()->GetAudioParam(parameter)->GetKeyframeContainer();
}

/// What remix set-up records of the clip's automation: every parameter of every component.
void RecordAutomation(const AudioClipPtr& clip)
{
    std::vector<hbe::ComponentKeyframeInfo> infos;
    hbe::AudioClipUtils::IterateOverClipComponents(
        clip, [&infos](const boost::intrusive_ptr<hbe::AudioComponent>& component, uint32_t parameter,
                       const hvc::KeyframeSet& keyframes) {
            hbe::AudioClipUtils::GetComponentsKeyframesInfo(infos, component, parameter, keyframes);
        });
    // Stored in one go after the walk, so the clip's record becomes the complete list gathered
    // above.
    hbe::AudioClipUtils::SetClipComponentInfos(clip, infos);
}

// The clip already has a proxy and results before the swap, so the undo has something specific to
// restore in both cases.
TEST(SwapRetargetSequenceAction, UndoPutsBackExactlyTheProxyAndResultsItFound)
{
    const SessionPtr session = NewSession(48000);
    const AudioClipPtr clip = ClipOf(session, Audio(48000, 0.1f));
    ASSERT_TRUE(clip);
    const auto before = Audio(48000, 0.2f), remixed = Audio(48000, 0.3f);
    // The state every undo must return to: this proxy, and the results starting at 1.
    clip->SetProxyAudioSourceSequence(before);
    Settings::SetMusicRetargetResults(*clip->GetPropertyList(), ResultsOf(1));
    struct Case {
        const char* what;
        std::shared_ptr<Results> results;
    } cases[] = {{"new results", ResultsOf(5)}, {"no results: they are removed", nullptr}};
    // The same clip is used for both cases. The second therefore starts from what the first undo
    // left, and would fail if that were incomplete.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const boost::intrusive_ptr<app::SwapRetargetSequenceAction> swap(
            new app::SwapRetargetSequenceAction(clip, remixed, c.results, u"Remix"));
        EXPECT_EQ(swap->GetActionString(), u"Remix");
        swap->Redo();
        EXPECT_EQ(clip->GetProxyAudioSourceSequence(), remixed);
        // Fetched once, since the second case expects no results and the comparison needs a
        // non-null pointer.
        const auto held = Settings::GetMusicRetargetResults(*clip->GetPropertyList());
        if (c.results) {
            ASSERT_TRUE(held);
            EXPECT_EQ(*held, *c.results);
        } else {
            EXPECT_FALSE(held);
        }
        swap->Undo();
        EXPECT_EQ(clip->GetProxyAudioSourceSequence(), before);
        ASSERT_TRUE(Settings::GetMusicRetargetResults(*clip->GetPropertyList()));
        EXPECT_EQ(*Settings::GetMusicRetargetResults(*clip->GetPropertyList()), *ResultsOf(1));
    }
    // Without a sequence nothing changes either way.
    const boost::intrusive_ptr<app::SwapRetargetSequenceAction> empty(
        new app::SwapRetargetSequenceAction(clip, nullptr, nullptr, u"Remix"));
    // The results passed here are null as well, which removed them in the case above. Without a
    // sequence they must stay.
    empty->Redo();
    EXPECT_EQ(clip->GetProxyAudioSourceSequence(), before);
    EXPECT_TRUE(Settings::HasMusicRetargetResults(*clip->GetPropertyList()));
    // With no clip at all both directions must simply return. There is nothing to compare, so
    // running through is the test.
    const boost::intrusive_ptr<app::SwapRetargetSequenceAction> none(
        new app::SwapRetargetSequenceAction(nullptr, remixed, nullptr, u"Remix"));
    none->Redo();
    none->Undo();
    session->SetDocumentReadyForClose();
}

// Both values are rational seconds multiplied by the source's rate and cut to whole samples. One
// eleventh of a second at 44100 is 4009.09, giving 4009, and two elevenths are 8018.18, giving
// 8018.
TEST(MusicRetargetSourceRange, TheRecordedRangeInSamplesOfTheSourcesRate)
{
    struct Case {
        const char* what;
        int rate;
        Rational start, duration;
        int64_t offset, length;
    } cases[] = {
        {"whole seconds", 48000, Rational(3, 2), Rational(10), 72000, 480000},
        {"a third of a second at 44.1 kHz", 44100, Rational(1, 3), Rational(2, 3), 14700, 29400},
        {"truncated", 44100, Rational(1, 11), Rational(2, 11), 4009, 8018},
        {"a negative length is kept for the caller's fall-back", 48000, Rational(0), Rational(-1), 0, -48000},
    };
    const SessionPtr session = NewSession(48000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The session stays at 48000 while some sources run at 44100, so using the session's rate
        // would give 16000 and not 14700 for a third of a second.
        const AudioClipPtr clip = ClipOf(session, Audio(c.rate, 0.1f));
        ASSERT_TRUE(clip);
        Settings settings;
        settings.sourceClipRangeStart = c.start;
        settings.sourceClipDuration = c.duration;
        Settings::SetClipMusicRetargetParameters(settings, *clip->GetPropertyList());
        // Started at -1, so a call that left either output untouched would not pass for a result
        // of 0.
        int64_t offset = -1, length = -1;
        app::MusicRetargetUtils::GetSourceRangeInSamples(clip, offset, length);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(length, c.length);
    }
    // A damaged session's zero denominators read as the defaults: no division by zero.
    const AudioClipPtr damaged = ClipOf(session, Audio(48000, 0.1f));
    Settings settings;
    // Five seconds would be 240000 samples. The length of 0 below shows that the whole fraction
    // falls back to its default once the denominator is damaged.
    settings.sourceClipDuration = Rational(5);
    Settings::SetClipMusicRetargetParameters(settings, *damaged->GetPropertyList());
    // Written straight into the stored property, past the Rational type, to leave a numerator of 5
    // over a denominator of 0.
    ASSERT_TRUE(damaged->GetPropertyList()->SetNestedProperty(hbe::kMusicRetargetParametersProperty,
                                                              "SourceClipDuration/Denominator", 0LL));
    int64_t offset = -1, length = -1;
    app::MusicRetargetUtils::GetSourceRangeInSamples(damaged, offset, length);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 0);
    session->SetDocumentReadyForClose();
}

// The remix is 29 seconds and the target 30. An exact target stretches by 1440000 / 1392000, about
// 1.034, to reach 1440000 samples, while an inexact one leaves the clip at the remix's 1392000.
TEST(SetRetargetSequenceAction, TheClipTakesTheRemixedLengthOrIsStretchedToTheExactTarget)
{
    const SessionPtr session = NewSession(100 * 48000);
    const auto source = rendertest::Generated(2, 40 * 48000, 48000, [](int, int64_t) { return 0.25f; });
    const auto remixed = rendertest::Generated(2, 29 * 48000, 48000, [](int, int64_t) { return 0.5f; });
    // Stretching that was off is switched to real time when it is needed, a rendered stretch keeps
    // its mode, and without an exact target the mode is not touched.
    struct Case {
        bool exact;
        uint32_t mode;
        bool stretched; // a stretch step is in the compound
        uint32_t modeAfter;
    } cases[] = {
        {true, hbe::StretchParameters::MODE_OFF, true, hbe::StretchParameters::MODE_REALTIME},
        {true, hbe::StretchParameters::MODE_RENDERED, true, hbe::StretchParameters::MODE_RENDERED},
        {false, hbe::StretchParameters::MODE_OFF, false, hbe::StretchParameters::MODE_OFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const AudioClipPtr clip = ClipOf(session, source);
        Settings settings;
        settings.musicRetargetingEnabled = true;
        settings.stretchExact = c.exact;
        settings.targetDuration = Rational(30);
        Settings::SetClipMusicRetargetParameters(settings, *clip->GetPropertyList());
        hbe::StretchParameters stretch;
        // Set before the action is created, because the mode found on the clip decides which mode
        // it ends up with.
        stretch.stretchMode = c.mode;
        clip->SetStretchParameters(stretch);
        const auto set = app::MusicRetargetActions::CreateSetRetargetSequenceAction(session, clip, remixed, ResultsOf(0), u"");
        ASSERT_TRUE(set);
        set->Redo();
        EXPECT_EQ(clip->GetProxyAudioSourceSequence(), remixed);
        EXPECT_EQ(clip->GetStretchParameters().stretchMode, c.modeAfter);
        if (c.stretched) {
            // Compared without a tolerance, so the ratio has to be this very quotient of sample
            // counts and not a rounded version of it.
            EXPECT_EQ(clip->GetStretchRatio(), 1440000.0 / 1392000.0);
            EXPECT_EQ(clip->GetDuration(), 1440000);
        } else {
            EXPECT_EQ(clip->GetDuration(), remixed->GetDuration());
        }
        EXPECT_EQ(clip->GetContentInPoint(), 0);
        // Undone: the length and stretch back. (The swap leaves a proxy it would replace by none.)
        set->Undo();
        EXPECT_EQ(clip->GetDuration(), 24000);
        EXPECT_EQ(clip->GetStretchParameters().stretchMode, c.mode);
    }
    session->SetDocumentReadyForClose();
}

// A keyframe inside a segment moves to where that moment now plays: source time minus the
// segment's start, plus the length of the segments before it. In the second case 10.5 s lies half
// a second into the second one-second segment and lands at 1.5 s. Further keyframes are sampled
// from the recorded curve near the segments' edges.
TEST(SetRetargetSequenceAction, TheAutomationFollowsWhereEachMomentOfTheSourcePlays)
{
    constexpr int64_t r = 48000;
    // The volume envelope before the remix, in samples of the source: at 0.5 s, 1.5 s, 5.25 s
    // (both flags set), 7 s, 10.5 s and 12 s.
    hvc::KeyframeSet recorded{{0.1f, r / 2}, {0.3f, 3 * r / 2}, {0.5f, 21 * r / 4, true, true},
                              {0.7f, 7 * r},             {0.9f, 21 * r / 2}, {1.0f, 12 * r}};
    // A separate copy of the envelope to read values from, since the clip's own container is
    // rewritten by the redo.
    hvc::KeyframeContainer curve;
    curve.SetKeyframes(recorded, false);
    using Segment = Results::Segment;
    // The third value of a segment. Half of it sets the sampling points in from the edges: a fifth
    // of a second is 9600 samples, so the curve is read 4800 in, and a tenth gives 2400.
    const Rational tenth(1, 10), fifth(1, 5);
    // A recorded keyframe carried to its new time with its value. Its first flag is kept, and the
    // second is expected to be false even for the keyframe that had both set.
    struct Remapped {
        int64_t time;
        float value;
        bool first;
    };
    // A keyframe the remix adds. Its value is not a recorded one but the curve's value at the
    // probe time.
    struct Sampled {
        int64_t time;
        int64_t probe; // where the recorded curve is read
    };
    // In the stretched case times are halved, mapped and doubled again. The keyframe at 10.5 s is
    // source time 5.25 s, which plays at 0.25 s of the remix and so at 0.5 s of the clip. The one
    // at 12 s becomes 6 s, then 1 s, then 2 s. In the case of three segments, the added times
    // carry one extra sample in the second and two in the third.
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        double stretch; // 0: stretching off
        bool keyframes;
        std::vector<Remapped> remapped;
        std::vector<Sampled> sampled;
    } cases[] = {
        {"one segment: 5.25 s plays at 0.25 s, 7 s lies just past it",
         {{Rational(5), Rational(2), fifth}}, 0.0, true,
         {{r / 4, 0.5f, true}},
         {{0, 5 * r + 4800}, {2 * r - 4800, 7 * r - 4800}}},
        {"three segments moved about; times before, between and after them are not used",
         {{Rational(1), Rational(1), tenth}, {Rational(10), Rational(1), tenth}, {Rational(5), Rational(1), tenth}},
         0.0, true,
         {{r / 2, 0.3f, false}, {3 * r / 2, 0.9f, false}, {9 * r / 4, 0.5f, true}},
         {{0, r + 2400},
          {r - 2400, 2 * r - 2400},
          {r + 2400 + 1, 10 * r + 2400},
          {2 * r - 2400 + 1, 11 * r - 2400},
          {2 * r + 2400 + 2, 5 * r + 2400},
          {3 * r + 2400 + 2, 6 * r - 2400}}},
        {"a moment that plays twice is copied twice",
         {{Rational(10), Rational(1), tenth}, {Rational(10), Rational(1), tenth}}, 0.0, true,
         {{r / 2, 0.9f, false}, {3 * r / 2, 0.9f, false}},
         {{0, 10 * r + 2400}, {r - 2400, 11 * r - 2400}, {r + 2400 + 1, 10 * r + 2400}, {2 * r + 2400 + 1, 11 * r - 2400}}},
        {"stretched twice as long: clip times are twice the source's",
         {{Rational(5), Rational(2), fifth}}, 2.0, true,
         {{r / 2, 0.9f, false}, {2 * r, 1.0f, false}},
         {{0, 5 * r + 4800}, {2 * (2 * r - 4800), 7 * r - 4800}}},
        {"a clip without automation stays without", {{Rational(1), Rational(1), tenth}}, 0.0, false, {}, {}},
    };
    const SessionPtr session = NewSession(100 * r);
    const auto source = rendertest::Generated(2, 20 * r, r, [](int, int64_t) { return 0.25f; });
    const auto remixed = rendertest::Generated(2, 3 * r, r, [](int, int64_t) { return 0.5f; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioClipPtr clip = ClipOf(session, source);
        ASSERT_TRUE(clip);
        // Set before the automation is recorded and the action is created, so the clip is already
        // stretched when its keyframe times are interpreted.
        if (c.stretch > 0.0) {
            hbe::StretchParameters stretch;
            stretch.stretchMode = hbe::StretchParameters::MODE_REALTIME;
            stretch.stretchRatio = c.stretch;
            clip->SetStretchParameters(stretch);
        }
        const hvc::KeyframeSet before = c.keyframes ? recorded : hvc::KeyframeSet();
        Automation(clip, hbe::AudioGainComp::kVolume).SetKeyframes(before);
        // Must follow SetKeyframes, as it stores what the clip holds at this moment. For the last
        // case it records an empty envelope.
        RecordAutomation(clip);
        Settings settings;
        settings.musicRetargetingEnabled = true;
        settings.targetDuration = Rational(3);
        Settings::SetClipMusicRetargetParameters(settings, *clip->GetPropertyList());

        const auto set = app::MusicRetargetActions::CreateSetRetargetSequenceAction(
            session, clip, remixed, std::make_shared<Results>(c.segments), u"");
        ASSERT_TRUE(set);
        set->Redo();
        hvc::KeyframeSet expected;
        // Building a KeyframeSet puts carried and sampled keyframes into one time order, so the
        // tables above may list them separately.
        for (const Remapped& k : c.remapped)
            expected.insert({k.value, k.time, k.first, false});
        for (const Sampled& k : c.sampled)
            expected.insert({curve.GetValue(k.probe), k.time});
        EXPECT_EQ(Keys(Automation(clip, hbe::AudioGainComp::kVolume).GetKeyframes()), Keys(expected));
        // The pan had no keyframes, and the remix must not give it sampled ones.
        EXPECT_TRUE(Automation(clip, hbe::AudioGainComp::kPan).IsEmpty());

        set->Undo();
        EXPECT_EQ(Keys(Automation(clip, hbe::AudioGainComp::kVolume).GetKeyframes()), Keys(before));
    }
    session->SetDocumentReadyForClose();
}

// A reset takes its clip range from the settings, 2 s in and 10 s long, and its automation from
// the record. It does not undo the set action: whatever was changed in between is replaced, and
// returns when the reset itself is undone.
TEST(ResetRetargetSequenceAction, TheSourceRangeEmptyFadesAndTheRecordedAutomationComeBack)
{
    constexpr int64_t r = 48000;
    const SessionPtr session = NewSession(100 * r);
    const auto source = rendertest::Generated(2, 40 * r, r, [](int, int64_t) { return 0.25f; });
    const auto remixed = rendertest::Generated(2, 29 * r, r, [](int, int64_t) { return 0.5f; });
    const AudioClipPtr clip = ClipOf(session, source);
    ASSERT_TRUE(clip);
    const hvc::KeyframeSet volume{{0.2f, r, true, false}, {0.4f, 3 * r}};
    Automation(clip, hbe::AudioGainComp::kVolume).SetKeyframes(volume);
    // Only the volume was recorded when remix was set up; the pan has automation of its own.
    RecordAutomation(clip);
    std::vector<hbe::ComponentKeyframeInfo> infos = hbe::AudioClipUtils::GetClipComponentInfos(clip);
    // RecordAutomation stores every parameter, the empty pan included. Dropping all but parameter
    // 0 leaves the pan unrecorded, which differs from being recorded as empty.
    std::erase_if(infos, [](const hbe::ComponentKeyframeInfo& info) { return info.parameter != 0; });
    ASSERT_EQ(infos.size(), 1u);
    hbe::AudioClipUtils::SetClipComponentInfos(clip, infos);
    const hvc::KeyframeSet pan{{0.5f, 1000}};
    Automation(clip, hbe::AudioGainComp::kPan).SetKeyframes(pan);

    Settings settings;
    settings.musicRetargetingEnabled = true;
    settings.stretchExact = true;
    settings.targetDuration = Rational(30);
    settings.sourceClipRangeStart = Rational(2);
    settings.sourceClipDuration = Rational(10);
    Settings::SetClipMusicRetargetParameters(settings, *clip->GetPropertyList());
    // One segment over the whole 29 seconds with a third value of 0, so nothing is cut or moved
    // about. The volume still changes, because the stretch to 30 seconds shifts its times.
    const auto results = std::make_shared<Results>(std::vector<Results::Segment>{{Rational(0), Rational(29), Rational(0)}});
    // The action is not kept. The test does not undo the set, it goes on to the reset from here.
    app::MusicRetargetActions::CreateSetRetargetSequenceAction(session, clip, remixed, results, u"")->Redo();
    ASSERT_EQ(clip->GetStretchRatio(), 1440000.0 / 1392000.0);
    EXPECT_NE(Keys(Automation(clip, hbe::AudioGainComp::kVolume).GetKeyframes()), Keys(volume));
    EXPECT_EQ(Keys(Automation(clip, hbe::AudioGainComp::kPan).GetKeyframes()), Keys(pan)) << "a set leaves it alone";

    // After the remix: fades, and more automation.
    hbe::FadeParams fade;
    fade.endOffset = r;
    clip->SetFadeInParams(fade);
    // Replaces the remapped volume, so the reset cannot succeed by leaving in place what it finds.
    Automation(clip, hbe::AudioGainComp::kVolume).SetKeyframes({{0.9f, 5}});
    Automation(clip, hbe::AudioGainComp::kPan).SetKeyframes({{0.7f, 7}});
    // A copy on purpose, because the reset below rewrites the container it is read from.
    const hvc::KeyframeSet volumeRemixed = Automation(clip, hbe::AudioGainComp::kVolume).GetKeyframes();

    settings.musicRetargetingEnabled = false;
    Settings::SetClipMusicRetargetParameters(settings, *clip->GetPropertyList());
    const auto reset = app::MusicRetargetActions::CreateResetRetargetSequenceAction(session, clip, u"");
    ASSERT_TRUE(reset);
    reset->Redo();
    EXPECT_EQ(clip->GetStretchRatio(), 1.0);
    // With the remix gone, the clip's proxy is its own source sequence again.
    EXPECT_EQ(clip->GetProxyAudioSourceSequence(), source);
    EXPECT_FALSE(Settings::HasMusicRetargetResults(*clip->GetPropertyList()));
    // The range comes from the stored settings: a start of 2 seconds is 96000 samples and a length
    // of 10 seconds is 480000, not the 24000 the clip was created with.
    EXPECT_EQ(clip->GetContentInPoint(), 2 * r);
    EXPECT_EQ(clip->GetDuration(), 10 * r);
    EXPECT_FALSE(clip->HasFadeIn());
    EXPECT_FALSE(clip->HasFadeOut());
    EXPECT_EQ(Keys(Automation(clip, hbe::AudioGainComp::kVolume).GetKeyframes()), Keys(volume));
    EXPECT_TRUE(Automation(clip, hbe::AudioGainComp::kPan).IsEmpty()) << "made after the remix, nothing recorded";

    reset->Undo();
    // The undo brings back the automation as it stood just before the reset, not the recorded one
    // and not the one the set action produced.
    EXPECT_EQ(Keys(Automation(clip, hbe::AudioGainComp::kVolume).GetKeyframes()), Keys(volumeRemixed));
    EXPECT_EQ(Keys(Automation(clip, hbe::AudioGainComp::kPan).GetKeyframes()), Keys(hvc::KeyframeSet{{0.7f, 7}}));
    EXPECT_TRUE(Settings::HasMusicRetargetResults(*clip->GetPropertyList()));

    // A clip whose remix was never set up here recorded nothing: a reset keeps its automation.
    const AudioClipPtr plain = ClipOf(session, source);
    // Gets the same settings as the other clip but no RecordAutomation call. With no record at all
    // the reset leaves the volume alone, whereas above a record lacking the pan led to the pan
    // being cleared.
    Settings::SetClipMusicRetargetParameters(settings, *plain->GetPropertyList());
    Automation(plain, hbe::AudioGainComp::kVolume).SetKeyframes(volume);
    app::MusicRetargetActions::CreateResetRetargetSequenceAction(session, plain, u"")->Redo();
    EXPECT_EQ(Keys(Automation(plain, hbe::AudioGainComp::kVolume).GetKeyframes()), Keys(volume));
    session->SetDocumentReadyForClose();
}

} // namespace
