// The program's shutting-down flag follows the initializer.
#include <gtest/gtest.h>

#include "RecordingServices.h"
#include "Startup/Initializer.h"
#include "TempFolders.h"
#include "hvcore/utility/Terminating.h"

namespace {

using hvcore::utility::IsTerminating;

/// Notes the flag at the first step of each sequence.
class FlagServices : public hvtest::RecordingServices {
public:
    void InitializePrefsConsole() override
    {
        terminatingAtFirstStartStep = IsTerminating();
        RecordingServices::InitializePrefsConsole();
    }
    void TerminateUnitTesting() override
    {
        terminatingAtFirstStopStep = IsTerminating();
        RecordingServices::TerminateUnitTesting();
    }

    bool terminatingAtFirstStartStep = true;
    bool terminatingAtFirstStopStep = false;
};

class TerminatingFlag : public hvtest::IsolatedFolders {};

TEST_F(TerminatingFlag, RaisedAsTerminationBeginsAndLoweredByTheNextStart)
{
    FlagServices services;
    app::Initializer initializer(services);
    auto start = [&] {
        initializer.Initialize(app::Initializer::kReadStoredState, [](const zvcore::UTF16String&) {},
                               [](const std::string&) { return true; });
    };
    start();
    EXPECT_FALSE(IsTerminating());
    initializer.Terminate();
    EXPECT_TRUE(services.terminatingAtFirstStopStep);
    EXPECT_TRUE(IsTerminating()); // until the module starts again
    start();
    EXPECT_FALSE(services.terminatingAtFirstStartStep);
    EXPECT_FALSE(IsTerminating());
    initializer.Terminate();
    hvcore::utility::SetTerminating(false);
}

} // namespace
