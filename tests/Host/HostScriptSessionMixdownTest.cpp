// hvhost --script-all and a session's mixdown: a script starts the mixdown of a session holding a
// click track, the run lasts until the job has ended, and the script's listener hears the new
// waveform document, as the next script finds it, with the session's length; a session with
// nothing to mix answers false.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostScriptSupport.h"

namespace {

using HostScriptSessionMixdown = hosttest::HostScripts;

TEST_F(HostScriptSessionMixdown, TheRunLastsUntilTheMixdownHasMadeItsDocument)
{
    const std::string mixdown = Script("mixdown.js", "console.log(app.activeDocument.mixdownToNewFile());\n");
    const std::string after = Script("after.js", "var d = app.documents, last = d[d.length - 1];\n"
                                                 "console.log(d.length, last.displayName, last.duration);\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run(
        NewSession({ClickTrack() + " track=1"}) + " --script-all '" + mixdown + "' --script-all '" + after + "'",
        status, errors);
    EXPECT_EQ(status, 0) << errors;
    // The session, the clip's file and the mixdown.
    EXPECT_EQ(Last(lines, 2), (std::vector<std::string>{"true", "3 s Mixdown 1 96000"})) << errors;
}

TEST_F(HostScriptSessionMixdown, TheScriptHearsTheNewDocumentOfItsMixdown)
{
    const std::string mixdown = Script("mixdown.js", "app.addEventListener(DocumentEvent.EVENT_NEW, function (e) {\n"
                                                     "    var d = app.documents;\n"
                                                     "    for (var i = 0; i < d.length; ++i)\n"
                                                     "        if (d[i].id == e.documentID)\n"
                                                     "            console.log('new', d[i].displayName, d[i].duration);\n"
                                                     "});\n"
                                                     "console.log(app.activeDocument.mixdownToNewFile());\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines =
        Run(NewSession({ClickTrack() + " track=1"}) + " --script-all '" + mixdown + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    // The run ends only once the job has made its document, which the listener hears.
    EXPECT_EQ(Last(lines, 2), (std::vector<std::string>{"true", "new s Mixdown 1 96000"})) << errors;
}

TEST_F(HostScriptSessionMixdown, ASessionWithNothingToMixAnswersFalse)
{
    const std::string mixdown = Script("mixdown.js", "console.log(app.activeDocument.mixdownToNewFile(),\n"
                                                     "            app.documents.length);\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines =
        Run(NewSession() + " --script-all '" + mixdown + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(Last(lines, 1), std::vector<std::string>{"false 1"}) << errors;
}

} // namespace
