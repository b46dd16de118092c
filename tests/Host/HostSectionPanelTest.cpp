#include <sys/wait.h>

#include <string>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "HostProgram.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"

using hosttest::RunHost;

class HostSectionPanel : public hvtest::IsolatedFolders {};

TEST_F(HostSectionPanel, TheDurationSectionStretchesAClipAndUndoes)
{
    hvtest::TempDir files;
    const std::string wav = (files / "a.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 480000));
    const std::string start = "--prefs '" + (files / "prefs").string() + "' --session 'new " +
                              (files / "s.hvsx").string() + " 48000 stereo' --session 'insert " + wav + "' ";
    int status = 0;
    std::string errors;
    // 20 s of the target's range 0 to 86400 s.
    const std::string printed =
        RunHost(start + "--session 'panel 1:1 model_duration' --session 'panel-set 1:1 model_duration 0=1 "
                        "1=0.000231481477' --session clips --session undo --session clips",
                status, errors);
    EXPECT_EQ(status, 0) << printed << errors;
    for (const char* line :
         {"panel 1:1 model_duration\r\n0 duration_enabled 1 1 0\r\n1 duration_target 0.000115741 10 0\r\n",
          "7 duration_remix_smoothness 0.5 0.5 0\r\n", "1 duration_target 0.000231481 20 0\r\n",
          "1:1 \"a\" start 0 end 960000 ratio 2", "undo\r\n", "1:1 \"a\" start 0 end 480000 selected"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    EXPECT_EQ(printed.find("\r\n8 duration"), std::string::npos) << "eight parameters\n" << printed;
    EXPECT_LT(printed.find("end 960000"), printed.find("undo\r\n"));

    struct Failure {
        const char* line;
        const char* why;
    };
    const Failure failures[] = {
        {"panel 1:1 nope", "no such section: nope"},
        {"panel-set 1:1 model_duration 8=0.5", "no parameter 8 in model_duration"},
        {"panel-set 1:1 model_duration 1", "expected ID=VALUE, not 1"},
        {"panel 2:1 model_duration", "2:1"},
    };
    for (const Failure& f : failures) {
        RunHost(start + "--session '" + f.line + "'", status, errors);
        ASSERT_TRUE(WIFEXITED(status)) << f.line;
        EXPECT_EQ(WEXITSTATUS(status), 1) << f.line;
        EXPECT_NE(errors.find(f.why), std::string::npos) << f.line << "\n" << errors;
    }
}
