#include "zvcore/filesupport/Dir.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "NativePath.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace zvcore::filesupport {

namespace fs = std::filesystem;
using namespace detail;

const char16_t* const kCompanyFolderName = u"Orvane";
const char16_t* const kAppFolderName = u"Halvern";
const char16_t* const kPrefsVersionFolderName = u"1.0";

Dir::Dir(const UTF16String& path) : path_(NormalNativePath(path)) {}

Dir::Dir(const Dir& parent, const UTF16String& name) : path_(JoinNativePath(parent.path_, UTF16to8(name))) {}

Dir::Dir(std::string nativePath, NativeTag) : path_(std::move(nativePath)) {}

UTF16String Dir::FullPath() const { return UTF8to16(path_); }

UTF16String Dir::GetName() const { return UTF8to16(LastComponent(path_)); }

Dir Dir::Parent() const
{
    if (path_.empty())
        return {};
    return Dir(ParentPath(path_), NativeTag{});
}

bool Dir::IsTopLevelDir() const { return path_ == "/"; }

bool Dir::Exists() const
{
    struct stat st;
    return !path_.empty() && ::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Dir::Create() const
{
    if (path_.empty())
        throw dir_exception(*this, u"No folder was given to create.");
    std::error_code ec;
    fs::create_directories(path_, ec);
    if (!Exists())
        throw dir_exception(*this, u"The folder @0 could not be created.");
}

void Dir::Delete() const
{
    if (path_.empty() || path_ == "/")
        throw dir_exception(*this, u"The folder @0 may not be deleted.");
    struct stat st;
    if (::lstat(path_.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode))
        throw dir_exception(*this, u"@0 is not a folder.");
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec)
        throw dir_exception(*this, u"The folder @0 could not be deleted.");
}

namespace {

/// An environment variable's value, empty when unset or empty.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder()
{
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

/// An XDG base folder: the variable when it holds an absolute path (relative values are to be
/// ignored), else the fallback below the home folder.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    std::string v = Env(variable);
    if (!v.empty() && v.front() == '/')
        return v;
    return HomeFolder() + "/" + fallbackBelowHome;
}

Dir Root(const char* overrideVariable, const std::string& fallback)
{
    std::string v = Env(overrideVariable);
    const std::string& path = v.empty() ? fallback : v;
    // Paths pass through UTF-16: a name that is not UTF-8 would come out as another folder, with
    // U+FFFD in its name. No folder at all is the honest answer; saving there then fails.
    if (!IsValidUTF8(path))
        return Dir();
    return Dir(UTF8to16(path));
}

std::string AppFolderNames()
{
    return UTF16to8(kCompanyFolderName) + "/" + UTF16to8(kAppFolderName);
}

// Callers save straight into these folders, so they have to be there; a failure shows up when
// they do.
Dir Existing(Dir dir)
{
    if (!dir.IsEmpty() && !dir.Exists()) {
        std::error_code ec;
        fs::create_directories(dir.NativePath(), ec);
    }
    return dir;
}

} // namespace

Dir Dir::PrefDir()
{
    return Existing(Root("HV_PREFS_DIR", XdgFolder("XDG_CONFIG_HOME", ".config") + "/" + AppFolderNames() + "/" +
                                             UTF16to8(kPrefsVersionFolderName)));
}

Dir Dir::CommonFilesDir() { return Root("HV_COMMON_DIR", XdgFolder("XDG_DATA_HOME", ".local/share")); }

// Not $TMPDIR: many systems empty it at boot, and crash recovery reads the audio and recovery
// files kept below this folder.
Dir Dir::TempDir() { return Existing(Root("HV_TEMP_DIR", XdgFolder("XDG_STATE_HOME", ".local/state"))); }

Dir Dir::AppDir()
{
    std::string fallback;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path())
        fallback = (exe.parent_path().parent_path() / "share").string() + "/" + AppFolderNames();
    else
        fallback = "/usr/share/" + AppFolderNames();
    return Root("HV_APP_DIR", fallback);
}

Dir Dir::UserDocsDir()
{
    std::string docs = Env("XDG_DOCUMENTS_DIR");
    if (docs.empty() || docs.front() != '/')
        docs = HomeFolder() + "/Documents";
    return Root("HV_DOCUMENTS_DIR", docs);
}

namespace commondirs {

Dir ResourcesDir() { return Dir(Dir::AppDir(), u"Resources"); }

Dir PluginsDir() { return Dir(Dir::AppDir(), u"Plug-Ins"); }

Dir KloudsetSyncDir(int) { return Dir(); }

} // namespace commondirs

} // namespace zvcore::filesupport
