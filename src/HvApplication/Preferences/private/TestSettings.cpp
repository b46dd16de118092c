#include "Preferences/TestSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Preferences/Serializer.h"
#include "Preferences/XMLLoader.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace app {

namespace {

constexpr char16_t kFileName[] = u"test_settings.xml";
constexpr char16_t kStringType[] = u"string";

/// The user's own folder inside the temporary folder, created private to the user. The temporary
/// folder may be shared (HV_TEMP_DIR can name any folder), so a folder that exists already must be
/// a real folder of ours that nobody else can write; otherwise there is no path.
zvcore::UTF16String PrivateTempFolder()
{
    namespace fs = zvcore::filesupport;
    const fs::Dir temp = fs::Dir::TempDir();
    if (temp.IsEmpty())
        return {};
    const fs::Dir folder(temp, u"Halvern-" + zvcore::AsciiToUTF16(std::to_string(::getuid())));
    const std::string& native = folder.NativePath();
    if (::mkdir(native.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder.FullPath();
}

} // namespace

/// The hidden store behind the TestSettings functions.
class TestSettingsImpl {
public:
    virtual ~TestSettingsImpl() = default;

    Serializer& Settings() { return settings_; }

    /// The file's full path; empty when there is no usable temporary folder.
    static zvcore::UTF16String FilePath()
    {
        const zvcore::UTF16String folder = PrivateTempFolder();
        if (folder.empty())
            return {};
        return zvcore::filesupport::File(zvcore::filesupport::Dir(folder), kFileName, false).FullPath();
    }

private:
    Serializer settings_{1};
};

namespace {
TestSettingsImpl& Instance()
{
    static TestSettingsImpl instance; // made on first use, safe against concurrent first calls
    return instance;
}
} // namespace

namespace TestSettings {

bool SetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
              const zvcore::UTF16String& value)
{
    return Instance().Settings().SetValue(section, key, value, kStringType) == kSerializerNoError;
}

bool GetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
              zvcore::UTF16String& value)
{
    zvcore::UTF16String type = kStringType;
    return Instance().Settings().GetValue(section, key, value, type) == kSerializerNoError;
}

bool LoadPrefs()
{
    if (!XMLLoader::IsLoaded())
        return false;
    const zvcore::UTF16String path = TestSettingsImpl::FilePath();
    if (path.empty())
        return false;
    Serializer& settings = Instance().Settings();
    settings.RemoveAllSections();
    uint32_t version = 0;
    return settings.ReadFile(path, version);
}

bool CommitPrefs()
{
    if (!XMLLoader::IsLoaded())
        return false;
    const zvcore::UTF16String path = TestSettingsImpl::FilePath();
    if (path.empty())
        return false;
    return Instance().Settings().WriteFile(path);
}

void DebugRunTests()
{
    zvcore::UTF16String value;
    LoadPrefs();
    SetValue(u"Root.Prefs.Metronome", u"Sig01", u"test");
    GetValue(u"Root.Prefs.Metronome", u"Sig01", value);
    SetValue(u"Root.Prefs.Metronome", u"Sig01", u"test");
    SetValue(u"Root.Prefs", u"MyData", u"test2");
    SetValue(u"Root.Prefs", u"MyData", u"\"&<>'?");
    GetValue(u"Root.Prefs", u"MyData", value);
    CommitPrefs();
}

} // namespace TestSettings
} // namespace app
