// hvhost's save, write and export as they fail and as they keep what the file was: every format
// onto a full disk and past the file-size limit (exit 1, why, the old file byte for byte), a save
// in the format the file was opened in (M4A for MPEG-4 files, raw AAC refused), a lossy save at
// the file's own bit rate or quality, the rate the encoder used in the summary, samples kept by an
// unedited 16-bit save, clipped samples warned of on every write, and what a held-out file said
// (markers, broadcast-wave fields, iXML, tags) kept by an export.

#include <sndfile.h>

#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ChunkFiles.h"
#include "FileSizeLimit.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "SmallTmpfs.h"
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
    hvtest::TempDir dir;
    const hvtest::SmallTmpfs disk(dir / "disk", 8 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    for (const auto& f : kFormats) {
        const std::string song = (disk.Path() / f.name).string();
        Run("--open '" + tone_ + "' --edit 'write " + song + " format=" + f.format + "'");
        ASSERT_EQ(Exit(), 0) << errors_;
    }
    disk.FillLeaving(48 * 1024);
    for (const auto& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string song = (disk.Path() / f.name).string();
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

// A save writes the format the file was opened in: an M4A file stays M4A; a raw AAC file and an
// MP4 file (which may hold video), which no writer makes, are refused with why and left as they
// were. Never a WAV file under another name.
TEST_F(HostExportFaults, ASaveWritesTheFormatTheFileWasOpenedIn)
{
    const std::string m4a = Path("a.m4a"), mp4 = Path("b.mp4"), aac = Path("c.aac");
    Run("--open '" + tone_ + "' --edit 'write " + m4a + " format=m4a'");
    ASSERT_EQ(Exit(), 0) << errors_;
    fs::copy_file(m4a, mp4);
    Output("ffmpeg -v error -y -i '" + tone_ + "' -c:a aac -b:a 128k '" + aac + "'");
    ASSERT_TRUE(fs::exists(aac));
    const std::string before = hvtest::ReadFile(m4a);
    std::string said = Run("--open '" + m4a + "' --edit invert --edit save");
    ASSERT_EQ(Exit(), 0) << said << errors_;
    EXPECT_NE(hvtest::ReadFile(m4a), before);
    EXPECT_EQ(hvtest::ReadFile(m4a).substr(4, 4), "ftyp") << "an MPEG-4 file, not a WAV file";
    EXPECT_NE(Output("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + m4a + "'").find("aac"),
              std::string::npos);
    for (const auto& [path, why] : {std::pair{aac, "Raw AAC files cannot be written"}, std::pair{mp4, "MP4 files"}}) {
        SCOPED_TRACE(path);
        const std::string old = hvtest::ReadFile(path);
        said = Run("--open '" + path + "' --edit invert --edit save");
        EXPECT_EQ(Exit(), 1) << said;
        EXPECT_NE(errors_.find(why), std::string::npos) << errors_;
        EXPECT_EQ(hvtest::ReadFile(path), old);
    }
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

namespace {

// A held-out WAV file as another program leaves it: mono 16-bit audio, two cue points and a range
// with their labels, a broadcast-wave chunk with a description, an originator and its reference,
// an iXML track list, a title and artist in LIST/INFO, and a packet naming the content.
std::string HeldOutWav(int64_t frames)
{
    using namespace chunktest;
    std::string bext(602, '\0');
    bext.replace(0, 23, "Take 3 of the interview");
    bext.replace(256, 14, "Field Recorder");
    bext.replace(288, 7, "FR-0042");
    bext.replace(320, 10, "2026-01-02");
    bext.replace(330, 8, "10:11:12");
    std::string reference;
    Le64(reference, 48000);
    bext.replace(338, 8, reference);
    bext[346] = 1;
    const std::string adtl = "adtl" + Sub("labl", Text(1, "First")) + Sub("labl", Text(2, "Second")) +
                             Sub("labl", Text(3, "Range")) + Sub("ltxt", Ltxt(3, 8000, "rgn "));
    const std::string info = "INFO" + Sub("INAM", std::string("Held title\0", 11)) + Sub("IART", std::string("Held artist\0", 12));
    const std::string packet = XmpPacket("<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Packet title</dc:title>"
                                         "<xmpDM:artist>Packet artist</xmpDM:artist><xmpDM:album>Packet album</xmpDM:album>");
    std::string audio;
    for (int64_t i = 0; i < frames; ++i)
        Le16(audio, uint16_t(int16_t(8000.0 * std::sin(0.01 * double(i)))));
    std::string fmt;
    Le16(fmt, 1), Le16(fmt, 1), Le32(fmt, 48000), Le32(fmt, 96000), Le16(fmt, 2), Le16(fmt, 16);
    return Riff({{"fmt ", fmt},
                 {"bext", bext},
                 {"iXML", kIXml},
                 {"cue ", Cue({{1, 1000}, {2, 5000}, {3, 20000}})},
                 {"LIST", adtl},
                 {"LIST", info},
                 {"_PMX", packet},
                 {"data", audio}},
                false);
}

struct CuePoints {
    int count = -1;
    std::vector<std::pair<uint32_t, std::string>> points; // position, name
};

// The cue points as the sound-file library's cue reader reads them.
CuePoints LibraryCues(const std::string& path)
{
    CuePoints cues;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return cues;
    uint32_t count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count) == SF_TRUE) {
        cues.count = int(count);
        SF_CUES all{};
        if (count <= 100 && sf_command(file, SFC_GET_CUE, &all, sizeof all) == SF_TRUE)
            for (uint32_t i = 0; i < all.cue_count; ++i)
                cues.points.push_back({all.cue_points[i].sample_offset, all.cue_points[i].name});
    }
    sf_close(file);
    return cues;
}

SF_BROADCAST_INFO LibraryBext(const std::string& path)
{
    SF_BROADCAST_INFO bext{};
    SF_INFO info{};
    if (SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info)) {
        sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext);
        sf_close(file);
    }
    return bext;
}

std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

} // namespace

// What the file said is kept: exported to WAV, a held-out file keeps its three markers (as the
// sound-file library's cue reader and our own read them), its broadcast-wave description,
// originator and reference, and its iXML track list; to AIFF its cue points; the coded formats
// carry the packet's title, artist and album; and metadata=0 drops all of it, LIST/INFO too.
TEST_F(HostExportFaults, AnExportKeepsWhatTheFileSaid)
{
    const std::string held = Path("held.wav");
    hvtest::WriteFile(held, HeldOutWav(48000));
    const std::string out = Path("out.wav");
    std::string said = Run("--open '" + held + "' --edit 'export " + out + " format=wav'");
    ASSERT_EQ(Exit(), 0) << said << errors_;

    const CuePoints cues = LibraryCues(out);
    EXPECT_EQ(cues.count, 3);
    ASSERT_EQ(cues.points.size(), 3u);
    EXPECT_EQ(cues.points[0], (std::pair<uint32_t, std::string>{1000, "First"}));
    EXPECT_EQ(cues.points[1], (std::pair<uint32_t, std::string>{5000, "Second"}));
    EXPECT_EQ(cues.points[2], (std::pair<uint32_t, std::string>{20000, "Range"}));
    said = Run("--open '" + out + "' --edit markers");
    ASSERT_EQ(Exit(), 0) << errors_;
    EXPECT_NE(said.find("marker 1000 length 0"), std::string::npos) << said;
    EXPECT_NE(said.find("\"First\""), std::string::npos) << said;
    EXPECT_NE(said.find("marker 5000 length 0"), std::string::npos) << said;
    EXPECT_NE(said.find("marker 20000 length 8000"), std::string::npos) << said;
    EXPECT_NE(said.find("\"Range\""), std::string::npos) << said;

    const SF_BROADCAST_INFO bext = LibraryBext(out);
    EXPECT_EQ(Field(bext.description, sizeof bext.description), "Take 3 of the interview");
    EXPECT_EQ(Field(bext.originator, sizeof bext.originator), "Field Recorder");
    EXPECT_EQ(Field(bext.originator_reference, sizeof bext.originator_reference), "FR-0042");
    EXPECT_EQ(Field(bext.origination_date, sizeof bext.origination_date), "2026-01-02");
    EXPECT_EQ(bext.time_reference_low, 48000u);
    const std::string bytes = hvtest::ReadFile(out);
    EXPECT_NE(bytes.find("iXML"), std::string::npos);
    EXPECT_NE(bytes.find("<NAME>Boom</NAME>"), std::string::npos);
    EXPECT_NE(bytes.find("Held title"), std::string::npos) << "LIST/INFO kept";

    // AIFF: the cue points in its markers, as both readers read them.
    const std::string aiff = Path("out.aiff");
    Run("--open '" + held + "' --edit 'export " + aiff + "'");
    ASSERT_EQ(Exit(), 0) << errors_;
    EXPECT_EQ(LibraryCues(aiff).count, 3);
    said = Run("--open '" + aiff + "' --edit markers");
    EXPECT_NE(said.find("marker 5000"), std::string::npos) << said;
    EXPECT_NE(said.find("\"Second\""), std::string::npos) << said;

    // The coded formats: the packet's title, artist and album as their tags.
    for (const char* name : {"out.flac", "out.ogg", "out.mp3", "out.m4a"}) {
        SCOPED_TRACE(name);
        Run("--open '" + held + "' --edit 'export " + Path(name) + "'");
        ASSERT_EQ(Exit(), 0) << errors_;
        std::string tags = Output("ffprobe -v error -show_entries format_tags:stream_tags -of flat '" + Path(name) + "'");
        for (char& c : tags)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* expected : {"title=\"packet title\"", "artist=\"packet artist\"", "album=\"packet album\""})
            EXPECT_NE(tags.find(expected), std::string::npos) << expected << "\n" << tags;
    }

    // Without metadata: none of it.
    const std::string bare = Path("bare.wav");
    Run("--open '" + held + "' --edit 'export " + bare + " metadata=0'");
    ASSERT_EQ(Exit(), 0) << errors_;
    const std::string bareBytes = hvtest::ReadFile(bare);
    for (const char* gone : {"Held title", "INFO", "iXML", "cue ", "bext", "_PMX", "Take 3"})
        EXPECT_EQ(bareBytes.find(gone), std::string::npos) << gone;
    const std::string bareFlac = Path("bare.flac");
    Run("--open '" + held + "' --edit 'export " + bareFlac + " metadata=0'");
    const std::string bareTags = Output("ffprobe -v error -show_entries format_tags:stream_tags -of flat '" + bareFlac + "'");
    EXPECT_EQ(bareTags.find("itle="), std::string::npos) << bareTags;
}

// Batch exports say what they clipped too: each file of a batch run, named, and a batch save.
TEST_F(HostExportFaults, BatchExportsWarnOfTheSamplesTheyClip)
{
    const fs::path in = files_.Path() / "in", out = files_.Path() / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    fs::create_directories(files_.Path() / "saved");
    std::string list;
    for (const char* name : {"a.wav", "b.wav"}) {
        ASSERT_TRUE(mediatest::WriteSoundFile((in / name).string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 1000,
                                              [](int64_t i, int) { return i % 10 == 0 ? 0.75f : 0.125f; }));
        list += (in / name).string() + "\n";
    }
    hvtest::WriteFile(files_.Path() / "files.txt", list);
    Run("--favorite 'add Gain6 SimpleAmplify GainAmmount=6' --batch 'run Gain6 list=" + Path("files.txt") +
        " out=" + out.string() + " bits=16 dither=0'");
    ASSERT_EQ(Exit(), 0) << errors_;
    for (const char* name : {"a.wav", "b.wav"})
        EXPECT_NE(errors_.find("warning: 100 samples clipped in " + (out / name).string()), std::string::npos) << errors_;

    Run("--open '" + (in / "a.wav").string() + "' --edit 'gain 6.1' --edit 'batch-save out=" + (files_.Path() / "saved").string() +
        " bits=16 dither=0'");
    ASSERT_EQ(Exit(), 0) << errors_;
    EXPECT_NE(errors_.find("warning: 100 samples clipped"), std::string::npos) << errors_;
}
