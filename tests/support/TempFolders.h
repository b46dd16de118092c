#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hvtest {

/// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// Moves every folder root of the program (HV_PREFS_DIR, HV_COMMON_DIR, HV_TEMP_DIR, HV_APP_DIR,
/// HV_DOCUMENTS_DIR) into its own sub-folder of a TempDir for the life of the fixture, and restores
/// the previous environment afterwards.
class IsolatedFolders : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path PrefsDir() const { return root_->Path() / "prefs"; }
    std::filesystem::path CommonDir() const { return root_->Path() / "common"; }
    std::filesystem::path TempFolder() const { return root_->Path() / "temp"; }
    std::filesystem::path AppDir() const { return root_->Path() / "app"; }
    std::filesystem::path DocumentsDir() const { return root_->Path() / "documents"; }

private:
    std::unique_ptr<TempDir> root_;
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<std::string> unset_;
};

/// Sets an environment variable (or removes it: std::nullopt) for the life of the object, and puts
/// its old value (or its absence) back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ScopedEnvironment(const char* name, std::nullopt_t);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

/// Writes text to a file, creating its folder; returns the path.
std::filesystem::path WriteFile(const std::filesystem::path& path, const std::string& content);
/// Reads a whole file; empty when it does not exist.
std::string ReadFile(const std::filesystem::path& path);
/// The folder of checked-in fixture files (tests/data of the source tree; HV_TEST_DATA when set).
std::filesystem::path DataDir();
/// Copies the resources the application ships (its dictionaries) into `appDir`/Resources, as an
/// installation lays them out.
void InstallShippedResources(const std::filesystem::path& appDir);

} // namespace hvtest
