// hvhost's save, save-as and export of the open waveform document through the export controller:
// each format read back, a save-as with a new rate that the document takes, a save over the open
// file through a name beside it, and refusals that exit 1 with their reason.

#include <sndfile.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Each test runs the host program as a child process on a temporary folder, then checks its exit
// status, its two output streams and the files it wrote. SetUp puts the same stereo tone there for
// every test, and Run places the preferences option ahead of the test's own arguments. Work on the
// document is passed as --edit lines, which the host carries out in the order given, so a closing
// info line reports the state after a save. The status is the raw wait status: zero can be
// compared directly, other exit codes need WEXITSTATUS.
class HostSave : public hvtest::IsolatedFolders {
protected:
    // The channels differ, sin(0.02 i) and sin(0.04 i), and peak at 0.4, well inside the 16-bit
    // range, so nothing clips.
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        prefs_ = " --prefs '" + (files_ / "prefs").string() + "'";
        tone_ = (files_ / "tone.wav").string();
        ASSERT_TRUE(mediatest::WriteSoundFile(tone_, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, kFrames,
                                              [](int64_t i, int c) { return float(0.4 * std::sin(0.02 * double(i) * (c + 1))); }));
    }

    std::string Run(const std::string& arguments, int& status, std::string& errors)
    {
        return hosttest::RunHost(prefs_ + " " + arguments, status, errors);
    }

    std::string Path(const std::string& name) const { return (files_ / name).string(); }

    // rfind with position 0 matches only at the start of the name, and the comparison adds 0 or 1.
    // Subfolders are not searched. A finished save must leave this at zero.
    size_t TemporaryFiles() const
    {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(files_.Path()))
            count += entry.path().filename().string().rfind("~$", 0) == 0;
        return count;
    }

    static constexpr int64_t kFrames = 480000; // 10 s at 48 kHz
    hvtest::TempDir files_;
    std::string prefs_, tone_;
};

// The length --open reports of the file, -1 when it did not open.
int64_t OpenedLength(const std::string& output)
{
    // The regex is static so that it is built once. A line such as Opened "a.wav": waveform
    // document, 480000 samples gives 480000; -1 marks failure because 0 could be a real length.
    std::smatch match;
    static const std::regex opened("Opened \"[^\"]*\": waveform document, ([0-9]+) samples");
    return std::regex_search(output, match, opened) ? std::stoll(match[1]) : -1;
}

} // namespace

TEST_F(HostSave, ExportWritesACopyInEachFormatAndLeavesTheDocumentAlone)
{
    // The MP3 rows allow two frames of 1152 samples, 2304 in all, because the coder works in whole
    // frames and may pad the ends. The other formats that are reopened must match to the sample.
    const struct {
        const char* name;
        const char* words;
        int major; // the library's major format; 0 when it does not read the file
        int64_t slack; // frames a coded format may add
    } rows[] = {
        {"a.wav", "", SF_FORMAT_WAV, 0},
        {"a.aif", "bits=24", SF_FORMAT_AIFF, 0},
        {"a.flac", "", SF_FORMAT_FLAC, 0},
        {"a.ogg", "", SF_FORMAT_OGG, 0},
        {"a.mp3", "", 0, 2 * 1152},
        {"b.mp3", "bitrate=96 quality=0.4", 0, 2 * 1152},
        {"b.audio", "format=m4a", 0, 2 * 1024},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string out = Path(r.name);
        int status = 0;
        std::string errors;
        // The whole edit line is one shell argument in single quotes, with the path bare inside
        // it, so the temporary path must hold no space or quote. The info line runs after the
        // export in the same process and shows what the export did to the document.
        const std::string said =
            Run("--open '" + tone_ + "' --edit 'export " + out + " " + r.words + "' --edit info", status, errors);
        // Asking for m4a under a name ending in .audio is refused, so there is no output to read
        // back and the remaining checks are skipped.
        if (std::string(r.name) == "b.audio") {
            // The format's name is required of the file.
            EXPECT_EQ(WEXITSTATUS(status), 1) << said;
            EXPECT_NE(errors.find("is named NAME.m4a"), std::string::npos) << errors;
            continue;
        }
        ASSERT_EQ(status, 0) << said << errors;
        EXPECT_NE(said.find("  saved " + out + ": export type 3 (export)"), std::string::npos) << said;
        // A copy: the document keeps its file and stays clean.
        EXPECT_NE(said.find("path \"" + tone_ + "\""), std::string::npos) << said;
        EXPECT_NE(said.find("dirty no"), std::string::npos) << said;
        // Rows with major 0 are checked only by the reopening below.
        if (r.major) {
            const mediatest::SoundFile read = mediatest::ReadSoundFile(out);
            EXPECT_EQ(read.format & SF_FORMAT_TYPEMASK, r.major);
            EXPECT_EQ(read.rate, 48000);
            EXPECT_EQ(read.channels, 2);
            EXPECT_EQ(read.frames, kFrames);
        }
        // A second run reads the file with the host's own importer, which also covers the formats
        // that are not read through libsndfile here.
        const std::string opened = Run("--open '" + out + "'", status, errors);
        ASSERT_EQ(status, 0) << opened << errors;
        // The difference may go either way. An unparsed length of -1 is 480001 away from kFrames,
        // beyond any slack in the table, so it fails too.
        EXPECT_LE(std::llabs(OpenedLength(opened) - kFrames), r.slack) << opened;
    }
    EXPECT_EQ(TemporaryFiles(), 0u);
}

TEST_F(HostSave, SaveAsWithANewRateConvertsTheDocumentToo)
{
    const std::string out = Path("out.wav");
    int status = 0;
    std::string errors;
    const std::string said =
        Run("--open '" + tone_ + "' --edit 'save-as " + out + " rate=44100' --edit info", status, errors);
    ASSERT_EQ(status, 0) << said << errors;
    EXPECT_NE(said.find("  saved " + out + ": export type 2 (save as)"), std::string::npos) << said;
    const mediatest::SoundFile read = mediatest::ReadSoundFile(out);
    EXPECT_EQ(read.rate, 44100);
    // Ten seconds stay ten seconds: 480000 * 44100 / 48000 = 441000 frames.
    EXPECT_EQ(read.frames, 441000);
    EXPECT_NE(said.find("path \"" + out + "\""), std::string::npos) << said;
    EXPECT_NE(said.find("rate 44100"), std::string::npos) << said;
    EXPECT_NE(said.find("dirty no"), std::string::npos) << said;
    // The source is untouched.
    EXPECT_EQ(mediatest::ReadSoundFile(tone_).rate, 48000);
}

TEST_F(HostSave, SaveRewritesTheOpenFileThroughANameBesideIt)
{
    int status = 0;
    std::string errors;
    const std::string said =
        Run("--open '" + tone_ + "' --edit 'select 0 1000' --edit silence --edit save --edit info", status, errors);
    ASSERT_EQ(status, 0) << said << errors;
    EXPECT_NE(said.find("  saved " + tone_ + ": export type 1 (save)"), std::string::npos) << said;
    EXPECT_NE(said.find("dirty no"), std::string::npos) << said;
    EXPECT_EQ(TemporaryFiles(), 0u);
    const mediatest::SoundFile read = mediatest::ReadSoundFile(tone_);
    // Silencing keeps the length. This must be an ASSERT, since the lines below index into the
    // planes.
    ASSERT_EQ(read.frames, kFrames);
    const std::vector<std::vector<float>> planes = read.Planes();
    // Frame 500 lies inside the silenced first 1000 and frame 1500 outside, where the tone is 0.4
    // * sin(30), about -0.4. The pair shows that the edit reached the file and stopped at the
    // selection's end.
    EXPECT_EQ(planes[0][500], 0.0f);
    EXPECT_NE(planes[0][1500], 0.0f);
}

TEST_F(HostSave, RefusalsSayTheirReasonAndLinesWrongAsWrittenExitTwo)
{
    const std::string kept = Path("kept.wav");
    // Status 1 is a well-formed request that cannot be carried out; status 2 is a line whose words
    // do not parse.
    const struct {
        const char* line;
        const char* reason;
        int status; // 2: a usage error
    } rows[] = {
        {"save-as ${D}/x.xyz", "name it NAME.wav", 1},
        {"save-as ${D}/none/x.wav", "cannot be created", 1},
        {"export ${D}/x.wav selection=1", "nothing is selected", 1},
        {"export ${D}/x.wav rate=fast", "expected export PATH", 2},
        {"save format=flac", "expected save", 2},
        {"save-as", "expected save-as PATH", 2},
        {"export ${D}/x.mp3 bitrate=many", "expected export PATH", 2},
    };
    for (const auto& r : rows) {
        std::string line = r.line;
        // The placeholder is four characters long and is filled in here, before the shell sees the
        // line. Lines without it, such as "save-as" alone, pass through unchanged.
        if (const size_t at = line.find("${D}"); at != std::string::npos)
            line.replace(at, 4, files_.Path().string());
        SCOPED_TRACE(line);
        int status = 0;
        std::string errors;
        const std::string said = Run("--open '" + tone_ + "' --edit '" + line + "'", status, errors);
        // WEXITSTATUS means something only after a normal exit; a child ended by a signal stops
        // the test here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), r.status) << said;
        EXPECT_NE(errors.find(r.reason), std::string::npos) << errors;
    }
    // A refused line must not leave even an empty file under the name it asked for.
    EXPECT_FALSE(std::filesystem::exists(Path("x.wav")));
    EXPECT_FALSE(std::filesystem::exists(Path("x.mp3")));
    EXPECT_FALSE(std::filesystem::exists(Path("x.xyz")));
}

// An option the format does not take is warned of and ignored, not refused nor passed over
// without a word.
TEST_F(HostSave, OptionsTheFormatDoesNotTakeAreWarnedOfAndIgnored)
{
    // Each row pairs a valid export with one option that has no effect there. In the MP3 row both
    // options are known, but the bit rate wins and the quality is dropped.
    const struct {
        const char* words;
        const char* warning;
    } rows[] = {
        {"x.wav quality=0.5", "warning: quality ignored: WAV files take no quality"},
        {"x.ogg bitrate=128", "warning: bitrate=128 ignored: Ogg Vorbis files take no bit rate"},
        {"x.flac quality=0.5", "warning: quality ignored: FLAC files take no quality"},
        {"x.m4a quality=0.5", "warning: quality ignored: M4A files take no quality"},
        {"x.mp3 bitrate=96 quality=0.4", "warning: quality ignored: an MP3 file of a bit rate has a constant one"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.words);
        int status = 0;
        std::string errors;
        // Joining an empty name to the folder leaves a trailing separator, so the row's file name
        // can be appended directly.
        const std::string said = Run("--open '" + tone_ + "' --edit 'export " + Path("") + r.words + "'", status, errors);
        ASSERT_EQ(status, 0) << said << errors;
        EXPECT_NE(errors.find(r.warning), std::string::npos) << errors;
        EXPECT_NE(said.find("  saved "), std::string::npos) << said;
    }
}

