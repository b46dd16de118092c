// hvhost --script-all with the encoder objects, where no encoder is installed: the install check,
// a connection event saying the connect failed, the formats request's error event with no formats,
// and an uncaught error in a listener, which ends the run naming the script's file and line.

#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TempFolders.h"

namespace {

class HostScriptQenc : public hvtest::IsolatedFolders {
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
};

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
    EXPECT_EQ(lines, (std::vector<std::string>{"isInstalled false", "connection false Orvane Qenc Encoder",
                                               "QencFormatsEvent.RequestFormats.Error 0"}))
        << errors;
}

TEST_F(HostScriptQenc, AnUncaughtErrorInAListenerNamesTheFileAndLine)
{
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
    const std::string path = Script("plain.js", "console.log(typeof QencServer.isInstalled, typeof QencServer.connect);\n");
    int status = 0;
    std::string errors;
    EXPECT_EQ(Run("--script '" + path + "'", status, errors), std::vector<std::string>{"undefined function"});
    EXPECT_EQ(status, 0) << errors;
}

} // namespace
