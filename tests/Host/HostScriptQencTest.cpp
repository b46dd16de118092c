// hvhost --script-all with the encoder objects, where no encoder is installed: the install check,
// a connection event saying the connect failed, the formats request's error event with no formats,
// an uncaught error in a listener, which ends the run naming the script's file and line, and a
// session handed to the queue without a preset, refused at its line with the session unchanged.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostScriptSupport.h"

namespace {

using HostScriptQenc = hosttest::HostScripts;

// One function listens for both outcomes of the request, so the printed e.type tells which of them
// came.
TEST_F(HostScriptQenc, WithoutAnEncoderTheConnectFailsAndTheFormatsRequestIsAnError)
{
    const std::string path = Script(
        "qenc.js",
        "console.log('isInstalled', QencServer.isInstalled);\n"
        "QencServer.addEventListener(TandrelConnectionEvent.EVENT_CONNECTION, function (e) {\n"
        "    console.log('connection', e.connected, e.name); });\n"
        "function formats(e) { console.log(e.type, e.formats.length); }\n"
        "QencServer.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS, formats);\n"
        "QencServer.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_ERROR, formats);\n"
        "QencServer.connect();\n"
        "QencServer.requestFormats();\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run("--script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 0) << errors;
    // The request is made even though the connect failed, and it still gets its answer, after the
    // connection event. The closing 0 shows that e.formats is an empty list rather than undefined,
    // whose length could not be read. A failed connect does not fail the run.
    EXPECT_EQ(lines, (std::vector<std::string>{"isInstalled false", "connection false Orvane Qenc Encoder",
                                               "QencFormatsEvent.RequestFormats.Error 0"}))
        << errors;
}

TEST_F(HostScriptQenc, AnUncaughtErrorInAListenerNamesTheFileAndLine)
{
    // The error event brings an empty list, so e.formats[0] is undefined and calling a method on
    // it throws. That call stands on the script's third line, the number looked for below.
    const std::string path = Script("qenc.js",
                                    "QencServer.addEventListener(QencFormatsEvent.EVENT_REQUESTFORMATS_ERROR,\n"
                                    "    function (e) {\n"
                                    "        e.formats[0].requestPresets();\n"
                                    "    });\n"
                                    "QencServer.requestFormats();\n");
    int status = 0;
    std::string errors;
    const std::vector<std::string> lines = Run("--script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(errors.find("qenc.js:3: "), std::string::npos) << errors;
}

TEST_F(HostScriptQenc, ThePlainScriptOptionLeavesTheExcludedItemsOut)
{
    // typeof gives "undefined" for a missing property without throwing, so the script can ask for
    // both members. QencServer itself must exist even here, with connect present and isInstalled
    // left out.
    const std::string path = Script("plain.js", "console.log(typeof QencServer.isInstalled, typeof QencServer.connect);\n");
    int status = 0;
    std::string errors;
    EXPECT_EQ(Run("--script '" + path + "'", status, errors), std::vector<std::string>{"undefined function"});
    EXPECT_EQ(status, 0) << errors;
}

TEST_F(HostScriptQenc, QueueingASessionWithoutAPresetIsRefusedAtItsLine)
{
    // The session file's writer and reader.
    InstallSessionModule();
    const std::string session = SessionPath();
    int status = 0;
    std::string errors;
    // The first run only creates and saves the session, giving the second one a file to open and
    // the checks something to compare with.
    Run(NewSession() + " --session save", status, errors);
    ASSERT_EQ(status, 0) << errors;
    const std::string before = hvtest::ReadFile(session);
    // The time is kept as well as the bytes, since a rewrite with identical content would pass the
    // comparison of bytes alone.
    const auto written = std::filesystem::last_write_time(session);

    const std::string work = (DocumentsDir() / "work").string();
    const std::string path = Script("queue.js",
                                    "var s = app.activeDocument;\n"
                                    "QencServer.addMultitrackDocumentToQueue(s, null, '" + work + "', '" +
                                        (DocumentsDir() / "out.mp4").string() + "');\n"
                                    "console.log('not reached');\n");
    const std::vector<std::string> lines = Run("--open '" + session + "' --script-all '" + path + "'", status, errors);
    EXPECT_EQ(status, 1);
    // This fixture does not strip the lines about opened files, so the output need not be empty;
    // only the script's own line must be absent.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("not reached"), std::string::npos);
    EXPECT_NE(errors.find("queue.js:2: No object of type 'QencPreset' passed as parameter 'preset'."), std::string::npos)
        << errors;
    EXPECT_EQ(hvtest::ReadFile(session), before);
    EXPECT_EQ(std::filesystem::last_write_time(session), written);
    // The refusal comes before any work is done: the folder named in the call has not been made.
    EXPECT_FALSE(std::filesystem::exists(work));
}

} // namespace
