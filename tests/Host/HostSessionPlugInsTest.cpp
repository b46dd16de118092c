// --session "plugins": the session plug-ins the host knows, run as a program over test modules and
// in-process for the cached state, which only the plug-in information cache gives.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostProgram.h"
#include "SessionEdits.h"
#include "SessionHost/SessionHost.h"
#include "TempFolders.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;

const char* const kGood = "0b7f1a52-3c1e-4d5e-9f00-5e55105e0001";
const char* const kSecond = "0b7f1a52-3c1e-4d5e-9f00-5e55105e00aa";

class HostSessionPlugIns : public hvtest::IsolatedFolders {
protected:
    void Install(const std::string& module)
    {
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        fs::copy_file(fs::path(HV_TEST_SESSION_MODULE_DIR) / (module + ".hses"), folder / (module + ".hses"));
    }
};

TEST_F(HostSessionPlugIns, ListsTheLoadedAndTheRefusedModules)
{
    Install("Good");
    Install("NullInArray");
    Install("Version2"); // refused in its handshake
    int status = 0;
    const std::string out = hosttest::RunHost("--session plugins", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(std::string("  plugin ") + kGood +
                       " module=Good state=loaded description=\"Test Good\" inputs=txs outputs=txs\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("module=NullInArray state=loaded description=\"Test NullInArray\" inputs=a,b outputs=\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  plugin - module=Version2 state=failed\r\n"), std::string::npos) << out;

    const std::string help = hosttest::RunHost("--help", status);
    EXPECT_NE(help.find(" plugins\n"), std::string::npos) << help;
    std::string errors;
    hosttest::RunHost("--session \"plugins all\"", status, errors);
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find("plugins"), std::string::npos) << errors;
}

TEST_F(HostSessionPlugIns, ACachedPlugInIsListedUntilItsFirstUse)
{
    zvcore::threads::RegisterMainThread();
    Install("Good");
    Install("Second");
    app::SessionPlugInInfo cached;
    cached.id = zvcore::utility::Guid::FromString(kSecond);
    cached.moduleName = u"Second";
    cached.description = u"From the cache";
    cached.inputs = {{{u"txs"}, u"Text Session"}};
    const std::vector<app::SessionPlugInInfo> cache = {cached};
    ASSERT_TRUE(app::SessionHost::Instance().Initialize(&cache, {}));

    std::string printed;
    zvcore::UTF16OutputStream out([&](const zvcore::UTF16String& text) { printed += zvcore::UTF16to8(text); });
    zvcore::UTF16OutputStream err([](const zvcore::UTF16String&) {});
    ASSERT_TRUE(hvhost::RunSessionEdit("plugins", out, err));
    EXPECT_EQ(printed, std::string("  plugin ") + kGood +
                           " module=Good state=loaded description=\"Test Good\" inputs=txs outputs=txs\r\n"
                           "  plugin " + kSecond +
                           " module=Second state=cached description=\"From the cache\" inputs=txs outputs=\r\n");
    app::SessionHost::Instance().Terminate();
}

} // namespace
