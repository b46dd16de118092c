// hvhost's save, write and export as they fail and as they keep what the file was: every format
// onto a full disk and past the file-size limit (exit 1, why, the old file byte for byte), a save
// in the format the file was opened in (M4A for MPEG-4 files, raw AAC refused), a lossy save at
// the file's own bit rate or quality, the rate the encoder used in the summary, samples kept by an
// unedited 16-bit save, and clipped samples warned of on every write.

#include <sndfile.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "SmallDisk.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

/// What a program prints, its errors dropped.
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

std::string BitRateOf(const std::string& path)
{
    return Output("ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 '" + path + "'");
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class HostExportFaults : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        prefs_ = " --prefs '" + (files_ / "prefs").string() + "'";
        // Ten seconds of noise, which no coder makes small.
        tone_ = (files_ / "noise.wav").string();
        ASSERT_TRUE(mediatest::WriteSoundFile(tone_, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, kFrames,
                                              [](int64_t i, int c) {
                                                  const uint32_t x = uint32_t(i * 2654435761u + uint32_t(c) * 40503u);
                                                  return float(int32_t(x * 1664525u + 1013904223u)) / 4.3e9f;
                                              }));
    }

    std::string Run(const std::string& arguments)
    {
        errors_.clear();
        return hosttest::RunHost(prefs_ + " " + arguments, status_, errors_);
    }
    int Exit() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

    std::string Path(const std::string& name) const { return (files_ / name).string(); }

    static constexpr int64_t kFrames = 480000;
    hvtest::TempDir files_;
    std::string prefs_, tone_, errors_;
    int status_ = 0;
};

// The formats as the host's words name them, and how a file of each is named.
const struct {
    const char* name;
    const char* format;
} kFormats[] = {
    {"song.wav", "wav"}, {"song.aiff", "aiff"}, {"song.flac", "flac"},
    {"song.ogg", "ogg"}, {"song.mp3", "mp3"},   {"song.m4a", "m4a"},
};

} // namespace

// On a full disk (a small memory file system) every format's save, write and export exits 1
// saying the folder is full, and leaves the old file byte for byte with nothing beside it.
TEST_F(HostExportFaults, OnAFullDiskEveryFormatsSaveWriteAndExportFailAndKeepTheOldFile)
{
    hvtest::SmallDisk disk(8 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    for (const auto& f : kFormats) {
        const std::string song = (disk / f.name).string();
        Run("--open '" + tone_ + "' --edit 'write " + song + " format=" + f.format + "'");
        ASSERT_EQ(Exit(), 0) << errors_;
    }
    disk.FillLeaving(48 * 1024);
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string song = (disk / f.name).string();
        const std::string old = hvtest::ReadFile(song);
        const std::set<std::string> before = Names(disk.Path());
        for (const std::string& line : {"--open '" + song + "' --edit invert --edit save",
                                        "--open '" + tone_ + "' --edit 'write " + song + " format=" + f.format + "'",
                                        "--open '" + tone_ + "' --edit 'export " + song + "'"}) {
            SCOPED_TRACE(line);
            const std::string said = Run(line);
            EXPECT_EQ(Exit(), 1) << said << errors_;
            EXPECT_NE(errors_.find("is full"), std::string::npos) << errors_;
            EXPECT_EQ(said.find("saved"), std::string::npos) << said;
            EXPECT_EQ(said.find("wrote"), std::string::npos) << said;
            EXPECT_EQ(hvtest::ReadFile(song), old);
            EXPECT_EQ(Names(disk.Path()), before);
        }
    }
}

// Past the process's file-size limit, its signal ignored (`trap '' XFSZ; ulimit -f 100`), write and
// export fail the same way in every format.
TEST_F(HostExportFaults, PastTheFileSizeLimitEveryFormatsWriteAndExportFailAndKeepTheOldFile)
{
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string song = Path(f.name);
        Run("--open '" + tone_ + "' --edit 'write " + song + " format=" + f.format + "'");
        ASSERT_EQ(Exit(), 0) << errors_;
        const std::string old = hvtest::ReadFile(song);
        for (const std::string& line : {"--open '" + tone_ + "' --edit 'write " + song + " format=" + f.format + "'",
                                        "--open '" + tone_ + "' --edit 'export " + song + "'"}) {
            SCOPED_TRACE(line);
            std::string said;
            {
                const hbetest::FileSizeLimit limit(100 * 1024);
                said = Run(line);
            }
            EXPECT_EQ(Exit(), 1) << said << errors_;
            EXPECT_NE(errors_.find("is full"), std::string::npos) << errors_;
            EXPECT_EQ(hvtest::ReadFile(song), old);
        }
    }
    for (const auto& entry : fs::directory_iterator(files_.Path()))
        EXPECT_EQ(entry.path().filename().string().rfind("~$", 0), std::string::npos) << entry.path();
}

// A save writes the format the file was opened in: an MPEG-4 file (.m4a, .mp4) stays M4A; a raw
// AAC file, which no writer makes, is refused with why and left as it was. Never a WAV file under
// another name.
TEST_F(HostExportFaults, ASaveWritesTheFormatTheFileWasOpenedIn)
{
    const std::string m4a = Path("a.m4a"), mp4 = Path("b.mp4"), aac = Path("c.aac");
    Run("--open '" + tone_ + "' --edit 'write " + m4a + " format=m4a'");
    ASSERT_EQ(Exit(), 0) << errors_;
    fs::copy_file(m4a, mp4);
    Output("ffmpeg -v error -y -i '" + tone_ + "' -c:a aac -b:a 128k '" + aac + "'");
    ASSERT_TRUE(fs::exists(aac));
    for (const std::string& path : {m4a, mp4}) {
        SCOPED_TRACE(path);
        const std::string said = Run("--open '" + path + "' --edit invert --edit save");
        ASSERT_EQ(Exit(), 0) << said << errors_;
        const std::string head = hvtest::ReadFile(path).substr(0, 12);
        EXPECT_EQ(head.substr(4, 4), "ftyp") << "an MPEG-4 file, not a WAV file";
        EXPECT_NE(Output("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path + "'").find("aac"),
                  std::string::npos);
    }
    const std::string old = hvtest::ReadFile(aac);
    const std::string said = Run("--open '" + aac + "' --edit invert --edit save");
    EXPECT_EQ(Exit(), 1) << said;
    EXPECT_NE(errors_.find("Raw AAC files cannot be written"), std::string::npos) << errors_;
    EXPECT_EQ(hvtest::ReadFile(aac), old);
    // Saved under a name of another format, it is written in that one.
    Run("--open '" + aac + "' --edit 'save-as " + Path("c.wav") + "'");
    EXPECT_EQ(Exit(), 0) << errors_;
}

// A lossy save keeps the file's own bit rate (MP3) or quality (Ogg Vorbis), as ffprobe reads the
// file before and after.
TEST_F(HostExportFaults, ALossySaveKeepsTheFilesBitRateOrQuality)
{
    const struct {
        const char* name;
        const char* words;
    } rows[] = {
        {"a.mp3", "format=mp3 bitrate=96"},
        {"b.mp3", "format=mp3 bitrate=256"},
        {"c.ogg", "format=ogg quality=0.3"},
        {"d.ogg", "format=ogg quality=0.75"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = Path(r.name);
        Run("--open '" + tone_ + "' --edit 'write " + path + " " + r.words + "'");
        ASSERT_EQ(Exit(), 0) << errors_;
        const std::string before = BitRateOf(path);
        ASSERT_FALSE(before.empty());
        const std::string said = Run("--open '" + path + "' --edit invert --edit save");
        ASSERT_EQ(Exit(), 0) << said << errors_;
        EXPECT_EQ(BitRateOf(path), before);
    }
}

// quality=0 lies in the documented 0 to 1: an MP3 export takes it.
TEST_F(HostExportFaults, AnMp3ExportTakesTheLowestQuality)
{
    const std::string path = Path("q.mp3");
    const std::string said = Run("--open '" + tone_ + "' --edit 'export " + path + " quality=0'");
    ASSERT_EQ(Exit(), 0) << said << errors_;
    Run("--open '" + path + "'");
    EXPECT_EQ(Exit(), 0) << errors_;
}

// The summary says the rate the encoder wrote: at 8 kHz an MP3 file holds 64 kbit/s at most.
TEST_F(HostExportFaults, TheSummaryPrintsTheBitRateTheEncoderUsed)
{
    const std::string low = Path("low.wav"), path = Path("low.mp3");
    ASSERT_TRUE(mediatest::WriteSoundFile(low, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, 16000));
    const std::string said = Run("--open '" + low + "' --edit 'write " + path + " format=mp3'");
    ASSERT_EQ(Exit(), 0) << errors_;
    EXPECT_NE(said.find("MP3, 64 kbit/s, 8000 Hz, stereo"), std::string::npos) << said;
    EXPECT_EQ(BitRateOf(path), "64000\n");
}

// A 16-bit file opened and saved unedited keeps its samples, through our WAV writer and the sound
// file library's AIFF and FLAC ones alike.
TEST_F(HostExportFaults, AnUneditedSixteenBitSaveKeepsItsSamples)
{
    const mediatest::SoundFile source = mediatest::ReadSoundFile(tone_);
    for (const char* name : {"same.wav", "same.aiff", "same.flac"}) {
        SCOPED_TRACE(name);
        const std::string path = Path(name);
        Run("--open '" + tone_ + "' --edit 'save-as " + path + "'");
        ASSERT_EQ(Exit(), 0) << errors_;
        const mediatest::SoundFile saved = mediatest::ReadSoundFile(path);
        ASSERT_EQ(saved.frames, source.frames);
        EXPECT_TRUE(saved.samples == source.samples) << "a sample changed";
    }
}

// Every write that quantises counts what it clips and says so: write, save, save-as and export,
// to 16 bits by a conversion or into an integer or coded file.
TEST_F(HostExportFaults, ClippedSamplesAreWarnedOfOnEveryWrite)
{
    // A hundred samples past full scale in a float file; in a 16-bit one, once 6 dB louder.
    const std::string loud = Path("loud.wav"), quiet = Path("quiet.wav");
    ASSERT_TRUE(mediatest::WriteSoundFile(loud, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 1000,
                                          [](int64_t i, int) { return i % 10 == 0 ? 1.5f : 0.25f; }));
    ASSERT_TRUE(mediatest::WriteSoundFile(quiet, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 1000,
                                          [](int64_t i, int) { return i % 10 == 0 ? 0.75f : 0.125f; }));
    const struct {
        const std::string* source;
        std::string lines;
    } rows[] = {
        {&loud, "--edit 'write " + Path("w.wav") + " 16'"},
        {&loud, "--edit 'save-as " + Path("s.aiff") + " bits=16'"},
        {&loud, "--edit 'export " + Path("e.wav") + " bits=16'"},
        {&loud, "--edit 'export " + Path("e.flac") + " bits=24'"},
        {&loud, "--edit 'export " + Path("e.mp3") + "'"},
        {&quiet, "--edit 'gain 6.1' --edit save"},
        {&quiet, "--edit 'gain 6.1' --edit 'save-as " + Path("g.wav") + "'"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lines);
        const std::string work = Path("work.wav");
        fs::copy_file(*r.source, work, fs::copy_options::overwrite_existing);
        const std::string said = Run("--open '" + work + "' " + r.lines);
        ASSERT_EQ(Exit(), 0) << said << errors_;
        EXPECT_NE(errors_.find("warning: 100 samples clipped"), std::string::npos) << errors_;
    }
}
