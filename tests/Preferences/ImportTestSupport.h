#pragma once
// Shared set-up of the preference migration tests: the three settings stores started empty in
// isolated folders, fixture files of older schemas placed in a folder of their own, and the import
// log split into lines.

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Preferences/ApplicationSettings.h"
#include "Preferences/ImportPreferences.h"
#include "Preferences/Serializer.h"
#include "Preferences/XMLLoader.h"
#include "TempFolders.h"
#include "hbe/AppConstants.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"

namespace hvtest {

class ImportFixture : public IsolatedFolders {
public:
    /// One entry of an old file: section, key, type, value.
    using Entry = std::tuple<const char16_t*, const char16_t*, const char16_t*, const char16_t*>;

protected:
    using Settings = app::ApplicationSettings;
    using UTF16String = zvcore::UTF16String;

    void SetUp() override
    {
        IsolatedFolders::SetUp();
        ASSERT_TRUE(app::XMLLoader::Load());
        for (int s = 0; s < 3; ++s)
            settings.Initialize(true, Settings::SettingsFileSpecifier(s), nullptr);
        // The device library is process-wide: start each test from a known state.
        zvaudiodevice::SetIOSettings(0, u"device=untouched");
        zvaudiodevice::GetUserData()->Clear();
    }
    void TearDown() override
    {
        for (int s = 0; s < 3; ++s)
            settings.Terminate(Settings::SettingsFileSpecifier(s), false);
        app::XMLLoader::Unload();
        IsolatedFolders::TearDown();
    }

    /// A fixture of tests/data/migration copied into the test's folder, with "{APPTEMP}" replaced
    /// by the application's unversioned temporary folder; `cut` keeps only that many bytes.
    zvcore::filesupport::File PlaceFixture(const std::string& name, size_t cut = std::string::npos) const
    {
        std::string text = ReadFile(DataDir() / "migration" / name);
        EXPECT_FALSE(text.empty()) << name;
        const std::string appTemp = zvcore::UTF16to8(hbe::AppConstants::GetApplicationSpecificTempFolderUnversioned());
        for (size_t at; (at = text.find("{APPTEMP}")) != std::string::npos;)
            text.replace(at, 9, appTemp);
        return FileAt(WriteFile(OldDir() / name, text.substr(0, cut)));
    }

    /// An old settings file of `version` made of (section, key, type, value) entries.
    zvcore::filesupport::File WriteOldFile(const std::string& name, uint32_t version,
                                           const std::vector<Entry>& entries) const
    {
        app::Serializer serializer(version);
        // The top section comes first even when no entry lies in it.
        serializer.SetValue(u"Root", u"unused", u"", u"string");
        serializer.RemoveKey(u"Root", u"unused");
        for (const auto& [section, key, type, value] : entries)
            EXPECT_EQ(serializer.SetValue(section, key, value, type), app::kSerializerNoError);
        std::filesystem::create_directories(OldDir());
        const zvcore::filesupport::File file = FileAt(OldDir() / name);
        EXPECT_TRUE(serializer.WriteFile(file.FullPath()));
        return file;
    }

    static zvcore::filesupport::File FileAt(const std::filesystem::path& path)
    {
        return zvcore::filesupport::File(zvcore::UTF8to16(path.string()));
    }
    std::filesystem::path OldDir() const { return DocumentsDir() / "old prefs"; }
    bool Committed() const { return std::filesystem::exists(PrefsDir() / "ApplicationSettings.xml"); }

    /// The stored text of a key; "<absent>" when there is none.
    std::string Stored(const UTF16String& section, const UTF16String& key,
                       Settings::SettingsFileSpecifier file = Settings::ApplicationSettingsFile) const
    {
        UTF16String value, type;
        if (!settings.GetValueAsString(section, key, value, type, file))
            return "<absent>";
        return zvcore::UTF16to8(value);
    }

    static std::vector<std::string> Lines(const zvcore::oUTF16StringStream& log)
    {
        std::vector<std::string> lines;
        const std::string text = zvcore::UTF16to8(log.Str());
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "text after the last line end";
        return lines;
    }

    static std::string AppTemp() { return zvcore::UTF16to8(hbe::AppConstants::GetApplicationSpecificTempFolderUnversioned()); }
    static std::string CurrentTemp() { return zvcore::UTF16to8(hbe::AppConstants::GetApplicationSpecificTempFolder()); }

    Settings& settings = Settings::Get();
};

} // namespace hvtest
