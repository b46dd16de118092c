/*
 * Carries preferences from an older settings file over into ApplicationSettings. Import parses the
 * source file into mSerializer, picks a route by the schema version found, loads the values into
 * the settings singleton, runs the conversions that version needs and commits the application
 * settings file. The conversions here begin with CheckImported, because they need the parsed file
 * or the settings loaded from it. They read old values through OldValues, write with the importer
 * as sender and log remapped values to mLogStream. ImportVSTSettings is not run by Import and must
 * be called after it.
 */
#include "Preferences/ImportPreferences.h"
#include "ImportPreferencesSupport.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/Serializer.h"
#include "Preferences/SettingsValueText.h"
#include "Preferences/XMLLoader.h"
#include "hbe/AppConstants.h"
#include "hbe/PathUtils.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvaudiofilterhost/PluginModuleInfoManager.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/proplist/PropList.h"

namespace app {

namespace importprefs {

bool OldValues::Read(const UTF16String& section, const UTF16String& key, const char16_t* type,
                     UTF16String& text) const
{
    // The serializer replaces the type on a mismatch, so each read starts from a fresh one.
    UTF16String value;
    UTF16String storedType = type;
    if (mSerializer.GetValue(section, key, value, storedType) != kSerializerNoError)
        return false;
    // Reading into a local first keeps the caller's text as it was on an error, whatever GetValue
    // did to its output.
    text = value;
    return true;
}

namespace {

// The value the old text holds read as a settings value of that type; zero (false) when the text
// holds none, as the old version read it.
template <typename T>
T Parsed(const UTF16String& text)
{
    // Value initialisation supplies the zero or false for text that does not parse, as the result
    // of FromText is not looked at here.
    T value{};
    settingsvalue::FromText(text, value);
    return value;
}

} // namespace

bool StringToBool(const UTF16String& text) { return Parsed<bool>(text); }

bool OldValues::String(const UTF16String& section, const UTF16String& key, UTF16String& text) const
{
    return Read(section, key, settingsvalue::kTypeString, text);
}

bool OldValues::Bool(const UTF16String& section, const UTF16String& key, bool& value, UTF16String& text) const
{
    // The stored type is checked before the text is parsed, so a key holding "true" as a string is
    // refused rather than converted.
    if (!Read(section, key, settingsvalue::kTypeBool, text))
        return false;
    value = StringToBool(text);
    return true;
}

bool OldValues::Int32(const UTF16String& section, const UTF16String& key, int32_t& value, UTF16String& text) const
{
    if (!Read(section, key, settingsvalue::kTypeInt32, text))
        return false;
    value = Parsed<int>(text);
    return true;
}

bool OldValues::UInt32(const UTF16String& section, const UTF16String& key, uint32_t& value, UTF16String& text) const
{
    if (!Read(section, key, settingsvalue::kTypeUInt32, text))
        return false;
    // Only the low 32 bits survive: the text "4294967297", which is 2^32 + 1, is read as 1.
    value = Parsed<unsigned>(text);
    return true;
}

bool OldValues::Double(const UTF16String& section, const UTF16String& key, double& value, UTF16String& text) const
{
    if (!Read(section, key, settingsvalue::kTypeDouble, text))
        return false;
    value = Parsed<double>(text);
    return true;
}

UTF16String LogNumber(double value)
{
    // std::to_chars ignores the locale, so the log has a decimal point everywhere. It writes no
    // terminating zero, hence the length taken from result.ptr. 44100.0 gives "44100" and
    // 1234567.0 gives "1.23457e+06".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return zvcore::AsciiToUTF16(std::string_view(buffer, result.ptr - buffer));
}

UTF16String LogNumber(int64_t value)
{
    return zvcore::AsciiToUTF16(std::to_string(value));
}

void LogLine(zvcore::UTF16OutputStream* log, const UTF16String& line)
{
    if (log)
        *log << line << zvcore::endl;
}

void LogImported(zvcore::UTF16OutputStream* log, const UTF16String& oldSection, const UTF16String& oldKey,
                 const UTF16String& oldText, const UTF16String& newSection, const UTF16String& newKey,
                 const UTF16String& newValue)
{
    // LogLine checks for null as well, but testing here avoids joining all the strings when
    // nothing is logged.
    if (log)
        LogLine(log, u"Imported " + oldSection + u" " + oldKey + u" (" + oldText + u") -> " + newSection + u" " +
                         newKey + u" (" + newValue + u")");
}

} // namespace importprefs

using namespace importprefs;
using Settings = ApplicationSettings;

namespace {

constexpr char16_t kSectionVSTDirs[] = u"Root.Effects.VSTDIR";
constexpr char16_t kPrimaryTempPath[] = u"PrimaryTempPathWin";

// A default temporary folder of an earlier version: the unversioned application temporary folder
// followed by nothing but a version number.
bool IsVersionedTempFolder(const UTF16String& path)
{
    // The comparison is against the folder of the running application, so a path under any other
    // root counts as the user's own choice and is kept.
    const UTF16String prefix = hbe::AppConstants::GetApplicationSpecificTempFolderUnversioned();
    if (!path.starts_with(prefix))
        return false;
    // With the prefix removed, "12.0/" becomes "12.0" and matches, while "12.0/cache" fails on the
    // slash and the letters.
    const UTF16String rest = hbe::pathutils::RemoveTrailingSlash(path.substr(prefix.size()));
    // The empty test is needed because all_of is true for an empty range; without it the bare
    // unversioned folder would pass as a versioned one.
    return !rest.empty() &&
           std::all_of(rest.begin(), rest.end(), [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
}

// The index i of a key "DIR<i>", i in plain decimal as the old version wrote it.
bool ParseDirectoryKey(const UTF16String& key, uint32_t& index)
{
    constexpr std::u16string_view kPrefix = u"DIR";
    // Ten digits are enough for the largest 32-bit index, 4294967295. The limit also keeps the sum
    // below from overflowing its 64 bits.
    if (key.size() <= kPrefix.size() || key.size() > kPrefix.size() + 10 || key.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    const std::u16string_view digits = std::u16string_view(key).substr(kPrefix.size());
    // "DIR0" is accepted but "DIR01" is not, so each index has exactly one spelling and two
    // different keys cannot yield the same index.
    if ((digits.size() > 1 && digits[0] == u'0') ||
        !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return false;
    unsigned long long value = 0;
    for (char16_t c : digits)
        value = value * 10 + (c - u'0');
    // Ten digits can still exceed 32 bits: "DIR4294967296" is refused here instead of wrapping
    // round to index 0.
    if (value > 0xFFFFFFFFull)
        return false;
    index = static_cast<uint32_t>(value);
    return true;
}

} // namespace

ImportPreferences::ImportPreferences(const zvcore::filesupport::File& source,
                                     const zvcore::filesupport::File& machineFile)
    : mSourceFile(source), mMachineFile(machineFile)
{
}

// Without a machine file mMachineFile is default-constructed, and LoadMachineFile relies on its
// Exists test to pass over it.
ImportPreferences::ImportPreferences(const zvcore::filesupport::File& source) : mSourceFile(source) {}

ImportPreferences::~ImportPreferences() = default;

bool ImportPreferences::CheckImported(const char* function) const
{
    if (mSerializer)
        return true;
    // Being static, the flag is shared by all importers and all calling methods, and it keeps its
    // state between calls.
    static bool silence = false;
    if (zvcore::debug::BreakAfterAssertDialog(&silence, "mSerializer", "Prefs never imported!\r\n", __FILE__,
                                              __LINE__, function) &&
        zvcore::debug::IsDebuggerAttached())
        __builtin_trap();
    // Outside a debugger the caller carries on with false, which it must check before it
    // dereferences mSerializer.
    return false;
}

bool ImportPreferences::Import()
{
    if (!XMLLoader::IsLoaded())
        return false;
    const UTF16String path = mSourceFile.FullPath();
    if (path.empty())
        return false;

    Settings& settings = Settings::Get();
    // The first attempt expects the current schema. If it fails, version is used below to choose
    // the serializer for a second attempt.
    mSerializer = std::make_unique<Serializer>(Settings::kApplicationSettingsSchemaVersion);
    uint32_t version = 0;
    if (mSerializer->ReadFile(path, version)) {
        mImportedSchemaVersion = version;
        settings.LoadSettingsFromFile(mSourceFile, Settings::ApplicationSettingsFile);
        // Conversion follows loading because it overwrites a value just loaded; the other way
        // round, the old temporary path would come back. Its result does not stop an import of the
        // current schema.
        ConvertFromMarlockePrefs();
        LoadMachineFile();
        settings.CommitSettingsToFile(Settings::ApplicationSettingsFile);
        return true;
    }

    // Schemas not listed here, newer ones included, end the import before any setting has been
    // loaded.
    switch (version) {
    case Settings::kApplicationSettingsSchemaVersion_31:
    case Settings::kApplicationSettingsSchemaVersion_30:
    case Settings::kApplicationSettingsSchemaVersion_10:
    case kDromtackAndFrialSchemaVersion:
        break;
    default:
        return false;
    }
    // The parse is repeated with a serializer made for the file's own version, and the conversions
    // below read from this one.
    mSerializer = std::make_unique<Serializer>(version);
    uint32_t reread = 0;
    if (!mSerializer->ReadFile(path, reread))
        return false;
    mImportedSchemaVersion = reread;

    switch (version) {
    case Settings::kApplicationSettingsSchemaVersion_31:
    case Settings::kApplicationSettingsSchemaVersion_30:
        settings.LoadSettingsFromSerializer(*mSerializer, Settings::ApplicationSettingsFile);
        // A failed temporary path update ends the import for schema 30 only; schema 31 goes on
        // with the remaining steps.
        if (!ConvertFromMarlockePrefs() && version == Settings::kApplicationSettingsSchemaVersion_30)
            return false;
        LoadMachineFile();
        // This reads the machine-specific device settings, so it has to come after
        // LoadMachineFile. Run earlier, it would pass on values from before the import.
        ConvertAudioDevicePrefs();
        break;
    case Settings::kApplicationSettingsSchemaVersion_10:
        settings.LoadSettingsFromSerializer(*mSerializer, Settings::ApplicationSettingsFile);
        // The device settings are in the machine-specific file only once the copy has worked.
        if (!ConvertFromEmberlyPrefs())
            return false;
        // The same order holds here: the conversion above has just copied the device settings to
        // the place this step reads from.
        ConvertAudioDevicePrefs();
        break;
    default: // the oldest schema
        if (!ImportDromtackAndFrialPrefs())
            return false;
        ConvertAudioDevicePrefs();
        break;
    }
    // A conversion that fails returns before this point, so values already loaded or written stay
    // in the settings object without this commit.
    settings.CommitSettingsToFile(Settings::ApplicationSettingsFile);
    return true;
}

void ImportPreferences::LoadMachineFile()
{
    if (!mMachineFile.Exists())
        return;
    // Loading empties the machine-specific settings before it reads; a damaged or foreign file
    // would leave them empty, so it is checked first and then left out.
    Serializer probe(Settings::kMachineSpecificSettingsSchemaVersion_1);
    uint32_t version = 0;
    if (!probe.ReadFile(mMachineFile.FullPath(), version))
        return;
    Settings::Get().LoadSettingsFromFile(mMachineFile, Settings::MachineSpecificSettingsFile);
}

bool ImportPreferences::ConvertFromMarlockePrefs()
{
    if (!CheckImported("app::ImportPreferences::ConvertFromMarlockePrefs"))
        return false;
    return UpdateDefaultPrimaryTempPath();
}

bool ImportPreferences::UpdateDefaultPrimaryTempPath()
{
    if (!CheckImported("app::ImportPreferences::UpdateDefaultPrimaryTempPath"))
        return false;
    UTF16String oldPath;
    // The path comes from the parsed old file, not from the live settings. No stored path means
    // there is nothing to remap, which counts as success.
    if (!OldValues(*mSerializer).String(kSection_RootPrefsMediaTempDirs, kPrimaryTempPath, oldPath))
        return true;
    // A folder the user picked is not a versioned default and stays as it was loaded.
    if (!IsVersionedTempFolder(oldPath))
        return true;
    const UTF16String newPath = hbe::AppConstants::GetApplicationSpecificTempFolder();
    if (!WriteNew<UTF16String>(kSection_RootPrefsMediaTempDirs, kPrimaryTempPath, newPath, this))
        return false;
    LogLine(mLogStream, u"Imported " + kSection_RootPrefsMediaTempDirs + u" " + kPrimaryTempPath + u" (" + oldPath +
                            u") Remapping to " + newPath);
    return true;
}

bool ImportPreferences::ConvertFromEmberlyPrefs()
{
    if (!CheckImported("app::ImportPreferences::ConvertFromEmberlyPrefs"))
        return false;
    if (!UpdateDefaultPrimaryTempPath())
        return false;

    // The device settings moved from the application settings to the machine-specific ones; the
    // copies in the application settings stay.
    const OldValues old(*mSerializer);
    // Only the target file changes in this move, not section or key, so the line names the file in
    // place of a new key.
    const auto logRemapped = [this](const UTF16String& key, const UTF16String& value) {
        LogLine(mLogStream, u"Imported " + kSection_RootPrefsAudioDevice + u" " + key + u" (" + value +
                                u") Remapping to MachineSpecificSettingsFile");
    };
    // A key the old file lacks is skipped, but a failed write stops the conversion. Copies made
    // before the failure are not rolled back.
    for (const UTF16String* key : {&kAudioDeviceInputChannelMap, &kAudioDeviceOutputChannelMap, &kAudioDeviceSettings}) {
        UTF16String text;
        if (!old.String(kSection_RootPrefsAudioDevice, *key, text))
            continue;
        if (!WriteNew<UTF16String>(kSection_RootPrefsAudioDevice, *key, text, this,
                                   Settings::MachineSpecificSettingsFile))
            return false;
        logRemapped(*key, text);
    }
    uint32_t driverClass = 0;
    UTF16String text;
    // The driver class is stored as a number and needs its own typed read; String would refuse it.
    // Its absence is not an error.
    if (!old.UInt32(kSection_RootPrefsAudioDevice, kAudioDeviceSettings_CurrentDeviceDriverClassID, driverClass, text))
        return true;
    if (!WriteNew<unsigned int>(kSection_RootPrefsAudioDevice, kAudioDeviceSettings_CurrentDeviceDriverClassID,
                                driverClass, this, Settings::MachineSpecificSettingsFile))
        return false;
    logRemapped(kAudioDeviceSettings_CurrentDeviceDriverClassID, LogNumber(driverClass));
    return true;
}

bool ImportPreferences::ConvertAudioDevicePrefs()
{
    if (!CheckImported("app::ImportPreferences::ConvertAudioDevicePrefs"))
        return false;
    Settings& settings = Settings::Get();
    UTF16String ioSettings;
    settings.GetValue<UTF16String>(kSection_RootPrefsAudioDevice, kAudioDeviceSettings, ioSettings,
                                   Settings::MachineSpecificSettingsFile);
    // The device library gets the stored settings first, since the text written back at the end is
    // whatever it then reports.
    zvaudiodevice::SetIOSettings(zvaudiodevice::kDriverClass_Default, ioSettings);

    // The document-rate choice now lives in the device library's user data.
    bool useDocumentRate = false;
    // The key is removed once its value is in useDocumentRate, so the choice is no longer kept in
    // two places. If it is not found, the rate choice stays false.
    if (settings.GetValue<bool>(kSection_RootPrefsAudioDevice, kPref_Device_UseDocumentSampleRate, useDocumentRate,
                                Settings::ApplicationSettingsFile))
        settings.RemoveKey(kSection_RootPrefsAudioDevice, kPref_Device_UseDocumentSampleRate, nullptr,
                           Settings::ApplicationSettingsFile);
    // The user data may be null, in which case the choice is not passed on and the conversion
    // continues.
    if (const auto userData = zvaudiodevice::GetUserData())
        userData->SetValue(zvaudiodevice::kUserData_UseDocumentSamplerate, useDocumentRate);

    // Reading the settings back stores them in the form the library gives them, which can differ
    // from the imported text.
    settings.SetValue<UTF16String>(kSection_RootPrefsAudioDevice, kAudioDeviceSettings, zvaudiodevice::GetIOSettings(),
                                   this, Settings::MachineSpecificSettingsFile);
    return true;
}

bool ImportPreferences::ImportVSTSettings()
{
    if (!CheckImported("app::ImportPreferences::ImportVSTSettings"))
        return false;
    const OldValues old(*mSerializer);
    uint32_t written = 0;
    UTF16String text;
    // The directory list counts only when the old file marks it as written with exactly 1;
    // otherwise there is nothing to import and the result is still true.
    if (!old.UInt32(kSectionVSTDirs, u"nWritten", written, text) || written != 1)
        return true;
    const auto technology = zvaudiofilterhost::PluginModuleInfoManager::GetInstance().GetPluginTechnology(
        zvaudiofilterhost::kTechnologyType_VST);
    // A missing VST technology is a failure, unlike a missing list, because folders may exist that
    // cannot be handed over.
    if (!technology)
        return false;
    uint32_t count = 0;
    if (!old.UInt32(kSectionVSTDirs, u"nDirectories", count, text) || count == 0)
        return true;

    // The folders are the keys DIR0 to DIR<count - 1>, missing ones skipped. Only keys the section
    // holds are looked at, so a damaged count costs nothing.
    Serializer::KeyValueMap entries;
    mSerializer->GetKeyValueMap(kSectionVSTDirs, entries);
    std::vector<std::pair<uint32_t, UTF16String>> indexed;
    for (const auto& [key, valueAndType] : entries) {
        uint32_t index = 0;
        // With a count of 3, DIR0 to DIR2 are taken and DIR3 is passed over, as are other keys of
        // the section such as nDirectories.
        if (valueAndType.second == settingsvalue::kTypeString && ParseDirectoryKey(key, index) && index < count)
            indexed.emplace_back(index, valueAndType.first);
    }
    // Sorting by the parsed number puts DIR2 before DIR10, which text order would reverse, so the
    // folders keep their old sequence.
    std::sort(indexed.begin(), indexed.end());
    std::vector<UTF16String> folders;
    for (const auto& [index, folder] : indexed) {
        folders.push_back(folder);
        LogLine(mLogStream, UTF16String(u"Imported ") + kSectionVSTDirs + u" DIR" + LogNumber(index) + u" (" + folder +
                                u") -> VST Plugin Technology");
    }
    technology->AddPluginDirectories(folders);
    return true;
}

} // namespace app
