// hvhost's --cd lines as a person runs them: a layout of two open files edited, listed, undone,
// and the lines it refuses.

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "HostSessionTestSupport.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Runs the host as a separate process on two ramp files, a.wav (5 s at 44.1 kHz) and b.wav (6 s at
// 48 kHz). A layout lives only as long as its process, so tests that need it again save it to a
// file and open that in another run.
class HostCDLayout : public hvtest::IsolatedFolders {
protected:
    // Returns what the host printed and leaves the wait status and error text in status_ and
    // errors_, replacing those of the call before. Both recordings are written anew each time, but
    // the preferences folder stays the same for all runs of a test.
    std::string Run(const std::string& lines)
    {
        const std::string a = hosttest::WriteRampWav((files_ / "a.wav").string(), 2, 44100, 5 * 44100);
        const std::string b = hosttest::WriteRampWav((files_ / "b.wav").string(), 2, 48000, 6 * 48000);
        // "--cd new" comes ahead of the caller's lines, so they all have a layout to work on.
        return hosttest::RunHost("--prefs '" + (files_ / "prefs").string() + "' --open '" + a + "' --open '" + b +
                                     "' --cd new " + lines,
                                 status_, errors_);
    }
    /// The track lines a "tracks" line printed, from its first occurrence at or after `from`.
    static std::string TracksAfter(const std::string& printed, size_t& from)
    {
        // The host echoes each line before its result, so "tracks" followed by a newline marks a
        // listing. The summary after the listing has a count behind the word and does not match.
        const size_t at = printed.find("tracks\n", from);
        if (at == std::string::npos)
            return {};
        // Seven is the length of "tracks" and its newline. The listing ends where the indented
        // summary begins, for example "  tracks 2, length ...".
        const size_t begin = at + 7, end = printed.find("  tracks ", begin);
        // Moves the caller's position past this listing, so the next call finds the next one. When
        // no listing is found the position stays as it was and the result is empty.
        from = end;
        return printed.substr(begin, end - begin);
    }

    hvtest::TempDir files_;
    int status_ = 0;
    std::string errors_;
};

TEST_F(HostCDLayout, TracksAreAddedTitledMovedAndUndone)
{
    // Undo takes back only the newest edit, the move, so the second listing has the old order but
    // keeps the title Intro.
    const std::string printed =
        Run("--cd 'add a b' --cd 'text 1 title Intro' --cd 'move 2 to=1' --cd tracks --cd undo --cd tracks");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << errors_;
    size_t from = 0;
    // Lengths and pauses are in samples at 44.1 kHz: b's 6 s at 48 kHz are listed as 6 * 44100 =
    // 264600, and the pause of 88200 is 2 s.
    EXPECT_EQ(TracksAfter(printed, from), "  1 \"b\" 0 264600 88200 \"b.wav\"\n"
                                          "  2 \"Intro\" 0 220500 88200 \"a.wav\"\n")
        << printed;
    EXPECT_EQ(TracksAfter(printed, from), "  1 \"Intro\" 0 220500 88200 \"a.wav\"\n"
                                          "  2 \"b\" 0 264600 88200 \"b.wav\"\n")
        << printed;
    // The total includes the pauses: 220500 + 264600 + 2 * 88200 = 661500 samples, which is 15 s.
    EXPECT_NE(printed.find("add a b\n  tracks 2, length 661500 (00:00:15.000), newest entry \"Add CD Tracks\""),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("newest entry \"Set Track Title\""), std::string::npos);
}

TEST_F(HostCDLayout, ARefusedLineSaysWhyAndEndsTheRun)
{
    const struct {
        std::string lines;
        std::string why;
    } rows[] = {
        {"--cd 'add nope' --cd tracks", "CD layout \"add nope\": no open waveform document is named \"nope\""},
        {"--cd 'add a' --cd 'pause 2 1s'", "CD layout \"pause 2 1s\": there is no track 2"},
        {"--cd 'add a' --cd 'text 1 mcn 123'", "CD layout \"text 1 mcn 123\": mcn is the disc's alone"},
        {"--cd 'add-markers a'", "CD layout \"add-markers a\": \"a\" has no such CD-track range marker"},
        {"--cd redo", "CD layout \"redo\": there is nothing to redo"},
    };
    for (const auto& row : rows) {
        const std::string printed = Run(row.lines);
        EXPECT_EQ(WEXITSTATUS(status_), 1) << row.lines;
        EXPECT_NE(errors_.find(row.why), std::string::npos) << errors_;
        // The leading newline ties the match to an echoed line. The first row is the one that has
        // a line after the refused one, so it is there that this check proves the run stopped.
        EXPECT_EQ(printed.find("\ntracks\n"), std::string::npos) << printed; // no later line ran
    }
    int status = 0;
    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find("--cd \"VERB ARGS\""), std::string::npos);
    EXPECT_NE(help.find("add-markers NAME [MARKER...] [at=N]"), std::string::npos);
}

TEST_F(HostCDLayout, ASavedLayoutOpensWithTheSameTracksAndWarnsOfMissingFiles)
{
    const std::string layout = (files_ / "l.hvcd").string();
    // The title and the zero pause differ from what a plain add gives, so the reopened listing can
    // match only if both were stored in the file.
    const std::string first = Run("--cd 'add a b' --cd 'text 2 title Second' --cd 'pause 1 0' --cd tracks --cd 'save " +
                                  layout + "'");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << errors_;
    EXPECT_NE(first.find("  saved \"" + layout + "\"\n"), std::string::npos) << first;
    size_t from = 0;
    const std::string saved = TracksAfter(first, from);
    ASSERT_FALSE(saved.empty()) << first;

    int status = 0;
    std::string errors;
    const std::string prefs = "--prefs '" + (files_ / "prefs").string() + "'";
    // Neither recording is opened here and there is no "--cd new": the layout file alone has to
    // bring back its tracks and their sources.
    const std::string second = hosttest::RunHost(prefs + " --open '" + layout + "' --cd tracks", status, errors);
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors;
    from = 0;
    EXPECT_EQ(TracksAfter(second, from), saved) << second;

    // Without b.wav: the layout opens with a's track and says what it could not find.
    std::filesystem::remove(files_ / "b.wav");
    const std::string third = hosttest::RunHost(prefs + " --open '" + layout + "' --cd tracks", status, errors);
    // A missing source is a warning and not a failure, so the run still ends with 0.
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(errors.find("warning: \"" + layout + "\": 1 of the 2 files referenced"), std::string::npos) << errors;
    EXPECT_NE(errors.find("1 track was not able to be created"), std::string::npos) << errors;
    from = 0;
    // Only the first line of the saved listing, the track of a.wav, is expected now.
    EXPECT_EQ(TracksAfter(third, from), saved.substr(0, saved.find("\n") + 1)) << third;

    // A damaged layout file is a failed open that says the file, the line and what was wrong.
    std::ofstream(files_ / "bad.hvcd") << "<hvcd version=\"1\">\n<cdlayout>\n</disc>\n";
    const std::string bad = (files_ / "bad.hvcd").string();
    hosttest::RunHost(prefs + " --open '" + bad + "'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("The CD layout \"" + bad + "\" cannot be opened: line 3: "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("General Session Error"), std::string::npos) << errors;
}

TEST_F(HostCDLayout, SaveAddsTheLayoutExtensionAndRefusesAnyOther)
{
    const std::string bare = (files_ / "bare").string();
    // One run saves twice: a name without an extension gets .hvcd added, while .HVCD is accepted
    // as it stands, so case does not matter.
    const std::string printed = Run("--cd 'add a' --cd 'save " + bare + "' --cd 'save " + (files_ / "upper.HVCD").string() +
                                    "'");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << errors_;
    EXPECT_NE(printed.find("  saved \"" + bare + ".hvcd\"\n"), std::string::npos) << printed;
    EXPECT_TRUE(std::filesystem::exists(bare + ".hvcd"));
    EXPECT_FALSE(std::filesystem::exists(bare));
    EXPECT_TRUE(std::filesystem::exists(files_ / "upper.HVCD"));

    // Only the last extension counts, so x.hvcd.bak is refused although it contains .hvcd. A path
    // ending in a slash has no file name to add an extension to.
    for (const std::string name : {"x.txt", "x.hvcd.bak", "folder/"}) {
        SCOPED_TRACE(name);
        const std::string path = (files_ / name).string();
        Run("--cd 'add a' --cd 'save " + path + "'");
        EXPECT_EQ(WEXITSTATUS(status_), 1);
        EXPECT_NE(errors_.find("a CD layout is saved as a .hvcd file"), std::string::npos) << errors_;
        EXPECT_FALSE(std::filesystem::exists(path));
        // A refused name must not be saved under a corrected one either, such as x.txt.hvcd.
        EXPECT_FALSE(std::filesystem::exists(path + ".hvcd"));
    }
}

// Odd-length files after pauses of fractions of a frame: every sample of every file is burned, and
// every track's audio starts on a frame of the disc.
TEST_F(HostCDLayout, BurnsEverySampleOfOddLengthFilesEachTrackOnAFrame)
{
    // A CD frame is 588 stereo samples, 1/75 s at 44.1 kHz. None of the lengths or pauses here is
    // a multiple of it, so each must be rounded up: 1.5 s is 66150 samples or 112.5 frames, kept
    // as 113.
    const struct {
        const char* name;
        int64_t frames;
        const char* pause;     ///< as the line gives it
        int64_t pauseSamples;  ///< kept: whole frames
    } files[] = {
        {"odd1", 5 * 44100 + 38, "1.5s", 113 * 588},   // 112.5 frames
        {"odd2", 4 * 44100 + 4410 + 1, "250ms", 19 * 588}, // 18.75 frames
        {"odd3", 6 * 44100 + 293, "1000", 2 * 588},    // 1.7 frames
    };
    auto value = [](size_t file, int64_t i, int c) {
        // Sixteen-bit values, different in every file, channel and frame.
        const int64_t k = (i * 7919 + int64_t(c) * 104729 + int64_t(file) * 15485863) % 60001 - 30000;
        return float(k) / 32768.0f;
    };
    std::string open, names, pauses;
    for (size_t f = 0; f < std::size(files); ++f) {
        const std::string path = (files_ / (std::string(files[f].name) + ".wav")).string();
        ASSERT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, files[f].frames,
                                              [&](int64_t i, int c) { return value(f, i, c); }));
        open += " --open '" + path + "'";
        names += std::string(" ") + files[f].name;
        // Tracks are numbered from 1 in the order of the add line, so file f is track f + 1.
        pauses += " --cd 'pause " + std::to_string(f + 1) + " " + files[f].pause + "'";
    }
    const std::string img = (files_ / "img").string();
    int status = 0;
    std::string errors;
    // The order of the options matters: the files must be open before they are added by name, the
    // tracks must exist before their pauses are set, and the burn comes last so that it takes all
    // of this in.
    const std::string printed = hosttest::RunHost("--prefs '" + (files_ / "prefs").string() + "'" + open +
                                                      " --cd new --cd 'add" + names + "'" + pauses +
                                                      " --cd tracks --cd 'burn " + img + "'",
                                                  status, errors);
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors << printed;
    const std::string copy = img + "/Copy 1";
    const std::string toc = hvtest::ReadFile(copy + "/toc.txt");
    ASSERT_NE(toc.find("STATUS finished"), std::string::npos) << toc;

    // Where the next track should start on the disc, in frames; the tracks follow each other
    // without gaps.
    int64_t discFrame = 0;
    for (size_t f = 0; f < std::size(files); ++f) {
        SCOPED_TRACE(files[f].name);
        const std::string n = std::to_string(f + 1);
        // Rounds up to whole frames: odd1 has 220538 samples, and (220538 + 587) / 588 is 376,
        // giving 221088. A length that is already a multiple of 588 would stay as it is.
        const int64_t padded = (files[f].frames + 587) / 588 * 588;
        // The listing and the table of contents keep whole frames.
        EXPECT_NE(printed.find("  " + n + " \"" + files[f].name + "\" 0 " + std::to_string(padded) + " " +
                               std::to_string(files[f].pauseSamples) + " \"" + files[f].name + ".wav\"\n"),
                  std::string::npos)
            << printed;
        // Both parts are multiples of 588, so nothing is lost in the division. For odd1 it is 113
        // + 376 = 489 frames, which is also where odd2 starts.
        const int64_t frames = (files[f].pauseSamples + padded) / 588;
        char file[32];
        std::snprintf(file, sizeof file, "Track %02zu.wav", f + 1);
        // START and LENGTH are in frames and take in the pause ahead of the audio, while the PAUSE
        // line below counts samples.
        EXPECT_NE(toc.find("TRACK " + n + " FILE \"" + file + "\" START " + std::to_string(discFrame) + " LENGTH " +
                           std::to_string(frames) + "\n"),
                  std::string::npos)
            << toc;
        EXPECT_NE(toc.find("TRACK " + n + " PAUSE " + std::to_string(files[f].pauseSamples) + "\n"), std::string::npos)
            << toc;
        discFrame += frames;

        // The burned track: its pause, every sample of its source, then silence to the frame's end.
        const mediatest::SoundFile source = mediatest::ReadSoundFile((files_ / (std::string(files[f].name) + ".wav")).string());
        const mediatest::SoundFile burned = mediatest::ReadSoundFile(copy + "/" + file);
        ASSERT_EQ(source.frames, files[f].frames);
        ASSERT_EQ(burned.channels, 2);
        // The track file holds whole frames only, the pause included.
        ASSERT_EQ(burned.frames, frames * 588);
        const int64_t audio = files[f].pauseSamples;
        for (int64_t i = 0; i < burned.frames; ++i)
            for (int c = 0; c < 2; ++c) {
                // Position in the source: negative during the pause, and at or beyond the source's
                // length in the padding. Silence is expected in both, so a cut sample, a shift or
                // stray data fails. ASSERT stops at the first difference and so avoids a message
                // for every later sample.
                const int64_t at = i - audio;
                const float expected = at >= 0 && at < source.frames ? source.samples[size_t(2 * at + c)] : 0.0f;
                ASSERT_EQ(burned.samples[size_t(2 * i + c)], expected) << "frame " << i << " channel " << c;
            }
    }
}

TEST_F(HostCDLayout, BurnMakesOnlyTheImageFolderInAFolderThatIsThere)
{
    // Two levels are missing, and the check below looks at the upper one, so a burn that made even
    // part of the path before failing is caught.
    const std::string lost = (files_ / "missing" / "deeper" / "img").string();
    Run("--cd 'add a b' --cd 'burn " + lost + "'");
    EXPECT_EQ(WEXITSTATUS(status_), 1);
    EXPECT_NE(errors_.find("cannot be made: \"" + (files_ / "missing" / "deeper").string() + "\" is no folder"),
              std::string::npos)
        << errors_;
    EXPECT_FALSE(std::filesystem::exists(files_ / "missing"));

    // Here the parent is there and only img itself is missing, which the burn does make.
    const std::string img = (files_ / "img").string();
    Run("--cd 'add a b' --cd 'burn " + img + "'");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << errors_;
    EXPECT_TRUE(std::filesystem::exists(img + "/Copy 1/toc.txt"));
}

// A layout moved with the sub-folder of its files opens with every track (through the relative
// path it stored); a track whose file is still missing is kept by the next save and comes back
// in its place once its file is there again.
TEST_F(HostCDLayout, AMovedLayoutFindsItsFilesAndASaveKeepsTheTracksOfMissingOnes)
{
    namespace fs = std::filesystem;
    const fs::path project = files_ / "project", media = project / "Media";
    fs::create_directories(media);
    std::string open;
    for (const char* name : {"a", "b", "c"})
        open += " --open '" + hosttest::WriteRampWav((media / (std::string(name) + ".wav")).string(), 2, 44100, 5 * 44100) + "'";
    const std::string prefs = "--prefs '" + (files_ / "prefs").string() + "'";
    int status = 0;
    std::string errors;
    const std::string made = hosttest::RunHost(prefs + open + " --cd new --cd 'add a b c' --cd 'text 2 title Second' "
                                                   "--cd tracks --cd 'save " + (project / "L.hvcd").string() + "'",
                                               status, errors);
    ASSERT_EQ(WEXITSTATUS(status), 0) << errors;
    size_t from = 0;
    const std::string tracks = TracksAfter(made, from);
    // Makes sure the reference listing reaches a third track; otherwise the comparisons below
    // could pass on an incomplete or empty one.
    ASSERT_NE(tracks.find("  3 "), std::string::npos) << made;

    const fs::path moved = files_ / "moved";
    // Moves the layout and its Media folder together, so the old full paths lead nowhere and only
    // the place relative to the layout still holds.
    fs::rename(project, moved);
    const std::string layout = (moved / "L.hvcd").string();
    const std::string reopened = hosttest::RunHost(prefs + " --open '" + layout + "' --cd tracks", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_EQ(errors.find("not able to be created"), std::string::npos) << errors;
    from = 0;
    EXPECT_EQ(TracksAfter(reopened, from), tracks) << reopened;

    // b.wav is away: its track is not built, yet a save keeps it.
    fs::create_directories(files_ / "aside");
    fs::rename(moved / "Media" / "b.wav", files_ / "aside" / "b.wav");
    // Saves over the same layout file while b.wav is away. The edit gives no track number, and the
    // track listing compared at the end has to come out unchanged by it.
    const std::string without =
        hosttest::RunHost(prefs + " --open '" + layout + "' --cd 'text title Disc' --cd 'save " + layout + "'", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(errors.find("1 track was not able to be created"), std::string::npos) << errors;
    // Put back only after the save, so the second track can return only from what that save kept
    // in the layout.
    fs::rename(files_ / "aside" / "b.wav", moved / "Media" / "b.wav");
    const std::string back = hosttest::RunHost(prefs + " --open '" + layout + "' --cd tracks", status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_EQ(errors.find("not able to be created"), std::string::npos) << errors;
    from = 0;
    // Equality with the first listing covers the position of b's track and its title Second, not
    // just its presence.
    EXPECT_EQ(TracksAfter(back, from), tracks) << back;
}

TEST_F(HostCDLayout, BurnsCopiesIntoImageFoldersAndRefusesTooShortALayout)
{
    const std::string img = (files_ / "img").string();
    const std::string printed = Run("--cd 'add a b' --cd 'burn " + img + " copies=2'");
    ASSERT_EQ(WEXITSTATUS(status_), 0) << errors_;
    // Each copy is a complete image of its own, with its own finished table of contents.
    for (const char* copy : {"Copy 1", "Copy 2"}) {
        const std::string folder = img + "/" + copy;
        EXPECT_NE(printed.find("Burned 2 tracks into \"" + folder + "\"\n"), std::string::npos) << printed;
        std::ifstream toc(folder + "/toc.txt");
        std::string text((std::istreambuf_iterator<char>(toc)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("STATUS finished"), std::string::npos) << text;
    }

    // Three seconds is too short for a track, while the 4.1 s file of the odd-length test burns.
    // The host is run directly because Run would open the two longer recordings instead.
    const std::string s = hosttest::WriteRampWav((files_ / "s.wav").string(), 2, 44100, 3 * 44100);
    int status = 0;
    std::string errors;
    hosttest::RunHost("--prefs '" + (files_ / "prefs").string() + "' --open '" + s +
                          "' --cd new --cd 'add s' --cd 'burn " + (files_ / "img2").string() + "'",
                      status, errors);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(errors.find("shorter than an audio CD takes"), std::string::npos) << errors;
}

} // namespace
