// Documents read the time preferences when they are made: the application settings are up, in
// memory only, for the whole test program.

#include <gtest/gtest.h>

#include "Preferences/ApplicationSettings.h"

namespace {

class SettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app::ApplicationSettings::Get().Initialize(false, kFile, nullptr); }
    void TearDown() override { app::ApplicationSettings::Get().Terminate(kFile, false); }

private:
    static constexpr auto kFile = app::ApplicationSettings::ApplicationSettingsFile;
};

[[maybe_unused]] ::testing::Environment* const gSettings = ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);

} // namespace
