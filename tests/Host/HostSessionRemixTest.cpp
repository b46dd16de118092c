// hvhost's remix verb as a person runs it: generated music on a clip is remixed to 30 s and the
// clip's extent and segments are printed; silence has no beats to remix and fails the line; the
// clip's volume envelope follows the remix and comes back with remix off.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "GeneratedMusic.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Runs the host on clips of generated music, remixes them and checks the printed extents, the undo
// history, the saved session and the rendered mixes. WriteMusic makes the source file; a chain of
// --session lines then puts it at the start of row 1, which is why the clip is addressed as 1:1.
// The host answers in text, so the tests cut it up with regular expressions and with searches that
// start at an echoed line. Tests that save a session call InstallSessionModule before their first
// run. Separate runs share nothing but files on disk.
class HostSessionRemix : public hvtest::IsolatedFolders {
protected:
    /// Sessions are saved through the native session plug-in.
    void InstallSessionModule() const
    {
        const std::filesystem::path plugIns = AppDir() / "Plug-Ins" / "Session";
        std::filesystem::create_directories(plugIns);
        // copy_file throws when the module is already there, so call this once per test.
        std::filesystem::copy_file(HV_NATIVE_SESSION_MODULE, plugIns / "NativeSession.hses");
    }
};

// The sessions are created at the same rate, so a frame of the file is a frame of the session: 64
// s of music is a clip that ends at 64 * 44100 = 2822400.
constexpr int kRate = 44100;

// Writes a stereo float file and returns whether that worked. The silent form still generates the
// music, because the frame count is taken from it, and then writes zeros of the same length.
bool WriteMusic(const std::string& path, double seconds, bool silent = false)
{
    const auto music = hvtest::GenerateMusic(kRate, seconds);
    return mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, int64_t(music[0].size()),
                                     [&](int64_t i, int c) { return silent ? 0.0f : music[size_t(c)][size_t(i)]; });
}

/// The (time, value) keyframes of the clip's volume envelope in each snapshot printed.
std::vector<std::vector<std::pair<long long, double>>> ClipVolumeKeyframes(const std::string& printed)
{
    // One entry per "Clip Volume" found, in print order, even if it holds no keyframes. With a
    // single clip in the session the index is therefore the number of the snapshot.
    std::vector<std::vector<std::pair<long long, double>>> snapshots;
    // A keyframe is printed as four fields, of which time and value are kept: "44100 0.25 0 0"
    // gives (44100, 0.25). The time may be negative and the value may have an exponent.
    const std::regex keyframe("keyframe \"(-?\\d+) ([-0-9.e]+) \\d+ \\d+\"");
    for (size_t at = printed.find("displayName \"Clip Volume\""); at != std::string::npos;
         at = printed.find("displayName \"Clip Volume\"", at + 1)) {
        // The next parameter ends the volume's part of the text. Without this cut the keyframes of
        // other parameters, and of later snapshots, would be counted here too. If no further
        // parameter follows, the rest of the text is taken.
        const size_t end = printed.find("parameter 1", at);
        const std::string volume = printed.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::vector<std::pair<long long, double>> keys;
        for (auto it = std::sregex_iterator(volume.begin(), volume.end(), keyframe); it != std::sregex_iterator(); ++it)
            keys.emplace_back(std::stoll((*it)[1]), std::stod((*it)[2]));
        snapshots.push_back(std::move(keys));
    }
    return snapshots;
}

} // namespace

TEST_F(HostSessionRemix, MusicIsRemixedToTheTargetAndSilenceFailsWithTheAnalysis)
{
    hvtest::TempDir files;
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string music = (files / "music.wav").string();
    const std::string silence = (files / "silence.wav").string();
    ASSERT_TRUE(WriteMusic(music, 64.0));
    ASSERT_TRUE(WriteMusic(silence, 4.0, true));
    // Every run starts from a new session with the given file as its one clip, so no run sees the
    // edits of another.
    const auto setUp = [&](const std::string& file) {
        return prefs + " --session 'new " + (files / "s.hvsx").string() +
               " 44100 stereo tracks=none' --session 'add-track stereo' --session 'add-clip " + file +
               " track=1 at=0'";
    };
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(setUp(music) + " --session 'remix 1:1 30'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    std::smatch clip;
    ASSERT_TRUE(std::regex_search(printed, clip, std::regex("  clip 1:1 start 0 end (\\d+) offset 0 length (\\d+)")))
        << printed;
    // The remix is joined from whole pieces of the music, so its length need not hit the target
    // exactly; anything from 29 to 31 s passes.
    EXPECT_NEAR(std::stod(clip[2]) / kRate, 30.0, 1.0) << printed;
    // The segments play one after the other, each from a beat of the music (every half second).
    const std::regex segment("  segment \\d+ source (\\d+) length (\\d+) crossfade (\\d+)");
    long long total = 0;
    int segments = 0;
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), segment); it != std::sregex_iterator(); ++it) {
        const long long source = std::stoll((*it)[1]);
        total += std::stoll((*it)[2]);
        ++segments;
        // Distance in seconds to the nearest half second. A source of 66450 is 1.5068 s; doubled,
        // rounded and halved again it gives 1.5, so it is 0.0068 s off and passes the 10 ms limit.
        const double offBeat = std::abs(double(source) / kRate - std::round(double(source) / kRate * 2.0) / 2.0);
        EXPECT_LT(offBeat, 0.010) << (*it)[0];
    }
    EXPECT_GT(segments, 1) << printed;
    // The segments must fill the clip. One frame of difference is allowed per segment, for lengths
    // rounded one by one.
    EXPECT_NEAR(double(total), std::stod(clip[2]), double(segments)) << printed;

    // Silence must fail in the analysis, before the clip is changed: exit status 1, the message,
    // and no clip line in the output.
    const std::string failed = hosttest::RunHost(setUp(silence) + " --session 'remix 1:1 30'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("Analysis failed!"), std::string::npos) << errors;
    EXPECT_EQ(failed.find("  clip 1:1"), std::string::npos) << failed;

    // A negative target length fails the line as well, on music that could otherwise be remixed.
    hosttest::RunHost(setUp(music) + " --session 'remix 1:1 -3'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
}

TEST_F(HostSessionRemix, TheRemixIsOneUndoStepAndRemixOffIsAnother)
{
    hvtest::TempDir files;
    const std::string music = (files / "music.wav").string();
    ASSERT_TRUE(WriteMusic(music, 64.0));
    // Each undo and redo is followed by a clips listing, because the checks below read the state
    // of the clip from there. The history line comes right after the remix, while its entry is the
    // newest.
    const std::string line = "--prefs '" + (files / "prefs").string() + "' --session 'new " +
                             (files / "s.hvsx").string() +
                             " 44100 stereo tracks=none' --session 'add-track stereo' --session 'add-clip " + music +
                             " track=1 at=0' --session 'remix 1:1 30' --session history --session undo"
                             " --session clips --session redo --session clips --session 'remix-off 1:1'"
                             " --session undo --session clips";
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(line, status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(printed.find("\"Changed Retarget Parameters\""), std::string::npos) << printed;
    std::smatch remixed;
    ASSERT_TRUE(std::regex_search(printed, remixed, std::regex("  clip 1:1 start 0 end (\\d+) offset 0"))) << printed;
    // The two extents the clip may have: the whole source, ending at 2822400, and the remix, whose
    // end is taken from the output since it is not known beforehand. Every later check looks for
    // one or the other.
    const std::string whole = "start 0 end " + std::to_string(64 * kRate);
    const std::string again = "start 0 end " + std::string(remixed[1]);
    // undo: the whole clip; redo: the remix again; remix-off: the whole clip; undo: the remix back.
    const size_t undo = printed.find("\nundo");
    const size_t redo = printed.find("\nredo");
    const size_t off = printed.find("remix-off 1:1");
    ASSERT_TRUE(undo != std::string::npos && redo != std::string::npos && off != std::string::npos) << printed;
    EXPECT_NE(printed.find(whole, undo), std::string::npos) << printed;
    // Without the upper bound a whole clip printed later, by remix-off, would satisfy the check
    // for undo.
    EXPECT_LT(printed.find(whole, undo), redo) << printed;
    EXPECT_NE(printed.find(again, redo), std::string::npos) << printed;
    EXPECT_NE(printed.find("  clip 1:1 " + whole, off), std::string::npos) << printed;
    // Starts at the undo that follows remix-off; the earlier undo lies before that place and is
    // not found again.
    EXPECT_NE(printed.find(again, printed.find("undo", off)), std::string::npos) << printed;
}

TEST_F(HostSessionRemix, SplitGivesOneClipPerSegmentAndNeedsARemix)
{
    hvtest::TempDir files;
    const std::string music = (files / "music.wav").string();
    ASSERT_TRUE(WriteMusic(music, 64.0));
    const std::string setUp = "--prefs '" + (files / "prefs").string() + "' --session 'new " +
                              (files / "s.hvsx").string() +
                              " 44100 stereo tracks=none' --session 'add-track stereo' --session 'add-clip " + music +
                              " track=1 at=0'";
    int status = 0;
    std::string errors;
    // Nothing remixed: nothing posted, no clip printed.
    const std::string none = hosttest::RunHost(setUp + " --session 'remix-split all' --session history", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(none.find("  clip "), std::string::npos) << none;
    EXPECT_EQ(none.find("Split Clip into Segments"), std::string::npos) << none;

    // Asked for "all", the verb skips clips without a remix and succeeds. Asked for one clip by
    // name, it must fail and say that there is nothing to split.
    hosttest::RunHost(setUp + " --session 'remix-split 1:1'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("1:1 holds no remix to split"), std::string::npos) << errors;

    // A real remix: one clip per segment, one undo step.
    const std::string split =
        hosttest::RunHost(setUp + " --session 'remix 1:1 30' --session 'remix-split 1:1' --session history", status, errors);
    ASSERT_EQ(status, 0) << errors;
    // Divides the output in two: the segment lines above come from the remix, the clip lines below
    // from the split. Counting each kind on its own side keeps the clip line printed by the remix
    // out of the total.
    const size_t at = split.find("remix-split 1:1");
    ASSERT_NE(at, std::string::npos) << split;
    const std::string after = split.substr(at);
    const std::regex piece("  clip 1:\\d+ start \\d+ end \\d+ offset \\d+ length \\d+");
    const auto pieces = std::distance(std::sregex_iterator(after.begin(), after.end(), piece), std::sregex_iterator());
    const std::regex segment("  segment \\d+ ");
    const auto segments = std::distance(std::sregex_iterator(split.begin(), split.begin() + long(at), segment),
                                        std::sregex_iterator());
    // More than one piece is required first, since equal counts alone would also hold for none. If
    // the remix lists five segments, five clips must follow.
    EXPECT_GT(pieces, 1) << split;
    EXPECT_EQ(pieces, segments) << split;
    EXPECT_NE(after.find("\"Split Clip into Segments\""), std::string::npos) << split;
}

TEST_F(HostSessionRemix, TheClipsVolumeEnvelopeFollowsTheRemixAndComesBackWithRemixOff)
{
    InstallSessionModule();
    hvtest::TempDir files;
    const std::string music = (files / "music.wav").string();
    const std::string session = (files / "s.hvsx").string();
    ASSERT_TRUE(WriteMusic(music, 64.0));
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    int status = 0;
    std::string errors;
    // This run saves the session with the clip untouched. The envelope is then written into the
    // file by hand, and a second run opens it.
    hosttest::RunHost(prefs + " --session 'new " + session +
                          " 44100 stereo tracks=none' --session 'add-track stereo' --session 'add-clip " + music +
                          " track=1 at=0' --session save",
                      status, errors);
    ASSERT_EQ(status, 0) << errors;
    // The clip's volume envelope, as a session file holds it: 1 s at unity, 10 s at +6 dB.
    std::stringstream text;
    text << std::ifstream(session).rdbuf();
    std::string xml = text.str();
    // Must match the saved text byte for byte, attribute order included. If the format of the file
    // changes, the assertion below stops the test and prints the file.
    const std::string plain = "<parameter index=\"0\" value=\"1\" name=\"Volume\" safeDuringWrite=\"false\" "
                              "splinesEnabled=\"false\"/>";
    // The search starts at the clip's gain because the same parameter text may stand elsewhere in
    // the session.
    const size_t gain = xml.find("hbe.ClipGain");
    const size_t at = gain == std::string::npos ? gain : xml.find(plain, gain);
    ASSERT_NE(at, std::string::npos) << xml;
    // Drops the closing "/>" and opens the element instead, so that it can hold the two keyframes:
    // 0.25 at 44100 (1 s) and 0.5 at 441000 (10 s).
    xml.replace(at, plain.size(),
                plain.substr(0, plain.size() - 2) +
                    "><keyframe value=\"0.25\" time=\"44100\" flag1=\"0\" flag2=\"0\"/><keyframe value=\"0.5\" "
                    "time=\"441000\" flag1=\"0\" flag2=\"0\"/></parameter>");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the host opens it.
    std::ofstream(session, std::ios::trunc) << xml;

    const std::string printed = hosttest::RunHost(prefs + " --open '" + session +
                                                      "' --session 'remix 1:1 30' --session snapshot --session"
                                                      " 'remix-off 1:1' --session snapshot --session undo --session snapshot",
                                                  status, errors);
    ASSERT_EQ(status, 0) << errors;
    const auto snapshots = ClipVolumeKeyframes(printed);
    // One snapshot each after the remix, after remix-off and after undo, read below as 0, 1 and 2.
    // The count is asserted first because those indexes would otherwise run past the end.
    ASSERT_EQ(snapshots.size(), 3u) << printed;
    // Both values are exact in binary, so comparing them with == after the trip through text is
    // sound.
    const std::vector<std::pair<long long, double>> recorded{{44100, 0.25}, {441000, 0.5}};
    const std::regex segment("  segment \\d+ ");
    const auto segments = std::distance(std::sregex_iterator(printed.begin(), printed.end(), segment), std::sregex_iterator());
    ASSERT_GT(segments, 1) << printed;
    // Remixed: both ends of every segment sampled from the envelope, so never outside its values.
    EXPECT_GE(long(snapshots[0].size()), 2 * segments) << printed;
    for (const auto& [time, value] : snapshots[0]) {
        EXPECT_GE(value, 0.25) << time;
        EXPECT_LE(value, 0.5) << time;
    }
    // Remix off: the envelope as it was; undone: the same remix again.
    EXPECT_EQ(snapshots[1], recorded) << printed;
    EXPECT_EQ(snapshots[2], snapshots[0]) << printed;
}

TEST_F(HostSessionRemix, ARemixedClipSurvivesASaveAndAReopen)
{
    InstallSessionModule();
    hvtest::TempDir files;
    const std::string music = (files / "music.wav").string();
    const std::string session = (files / "s.hvsx").string();
    ASSERT_TRUE(WriteMusic(music, 64.0));
    const std::string prefs = "--prefs '" + (files / "prefs").string() + "'";
    const std::string before = (files / "before.wav").string(), after = (files / "after.wav").string();
    int status = 0;
    std::string errors;
    // The mix is rendered from the remix still in memory, before the save, which gives a reference
    // that owes nothing to the session file.
    const std::string made = hosttest::RunHost(prefs + " --session 'new " + session +
                                                   " 44100 stereo tracks=none' --session 'add-track stereo' "
                                                   "--session 'add-clip " + music + " track=1 at=0' --session 'remix 1:1 30' "
                                                   "--session 'mixdown-new all " + before + "' --session save --session clips",
                                               status, errors);
    ASSERT_EQ(status, 0) << errors;
    std::smatch remixed;
    // The whole match is kept and not just the end, so the reopened session must print the same
    // name and extent.
    ASSERT_TRUE(std::regex_search(made, remixed, std::regex("  1:1 \"[^\"]*\" start 0 end (\\d+)"))) << made;

    // A new process: the clip plays the remix it was saved with, sample for sample.
    const std::string reopened = hosttest::RunHost(prefs + " --open '" + session + "' --session clips --session 'mixdown-new all " +
                                                       after + "'",
                                                   status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(reopened.find(remixed[0]), std::string::npos) << reopened;
    const mediatest::SoundFile mixBefore = mediatest::ReadSoundFile(before), mixAfter = mediatest::ReadSoundFile(after);
    // Two empty mixes would compare equal, so the first must hold samples before equality means
    // anything.
    ASSERT_FALSE(mixBefore.samples.empty());
    EXPECT_EQ(mixAfter.frames, mixBefore.frames);
    EXPECT_EQ(mixAfter.samples, mixBefore.samples);

    // Its remix is still one: it splits into its segments, and remix off gives the whole source back.
    const std::string split = hosttest::RunHost(prefs + " --open '" + session + "' --session 'remix-split 1:1'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(errors.find("holds no remix"), std::string::npos) << errors;
    EXPECT_NE(split.find("  clip 1:2 "), std::string::npos) << split;
    const std::string off = hosttest::RunHost(prefs + " --open '" + session + "' --session 'remix-off 1:1' --session clips",
                                              status, errors);
    EXPECT_EQ(status, 0) << errors;
    // 64 s at 44100 is 2822400: the clip regains its full length, although the session was saved
    // with the shorter remix.
    EXPECT_NE(off.find("  1:1 \"music\" start 0 end " + std::to_string(64 * kRate)), std::string::npos) << off;
}
