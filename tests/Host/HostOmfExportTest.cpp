// --session "export-omf": a session conformed for the OMF interchange and written through the
// interchange suite's "omf" module, which dumps what it was handed; run as a program.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

// Runs the host's OMF export with a test module in place of a real writer and checks what that
// module was handed. The module writes its session as text lines; ReadDump turns them into a Dump,
// whose clips point to files by identifier and whose tracks point to their output track by id. The
// tests then compare the dump with the folder on disk and with the audio in the files. The module
// has to be installed before the host is run, and the last test leaves it out on purpose.
struct DumpClip {
    uint32_t file = 0;
    // All three count samples at the export's rate: in is where the clip begins inside its file,
    // start is its place in the session.
    int64_t in = 0, start = 0, duration = 0;
    bool looped = false;
    double stretch = 1.0;
};

// An output holds the id of another track, here the master. The pan stays text and is compared as
// printed.
struct DumpTrack {
    uint32_t id = 0, type = 0, channels = 0, output = 0;
    std::string pan, name;
    std::vector<DumpClip> clips;
};

/// The module's dump: its session line, its files by identifier and its tracks.
struct Dump {
    std::string session;
    // From file identifier to its length in samples and its path.
    std::map<uint32_t, std::pair<int64_t, std::string>> files;
    std::vector<DumpTrack> tracks;
};

/// The value of `key=` in a dump line.
std::string Field(const std::string& line, const std::string& key)
{
    // The leading space keeps a short key such as "in" from matching the end of a longer one.
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size() + 2;
    // The value runs to the next space, or to the end of the line when there is none, as substr
    // cuts the oversized count. In " rate=44100 bits=16" the value of rate starts at 6 and the
    // next space is at 11, which gives five characters.
    return line.substr(from, line.find(' ', from) - from);
}

// Reads line by line and skips kinds it does not know. A clip line carries no track id: it belongs
// to the track line last read, so the order of the lines matters.
Dump ReadDump(const fs::path& path)
{
    Dump dump;
    std::istringstream lines(hvtest::ReadFile(path));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        uint32_t id = 0;
        words >> kind;
        if (kind == "session") {
            dump.session = line;
        } else if (kind == "file" && words >> id) {
            std::string duration;
            words >> duration;
            std::string path;
            // The path is the rest of the line, so it may hold spaces.
            std::getline(words >> std::ws, path);
            // Nine characters are the length of "duration=", which leaves the number.
            dump.files[id] = {std::stoll(duration.substr(9)), path};
        } else if (kind == "track" && words >> id) {
            DumpTrack track;
            track.id = id;
            track.type = uint32_t(std::stoul(Field(line, "type")));
            track.channels = uint32_t(std::stoul(Field(line, "channels")));
            track.output = uint32_t(std::stoul(Field(line, "output")));
            track.pan = Field(line, "pan");
            // The name comes last and has no key because it may hold spaces: everything after the
            // pan value is taken, so "pan=-100 Track 1_L" gives "Track 1_L". A line that ends with
            // the pan value gives an empty name.
            const size_t name = line.find(' ', line.find(" pan=") + 1);
            track.name = name == std::string::npos ? "" : line.substr(name + 1);
            dump.tracks.push_back(track);
        } else if (kind == "clip" && !dump.tracks.empty()) {
            DumpClip clip;
            clip.file = uint32_t(std::stoul(Field(line, "file")));
            clip.in = std::stoll(Field(line, "in"));
            clip.start = std::stoll(Field(line, "start"));
            clip.duration = std::stoll(Field(line, "duration"));
            clip.looped = Field(line, "looped") == "1";
            clip.stretch = std::stod(Field(line, "stretch"));
            dump.tracks.back().clips.push_back(clip);
        }
    }
    return dump;
}

class HostOmfExport : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        // Only the sources folder is made here. The output folder is left to the export, so a test
        // can tell whether the export created it.
        fs::create_directories(Sources());
    }
    // Kept out of SetUp so that a test can run the host without an OMF writer. Call it before
    // RunHost.
    void InstallModule()
    {
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        fs::copy_file(HV_OMF_TEST_MODULE, folder / "OmfTest.hses");
    }
    fs::path Sources() const { return TempFolder() / "sources"; }
    fs::path Out() const { return TempFolder() / "out"; }
    // One option for the shell, with a leading space so that calls can be joined. The line itself
    // must not hold a double quote.
    static std::string Line(const std::string& line) { return " --session \"" + line + "\""; }
};

constexpr int kSourceRate = 48000;
constexpr int kTargetRate = 44100;
constexpr int64_t kTakeFrames = 96000;
constexpr int64_t kRoomFrames = 72000;

TEST_F(HostOmfExport, ConformsASessionToMonoTracksOf16BitAiffFilesHoldingEachClip)
{
    // The hyphen, underscore and parentheses in these names are not allowed in the exported names,
    // which the pattern further down checks.
    const std::string take = (Sources() / "Take-One.wav").string();
    const std::string room = (Sources() / "Room_Tone(2).wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(take, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, kSourceRate, kTakeFrames));
    ASSERT_TRUE(mediatest::WriteSoundFile(room, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, kSourceRate, kRoomFrames));
    InstallModule();
    const std::string session = (TempFolder() / "session" / "Mix.hvsx").string();
    int status = 0;
    std::string errors;
    // With tracks=none the session starts empty, so tracks 1 to 3 are the ones added here. Clip
    // 1:1 loses its first 12000 samples and therefore starts at 12000; clip 1:2 at 40000 lies over
    // it.
    const std::string out = hosttest::RunHost(
        Line("new " + session + " 48000 stereo tracks=none") + Line("add-track stereo") + Line("add-track stereo") +
            Line("add-track mono") +
            // An offset into the file, a clip over it and a loop filled past the file's end.
            Line("add-clip " + take + " track=1 at=0") + Line("trim-head 1:1 12000") +
            Line("add-clip " + take + " track=1 at=40000") + Line("add-clip " + take + " track=1 at=150000") +
            Line("select-clips 1:3") + Line("loop-clips on") + Line("trim-tail 1:3 96000") +
            Line("add-clip " + take + " track=2 at=0") + Line("stretch-props 2:1 rendered polyphonic 1.5") +
            Line("add-clip " + room + " track=3 at=1000") +
            Line("export-omf " + Out().string() + " rate=44100 format=aiff handle=4800 separate=1"),
        status, errors);
    ASSERT_EQ(status, 0) << errors << out;
    EXPECT_NE(out.find("  wrote " + (Out() / "Mix.omf").string()), std::string::npos) << out;

    const Dump dump = ReadDump(Out() / "Mix.omf");
    EXPECT_EQ(Field(dump.session, "rate"), "44100") << dump.session;
    // The sources are 24-bit and the line names no bit depth. With separate=1 the audio is
    // referenced, not embedded.
    EXPECT_EQ(Field(dump.session, "bits"), "16");
    EXPECT_EQ(Field(dump.session, "embed"), "0");
    EXPECT_EQ(Field(dump.session, "master"), "2");

    // Mono tracks named after their channels, output to the stereo master that closes the list.
    std::vector<std::string> names;
    for (const DumpTrack& track : dump.tracks)
        names.push_back(track.name);
    // Each stereo track becomes two mono ones and the mono track keeps its name. Asserted, since
    // the checks below index the first tracks and take the last as the master.
    ASSERT_EQ(names, (std::vector<std::string>{"Track 1_L", "Track 1_R", "Track 2_L", "Track 2_R", "Track 3", ""}));
    const DumpTrack& master = dump.tracks.back();
    EXPECT_EQ(master.type, 3u);
    EXPECT_EQ(master.channels, 2u);
    for (size_t i = 0; i + 1 < dump.tracks.size(); ++i) {
        EXPECT_EQ(dump.tracks[i].type, 1u);
        EXPECT_EQ(dump.tracks[i].channels, 1u);
        EXPECT_EQ(dump.tracks[i].output, master.id);
    }
    EXPECT_EQ(dump.tracks[0].pan, "-100");
    EXPECT_EQ(dump.tracks[1].pan, "100");

    // The folder holds the session and the files it references, nothing else.
    std::set<std::string> listed = {"Mix.omf"};
    for (const auto& [id, file] : dump.files) {
        EXPECT_EQ(fs::path(file.second).parent_path(), Out()) << file.second;
        listed.insert(fs::path(file.second).filename().string());
    }
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(Out()))
        present.insert(entry.path().filename().string());
    // Equal sets catch both a leftover temporary file and a file listed but never written.
    EXPECT_EQ(present, listed);
    // Letters and digits ending in at least one digit: "TakeOne1.aif" fits, "Take-One1.aif" does
    // not.
    const std::regex omfName("[A-Za-z0-9]{1,24}[0-9]+\\.aif");
    for (const std::string& name : listed)
        if (name != "Mix.omf")
            EXPECT_TRUE(std::regex_match(name, omfName)) << name;
    // Nothing was left beside the sources or the session.
    EXPECT_EQ(std::distance(fs::directory_iterator(Sources()), fs::directory_iterator()), 2);

    // Each clip's file holds its audio at the target rate. The test knows every clip by its start:
    // its offset into the source at the source's rate, and the source's length (for the loop).
    struct Known {
        int64_t offset;
        int64_t period;
        bool mono;
    };
    // Keys are the session starts converted by 44100 / 48000 and rounded: 12000 gives 11025, 40000
    // gives 36750, 150000 gives 137812.5 and so 137813, 1000 gives 918.75 and so 919. The
    // stretched clip at 0 is absent because it is handled before the lookup.
    const std::map<int64_t, Known> known = {{11025, {12000, kTakeFrames, false}},
                                            {36750, {0, kTakeFrames, false}},
                                            {137813, {0, kTakeFrames, false}},
                                            {919, {0, kRoomFrames, true}}};
    int checked = 0;
    for (const DumpTrack& track : dump.tracks) {
        const int channel = track.name.size() > 2 && track.name.substr(track.name.size() - 2) == "_R" ? 1 : 0;
        for (const DumpClip& clip : track.clips) {
            SCOPED_TRACE(track.name + " clip at " + std::to_string(clip.start));
            ASSERT_TRUE(dump.files.count(clip.file));
            const mediatest::SoundFile file = mediatest::ReadSoundFile(dump.files.at(clip.file).second);
            ASSERT_EQ(file.channels, 1);
            EXPECT_EQ(file.rate, kTargetRate);
            EXPECT_EQ(file.format, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
            EXPECT_EQ(file.frames, dump.files.at(clip.file).first);
            // Only the length of a stretched clip is checked, about 132300 samples within one
            // percent, as its waveform no longer follows the source sample by sample.
            if (clip.stretch != 1.0) {
                // The rendered stretch: half as long again as the source.
                EXPECT_EQ(clip.stretch, 1.5);
                EXPECT_NEAR(double(file.frames), 1.5 * kTakeFrames * kTargetRate / kSourceRate, 0.01 * file.frames);
                continue;
            }
            const auto found = known.find(clip.start);
            ASSERT_NE(found, known.end());
            const Known& source = found->second;
            // Keeps every sample index used below inside the file.
            ASSERT_LE(clip.in + clip.duration, file.frames);
            EXPECT_EQ(clip.looped, clip.start == 137813);
            const double step = double(kSourceRate) / kTargetRate;
            // The file begins a handle (4800 samples at the target rate, 5224 at the source's)
            // before the clip's offset, or at the file's start when the offset is shorter; a loop
            // is filled from before its start too.
            const int64_t handle = 5224;
            // In source samples: 12000 - 5224 = 6776 for the trimmed clip, 0 for a plain clip at
            // offset 0, and -5224 for the loop.
            const int64_t fileStart = clip.looped ? source.offset - handle : std::max<int64_t>(source.offset - handle, 0);
            // The clip's place in its file is a whole number of target samples, so it can miss the
            // offset by a fraction: 6776 + 4800 * 1.0884 is about 12000.5.
            EXPECT_NEAR(double(fileStart) + double(clip.in) * step, double(source.offset), 1.0);
            // Away from the file's edges and the loop's seams, where the resampler rings.
            for (int64_t k = 64; k < clip.duration - 64; k += 997) {
                // Counted from the file's start, not from the clip's offset, to keep that
                // fraction. Half a sample off would change a 550 Hz sine of this level by up to
                // 0.018, more than the 5e-3 allowed.
                const double position = double(fileStart) + double(clip.in + k) * step;
                // Folds the position into one pass of the source: 100000 in a loop of 96000
                // becomes 4000. fmod keeps the sign of its first argument, so the period is added
                // and the result folded again to bring negative positions into range.
                const double inPeriod = std::fmod(std::fmod(position, double(source.period)) + double(source.period),
                                                  double(source.period));
                if (inPeriod < 64 || inPeriod > double(source.period) - 64)
                    continue;
                // The test signal is 440 Hz in the first channel and 550 Hz in the second, so
                // exchanged halves of a stereo track would fail.
                const double expected = 0.5 * std::sin(2.0 * M_PI * (440.0 + 110.0 * (source.mono ? 0 : channel)) *
                                                        inPeriod / kSourceRate);
                EXPECT_NEAR(file.samples[size_t(clip.in + k)], expected, 5e-3) << "at " << k;
                ++checked;
            }
        }
    }
    // Without this count the test would pass even if every comparison had been skipped.
    EXPECT_GT(checked, 100);
}

TEST_F(HostOmfExport, ASessionInTheTargetFormAlreadyExportsItsOwnFiles)
{
    InstallModule();
    fs::create_directories(Out());
    const std::string own = (Out() / "Dialog.aif").string();
    // Already mono, 16-bit AIFF at the target rate and in the output folder, so there is nothing
    // to convert or copy.
    ASSERT_TRUE(mediatest::WriteSoundFile(own, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, kTargetRate, 44100));
    int status = 0;
    std::string errors;
    const std::string out = hosttest::RunHost(
        Line("new " + (TempFolder() / "session" / "Mix.hvsx").string() + " 44100 stereo tracks=none") +
            Line("add-track mono") + Line("add-clip " + own + " track=1 at=0") +
            Line("export-omf " + Out().string() + " rate=44100 separate=1"),
        status, errors);
    ASSERT_EQ(status, 0) << errors << out;
    const Dump dump = ReadDump(Out() / "Mix.omf");
    ASSERT_EQ(dump.files.size(), 1u);
    EXPECT_EQ(dump.files.begin()->second.second, own);
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(Out()))
        present.insert(entry.path().filename().string());
    // A converted or copied twin of the file would show up here.
    EXPECT_EQ(present, (std::set<std::string>{"Dialog.aif", "Mix.omf"}));
}

TEST_F(HostOmfExport, WithoutAWriterOfOmfFilesNothingIsMade)
{
    const std::string take = (Sources() / "take.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(take, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kSourceRate, 4800));
    int status = 0;
    std::string errors;
    hosttest::RunHost(Line("new " + (TempFolder() / "session" / "Mix.hvsx").string() + " 48000 stereo") +
                          Line("add-clip " + take + " track=1 at=0") + Line("export-omf " + Out().string()),
                      status, errors);
    // The status is the raw wait status. Asking for a normal exit first keeps a crash from passing
    // as the expected refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(errors.find("no session plug-in writes \"omf\" files"), std::string::npos) << errors;
    // The refusal has to come before the output folder is created.
    EXPECT_FALSE(fs::exists(Out()));

    // The verb is listed in the help even with no module installed.
    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find(" export-omf FOLDER [format=aiff|wav] [handle=N] [rate=N] [separate=0|1] [whole-files=0|1]\n"),
              std::string::npos);
}

} // namespace
