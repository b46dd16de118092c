// hvhost --script-all and the sound panel: a script builds a "Tonewise" object over a session's two
// clips, sets their mix type and the pan section's position, and prints through a second object the
// mix type, the position and the pan section's parameter names; an unknown user preset ends the
// script with the script error at its line.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostScriptSupport.h"
#include "zvscripting/ScriptException.h"

namespace {

class HostScriptSoundPanel : public hosttest::HostScripts {
protected:
    /// A new session with a.wav twice on its first track, the second at two seconds.
    std::string Session() const
    {
        const std::string wave = Sound("a.wav", 2, 48000, [](int64_t i, int) { return float(i % 100) / 400.0f; });
        return NewSession({wave + " track=1", wave + " track=1 at=96000"});
    }
    /// The script's opening: the panel over the first track's clips.
    static std::string Opening()
    {
        return "var s = app.activeDocument, clips = s.getAudioTrack(1).audioClips, list = [];\n"
               "for (var i = 0; i < clips.length; ++i) list.push(clips[i]);\n"
               "var t = new Tonewise(s, list);\n";
    }
};

TEST_F(HostScriptSoundPanel, AScriptSetsTheMixTypeAndAPanParameter)
{
    const std::string path =
        Script("panel.js", Opening() +
                               "t.mixType = Tonewise.MIX_TYPE_MODE_DIALOGUE;\n"
                               "console.log(t.getSection(TonewiseSection.PAN).setParamNormalized("
                               "TonewiseSection.PAN_POSITION, 1.0));\n"
                               "var again = new Tonewise(s, list), pan = again.getSection(TonewiseSection.PAN);\n"
                               "console.log(again.mixType);\n"
                               "console.log(pan.getParamNormalized(TonewiseSection.PAN_POSITION));\n"
                               "var names = [];\n"
                               "for (var id = 0; id < pan.getNumParams(); ++id) names.push(pan.getParamName(id));\n"
                               "console.log(names.join(' '));\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run(Session() + " --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(Last(lines, 4),
              (std::vector<std::string>{"true", "mode_dialogue", "1", "pan_enabled pan_position pan_locked"}))
        << errors;
}

TEST_F(HostScriptSoundPanel, AnUnknownUserPresetEndsTheScriptAtItsLine)
{
    const std::string path = Script("preset.js", Opening() +
                                                     "t.mixType = 'mode_music';\n"
                                                     "t.userPresetGuid = '0a0b0c0d-0000-4000-8000-0000000000ff';\n"
                                                     "console.log('not reached');\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run(Session() + " --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 1);
    const std::string text = zvscripting::GetExceptionString(zvscripting::kScriptException_Unusable);
    EXPECT_NE(errors.find(path + ":5: " + text), std::string::npos) << errors;
    for (const std::string& line : lines)
        EXPECT_NE(line, "not reached");
}

} // namespace
