/*
 * Checks the duration section, which turns a target length, a choice between stretching and
 * remixing, and a remix setting into actions on the clip. A recording subclass lets each action
 * run and then notes as text the state it left, so tests compare both the order and the effect of
 * the actions. The large table prepares a clip, makes one write and checks that record and the
 * stored target. The other tests cover reading and limits, the section switch and its notices,
 * losing the active document, a clip without a sample rate, and undo through the library's
 * executor.
 */
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "Document/DocumentManager.h"
#include "EditorTestSupport.h"
#include "Localization/LocString.h"
#include "SessionTestSupport.h"
#include "Tonewise/ActionExecutor.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/SectionModelDuration.h"
#include "Tonewise/SessionHandler.h"
#include "Tonewise/Tonewise.h"
#include "tonewise/Tonewise.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/ClipMusicRetargetParameters.h"
#include "hbe/MediaReader.h"
#include "hbe/PropertyList.h"
#include "tonewise/Actions.h"
#include "tonewise/Factory.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionMultiModel.h"
#include "tonewise/TonewiseConstants.h"
#include "zvundo/Action.h"

namespace tw = app::Tonewise;
using hbe::StretchParameters;
using Remix = hbe::ClipMusicRetargetParameters;

namespace {

constexpr int64_t kRate = 48000;

/// The section, telling what each action it ran left the clip with.
class RecordingDuration : public tw::SectionModelDuration {
public:
    using SectionModelDuration::SectionModelDuration;
    std::vector<std::string> posted;

protected:
    void PostClipAction(const boost::intrusive_ptr<zvundo::Action>& action) override
    {
        ASSERT_TRUE(action);
        // The base runs the action first, so the text below describes the clip after it and not
        // before.
        SectionModelDuration::PostClipAction(action);
        EXPECT_EQ(action->GetActionType(), tonewise::kActionType_SetSectionModelParam);
        const auto clip = boost::static_pointer_cast<hbe::AudioSourceSequenceClip>(GetClip());
        char text[128];
        // Actions are told apart by their localised names. Whatever is neither of the two remix
        // names is recorded as a stretch, so a changed name would show up in the tests as an
        // unexpected stretch line.
        if (action->GetActionString() == app::GetLocString("$$$/HvApplication/MusicRetargetUtils/RevertRemixSettings="
                                                            "Revert Remix Settings")) {
            std::snprintf(text, sizeof text, "revert");
        } else if (action->GetActionString() == app::GetLocString("$$$/HvApplication/MusicRetargetUtils/"
                                                                   "RetargetClip=Changed Retarget Parameters")) {
            // The target is a fraction, so 12.5 s is recorded as 25/2.
            const Remix r = Remix::GetClipMusicRetargetParameters(*clip->GetPropertyList());
            std::snprintf(text, sizeof text, "remix %s target=%lld/%lld setting=%g",
                          r.musicRetargetingEnabled ? "on" : "off", (long long)r.targetDuration.numerator(),
                          (long long)r.targetDuration.denominator(), r.parameter12Value);
        } else {
            const StretchParameters& p = clip->GetStretchParameters();
            std::snprintf(text, sizeof text, "stretch mode=%u ratio=%g type=%u", p.stretchMode, p.stretchRatio,
                          p.stretchType);
        }
        posted.emplace_back(text);
    }
};

class DurationSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(kRate * 200);
        track = sessiontest::AddTrack(session);
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
    }
    void TearDown() override
    {
        // A remix write starts the clip's analysis or render; each holds its step until it ends.
        EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        // Jobs being idle does not mean their main-thread work has run, so the main queue is
        // drained before the session is taken away.
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager::Get().SetActiveDocument(nullptr);
        app::DocumentManager::Get().RemoveDocument(session);
        session->SetDocumentReadyForClose();
    }

    sessiontest::ClipPtr Clip(double seconds)
    {
        const int64_t length = int64_t(seconds * kRate);
        // A track each, so that clips never meet.
        return sessiontest::AddClip(session, sessiontest::AddTrack(session), 0, length, edtest::MakeSource(length));
    }
    boost::intrusive_ptr<RecordingDuration> Model(const sessiontest::ClipPtr& clip)
    {
        return new RecordingDuration("mode_music", clip, session, false);
    }
    static float Seconds(const sessiontest::ClipPtr& clip) { return float(clip->GetDuration()) / float(kRate); }
    static float Read(const tw::SectionModelDuration& model, int id)
    {
        // The value is read normalised and converted back by the same model, so tests can be
        // written in seconds or hertz.
        float normalized = -1.0f, physical = -1.0f;
        EXPECT_EQ(model.GetParamNormalized(id, normalized), 0) << id;
        model.ToPhysical(id, normalized, physical);
        return physical;
    }
    static float StoredTarget(const sessiontest::ClipPtr& clip)
    {
        // -1 stands for no stored target, which differs from a stored 0.
        float target = -1.0f;
        tw::GetClipProperty(clip, "DurationSection/TargetDuration", target);
        return target;
    }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr track;
};

TEST_F(DurationSection, WritesOfTheTargetMethodAndRemixSetting)
{
    // The section's flag: never written (which is on), stored as on, stored as off.
    enum Flag { kAbsent, kOn, kOff };
    struct Setup {
        Flag flag = kAbsent;
        bool remixOn = false;      // remix enabled, original length 30 s
        bool stretched = false;    // the clip played at ratio 2 (20 s)
        float target = -1.0f;      // a stored target (negative: none)
        float remixSetting = 0.0f;
    };
    struct Case {
        const char* what;
        Setup setup;
        // 1 is the target, 2 the method and 3 the remix setting. A method below 0.5 is remix, from
        // 0.5 on it is stretch. A setting above 0.5 stores 0.2, and 0.5 or less stores 1.
        int id;
        float value; // seconds for the target, normalised otherwise
        // What the one write left behind, action by action; empty if the clip must not be touched.
        std::vector<std::string> posted;
        float storedTarget; // negative: none stored
    };
    // Stretching takes two actions on an unstretched clip: the first turns the mode on at ratio 1,
    // the second sets the ratio, 20 s / 10 s = 2.
    const std::string stretchOn = "stretch mode=1 ratio=1 type=0", stretchTwo = "stretch mode=1 ratio=2 type=0";
    // Ratios are taken against the 10 s of material, not the current length: a clip already
    // stretched to 20 s needs ratio 3 for 30 s. With remix on, a target is compared with the 30 s
    // original: 30.6 s is close enough to revert, 45 s is not. Writing 0 s clears the target and
    // brings the clip back to ratio 1 or reverts the remix. Changing from stretch to remix keeps
    // the stretched length, so 20 s becomes the remix target and is stored.
    const Case cases[] = {
        {"a target within 1e-5 s of the length", {kOn}, 1, 10.0f, {}, -1.0f},
        {"section on: stretching on, then the ratio", {kOn}, 1, 20.0f, {stretchOn, stretchTwo}, 20.0f},
        {"no section flag: on, so stretched", {}, 1, 20.0f, {stretchOn, stretchTwo}, 20.0f},
        {"section off: stored only", {kOff}, 1, 20.0f, {}, 20.0f},
        {"section off, a stretched clip: stretching off", {kOff, false, true}, 1, 30.0f,
         {"stretch mode=0 ratio=1 type=0"}, 30.0f},
        {"no section flag, a stretched clip: the new ratio", {kAbsent, false, true}, 1, 30.0f,
         {"stretch mode=1 ratio=3 type=0"}, 30.0f},
        {"remix, near the original: revert", {kOn, true}, 1, 30.6f, {"revert"}, 30.6f},
        {"remix, 45 s", {kAbsent, true}, 1, 45.0f, {"remix on target=45/1 setting=0"}, 45.0f},
        {"remix, 12.5 s", {kAbsent, true}, 1, 12.5f, {"remix on target=25/2 setting=0"}, 12.5f},
        {"clearing a stretched clip's target", {kOn, false, true, 20.0f}, 1, 0.0f, {stretchOn}, -1.0f},
        {"clearing a remixed clip's target", {kOn, true, false, 45.0f}, 1, 0.0f, {"revert"}, -1.0f},
        {"clearing without a target", {kOn}, 1, 0.0f, {}, -1.0f},
        {"method 0.5: stretch, the remix off", {kAbsent, true}, 2, 0.5f,
         {"revert", "remix off target=0/1 setting=0"}, -1.0f},
        {"method 0.49 on a stretched clip: reset first, then the remix", {kAbsent, false, true}, 2, 0.49f,
         {"stretch mode=0 ratio=1 type=0", "remix on target=20/1 setting=0", "remix on target=20/1 setting=0"},
         20.0f},
        {"remix setting 0.7", {}, 3, 0.7f, {"remix off target=0/1 setting=0.2"}, -1.0f},
        {"remix setting 0.5", {kAbsent, false, false, -1.0f, 0.2f}, 3, 0.5f, {"remix off target=0/1 setting=1"},
         -1.0f},
        {"remix setting already within 0.001", {kAbsent, false, false, -1.0f, 1.0005f}, 3, 0.5f, {}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new clip for each case, so that no stretch, remix or target carries over from the row
        // before.
        const sessiontest::ClipPtr clip = Clip(10.0);
        if (c.setup.stretched)
            session->ChangeClipStretchProperties({{clip, {2.0, StretchParameters::MODE_REALTIME}}}, u"Stretch");
        Remix remix;
        remix.musicRetargetingEnabled = c.setup.remixOn;
        // The original length is set to 30 s although the clip has just 10 s, so a target judged
        // by the wrong one of the two would give a different action.
        remix.sourceClipDuration = c.setup.remixOn ? Remix::Rational(30) : Remix::Rational(0);
        remix.parameter12Value = c.setup.remixSetting;
        Remix::SetClipMusicRetargetParameters(remix, *clip->GetPropertyList());
        if (c.setup.target >= 0.0f)
            tw::SetClipProperty(clip, "DurationSection/TargetDuration", c.setup.target);
        // The state so far was written past the model, which leaves the record empty until the
        // single write under test.
        const boost::intrusive_ptr<RecordingDuration> model = Model(clip);
        if (c.setup.flag != kAbsent)
            tw::SetClipProperty(clip, "DurationSection/Enabled", c.setup.flag == kOn);
        // Methods and settings are given normalised already; just the target is in seconds and has
        // to go through the model's range.
        float normalized = c.value;
        if (c.id == 1)
            model->ToNormalized(1, c.value, normalized);
        // Success is returned even when nothing had to change, so the record of actions is what
        // tells the cases apart.
        EXPECT_EQ(model->SetParamNormalized(c.id, normalized), 0);
        EXPECT_EQ(model->posted, c.posted);
        // The exact comparison means absent. A stored target has passed through the normalised
        // float range, hence the tolerance in the other branch.
        if (c.storedTarget < 0.0f)
            EXPECT_EQ(StoredTarget(clip), -1.0f);
        else
            EXPECT_NEAR(StoredTarget(clip), c.storedTarget, 1e-3);
    }
}

TEST_F(DurationSection, ReadsFollowTheClip)
{
    const sessiontest::ClipPtr clip = Clip(10.0);
    const boost::intrusive_ptr<RecordingDuration> model = Model(clip);
    EXPECT_NEAR(Read(*model, 1), 10.0f, 1e-3) << "no target: the clip's length";
    // Parameter 4 is the session's sample rate. It can be read but not written, as the refused
    // write below shows.
    EXPECT_EQ(Read(*model, 4), 48000.0f);
    float normalized = -1.0f;
    // The method reads as stretch whenever remix is off, even on a clip that has never been
    // stretched.
    model->GetParamNormalized(2, normalized);
    EXPECT_EQ(normalized, 1.0f) << "stretch";
    model->GetParamNormalized(3, normalized);
    EXPECT_EQ(normalized, 1.0f) << "setting 0 is below 0.5";
    EXPECT_EQ(Read(*model, 7), 0.5f);
    EXPECT_EQ(model->SetParamNormalized(4, 0.5f), tonewise::kResult_ParamNotRecognized);

    // The limits of a target, stretched and remixed.
    struct Limits {
        double seconds;
        bool remix;
        float low, high;
    };
    // Stretching allows a factor of 8 either way: 100 / 8 = 12.5 s and 100 * 8 = 800 s. Remix has
    // an upper limit of 86400 s, one day, for both lengths. Its lower limit is no fixed share of
    // the clip: 10 s for a clip of 100 s, and the full 5 s for one of 5 s.
    const Limits limits[] = {{100.0, false, 12.5f, 800.0f}, {100.0, true, 10.0f, 86400.0f}, {5.0, true, 5.0f, 86400.0f}};
    for (const Limits& l : limits) {
        const sessiontest::ClipPtr other = Clip(l.seconds);
        Remix remix;
        remix.musicRetargetingEnabled = l.remix;
        Remix::SetClipMusicRetargetParameters(remix, *other->GetPropertyList());
        const boost::intrusive_ptr<RecordingDuration> limited = Model(other);
        EXPECT_NEAR(Read(*limited, 5), l.low, 0.01) << l.seconds << " " << l.remix;
        EXPECT_NEAR(Read(*limited, 6), l.high, 0.01) << l.seconds << " " << l.remix;
        limited->GetParamNormalized(2, normalized);
        EXPECT_EQ(normalized, l.remix ? 0.0f : 1.0f);
    }

    // The remix setting reads back as the switch it was set with.
    for (const std::pair<float, float>& setting : {std::pair{0.2f, 1.0f}, std::pair{1.0f, 0.0f}}) {
        Remix remix;
        remix.parameter12Value = setting.first;
        Remix::SetClipMusicRetargetParameters(remix, *clip->GetPropertyList());
        model->GetParamNormalized(3, normalized);
        EXPECT_EQ(normalized, setting.second);
    }

    // Another kind of clip has no section.
    EXPECT_FALSE(tw::CreateDurationSectionModel("mode_music", {}, session, hbe::VideoClip::Create(nullptr), false));
    EXPECT_TRUE(tw::CreateDurationSectionModel("mode_music", {}, session, clip, false));
}

TEST_F(DurationSection, TheSectionSwitchAndWhatItHears)
{
    const sessiontest::ClipPtr clip = Clip(10.0);
    const boost::intrusive_ptr<RecordingDuration> model = Model(clip);
    std::vector<std::pair<int, float>> notices;
    const boost::signals2::scoped_connection heard =
        model->RegisterForModelChanges([&](int id, float v) { notices.emplace_back(id, v); });
    // Needed for everything below that starts outside the model: the trim, the remix change and
    // the change of active document.
    model->SetActive(true);

    ASSERT_EQ(model->SetParamNormalized(0, 1.0f), 0);
    float normalized = 0.0f;
    model->ToNormalized(1, 20.0f, normalized);
    model->SetParamNormalized(1, normalized);
    EXPECT_NEAR(Seconds(clip), 20.0f, 1e-3);
    model->posted.clear();
    // Switching off puts the ratio back to 1 and leaves the stretch mode on. Writing a target
    // while the section is off is the case that turns the mode off, as the table above shows.
    model->SetParamNormalized(0, 0.0f);
    EXPECT_EQ(model->posted, (std::vector<std::string>{"stretch mode=1 ratio=1 type=0"})) << "off: ratio 1, mode kept";
    EXPECT_NEAR(Seconds(clip), 10.0f, 1e-3);
    model->posted.clear();
    // The stored 20 s survived switching off, so switching on can work out the ratio again: 20 /
    // 10 = 2.
    model->SetParamNormalized(0, 1.0f);
    EXPECT_EQ(model->posted, (std::vector<std::string>{"stretch mode=1 ratio=2 type=0"})) << "on: the target again";
    model->posted.clear();
    model->SetParamNormalized(0, 1.0f);
    EXPECT_TRUE(model->posted.empty()) << "already on";

    // A trim tells the clip's new length; a remix change refreshes the whole section.
    notices.clear();
    // The clip now ends 15 s after its start. A trim may cause more than one notice, so just the
    // last is compared.
    clip->SetEndTime(clip->GetStartTime() + 15 * kRate);
    model->ToNormalized(1, 15.0f, normalized);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), std::make_pair(1, normalized));
    notices.clear();
    Remix::SetClipMusicRetargetParameters(Remix(), *clip->GetPropertyList());
    EXPECT_EQ(notices, (std::vector<std::pair<int, float>>{{-1, 0.0f}}));

    // Another active document: the session goes, its rate is told, writes change nothing.
    notices.clear();
    // The model follows the active document. Without one it lets go of its session and tells that
    // the rate, parameter 4, is now 0.
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    EXPECT_FALSE(model->GetDocument());
    EXPECT_EQ(notices, (std::vector<std::pair<int, float>>{{4, 0.0f}}));
    EXPECT_EQ(Read(*model, 4), 0.0f);
    model->posted.clear();
    // Parameter 4 is not in the list because it is refused with a different code even while a
    // document is there.
    for (int id : {0, 1, 2, 3, 7})
        EXPECT_EQ(model->SetParamNormalized(id, 0.3f), tonewise::kResult_UnknownError) << id;
    EXPECT_TRUE(model->posted.empty());
    app::DocumentManager::Get().SetActiveDocument(session);
    // The same model picks the session up again when it becomes active; it need not be made anew.
    EXPECT_EQ(model->GetDocument(), session);
    model->SetActive(false);
}

TEST_F(DurationSection, AClipWithoutRateHasNoLengthAndTakesNoTarget)
{
    // The format is created with a sample rate of 0, so a number of samples cannot be turned into
    // seconds.
    const sessiontest::ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(
        0, kRate, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 0), nullptr);
    session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false);
    const boost::intrusive_ptr<RecordingDuration> model = Model(clip);
    // The section is switched on explicitly, so the refused writes below cannot be put down to its
    // switch.
    tw::SetClipProperty(clip, "DurationSection/Enabled", true);
    EXPECT_EQ(Read(*model, 1), 0.0f);
    EXPECT_EQ(Read(*model, 5), 0.0f);
    // The second pair is a clearing write. It is refused like the rest, although it needs no
    // length to work with.
    for (const std::pair<int, float>& write : {std::pair{1, 0.5f}, std::pair{1, 0.0f}, std::pair{2, 0.2f},
                                              std::pair{3, 0.9f}})
        EXPECT_EQ(model->SetParamNormalized(write.first, write.second), tonewise::kResult_UnknownError);
    EXPECT_TRUE(model->posted.empty());
    EXPECT_EQ(StoredTarget(clip), -1.0f);
}

TEST_F(DurationSection, ThePanelsWriteIsOneUndoEntry)
{
    const sessiontest::ClipPtr clip = Clip(10.0);
    tw::SetClipProperty(clip, "DurationSection/Enabled", true);
    tw::InitializeTonewise();
    // A guard object, so the library is shut down even if an ASSERT leaves the test early. It is
    // declared before the multi model and therefore destroyed after it, which keeps the library
    // alive until the model is gone.
    struct Down {
        ~Down() { tw::TerminateTonewise(); }
    } down;
    boost::intrusive_ptr<tonewise::SectionModelInterface> multi;
    // The section is requested by name from the library's factory and not constructed here, so
    // this fails if the class was never registered.
    ASSERT_TRUE(tonewise::factory::CreateSectionModel("model_duration", "mode_music", tonewise::GetSessionHandler(),
                                                      {new tw::MixTypeClipModel(clip)}, false, multi))
        << "registered at load";
    ASSERT_EQ(multi->GetName(), "model_duration");
    float normalized = 0.0f;
    multi->ToNormalized(1, 20.0f, normalized);
    // Going from 10 s to 20 s takes two clip actions, the mode and then the ratio. The serial
    // number may still rise by just one, and a single undo has to bring back the 10 s; without
    // grouping the first undo would take back the ratio alone.
    const int before = session->GetUndoer()->GetCurSerialNumber();
    ASSERT_TRUE(tonewise::GetActionExecutor()->ExecuteAction(tonewise::CreateSetModelParamAction(multi, 1, normalized, u"Duration")));
    EXPECT_NEAR(Seconds(clip), 20.0f, 1e-3);
    EXPECT_EQ(session->GetUndoer()->GetCurSerialNumber(), before + 1);
    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_NEAR(Seconds(clip), 10.0f, 1e-3);
}

} // namespace
