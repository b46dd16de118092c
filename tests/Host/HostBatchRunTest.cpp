// --batch "run": a favorite over a list of files from the shell, each file saved and told as one
// record; shards of one list run as processes at once into one folder; the files open at once
// stay within the window whatever the list's length.

#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BatchRecords.h"
#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

namespace fs = std::filesystem;

using Record = hvtest::BatchRecord;
using hvtest::ExitCode;
using hvtest::Quote;

std::vector<Record> Records(const std::string& printed) { return hvtest::BatchRecords(printed); }

// Gives each test its inputs, its list and its favorites under one folder. Tone creates the
// folders it writes into but WriteList does not, so a test has to create Work() or call Tone
// before it writes a list.
class HostBatchRun : public hvtest::IsolatedFolders {
protected:
    // Only names the folder; nothing is created here.
    fs::path Work() const { return TempFolder() / "batch"; }

    /// A 24-bit stereo file whose tone `pitch` tells it apart.
    std::string Tone(const fs::path& path, double pitch, int64_t frames = 4800)
    {
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(mediatest::WriteSoundFile(path.string(), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, frames,
                                              [pitch](int64_t i, int c) {
                                                  // The channel number is added as a phase in radians,
                                                  // so left and right differ and swapped channels
                                                  // would be noticed. The peak of 0.2 becomes about
                                                  // 0.4 after 6 dB, far from clipping, so the
                                                  // amplified samples can be compared exactly.
                                                  return float(0.2 * std::sin(2 * M_PI * pitch * double(i) / 48000.0 +
                                                                              c));
                                              }));
        return path.string();
    }

    // Writes one path to a line, so the entry at index k is line k + 1 of the list, the number its
    // record carries. The stream closes on return, before a host is started on the file.
    fs::path WriteList(const std::string& name, const std::vector<std::string>& lines)
    {
        const fs::path list = Work() / name;
        std::ofstream out(list);
        for (const std::string& line : lines)
            out << line << "\n";
        return list;
    }

    /// The favorites file of a run that added Gain6, for shards to read.
    fs::path Gain6Favorites()
    {
        // The favorite is added under a prefs folder of its own. Later runs have other prefs
        // folders and reach it only through favorites=, so processes running at once share a file
        // they read and not a folder they set up.
        const fs::path prefs = Work() / "prefs-favorites";
        int status = 0;
        std::string errors;
        hosttest::RunHost("--prefs " + Quote(prefs) + " --favorite 'add Gain6 SimpleAmplify GainAmmount=6'", status,
                          errors);
        EXPECT_EQ(ExitCode(status), 0) << errors;
        return prefs / "Favorites.xml";
    }
};

TEST_F(HostBatchRun, EachFileIsSavedAmplifiedAsSoxAmplifiesIt)
{
    const fs::path out = Work() / "out";
    fs::create_directories(out);
    std::vector<std::string> inputs;
    for (int i = 0; i < 3; ++i)
        inputs.push_back(Tone(Work() / "in" / ("take" + std::to_string(i) + ".wav"), 220.0 * (i + 1)));
    const fs::path list = WriteList("files.txt", inputs);
    int status = 0;
    std::string errors;
    // One command line adds the favorite and then runs it, so the batch has to see what the option
    // before it stored. With dither=0 no noise is added on the way to 16 bits, which the
    // comparison below depends on.
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") + " --favorite 'add Gain6 SimpleAmplify GainAmmount=6' --batch 'run Gain6 list=" +
            list.string() + " out=" + out.string() + " bits=16 dither=0'",
        status, errors);
    ASSERT_EQ(ExitCode(status), 0) << printed << errors;
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), 3u) << printed;
    // With sox installed, its output is the reference; otherwise the gain is worked out here, so
    // the test runs on machines without it.
    const bool haveSox = std::system("sox --version >/dev/null 2>&1") == 0;
    for (size_t k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        EXPECT_EQ(r.line, k + 1) << "k is the file's line, from 1";
        EXPECT_EQ(r.status, "done") << r.message;
        EXPECT_EQ(r.input, inputs[k]);
        EXPECT_EQ(r.output, (out / ("take" + std::to_string(k) + ".wav")).string());
        const mediatest::SoundFile ours = mediatest::ReadSoundFile(r.output);
        ASSERT_EQ(ours.frames, 4800);
        EXPECT_EQ(ours.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        std::vector<float> expected;
        if (haveSox) {
            const fs::path reference = Work() / ("sox" + std::to_string(k) + ".wav");
            // The -D switch turns off dither in sox too; random noise in the reference would go
            // beyond the one step allowed below.
            ASSERT_EQ(std::system(("sox -D -V1 " + Quote(inputs[k]) + " -b 16 " + Quote(reference) + " gain 6").c_str()),
                      0);
            expected = mediatest::ReadSoundFile(reference.string()).samples;
        } else {
            // A gain of 6 dB is a factor of 10^(6/20), about 1.9953. A sample of 0.1 becomes
            // 0.19953, which is 6538.07 steps of 1/32768 and rounds to 6538.
            const mediatest::SoundFile source = mediatest::ReadSoundFile(inputs[k]);
            for (const float s : source.samples)
                expected.push_back(float(std::round(s * std::pow(10.0, 6.0 / 20.0) * 32768.0) / 32768.0));
        }
        // Checked fatally, because the loop below indexes both vectors by the length of the
        // expected one.
        ASSERT_EQ(ours.samples.size(), expected.size());
        float worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::fabs(ours.samples[i] - expected[i]));
        // Rounding may differ by one step of 16 bits, never more.
        EXPECT_LE(worst, 1.0f / 32768.0f + 1e-7f) << r.output;
    }
}

TEST_F(HostBatchRun, LinesWrongAsWrittenAreUsageErrors)
{
    fs::create_directories(Work());
    // The list and its one file are good, and the out folder exists, so each row below is refused
    // for the one thing it gets wrong.
    const fs::path list = WriteList("files.txt", {Tone(Work() / "a.wav", 440)});
    const std::string base = "--prefs " + Quote(Work() / "prefs") + " --favorite 'add Gain6 SimpleAmplify GainAmmount=6' ";
    const std::string listed = " list=" + list.string();
    const std::string out = " out=" + Work().string();
    // Exit 2 is for a line that is wrong as written, exit 1 for a well-formed line naming
    // something that cannot be used. In the last row Gain6 is in the prefs but the named favorites
    // file is missing: the refusal shows that favorites= takes the place of the prefs' own
    // favorites.
    const struct {
        std::string line;
        int exit;
        const char* says;
    } rows[] = {
        {"run Gain6" + listed + out + " shard=3/3", 2, "shard=I/N"},
        {"run Gain6" + listed + out + " shard=0/0", 2, "shard=I/N"},
        {"run Gain6" + out, 2, "list=FILE"},
        {"run Gain6" + listed, 2, "out=DIR or same-folder=1"},
        {"run" + listed + out, 2, "favorite"},
        {"run Gain6" + listed + out + " bits=12", 2, "bits"},
        {"walk Gain6" + listed + out, 2, "unknown verb"},
        // Refusals of what the line names exit 1, with nothing run.
        {"run Nothing" + listed + out, 1, "no favorite"},
        {"run Gain6 list=" + (Work() / "none.txt").string() + out, 1, "cannot be read"},
        {"run Gain6" + listed + " out=" + (Work() / "none").string(), 1, "does not exist"},
        {"run Gain6" + listed + out + " favorites=" + (Work() / "none.xml").string(), 1, "no favorite"},
    };
    for (const auto& r : rows) {
        int status = 0;
        std::string errors;
        const std::string printed = hosttest::RunHost(base + "--batch '" + r.line + "'", status, errors);
        EXPECT_EQ(ExitCode(status), r.exit) << r.line << "\n" << errors;
        EXPECT_NE(errors.find(r.says), std::string::npos) << r.line << "\n" << errors;
        // No record may be printed: a refused line stops before its first file, so a caller never
        // sees a half-told run.
        EXPECT_TRUE(Records(printed).empty()) << r.line << "\n" << printed;
    }
}

// A damaged or missing input fails alone, with the reason, and the others go on; a file already
// in the folder is never replaced: the output takes the next free name.
TEST_F(HostBatchRun, BadInputsFailAloneAndExistingFilesStay)
{
    const fs::path out = Work() / "out";
    fs::create_directories(out);
    {
        // These streams are temporaries, closed at the end of their statements, so the contents
        // are on disk before the host starts.
        std::ofstream(out / "good.wav") << "the user's file";
        std::ofstream(Work() / "damaged.wav") << "RIFF\x10\0\0\0WAVEjunk";
    }
    // The input has the same file name as the user's file in the out folder, which forces the
    // choice of another name.
    const std::string good = Tone(Work() / "in" / "good.wav", 440);
    // The good file stands between two that fail, so it shows both that a failure does not stop
    // the run and that a later one does not undo what was saved.
    const fs::path list = WriteList("files.txt", {(Work() / "damaged.wav").string(), good, Work().string()});
    int status = 0;
    std::string errors;
    const std::string printed = hosttest::RunHost("--prefs " + Quote(Work() / "prefs") +
                                                      " --favorite 'add Gain6 SimpleAmplify GainAmmount=6' --batch 'run Gain6 list=" +
                                                      list.string() + " out=" + out.string() + "'",
                                                  status, errors);
    // One failed file is enough for exit 1, even though another was saved; which files failed is
    // told by the records.
    EXPECT_EQ(ExitCode(status), 1) << errors;
    EXPECT_NE(errors.find("2 of 3 files failed"), std::string::npos) << errors;
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), 3u) << printed;
    EXPECT_EQ(records[0].status, "failed");
    EXPECT_FALSE(records[0].message.empty());
    EXPECT_EQ(records[1].status, "done") << records[1].message;
    EXPECT_EQ(records[1].output, (out / "good_2.wav").string());
    EXPECT_EQ(records[1].message, "saved as \"good_2.wav\": \"good.wav\" is taken and is kept");
    EXPECT_EQ(records[2].status, "failed") << "a folder is not a file";
    // The text is read back because the name alone would still be there if the file had been
    // overwritten.
    std::ifstream kept(out / "good.wav");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "the user's file");
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(out), fs::directory_iterator())), 2u)
        << "nothing but the user's file and the output";
}

// Nine listed files, two of them sharing a title and one missing, run once whole and once as three
// shards at once into one folder: the shards' records merged are the whole run's, and no name is
// taken twice.
TEST_F(HostBatchRun, ShardsRunAtOnceMergeIntoTheRecordsOfOneRun)
{
    const fs::path favorites = Gain6Favorites();
    std::vector<std::string> inputs;
    // Files 2 and 5 share the title "same" but lie in different folders, so their outputs compete
    // for one name. The pitch rises by 50 Hz a file, so an output made from the wrong input would
    // differ in its samples.
    for (int i = 0; i < 8; ++i) {
        const std::string folder = i == 5 ? "other" : "in";
        const std::string title = i == 5 || i == 2 ? "same" : "file" + std::to_string(i);
        inputs.push_back(Tone(Work() / folder / (title + ".wav"), 200.0 + 50.0 * i));
    }
    inputs.insert(inputs.begin() + 4, (Work() / "in" / "missing.wav").string());
    const fs::path list = WriteList("files.txt", inputs);
    const fs::path whole = Work() / "whole", shared = Work() / "shared";
    fs::create_directories(whole);
    fs::create_directories(shared);
    // Each process gets its own temp and prefs folders. The list, the favorites file and, for the
    // shards, the out folder are shared, so the out folder is the one place where they can
    // collide.
    const auto command = [&](const std::string& name, const fs::path& folder, const std::string& shard) {
        return "HV_TEMP_DIR=" + Quote(Work() / ("temp-" + name)) + " '" + HVHOST_PATH + "' --prefs " +
               Quote(Work() / ("prefs-" + name)) + " --batch 'run Gain6 list=" + list.string() +
               " favorites=" + favorites.string() + " out=" + folder.string() + " bits=16 dither=0" + shard + "'";
    };

    int status = 0;
    const std::vector<Record> one = Records(hosttest::RunHost(command("whole", whole, ""), status, false));
    EXPECT_EQ(ExitCode(status), 1);

    // Each shard runs in a background subshell that writes its records and its exit code to files
    // of its own. The code must be saved there, since a plain wait does not report the codes of
    // the jobs it waited for.
    std::string shards;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        shards += "(" + command("shard" + n, shared, " shard=" + n + "/3") + " > " + Quote(Work() / ("records" + n)) +
                  " 2>/dev/null; echo $? > " + Quote(Work() / ("status" + n)) + ") & ";
    }
    // Without the wait the shell could end while shards are still writing, and the reads below
    // would find partial records.
    hosttest::RunHost(shards + "wait", status, false);
    std::string merged;
    for (int i = 0; i < 3; ++i) {
        std::ifstream records(Work() / ("records" + std::to_string(i)));
        std::ostringstream text;
        text << records.rdbuf();
        merged += text.str();
        // Stays -1 if the status file is absent or empty, which matches neither expected code.
        int code = -1;
        std::ifstream(Work() / ("status" + std::to_string(i))) >> code;
        // Line 5 (the missing file) falls to shard 2.
        EXPECT_EQ(code, i == 2 ? 1 : 0) << "shard " << i;
    }
    // The text is joined shard by shard, so the lines of shard 0 (3, 6 and 9) come first. The
    // comparison by index below needs the parsed records in line order.
    const std::vector<Record> parts = Records(merged);

    ASSERT_EQ(one.size(), 9u);
    ASSERT_EQ(parts.size(), 9u) << merged;
    // One set holds the names the shards took, the other those of the whole run. They are compared
    // as sets because the two "same" inputs may swap names between the runs.
    std::set<std::string> names, wholeNames;
    for (size_t k = 0; k < 9; ++k) {
        const Record &a = one[k], &b = parts[k];
        EXPECT_EQ(a.line, k + 1);
        EXPECT_EQ(b.line, k + 1);
        EXPECT_EQ(a.status, b.status) << k;
        EXPECT_EQ(a.input, b.input) << k;
        // A record's note says why its file took "_2", the same in one run as in shards.
        for (const Record* r : {&a, &b})
            if (r->status == "done")
                EXPECT_EQ(r->message, fs::path(r->output).filename() == "same_2.wav"
                                          ? "saved as \"same_2.wav\": \"same.wav\" is taken and is kept"
                                          : "")
                    << k;
        // Where both runs gave a file the same name, its note must match as well; where the names
        // were swapped, the notes rightly differ.
        if (fs::path(a.output).filename() == fs::path(b.output).filename())
            EXPECT_EQ(a.message, b.message) << k;
        if (k == 4) {
            EXPECT_EQ(a.status, "failed");
            EXPECT_TRUE(a.output.empty() && b.output.empty());
            EXPECT_FALSE(a.message.empty());
            continue;
        }
        EXPECT_EQ(a.status, "done") << a.message;
        EXPECT_EQ(fs::path(a.output).parent_path(), whole);
        EXPECT_EQ(fs::path(b.output).parent_path(), shared);
        // The second value of insert is false when the name is already in the set, meaning two
        // shards wrote to one file.
        EXPECT_TRUE(names.insert(fs::path(b.output).filename().string()).second) << "taken twice: " << b.output;
        wholeNames.insert(fs::path(a.output).filename().string());
        // Names differ only among equal titles, chosen by whichever shard came first.
        const bool sameTitle = fs::path(a.input).stem() == "same";
        if (!sameTitle)
            EXPECT_EQ(fs::path(a.output).filename(), fs::path(b.output).filename());
        // The samples must be equal to the last bit, whichever name the file got. This holds
        // because dither is off; random noise would differ from run to run.
        const mediatest::SoundFile x = mediatest::ReadSoundFile(a.output), y = mediatest::ReadSoundFile(b.output);
        EXPECT_EQ(x.frames, 4800);
        EXPECT_EQ(x.samples, y.samples) << k;
    }
    EXPECT_EQ(names, wholeNames);
    EXPECT_TRUE(names.count("same.wav") && names.count("same_2.wav"));
    // Nothing but the written files: no claim is left behind.
    size_t written = 0;
    // Counts the .wav files first and then all entries. Both must be 8, the nine listed less the
    // missing one, so a leftover of another kind would raise only the second count.
    for (const auto& entry : fs::directory_iterator(shared))
        written += entry.is_regular_file() && entry.path().extension() == ".wav";
    EXPECT_EQ(written, 8u);
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(shared), fs::directory_iterator())), 8u);
}

TEST_F(HostBatchRun, ALongListKeepsNoMoreThanTheWindowOpen)
{
    const fs::path favorites = Gain6Favorites();
    std::vector<std::string> inputs;
    constexpr int kFiles = 2000;
    // Files of 64 frames keep 2000 inputs cheap; the length of the list matters here, not that of
    // the audio.
    for (int i = 0; i < kFiles; ++i)
        inputs.push_back(Tone(Work() / "many" / ("f" + std::to_string(i) + ".wav"), 300.0, 64));
    const fs::path list = WriteList("many.txt", inputs);
    const fs::path out = Work() / "many-out";
    fs::create_directories(out);
    int status = 0;
    std::string errors;
    // With list=- the list is read from standard input, which the shell redirects from the file.
    // The trace goes to the error stream, apart from the records on standard output.
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs-many") + " --trace hvhost.batch --batch 'run Gain6 list=- favorites=" +
            favorites.string() + " out=" + out.string() + " bits=16' < " + Quote(list),
        status, errors);
    // The message is cut short because the error stream holds a trace line for each of the 2000
    // files.
    EXPECT_EQ(ExitCode(status), 0) << errors.substr(0, 2000);
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), size_t(kFiles));
    EXPECT_TRUE(std::all_of(records.begin(), records.end(), [](const Record& r) { return r.status == "done"; }));

    // Every open is traced with the window and the documents open then.
    size_t traced = 0, worst = 0, window = 0;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("batch window=");
        if (at == std::string::npos)
            continue;
        // Reads the two numbers from where the mark was found, so whatever the trace puts before
        // it does not matter. The largest open count is kept, since one moment above the window is
        // enough to break the limit.
        size_t w = 0, open = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "batch window=%zu open=%zu", &w, &open), 2) << line;
        window = w;
        worst = std::max(worst, open);
        ++traced;
    }
    // Requires one trace line per file. Without it, a run that traced nothing would leave worst at
    // 0 and pass the limit below unproved.
    EXPECT_EQ(traced, size_t(kFiles));
    // A window of 1 would meet the limit by taking files one at a time, so at least 2 is asked
    // for.
    EXPECT_GE(window, 2u);
    EXPECT_LE(worst, window);
    EXPECT_NE(errors.find("progress 50%"), std::string::npos);
}

// A chain whose step fails is recorded with the step's own message, not as a file left busy.
TEST_F(HostBatchRun, AFailingStepIsRecordedWithItsOwnMessage)
{
    const fs::path out = Work() / "out";
    fs::create_directories(out);
    const fs::path list = WriteList("files.txt", {Tone(Work() / "in" / "a.wav", 440), Tone(Work() / "in" / "b.wav", 660)});
    int status = 0;
    std::string errors;
    // The amplify step comes first and MixPaste, given no source, fails after it, so the document
    // has already been changed when the chain stops.
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") + " --favorite 'add Bad SimpleAmplify GainAmmount=1 + MixPaste' " +
            "--batch 'run Bad list=" + list.string() + " out=" + out.string() + "'",
        status, errors);
    EXPECT_EQ(ExitCode(status), 1) << errors;
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), 2u) << printed;
    for (const Record& r : records) {
        EXPECT_EQ(r.status, "failed");
        EXPECT_EQ(r.message, "Invalid Audio Source specified, Mix Paste could not be done.") << r.message;
    }
    // The amplified but unfinished documents must not be saved: a failed chain leaves no file
    // behind.
    EXPECT_TRUE(fs::is_empty(out));
}

// The new document a chain's new-file step makes is a file of the batch: saved as the others are,
// and told on a record of its own under its origin's line.
TEST_F(HostBatchRun, TheNewDocumentAChainMakesIsSavedToo)
{
    const fs::path out = Work() / "out";
    fs::create_directories(out);
    const std::vector<std::string> inputs = {Tone(Work() / "in" / "a.wav", 440), Tone(Work() / "in" / "b.wav", 660)};
    const fs::path list = WriteList("files.txt", inputs);
    int status = 0;
    std::string errors;
    // Two inputs through a chain that also makes a document give four records, two for each line.
    // The new document has a sample rate of 22050, which tells it from the reversed input.
    const std::string printed = hosttest::RunHost(
        "--prefs " + Quote(Work() / "prefs") +
            " --favorite 'add Fresh Reverse + NewFileType NewFileName=Fresh AudioFormat.SampleRate=22050' " +
            "--batch 'run Fresh list=" + list.string() + " out=" + out.string() + "'",
        status, errors);
    EXPECT_EQ(ExitCode(status), 0) << errors;
    const std::vector<Record> records = Records(printed);
    ASSERT_EQ(records.size(), 4u) << printed;
    std::set<std::string> made;
    for (size_t k = 1; k <= 2; ++k) {
        // Records are gathered by line number, so the test does not depend on the order in which
        // the two lines finish or on which of a line's two records comes first.
        std::vector<Record> of;
        for (const Record& r : records)
            if (r.line == k)
                of.push_back(r);
        ASSERT_EQ(of.size(), 2u) << printed;
        for (const Record& r : of) {
            EXPECT_EQ(r.status, "done") << r.message;
            EXPECT_EQ(r.input, inputs[k - 1]);
            EXPECT_EQ(fs::path(r.output).parent_path(), out);
            const mediatest::SoundFile written = mediatest::ReadSoundFile(r.output);
            // rfind with position 0 is a test for a prefix. Both chains name their document Fresh
            // and save into one folder, so the second needs a changed name, and only the start of
            // it is compared.
            if (fs::path(r.output).stem().string().rfind("Fresh", 0) == 0) {
                EXPECT_EQ(written.rate, 22050) << r.output;
                made.insert(r.output);
            } else {
                EXPECT_EQ(written.frames, 4800) << r.output;
            }
        }
    }
    // The set holds full paths, so 2 means that the new documents went to separate files and
    // neither took the other's place.
    EXPECT_EQ(made.size(), 2u) << printed;
}

} // namespace
