#pragma once
// The one entry point through which the module reads and writes preferences: three settings
// stores (SettingsBaseImpl), one per settings file, each named by a SettingsFileSpecifier. Every
// operation checks the specifier (a failed check, then false, null or an empty text for one
// outside 0..2) and forwards to that file's store, whose behaviour it does not change.
//
// The typed family GetValue<T>/SetValue<T> exists for the fifteen value types of
// SettingsValueTypes.h; include the headers of the types you use (and SettingsSignals.h to connect
// to a signal).

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "Preferences/SettingsValueTypes.h"
#include "zvcore/UTF16String.h"

namespace zvcore {
class UTF16OutputStream;
}
namespace zvcore::filesupport {
class File;
class FolderLock;
}

namespace app {

class SectionChangedSignal;
class SettingsAboutToBeCommittedSignal;
class SettingsFileProblemSignal;
class SettingsBaseImpl;
class Serializer;

class ApplicationSettings : private boost::noncopyable {
public:
    enum SettingsFileSpecifier {
        ApplicationSettingsFile = 0,   ///< "ApplicationSettings.xml"
        NonExportableSettingsFile = 1, ///< "NonExportableSettings.xml"
        MachineSpecificSettingsFile = 2 ///< "MachineSpecificSettings.xml"
    };

    /// The process's settings, made on first use (thread-safe); they live until the process ends.
    static ApplicationSettings& Get();
    virtual ~ApplicationSettings();

    /// Makes the store usable. With `load`, the store reads `file`, or its own file when `file` is
    /// null. True when the specifier is valid.
    bool Initialize(bool load, SettingsFileSpecifier specifier, zvcore::filesupport::File* file);
    /// Ends the store's use; with `commit` it first writes its own file. True when the specifier is
    /// valid.
    bool Terminate(SettingsFileSpecifier specifier, bool commit);

    bool LoadSettingsFromFile(SettingsFileSpecifier specifier);
    bool LoadSettingsFromFile(const zvcore::filesupport::File& file, SettingsFileSpecifier specifier);
    bool LoadSettingsFromSerializer(const Serializer& serializer, SettingsFileSpecifier specifier);
    bool CommitSettingsToFile(SettingsFileSpecifier specifier);
    bool CommitSettingsToFile(const zvcore::filesupport::File& file, SettingsFileSpecifier specifier);
    /// The file name the store commits to; empty for an invalid specifier.
    zvcore::UTF16String GetCommitFilename(SettingsFileSpecifier specifier) const;

    /// True with the stored value; false, leaving `value` untouched, when the key is absent or holds
    /// another type (reported by the store).
    template <SettingsValueType T>
    bool GetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, T& value,
                  SettingsFileSpecifier specifier) const;
    /// Stores the value; false when the key already holds another type. `sender` is handed to the
    /// section's listeners and never dereferenced.
    template <SettingsValueType T>
    bool SetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, const T& value,
                  void* sender, SettingsFileSpecifier specifier);
    bool GetValueAsString(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                          zvcore::UTF16String& value, zvcore::UTF16String& type,
                          SettingsFileSpecifier specifier) const;
    bool SetValueAsString(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                          const zvcore::UTF16String& value, const zvcore::UTF16String& type, void* sender,
                          SettingsFileSpecifier specifier);
    bool RemoveKey(const zvcore::UTF16String& section, const zvcore::UTF16String& key, void* sender,
                   SettingsFileSpecifier specifier);
    bool RemoveAllContentsOfSection(const zvcore::UTF16String& section, void* sender,
                                    SettingsFileSpecifier specifier);
    /// The number of keys the section holds (its child sections not counted): what a reader of a
    /// stored count may trust at most. 0 for a missing section or an invalid specifier.
    size_t GetKeyCount(const zvcore::UTF16String& section, SettingsFileSpecifier specifier) const;

    /// The change signal of exactly this section path; null for an invalid specifier or an empty
    /// path.
    SectionChangedSignal* GetSectionChangedSignal(const zvcore::UTF16String& section,
                                                  SettingsFileSpecifier specifier);
    SettingsAboutToBeCommittedSignal* GetSettingsAboutToBeCommittedSignal(SettingsFileSpecifier specifier);
    bool IsSignalingSuspended(const zvcore::UTF16String& section, SettingsFileSpecifier specifier) const;
    bool SuspendSignaling(const zvcore::UTF16String& section, SettingsFileSpecifier specifier);
    bool ResumeSignaling(const zvcore::UTF16String& section, bool notifyChanged, void* sender,
                         SettingsFileSpecifier specifier);

    /// Prints the section's child sections and entries.
    bool View(const zvcore::UTF16String& section, zvcore::UTF16OutputStream& out, SettingsFileSpecifier specifier) const;
    /// True when the specifier is valid.
    bool ViewSuspendedSignals(zvcore::UTF16OutputStream& out, SettingsFileSpecifier specifier) const;

    /// Reports a specifier outside 0..2 as a failed check; true for a valid one.
    bool ValidateSettingsSpecifier(SettingsFileSpecifier specifier) const;

    /// Problems with any of the three files, and with the preferences folder (SettingsSignals.h).
    SettingsFileProblemSignal& GetSettingsFileProblemSignal();
    /// Start-up, before the files are read: takes the advisory lock of the preferences folder
    /// (one process at a time writes there) and, holding it, removes what interrupted saves left
    /// in it. When another process holds the folder, or it cannot be used, the problem is
    /// reported and the stores read their files but write none of them until the folder is
    /// released. True when this process holds the folder.
    bool AcquirePreferencesFolder();
    /// Shut-down, once nothing writes to the folder any more: gives the lock up.
    void ReleasePreferencesFolder();
    bool HoldsPreferencesFolder() const;
    /// True from an AcquirePreferencesFolder that did not get the folder until it is released:
    /// what else the program keeps in the folder (caches) is not written then either.
    bool ArePreferencesFolderWritesRefused() const { return mWritesRefused; }

    // Schema versions of the settings files (the "version" of their root element).
    static constexpr uint32_t kApplicationSettingsSchemaVersion_1 = 10;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_2 = 11;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_3 = 12;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_4 = 13;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_5 = 14;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_6 = 15;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_7 = 16;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_8 = 17;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_9 = 18;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_10 = 19;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_30 = 30;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_31 = 31;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_32 = 32;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_Marlocke = 30;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_Emberly = 19;
    static constexpr uint32_t kApplicationSettingsSchemaVersion_Grisholm = 31;
    static constexpr uint32_t kApplicationSettingsSchemaVersion = 32;
    static constexpr uint32_t kNonExportableSettingsSchemaVersion_1 = 1;
    static constexpr uint32_t kNonExportableSettingsSchemaVersion_2 = 2;
    static constexpr uint32_t kNonExportableSettingsSchemaVersion_3 = 3;
    static constexpr uint32_t kNonExportableSettingsSchemaVersion_10 = 10;
    static constexpr uint32_t kNonExportableSettingsSchemaVersion = 10;
    static constexpr uint32_t kMachineSpecificSettingsSchemaVersion_1 = 1;
    static constexpr uint32_t kMachineSpecificSettingsSchemaVersion_2 = 2;
    static constexpr uint32_t kMachineSpecificSettingsSchemaVersion = 2;

private:
    ApplicationSettings();

    // One store per specifier, in specifier order.
    std::vector<boost::shared_ptr<SettingsBaseImpl>> mStores;
    std::unique_ptr<SettingsFileProblemSignal> mFileProblemSignal;
    std::unique_ptr<zvcore::filesupport::FolderLock> mFolderLock;
    bool mWritesRefused = false;
};

/// Holds back the change notifications of one section for the life of the object; on destruction
/// the section resumes, sending one notification with the sender when the notify-changed flag is
/// set by then.
class ApplicationSettingsSignalSuspender : private boost::noncopyable {
public:
    ApplicationSettingsSignalSuspender(const zvcore::UTF16String& section, bool notifyChanged, void* sender,
                                       ApplicationSettings::SettingsFileSpecifier specifier);
    ~ApplicationSettingsSignalSuspender();

    void SetNotifyChangedFlag(bool notifyChanged) { mNotifyChanged = notifyChanged; }

private:
    zvcore::UTF16String mSection;
    bool mNotifyChanged;
    void* mSender;
    ApplicationSettings::SettingsFileSpecifier mSpecifier;
};

} // namespace app
