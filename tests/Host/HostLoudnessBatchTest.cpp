// --batch "match-loudness" and "analyze-loudness": the files of a list brought to a loudness and
// saved, or only measured, one record per file; shards with a target file match what one run
// matches.

#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BatchRecords.h"
#include "FfmpegMeter.h"
#include "HostProgram.h"
#include "LoudnessReference.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

using Record = hvtest::BatchRecord;
using hvtest::ExitCode;
using hvtest::Quote;

std::vector<Record> Records(const std::string& printed) { return hvtest::BatchRecords(printed); }

// The tests keep their inputs under Work()/in and write lists beside that folder, so a count of
// the inputs is not disturbed by the list. Noise and File create the folders; WriteList does not,
// so a test has to make at least one sound before it writes a list.
class HostLoudnessBatch : public hvtest::IsolatedFolders {
protected:
    fs::path Work() const { return TempFolder() / "loud"; }

    /// Pink-ish noise of a tone mix at `amplitude`, three seconds of 48 kHz stereo float.
    std::string Noise(const std::string& name, double amplitude, unsigned seed)
    {
        fs::create_directories(Work() / "in");
        const std::string path = (Work() / "in" / name).string();
        // Multiplying by an odd number modulo 2^32 maps different seeds to different states, so
        // files with different seeds get different noise, while one seed gives the same file on
        // each run.
        uint32_t state = seed * 2654435761u + 1;
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void. A failed write
        // is reported and the path is still returned, so the test goes on to the host run.
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 3 * 48000,
                                              [&](int64_t i, int) {
                                                  // The state steps once per call, whatever the
                                                  // channel, and wraps modulo 2^32. The two samples of
                                                  // a frame so draw different noise, while the tone
                                                  // depends on the frame alone and is the same in
                                                  // both.
                                                  state = state * 1664525u + 1013904223u;
                                                  // The top 24 bits, divided by 2^24, give a value
                                                  // from 0 up to but not including 1; less 0.5 it lies
                                                  // in [-0.5, 0.5). A state of 0x80000000 gives
                                                  // 8388608 / 16777216 - 0.5 = 0.
                                                  const double noise = double(state >> 8) / double(1u << 24) - 0.5;
                                                  // The noise part stays within 0.25 and the tone
                                                  // within 0.5, so the peak is at most 0.75 of
                                                  // `amplitude`: 0.45 for a file made at 0.6. No file
                                                  // made with an amplitude up to 1 clips before the
                                                  // host touches it.
                                                  return float(amplitude * (0.5 * noise +
                                                                            0.5 * std::sin(2 * M_PI * 330 * double(i) / 48000)));
                                              }));
        return path;
    }

    // One path per line, in the order given, so entry k is line k + 1 of the list. The stream is
    // closed when the function returns, which puts the whole list on disk before a host run reads
    // it.
    fs::path WriteList(const std::string& name, const std::vector<std::string>& lines)
    {
        const fs::path list = Work() / name;
        std::ofstream out(list);
        for (const std::string& line : lines)
            out << line << "\n";
        return list;
    }

    /// A 48 kHz stereo float file of `frames` frames made by `sample`.
    std::string File(const std::string& name, int64_t frames, const std::function<float(int64_t, int)>& sample)
    {
        fs::create_directories(Work() / "in");
        const std::string path = (Work() / "in" / name).string();
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, frames, sample));
        return path;
    }

    // Reads the file back and measures it in the test process, at the file's own rate. Tests
    // compare this with what the host prints, so a wrong number in a record does not confirm
    // itself.
    static loudnesstest::Reference Measured(const std::string& path)
    {
        const mediatest::SoundFile file = mediatest::ReadSoundFile(path);
        return loudnesstest::Measure(file.Planes(), file.rate);
    }
};

TEST_F(HostLoudnessBatch, FilesAreMatchedToEbuR128AndSaved)
{
    const fs::path out = Work() / "out";
    fs::create_directories(out);
    // The three amplitudes lie on both sides of the target: 0.02 has to be raised and 0.6 lowered
    // to come to -23, which the signs of change= show at the end.
    const std::vector<std::string> inputs = {Noise("quiet.wav", 0.02, 1), Noise("loud.wav", 0.6, 2),
                                             Noise("middle.wav", 0.1, 3)};
    const fs::path list = WriteList("files.txt", inputs);
    int status = 0;
    std::string errors;
    // The whole batch line stands in single quotes so that the shell hands it to the host as one
    // argument. The paths inside it are therefore not quoted again; an apostrophe or a space in
    // one would break the line.
    const std::string printed = hosttest::RunHost("--prefs " + Quote(Work() / "prefs") + " --batch 'match-loudness list=" +
                                                      list.string() + " type=ebu target=-23 out=" + out.string() + "'",
                                                  status, errors);
    ASSERT_EQ(ExitCode(status), 0) << printed << errors;
    const std::vector<Record> records = Records(printed);
    // Stops the test on a wrong count, because the loop indexes both records and inputs by k.
    ASSERT_EQ(records.size(), 3u) << printed;
    for (size_t k = 0; k < 3; ++k) {
        const Record& r = records[k];
        EXPECT_EQ(r.status, "done") << r.message;
        // Records come in the order of the list, so record k belongs to input k.
        EXPECT_EQ(r.input, inputs[k]);
        EXPECT_EQ(fs::path(r.output).parent_path(), out);
        const loudnesstest::Reference before = Measured(r.input), after = Measured(r.output);
        EXPECT_NEAR(after.integrated, -23.0, 0.5) << r.output;
        // The line names no ceiling, so this checks the one used by default, -1 dBTP, with 0.05 dB
        // left for the difference between two meters.
        EXPECT_LE(after.truePeakDb, -1.0 + 0.05) << r.output;
        // at() throws on a missing key, so the keys are checked first and a missing one ends the
        // test with the record's message.
        ASSERT_TRUE(r.values.count("before") && r.values.count("after") && r.values.count("change")) << r.message;
        // The host's own readings are held to 0.1 of the reference, closer than the 0.5 allowed
        // for reaching the target: a file may land slightly off, but the record has to say where.
        EXPECT_NEAR(std::stod(r.values.at("before")), before.integrated, 0.1) << r.message;
        EXPECT_NEAR(std::stod(r.values.at("after")), after.integrated, 0.1) << r.message;
        EXPECT_TRUE(r.values.count("limiter") && r.values.count("clipped")) << r.message;
    }
    // The quiet file is boosted, the loud one cut.
    EXPECT_GT(std::stod(records[0].values.at("change")), 0.0);
    EXPECT_LT(std::stod(records[1].values.at("change")), 0.0);
}

TEST_F(HostLoudnessBatch, AnalysingTellsTheSixReadingsAndWritesNothing)
{
    // missing.wav is listed but never made, so the run has one file to measure and one that fails.
    const std::vector<std::string> inputs = {Noise("a.wav", 0.1, 4), (Work() / "in" / "missing.wav").string()};
    const fs::path list = WriteList("files.txt", inputs);
    // Counted after the input is made and before the host runs. The same count afterwards shows
    // that the analysis left no new file beside its input.
    const auto before = std::distance(fs::directory_iterator(Work() / "in"), fs::directory_iterator());
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") + " --batch 'analyze-loudness list=" + list.string() + "'", status, errors);
    // One failed file makes the whole run exit with 1, although the other file was measured and
    // has its record.
    EXPECT_EQ(ExitCode(status), 1) << errors;
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), 2u) << printed;
    EXPECT_EQ(records[0].status, "done") << records[0].message;
    for (const char* key : {"itu", "rms", "average", "perceived", "peak", "true-peak"})
        EXPECT_TRUE(records[0].values.count(key)) << key << ": " << records[0].message;
    EXPECT_NEAR(std::stod(records[0].values.at("itu")), Measured(inputs[0]).integrated, 0.1);
    EXPECT_EQ(records[1].status, "failed");
    EXPECT_EQ(std::distance(fs::directory_iterator(Work() / "in"), fs::directory_iterator()), before);
}

TEST_F(HostLoudnessBatch, AListLongerThanTheWindowGetsEachFilesOwnReading)
{
    // More files than the host measures at once, three loudnesses in turn and one missing file
    // among them: every line gets one record, with its own file's reading.
    const std::vector<std::string> levels = {Noise("low.wav", 0.03, 5), Noise("mid.wav", 0.12, 6),
                                             Noise("high.wav", 0.5, 7)};
    // Each level is measured once here; the copies made below hold the same bytes, so copy k is
    // expected to read expected[k % 3].
    std::vector<double> expected;
    for (const std::string& level : levels)
        expected.push_back(Measured(level).integrated);
    // hardware_concurrency() may return 0 when the number is unknown, hence the max with 1. With 8
    // threads this gives 21 files, with the missing one at index 10; with 1 thread it gives 7 and
    // index 3.
    const size_t count = 2 * std::max(1u, std::thread::hardware_concurrency()) + 5;
    const size_t missing = count / 2;
    std::vector<std::string> inputs;
    for (size_t k = 0; k < count; ++k) {
        // Neighbouring files differ by about 12 dB (0.03, 0.12, 0.5), so a reading given to the
        // wrong neighbour falls far outside the 0.1 allowed. The missing file's path is listed
        // without a copy being made, and it keeps its place in the count.
        const fs::path path = Work() / "in" / ("copy" + std::to_string(k) + ".wav");
        if (k != missing)
            fs::copy_file(levels[k % 3], path);
        inputs.push_back(path.string());
    }
    const fs::path list = WriteList("files.txt", inputs);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") + " --batch 'analyze-loudness list=" + list.string() + "'", status, errors);
    EXPECT_EQ(ExitCode(status), 1) << errors;
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), count) << printed;
    for (size_t k = 0; k < count; ++k) {
        const Record& r = records[k];
        // Record lines count from 1 and k from 0. The missing file sits in the middle, so the
        // files after it show that a failure does not shift the later records.
        EXPECT_EQ(r.line, k + 1);
        EXPECT_EQ(r.input, inputs[k]);
        if (k == missing) {
            EXPECT_EQ(r.status, "failed") << r.message;
            // A failed file has no reading to compare, so the rest of the checks are left out for
            // it.
            continue;
        }
        ASSERT_EQ(r.status, "done") << r.input << ": " << r.message;
        ASSERT_TRUE(r.values.count("itu")) << r.message;
        EXPECT_NEAR(std::stod(r.values.at("itu")), expected[k % 3], 0.1) << r.input;
    }
    // The total in the summary counts all listed files, the failed one too: 21 files give "1 of 21
    // files failed".
    EXPECT_NE(errors.find("1 of " + std::to_string(count) + " files failed"), std::string::npos) << errors;
}

TEST_F(HostLoudnessBatch, LinesWrongAsWrittenAreRefused)
{
    const fs::path list = WriteList("files.txt", {Noise("a.wav", 0.1, 5)});
    const std::string listed = "list=" + list.string();
    // Starts with a space so that it can be put straight after the other words of a line. Rows
    // that leave it out test the missing destination or a command that takes none.
    const std::string out = " out=" + Work().string();
    // Each row is a batch line, its exit code and a piece of the error text. Code 2 stands for a
    // line wrong in its words: a missing, doubled, unknown or malformed one. Code 1 stands for
    // well-formed settings whose value the chosen type does not take. Shards count from 0, so 3/3
    // is one past the last, 2/3.
    const struct {
        std::string line;
        int exit;
        const char* says;
    } rows[] = {
        {"match-loudness " + listed + " type=ebu" + out, 2, "target=V or target-file=PATH"},
        {"match-loudness " + listed + " type=ebu target=-23 target-file=" + list.string() + out, 2, "one of them"},
        {"match-loudness " + listed + " type=ebu target=-23", 2, "out=DIR or same-folder=1"},
        {"match-loudness " + listed + " type=loudest target=-23" + out, 2, "unknown type"},
        {"match-loudness " + listed + " type=ebu target=-23 shard=3/3" + out, 2, "shard=I/N"},
        {"analyze-loudness " + listed + " out=" + Work().string(), 2, "unknown word"},
        {"match-loudness " + listed + " type=itu target=20" + out, 1, "outside the type's range"},
        {"match-loudness " + listed + " type=itu target=-23 lookahead=1" + out, 1, "outside the type's range"},
    };
    for (const auto& r : rows) {
        int status = 0;
        std::string errors;
        const std::string printed =
            hosttest::RunHost("--prefs " + Quote(Work() / "prefs") + " --batch '" + r.line + "'", status, errors);
        EXPECT_EQ(ExitCode(status), r.exit) << r.line << "\n" << errors;
        EXPECT_NE(errors.find(r.says), std::string::npos) << r.line << "\n" << errors;
        // No record at all means the line was refused before it reported on any file, even though
        // the listed file exists and could be read.
        EXPECT_TRUE(Records(printed).empty()) << r.line << "\n" << printed;
    }
}

// Nine files matched to a target file, once whole and once as three shards at once: each shard
// measures the target itself, so all three match its reading and the merged records are the
// whole run's.
TEST_F(HostLoudnessBatch, ShardsWithATargetFileMatchWhatOneRunMatches)
{
    std::vector<std::string> inputs;
    for (int i = 0; i < 9; ++i)
        inputs.push_back(Noise("f" + std::to_string(i) + ".wav", 0.02 * (i + 1), 10 + i));
    // The target is not in the list, so it gets no record and the counts below stay at nine.
    const std::string target = Noise("target.wav", 0.05, 99);
    const fs::path list = WriteList("files.txt", inputs);
    const fs::path whole = Work() / "whole", shared = Work() / "shared";
    fs::create_directories(whole);
    fs::create_directories(shared);
    // Each run gets a temp folder and a preferences folder of its own, named after it, because the
    // three shards run at the same time and must not meet in either. The variable is set in front
    // of the program, so this string holds the whole command and not just its arguments.
    const auto command = [&](const std::string& name, const fs::path& folder, const std::string& shard) {
        return "HV_TEMP_DIR=" + Quote(Work() / ("temp-" + name)) + " '" + HVHOST_PATH + "' --prefs " +
               Quote(Work() / ("prefs-" + name)) + " --batch 'match-loudness list=" + list.string() +
               " type=itu target-file=" + target + " out=" + folder.string() + shard + "'";
    };
    int status = 0;
    const std::vector<Record> one = Records(hosttest::RunHost(command("whole", whole, ""), status, false));
    EXPECT_EQ(ExitCode(status), 0);
    // Builds one shell line of three background jobs. Each sends its records to its own file, so
    // output of shards running together cannot mix.
    std::string shards;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        shards += "(" + command("shard" + n, shared, " shard=" + n + "/3") + " > " + Quote(Work() / ("records" + n)) +
                  " 2>/dev/null) & ";
    }
    // The closing wait keeps the shell from returning until the three jobs have ended, so the
    // record files are complete when they are read. A plain wait returns 0 whatever the jobs
    // returned, so the outcome of the shards is judged from their records.
    hosttest::RunHost(shards + "wait", status, false);
    std::string merged;
    for (int i = 0; i < 3; ++i) {
        std::ostringstream text;
        // The stream is a temporary that lives until the end of this statement, long enough for
        // rdbuf() to be copied. A shard that printed nothing adds nothing, and the count of nine
        // below then fails.
        text << std::ifstream(Work() / ("records" + std::to_string(i))).rdbuf();
        merged += text.str();
    }
    const std::vector<Record> parts = Records(merged);
    ASSERT_EQ(one.size(), 9u);
    ASSERT_EQ(parts.size(), 9u) << merged;
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(one[k].status, "done") << one[k].message;
        EXPECT_EQ(parts[k].status, "done") << parts[k].message;
        // The messages are compared as text, so all figures in them have to agree to the last
        // printed digit. The outputs lie in different folders, so just their file names are
        // compared.
        EXPECT_EQ(one[k].message, parts[k].message) << k;
        EXPECT_EQ(fs::path(one[k].output).filename(), fs::path(parts[k].output).filename());
        // Sample for sample, without a tolerance: a shard that read the target even slightly
        // differently would apply another gain and show here.
        EXPECT_EQ(mediatest::ReadSoundFile(one[k].output).samples, mediatest::ReadSoundFile(parts[k].output).samples) << k;
    }
}

// The records say which files reached the target: a file the ceiling holds back is "missed", with
// the loudness it reached and why, and fails the line at its end; one too short or too silent to
// measure is "skipped" and saved unchanged, failing nothing.
TEST_F(HostLoudnessBatch, MissedAndSkippedFilesAreRecordedWithWhy)
{
    const fs::path out = Work() / "out";
    fs::create_directories(out);
    // Reaches the target with room to spare: a stereo tone of 0.05 reads about -26, needs about 16
    // dB to come to -10, and its peak then lies near -10 dB, far under the ceiling of -1.
    const std::string tone = File("tone.wav", 2 * 48000, [](int64_t i, int) {
        return float(0.05 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    });
    // Cannot reach it by gain: 20 of every 9600 frames carry sound, so the loudness is low, while
    // the peak of 0.8 is already -1.9 dB and leaves less than 1 dB up to the ceiling.
    const std::string clicks = File("clicks.wav", 2 * 48000, [](int64_t i, int) {
        return i % 9600 < 20 ? float(i % 2 ? -0.8 : 0.8) : 0.0f;
    });
    // 9600 frames are 0.2 s, shorter than the 0.4 s block that BS.1770 loudness is measured in.
    const std::string brief = File("brief.wav", 9600, [](int64_t i, int) {
        return float(0.5 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    });
    // A full second, long enough for a block, so the reason it is skipped for is silence and not
    // length.
    const std::string silent = File("silent.wav", 48000, [](int64_t, int) { return 0.0f; });
    const fs::path list = WriteList("files.txt", {tone, clicks, brief, silent});
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") + " --batch 'match-loudness list=" + list.string() +
            " type=itu target=-10 tolerance=0.5 ceiling=-1 out=" + out.string() + "'",
        status, errors);
    // The missed file alone causes this exit code: no file failed, and the last run of this test
    // shows that skipped ones do not count.
    EXPECT_EQ(ExitCode(status), 1) << errors;
    EXPECT_NE(errors.find("1 missed the target"), std::string::npos) << errors;
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), 4u) << printed;
    EXPECT_EQ(records[0].status, "done") << records[0].message;
    EXPECT_NEAR(std::stod(records[0].values.at("after")), -10.0, 0.5);
    EXPECT_EQ(records[1].status, "missed") << records[1].message;
    // -10.5 is the target less the tolerance of 0.5, so the reading has to lie outside the range
    // that counts as done.
    EXPECT_LT(std::stod(records[1].values.at("after")), -10.5) << records[1].message;
    EXPECT_NE(records[1].message.find("; limited by the ceiling"), std::string::npos) << records[1].message;
    EXPECT_EQ(records[2].status, "skipped") << records[2].message;
    EXPECT_NE(records[2].message.find("; too short to measure"), std::string::npos) << records[2].message;
    EXPECT_EQ(records[3].status, "skipped") << records[3].message;
    EXPECT_NE(records[3].message.find("; silent"), std::string::npos) << records[3].message;
    // Skipped files are saved as they were.
    for (size_t k : {size_t(2), size_t(3)})
        EXPECT_EQ(mediatest::ReadSoundFile(records[k].output).samples, mediatest::ReadSoundFile(records[k].input).samples)
            << records[k].input;

    // Skipped files alone fail nothing.
    const fs::path quiet = WriteList("skipped.txt", {brief, silent});
    // The output folder already holds both files from the first run; what matters here is the exit
    // code, which has to be 0 without a missed file in the list.
    hosttest::RunHost("--prefs " + Quote(Work() / "prefs") + " --batch 'match-loudness list=" + quiet.string() +
                          " type=itu target=-10 out=" + out.string() + "'",
                      status, errors);
    EXPECT_EQ(ExitCode(status), 0) << errors;
}

// after= is the reading of the file written, after its sample type: a gain that clips the 16-bit
// file reads lower than the target there, and the file missed it.
TEST_F(HostLoudnessBatch, AfterIsTheReadingOfTheFileWritten)
{
    const fs::path out = Work() / "out";
    fs::create_directories(out);
    const std::string input = Noise("hot.wav", 0.25, 21);
    const fs::path list = WriteList("files.txt", {input});
    int status = 0;
    std::string errors;
    // By plain RMS the input lies near -20.4 dB, so a target of -3 needs about 17 dB, a factor of
    // 7.4. The input's peak of up to 0.1875 then comes to about 1.4, above full scale. With
    // limiter=0 nothing holds it back, and the 16-bit file cuts it off at 1.
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") + " --batch 'match-loudness list=" + list.string() +
            " type=rms target=-3 limiter=0 out=" + out.string() + " bits=16 dither=0'",
        status, errors);
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), 1u) << printed << errors;
    const Record& r = records[0];
    EXPECT_EQ(r.status, "missed") << r.message;
    EXPECT_NE(r.message.find("; clipped in the written file"), std::string::npos) << r.message;
    // Checked before the next run, which puts its own exit code into the same variable.
    EXPECT_EQ(ExitCode(status), 1);
    // What the file holds, read by the batch's own meter in a run of its own.
    const fs::path again = WriteList("written.txt", {r.output});
    const std::vector<Record> read = Records(hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") + " --batch 'analyze-loudness list=" + again.string() + "'", status));
    ASSERT_EQ(read.size(), 1u);
    // Compared as text: after= must be what the meter prints for the saved file. A reading taken
    // from the samples before they were cut to 16 bits would be higher.
    EXPECT_EQ(r.values.at("after"), read[0].values.at("rms")) << r.message;
    EXPECT_LT(std::stod(r.values.at("after")), -3.1) << r.message;
    // The input is a float file, so this shows that bits=16 set the sample type of the output and
    // that the clipping above is that of the 16-bit file.
    EXPECT_EQ(mediatest::ReadSoundFile(r.output).format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
}

// A target file listed among the files: its reading, taken before anything is corrected, is what
// every file is matched to; it is saved as it was, never corrected against itself.
TEST_F(HostLoudnessBatch, ATargetFileAmongTheFilesIsTheTargetOfEveryFile)
{
    const fs::path out = Work() / "out";
    fs::create_directories(out);
    std::vector<std::string> inputs;
    for (int i = 0; i < 12; ++i)
        inputs.push_back(Noise("n" + std::to_string(i) + ".wav", 0.01 * (i % 5 + 1), 40 + i));
    const std::string target = Noise("target.wav", 0.03, 77);
    inputs.insert(inputs.begin() + 5, target);
    const fs::path list = WriteList("files.txt", inputs);
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") + " --batch 'match-loudness list=" + list.string() +
            " type=itu tolerance=0.2 target-file=" + target + " out=" + out.string() + "'",
        status, errors);
    EXPECT_EQ(ExitCode(status), 0) << errors;
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), inputs.size()) << printed;
    // The input is read after the run, which is sound because the outputs go to another folder and
    // the listed files are not written to.
    const double reading = Measured(target).integrated;
    for (const Record& r : records) {
        ASSERT_EQ(r.status, "done") << r.input << ": " << r.message;
        // 0.25 is the tolerance of 0.2 given on the line plus 0.05 for the difference between the
        // host's meter and the reference.
        EXPECT_NEAR(Measured(r.output).integrated, reading, 0.25) << r.input << ": " << r.message;
        if (r.input == target) {
            // Exact text and equal samples, not nearness: a gain of even a hundredth of a dB would
            // change the printed figure.
            EXPECT_EQ(r.values.at("change"), "0.00") << r.message;
            EXPECT_EQ(r.values.at("limiter"), "0") << r.message;
            EXPECT_EQ(mediatest::ReadSoundFile(r.output).samples, mediatest::ReadSoundFile(target).samples);
        }
    }
}

TEST_F(HostLoudnessBatch, TheHelpListsTheWordsOfTheRecords)
{
    int status = 0;
    const std::string help = hosttest::RunHost("--help", status);
    // These are the words a reader meets in records and on batch lines; rewording one of them in
    // the host means changing the help and this list together.
    for (const char* word : {"missed", "skipped", "limited by", "too short to measure", "from 1", "overwrite=1"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

// The promise checked as a user would, with another meter: varied files (tones, noise, full-band
// noise, clicks, drums, a file too short and a silent one) brought to -23, -16 and -8 LUFS under a
// -1 dBTP ceiling. By ffmpeg's meter every "done" file is within the tolerance of the target and at
// or under the ceiling; every other file is "missed" or "skipped" with why; the line fails exactly
// when a file missed.
TEST_F(HostLoudnessBatch, DoneFilesReachTheTargetAndStayUnderTheCeilingByAnotherMeter)
{
    if (!hvtest::HasFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    std::vector<std::string> inputs;
    // The amplitude doubles each time, from 0.01 to 0.32, so the files lie about 6 dB apart and
    // the targets ask for both boosts and cuts.
    for (int i = 0; i < 6; ++i)
        inputs.push_back(Noise("noise" + std::to_string(i) + ".wav", 0.01 * (1 << i), 100 + unsigned(i)));
    // One state runs on through all the files made with uniform(), so adding, removing or
    // reordering one changes the samples of those after it.
    uint32_t state = 5;
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        // Gives values from -1 up to but not including 1, so `level` is the peak of the noise.
        return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    for (int i = 0; i < 3; ++i) {
        const double level = 0.2 * (i + 1);
        // Full-band noise: its peaks lie between the samples more than anything's.
        inputs.push_back(File("white" + std::to_string(i) + ".wav", 2 * 48000, [&, level](int64_t, int) {
            return float(level * uniform());
        }));
        // Clicks and drum-like hits: peaks far above the loudness.
        inputs.push_back(File("clicks" + std::to_string(i) + ".wav", 2 * 48000, [&, level](int64_t n, int) {
            // Bursts of 30 frames, four in each second, with silence between.
            return n % 12000 < 30 ? float(level * uniform()) : 0.0f;
        }));
        inputs.push_back(File("drums" + std::to_string(i) + ".wav", 2 * 48000, [&, level, i](int64_t n, int) {
            // The time restarts every 24000 frames, so there is a hit each half second. The decay
            // leaves about 5% after 0.1 s (e^-3), and the small noise keeps the gaps from being
            // silent.
            const double t = double(n % 24000) / 48000.0;
            return float(level * std::exp(-t * 30.0) * std::sin(2 * M_PI * (60.0 + 40.0 * i) * t) + 0.01 * uniform());
        }));
        inputs.push_back(File("tone" + std::to_string(i) + ".wav", 2 * 48000, [level, i](int64_t n, int c) {
            return float(level * std::sin(2 * M_PI * (220.0 * (i + 1) + 3.0 * c) * double(n) / 48000));
        }));
    }
    // 12000 frames are 0.25 s, again under one 0.4 s block.
    inputs.push_back(File("brief.wav", 12000, [](int64_t n, int) { return float(0.3 * std::sin(double(n) / 10.0)); }));
    inputs.push_back(File("silent.wav", 48000, [](int64_t, int) { return 0.0f; }));
    const fs::path list = WriteList("files.txt", inputs);

    for (const int target : {-23, -16, -8}) {
        SCOPED_TRACE(target);
        // A folder for each target, out23, out16 and out8, so that no run meets the files of the
        // one before.
        const fs::path out = Work() / ("out" + std::to_string(-target));
        fs::create_directories(out);
        int status = 0;
        std::string errors;
        const std::string printed = hosttest::RunHost(
            "--prefs " + Quote(Work() / "prefs") + " --quiet --batch 'match-loudness list=" + list.string() +
                " type=itu target=" + std::to_string(target) + " tolerance=0.5 ceiling=-1 out=" + out.string() + "'",
            status, errors);
        const std::vector<Record> records = Records(printed);
        ASSERT_EQ(records.size(), inputs.size()) << printed << errors;
        bool missed = false;
        for (const Record& r : records) {
            if (r.status == "done") {
                const hvtest::FfmpegReading read = hvtest::FfmpegEbur128(r.output);
                ASSERT_TRUE(read.read) << r.output;
                // The tolerance of 0.5 plus 0.05 for two meters that do not agree exactly. The
                // ceiling below gets 0.001 dB, just enough for rounding: a peak is a limit, not an
                // aim.
                EXPECT_LE(std::fabs(read.integrated - target), 0.5 + 0.05) << r.input << ": " << r.message;
                EXPECT_LE(read.truePeakDb, -1.0 + 1e-3) << r.input << ": " << r.message;
                continue;
            }
            EXPECT_TRUE(r.status == "missed" || r.status == "skipped") << r.input << ": " << r.status << " " << r.message;
            EXPECT_NE(r.message.find("; "), std::string::npos) << "why: " << r.input << ": " << r.message;
            missed = missed || r.status == "missed";
            // Missing the loudness does not excuse a file from the ceiling. Skipped files are left
            // out of this check because they are saved unchanged, whatever their peak.
            if (r.status == "missed")
                EXPECT_LE(hvtest::FfmpegEbur128(r.output).truePeakDb, -1.0 + 1e-3) << r.input << ": " << r.message;
        }
        // Checked in both directions: a missed file has to fail the run, and a run with just done
        // and skipped files has to exit with 0.
        EXPECT_EQ(ExitCode(status), missed ? 1 : 0) << errors;
    }
}

} // namespace
