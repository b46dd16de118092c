// Every test program runs with its own temporary root (HV_TEMP_DIR) unless one is set already, so
// the audio folders of the back end's runs land there and go with it, never in the user's folders.
// Fixtures that move the roots for one test (IsolatedFolders) still do.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

class ProcessTempFolder : public ::testing::Environment {
public:
    ProcessTempFolder()
    {
        if (std::getenv("HV_TEMP_DIR"))
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "hvtest-process-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        folder_ = pattern;
        ::setenv("HV_TEMP_DIR", folder_.c_str(), 1);
    }
    ~ProcessTempFolder() override
    {
        if (folder_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::string folder_;
};

// Set before any test (and any static of a test) runs; gtest owns and deletes it at exit.
[[maybe_unused]] ::testing::Environment* const gProcessTempFolder =
    ::testing::AddGlobalTestEnvironment(new ProcessTempFolder);

} // namespace
