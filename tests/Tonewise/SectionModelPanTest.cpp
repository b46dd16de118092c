/*
 * Drives the pan section model over a stereo clip and checks what each call leaves on that clip.
 * Writes enter through the model's normalized parameters; the tests then look at the volume
 * component's pan, its keyframes, the clip's stored properties and the change notices. Some tests
 * go the other way and alter the clip directly, to see the model follow. The notices are collected
 * after SetActive(true), and each test gets its own session, track and clip from the fixture.
 */
#include <vector>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/SectionModelPan.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioParams.h"
#include "hbe/Clip.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionParams.h"

namespace tw = app::Tonewise;
using P = tonewise::SectionModelPanParams;
using Model = boost::intrusive_ptr<tw::SectionModelPan>;

namespace {

class SectionModelPan : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(48000 * 10);
        track = sessiontest::AddTrack(session);
        clip = sessiontest::AddClip(session, track, 0, 48000);
        model = new tw::SectionModelPan("mode_dialogue", clip, false);
    }

    // A failed read is recorded but does not end the test. The -1 start value lies outside the
    // normalized range, so it cannot pass for a real answer if nothing was written.
    float Read(int id) const
    {
        float value = -1.0f;
        EXPECT_EQ(model->GetParamNormalized(id, value), tonewise::kResult_NoError);
        return value;
    }
    hvc::KeyframeContainer& Keyframes(hbe::AudioGainComp::Parameter p) const
    {
        return clip->GetVolumeComp()->GetAudioParams()->GetAudioParam(p)->GetKeyframeContainer();
    }
    float ComponentPan() const { return clip->GetVolumeComp()->GetParam(hbe::AudioGainComp::kPan); }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr track;
    sessiontest::ClipPtr clip;
    Model model;
};

TEST_F(SectionModelPan, ThePanIsLockedWhileAutomatedOrForAClipNeitherMonoNorStereo)
{
    EXPECT_EQ(Read(P::kLocked), 0.0f) << "stereo";
    // Keyframes are value and position pairs, here a fall from 0.25 to 0 over the clip's 48000
    // samples.
    Keyframes(hbe::AudioGainComp::kVolume).SetKeyframes({{0.25f, 0}, {0.0f, 48000}});
    EXPECT_EQ(Read(P::kLocked), 0.0f) << "a volume envelope leaves the pan free";
    EXPECT_EQ(model->SetParamNormalized(P::kLocked, 1.0f), tonewise::kResult_ReadOnly);

    std::vector<std::pair<int, float>> heard;
    const boost::signals2::scoped_connection c =
        model->RegisterForModelChanges([&heard](int id, float value) { heard.emplace_back(id, value); });
    model->SetActive(true);
    // One keyframe is enough to lock the pan, and emptying the container frees it again.
    Keyframes(hbe::AudioGainComp::kPan).SetKeyframes({{0.5f, 0}});
    EXPECT_EQ(Read(P::kLocked), 1.0f);
    Keyframes(hbe::AudioGainComp::kPan).SetKeyframes({});
    EXPECT_EQ(Read(P::kLocked), 0.0f);
    // Each transition is announced exactly once, carrying the new lock value.
    EXPECT_EQ(heard, (std::vector<std::pair<int, float>>{{P::kLocked, 1.0f}, {P::kLocked, 0.0f}}));

    const auto surround = hbe::AudioSourceSequenceClip::CreateClip(0, 48000, 0,
                                                                   hbe::AudioFormat::CreateDefaultAudioFormat(6, 48000),
                                                                   nullptr);
    float locked = -1.0f;
    EXPECT_EQ(Model(new tw::SectionModelPan("mode_dialogue", surround, false))->GetParamNormalized(P::kLocked, locked), 0);
    EXPECT_EQ(locked, 1.0f) << "six channels";
}

TEST_F(SectionModelPan, TheSectionSwitchCentresAndRestoresTheStoredPan)
{
    model->SetActive(true);
    std::vector<std::pair<int, float>> heard;
    const boost::signals2::scoped_connection c =
        model->RegisterForModelChanges([&heard](int id, float value) { heard.emplace_back(id, value); });
    ASSERT_EQ(model->SetParamNormalized(P::kPan, 0.25f), 0);
    // The normalized range 0 to 1 covers -100 to 100, so 0.25 * 200 - 100 = -50 and 0.5 is the
    // centre.
    EXPECT_FLOAT_EQ(ComponentPan(), -50.0f);
    EXPECT_EQ(heard, (std::vector<std::pair<int, float>>{{P::kPan, 0.25f}}));
    heard.clear();
    model->SetParamNormalized(P::kPan, 0.25f);
    EXPECT_TRUE(heard.empty()) << "the value it has writes nothing";

    model->SetParamNormalized(P::kEnabled, 0.0f);
    EXPECT_FLOAT_EQ(ComponentPan(), 0.0f) << "off: the centre";
    EXPECT_FLOAT_EQ(Read(P::kPan), 0.25f) << "off, the stored pan reads";
    float stored = 0.0f;
    // While the section is off the component holds 0, so the user's value survives only in this
    // clip property.
    ASSERT_TRUE(tw::GetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip), "PanSection/Pan/Value", stored));
    EXPECT_FLOAT_EQ(stored, 0.25f);
    model->SetParamNormalized(P::kEnabled, 1.0f);
    EXPECT_FLOAT_EQ(ComponentPan(), -50.0f) << "on: restored";

    // Written past the model: (50 + 100) / 200 = 0.75. The older stored 0.25 must not win while
    // the section is on.
    clip->GetVolumeComp()->SetParam(hbe::AudioGainComp::kPan, 50.0f);
    EXPECT_FLOAT_EQ(Read(P::kPan), 0.75f) << "on, the clip's own pan reads";
}

TEST_F(SectionModelPan, MakesNoModelWithoutAnAudioSourceSequenceClip)
{
    // An empty clip pointer yields an empty model, so callers have to test the result before using
    // it.
    EXPECT_FALSE(tw::CreatePanSectionModel("mode_dialogue", {}, session, nullptr, false));
    EXPECT_EQ(tw::CreatePanSectionModel("mode_dialogue", {}, session, clip, false)->GetName(), "model_pan");
}

} // namespace
