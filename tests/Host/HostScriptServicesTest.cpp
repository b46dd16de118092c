// hvhost --script and --script-all with the script service classes: two files matched to a
// loudness standard by a script and measured by libebur128; the MD5 a script prints against
// md5sum of the samples sox decodes; preferences a script stores, read back by the next run.

#include <ebur128.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostScriptSupport.h"

namespace {

class HostScriptServices : public hosttest::HostScripts {
protected:
    /// What the run printed.
    std::string Run(const std::string& arguments, int& status, std::string& errors) const
    {
        return RunText(arguments, status, errors);
    }
};

/// What a shell command prints.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

/// The integrated loudness libebur128 reads of a sound file; NAN when it cannot.
double IntegratedLoudness(const std::string& path)
{
    const mediatest::SoundFile file = mediatest::ReadSoundFile(path);
    if (file.channels == 0)
        return NAN;
    ebur128_state* state = ebur128_init(unsigned(file.channels), unsigned(file.rate), EBUR128_MODE_I);
    if (!state)
        return NAN;
    double loudness = NAN;
    if (ebur128_add_frames_float(state, file.samples.data(), size_t(file.frames)) != EBUR128_SUCCESS ||
        ebur128_loudness_global(state, &loudness) != EBUR128_SUCCESS)
        loudness = NAN;
    ebur128_destroy(&state);
    return loudness;
}

// match.js A B OUT-A OUT-B: both matched to EBU R 128 and saved as copies.
constexpr const char* kMatchScript = R"(
var a = app.openDocument(app.arguments[0]), b = app.openDocument(app.arguments[1]);
var m = new MatchLoudness();
m.type = 'ebu-r128';
m.addDocument(a);
m.addDocument(b);
console.log(m.documents.length, m.matchLoudness(), m.documents.length, m.tolerance);
try {
    console.log(a.saveAs(app.arguments[2], true), b.saveAs(app.arguments[3], true));
} catch (e) {
    console.log(e.message);
}
)";

TEST_F(HostScriptServices, TwoFilesAreMatchedToTheStandard)
{
    // Five seconds each, one quiet and one loud.
    const std::string a = Sound("a.wav", 2, 240000, [](int64_t i, int c) { return 0.05f * mediatest::Signal(c, i) * 8.0f; });
    const std::string b =
        Sound("b.wav", 2, 240000, [](int64_t i, int c) { return float(0.4 * std::sin(0.05 * double(i + c))); });
    const double before = IntegratedLoudness(b);
    const std::string path = Script("match.js", kMatchScript);
    int status = 0;
    std::string errors;
    const std::string outA = Path("a-matched.wav"), outB = Path("b-matched.wav");
    const std::string out =
        Run("--script-all '" + path + "' '" + a + "' '" + b + "' '" + outA + "' '" + outB + "'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    ASSERT_EQ(out.substr(0, out.find('\n') + 1), "2 true 0 0.5\n");
    // Saving copies from scripts lands with the WaveDocument's export.
    if (out.find("not implemented") != std::string::npos)
        GTEST_SKIP() << "saveAs is not implemented yet";
    EXPECT_EQ(out, "2 true 0 0.5\ntrue true\n");
    for (const std::string& matched : {outA, outB}) {
        SCOPED_TRACE(matched);
        const double loudness = IntegratedLoudness(matched);
        EXPECT_NEAR(loudness, -23.0, 0.5);
    }
    EXPECT_GT(std::fabs(before + 23.0), 3.0) << "the loud file was changed";
}

TEST_F(HostScriptServices, TheDigestOfAMonoFileIsThatOfItsSamplesAsFloats)
{
    const std::string a = Path("a.wav");
    ASSERT_TRUE(mediatest::WriteSoundFile(a, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 30000));
    const std::string path = Script("md5.js", "console.log(MD5.hash(app.openDocument(app.arguments[0])));\n");
    int status = 0;
    std::string errors;
    const std::string out = Run("--script-all '" + path + "' '" + a + "'", status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string sum = Output("sox '" + a + "' -t f32 - | md5sum");
    ASSERT_GE(sum.size(), 32u);
    EXPECT_EQ(out, sum.substr(0, 32) + "\n");
}

TEST_F(HostScriptServices, APreferenceOutlivesTheRun)
{
    const std::string store = Script("store.js", "console.log(Preferences.setStringValue('greeting', app.arguments[0]),\n"
                                                 "            Preferences.setNumberValue('count', 3));\n");
    const std::string read = Script("read.js", "console.log(Preferences.getStringValue('greeting'),\n"
                                               "            Preferences.getNumberValue('count'));\n"
                                               "try { Preferences.getBoolValue('greeting'); }\n"
                                               "catch (e) { console.log(e.message); }\n");
    int status = 0;
    std::string errors;
    EXPECT_EQ(Run("--script '" + store + "' 'hello there'", status, errors), "true true\n");
    ASSERT_EQ(status, 0) << errors;
    EXPECT_EQ(Run("--script '" + read + "'", status, errors), "hello there 3\nValue could not be retrieved\n");
    EXPECT_EQ(status, 0) << errors;
}

} // namespace
