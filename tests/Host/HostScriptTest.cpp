// hvhost --script and --script-all: JavaScript files run against the core from the shell, with
// their output, their failures, their limits and the chain they form; a frame of an opened video
// saved as a PNG file, decoded and compared with ffmpeg's decoding of the same frame; a waveform
// document exported as FLAC and read back, and its statistics beside those of the stats verb.

#include <sndfile.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClipScripts.h"
#include "HostScriptSupport.h"
#include "VideoFrameTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Starts the hvhost program with script files on its command line and judges it by exit status (0
// for success, 1 for a failed script, 2 for a bad command line), standard output and error text.
// Scripts, sounds and results lie in the test's documents folder, and the paths stand in single
// quotes so that the shell passes them as one word. Run returns the raw text, which Lines and
// ScriptLinesOf cut up where opened documents or session verbs print lines of their own. Opens and
// session verbs stand before the script that works on their document. HostClipScript builds on
// this for runs over a session with two clips.
class HostScript : public hosttest::HostScripts {
protected:
    /// What the run printed.
    std::string Run(const std::string& arguments, int& status, std::string& errors) const
    {
        // This Run hides the base class's Run of the same parameters, which returns lines. The
        // tests here get the exact text instead, final newline included, and call Lines or
        // ScriptLinesOf themselves when they want lines.
        return RunText(arguments, status, errors);
    }
    /// The output's lines after those of the opens.
    static std::vector<std::string> ScriptLinesOf(const std::string& out) { return WithoutOpens(Lines(out)); }
};

TEST_F(HostScript, ConsoleLinesAndArgumentsGoToTheOutput)
{
    // Joining with '|' shows where one argument ends: the quoted 'two words' stays a single
    // argument. The single-dash -x is taken as an argument too, while --quiet ends the list, so
    // the length printed is 3. Several values given to console.log come out with a space between
    // them.
    const std::string path = Script("args.js", "console.log(app.arguments.join('|'));\n"
                                               "console.log(app.engineName, app.arguments.length);\n");
    int status = 0;
    std::string errors;
    // The ARG words run to the next option.
    const std::string out = Run("--script '" + path + "' one 'two words' -x --quiet", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(out, "one|two words|-x\nDuktape 3\n");
}

TEST_F(HostScript, UncaughtErrorIsOneLineNamingTheFileAndLine)
{
    // The throw stands on the script's second line, which the ":2:" below relies on. What was
    // printed before the error must still reach the output, and the error's own text must stay out
    // of it, since the output is compared whole.
    const std::string path = Script("fail.js", "console.log('before');\nthrow new Error('boom');\n");
    int status = 0;
    std::string errors;
    const std::string out = Run("--script '" + path + "'", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "before\n");
    EXPECT_NE(errors.find(path + ":2: boom\n"), std::string::npos) << errors;
}

// Measures a run that finishes at once and a run that loops for ever under the same one-second
// limit, then compares the two durations.
TEST_F(HostScript, EndlessLoopEndsByTheTimeLimit)
{
    // Returns the wall time of a whole process, start and shut-down included. Each call writes
    // timed.js anew, so the second source replaces the first. The printed output is dropped, as
    // neither source prints. The steady clock keeps a change of the system time out of the
    // measurement.
    const auto timed = [&](const std::string& source, int& status, std::string& errors) {
        const std::string path = Script("timed.js", source);
        const auto start = std::chrono::steady_clock::now();
        Run("--script-time 1 --script '" + path + "'", status, errors);
        return std::chrono::steady_clock::now() - start;
    };
    int status = 0;
    std::string errors;
    const auto plain = timed("var x = 1;\n", status, errors);
    // The first run is the base that is subtracted below. A failed one would make the difference
    // meaningless, so the test stops here.
    ASSERT_EQ(status, 0) << errors;
    const auto looping = timed("\nvar i = 0; while (true) { i++; }\n", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("timed.js:2: time limit reached\n"), std::string::npos) << errors;
    // The script's own time: the run with the loop over the same run without it.
    EXPECT_LT(looping - plain, std::chrono::seconds(2));
}

TEST_F(HostScript, GrowingArrayEndsWithOutOfMemoryAndTheCoreStillShutsDown)
{
    // Every pass keeps one more string of over 4096 characters, so a limit of 16 MiB is reached
    // within about 4096 passes (16 * 1024 * 1024 / 4096). Adding a.length makes the strings
    // differ; equal strings could be stored once by the engine, and the heap would then grow far
    // more slowly.
    const std::string path = Script("grow.js", "var a = [];\nwhile (true) { a.push('x'.repeat(4096) + a.length); }\n");
    int status = 0;
    std::string errors;
    const std::string out = Run("--script-memory 16 --script '" + path + "'", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("grow.js:2: out of memory\n"), std::string::npos) << errors;
    EXPECT_EQ(out, "");
    // Shut-down wrote the settings as on any run.
    EXPECT_TRUE(fs::exists(PrefsDir() / "ApplicationSettings.xml")) << errors;
}

TEST_F(HostScript, MissingFileFailsNamingIt)
{
    // The path is put together by hand because Script would create the file. The status is 1, as
    // for a script that fails, and not the 2 of a bad command line: the words themselves are in
    // order.
    const std::string path = (DocumentsDir() / "missing.js").string();
    int status = 0;
    std::string errors;
    const std::string out = Run("--script '" + path + "'", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(errors.find("\"" + path + "\""), std::string::npos) << errors;
}

TEST_F(HostScript, UsageErrors)
{
    // The limits take positive whole numbers or none at all: 0, a word and 1.5 are refused. No
    // x.js is written by this test, and a missing script file would end with status 1, so the
    // expected 2 shows that the option's value is refused before the script is looked for.
    const char* cases[] = {
        "--script",                 // no file
        "--script --quiet",         // an option is no file
        "--script-all",
        "--script-time 0 --script x.js",
        "--script-time forever --script x.js",
        "--script-memory 0 --script x.js",
        "--script-memory 1.5 --script x.js",
    };
    for (const char* arguments : cases) {
        int status = 0;
        std::string errors;
        const std::string out = Run(arguments, status, errors);
        EXPECT_EQ(status, 2) << arguments;
        EXPECT_EQ(out, "") << arguments;
    }
}

// Runs the same three scripts twice, without and with --keep-going. The failing one stands in the
// middle, so that the third shows whether the chain went on.
TEST_F(HostScript, FirstFailedScriptEndsTheChainUnlessKeepGoing)
{
    const std::string good = Script("good.js", "console.log('good ' + app.arguments[0]);\n");
    const std::string bad = Script("bad.js", "console.log('bad');\nnull.x;\n");
    int status = 0;
    std::string errors;
    // The good script runs twice with different arguments, so "good 1" and "good 2" tell which of
    // the two printed. The leading space lets the text follow --keep-going directly.
    const std::string chain = " --script '" + good + "' 1 --script '" + bad + "' --script '" + good + "' 2";
    EXPECT_EQ(Run(chain, status, errors), "good 1\nbad\n");
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("bad.js:2: TypeError: "), std::string::npos) << errors;
    EXPECT_EQ(Run("--keep-going" + chain, status, errors), "good 1\nbad\ngood 2\n");
    // The last script succeeds, yet the run still reports the failure before it: --keep-going
    // changes what is run, not the verdict.
    EXPECT_EQ(status, 1);
}

TEST_F(HostScript, EachScriptRunsInAFreshHeap)
{
    const std::string first = Script("first.js", "var kept = 1;\n");
    // In JavaScript typeof of a name that was never declared gives "undefined" without throwing,
    // so the second script ends well. Had the heap been shared, kept would still hold 1 and
    // "number" would be printed.
    const std::string second = Script("second.js", "console.log(typeof kept);\n");
    int status = 0;
    std::string errors;
    EXPECT_EQ(Run("--script '" + first + "' --script '" + second + "'", status, errors), "undefined\n");
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostScript, ScriptAllRunsAsScriptDoes)
{
    // --script-all publishes more; the run, its arguments and the global classes are the same.
    const std::string path = Script("all.js", "console.log(app.arguments[0], typeof PropertyList);\n");
    int status = 0;
    std::string errors;
    EXPECT_EQ(Run("--script-all '" + path + "' word", status, errors), "word function\n");
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostScript, ScriptAllReachesTheDocumentAndItsUndoStack)
{
    const std::string wav = Sound("a.wav", 1, 1000);
    // JavaScript evaluates the arguments of a call from left to right, so markers.length in the
    // third line is read after addMarker has run: "true 1". Undoing that one step brings the count
    // back to 0.
    const std::string path = Script("doc.js", "var d = app.activeDocument;\n"
                                              "console.log(d.duration);\n"
                                              "console.log(d.addMarker(100, 0, 'Cue 1'), d.markers.length);\n"
                                              "console.log(d.undoStack.undo());\n"
                                              "console.log(d.markers.length);\n");
    int status = 0;
    std::string errors;
    const std::string out = Run("--open '" + wav + "' --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    // The output is compared with the line of the open still in it, which also pins the length the
    // host reports: the 1000 samples written above.
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"Opened \"a.wav\": waveform document, 1000 samples", "1000",
                                                     "true 1", "true", "0"}));
}

TEST_F(HostScript, ScriptKeepsTheExcludedItemsFromTheScript)
{
    const std::string wav = Sound("a.wav", 1, 1000);
    // One script serves both options. Asking typeof for a property or a name that is absent gives
    // "undefined" and does not throw, so the run under --script reaches its end with status 0 and
    // the difference shows in the printed line alone. The path can be read under both.
    const std::string path = Script("doc.js", "var d = app.activeDocument;\n"
                                              "console.log(d.path);\n"
                                              "console.log(typeof d.undoStack, typeof d.selection, typeof UndoStack);\n");
    int status = 0;
    std::string errors;
    const std::string open = "--open '" + wav + "' ";
    const std::string opened = "Opened \"a.wav\": waveform document, 1000 samples";
    EXPECT_EQ(Lines(Run(open + "--script '" + path + "'", status, errors)),
              (std::vector<std::string>{opened, wav, "undefined undefined undefined"}));
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(Lines(Run(open + "--script-all '" + path + "'", status, errors)),
              (std::vector<std::string>{opened, wav, "object object object"}));
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostScript, AWaveDocumentIsReversedAndUndoneByAScript)
{
    const std::string wav = Sound("a.wav", 2, 4800);
    // The second number given to setSelection is a length, so the first 2400 of the 4800 samples
    // are reversed. Selecting adds no level to the history, which reads "Open|Reverse". In the
    // line of the format, the first 16 is the depth of the sample type, followed by the rate, the
    // depth and the channels of sampleFormat. canRedo is read after undo has run, hence "true
    // true".
    const std::string path = Script("wave.js", "var d = app.activeDocument;\n"
                                               "d.setSelection(0, 2400);\n"
                                               "console.log(d.reverse());\n"
                                               "console.log(d.undoStack.getLevelDescriptions().join('|'));\n"
                                               "console.log(d.createSampleType().depth, d.sampleFormat.join(' '));\n"
                                               "console.log(d.undoStack.undo(), d.undoStack.canRedo);\n");
    int status = 0;
    std::string errors;
    const std::string out = Run("--open '" + wav + "' --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"Opened \"a.wav\": waveform document, 4800 samples", "true",
                                                     "Open|Reverse", "16 48000 16 2", "true true"}));
}

TEST_F(HostScript, FavoritesFromAFileThatDoesNotParseAreARefusalNotAFailure)
{
    const std::string wav = Sound("a.wav", 1, 1000);
    // RunHost gets no preferences folder from the fixture, so it is named here. It has to be the
    // folder that Run uses, because the two favorites pass from this run to the later ones through
    // it.
    const std::string prefs = "--prefs '" + PrefsDir().string() + "' ";
    int status = 0;
    std::string errors;
    hosttest::RunHost(prefs + "--favorite 'add Back Reverse' --favorite 'add Loud SimpleAmplify GainAmmount=6'", status,
                      errors);
    // RunHost leaves the raw wait status, which ExitCode turns into the exit code; Run has already
    // done so. Without the two favorites in place the rest proves nothing, so the test stops here
    // on a failure.
    ASSERT_EQ(hosttest::ExitCode(status), 0) << errors;
    const std::string damaged = hvtest::WriteFile(DocumentsDir() / "damaged.xml", "<<< not a list").string();
    // Tries a file that does not parse, then one that does not exist. Both calls answer false and
    // throw nothing, and the list printed last must still hold the favorites it had before, so a
    // refused file may not empty it first.
    const std::string path = Script("fav.js", "var d = app.activeDocument;\n"
                                              "console.log(d.initializeFavoritesFromFile('" + damaged + "'));\n"
                                              "console.log(d.initializeFavoritesFromFile('" +
                                                  (DocumentsDir() / "missing.xml").string() + "'));\n"
                                              "console.log(d.favorites.join('|'));\n");
    const std::string out = Run("--open '" + wav + "' --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"Opened \"a.wav\": waveform document, 1000 samples", "false",
                                                     "false", "Back|Loud"}));
    // The favorites file written at shut-down still lists them.
    EXPECT_EQ(Lines(Run("--favorite list", status, errors)), (std::vector<std::string>{"Back", "Loud"}));
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostScript, ScriptAllExportsTheDocumentAsFlac)
{
    const std::string wav = (DocumentsDir() / "a.wav").string();
    // Written directly and not through Sound, which makes 16-bit files: the export has to keep a
    // depth of 24 bits, checked below in the format of the FLAC file.
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 4800));
    const std::string path = Script("export.js", "var d = app.activeDocument;\n"
                                                 "console.log(d.export(app.arguments[0], new IOFormat('flac')));\n");
    const std::string flac = (DocumentsDir() / "out.flac").string();
    int status = 0;
    std::string errors;
    EXPECT_EQ(ScriptLinesOf(Run("--open '" + wav + "' --script-all '" + path + "' '" + flac + "'", status, errors)),
              std::vector<std::string>{"true"});
    EXPECT_EQ(status, 0) << errors;
    // FLAC is lossless, so at an unchanged depth and rate the samples read back must equal the
    // source exactly, with no tolerance.
    const mediatest::SoundFile written = mediatest::ReadSoundFile(flac), source = mediatest::ReadSoundFile(wav);
    EXPECT_EQ(written.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ(written.rate, 48000);
    EXPECT_EQ(written.frames, 4800);
    EXPECT_EQ(written.samples, source.samples);

    // A folder that does not exist takes no file: the script hears false.
    const std::string nowhere = (DocumentsDir() / "missing" / "out.flac").string();
    EXPECT_EQ(ScriptLinesOf(Run("--open '" + wav + "' --script-all '" + path + "' '" + nowhere + "'", status, errors)),
              std::vector<std::string>{"false"});
    EXPECT_EQ(status, 0) << errors;
    // A refused export must not leave a folder behind: the missing one is not created on the way.
    EXPECT_FALSE(fs::exists(DocumentsDir() / "missing"));
}

TEST_F(HostScript, ScriptStatisticsMatchTheStatsVerb)
{
    const std::string wav = Sound("tone.wav", 2, 48000);
    // The stats verb's settings: a 50 ms window, square-wave reference, DC accounted.
    const std::string path =
        Script("stats.js", "var d = app.activeDocument;\n"
                           "console.log(d.gatherAmplitudeStatistics(50, true, true));\n"
                           "d.amplitudeStatistics.forEach(function (s) {\n"
                           "  console.log(s.peakAmplitude.toFixed(2), s.totalRMS.toFixed(2), s.loudness.toFixed(2));\n"
                           "});\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines =
        ScriptLinesOf(Run("--open '" + wav + "' --script-all '" + path + "'", status, errors));
    EXPECT_EQ(status, 0) << errors;
    // One line for the answer and one for each of the two channels. The loop below reads
    // lines[channel + 1], so a different count has to stop the test first.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "true");
    // The same file is opened again in a second run, where the verb measures it. Both sides print
    // two decimals, so the figures are compared as text and must agree after rounding.
    const std::string stats = Run("--open '" + wav + "' --edit stats", status, errors);
    EXPECT_EQ(status, 0) << errors;
    for (size_t channel = 0; channel < 2; ++channel) {
        // The script's line holds three numbers with spaces between them, such as "-3.10 -6.11
        // -5.80". They are read as words and not as numbers, so that their digits can be looked
        // for in the verb's text unchanged.
        std::istringstream words(lines[channel + 1]);
        std::string peak, total, loudness;
        words >> peak >> total >> loudness;
        const std::string line = stats.substr(stats.find("Channel " + std::to_string(channel) + ":"));
        EXPECT_NE(line.find("peak " + peak + " dB,"), std::string::npos) << lines[channel + 1] << "\n" << stats;
        EXPECT_NE(line.find("total " + total + " dB"), std::string::npos) << lines[channel + 1] << "\n" << stats;
        EXPECT_NE(line.find("loudness " + loudness + " LUFS"), std::string::npos) << lines[channel + 1] << "\n" << stats;
    }
}

TEST_F(HostScript, ScriptAllLimitsTheDocumentThroughCompTestAndSavesIt)
{
    const std::string wav = (DocumentsDir() / "tone.wav").string();
    // A peak of 0.9 is about -0.9 dB, well above the -6 set in the script, so the limiter has
    // something to do. The sine must stay above that level, or the file would meet the upper bound
    // below without any limiting.
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000,
                                          [](int64_t i, int) { return float(0.9 * std::sin(double(i) * 0.06)); }));
    // The first run comes before a component has been chosen and answers false without ending the
    // script. After setHvComp and setParameter the second run answers true, and saveAs, evaluated
    // after it in the same call, writes the limited samples.
    const std::string path = Script("limiter.js", "var t = CompTest;\n"
                                                  "console.log(t.run());\n"
                                                  "t.setHvComp('HardLimiter');\n"
                                                  "t.setParameter(0, -6);\n"
                                                  "console.log(t.run(), app.activeDocument.saveAs(app.arguments[0]));\n");
    const std::string out = (DocumentsDir() / "out.wav").string();
    int status = 0;
    std::string errors;
    EXPECT_EQ(ScriptLinesOf(Run("--open '" + wav + "' --script-all '" + path + "' '" + out + "'", status, errors)),
              (std::vector<std::string>{"false", "true true"}));
    EXPECT_EQ(status, 0) << errors;
    // Another meter reads the peak: at most the ceiling (its two decimals).
    std::string stats;
    // sox prints its statistics on the error stream, hence the 2>&1; the -n stands in place of an
    // output file. If sox cannot be run, the label is not found below and the test fails there.
    if (FILE* pipe = ::popen(("sox '" + out + "' -n stats 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            stats.append(buffer, n);
        ::pclose(pipe);
    }
    const size_t at = stats.find("Pk lev dB");
    ASSERT_NE(at, std::string::npos) << stats;
    // "Pk lev dB" has nine characters, so reading starts right behind the label. The first number
    // there is sox's figure over all channels. If no number can be read, peak is 0 and the upper
    // bound fails.
    std::istringstream levels(stats.substr(at + 9));
    double peak = 0;
    levels >> peak;
    // sox rounds to two decimals, and 0.005 is half of the last one.
    EXPECT_LE(peak, -6.0 + 0.005) << stats;
    // The lower bound refuses a file that was merely turned down too far: it would meet the
    // ceiling without having been limited to it.
    EXPECT_GT(peak, -7.0) << stats;
}

/// What a command prints on its standard output.
std::string CommandOutput(const std::string& command)
{
    std::string out;
    // The text is kept as printed, closing newline included, so callers compare with "44100\n".
    // What the command writes on its error stream is not caught and its exit status is not looked
    // at. A command that cannot be started gives an empty string, which no caller here accepts.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST_F(HostScript, ScriptAllResamplesTheWholeFileAndSavesIt)
{
    // An odd length: 48013 samples at 48 kHz are 44111.9 at 44.1 kHz.
    const std::string wav = (DocumentsDir() / "tone48k.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48013,
                                          [](int64_t i, int) { return float(0.5 * std::sin(double(i) * 0.05)); }));
    // The target rate is never set: 44100 is what Resample holds from the start, while the file is
    // at 48000. The rate is printed before run is called, and the document is saved after it.
    const std::string path = Script("resample.js", "var r = Resample;\n"
                                                   "console.log(r.getSampleRate(), r.run());\n"
                                                   "console.log(app.activeDocument.saveAs(app.arguments[0]));\n");
    const std::string out = (DocumentsDir() / "out.wav").string();
    int status = 0;
    std::string errors;
    EXPECT_EQ(ScriptLinesOf(Run("--open '" + wav + "' --script-all '" + path + "' '" + out + "'", status, errors)),
              (std::vector<std::string>{"44100 true", "true"}));
    EXPECT_EQ(status, 0) << errors;
    // Another reader of the file: its rate and its length.
    EXPECT_EQ(CommandOutput("soxi -r '" + out + "'"), "44100\n");
    // soxi counts the samples of one channel, so the stereo file gives 44112 and not twice that.
    // The length of 44111.9 has to come out as the next whole sample; cutting it off would lose
    // one.
    EXPECT_EQ(CommandOutput("soxi -s '" + out + "'"), "44112\n");
}

TEST_F(HostScript, ScriptAllMeasuresTheDitherOfSilence)
{
    // Runs without any open document. The first call prints the starting values, with getResult
    // answering 0 for the indexes 3 and -1 instead of throwing. Then silence is measured with 16
    // bits and again with PDF 0. In the last two lines setChannels(33) and setBitDepth(25)
    // themselves answer true; it is runtest and run that refuse, and the refused runtest leaves 0
    // in the three results.
    const std::string path = Script("dither.js", R"(var d = Dither;
console.log(d.getChannels(), d.getBitDepth(), d.getPDF(), d.getShaping(), d.getSampleRate(), d.getAdaptive(),
            d.getSymmetric(), d.getResult(0), d.getResult(3), d.getResult(-1));
d.setBitDepth(16);
console.log(d.runtest(), d.getResult(1) <= 16, d.getResult(2), d.getResult(0) < -90);
d.setPDF(0);
console.log(d.runtest(), d.getResult(0), d.getResult(1), d.getResult(2));
console.log(d.setChannels(33), d.runtest(), d.getResult(0), d.getResult(1), d.getResult(2));
console.log(d.setBitDepth(25), d.run());
)");
    int status = 0;
    std::string errors;
    EXPECT_EQ(Lines(Run("--script-all '" + path + "'", status, errors)),
              (std::vector<std::string>{"1 8 1 0 44100 0 1 0 0 0", "true true 2 true", "true -2147483.648 0 0",
                                        "true false 0 0 0", "true false"}));
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostScript, ScriptAllFillsAClickInThroughSpecEditAndSavesIt)
{
    // At 1000 Hz and 48 kHz one cycle takes 48 samples, so sample 24000 begins the 501st cycle,
    // where the sine is 0. The same function makes the file and serves as the reference
    // afterwards.
    const auto sine = [](int64_t i) { return 0.5 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 48000.0); };
    const std::string wav = (DocumentsDir() / "clicky.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 48000, [&](int64_t i, int) {
        return i >= 24000 && i < 24008 ? 0.95f : float(sine(i));
    }));
    // The selection covers exactly the eight damaged samples, from 24000 to 24007. The file is
    // saved before the second part, so the band run from 15000 to 20000 Hz, made with an empty
    // selection, does not enter the comparison below; its answer alone is checked.
    const std::string path = Script("fill.js", "var d = app.activeDocument;\n"
                                               "d.setSelection(24000, 8);\n"
                                               "console.log(SpecEdit.runFillClick(), d.saveAs(app.arguments[0]));\n"
                                               "SpecEdit.setLoHz(15000);\n"
                                               "SpecEdit.setHiHz(20000);\n"
                                               "d.setSelection(0, 0);\n"
                                               "console.log(SpecEdit.run());\n");
    const std::string out = (DocumentsDir() / "out.wav").string();
    int status = 0;
    std::string errors;
    EXPECT_EQ(ScriptLinesOf(Run("--open '" + wav + "' --script-all '" + path + "' '" + out + "'", status, errors)),
              (std::vector<std::string>{"true true", "true"}));
    EXPECT_EQ(status, 0) << errors;
    // The saved file against the sine it was made from: the click is gone.
    const mediatest::SoundFile saved = mediatest::ReadSoundFile(out);
    // The file has one channel, so frame and sample numbers are the same and the loops can index
    // samples by frame. A different length would shift or cut the comparison.
    ASSERT_EQ(saved.frames, 48000);
    double error = 0.0, signal = 0.0;
    for (int64_t i = 0; i < saved.frames; ++i) {
        const double e = saved.samples[size_t(i)] - sine(i);
        error += e * e;
        signal += sine(i) * sine(i);
    }
    // The squared error over the whole file must stay below a ten-thousandth of the signal's. The
    // sine's squares sum to 6000 (48000 * 0.125), and an untouched click adds about 4.5, which is
    // roughly -31 dB and fails.
    EXPECT_LT(10.0 * std::log10(error / signal), -40.0);
    // The sum above spreads the error over 48000 samples, so the eight repaired ones are checked
    // on their own too. Left as they were, the first would be off by 0.95, as the sine is 0 there.
    double click = 0.0;
    for (int64_t i = 24000; i < 24008; ++i)
        click = std::max(click, std::fabs(saved.samples[size_t(i)] - sine(i)));
    EXPECT_LT(click, 0.01);
}

TEST_F(HostScript, ScriptAllMeasuresThroughTestStatsAsTheStatsVerbDoes)
{
    // Two channels at other levels, the second with a DC offset.
    const std::string wav = (DocumentsDir() / "tone.wav").string();
    // The channels differ in level, pitch and offset, so figures given for the wrong channel do
    // not match. The second swings by 0.3 around 0.05, which is the 5 % offset expected at the
    // end.
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 96000, [](int64_t i, int c) {
        return float((c ? 0.3 : 0.7) * std::sin(double(i) * 0.03 * (c + 1)) + (c ? 0.05 : 0.0));
    }));
    // The stats verb's settings: a square wave as the reference, the DC taken out, 50 ms windows.
    const std::string path = Script("stats.js", R"(var s = Test.stats;
s.setRMSHasSquareWaveAsReference(true);
s.setRMSAccountForDC(true);
s.setRMSWindowWidth(50);
if (!s.analyze()) throw new Error('no analysis');
var peak = s.getPeakAmplitude(), dc = s.getDCOffset(), total = s.getTotalRMSAmplitude();
for (var c = 0; c < peak.length; ++c)
    console.log('Channel ' + c + ': peak ' + peak[c].toFixed(2) + ' dB, DC ' + dc[c].toFixed(2) + ' %, total ' +
                total[c].toFixed(2) + ' dB');
)");
    int status = 0;
    std::string errors;
    const std::vector<std::string> script = ScriptLinesOf(Run("--open '" + wav + "' --script-all '" + path + "'", status, errors));
    EXPECT_EQ(status, 0) << errors;
    const std::vector<std::string> verb = Lines(Run("--open '" + wav + "' --edit stats", status, errors));
    EXPECT_EQ(status, 0) << errors;
    // "Channel 0: peak -3.10 dB, ..., total -6.11 dB, ..." from the verb.
    const auto figure = [](const std::string& line, const std::string& word) {
        const size_t at = line.find(word);
        return at == std::string::npos ? std::string() : line.substr(at + word.size(), line.find(' ', at + word.size()) - at - word.size());
    };
    ASSERT_EQ(script.size(), 2u);
    for (size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        std::string measured;
        // Looks for the verb's line by its beginning, since rfind with position 0 matches nowhere
        // else. The position of the line in the output therefore does not matter.
        for (const std::string& line : verb)
            if (line.rfind("Channel " + std::to_string(c) + ":", 0) == 0)
                measured = line;
        ASSERT_FALSE(measured.empty());
        EXPECT_EQ(figure(script[c], "peak "), figure(measured, "peak "));
        EXPECT_EQ(figure(script[c], "total "), figure(measured, "total "));
        // Two missing figures would both be empty and so pass as equal above; this makes sure that
        // there was a number to compare.
        EXPECT_FALSE(figure(script[c], "peak ").empty());
    }
    // Offsets in percent of full scale: none on the first, 5 % on the second (and what the tone's
    // last part cycle leaves).
    EXPECT_NEAR(std::stod(figure(script[0], "DC ")), 0.0, 0.1);
    EXPECT_NEAR(std::stod(figure(script[1], "DC ")), 5.0, 0.1);
}

TEST_F(HostScript, OpenDocumentOfAMissingFileFailsTheScript)
{
    const std::string path = Script("open.js", "console.log(app.documents.length);\n"
                                               "app.openDocument('" + (DocumentsDir() / "missing.wav").string() +
                                                   "');\nconsole.log('not reached');\n");
    int status = 0;
    std::string errors;
    const std::string out = Run("--script '" + path + "'", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "0\n");
    EXPECT_NE(errors.find(path + ":2: Could not find the file.\n"), std::string::npos) << errors;
}

TEST_F(HostScript, ScriptAllReachesTheTracksOfASession)
{
    // Here getAudioTrack counts the metronome as track 0, so 1 is the first clip track and the
    // master comes last: four in all with the added track and bus. Two calls for the same track
    // give two objects, so === is false and scripts have to compare tracks with isEqual.
    const std::string path = Script("tracks.js", "var s = app.activeDocument, t = s.getAudioTrack(1);\n"
                                                 "t.name = 'Lead';\n"
                                                 "t.mute = true;\n"
                                                 "console.log(s.numAudioTracks);\n"
                                                 "for (var i = 0; i < s.numAudioTracks; ++i)\n"
                                                 "    console.log(s.getAudioTrack(i).type, s.getAudioTrack(i).name);\n"
                                                 "console.log(t.mute, s.undoStack.getLevelDescriptions().length);\n"
                                                 "console.log(s.getAudioTrack(1).isEqual(s.getAudioTrack(1)),\n"
                                                 "            s.getAudioTrack(1) === s.getAudioTrack(1));\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines =
        Lines(Run(NewSession({}, "tracks=none") + " --session 'add-track stereo' --session 'add-bus stereo' --script-all '" +
                      path + "'",
                  status, errors));
    EXPECT_EQ(status, 0) << errors;
    // The script's lines follow the session verbs' own.
    const std::vector<std::string> expected = {"4", "10000 Metronome", "1 Lead", "2 Bus A", "3 Master", "true 4",
                                               "true false"};
    // With fewer lines than expected, lines.end() - expected.size() would point before the
    // beginning, so the count is checked before the tail is taken.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(HostScript, ScriptAllAddsAndRemovesTracksOfASession)
{
    // Unlike numAudioTracks, audioTracks leaves the metronome out: after the two additions it
    // holds Track 1, the bus and the master, which makes 3. Removing the bus answers true;
    // removing the master answers false and leaves it in place. The refusal adds nothing to the
    // history, so the last three levels are the two additions and the one deletion.
    const std::string path = Script("add.js", "var s = app.activeDocument, tracks = s.audioTracks;\n"
                                              "var layout = new AudioChannelLayout('stereo');\n"
                                              "var track = tracks.audioClipTracks.add(layout);\n"
                                              "var bus = tracks.audioBusTracks.add(layout);\n"
                                              "console.log(track.type, bus.type, tracks.length);\n"
                                              "console.log(tracks.remove(bus), tracks.remove(tracks.masterTrack));\n"
                                              "console.log(tracks.length);\n"
                                              "for (var i = 0; i < tracks.length; ++i)\n"
                                              "    console.log(i, tracks[i].name);\n"
                                              "var levels = s.undoStack.getLevelDescriptions();\n"
                                              "console.log(levels.slice(-3).join(' | '));\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines =
        Lines(Run(NewSession({}, "tracks=none") + " --script-all '" + path + "'", status, errors));
    EXPECT_EQ(status, 0) << errors;
    const std::vector<std::string> expected = {"1 2 3",      "true false",          "2",
                                               "0 Track 1",  "1 Master",
                                               "Add Audio Track | Add Bus Track | Delete Bus Track"};
    ASSERT_GE(lines.size(), expected.size()) << errors;
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(HostScript, ScriptAllReadsAndSetsATracksGainComponent)
{
    const std::string path = Script("effect.js", "var g = app.activeDocument.getAudioTrack(1).gainComponent;\n"
                                                 "var info = g.parameterInfo;\n"
                                                 "console.log(g.name, g.componentID === '', g.setParameter('Volume', 2));\n"
                                                 "for (var i = 0; i < info.length; ++i) {\n"
                                                 "    var r = info[i];\n"
                                                 "    console.log(r.name, g.getParameter(r.name), r.label, '[' + r.unit + ']',\n"
                                                 "                r.exposed, r.automatable, 'minimum' in r);\n"
                                                 "}\n"
                                                 "g.getParameter('volume');\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines =
        Lines(Run(NewSession() + " --script-all '" + path + "'", status, errors));
    // A misspelt parameter ends the script at its line.
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("effect.js:9: unknown parameter name or unusable preset\n"), std::string::npos) << errors;
    const std::vector<std::string> expected = {"Volume true 2", "Volume 2 Volume [] true true false",
                                               "Pan 0 Pan [] true true false"};
    ASSERT_GE(lines.size(), expected.size()) << errors;
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(HostScript, ScriptAllPutsAnEffectIntoATracksRackSlot)
{
    const std::string session = SessionPath();
    const auto run = [&](const std::string& name, int& status, std::string& errors) {
        const std::string path = Script("rack.js", "var s = app.activeDocument, rack = s.getAudioTrack(1).effectRack;\n"
                                                   "var slot = rack.slots[0];\n"
                                                   "slot.name = '" + name + "';\n"
                                                   "console.log(rack.effectNames.join('|'));\n"
                                                   "console.log(rack.length, slot.name, rack[0].name);\n"
                                                   "var levels = s.undoStack.getLevelDescriptions();\n"
                                                   "console.log(levels[levels.length - 1]);\n");
        return Lines(Run(NewSession() + " --script-all '" + path + "'", status, errors));
    };
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = run("Amplify", status, errors);
    EXPECT_EQ(status, 0) << errors;
    ASSERT_GE(lines.size(), 3u) << errors;
    const std::vector<std::string> last(lines.end() - 3, lines.end());
    // The names the host makes, in the rack's order of them.
    EXPECT_EQ(last[0].rfind("Amplify|", 0), 0u) << last[0];
    // The bars on both sides make sure that whole names are found and not parts of longer ones.
    EXPECT_NE(last[0].find("|Dynamics|Hard Limiter|"), std::string::npos) << last[0];
    EXPECT_EQ(last[1], "1 Amplify Amplify");
    EXPECT_EQ(last[2], "Add Amplify");

    // A misspelt name: the parameter error at its line, the slot unchanged.
    fs::remove(session);
    run("Amplfy", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("rack.js:3: unknown parameter name or unusable preset\n"), std::string::npos) << errors;
}

// --- clips, reached through a track's clip collection

class HostClipScript : public HostScript {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the lines after it write into the application and
        // documents folders that the base class provides.
        HostScript::SetUp();
        // The session module, for "save".
        InstallSessionModule();
        // Written once per test and kept in wav_, since a test may call RunOnSession several times
        // over the same file.
        wav_ = Sound("a.wav", 2, 48000);
    }

    /// The script's lines (after those of the session verbs), over a stereo session holding a.wav
    /// twice on its first track, at 0 and at 96000 (with `saved`, saved before the script runs).
    std::vector<std::string> RunOnSession(const std::string& option, const std::string& name,
                                          const std::string& source, int& status, std::string& errors,
                                          bool saved = false) const
    {
        // A test may call this more than once, and the "new" verb uses the same path each time, so
        // the earlier session file goes first.
        fs::remove(SessionPath());
        const std::string path = Script(name, "// script\n" + source);
        const std::vector<std::string> lines =
            Lines(Run(NewSession({wav_ + " track=1", wav_ + " track=1 at=96000"}) + (saved ? " --session save " : " ") +
                          option + " '" + path + "'",
                      status, errors));
        std::vector<std::string> script;
        // Keeps the lines that kPrefixed has marked and cuts off the mark, whose eight characters
        // are "script: ". A source that does not begin with kPrefixed therefore gives an empty
        // list, whatever it prints.
        for (const std::string& line : lines)
            if (line.rfind("script: ", 0) == 0)
                script.push_back(line.substr(8));
        return script;
    }

    /// A clip's id: a Guid's text.
    static bool IsClipID(const std::string& word) { return word.size() >= 32 && word.find(' ') == std::string::npos; }

    std::string wav_;
};

// The script prefixes its lines, so they stand apart from the session verbs' own.
constexpr const char* kPrefixed = "var log = console.log; console.log = function () {\n"
                                  "    log.apply(null, ['script:'].concat(Array.prototype.slice.call(arguments)));\n"
                                  "};\n";

TEST_F(HostClipScript, ScriptWalksTheClipsOfATrackAndSelectsThem)
{
    // Clearing the selection first makes its length start from 0, whatever the session had
    // selected. add returns the very object it was given, and the selection hands out that same
    // object again, so === holds here.
    const std::string source = std::string(kPrefixed) +
                               "var s = app.activeDocument, tracks = s.audioTracks.audioClipTracks, all = [];\n"
                               "for (var i = 0; i < tracks.length; ++i) {\n"
                               "    var clips = tracks[i].audioClips;\n"
                               "    for (var j = 0; j < clips.length; ++j) {\n"
                               "        console.log(i, clips[j].id, clips[j].startTime);\n"
                               "        all.push(clips[j]);\n"
                               "    }\n"
                               "}\n"
                               "var selection = s.audioClipSelection;\n"
                               "console.log(selection.clear(), selection.length);\n"
                               "for (var k = 0; k < all.length; ++k)\n"
                               "    console.log(selection.add(all[k]) === all[k]);\n"
                               "console.log(selection.length, selection[1] === all[1]);\n";
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = RunOnSession("--script", "collections.js", source, status, errors);
    EXPECT_EQ(status, 0) << errors;
    // Two lines for the clips, one for the cleared selection, two for the additions and one for
    // the final state. The code below indexes the list by this order.
    ASSERT_EQ(lines.size(), 6u) << errors;
    for (const auto& [line, start] : {std::pair{lines[0], std::string(" 0")}, std::pair{lines[1], std::string(" 96000")}}) {
        EXPECT_EQ(line.rfind("0 ", 0), 0u) << line;
        // A line reads track index, id, start. Taking off the leading "0 " and the known ending
        // leaves the id: for " 96000" the cut is 2 characters in front and 6 behind.
        EXPECT_TRUE(IsClipID(line.substr(2, line.size() - 2 - start.size()))) << line;
        EXPECT_EQ(line.substr(line.size() - start.size()), start) << line;
    }
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"true 0", "true", "true", "2 true"}));
}

TEST_F(HostClipScript, ScriptIndexingPastTheEndOrReadingAClipOfAClosedSessionFails)
{
    int status = 0;
    std::string errors;
    RunOnSession("--script", "past.js",
                 "var clips = app.activeDocument.audioTracks.audioClipTracks[0].audioClips;\n"
                 "var c = clips[clips.length];\n",
                 status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("past.js:3: index out of range"), std::string::npos) << errors;

    // The clip object is fetched while the session is open and used after it has been closed;
    // reading it must end the script and not give a stale value. The last argument has the session
    // saved before the script runs, so there are no unsaved changes when close is called.
    RunOnSession("--script-all", "closed.js",
                 "var s = app.activeDocument, c = s.audioTracks.audioClipTracks[0].audioClips[0];\n"
                 "console.log(s.close());\n"
                 "console.log(c.startTime);\n",
                 status, errors, true);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("closed.js:4: " + std::string("invalid object")), std::string::npos) << errors;
}

TEST_F(HostClipScript, ScriptAllListsStretchesAndRoutesTheClips)
{
    int status = 0;
    std::string errors;
    // kClipsScript defines listClips, which prints a line per clip, and the text added here calls
    // it for the first track. The second clip starts at 96000 and lasts 48000 samples, so its line
    // shows the end 144000.
    const std::string clips = std::string(kPrefixed) + cliptest::kClipsScript +
                              "listClips(app.activeDocument.audioTracks.audioClipTracks[0].audioClips);\n";
    std::vector<std::string> lines = RunOnSession("--script-all", "clips.js", clips, status, errors);
    EXPECT_EQ(status, 0) << errors;
    ASSERT_EQ(lines.size(), 2u) << errors;
    for (const auto& [line, rest] : {std::pair{lines[0], std::string(" 0 48000 a false")},
                                     std::pair{lines[1], std::string(" 96000 144000 a false")}}) {
        // The lengths are subtracted below as unsigned numbers, so a line shorter than the
        // expected ending must stop the test here.
        ASSERT_GT(line.size(), rest.size()) << line;
        EXPECT_EQ(line.substr(line.size() - rest.size()), rest) << line;
        EXPECT_TRUE(IsClipID(line.substr(0, line.size() - rest.size()))) << line;
    }

    // kStretchScript works on the variables c and r, which have to be declared in front of it: c
    // is the first clip and r the second.
    const std::string stretch = std::string(kPrefixed) +
                                "var clips = app.activeDocument.audioTracks.audioClipTracks[0].audioClips, "
                                "c = clips[0], r = clips[1];\n" +
                                cliptest::kStretchScript;
    lines = RunOnSession("--script-all", "stretch.js", stretch, status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(lines, (std::vector<std::string>{"2 1,0 96000", "Set Source Channel Routing"})) << errors;

    lines = RunOnSession("--script-all", "stretch.js",
                         std::string(kPrefixed) +
                             "var c = app.activeDocument.audioTracks.audioClipTracks[0].audioClips[0];\n"
                             "c.stretchParameters.ratio = 9;\n",
                         status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(errors.find("stretch.js:6: unknown parameter name or unusable preset"), std::string::npos) << errors;
}

TEST_F(HostClipScript, ScriptHearsTheClipsItAddsAndMoves)
{
    // The opened a.wav is not the session, so filtering by id finds it among the documents. The
    // listener compares the clip's id when an event is delivered, and the events wait until the
    // script has ended. By then id has its value, so even the Added event, caused before id was
    // assigned, prints true.
    const std::string path =
        Script("events.js", std::string(kPrefixed) +
                                "var s = app.activeDocument, id = '';\n"
                                "function heard(e) { console.log(e.type, e.trackName, e.clipID === id); }\n"
                                "s.addEventListener(AudioClipEvent.EVENT_ADDED, heard);\n"
                                "s.addEventListener(AudioClipEvent.EVENT_MOVED, heard);\n"
                                "var a = app.documents.filter(function (d) { return d.id !== s.id; })[0];\n"
                                "var c = s.audioTracks.audioClipTracks[0].audioClips.add(a);\n"
                                "id = c.id;\n"
                                "c.startTime = 4800;\n"
                                "console.log('moved', c.startTime);\n");
    int status = 0;
    std::string errors;
    // Run directly and not through RunOnSession, because the script needs a.wav as an open
    // document and a session without clips. The marked lines are therefore picked out here in the
    // same way.
    const std::vector<std::string> lines =
        Lines(Run("--open '" + wav_ + "' " + NewSession() + " --script '" + path + "'", status, errors));
    EXPECT_EQ(status, 0) << errors;
    std::vector<std::string> script;
    for (const std::string& line : lines)
        if (line.rfind("script: ", 0) == 0)
            script.push_back(line.substr(8));
    // The run ends once the queued events were delivered, after the script's own lines.
    EXPECT_EQ(script, (std::vector<std::string>{"moved 4800", "AudioClipEvent.Added Track 1 true",
                                                "AudioClipEvent.Moved Track 1 true"}))
        << errors;
}

TEST_F(HostScript, HelpListsTheScriptOptions)
{
    int status = 0;
    std::string errors;
    const std::string out = Run("--help", status, errors);
    EXPECT_EQ(status, 0);
    for (const char* option : {"--script FILE.js [ARG...]", "--script-all FILE.js [ARG...]", "--script-time S",
                               "--script-memory MIB"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    // After the --batch lines.
    EXPECT_LT(out.find("--batch \"VERB ARGS\""), out.find("--script FILE.js"));
}

// frame.js FRAME OUT: the document whose path is clip.mp4 (the open makes its audio document the
// active one).
constexpr const char* kFrameScript = R"(
var video = app.documents.filter(function (d) { return /\/clip\.mp4$/.test(d.path); })[0];
console.log(video.saveVideoFrameAsPng(parseInt(app.arguments[0], 10), app.arguments[1]));
)";

TEST_F(HostScript, ScriptAllSavesTheFrameAsPng)
{
    const std::string clip = (DocumentsDir() / "clip.mp4").string();
    ASSERT_TRUE(videoframes::MakeVideo(clip, 50, true));
    const std::string script = Script("frame.js", kFrameScript);
    const std::string out = (DocumentsDir() / "out.png").string();
    int status = 0;
    std::string errors;
    // The words after the script are its arguments: the frame number 10, which the script turns
    // into a number with parseInt, and the path of the picture.
    EXPECT_EQ(ScriptLinesOf(Run("--open '" + clip + "' --script-all '" + script + "' 10 '" + out + "'",
                              status, errors)),
              std::vector<std::string>{"true"});
    EXPECT_EQ(status, 0) << errors;
    const videoframes::Picture saved = videoframes::DecodePng(out);
    ASSERT_EQ(saved.width, 64);
    ASSERT_EQ(saved.height, 48);
    // The saved picture is held against frame 10 as ffmpeg decodes it from the same file. An equal
    // number of bytes is required first, as the loop reads both arrays by one index.
    const videoframes::Picture reference = videoframes::FfmpegFrame(clip, 10, 64, 48);
    ASSERT_EQ(reference.rgba.size(), saved.rgba.size());
    int worst = 0;
    for (size_t i = 0; i < saved.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(saved.rgba[i]) - int(reference.rgba[i])));
    // The largest difference in a single colour value may be 2 of 255, which leaves room for
    // rounding in the two conversions from video colours. An average could hide a few pixels that
    // are badly wrong.
    EXPECT_LE(worst, 2);

    // The clip's audio document is the active one; the video document is another.
    const std::string probe = Script("probe.js", R"(
        var clip = app.arguments[0];
        var video = app.documents.filter(function (d) { return d.path == clip; })[0];
        console.log(app.activeDocument.displayName, app.documents.length);
        console.log(typeof video.saveVideoFrameAsPng, video.saveVideoFrameAsPng(50, app.arguments[1]));
    )");
    const std::string outside = (DocumentsDir() / "outside.png").string();
    // The video has 50 frames, numbered from 0 to 49, so 50 is the first number past the end. The
    // call answers false, does not throw, and writes no file.
    EXPECT_EQ(ScriptLinesOf(Run("--open '" + clip + "' --script-all '" + probe + "' '" + clip + "' '" + outside + "'",
                              status, errors)),
              (std::vector<std::string>{"clip_audio 2", "function false"}));
    EXPECT_EQ(status, 0) << errors;
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(HostScript, UnderScriptAVideoIsAPlainDocument)
{
    const std::string clip = (DocumentsDir() / "clip.mp4").string();
    ASSERT_TRUE(videoframes::MakeVideo(clip, 20, true));
    // The video can be found and its path and id read, but saveVideoFrameAsPng and the class
    // VideoDocument are undefined under --script. Asking with typeof keeps their absence from
    // ending the script. The 36 is the length of the id, a Guid's text with its hyphens.
    const std::string script = Script("plain.js", R"(
        var clip = app.arguments[0];
        var video = app.documents.filter(function (d) { return d.path == clip; })[0];
        console.log(video.path == clip, typeof video.saveVideoFrameAsPng, typeof VideoDocument, video.id.length);
    )");
    int status = 0;
    std::string errors;
    EXPECT_EQ(ScriptLinesOf(Run("--open '" + clip + "' --script '" + script + "' '" + clip + "'", status, errors)),
              std::vector<std::string>{"true undefined undefined 36"});
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostScript, FrameIntoAMissingFolderIsAScriptError)
{
    const std::string clip = (DocumentsDir() / "clip.mp4").string();
    ASSERT_TRUE(videoframes::MakeVideo(clip, 20, true));
    const std::string script = Script("frame.js", kFrameScript);
    // Frame 1 exists in a video of 20 frames, so the missing folder is what makes the call fail.
    // It throws here, unlike the FLAC export, which answers false for such a path, and unlike a
    // frame past the end; the script's console.log therefore prints nothing.
    const std::string out = (DocumentsDir() / "missing" / "out.png").string();
    int status = 0;
    std::string errors;
    EXPECT_TRUE(ScriptLinesOf(Run("--open '" + clip + "' --script-all '" + script + "' 1 '" + out + "'",
                                status, errors))
                    .empty());
    EXPECT_EQ(status, 1);
    // Checks that the error names the script, and leaves the wording of the message open.
    EXPECT_NE(errors.find(script), std::string::npos) << errors;
}

} // namespace
