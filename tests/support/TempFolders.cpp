/*
 * Gives tests throwaway folders, temporary environment variables and small file helpers. The
 * fixture creates one temporary folder, points each folder variable at a sub-folder of it, and
 * puts the environment back before the folder is deleted. The environment belongs to the whole
 * process, so tests that change it must not overlap within one process.
 */
#include "TempFolders.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace hvtest {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("hvtest-" + std::to_string(gen()));
        std::error_code ec;
        // A name already taken returns false without throwing, and the next random name is tried;
        // only a folder made by this call is kept, since the destructor deletes all of it.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir()
{
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

static const char* const kFolderVariables[][2] = {
    {"HV_PREFS_DIR", "prefs"},   {"HV_COMMON_DIR", "common"},       {"HV_TEMP_DIR", "temp"},
    {"HV_APP_DIR", "app"},       {"HV_DOCUMENTS_DIR", "documents"},
};

void IsolatedFolders::SetUp()
{
    root_ = std::make_unique<TempDir>();
    for (const auto& var : kFolderVariables) {
        // A variable set to an empty string counts as set and gets that empty value back; only an
        // absent one is removed again in TearDown().
        if (const char* old = std::getenv(var[0]))
            saved_.emplace_back(var[0], old);
        else
            unset_.emplace_back(var[0]);
        fs::path dir = root_->Path() / var[1];
        fs::create_directories(dir);
        ::setenv(var[0], dir.c_str(), 1);
    }
}

void IsolatedFolders::TearDown()
{
    for (const auto& [name, value] : saved_)
        ::setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : unset_)
        ::unsetenv(name.c_str());
    saved_.clear();
    unset_.clear();
    root_.reset();
}

fs::path WriteFile(const fs::path& path, const std::string& content)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
}

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path DataDir()
{
    if (const char* dir = std::getenv("HV_TEST_DATA"))
        return dir;
    // The source tree's own folder, as the build knows it: a path from this file's name would be
    // relative to wherever the compiler ran (the cache shares objects between trees that way).
    return HV_TEST_DATA_DIR;
}

// Only the pointer to the name is kept, so the name must outlive the object, as a string literal
// does.
ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name)
{
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = ::getenv(name))
        old_ = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnvironment::ScopedEnvironment(const char* name, std::nullopt_t) : name_(name)
{
    if (const char* old = ::getenv(name))
        old_ = old;
    ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (old_)
        ::setenv(name_, old_->c_str(), 1);
    else
        ::unsetenv(name_);
}

void InstallShippedResources(const fs::path& appDir)
{
    fs::create_directories(appDir / "Resources");
    fs::copy(HV_SHIPPED_RESOURCES, appDir / "Resources", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

} // namespace hvtest
