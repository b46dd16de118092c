#pragma once
// Isolated folders with the test usage-logging service installed where the loader looks for it.

#include <filesystem>
#include <string>

#include "TempFolders.h"
#include "Telvo/private/OrvaneVexliLoader.h"
#include "Telvo/private/OrvaneVexliService.h"
#include "TestServiceRecorder.h"
#include "chronlog/Record.h"
#include "zvcore/config/UsageLogger.h"

namespace hvtest {

class ServiceFolders : public IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        std::filesystem::create_directories(AppDir());
        WrapperOrvaneVexliEnableCrashDetection(false);
        chronlog::ClearRecord();
    }
    void TearDown() override
    {
        zvcore::config::UsageLogger::Set(nullptr);
        WrapperOrvaneVexliTerminate();
        chronlog::ClearRecord();
        chronlog::SetLogGeneratingRequired(true);
        IsolatedFolders::TearDown();
    }

    /// Copies a build of the test service ("complete", "null_handle", "without_<entry point>").
    void InstallService(const std::string& variant, const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(HV_TELVO_TEST_SERVICE_DIR) / (variant + ".so"),
                                   folder / app::telvo::kServiceLibraryFileName,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void InstallService(const std::string& variant = "complete") { InstallService(variant, AppDir()); }

    void SetPolicy(const std::string& content)
    {
        WriteFile(CommonDir() / app::telvo::kPolicyKeyPath / app::telvo::kPolicyValueName, content);
    }

    // Outlives TearDown, which may still stop the service that writes into it.
    TestServiceRecorder recorder;
};

} // namespace hvtest
