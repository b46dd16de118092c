// --session "export-stems": a session's tracks written one by one into a folder, each file equal to
// the track's own render, with a session file of the written files that opens and mixes like the
// session it describes; the master in chosen layouts; the lines it refuses.

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

// Each test builds one command line out of session lines, runs the host program on it as a
// separate process, then judges the exit status, the printed text and the files left in the
// temporary folder.
class HostStemExport : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The base comes first, because the application and temporary folders asked for below
        // belong to it.
        IsolatedFolders::SetUp();
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        // The session module is copied to where these tests' program looks for plug-ins. copy_file
        // makes no parent folders and fails on an existing target, so the folder is created first
        // and must not hold the module yet.
        fs::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses");
        // At 48 kHz these are 0.2 s and 0.1 s. They are float files, so the samples are not
        // rounded to integers before the close comparisons below.
        ASSERT_TRUE(mediatest::WriteSoundFile(P("a.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 9600));
        ASSERT_TRUE(mediatest::WriteSoundFile(P("b.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 4800));
    }
    std::string P(const std::string& name) const { return (TempFolder() / name).string(); }
    /// The lines that make the session S.hvsx: two tracks of one clip each, the second later.
    std::string Made() const
    {
        // With tracks=none the two added tracks are numbers 1 and 2. The second clip runs from
        // 2400 to 2400 + 4800 = 7200, inside the first one's 0 to 9600, so the session is 9600
        // frames long. The text ends in a space so that a caller can append further options
        // directly.
        return "--session 'new " + P("S.hvsx") + " 48000 stereo tracks=none' --session 'add-track stereo' "
               "--session 'add-track stereo' --session 'add-clip " + P("a.wav") + " track=1' --session 'add-clip " +
               P("b.wav") + " track=2 at=2400' ";
    }
    // The default tolerance of 0 asks for equal samples. A failed assertion leaves only this
    // helper, and the calling test goes on with its next check.
    static void ExpectSameAudio(const std::string& written, const std::string& reference, float tolerance = 0.0f)
    {
        const mediatest::SoundFile a = mediatest::ReadSoundFile(written);
        const mediatest::SoundFile b = mediatest::ReadSoundFile(reference);
        // Lengths and channels must agree before the loop, which uses the indices of one file to
        // read the other. The check for more than 0 frames keeps two empty files from counting as
        // equal.
        ASSERT_EQ(a.frames, b.frames) << written;
        ASSERT_EQ(a.channels, b.channels) << written;
        ASSERT_GT(a.frames, 0) << written;
        for (size_t i = 0; i < a.samples.size(); ++i)
            ASSERT_NEAR(a.samples[i], b.samples[i], tolerance) << written << " sample " << i;
    }
};

TEST_F(HostStemExport, StemsEqualEachTracksRenderAndTheirSessionMixesLikeTheSession)
{
    int status = 0;
    std::string errors;
    // The stems, the single track renders and the mix come from one run, so all of them describe
    // the same session in the same state.
    const std::string out = hosttest::RunHost(Made() + "--session 'export-stems " + P("stems") + " session=" + P("D.hvsx") +
                                                  "' --session 'export-track 1 " + P("one.wav") +
                                                  "' --session 'export-track 2 " + P("two.wav") +
                                                  "' --session 'mixdown-new all " + P("mix.wav") + "'",
                                              status, errors);
    ASSERT_EQ(status, 0) << errors << out;
    // The stem files carry the track names, here the ones the program gives to tracks added
    // without a name.
    const std::string first = (fs::path(P("stems")) / "Track 1.wav").string();
    const std::string second = (fs::path(P("stems")) / "Track 2.wav").string();
    EXPECT_NE(out.find("  wrote " + first + " frames "), std::string::npos) << out;
    EXPECT_NE(out.find("  wrote " + second + " frames "), std::string::npos) << out;
    EXPECT_NE(out.find("  session " + P("D.hvsx") + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("  status "), std::string::npos) << "no status code\n" << out;
    // No tolerance is passed: a stem has to match its track's own render sample for sample.
    ExpectSameAudio(first, P("one.wav"));
    ExpectSameAudio(second, P("two.wav"));

    // The description lists the stems and, opened, mixes as the session did.
    const std::string read = hosttest::RunHost("--session 'read " + P("D.hvsx") + "'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    EXPECT_NE(read.find("Track 1.wav"), std::string::npos) << read;
    EXPECT_NE(read.find("Track 2.wav"), std::string::npos) << read;
    // A new process opens the description, so the mix can only come from what was written to disk.
    const std::string opened = hosttest::RunHost("--open '" + P("D.hvsx") + "' --session tracks --session clips --session 'mixdown-new all " + P("again.wav") + "'", status, errors);
    ASSERT_EQ(status, 0) << errors << opened;
    // This mix is summed again from the written stems, so a difference of a millionth is let
    // through for float rounding.
    ExpectSameAudio(P("again.wav"), P("mix.wav"), 1e-6f);
}

TEST_F(HostStemExport, AMonoTracksStemIsMonoInAStereoSession)
{
    // One channel and 4800 frames, half the length of a.wav, so that the mono stem must be filled
    // up to the session's end.
    ASSERT_TRUE(mediatest::WriteSoundFile(P("m.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 4800));
    int status = 0;
    std::string errors;
    const std::string out = hosttest::RunHost(
        "--session 'new " + P("S.hvsx") + " 48000 stereo tracks=none' --session 'add-track stereo' "
        "--session 'add-track mono' --session 'add-clip " + P("a.wav") + " track=1' --session 'add-clip " +
            P("m.wav") + " track=2' --session 'export-stems " + P("stems") + " session=" + P("D.hvsx") + "'",
        status, errors);
    ASSERT_EQ(status, 0) << errors << out;
    // Each stem in its track's layout, holding its clip.
    const std::string stereo = (fs::path(P("stems")) / "Track 1.wav").string();
    const std::string mono = (fs::path(P("stems")) / "Track 2.wav").string();
    // Track 1 holds nothing but a.wav from position 0, and that clip is as long as the session, so
    // the source file itself serves as the reference.
    ExpectSameAudio(stereo, P("a.wav"), 1e-6f);
    const mediatest::SoundFile read = mediatest::ReadSoundFile(mono);
    EXPECT_EQ(read.channels, 1);
    ASSERT_EQ(read.frames, 9600); // the session's length
    const mediatest::SoundFile clip = mediatest::ReadSoundFile(P("m.wav"));
    // The stem's length was asserted above, so the clip's 4800 samples can index it.
    for (size_t i = 0; i < clip.samples.size(); ++i)
        ASSERT_NEAR(read.samples[i], clip.samples[i], 1e-6f) << "sample " << i;
    // The remaining 9600 - 4800 = 4800 samples lie after the clip and must be exactly zero, with
    // no tolerance.
    for (size_t i = clip.samples.size(); i < read.samples.size(); ++i)
        ASSERT_EQ(read.samples[i], 0.0f) << "sample " << i;
}

TEST_F(HostStemExport, TheMasterInLayoutsAndTheLinesItRefuses)
{
    int status = 0;
    std::string errors;
    // The rate asked for differs from the session's 48000, so a file at 44100 shows that the
    // option took effect.
    const std::string out = hosttest::RunHost(
        Made() + "--session 'export-stems " + P("m") + " kind=master layouts=mono,51 rate=44100'", status, errors);
    ASSERT_EQ(status, 0) << errors << out;
    // A master file is named after the session and the layout: S.hvsx gives S_Mono.wav and
    // S_51.wav.
    const std::string mono = (fs::path(P("m")) / "S_Mono.wav").string();
    const std::string surround = (fs::path(P("m")) / "S_51.wav").string();
    // The position is kept to compare the order of the printed lines with the order in layouts=,
    // mono before 51.
    const size_t at = out.find("  wrote " + mono);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_GT(out.find("  wrote " + surround), at) << out;
    EXPECT_EQ(mediatest::ReadSoundFile(mono).channels, 1);
    EXPECT_EQ(mediatest::ReadSoundFile(surround).channels, 6);
    EXPECT_EQ(mediatest::ReadSoundFile(mono).rate, 44100);

    // Each row pairs a session line with a piece of the error text it must give. The row with
    // a.wav names an existing file as the folder, and the one with kind=buses asks for buses in a
    // session to which only tracks were added.
    const struct {
        std::string line;
        std::string message;
    } refused[] = {
        {"export-stems", "expected export-stems FOLDER"},
        {"export-stems " + P("x") + " kind=clips", "expected export-stems FOLDER"},
        {"export-stems " + P("x") + " layouts=mono,quad kind=master", "expected export-stems FOLDER"},
        {"export-stems " + P("x") + " layouts=mono", "layouts are for the master"},
        {"export-stems " + P("x") + " session=" + P("D.txt"), "named NAME.hvsx"},
        {"export-stems " + P("a.wav"), "cannot make the folder"},
        {"export-stems " + P("x") + " kind=buses", "nothing to export"},
    };
    // Every row makes the session anew in its own process, so one refusal has no bearing on the
    // next.
    for (const auto& r : refused) {
        hosttest::RunHost(Made() + "--session '" + r.line + "'", status, errors);
        // A line wrong as written is a usage error.
        const int expected = r.message.rfind("expected ", 0) == 0 ? 2 : 1;
        // The exit code means something only after a normal exit, so a run ended by a signal fails
        // here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected) << r.line;
        EXPECT_NE(errors.find(r.message), std::string::npos) << r.line << ": " << errors;
    }
}

// With the variable removed, open=1 finds no editor to start. The test tells this late failure,
// which leaves files behind, from a line refused for its options.
TEST_F(HostStemExport, TheVideoEditorExportWritesItsFilesAndSaysWhenTheEditorIsMissing)
{
    ::unsetenv("HV_VIDEO_EDITOR");
    int status = 0;
    std::string errors;
    const std::string out = hosttest::RunHost(
        Made() + "--session 'export-video-editor " + P("OUT") + " /films/cut master layouts=mono open=1'", status, errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(errors.find("the video editor is not installed"), std::string::npos) << errors;
    // The files are written; the line failed all the same, so it prints nothing.
    const std::string mono = (fs::path(P("OUT")) / "S_Mono.wav").string();
    EXPECT_EQ(out.find("export-video-editor"), std::string::npos) << out;
    EXPECT_EQ(mediatest::ReadSoundFile(mono).channels, 1);
    // The description takes the name of its folder: OUT holds OUT.hvsx.
    EXPECT_TRUE(fs::exists(fs::path(P("OUT")) / "OUT.hvsx"));

    // Layouts are refused for tracks here just as they are by export-stems.
    hosttest::RunHost(Made() + "--session 'export-video-editor " + P("X") + " /p tracks layouts=mono'", status, errors);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(errors.find("layouts are for the master"), std::string::npos) << errors;
}

// Descriptions of three and four tracks: the written tracks take numbers no track of the session
// the description opens into has (its master's among them), so every track comes back; and the
// video editor's description routes them to its master, so it mixes as the session does.
TEST_F(HostStemExport, DescriptionsOfThreeAndFourTracksReopenWithEveryTrackAndMixToTheMaster)
{
    ASSERT_TRUE(mediatest::WriteSoundFile(P("c.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 7200));
    ASSERT_TRUE(mediatest::WriteSoundFile(P("d.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 6000));
    const char* const clips[] = {"a.wav", "b.wav", "c.wav", "d.wav"};
    // The count goes into the name of every file written, so the second pass does not meet files
    // of the first.
    for (int count : {3, 4}) {
        SCOPED_TRACE(count);
        std::string made = "--session 'new " + P("S" + std::to_string(count) + ".hvsx") + " 48000 stereo tracks=none' ";
        // Clip t starts at 1200 * t, so no two begin together and a lost or exchanged track
        // changes the mix. With four tracks the clips end at 10800, 7200, 10800 and 10800.
        for (int t = 1; t <= count; ++t)
            made += "--session 'add-track stereo' --session 'add-clip " + P(clips[t - 1]) + " track=" +
                    std::to_string(t) + " at=" + std::to_string(1200 * t) + "' ";
        const std::string tag = std::to_string(count);
        int status = 0;
        std::string errors;
        const std::string out = hosttest::RunHost(
            made + "--session 'export-stems " + P("stems" + tag) + " session=" + P("D" + tag + ".hvsx") +
                "' --session 'export-video-editor " + P("V" + tag) + " /films/cut tracks' --session 'mixdown-new all " +
                P("mix" + tag + ".wav") + "'",
            status, errors);
        ASSERT_EQ(status, 0) << errors << out;
        // For a count of 3 these are D3.hvsx, beside the stems folder, and V3/V3.hvsx, inside the
        // editor's folder.
        for (const std::string description : {P("D" + tag + ".hvsx"), (fs::path(P("V" + tag)) / ("V" + tag + ".hvsx")).string()}) {
            SCOPED_TRACE(description);
            const std::string again = P("again" + tag + ".wav");
            // Both descriptions mix to the same path. Removing the file keeps the second
            // comparison from reading the first one's result; on the first pass there is nothing
            // to remove, which is no error.
            fs::remove(again);
            const std::string opened = hosttest::RunHost(
                "--open '" + description + "' --session tracks --session 'mixdown-new all " + again + "'", status, errors);
            ASSERT_EQ(status, 0) << errors << opened;
            EXPECT_EQ(errors.find("duplicate track ID"), std::string::npos) << errors;
            // The closing quote is part of the text looked for, so a longer name with the same
            // beginning does not match.
            for (int t = 1; t <= count; ++t)
                EXPECT_NE(opened.find("\"Track " + std::to_string(t) + "\""), std::string::npos) << opened;
            ExpectSameAudio(again, P("mix" + tag + ".wav"), 1e-6f);
        }
    }
}

} // namespace
