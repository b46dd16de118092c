// hvhost as a newcomer meets it, from --help alone: the lines act only on the documents named,
// words may hold spaces, a failed line prints nothing on the standard output, every line ends in
// LF, usage errors exit 2, and the verbs a first job needs are there.

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "EditSupport.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;
using hosttest::RunHost;

/// `text` as one word of a shell command line.
std::string Shell(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// A path as one word of a verb line.
std::string Word(const fs::path& path) { return "\"" + path.string() + "\""; }

int ExitStatus(int status) { return hosttest::ExitCode(status); }

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

/// The peak of a sound file's samples; -1 when it cannot be read.
float Peak(const fs::path& path)
{
    const mediatest::SoundFile file = mediatest::ReadSoundFile(path.string());
    if (file.channels == 0)
        return -1.0f;
    float peak = 0.0f;
    for (float s : file.samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

class HostNewcomer : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        // The native session module in the application folder, as an installation has it.
        const fs::path plugins = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(plugins);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, plugins / "NativeSession.hses");
        folder_ = files_.Path() / "My Files";
        fs::create_directories(folder_);
        for (const char* name : {"take one.wav", "take two.wav", "take three.wav"})
            ASSERT_TRUE(mediatest::WriteSoundFile((folder_ / name).string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000,
                                                  96000, [](int64_t i, int c) {
                                                      return 0.5f * float(std::sin(0.05 * double(i) + c));
                                                  }));
    }

    /// hvhost with the test's preferences and the arguments (a shell command line's rest).
    std::string Host(const std::string& arguments)
    {
        return RunHost("--prefs " + Shell(PrefsDir().string()) + " " + arguments, status_, errors_);
    }
    /// One option and its line, as one word each.
    static std::string Line(const std::string& option, const std::string& line) { return option + " " + Shell(line); }
    fs::path File(const std::string& name) const { return folder_ / name; }

    /// The bytes of every file directly in the folder, by name.
    std::map<std::string, std::string> Sources() const
    {
        std::map<std::string, std::string> bytes;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.is_regular_file() && entry.path().extension() == ".wav")
                bytes[entry.path().filename().string()] = hvtest::ReadFile(entry.path());
        return bytes;
    }

    /// A saved session of the three takes, one a track.
    void MakeSession()
    {
        Host(Line("--session", "new " + Word(File("Song.hvsx")) + " 48000 stereo") +
             Line(" --session", "insert " + Word(File("take one.wav")) + " " + Word(File("take two.wav")) + " " +
                                    Word(File("take three.wav"))) +
             " --session save");
        ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    }

    hvtest::TempDir files_;
    fs::path folder_;
    int status_ = 0;
    std::string errors_;
};

TEST(HostWords, AVerbLineIsSplitAsAShellSplitsIt)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"insert a.wav  b.wav", {"insert", "a.wav", "b.wav"}},
        {"insert 'My Take.wav'", {"insert", "My Take.wav"}},
        {"insert \"My Take.wav\" at=1s", {"insert", "My Take.wav", "at=1s"}},
        {"insert My\\ Take.wav", {"insert", "My Take.wav"}},
        {"rename 1:1 \"Lead  Vox\"", {"rename", "1:1", "Lead  Vox"}},
        // Quotes joined to a word are part of it; an empty quoted text is an empty word.
        {"out='Out Dir'/x tracks=\"Track 1\",Drums", {"out=Out Dir/x", "tracks=Track 1,Drums"}},
        {"text 1 title ''", {"text", "1", "title", ""}},
        // A quote or backslash meant as itself is escaped; in single quotes nothing is.
        {"rename 1:1 It\\'s", {"rename", "1:1", "It's"}},
        {"rename 1:1 \"say \\\"hi\\\" \\\\ \\n\"", {"rename", "1:1", "say \"hi\" \\ \\n"}},
        {"rename 1:1 'a\\b'", {"rename", "1:1", "a\\b"}},
        {"  tracks\t", {"tracks"}},
    };
    for (const Case& c : cases) {
        hvhost::Words words;
        std::string why;
        EXPECT_TRUE(hvhost::SplitLine(c.line, words, why)) << c.line << ": " << why;
        EXPECT_EQ(words, c.words) << c.line;
    }
    for (const char* open : {"insert 'My Take.wav", "rename 1:1 \"Lead", "rename 1:1 \"a\\\""}) {
        hvhost::Words words;
        std::string why;
        EXPECT_FALSE(hvhost::SplitLine(open, words, why)) << open;
        EXPECT_NE(why.find("quote is not closed"), std::string::npos) << why;
    }
}

// With only a session open, an edit line has no waveform document of the user's to act on: it
// fails, and the session's source files stay as they are.
TEST_F(HostNewcomer, AnEditActsOnlyOnTheDocumentTheUserNamed)
{
    MakeSession();
    const auto before = Sources();
    Host(Line("--open", File("Song.hvsx").string()) + " --edit 'gain -6' --edit save");
    EXPECT_EQ(ExitStatus(status_), 1);
    EXPECT_EQ(errors_, "Edit \"gain -6\": no waveform document is open (use --open FILE)\n");
    EXPECT_EQ(Sources(), before);

    // A mixdown made by a line is the user's: the export writes the mix, not a source.
    const std::string printed = Host(Line("--open", File("Song.hvsx").string()) + " --session 'mixdown-new all'" +
                                     Line(" --edit", "export " + Word(File("mix.wav"))) + " --edit info");
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_EQ(printed.find("path \"" + File("take one.wav").string()), std::string::npos) << printed;
    EXPECT_EQ(Sources().size(), before.size() + 1);
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(Sources()[name], bytes) << name;
    // The three takes mixed: louder than one alone.
    EXPECT_GT(Peak(File("mix.wav")), Peak(File("take one.wav")) * 1.5f);

    // The same rule for the other kinds: no session, no layout of the user's.
    Host(Line("--open", File("take one.wav").string()) + " --session tracks");
    EXPECT_EQ(errors_, "Session \"tracks\": no multitrack session is open (use --open FILE, or make one with new)\n");
    Host(Line("--open", File("take one.wav").string()) + " --cd tracks");
    EXPECT_EQ(errors_, "CD layout \"tracks\": no CD layout is open (use --open FILE, or make one with new)\n");
}

// The default track names ("Track 2") and a favorites file in a folder whose name holds a space
// are given as quoted words.
TEST_F(HostNewcomer, TrackNamesAndFilesWithSpacesAreQuotedWords)
{
    MakeSession();
    const std::string printed = Host(Line("--open", File("Song.hvsx").string()) +
                                     Line(" --session", "export-mixdown " + Word(File("Mix Out/Mix.wav")) +
                                                            " masters=stereo tracks='Track 2'"));
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(printed.find("  wrote " + File("Mix Out/Mix_Track 2.wav").string() + "\n"), std::string::npos) << printed;
    EXPECT_NEAR(Peak(File("Mix Out/Mix_Track 2.wav")), Peak(File("take two.wav")), 0.01f);

    // A favorite kept in one set of preferences, run by a batch of another from its file.
    Host(Line("--favorite", "add 'Louder Six' SimpleAmplify GainAmmount=6"));
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    fs::copy_file(PrefsDir() / "Favorites.xml", File("kept favorites.xml"));
    std::ofstream(File("the list.txt")) << File("take one.wav").string() << "\n";
    fs::create_directories(File("Out Dir"));
    const std::string batch = RunHost(
        "--prefs " + Shell((files_.Path() / "other prefs").string()) +
            Line(" --batch", "run 'Louder Six' list=" + Word(File("the list.txt")) +
                                 " favorites=" + Word(File("kept favorites.xml")) + " out=" + Word(File("Out Dir"))),
        status_, errors_);
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_EQ(Count(batch, "\tdone\t"), 1u) << batch;
    EXPECT_NEAR(Peak(File("Out Dir/take one.wav")) / Peak(File("take one.wav")), 2.0f, 0.01f);
}

TEST_F(HostNewcomer, AFailedLinePrintsNothingOnTheStandardOutput)
{
    const std::string open = Line("--open", File("take one.wav").string());
    const std::string printed = Host(open + " --keep-going --edit 'gain abc' --edit 'select 0 100'");
    EXPECT_EQ(ExitStatus(status_), 2);
    EXPECT_EQ(errors_, "Edit \"gain abc\": expected gain DB\n");
    EXPECT_EQ(printed.find("gain abc"), std::string::npos) << printed;
    EXPECT_EQ(Count(printed, "  duration "), 1u) << "only the line that ran\n" << printed;
    EXPECT_NE(printed.find("select 0 100\n  duration 96000, selection (0, 100)"), std::string::npos) << printed;
}

// Lines wrong as written (an unknown verb, a missing or bad word, an open quote) exit 2 on every
// kind of line; a line that is right but cannot be done exits 1.
TEST_F(HostNewcomer, UsageErrorsExitTwoOnEveryVerb)
{
    const std::string open = Line("--open", File("take one.wav").string());
    const std::string session = Line("--session", "new " + Word(File("S.hvsx")) + " 48000 stereo");
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {open + " --edit frobnicate", 2},
        {open + " --edit export", 2},
        {open + " --edit 'export x.wav rate=fast'", 2},
        {open + " --edit 'select 0'", 2},
        {open + Line(" --edit", "export \"x y.wav"), 2},
        {session + " --session frobnicate", 2},
        {session + " --session 'export-mixdown'", 2},
        {session + " --session 'fade 1:1 sideways'", 2},
        {"--cd frobnicate", 2},
        {"--cd 'new now'", 2},
        {"--favorite 'add'", 2},
        {"--batch 'run X list=\"a'", 2},
        {"--no-such-option", 2},
        // Right as written, but not to be done.
        {open + " --edit 'fade in 0 9999999'", 1},
        {session + " --session 'select-clips 1:1'", 1},
    };
    for (const Case& c : cases) {
        Host(c.arguments);
        EXPECT_EQ(ExitStatus(status_), c.status) << c.arguments << "\n" << errors_;
    }
}

TEST_F(HostNewcomer, EveryLineEndsInAPlainLineFeed)
{
    const std::string printed =
        Host(Line("--open", File("take one.wav").string()) + " --keep-going --edit info --edit 'convert-rate 96000'" +
             " --edit history --edit frobnicate -c help -c 'help nothingatall'");
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.find('\r'), std::string::npos);
    EXPECT_EQ(errors_.find('\r'), std::string::npos);
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_NE(errors_.find("Edit \"frobnicate\": unknown verb\n"), std::string::npos) << errors_;
}

TEST_F(HostNewcomer, QuietDropsTheAutoSaveStatusLines)
{
    const std::string line = Line("--session", "new " + Word(File("S.hvsx")) + " 48000 stereo");
    const std::string quiet = Host("--quiet " + line + " --session save --idle 1");
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_EQ(quiet.find("status "), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("  wrote " + File("S.hvsx").string() + "\n"), std::string::npos) << quiet;
}

// Ten runs that only read a session used to push every earlier backup out of Backup/.
TEST_F(HostNewcomer, ARunThatChangesNothingAddsNoBackup)
{
    MakeSession();
    const auto backups = [this] {
        size_t n = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder_ / "Backup", error))
            n += entry.path().filename().string().rfind("Song_", 0) == 0;
        return n;
    };
    const size_t before = backups();
    for (int run = 0; run < 3; ++run) {
        Host(Line("--open", File("Song.hvsx").string()) + " --session info --session clips --idle 1");
        ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    }
    EXPECT_EQ(backups(), before);
}

TEST_F(HostNewcomer, GainsAndFadesAreVerbsThatUndo)
{
    MakeSession();
    const std::string printed = Host(
        Line("--open", File("Song.hvsx").string()) + " --session 'clip-gain 1:1 -6dB' --session 'track-volume 2 -3'" +
        " --session 'fade 1:1 in 250ms' --session 'fade 2:1 out 0.5s' --session 'fade 3:1 in' --session clips" +
        " --session history --session undo --session undo --session clips" +
        Line(" --session", "export-track 1 " + Word(File("one.wav"))) +
        Line(" --session", "export-track 3 " + Word(File("three.wav"))));
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(printed.find("  1:1 gain -6.00 dB\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("  2 volume -3.00 dB\n"), std::string::npos) << printed;
    // 250 ms and 0.5 s at 48 kHz; without a length a tenth of the 2 s source.
    EXPECT_NE(printed.find("clips\n  1:1 \"take one\" start 0 end 96000 selected gain -6.00 dB fade-in 0..12000\n"
                           "  2:1 \"take two\" start 0 end 96000 selected fade-out 72000..96000\n"
                           "  3:1 \"take three\" start 0 end 96000 selected fade-in 0..9600\n"),
              std::string::npos)
        << printed;
    for (const char* entry : {"done \"Set Clip Gain\"", "done \"Set Track Volume\""})
        EXPECT_NE(printed.find(entry), std::string::npos) << entry << "\n" << printed;
    EXPECT_NE(printed.find("  2:1 \"take two\" start 0 end 96000 selected\n"), std::string::npos) << printed;
    // The track's render carries the clip's gain: past the fade-in, half the level of the same
    // take on a track of its own (the third, its fade undone).
    const mediatest::SoundFile one = mediatest::ReadSoundFile(File("one.wav").string());
    const mediatest::SoundFile three = mediatest::ReadSoundFile(File("three.wav").string());
    ASSERT_EQ(one.frames, three.frames);
    float peakOne = 0.0f, peakThree = 0.0f;
    for (size_t i = 2 * 24000; i < one.samples.size(); ++i) {
        peakOne = std::max(peakOne, std::fabs(one.samples[i]));
        peakThree = std::max(peakThree, std::fabs(three.samples[i]));
    }
    ASSERT_GT(peakThree, 0.1f);
    EXPECT_NEAR(peakOne / peakThree, std::pow(10.0f, -6.0f / 20.0f), 0.01f);

    Host(Line("--open", File("Song.hvsx").string()) + " --session 'clip-gain 1:1 +13'");
    EXPECT_EQ(errors_, "Session \"clip-gain 1:1 +13\": the gain is at most +12 dB\n");
    Host(Line("--open", File("Song.hvsx").string()) + " --session 'clip-gain 1:1 -6ms'");
    EXPECT_EQ(ExitStatus(status_), 2) << errors_;
}

TEST_F(HostNewcomer, TheEffectsAreListedWithTheirParametersRangesAndUnits)
{
    // Without an open document too.
    for (const char* option : {"--session", "--edit"}) {
        const std::string printed = Host(std::string(option) + " effects");
        ASSERT_EQ(ExitStatus(status_), 0) << option << ": " << errors_;
        EXPECT_NE(printed.find("effects\nhv.Amplify \"Amplify\"\n  GainDb -96 to 48 dB (default 0)\n"), std::string::npos)
            << printed;
        EXPECT_NE(printed.find("hv.HardLimiter \"Hard Limiter\"\n  ceiling -100 to 0 dB (default -0.1)\n"),
                  std::string::npos)
            << printed;
        EXPECT_NE(printed.find("  LowFrequencyHz 20 to 1000 Hz (default 100, logarithmic)\n"), std::string::npos)
            << printed;
        EXPECT_NE(printed.find("hvc.Tones"), std::string::npos) << "the registered effects too\n" << printed;
    }
    // What effect takes: its name, a value with its unit.
    const std::string open = Line("--open", File("take one.wav").string());
    Host(open + " --edit 'effect Amplify GainDb=-6dB'" + Line(" --edit", "write " + Word(File("quieter.wav"))));
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NEAR(Peak(File("quieter.wav")) / Peak(File("take one.wav")), std::pow(10.0f, -6.0f / 20.0f), 0.01f);
    Host(open + " --edit 'effect Amplify GainDb=-6ms'");
    EXPECT_NE(errors_.find("GainDb takes dB, not ms"), std::string::npos) << errors_;
}

TEST_F(HostNewcomer, ThePanelTakesTheNamesItPrintsAndValuesInTheirUnits)
{
    MakeSession();
    const std::string printed =
        Host(Line("--open", File("Song.hvsx").string()) + " --session 'panel 1:1 model_volume'" +
             " --session 'panel-set 1:1 model_volume volume_gain_on=1 volume_gain=-6dB'");
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(printed.find("2 volume_gain 0.5 0 0 dB\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("2 volume_gain 0.35 -6 0 dB\n"), std::string::npos) << printed;
}

TEST_F(HostNewcomer, ConsoleHelpMatchesInAnyCaseAndSaysWhenNothingDoes)
{
    const std::string printed = Host("-c 'help player'");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(printed.find("Player."), std::string::npos) << printed;
    EXPECT_EQ(Host("-c 'help nothingatall'"), "");
    EXPECT_EQ(ExitStatus(status_), 1);
    EXPECT_EQ(errors_, "No console command's name holds \"nothingatall\" (in any case). Type \"help\" for the list of "
                       "commands.\n");
}

TEST_F(HostNewcomer, AMissingFileOfASessionNamesTheRelinkVerb)
{
    MakeSession();
    fs::rename(File("take two.wav"), File("moved.wav"));
    Host(Line("--open", File("Song.hvsx").string()) + " --session links");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_EQ(errors_.find("Link Media"), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("link each to a file with --session \"relink T:C FILE\""), std::string::npos) << errors_;
    Host(Line("--open", File("Song.hvsx").string()) + Line(" --session", "relink 2:1 " + Word(File("moved.wav"))) +
         " --session links");
    EXPECT_EQ(ExitStatus(status_), 0) << errors_;
}

// The scripts say how they are used at once, building nothing.
TEST(HostScripts, HelpPrintsAtOnceAndBuildsNothing)
{
    hvtest::TempDir stubs;
    // A cmake that says it ran: a build would call it first.
    hvtest::WriteFile(stubs / "cmake", "#!/bin/sh\ntouch '" + (stubs / "built").string() + "'\nexit 1\n");
    fs::permissions(stubs / "cmake", fs::perms::owner_all);
    for (const char* script : {"run", "test"}) {
        int status = 0;
        const std::string said = RunHost("env PATH=" + Shell(stubs.Path().string() + ":/usr/bin:/bin") + " bash " +
                                             Shell((fs::path(HV_SOURCE_DIR) / "scripts" / script).string()) + " --help",
                                         status, false);
        EXPECT_EQ(ExitStatus(status), 0) << script;
        EXPECT_EQ(said.rfind(std::string("Usage: scripts/") + script, 0), 0u) << said;
        EXPECT_FALSE(fs::exists(stubs / "built")) << script << " built something";
    }
}

// The job of a first session: three files with gain and fades, saved, reopened, exported to MP3
// and FLAC, stems, a batch over a folder with spaces in its name, a CD layout; no source changed.
TEST_F(HostNewcomer, AFirstJobRunsFromTheHelpAlone)
{
    const std::string help = Host("--help");
    for (const char* verb : {"clip-gain T:C DB", "track-volume ROW DB", "fade T:C in|out [LENGTH]", "effects",
                             "split into words as a", "export-stems FOLDER", "mixdown-new all|selection|clips"})
        EXPECT_NE(help.find(verb), std::string::npos) << verb;
    const auto sources = Sources();
    fs::create_directories(File("Out"));

    Host(Line("--session", "new " + Word(File("Song.hvsx")) + " 48000 stereo") +
         Line(" --session", "insert " + Word(File("take one.wav")) + " " + Word(File("take two.wav")) + " " +
                                Word(File("take three.wav"))) +
         " --session 'clip-gain 1:1 -6dB' --session 'fade 1:1 in 250ms' --session 'fade 3:1 out 0.5s'" +
         " --session 'rename-track 1 Lead Vocal' --session save");
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;

    const std::string reopened =
        Host(Line("--open", File("Song.hvsx").string()) + " --session clips --session 'mixdown-new all'" +
             Line(" --edit", "export " + Word(File("Out/mix.mp3"))) +
             Line(" --edit", "export " + Word(File("Out/mix.flac"))) +
             Line(" --session", "export-stems " + Word(File("Stems"))));
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(reopened.find("  1:1 \"take one\" start 0 end 96000 selected gain -6.00 dB fade-in 0..12000\n"), std::string::npos)
        << reopened;
    EXPECT_NE(reopened.find("  3:1 \"take three\" start 0 end 96000 selected fade-out 72000..96000\n"), std::string::npos)
        << reopened;
    for (const char* written : {"Out/mix.mp3", "Out/mix.flac", "Stems/Lead Vocal.wav", "Stems/Track 2.wav"})
        EXPECT_GT(fs::file_size(File(written)), 1000u) << written;
    EXPECT_EQ(mediatest::ReadSoundFile(File("Out/mix.flac").string()).frames, 96000);

    // A batch over the files of a folder whose name holds spaces, by a favorite whose name does.
    std::ofstream(File("the list.txt")) << File("take one.wav").string() << "\n" << File("take two.wav").string() << "\n";
    fs::create_directories(File("Out Dir"));
    const std::string batch =
        Host(Line("--favorite", "add 'Louder Six' SimpleAmplify GainAmmount=6") +
             Line(" --batch", "run 'Louder Six' list=" + Word(File("the list.txt")) + " out=" + Word(File("Out Dir")) +
                                  " format=flac"));
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_EQ(Count(batch, "\tdone\t"), 2u) << batch;
    EXPECT_NEAR(Peak(File("Out Dir/take one.flac")) / Peak(File("take one.wav")), 2.0f, 0.01f);

    // A CD layout of two of them, named as they are open, its track titles with spaces.
    const std::string layout = Host(
        Line("--open", File("take one.wav").string()) + " " + Line("--open", File("take two.wav").string()) +
        " --cd new --cd \"add 'take one' 'take two'\" --cd \"text 1 title 'The First Song'\"" +
        Line(" --cd", "save " + Word(File("My CD.hvcd"))) + " --cd tracks");
    ASSERT_EQ(ExitStatus(status_), 0) << errors_;
    EXPECT_NE(layout.find("  1 \"The First Song\" 0 88200 88200 \"take one.wav\"\n"), std::string::npos) << layout;
    EXPECT_TRUE(fs::exists(File("My CD.hvcd")));

    for (const auto& [name, bytes] : sources)
        EXPECT_EQ(hvtest::ReadFile(File(name)), bytes) << name << " changed";
}

} // namespace
