// The session's exports (mixdown-new, export-mixdown, export-track, export-stems) in every format
// with the export words of `--edit export`: the format and bit rate as ffprobe reads the files, an
// option the format does not take warned of, the samples each write clipped warned of (with the
// file's name where one line writes several), and the session's markers in every file.

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

std::string Probe(const std::string& path, const std::string& entries)
{
    return Output("ffprobe -v error -select_streams a:0 -show_entries " + entries + " -of csv=p=0 '" + path + "'");
}

int CueCount(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return -1;
    uint32_t count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count) != SF_TRUE)
        count = 0;
    sf_close(file);
    return int(count);
}

class HostSessionExportWords : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        fs::copy_file(HV_NATIVE_SESSION_MODULE, folder / "NativeSession.hses");
        // A tenth of the first clip's samples past full scale.
        ASSERT_TRUE(mediatest::WriteSoundFile(P("loud.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000,
                                              [](int64_t i, int) { return i % 10 == 0 ? 1.5f : 0.2f; }));
        ASSERT_TRUE(mediatest::WriteSoundFile(P("soft.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000,
                                              [](int64_t i, int c) { return 0.1f * float((i + c) % 7) / 7.0f; }));
    }
    std::string P(const std::string& name) const { return (TempFolder() / name).string(); }
    /// The session: a loud track and a quiet one, and two markers.
    std::string Made() const
    {
        return "--session 'new " + P("S.hvsx") + " 48000 stereo tracks=none' --session 'add-track stereo' "
               "--session 'add-track stereo' --session 'add-clip " + P("loud.wav") + " track=1' --session 'add-clip " +
               P("soft.wav") + " track=2' --session 'add-marker 1000 Start' --session 'add-marker 24000 12000 Middle' ";
    }
    std::string Run(const std::string& lines)
    {
        errors_.clear();
        return hosttest::RunHost(Made() + lines, status_, errors_);
    }
    int Exit() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

    std::string errors_;
    int status_ = 0;
};

} // namespace

// Each verb writes the format and the options given, as the file's own reader reads them.
TEST_F(HostSessionExportWords, EveryExportVerbTakesTheFormatAndTheExportWords)
{
    const std::string out = Run("--session 'export-track 2 " + P("t.mp3") + " bitrate=96' --session 'export-stems " +
                                P("stems") + " format=flac bits=16' --session 'mixdown-new all " + P("m.ogg") +
                                " quality=0.3' --session 'export-mixdown " + P("mix/Mix.m4a") + " bitrate=128'");
    ASSERT_EQ(Exit(), 0) << out << errors_;
    EXPECT_EQ(Probe(P("t.mp3"), "stream=codec_name,bit_rate"), "mp3,96000\n");
    for (const char* stem : {"Track 1.flac", "Track 2.flac"}) {
        const std::string path = (fs::path(P("stems")) / stem).string();
        EXPECT_EQ(Probe(path, "stream=codec_name,sample_fmt"), "flac,s16\n") << stem;
    }
    EXPECT_EQ(Probe(P("m.ogg"), "stream=codec_name,bit_rate"), "vorbis,112000\n");
    EXPECT_EQ(Probe(P("mix/Mix.m4a"), "stream=codec_name"), "aac\n");
}

// An option the chosen format does not take is warned of ("warning: ... ignored"), not dropped
// without a word; the file is written all the same.
TEST_F(HostSessionExportWords, AnOptionTheFormatDoesNotTakeIsWarnedOf)
{
    Run("--session 'export-track 2 " + P("t.ogg") + " bitrate=128' --session 'export-stems " + P("s") +
        " format=flac quality=0.5'");
    ASSERT_EQ(Exit(), 0) << errors_;
    EXPECT_NE(errors_.find("warning: bitrate=128 ignored: Ogg Vorbis files take no bit rate"), std::string::npos)
        << errors_;
    EXPECT_NE(errors_.find("warning: quality ignored: FLAC files take no quality"), std::string::npos) << errors_;
    EXPECT_TRUE(fs::exists(P("t.ogg")));
}

// Every session export that quantises says how many samples it clipped, naming the file where a
// line writes several.
TEST_F(HostSessionExportWords, ClippedSamplesAreWarnedOfByEveryExport)
{
    const std::string clipped = "warning: 9600 samples clipped";
    const struct {
        std::string line;
        std::string warning;
    } rows[] = {
        {"export-track 1 " + P("one.wav") + " bits=16", clipped + "\n"},
        {"export-track master " + P("all.mp3"), clipped},
        {"export-stems " + P("stems") + " bits=24", clipped + " in " + (fs::path(P("stems")) / "Track 1.wav").string()},
        {"mixdown-new all " + P("new.wav") + " bits=16", clipped + "\n"},
        {"export-mixdown " + P("mix/Mix.wav") + " bits=16", clipped + " in "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const std::string out = Run("--session '" + r.line + "'");
        ASSERT_EQ(Exit(), 0) << out << errors_;
        EXPECT_NE(errors_.find(r.warning), std::string::npos) << errors_;
    }
}

// The session's markers reach every file: a track's, the stems', a new mixdown's.
TEST_F(HostSessionExportWords, TheSessionsMarkersReachEveryExportedFile)
{
    const std::string out = Run("--session 'export-track 2 " + P("one.wav") + "' --session 'export-stems " + P("stems") +
                                "' --session 'mixdown-new all " + P("new.wav") + "' --session 'export-mixdown " +
                                P("mix/Mix.wav") + "'");
    ASSERT_EQ(Exit(), 0) << out << errors_;
    for (const std::string path : {P("one.wav"), (fs::path(P("stems")) / "Track 2.wav").string(), P("new.wav"),
                                   P("mix/Mix.wav")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CueCount(path), 2);
        const std::string said = hosttest::RunHost("--open '" + path + "' --edit markers", status_, errors_);
        EXPECT_NE(said.find("marker 1000 length 0"), std::string::npos) << said;
        EXPECT_NE(said.find("marker 24000 length 12000"), std::string::npos) << said;
    }
}
