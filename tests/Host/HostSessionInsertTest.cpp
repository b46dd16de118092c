// hvhost's verbs that insert media into a session and ask the insertion checks, run as a person
// runs them.

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

/// What the run printed after the line (its own records, then the state line), empty without it.
std::string After(const std::string& printed, const std::string& line)
{
    // The newline is part of the search, so "insert a b" does not match the longer "insert a b
    // sequential at=48000". The first match wins; to reach a repeated line, cut the text at a line
    // between the two first, as in After(After(printed, "undo"), "clips").
    const size_t at = printed.find(line + "\n");
    return at == std::string::npos ? std::string() : printed.substr(at + line.size() + 1);
}

// The tests keep their preferences, session and media in a TempDir of their own and pass several
// --session lines to one run. Those lines act on the same session in turn, so their order is part
// of what is tested. Comparing find with 0 requires the text to follow the echoed line directly;
// if the line was not printed, After returns an empty string and the comparison fails.
class HostSessionInsert : public hvtest::IsolatedFolders {};

TEST_F(HostSessionInsert, TheChecksSayWhatCouldBeAddedAndInserted)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    // Its rate differs from the session's 48000, so a check of both files has to name this one and
    // leave voice.wav out.
    const std::string slow = hosttest::WriteRampWav((files / "slow.wav").string(), 2, 44100, 100);
    const std::string voice = hosttest::WriteRampWav((files / "voice.wav").string(), 2, 48000, 100);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        prefs + " --session 'new " + session + " 48000 stereo' --session 'add-track-check quad'"
                " --session 'add-track-check stereo' --session 'insert-check " + slow + " " + voice + "'"
                " --session 'insert-check " + voice + "' --session 'add-track-check 7.1'",
        status, errors);
    EXPECT_EQ(After(printed, "add-track-check quad").find("  false\n"), 0u) << printed;
    EXPECT_EQ(After(printed, "add-track-check stereo").find("  true\n"), 0u) << printed;
    EXPECT_EQ(After(printed, "insert-check " + slow + " " + voice).find("  flags 4\n  rate 44100 " + slow + "\n"), 0u)
        << printed;
    EXPECT_EQ(After(printed, "insert-check " + voice).find("  flags 0\n  duration"), 0u) << printed;
    EXPECT_NE(errors.find("expected add-track-check mono|stereo|5.1|quad"), std::string::npos) << errors;
    // WEXITSTATUS means something only for a process that exited normally, so a run ended by a
    // signal stops the test here.
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);

    // This run overwrites status, so the exit code of the first run has to be checked before it.
    const std::string help = hosttest::RunHost("--help", status);
    for (const char* form : {"insert-check FILE...", "add-track-check mono|stereo|5.1|quad", "move-clip T:C TIME [track=ROW]"})
        EXPECT_NE(help.find(form), std::string::npos) << form;
}

// The clip has 4800 frames, so placed at 1000 it ends at 5800, and moved to 9000 it ends at 13800.
// The move changes both time and track, and a single undo must restore both. The two refused moves
// come last and need --keep-going, since the second must still run after the first has failed.
TEST_F(HostSessionInsert, MoveClipMovesOneClipAsOneEntry)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string voice = hosttest::WriteRampWav((files / "voice.wav").string(), 2, 48000, 4800);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        "--keep-going " + prefs + " --session 'new " + session + " 48000 stereo' --session 'add-clip " + voice + " track=1 at=1000'"
                " --session 'move-clip 1:1 1000' --session 'move-clip 1:1 9000 track=2' --session clips"
                " --session undo --session clips --session 'move-clip 1:1 -5' --session 'move-clip 1:1 10 track=7'",
        status, errors);
    EXPECT_NE(After(printed, "move-clip 1:1 1000").find("newest entry \"Add Audio Clips\""), std::string::npos)
        << "a move to its own place posts nothing\n" << printed;
    // The first listing, taken before the undo: the clip is now 2:1, because its address follows
    // the track it lies on.
    EXPECT_EQ(After(printed, "clips").find("  2:1 \"voice\" start 9000 end 13800 selected\n"), 0u) << printed;
    const std::string afterUndo = After(After(printed, "undo"), "clips");
    EXPECT_EQ(afterUndo.find("  1:1 \"voice\" start 1000 end 5800 selected\n"), 0u) << printed;
    EXPECT_NE(errors.find("move-clip 1:1 -5\": the clip cannot move there (flags 9)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("move-clip 1:1 10 track=7\": track 7 holds no clips"), std::string::npos) << errors;
    ASSERT_TRUE(WIFEXITED(status));
    // Both failing lines are well formed and are refused only when carried out, which gives 1 and
    // not the 2 of a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// With a of 48000 frames and b of 96000, the plain insert starts both at 0 on tracks 1 and 2. With
// sequential at=48000 they share track 1: a runs from 48000 to 96000, and b starts where a ends
// and runs to 192000.
TEST_F(HostSessionInsert, InsertPutsFilesOnSuccessiveTracksOrOneAfterAnother)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string a = hosttest::WriteRampWav((files / "a.wav").string(), 2, 48000, 48000);
    const std::string b = hosttest::WriteRampWav((files / "b.wav").string(), 2, 48000, 96000);
    // 100 frames at 44100 are 108.84 at 48000, and the expected end drops the fraction. Inserted
    // last and without a position, the clip starts at 0, ahead of the sequential clips, and so
    // becomes 1:1.
    const std::string slow = hosttest::WriteRampWav((files / "slow.wav").string(), 2, 44100, 100);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        prefs + " --session 'new " + session + " 48000 stereo' --session 'insert " + a + " " + b + "'"
                " --session clips --session undo --session 'clips' --session 'insert " + a + " " + b +
                " sequential at=48000' --session 'insert " + slow + "'",
        status, errors);
    const std::string first = After(printed, "insert " + a + " " + b);
    EXPECT_EQ(first.find("  inserted 1:1 start 0 end 48000 \"a\"\n  inserted 2:1 start 0 end 96000 \"b\"\n"), 0u)
        << printed;
    EXPECT_NE(first.find("newest entry \"Add Clips\""), std::string::npos) << printed;
    EXPECT_EQ(After(printed, "clips").find("  1:1 \"a\" start 0 end 48000 selected\n  2:1 \"b\" start 0 end 96000 selected\n"),
              0u) << printed;
    // One undo must remove both clips, since the insert of two files is one entry. The text is cut
    // at the undo first because the listing before it has the same heading.
    EXPECT_NE(After(After(printed, "undo"), "clips").find("clips 0 (0 selected)"), std::string::npos) << printed;
    EXPECT_EQ(After(printed, "insert " + a + " " + b + " sequential at=48000")
                  .find("  inserted 1:1 start 48000 end 96000 \"a\"\n  inserted 1:2 start 96000 end 192000 \"b\"\n"),
              0u) << printed;
    // A 44.1 kHz file plays from a copy at 48 kHz: 100 frames become 108.
    EXPECT_EQ(After(printed, "insert " + slow).find("  inserted 1:1 start 0 end 108 "), 0u) << printed;
    EXPECT_EQ(status, 0) << errors;
}

// Clip numbers follow start times on the track, not the order of insertion. Five clips from 0 to
// 80000 are made first, then others go into the gaps, and each insert must report the number that
// holds at that moment.
TEST_F(HostSessionInsert, InsertNumbersNewClipsByTheirPlaceAmongTheTracksClips)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string a = hosttest::WriteRampWav((files / "a.wav").string(), 2, 48000, 4800);
    const std::string b = hosttest::WriteRampWav((files / "b.wav").string(), 2, 48000, 4800);
    std::string lines = prefs + " --session 'new " + session + " 48000 stereo'";
    for (const char* at : {"0", "20000", "40000", "60000", "80000"})
        lines += " --session 'insert " + a + " at=" + at + "'";
    // The second clip runs from 20000 to 24800, so this pair starts right at its end and finishes
    // at 34400, before the clip at 40000. The two become 1:3 and 1:4, and the later clips move up
    // by two.
    const std::string between = "insert " + a + " " + b + " sequential at=24800";
    const std::string nearFront = "insert " + b + " at=10000";
    const std::string nearEnd = "insert " + b + " at=70000";
    // Inserted last, so on track 1 six clips start before 50000 and a becomes 1:7. Track 2 is
    // still empty, which makes b 2:1.
    const std::string stacked = "insert " + a + " " + b + " at=50000";
    lines += " --session '" + between + "' --session '" + nearFront + "' --session '" + nearEnd + "' --session '" +
             stacked + "' --session clips";
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(lines, status, errors);
    EXPECT_EQ(After(printed, "insert " + a + " at=80000").find("  inserted 1:5 start 80000 end 84800 \"a\"\n"), 0u)
        << printed;
    EXPECT_EQ(After(printed, between)
                  .find("  inserted 1:3 start 24800 end 29600 \"a\"\n  inserted 1:4 start 29600 end 34400 \"b\"\n"),
              0u) << printed;
    EXPECT_EQ(After(printed, nearFront).find("  inserted 1:2 start 10000 end 14800 \"b\"\n"), 0u) << printed;
    EXPECT_EQ(After(printed, nearEnd).find("  inserted 1:8 start 70000 end 74800 \"b\"\n"), 0u) << printed;
    EXPECT_EQ(After(printed, stacked)
                  .find("  inserted 1:7 start 50000 end 54800 \"a\"\n  inserted 2:1 start 50000 end 54800 \"b\"\n"),
              0u) << printed;
    // The listing agrees with the numbers given.
    const std::string listed = After(printed, "clips");
    // Numbers shift with later inserts: the clip at 70000 was reported as 1:8 and is listed as
    // 1:9, because the one at 50000 went in before it. The clip at 80000 has likewise gone from
    // 1:5 to 1:10.
    for (const char* clip : {"  1:2 \"b\" start 10000 ", "  1:7 \"a\" start 50000 ", "  1:9 \"b\" start 70000 ",
                             "  1:10 \"a\" start 80000 ", "  2:1 \"b\" start 50000 "})
        EXPECT_NE(listed.find(clip), std::string::npos) << clip << "\n" << printed;
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostSessionInsert, RelinkPointsAClipAtAnotherFileAndVideoRefAddsAnEmptyReferenceTrack)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string a = hosttest::WriteRampWav((files / "a.wav").string(), 2, 48000, 4800);
    const std::string b = hosttest::WriteRampWav((files / "b.wav").string(), 2, 48000, 4800);
    // 4410 frames at 44100 last as long as 4800 at 48000, so this file matches the length of the
    // other two and differs in rate.
    const std::string slow = hosttest::WriteRampWav((files / "slow.wav").string(), 2, 44100, 4410);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        "--keep-going " + prefs + " --session 'new " + session + " 48000 stereo' --session 'insert " + a + "'"
                " --session 'relink 1:1 " + b + "' --session links --session 'relink 1:1 " + slow + "'"
                " --session 'relink 1:9 " + b + "' --session 'relink 1:1' --session video-ref",
        status, errors);
    EXPECT_EQ(After(printed, "relink 1:1 " + b).find("  relinked 1\n"), 0u) << printed;
    // The links line stands between the two good relinks, so it shows b.wav before slow.wav takes
    // its place.
    EXPECT_EQ(After(printed, "links").find("  1:1 document \"" + b + "\""), 0u) << printed;
    // Another rate: the clip plays a copy at the session's rate once it has been made.
    EXPECT_EQ(After(printed, "relink 1:1 " + slow).find("  relinked 1\n"), 0u) << printed;
    EXPECT_TRUE(std::filesystem::exists(files / "Conformed Files")) << printed;
    EXPECT_NE(errors.find("relink 1:9"), std::string::npos) << errors;
    // The quote straight after 1:1 ties the message to the line without a file, as the other
    // relinks of that clip have a path there.
    EXPECT_NE(errors.find("\"relink 1:1\": expected relink T:C FILE"), std::string::npos) << errors;
    // video-ref is the last line, after two that fail, so its entry also shows that --keep-going
    // carried the run through.
    EXPECT_NE(After(printed, "video-ref").find("newest entry \"Add Video Track\""), std::string::npos) << printed;
    ASSERT_TRUE(WIFEXITED(status));
    // A line wrong as written among them: a usage error.
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(HostSessionInsert, AVideoComesWithItsOwnAudioAndTheSessionGrowsToHoldIt)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string session = (files / "s.hvsx").string();
    const std::string video = (files / "v.mov").string();
    mediatest::ContainerSpec spec;
    spec.muxer = "mov";
    spec.videoFrames = 30;
    ASSERT_TRUE(mediatest::WriteContainer(video, spec));
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(prefs + " --session 'new " + session + " 48000 stereo' --session 'insert " +
                                                      video + "'",
                                                  status, errors);
    // With the picture comes the video's own audio, which the session grows to hold.
    const std::string inserted = After(printed, "insert " + video);
    const std::string head = "  inserted 1:1 start 0 end ";
    // This has to stop the test: on a shorter string, such as the empty one After returns for a
    // missing line, the substr below would throw.
    ASSERT_EQ(inserted.find(head), 0u) << printed;
    // The end is taken from the output as text, up to the next space, so the test need not know
    // the exact length of the audio.
    const std::string end = inserted.substr(head.size(), inserted.find(' ', head.size()) - head.size());
    // atoll gives 0 for text that is no number, so this also rejects an end without digits.
    EXPECT_GT(std::atoll(end.c_str()), 0) << printed;
    // The clip's name must follow the number directly, and the session's duration must repeat it
    // digit for digit, which shows that the session ends exactly where the clip does.
    EXPECT_EQ(inserted.find(" \"v_audio\"\n  duration " + end + ","), head.size() + end.size()) << printed;
    EXPECT_EQ(status, 0) << errors;
}

} // namespace
