// hvhost's merge and bounce verbs as a person runs them: merged clips become one clip of a file
// in "Merged Files", a bounce becomes a new track, and undo takes each back.

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

class HostSessionMerge : public hvtest::IsolatedFolders {};

// Clips are addressed as row:number, numbered by start time and not by the order of adding. Drums
// goes in first at 9600 and voice second at 4800, yet 2:1 is voice and 2:2 is drums. The merged
// clip's name can thus not come from whichever clip was added first.
TEST_F(HostSessionMerge, MergedClipsAndABounceComeBackIntoTheSession)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string voice = (files / "voice.wav").string();
    const std::string drums = (files / "drums.wav").string();
    // Two constant levels.
    ASSERT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 4800,
                                          [](int64_t, int) { return 0.25f; }));
    ASSERT_TRUE(mediatest::WriteSoundFile(drums, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 4800,
                                          [](int64_t, int) { return 0.125f; }));
    int status = 0;
    std::string errors;
    // Each undo has a listing on both sides, so the output shows the changed and the restored
    // state. The second merge comes last, after both undos, when the two clips are back and the
    // first merged file is still on disk.
    const std::string printed = hosttest::RunHost(
        prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session 'add-track' --session 'add-track'"
                " --session 'add-clip " + drums + " track=2 at=9600' --session 'add-clip " + voice +
            " track=2 at=4800' --session 'merge 2:1 2:2' --session clips --session undo --session clips"
            " --session 'select-clips 2:1' --session 'bounce clips' --session tracks --session undo --session tracks"
            " --session 'merge 2:1 2:2'",
        status, errors);
    const std::string merged = (files / "Merged Files" / "voice_merged.wav").string();
    // Named after the earlier clip, on its track, over both clips' extent.
    EXPECT_NE(printed.find("merge 2:1 2:2\n  merged 2:1 \"voice\" file " + merged + "\n"), std::string::npos)
        << printed;
    // The merged clip spans from voice's start at 4800 to drums' end at 14400 and is left
    // selected.
    EXPECT_NE(printed.find("  2:1 \"voice\" start 4800 end 14400 selected\n"), std::string::npos) << printed;
    // The program has already undone the merge by now, so this also shows that undo leaves the
    // written file in place.
    EXPECT_TRUE(std::filesystem::exists(merged));
    // libsndfile wants the format field at zero when a file is opened for reading, hence the
    // braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(merged.c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    // The header values stay in `info` after closing, so the handle is released before the length
    // is checked.
    sf_close(file);
    // The two clips of 4800 frames meet at 9600, so the file is their sum with no gap.
    EXPECT_EQ(info.frames, 9600);
    // Undone: both clips again.
    EXPECT_NE(printed.find("  2:2 \"drums\" start 9600 end 14400"), std::string::npos) << printed;

    const std::string bounced = (files / "Bounced Files" / "Bounce_1.wav").string();
    // Just clip 2:1 is selected, so the bounce covers voice's 4800 to 9600 and not the whole row.
    // The new track takes row 3, directly below row 2.
    EXPECT_NE(printed.find("  bounced " + bounced + " start 4800 end 9600\n  new track 3 \"Bounce_1\" clip 3:1\n"),
              std::string::npos)
        << printed;
    // Right after the selected track; undone, the rows are as before and the file stays.
    EXPECT_NE(printed.find("undo\n  duration 14400, tracks 3 "), std::string::npos) << printed;
    EXPECT_TRUE(std::filesystem::exists(bounced));
    // A second merge of the two finds the merged name taken.
    EXPECT_NE(printed.find("merge 2:1 2:2\n  merged 2:1 \"voice\" file " + merged.substr(0, merged.size() - 4) + "_1.wav\n"),
              std::string::npos)
        << printed;
    // An exit code means something only after a normal exit, so this is asserted before the code
    // is read.
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
}

// Every row is a well-formed command that the session's state forbids. It must name its reason,
// exit with 1 and leave no file behind.
TEST_F(HostSessionMerge, MergeAndBounceRefuseWhatTheirCommandStateRefuses)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string voice = (files / "voice.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 4800,
                                          [](int64_t, int) { return 0.25f; }));
    const std::string session = (files / "s.hvsx").string();
    // The third row adds nothing to this start, so the session has no tracks but the master, which
    // is then row 1.
    const std::string start = prefs + " --session 'new " + session + " 48000 stereo tracks=none'";
    // Two clips on different rows serve both merge refusals: the first row names one of them, the
    // second names both.
    const std::string clips = " --session 'add-track' --session 'add-track' --session 'add-clip " + voice +
                              " track=1 at=0' --session 'add-clip " + voice + " track=2 at=9600'";
    struct Row {
        const char* what;
        std::string lines;
        const char* error;
    };
    const Row rows[] = {
        {"one clip", clips + " --session 'merge 1:1'", "cannot merge: select at least two clips (can-merge 1)"},
        {"clips on two tracks", clips + " --session 'merge 1:1 2:1'",
         "cannot merge: the clips lie on different tracks (can-merge 2)"},
        {"the master of an empty session", " --session 'select-tracks 1' --session 'bounce track'",
         "nothing to bounce"},
    };
    // The rows share one folder, so a file written by an early row would make the later ones fail
    // as well.
    for (const Row& row : rows) {
        // Names the row in any failure below, including those of the ASSERT, which ends the whole
        // test.
        SCOPED_TRACE(row.what);
        int status = 0;
        std::string errors;
        const std::string printed = hosttest::RunHost(start + row.lines + " --session history", status, errors);
        EXPECT_NE(errors.find(row.error), std::string::npos) << errors;
        ASSERT_TRUE(WIFEXITED(status)) << errors;
        // The status stays 1 although a correct line follows the refused one; 2 is kept for lines
        // wrong as written.
        EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
        // These are the names a first successful merge or bounce would take in this folder.
        EXPECT_FALSE(std::filesystem::exists(files / "Merged Files" / "voice_merged.wav"));
        EXPECT_FALSE(std::filesystem::exists(files / "Bounced Files" / "Bounce_1.wav"));
    }
}

TEST_F(HostSessionMerge, AUniqueClipPlaysANewFileUntilUndone)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string voice = (files / "voice.wav").string();
    // No level function is passed, so the file holds the varying signal that the last check
    // recomputes. A constant level would look the same at every offset and could not show that the
    // trimmed head was left out.
    ASSERT_TRUE(mediatest::WriteSoundFile(voice, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 4800));
    int status = 0;
    std::string errors;
    // The trim is its own step before make-unique, so the single undo takes back the new file but
    // not the trim.
    const std::string printed = hosttest::RunHost(
        prefs + " --session 'new " + session + " 48000 stereo tracks=none' --session 'add-track' --session 'add-clip " +
            voice + " at=0' --session 'trim-head 1:1 1200' --session 'make-unique 1:1' --session clips"
                    " --session undo --session clips",
        status, errors);
    const std::string file = (files / "Bounced Files" / "voice_1.wav").string();
    EXPECT_NE(printed.find("make-unique 1:1\n  unique 1:1 \"voice_1\" file " + file + "\n"), std::string::npos)
        << printed;
    // The clip takes the new file's name and keeps its place: trimming 1200 from the head moved
    // its start to 1200, and the end stays at 4800.
    EXPECT_NE(printed.find("  1:1 \"voice_1\" start 1200 end 4800 selected"), std::string::npos) << printed;
    EXPECT_NE(printed.find("undo\n"), std::string::npos) << printed;
    // The closing quote keeps "voice_1" from matching. The first listing runs after make-unique,
    // so the plain name in a listing comes from the one after undo, still starting at 1200.
    EXPECT_NE(printed.rfind("  1:1 \"voice\" start 1200 end 4800 selected"), std::string::npos) << printed;
    // The new file holds what the clip played: the 3600 frames after its trimmed head.
    ASSERT_EQ(mediatest::SamplesDiffer(file, 2, 3600, [](int64_t i, int c) { return mediatest::Signal(c, i + 1200); }),
              "")
        << errors;
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
}

} // namespace
