// Installing a remix on a clip as an undoable step: the swap of its proxy sequence and results,
// and the recorded source range in samples.

#include <functional>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Remix/MusicRetargetActions.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "hbe/PropertyList.h"
#include "hbe/StretchParameters.h"
#include "hvc/components/MusicRetarget.h"

namespace {

using namespace sessiontest;
using Settings = hbe::ClipMusicRetargetParameters;
using Rational = Settings::Rational;
using Results = hvc::components::MusicRetargetResults;
using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

std::shared_ptr<Results> ResultsOf(int64_t start)
{
    return std::make_shared<Results>(std::vector<Results::Segment>{{Rational(start), Rational(2), Rational(1, 5)}});
}

boost::intrusive_ptr<hbe::AudioSourceSequence> Audio(int rate, float level)
{
    return rendertest::Generated(2, rate, rate, [level](int, int64_t) { return level; });
}

AudioClipPtr ClipOf(const SessionPtr& session, const boost::intrusive_ptr<hbe::AudioSourceSequence>& source)
{
    return AudioClipPtr(
        dynamic_cast<hbe::AudioSourceSequenceClip*>(AddClip(session, AddTrack(session), 0, 24000, source).get()));
}

TEST(SwapRetargetSequenceAction, UndoPutsBackExactlyTheProxyAndResultsItFound)
{
    const SessionPtr session = NewSession(48000);
    const AudioClipPtr clip = ClipOf(session, Audio(48000, 0.1f));
    ASSERT_TRUE(clip);
    const auto before = Audio(48000, 0.2f), remixed = Audio(48000, 0.3f);
    clip->SetProxyAudioSourceSequence(before);
    Settings::SetMusicRetargetResults(*clip->GetPropertyList(), ResultsOf(1));
    struct Case {
        const char* what;
        std::shared_ptr<Results> results;
    } cases[] = {{"new results", ResultsOf(5)}, {"no results: they are removed", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const boost::intrusive_ptr<app::SwapRetargetSequenceAction> swap(
            new app::SwapRetargetSequenceAction(clip, remixed, c.results, u"Remix"));
        EXPECT_EQ(swap->GetActionString(), u"Remix");
        swap->Redo();
        EXPECT_EQ(clip->GetProxyAudioSourceSequence(), remixed);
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
    empty->Redo();
    EXPECT_EQ(clip->GetProxyAudioSourceSequence(), before);
    EXPECT_TRUE(Settings::HasMusicRetargetResults(*clip->GetPropertyList()));
    const boost::intrusive_ptr<app::SwapRetargetSequenceAction> none(
        new app::SwapRetargetSequenceAction(nullptr, remixed, nullptr, u"Remix"));
    none->Redo();
    none->Undo();
    session->SetDocumentReadyForClose();
}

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
        const AudioClipPtr clip = ClipOf(session, Audio(c.rate, 0.1f));
        ASSERT_TRUE(clip);
        Settings settings;
        settings.sourceClipRangeStart = c.start;
        settings.sourceClipDuration = c.duration;
        Settings::SetClipMusicRetargetParameters(settings, *clip->GetPropertyList());
        int64_t offset = -1, length = -1;
        app::MusicRetargetUtils::GetSourceRangeInSamples(clip, offset, length);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(length, c.length);
    }
    // A damaged session's zero denominators read as the defaults: no division by zero.
    const AudioClipPtr damaged = ClipOf(session, Audio(48000, 0.1f));
    Settings settings;
    settings.sourceClipDuration = Rational(5);
    Settings::SetClipMusicRetargetParameters(settings, *damaged->GetPropertyList());
    ASSERT_TRUE(damaged->GetPropertyList()->SetNestedProperty(hbe::kMusicRetargetParametersProperty,
                                                              "SourceClipDuration/Denominator", 0LL));
    int64_t offset = -1, length = -1;
    app::MusicRetargetUtils::GetSourceRangeInSamples(damaged, offset, length);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 0);
    session->SetDocumentReadyForClose();
}

TEST(SetRetargetSequenceAction, TheClipTakesTheRemixedLengthOrIsStretchedToTheExactTarget)
{
    const SessionPtr session = NewSession(100 * 48000);
    const auto source = rendertest::Generated(2, 40 * 48000, 48000, [](int, int64_t) { return 0.25f; });
    const auto remixed = rendertest::Generated(2, 29 * 48000, 48000, [](int, int64_t) { return 0.5f; });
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
        stretch.stretchMode = c.mode;
        clip->SetStretchParameters(stretch);
        const auto set = app::MusicRetargetActions::CreateSetRetargetSequenceAction(session, clip, remixed, ResultsOf(0), u"");
        ASSERT_TRUE(set);
        set->Redo();
        EXPECT_EQ(clip->GetProxyAudioSourceSequence(), remixed);
        EXPECT_EQ(clip->GetStretchParameters().stretchMode, c.modeAfter);
        if (c.stretched) {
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

} // namespace
