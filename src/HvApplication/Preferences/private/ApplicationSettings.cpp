#include "Preferences/ApplicationSettings.h"

#include <csignal>
#include <map>
#include <mutex>
#include <variant>

#include "zvcore/debug/Assert.h"

namespace app {

namespace {

using Value = std::variant<bool, double>;

// One settings file's values, held in memory.
struct Store {
    Store(const char16_t* name, uint32_t version) : fileName(name), schemaVersion(version) {}

    const char16_t* fileName;
    uint32_t schemaVersion;
    bool initialized = false;
    // Whether the file was read (or found absent) at start-up. A store whose file could not be
    // read never commits over it.
    bool loaded = false;
    std::map<std::pair<zvcore::UTF16String, zvcore::UTF16String>, Value> values;
};

} // namespace

struct ApplicationSettings::Impl {
    mutable std::mutex mutex;
    Store stores[3] = {{u"ApplicationSettings.xml", kApplicationSettingsSchemaVersion},
                       {u"NonExportableSettings.xml", kNonExportableSettingsSchemaVersion},
                       // Machine-specific files are written, and only read, with version 1.
                       {u"MachineSpecificSettings.xml", kMachineSpecificSettingsSchemaVersion_1}};
};

ApplicationSettings::ApplicationSettings() : impl_(std::make_unique<Impl>()) {}
ApplicationSettings::~ApplicationSettings() = default;

ApplicationSettings& ApplicationSettings::Get()
{
    static ApplicationSettings settings;
    return settings;
}

bool ApplicationSettings::ValidateSettingsSpecifier(SettingsFileSpecifier specifier) const
{
    if (specifier >= 0 && specifier < 3)
        return true;
    static bool silence = false;
    if (zvcore::debug::BreakAfterAssertDialog(&silence, "0", "bad SettingsFileSpecifier\r\n", __FILE__, __LINE__,
                                              "app::ApplicationSettings::ValidateSettingsSpecifier"))
        std::raise(SIGTRAP);
    return false;
}

// Stores do not read their files yet: with or without `load` they start empty, and since no file
// was read there is none they may write over.
bool ApplicationSettings::Initialize(bool /*load*/, SettingsFileSpecifier specifier, zvcore::filesupport::File*)
{
    if (!ValidateSettingsSpecifier(specifier))
        return false;
    std::lock_guard lock(impl_->mutex);
    Store& store = impl_->stores[specifier];
    store.initialized = true;
    store.loaded = false;
    return true;
}

// A commit writes only a store whose file was read (or found absent) at start-up, and no store
// reads its file yet, so nothing reaches the disk. The values stay in memory for the process.
bool ApplicationSettings::Terminate(SettingsFileSpecifier specifier, bool /*commit*/)
{
    if (!ValidateSettingsSpecifier(specifier))
        return false;
    std::lock_guard lock(impl_->mutex);
    impl_->stores[specifier].initialized = false;
    return true;
}

zvcore::UTF16String ApplicationSettings::GetCommitFilename(SettingsFileSpecifier specifier) const
{
    if (!ValidateSettingsSpecifier(specifier))
        return {};
    return impl_->stores[specifier].fileName;
}

template <typename T>
bool ApplicationSettings::GetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, T& value,
                                   SettingsFileSpecifier specifier) const
{
    if (!ValidateSettingsSpecifier(specifier))
        return false;
    std::lock_guard lock(impl_->mutex);
    const Store& store = impl_->stores[specifier];
    auto it = store.values.find({section, key});
    if (it == store.values.end() || !std::holds_alternative<T>(it->second))
        return false;
    value = std::get<T>(it->second);
    return true;
}

template <typename T>
bool ApplicationSettings::SetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                                   const T& value, void*, SettingsFileSpecifier specifier)
{
    if (!ValidateSettingsSpecifier(specifier))
        return false;
    std::lock_guard lock(impl_->mutex);
    Store& store = impl_->stores[specifier];
    auto it = store.values.find({section, key});
    if (it != store.values.end() && !std::holds_alternative<T>(it->second))
        return false;
    store.values[{section, key}] = value;
    return true;
}

template bool ApplicationSettings::GetValue<bool>(const zvcore::UTF16String&, const zvcore::UTF16String&, bool&,
                                                  SettingsFileSpecifier) const;
template bool ApplicationSettings::GetValue<double>(const zvcore::UTF16String&, const zvcore::UTF16String&, double&,
                                                    SettingsFileSpecifier) const;
template bool ApplicationSettings::SetValue<bool>(const zvcore::UTF16String&, const zvcore::UTF16String&,
                                                  const bool&, void*, SettingsFileSpecifier);
template bool ApplicationSettings::SetValue<double>(const zvcore::UTF16String&, const zvcore::UTF16String&,
                                                    const double&, void*, SettingsFileSpecifier);

} // namespace app
