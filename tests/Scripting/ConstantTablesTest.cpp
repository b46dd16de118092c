// The fixed texts other units build when the module loads, read back through the units that use
// them: the settings value types and the settings file's element and attribute names, the
// boolean texts and the list separator, the transport's input-monitoring key, the backslash of
// file names and the one session host. The console commands and their help texts: hvhost -c help
// (tests/Host/HostConsoleTest.cpp).

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PreferenceSections.h"
#include "DocumentScriptTestSupport.h"
#include "Document/FileNameUtils.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/SettingsValueText.h"
#include "Preferences/XMLLoader.h"
#include "SessionHost/SessionHost.h"
#include "Transport/Transport.h"
#include "zvcore/filesupport/File.h"

namespace {

using Settings = app::ApplicationSettings;
constexpr auto kFile = Settings::ApplicationSettingsFile;
const char16_t kSection[] = u"Root.ConstantTables";

class ConstantTables : public documentscripts::DocumentScripts {};

/// The type tag the store gives a value of type V.
template <class V>
std::u16string TypeOf(const char16_t* key, const V& value)
{
    EXPECT_TRUE(Settings::Get().SetValue(kSection, key, value, nullptr, kFile));
    zvcore::UTF16String text, type;
    EXPECT_TRUE(Settings::Get().GetValueAsString(kSection, key, text, type, kFile));
    return type;
}

TEST_F(ConstantTables, SettingsTypesAndTexts)
{
    const struct {
        std::u16string stored;
        const char16_t* name;
    } rows[] = {
        {TypeOf(u"b", true), u"bool"},
        {TypeOf(u"i16", short(1)), u"int16"},
        {TypeOf(u"u16", (unsigned short)1), u"uint16"},
        {TypeOf(u"i32", 1), u"int32"},
        {TypeOf(u"u32", 1u), u"uint32"},
        {TypeOf(u"i64", 1ll), u"int64"},
        {TypeOf(u"f", 1.0f), u"float"},
        {TypeOf(u"d", 1.0), u"double"},
        {TypeOf(u"s", zvcore::UTF16String(u"x")), u"string"},
        {TypeOf(u"s8", app::SettingsUTF8String(reinterpret_cast<const unsigned char*>("x"))), u"string"},
        {app::settingsvalue::kTypeBeatInfo, u"BeatInfo"},
        {app::settingsvalue::kTypePoint32, u"Point32"},
        {app::settingsvalue::kTypeColorRGBA, u"ColorRGBA"},
        {app::settingsvalue::kTypeAudioChannelLayout, u"AudioChannelLayout"},
        {app::settingsvalue::kTypeTimecodeFormat, u"TimecodeFormat"},
        {app::settingsvalue::ToText(true), u"true"},
        {app::settingsvalue::ToText(false), u"false"},
        {app::settingsvalue::ChannelLayoutToText({1, 2}), u"1;2"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.stored, row.name);
    Settings::Get().RemoveAllContentsOfSection(kSection, nullptr, kFile);
}

TEST_F(ConstantTables, SettingsFileNames)
{
    ASSERT_TRUE(app::XMLLoader::Load());
    ASSERT_TRUE(Settings::Get().SetValue(kSection, u"k", zvcore::UTF16String(u"v"), nullptr, kFile));
    const std::string path = PathOf("names.xml");
    ASSERT_TRUE(Settings::Get().CommitSettingsToFile(zvcore::filesupport::File(zvcore::UTF8to16(path)), kFile));
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    for (const char* name : {"<Section label=\"Root\"", "version=\"", "<Section label=\"ConstantTables\"",
                             "<KeyVal Key=\"k\" Type=\"string\"", "</Section>\n"})
        EXPECT_NE(text.str().find(name), std::string::npos) << name << "\n" << text.str();
    Settings::Get().RemoveAllContentsOfSection(kSection, nullptr, kFile);
    app::XMLLoader::Unload();
}

TEST_F(ConstantTables, TransportFileNamesAndSessionHost)
{
    app::Transport& transport = app::Transport::Get();
    const bool before = transport.GetEnabledSoftwareInputMonitoring();
    transport.SetEnabledSoftwareInputMonitoring(!before);
    bool stored = before;
    EXPECT_TRUE(Settings::Get().GetValue(app::kSection_RootPrefsPlayer, u"SoftwareInputMonitoring", stored, kFile));
    EXPECT_EQ(stored, !before);
    transport.SetEnabledSoftwareInputMonitoring(before);

    // A backslash separates the parts of a relative path.
    EXPECT_TRUE(app::IsValidFileName(u"a\\b", true));
    EXPECT_FALSE(app::IsValidFileName(u"\\b", true));
    EXPECT_FALSE(app::IsValidFileName(u"\\\\", true));

    EXPECT_EQ(&app::SessionHost::Instance(), &app::SessionHost::Instance());
}

} // namespace
