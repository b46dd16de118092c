// hvhost --script with the "Transport" object: a script that plays hears the transport's events
// and the run waits for them; what it plays goes to the --play-to file once (the script is the
// transport verb), and a refused request is a plain false.

#include <sndfile.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

// Numbers the samples in interleaved order and wraps at 4096, giving values from -0.5 to just
// below 0.5. Frame 0 gives -0.5 on channel 0, frame 1024 gives 2048 / 4096 - 0.5 = 0, and the
// pattern repeats every 2048 frames.
float Ramp(int64_t frame, int channel) { return float((frame * 2 + channel) % 4096) / 4096.0f - 0.5f; }

// Keeps the sound file and the scripts in one temporary folder and the preferences in another,
// both new for each test.
class HostTransportScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        wav_ = (files_ / "a.wav").string();
        // Half a second.
        ASSERT_TRUE(mediatest::WriteSoundFile(wav_, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 24000, Ramp));
    }
    // Writes the source to a file and returns its path, since the program takes scripts as files.
    std::string Script(const std::string& name, const std::string& source) const
    {
        return hvtest::WriteFile(files_ / name, source).string();
    }
    std::string Run(const std::string& arguments, int& status, std::string& errors) const
    {
        return hosttest::RunHostWithPrefs(prefs_.Path(), arguments, status, errors);
    }

    hvtest::TempDir files_, prefs_;
    std::string wav_;
};

TEST_F(HostTransportScript, PlayPrintsTheEventsAndPlaysTheFileOnce)
{
    // The listeners are added before play() so that no event is missed. The last statement prints
    // two values: the new object is not the Transport object itself, and the play request was
    // accepted.
    const std::string script = Script("transport.js",
                                      "function heard(e) { console.log(e.type); }\n"
                                      "Transport.addEventListener(TransportEvent.EVENT_PLAYERSTARTED, heard);\n"
                                      "Transport.addEventListener(TransportEvent.EVENT_PLAYERSTOPPED, heard);\n"
                                      "var t = new Transport();\n"
                                      "console.log(t === Transport, t.play());\n");
    const std::string heard = (files_ / "out.wav").string();
    int status = -1;
    std::string errors;
    const std::string out = Run("--device-clock 20 --open '" + wav_ + "' --play-to '" + heard + "' --script '" +
                                    script + "'",
                                status, errors);
    // The script's own line precedes both events in the expected text, so play() returns before
    // the listeners are called.
    EXPECT_EQ(status, 0) << errors;
    // The open prints its own lines first; the script's are the last three.
    const std::string expected = "false true\nTransportEvent.PlayerStarted\nTransportEvent.PlayerStopped\n";
    // The sizes are unsigned, so a shorter output would make the subtraction wrap; this check has
    // to come first.
    ASSERT_GE(out.size(), expected.size()) << out;
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected) << out;
    EXPECT_EQ(out.find("played "), std::string::npos) << "the document was played by itself too:\n" << out;
    const mediatest::SoundFile played = mediatest::ReadSoundFile(heard);
    EXPECT_EQ(played.rate, 48000);
    // 24000 frames of two channels are 48000 samples. Playing the file a second time would make it
    // 96000.
    EXPECT_EQ(played.samples.size(), size_t(24000 * 2));
}

TEST_F(HostTransportScript, StopWithNothingPlayingIsFalse)
{
    // The document is open but was never started, so both the request and the property must be
    // false.
    const std::string script = Script("stop.js", "console.log(Transport.stop(), Transport.isPlaying);\n");
    int status = -1;
    std::string errors;
    const std::string out = Run("--open '" + wav_ + "' --script '" + script + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    const std::string expected = "false false\n";
    ASSERT_GE(out.size(), expected.size()) << out;
    EXPECT_EQ(out.substr(out.size() - expected.size()), expected) << out;
}

TEST_F(HostTransportScript, HostileScriptsEndWithoutACrash)
{
    // One script with its label for failure messages; succeeds chooses between the expected status
    // 0 and 1.
    struct Row {
        const char* what;
        const char* source;
        bool succeeds;
    };
    // In the first script n++ < 3 holds for n = 0, 1 and 2, so the handler restarts playback three
    // times at most and the chain of events comes to an end.
    const Row rows[] = {
        // Playing again and stopping at once from inside the stop: the run still ends.
        {"play and stop inside a stopped event",
         "var n = 0;\n"
         "Transport.addEventListener('TransportEvent.PlayerStopped', function () {\n"
         "  if (n++ < 3) { Transport.play(); Transport.stop(); }\n"
         "});\n"
         "Transport.play();\n",
         true},
        {"ten thousand transport objects",
         "var all = [];\n"
         "for (var i = 0; i < 10000; ++i) all.push(new Transport());\n"
         "console.log(all.length, all[9999].isPlaying);\n",
         true},
    };
    for (const Row& row : rows) {
        const std::string script = Script("hostile.js", row.source);
        int status = -1;
        std::string errors;
        // The script file is written again under the same name for each row, so the run has to
        // follow the write within the same pass.
        Run("--script-time 20 --device-clock 20 --open '" + wav_ + "' --script-all '" + script + "'", status, errors);
        EXPECT_EQ(status, row.succeeds ? 0 : 1) << row.what << "\n" << errors;
    }
}

} // namespace
