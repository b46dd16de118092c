// hvhost run as a program: a clip's sound panel settings kept as a named configuration of the
// session, saved with it, listed and given to other clips as one undoable step.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

using hosttest::RunHostWithPrefs;

namespace {

// Drives the host program through command lines that save a clip's panel settings under a name and
// apply them to other clips, then checks the printed output. The fixture puts the native session
// module in place and makes one 3 s stereo clip, and Run starts a process that leaves its exit
// status and error text in the fixture's fields. The state that passes between two processes is
// the session file and the preferences folder. The first test depends on that by saving in one
// process and applying in the next; the second feeds the host unknown names, a clip without a mix
// type and an unreadable list.
class HostPanelConfigurations : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        // Saving takes the native session plug-in.
        const std::filesystem::path modules = AppDir() / "Plug-Ins" / "Session";
        std::filesystem::create_directories(modules);
        // The module has to be in the folder before the first Run, because the save in the first
        // test goes through it.
        std::filesystem::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
        wav = (files / "a.wav").string();
        // 144000 frames at 48000 Hz make 3 s. The clip lines below rest on this length: end 144000
        // as added, end 288000 once a clip is stretched to 6 s.
        ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 144000));
        session = (files / "s.hvsx").string();
    }

    std::string Run(const std::string& lines)
    {
        // The preferences folder is the same for both runs of a test, while status and errors are
        // replaced, so they must be checked before the next call.
        return RunHostWithPrefs(files / "prefs", lines, status, errors);
    }

    hvtest::TempDir files;
    std::string wav, session;
    int status = 0;
    std::string errors;
};

// The target is given normalised: 6 / 86400 = 0.0000694444. Clips 2:1 and 3:1 are left untouched
// in the first process, so whatever they show in the second came from the configuration.
TEST_F(HostPanelConfigurations, AClipsSettingsAreSavedWithTheSessionAndGivenToOtherClips)
{
    // Clip 1:1 gets a mode, a pan, the hum notch and a 6 s target (normalised over 0 to 86400 s).
    std::string out = Run("--session 'new " + session + " 48000 stereo' --session 'add-clip " + wav +
              " track=1' --session 'add-clip " + wav + " track=2' --session 'add-clip " + wav +
              " track=3' --session 'mixtype 1:1 mode_dialogue' --session 'panel-set 1:1 model_pan 1=0.2' --session "
              "'panel-set 1:1 model_restoration 3=1 5=0.8' --session 'panel-set 1:1 model_duration 1=0.0000694444' "
              "--session 'panel-save 1:1 Voice' --session 'panel-save 1:1 Voice' --session save");
    ASSERT_EQ(status, 0) << out << errors;
    const size_t first = out.find("saved \"Voice\" ");
    ASSERT_NE(first, std::string::npos) << out;
    // The text searched for, with its quotes and closing space, is 14 characters long, and the
    // identifier behind it is 36 characters in its usual hyphenated form.
    const std::string guid = out.substr(first + 14, 36);
    // The search begins one character past the first hit, so it can match only the second save,
    // and it must carry the same identifier.
    EXPECT_NE(out.find("saved \"Voice\" " + guid + " mode=mode_dialogue sections=7", first + 1), std::string::npos)
        << "saved again under its name, it keeps its identity\n" << out;

    // A new process reads them back from the saved session and gives them to two clips.
    out = Run("--open '" + session + "' --session panel-configs --session 'panel-apply Voice 2:1 3:1' --session "
              "racks --session clips --session 'panel 3:1 model_pan' --session 'mixtype 2:1' --session history "
              "--session undo --session racks --session clips --session 'panel 3:1 model_pan' --session 'mixtype 2:1'");
    ASSERT_EQ(status, 0) << out << errors;
    // The same query verbs run before and after the undo and print lines of the same shape.
    // Cutting the output at the echoed undo keeps a line of one half from satisfying a check meant
    // for the other.
    const size_t undo = out.find("undo\n");
    ASSERT_NE(undo, std::string::npos) << out;
    const std::string applied = out.substr(0, undo), undone = out.substr(undo);
    // The inner search finds the first configuration and the outer one looks for a second. Saving
    // twice under one name must not have made two entries.
    EXPECT_EQ(applied.find("configuration \"", applied.find("configuration \"") + 1), std::string::npos)
        << "one configuration\n" << out;
    // A 6 s target at 48000 Hz ends the clips at 288000, twice their own length. The pan, the
    // notch and the mix type are looked for on the receiving clips as well as in the listing.
    for (const char* line : {"configuration \"Voice\" ", "  model_pan pan_enabled=1 pan_position=0.2\n",
                             "restoration_hum=1 restoration_hum_amount=0.8", "  model_duration duration_enabled=1 "
                             "duration_method=1 duration_remix_smoothness=0.5 duration_remix_switch=1 "
                             "duration_target=6.94444e-05\n",
                             "applied \"Voice\" to 2 clips\n", "2:1 rack \"Clip: a (Track 2)\" on: 0 \"Hum Notch\"",
                             "3:1 rack \"Clip: a (Track 3)\" on: 0 \"Hum Notch\"", "2:1 \"a\" start 0 end 288000",
                             "3:1 \"a\" start 0 end 288000", "1 pan_position 0.2 0.2 0\n",
                             "2:1 mode=mode_dialogue type=1", "done \"Apply Panel Configuration\""})
        EXPECT_NE(applied.find(line), std::string::npos) << line << "\n" << out;
    // The identifier read from the first process must turn up in the second, which shows that it
    // is stored with the session and not made anew on opening.
    EXPECT_NE(applied.find(guid), std::string::npos) << out;
    // The duration's limits and the session's rate are no settings.
    EXPECT_EQ(applied.find("duration_sample_rate="), std::string::npos) << out;
    EXPECT_EQ(applied.find("duration_min_target="), std::string::npos) << out;
    // One undo must bring both receiving clips back: empty racks, 144000 frames, centre pan and no
    // mix type. Clip 1:1 keeps its notch, since its settings were made before the session was
    // saved and are no part of the step undone.
    for (const char* line : {"2:1 rack \"Clip: a (Track 2)\" on: empty", "3:1 rack \"Clip: a (Track 3)\" on: empty",
                             "2:1 \"a\" start 0 end 144000", "3:1 \"a\" start 0 end 144000",
                             "1 pan_position 0.5 0.5 0\n", "2:1 mode=mode_unknown type=0",
                             "1:1 rack \"Clip: a (Track 1)\" on: 0 \"Hum Notch\""})
        EXPECT_NE(undone.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(HostPanelConfigurations, UnknownNamesAndUnreadableListsFailAndChangeNothing)
{
    // With --keep-going the lines after a failing one still run, so one process can cover several
    // refusals. Only clip 1:1 gets a mix type here, which is why saving from 2:1 must fail, and
    // there is no clip 3:1.
    const std::string start = "--keep-going --session 'new " + session + " 48000 stereo' --session 'add-clip " + wav +
                              " track=1' --session 'add-clip " + wav + " track=2' --session 'mixtype 1:1 mode_music' ";
    std::string out = Run(start + "--session 'panel-apply Nope 1:1' --session 'panel-save 1:1 Music' --session "
                                  "'panel-save 2:1 Plain' --session 'panel-apply Music 3:1' --session panel-configs "
                                  "--session history");
    EXPECT_EQ(status, 1) << out << errors;
    EXPECT_NE(errors.find("2:1 has no mix type"), std::string::npos) << errors;
    // The quotes matter: the echoed command holds the name without them, so this looks for a saved
    // or listed configuration and not for the command itself.
    EXPECT_EQ(out.find("\"Plain\""), std::string::npos) << out;
    EXPECT_NE(errors.find("no configuration \"Nope\" in the session"), std::string::npos) << errors;
    EXPECT_NE(errors.find("3:1"), std::string::npos) << errors;
    EXPECT_NE(out.find("configuration \"Music\" "), std::string::npos) << out;
    // The history is printed last, after both refused applications, so an entry left by either
    // would show here.
    EXPECT_EQ(out.find("Apply Panel Configuration"), std::string::npos) << out;

    // A list that cannot be read is neither shown as empty nor written over.
    out = Run(start + "--session 'property TonewiseConfigurations [{' --session panel-configs --session "
                      "'panel-save 1:1 Music' --session 'panel-apply Music 1:1' --session 'property "
                      "TonewiseConfigurations'");
    EXPECT_EQ(status, 1) << out << errors;
    // Listing, saving and applying must each report the unreadable list, which makes three.
    // Stepping one past each hit keeps the search from finding the same message again.
    size_t said = 0, at = 0;
    while ((at = errors.find("panel configurations cannot be read", at)) != std::string::npos)
        ++said, ++at;
    EXPECT_EQ(said, 3u) << errors;
    // The last echo with a line break right after the property's name is the query, as the line
    // that set it goes on with a value. What follows must still be the broken text, so the save
    // did not replace it.
    EXPECT_NE(out.find("property TonewiseConfigurations \"[{\"\n", out.rfind("property TonewiseConfigurations\n")),
              std::string::npos)
        << out;
}

} // namespace
