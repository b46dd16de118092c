// hvhost --script-all and a session's music remix: over a session whose clip of generated music (a
// drum click on every beat under chords) the remix verb has analysed, a script fits the clip to
// five seconds as one history entry; a range key that is not a number ends the script with the
// value error at its line.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeneratedMusic.h"
#include "HostScriptSupport.h"

namespace {

class HostScriptSessionRemix : public hosttest::HostScripts {
protected:
    /// A session holding sixteen seconds of the music on its first track, remixed to eight seconds
    /// (the analysis finds its beats and leaves valid remix data), then the script.
    std::vector<std::string> RunRemix(const std::string& script, int& status, std::string& errors) const
    {
        const auto music = hvtest::GenerateMusic(48000, 16.0);
        const std::string file = Sound("music.wav", 2, int64_t(music[0].size()),
                                       [&](int64_t i, int c) { return music[size_t(c)][size_t(i)]; });
        return Run(NewSession({file + " track=1"}) + " --session 'remix 1:1 8' --script-all '" + script + "'", status,
                   errors);
    }
    static std::string Opening()
    {
        return "var s = app.activeDocument, clip = s.getAudioTrack(1).audioClips[0];\n";
    }
};

TEST_F(HostScriptSessionRemix, AScriptFitsTheAnalysedClipToFiveSeconds)
{
    const std::string path = Script("remix.js", Opening() +
                                                    "console.log(s.retargetClip(clip, 5 * 48000));\n"
                                                    "var levels = s.undoStack.getLevelDescriptions();\n"
                                                    "console.log(levels[levels.length - 1]);\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = RunRemix(path, status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(Last(lines, 2), (std::vector<std::string>{"true", "Changed Retarget Parameters"})) << errors;
}

TEST_F(HostScriptSessionRemix, ARangeStartThatIsNoNumberEndsTheScriptAtItsLine)
{
    const std::string path = Script("remix.js", Opening() +
                                                    "var p = new PropertyList();\n"
                                                    "p.setFloat('SourceClipRangeStart', NaN);\n"
                                                    "console.log(s.retargetClip(clip, 5 * 48000, p));\n"
                                                    "console.log('not reached');\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = RunRemix(path, status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find(path + ":4: unknown parameter name or unusable preset\n"), std::string::npos) << errors;
    for (const std::string& line : lines)
        EXPECT_NE(line, "not reached");
}

} // namespace
