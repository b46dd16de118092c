// The host's undoable rack verbs: on the rack a session shows of its selected track (in-process),
// and on a waveform document's rack as a person runs hvhost.

#include <sndfile.h>

#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "MediaTestFiles.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Racks/EffectsRackContext.h"
#include "SessionEdits.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

// Drives the rack verbs in-process: Run takes one line, and the tests read its outcome from
// printed and failed. Result cuts printed at the state line, so a verb that prints nothing of its
// own, such as undo, gives an empty string; without a state line the whole text comes back.
class HostRackEdits : public hosttest::SessionEditTest {
protected:
    /// What the line printed before the session's state line.
    std::string Result() const { return printed.substr(0, printed.find("  duration ")); }
};

TEST_F(HostRackEdits, TheSelectedTracksRackIsEditedOneHistoryEntryAtATime)
{
    ASSERT_TRUE(Run("new /tmp/r.hvsx 48000 stereo tracks=none")) << failed;
    // The intrusive_ptr built from the cast's raw pointer takes its own reference, so the document
    // stays alive for the test whatever becomes of the temporary it was got from.
    const auto session =
        boost::intrusive_ptr<app::MultitrackDocument>(dynamic_cast<app::MultitrackDocument*>(
            app::DocumentManager::Get().GetActiveDocument().get()));
    const auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Vox");
    // Inserted at index 0, the track becomes row 1 for the verbs, which count rows from 1, and
    // pushes the master to row 2.
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertAudioClipTrack(track, 0, false));
    const auto rack = track->GetAudioHvCompRack();
    // The rack is filled directly, not through a verb, so this is the state the undos below come
    // back to. Slots 0 and 2 are taken and slot 1 left empty, which lets the move show whether
    // effects shift or swap.
    ASSERT_TRUE(rack->SetSlotInfo(0, {hbe::AudioHvComp::Create(zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify"))}));
    ASSERT_TRUE(rack->SetSlotInfo(2, {hbe::AudioHvComp::Create(zvaudiofilterhost::utility::CreateAudioFilter(u"hv.AnalogDelay"))}));

    // A new session has its master selected: with nothing selected no rack is shown.
    ASSERT_TRUE(Run("select-tracks")) << failed;
    // The rack verbs act on the rack being shown, so with no track selected even a filled slot 0
    // is refused.
    EXPECT_FALSE(Run("rack-remove 0"));
    EXPECT_EQ(failed, "Session \"rack-remove 0\": no effects rack is shown (select one track, or a clip in clip mode)\n");
    ASSERT_TRUE(Run("select-tracks 1")) << failed;

    // One line to run, the rack line it should print and the name the history's newest entry
    // should then have.
    struct Step {
        std::string line;
        std::string result;
        std::string newest;
    };
    // The order matters, as each step starts from the rack the one before left. Moving 0 to 2
    // takes Amplify out and shifts Analog Delay from 2 down to 1, leaving slot 0 empty; a swap
    // would have put it at 0. Undo and redo print no rack line, and after undo the newest entry is
    // the one before the removal.
    const Step steps[] = {
        {"rack-move 0 2", "  rack \"Track: Vox\" on: 1 \"Analog Delay\", 2 \"Amplify\"\n", "Reorder Amplify"},
        {"slot-power 1 off", "  rack \"Track: Vox\" on: 1 \"Analog Delay\" off, 2 \"Amplify\"\n", "Set Slot Power"},
        {"rack-power off", "  rack \"Track: Vox\" off: 1 \"Analog Delay\" off, 2 \"Amplify\"\n", "Set Rack Power"},
        {"rack-remove 2", "  rack \"Track: Vox\" off: 1 \"Analog Delay\" off\n", "Remove Amplify"},
        {"undo", "", "Set Rack Power"},
        {"redo", "", "Remove Amplify"},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(Run(step.line)) << step.line << ": " << failed;
        EXPECT_EQ(Result(), step.result) << step.line;
        EXPECT_NE(printed.find("newest entry \"" + step.newest + "\""), std::string::npos) << step.line << ": " << printed;
    }
    // The redo left four entries in force: move, slot power, rack power and removal. Four undos
    // therefore reach the rack as it was filled, and && stops at the first that fails so that
    // failed tells of it.
    ASSERT_TRUE(Run("undo") && Run("undo") && Run("undo") && Run("undo")) << failed;
    EXPECT_TRUE(rack->IsSlotPowered(1));
    EXPECT_FALSE(rack->GetBypass());
    EXPECT_TRUE(rack->GetSlotEffect(0) && rack->GetSlotEffect(2)) << "the move undone too";
    EXPECT_EQ(rack->GetSlotEffect(0)->GetID(), u"hv.Amplify");

    // Slots 5 and 7 are valid numbers that hold nothing, while 16 is outside the accepted range
    // and gets the usage text instead. The move is refused for its source slot, though slot 0 is
    // filled.
    const std::pair<const char*, const char*> refusals[] = {
        {"rack-remove 5", "slot 5 holds no effect"},
        {"rack-move 7 0", "slot 7 holds no effect"},
        {"rack-remove 16", "expected rack-remove SLOT"},
        {"rack-power maybe", "expected rack-power on|off"},
        {"slot-power 1", "expected slot-power SLOT on|off"},
    };
    for (const auto& [line, why] : refusals) {
        EXPECT_FALSE(Run(line)) << line;
        // Comparing the whole text also shows that failed holds this line's failure alone, not
        // those of the lines before.
        EXPECT_EQ(failed, std::string("Session \"") + line + "\": " + why + "\n");
    }
}

TEST_F(HostRackEdits, EffectsGoIntoTheAddressedRacksAndTheRacksAreListed)
{
    ASSERT_TRUE(Run("new /tmp/r.hvsx 48000 stereo tracks=none")) << failed;
    const auto session = boost::intrusive_ptr<app::MultitrackDocument>(
        dynamic_cast<app::MultitrackDocument*>(app::DocumentManager::Get().GetActiveDocument().get()));
    const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    const auto track = hbe::AudioClipTrack::Create(format, u"Vox");
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertAudioClipTrack(track, 0, false));
    const auto clip = hbe::AudioSourceSequenceClip::CreateClip(0, 1000, 0, format, nullptr);
    clip->SetName(u"Take");
    ASSERT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, true));

    ASSERT_TRUE(Run("select-tracks")) << failed;
    // The effect is a valid one here, so the refusal can come just from the missing selection; the
    // next refusal turns this round, with racks addressed and an unknown effect.
    EXPECT_FALSE(Run("add-effect hv.Amplify"));
    EXPECT_EQ(failed, "Session \"add-effect hv.Amplify\": no rack is addressed: select tracks, or clips in clip mode\n");
    // Tracks and a clip are selected together, and the rack mode decides which of them an effect
    // goes to. In track mode that is rows 1 and 2, Vox and the master; after rack-mode clip it is
    // clip 1:1 alone.
    ASSERT_TRUE(Run("select-tracks 1 2") && Run("select-clips 1:1")) << failed;
    EXPECT_FALSE(Run("add-effect no.Such"));
    EXPECT_EQ(failed, "Session \"add-effect no.Such\": no effect \"no.Such\" a rack takes (effects lists them)\n");

    ASSERT_TRUE(Run("add-effect hv.Amplify")) << failed;
    EXPECT_EQ(Result(), "  added to 2 of 2 racks\n");
    EXPECT_NE(printed.find("newest entry \"Add Amplify\""), std::string::npos) << printed;
    ASSERT_TRUE(Run("rack-mode clip") && Run("add-effect hv.AnalogDelay")) << failed;
    EXPECT_EQ(Result(), "  added to 1 of 1 racks\n");
    ASSERT_TRUE(Run("racks")) << failed;
    // The list covers track and clip racks together, though clip mode is on: a clip comes under
    // its track as ROW:CLIP, and the master is row 2.
    EXPECT_EQ(Result(), "  1 rack \"Track: Vox\" on: 0 \"Amplify\"\n"
                        "  1:1 rack \"Clip: Take (Vox)\" on: 0 \"Analog Delay\"\n"
                        "  2 rack \"Track: Master\" on: 0 \"Amplify\"\n");
    // The clip's effect was the latest entry, so a single undo empties the clip's slot 0.
    ASSERT_TRUE(Run("undo") && Run("rack-mode track")) << failed;
    EXPECT_FALSE(clip->GetAudioHvCompRack()->GetSlotEffect(0));

    ASSERT_TRUE(Run("automation 1 latch")) << failed;
    EXPECT_EQ(Result(), "  1 automation latch\n");
    EXPECT_EQ(track->GetAutomationMode(), hbe::kAutomationMode_Latch);
    EXPECT_FALSE(Run("automation 1 loud"));
    EXPECT_EQ(failed, "Session \"automation 1 loud\": expected automation ROW off|read|write|latch|touch\n");
    // The session has two rows, so row 9 is refused even with a valid mode.
    EXPECT_FALSE(Run("automation 9 write"));
}

TEST_F(HostRackEdits, AnEffectIsAddedByItsNameWithSettingsInTheirUnitsOrNormalised)
{
    ASSERT_TRUE(Run("new /tmp/r.hvsx 48000 stereo tracks=none")) << failed;
    const auto session = boost::intrusive_ptr<app::MultitrackDocument>(
        dynamic_cast<app::MultitrackDocument*>(app::DocumentManager::Get().GetActiveDocument().get()));
    const auto format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    const auto track = hbe::AudioClipTrack::Create(format, u"Vox");
    ASSERT_TRUE(session->GetMultitrackSequence()->InsertAudioClipTrack(track, 0, false));
    ASSERT_TRUE(Run("select-tracks 1")) << failed;

    // The name effects prints, in any case; a value with its unit in the parameter's unit (s for
    // ms), a bare one normalised over the range (the look-ahead's 5 to 20 ms: 0.5 is 12.5 ms).
    ASSERT_TRUE(Run("add-effect 'hard limiter' ceiling=-3dB release=0.1s lookAhead=0.5")) << failed;
    const auto effect = track->GetAudioHvCompRack()->GetSlotEffect(0);
    ASSERT_TRUE(effect);
    double value = 0.0;
    ASSERT_TRUE(effect->GetParameter("ceiling", value));
    // The decibel value is stored as written and compared as such; the next two go through
    // arithmetic, 0.1 s times 1000 and 5 + 0.5 * 15, and so are given a tolerance.
    EXPECT_DOUBLE_EQ(value, -3.0);
    ASSERT_TRUE(effect->GetParameter("release", value));
    EXPECT_NEAR(value, 100.0, 1e-9);
    ASSERT_TRUE(effect->GetParameter("lookAhead", value));
    EXPECT_NEAR(value, 12.5, 1e-9);
    // Undone and redone, the slot holds the effect with its settings.
    ASSERT_TRUE(Run("undo") && Run("redo")) << failed;
    // The slot is read again instead of using effect, so that what redo put into the rack is
    // tested, whether or not it is the same object.
    ASSERT_TRUE(track->GetAudioHvCompRack()->GetSlotEffect(0));
    ASSERT_TRUE(track->GetAudioHvCompRack()->GetSlotEffect(0)->GetParameter("ceiling", value));
    EXPECT_DOUBLE_EQ(value, -3.0);

    // Wrong as written: a unit not the parameter's, a bare value outside 0 to 1, a value outside
    // the range, a parameter the effect has not. Nothing is added.
    const std::pair<const char*, const char*> refusals[] = {
        {"add-effect hv.Amplify GainDb=5ms", "GainDb takes dB, not ms"},
        {"add-effect hv.Amplify GainDb=-6", "a bare value of GainDb is normalised, 0 to 1, not -6"},
        {"add-effect hv.Amplify GainDb=60dB", "GainDb lies from -96 to 48 dB, not 60dB"},
        {"add-effect Amplify Volume=1", "\"Volume=1\" is not NAME=VALUE of a parameter of Amplify"},
    };
    for (const auto& [line, why] : refusals) {
        EXPECT_FALSE(Run(line)) << line;
        EXPECT_NE(failed.find(why), std::string::npos) << failed;
    }
    // Slot 0 still holds the limiter, so the slot after it is checked for an effect left by a
    // refused line.
    EXPECT_FALSE(track->GetAudioHvCompRack()->GetSlotEffect(1));
}

// These tests start hvhost as a separate process, so they have no rack object to query and judge
// by its output, error text and exit status.
class HostRackProgram : public hvtest::IsolatedFolders {};

TEST_F(HostRackProgram, AWaveformDocumentsRackIsEditedAndUndone)
{
    hvtest::TempDir files;
    const std::string wav = (files / "tone.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4800));
    int status = 0;
    std::string errors;
    // The arguments pass through a shell, hence the single quotes round each edit. The rack goes
    // from 0 and 3, to 0 and 1, to 1 alone, and back to 0 and 1 by undo, before slot 1 is switched
    // off and the last edit fails on an empty slot.
    const std::string printed = hosttest::RunHost(
        "--prefs '" + (files / "prefs").string() + "' --open '" + wav +
            "' --edit 'rack-add 0 hv.Amplify' --edit 'rack-add 3 hv.AnalogDelay' --edit 'rack-move 3 1'"
            " --edit 'rack-remove 0' --edit undo --edit 'slot-power 1 off' --edit 'rack-remove 9'",
        status, errors);
    EXPECT_NE(printed.find("rack-move 3 1\n  rack \"File: tone.wav\" on: 0 \"Amplify\", 1 \"Analog Delay\"\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("rack-remove 0\n  rack \"File: tone.wav\" on: 1 \"Analog Delay\"\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("newest entry \"Remove Amplify\""), std::string::npos) << printed;
    // Amplify standing in slot 0 again is the proof that the undo between the removal and this
    // edit took effect.
    EXPECT_NE(printed.find("slot-power 1 off\n  rack \"File: tone.wav\" on: 0 \"Amplify\", 1 \"Analog Delay\" off\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(errors.find("Edit \"rack-remove 9\": slot 9 holds no effect"), std::string::npos) << errors;
    // RunHost hands back the wait status from pclose, and WEXITSTATUS has a meaning just when the
    // program exited by itself, so that is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the last line failed";

    // A session's track takes an effect and lists it, as a person runs it.
    const std::string session = (files / "s.hvsx").string();
    // With tracks=none and no track inserted, the master is row 1 here, not row 2 as in the
    // in-process tests.
    const std::string lines = hosttest::RunHost("--prefs '" + (files / "prefs").string() + "' --session 'new " + session +
                                                    " 48000 stereo tracks=none' --session 'select-tracks 1'"
                                                    " --session 'add-effect hv.Amplify' --session racks",
                                                status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(lines.find("racks\n  1 rack \"Track: Master\" on: 0 \"Amplify\"\n"), std::string::npos) << lines;

    // This form of RunHost drops the error output, so the help has to come on standard output to
    // be found.
    const std::string help = hosttest::RunHost("--help", status);
    for (const char* form : {"rack-remove SLOT", "rack-move FROM TO", "rack-power on|off", "slot-power SLOT on|off",
                             "racks", "add-effect ID", "automation ROW off|read|write|latch|touch"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
}

} // namespace
