// hvhost --script-all and a session's mixdown: a script starts the mixdown of a session holding a
// click track, the run lasts until the job has ended, and the script's listener hears the new
// waveform document, as the next script finds it, with the session's length; a session with
// nothing to mix answers false.

#include <sndfile.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

namespace {

class HostScriptSessionMixdown : public hvtest::IsolatedFolders {
protected:
    std::vector<std::string> Run(const std::string& arguments, int& status, std::string& errors) const
    {
        const std::string out =
            hosttest::RunHost("--prefs '" + PrefsDir().string() + "' " + arguments, status, errors);
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string Script(const std::string& name, const std::string& source) const
    {
        return hvtest::WriteFile(DocumentsDir() / name, source).string();
    }
    /// Two seconds at 48 kHz, a short click every half second.
    std::string ClickTrack() const
    {
        const std::string path = (DocumentsDir() / "click.wav").string();
        EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 96000,
                                              [](int64_t i, int) { return i % 24000 < 48 ? 0.8f : 0.0f; }));
        return path;
    }
};

TEST_F(HostScriptSessionMixdown, TheRunLastsUntilTheMixdownHasMadeItsDocument)
{
    const std::string session = (DocumentsDir() / "s.hvsx").string();
    const std::string mixdown = Script("mixdown.js", "console.log(app.activeDocument.mixdownToNewFile());\n");
    const std::string after = Script("after.js", "var d = app.documents, last = d[d.length - 1];\n"
                                                 "console.log(d.length, last.displayName, last.duration);\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines =
        Run("--session 'new " + session + " 48000 stereo' --session 'add-clip " + ClickTrack() +
                " track=1' --script-all '" + mixdown + "' --script-all '" + after + "'",
            status, errors);
    EXPECT_EQ(status, 0) << errors;
    // The session, the clip's file and the mixdown.
    const std::vector<std::string> expected = {"true", "3 s Mixdown 1 96000"};
    ASSERT_GE(lines.size(), expected.size()) << errors;
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(HostScriptSessionMixdown, TheScriptHearsTheNewDocumentOfItsMixdown)
{
    const std::string session = (DocumentsDir() / "s.hvsx").string();
    const std::string mixdown = Script("mixdown.js", "app.addEventListener(DocumentEvent.EVENT_NEW, function (e) {\n"
                                                     "    var d = app.documents;\n"
                                                     "    for (var i = 0; i < d.length; ++i)\n"
                                                     "        if (d[i].id == e.documentID)\n"
                                                     "            console.log('new', d[i].displayName, d[i].duration);\n"
                                                     "});\n"
                                                     "console.log(app.activeDocument.mixdownToNewFile());\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run("--session 'new " + session + " 48000 stereo' --session 'add-clip " +
                                                   ClickTrack() + " track=1' --script-all '" + mixdown + "'",
                                               status, errors);
    EXPECT_EQ(status, 0) << errors;
    // The run ends only once the job has made its document, which the listener hears.
    const std::vector<std::string> expected = {"true", "new s Mixdown 1 96000"};
    ASSERT_GE(lines.size(), expected.size()) << errors;
    EXPECT_EQ(std::vector<std::string>(lines.end() - expected.size(), lines.end()), expected);
}

TEST_F(HostScriptSessionMixdown, ASessionWithNothingToMixAnswersFalse)
{
    const std::string session = (DocumentsDir() / "s.hvsx").string();
    const std::string mixdown = Script("mixdown.js", "console.log(app.activeDocument.mixdownToNewFile(),\n"
                                                     "            app.documents.length);\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines =
        Run("--session 'new " + session + " 48000 stereo' --script-all '" + mixdown + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    ASSERT_FALSE(lines.empty()) << errors;
    EXPECT_EQ(lines.back(), "false 1");
}

} // namespace
