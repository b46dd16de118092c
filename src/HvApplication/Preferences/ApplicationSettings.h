#pragma once
// The one entry point through which the module reads and writes preferences: three settings
// stores, one per settings file, each named by a SettingsFileSpecifier.
//
// The stores hold their values in memory. Reading and committing the files comes with the settings
// store; until then Initialize loads nothing and Terminate writes nothing, and a store only ever
// commits over its file when that file was read (or was absent) at start-up.

#include <cstdint>
#include <memory>

#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class File;
}

namespace app {

class ApplicationSettings : private boost::noncopyable {
public:
    enum SettingsFileSpecifier {
        ApplicationSettingsFile = 0,   ///< "ApplicationSettings.xml"
        NonExportableSettingsFile = 1, ///< "NonExportableSettings.xml"
        MachineSpecificSettingsFile = 2 ///< "MachineSpecificSettings.xml"
    };

    static ApplicationSettings& Get();
    virtual ~ApplicationSettings();

    /// Makes the store usable. With `load`, the store reads `file`, or its own file when `file` is
    /// null. True when the specifier is valid.
    bool Initialize(bool load, SettingsFileSpecifier specifier, zvcore::filesupport::File* file);
    /// Ends the store's use; with `commit` it first writes its own file. True when the specifier is
    /// valid.
    bool Terminate(SettingsFileSpecifier specifier, bool commit);

    /// True with the stored value; false, leaving `value` untouched, when the key is absent or holds
    /// another type.
    template <typename T>
    bool GetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, T& value,
                  SettingsFileSpecifier specifier) const;
    /// Stores the value; false when the key already holds another type. `sender` is handed to the
    /// section's listeners and never dereferenced.
    template <typename T>
    bool SetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, const T& value,
                  void* sender, SettingsFileSpecifier specifier);

    /// The file name the store commits to; empty for an invalid specifier.
    zvcore::UTF16String GetCommitFilename(SettingsFileSpecifier specifier) const;
    /// Reports a specifier outside 0..2 as a failed check; true for a valid one.
    bool ValidateSettingsSpecifier(SettingsFileSpecifier specifier) const;

    // Schema versions of the settings files (the "version" of their root element).
    static const uint32_t kApplicationSettingsSchemaVersion_1 = 10;
    static const uint32_t kApplicationSettingsSchemaVersion_2 = 11;
    static const uint32_t kApplicationSettingsSchemaVersion_3 = 12;
    static const uint32_t kApplicationSettingsSchemaVersion_4 = 13;
    static const uint32_t kApplicationSettingsSchemaVersion_5 = 14;
    static const uint32_t kApplicationSettingsSchemaVersion_6 = 15;
    static const uint32_t kApplicationSettingsSchemaVersion_7 = 16;
    static const uint32_t kApplicationSettingsSchemaVersion_8 = 17;
    static const uint32_t kApplicationSettingsSchemaVersion_9 = 18;
    static const uint32_t kApplicationSettingsSchemaVersion_10 = 19;
    static const uint32_t kApplicationSettingsSchemaVersion_30 = 30;
    static const uint32_t kApplicationSettingsSchemaVersion_31 = 31;
    static const uint32_t kApplicationSettingsSchemaVersion_32 = 32;
    static const uint32_t kApplicationSettingsSchemaVersion_Marlocke = 30;
    static const uint32_t kApplicationSettingsSchemaVersion_Emberly = 19;
    static const uint32_t kApplicationSettingsSchemaVersion_Grisholm = 31;
    static const uint32_t kApplicationSettingsSchemaVersion = 32;
    static const uint32_t kNonExportableSettingsSchemaVersion_1 = 1;
    static const uint32_t kNonExportableSettingsSchemaVersion_2 = 2;
    static const uint32_t kNonExportableSettingsSchemaVersion_3 = 3;
    static const uint32_t kNonExportableSettingsSchemaVersion_10 = 10;
    static const uint32_t kNonExportableSettingsSchemaVersion = 10;
    static const uint32_t kMachineSpecificSettingsSchemaVersion_1 = 1;
    static const uint32_t kMachineSpecificSettingsSchemaVersion_2 = 2;
    static const uint32_t kMachineSpecificSettingsSchemaVersion = 2;

private:
    ApplicationSettings();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
