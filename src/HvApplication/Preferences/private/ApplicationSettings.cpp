/*
 * Routes settings calls to one of three stores, each bound to its own XML file, with the file
 * specifier serving as the index into mStores. Calls that take a specifier check it first and give
 * false, 0, null or an empty string when it is out of range; otherwise the store does the work.
 * File problems of the stores are passed on through one shared signal. AcquirePreferencesFolder
 * takes the folder lock and tells the stores whether they may write their own files. The scoped
 * suspender at the end pauses a section's signals on the singleton and resumes them when it goes
 * out of scope.
 */
#include "Preferences/ApplicationSettings.h"

#include <csignal>

#include <boost/make_shared.hpp>

#include "Preferences/SettingsBaseImpl.h"
#include "SettingsValueTypeList.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FolderLock.h"
#include "zvcore/filesupport/SafeSave.h"

namespace app {

using zvcore::UTF16String;
using zvcore::filesupport::File;

namespace {
// The advisory lock file of the preferences folder.
constexpr char16_t kFolderLockName[] = u".lock";
} // namespace

// The signal is created in the initializer list, so it exists before a store can report through
// the lambdas connected below. Those lambdas capture this, so the object has to stay at one
// address.
ApplicationSettings::ApplicationSettings() : mFileProblemSignal(std::make_unique<SettingsFileProblemSignal>())
{
    // The order of these calls gives each store its index, and the specifier is used as that index
    // unchanged. Reordering them would send calls to the wrong file.
    mStores.push_back(boost::make_shared<SettingsBaseImpl>(kApplicationSettingsSchemaVersion_32,
                                                           u"ApplicationSettings.xml"));
    mStores.push_back(boost::make_shared<SettingsBaseImpl>(kNonExportableSettingsSchemaVersion_10,
                                                           u"NonExportableSettings.xml"));
    // Machine-specific files are written, and only read, with version 1.
    mStores.push_back(boost::make_shared<SettingsBaseImpl>(kMachineSpecificSettingsSchemaVersion_1,
                                                           u"MachineSpecificSettings.xml"));
    // The stores live as long as this object, so their connections need no scope of their own.
    for (const auto& store : mStores)
        store->GetFileProblemSignal()->connect(
            [this](SettingsFileProblem problem, const UTF16String& path, const std::string& reason) {
                (*mFileProblemSignal)(problem, path, reason);
            });
}

ApplicationSettings::~ApplicationSettings() = default;

SettingsFileProblemSignal& ApplicationSettings::GetSettingsFileProblemSignal() { return *mFileProblemSignal; }

// Returns true when the folder lock is held on return. A non-empty refusal text marks failure: it
// is handed to the stores, which then refuse writes to their own files, while listeners get the
// problem kind, path and reason.
bool ApplicationSettings::AcquirePreferencesFolder()
{
    // A repeated call while the lock is held changes nothing and does not clean up the folder
    // again.
    if (mFolderLock && mFolderLock->IsHeld())
        return true;
    mFolderLock.reset();
    const zvcore::filesupport::Dir folder = zvcore::filesupport::Dir::PrefDir();
    std::string refusal;
    // An empty folder leaves no path to lock or report, so the signal carries an empty path.
    if (folder.IsEmpty()) {
        refusal = "the preferences folder's name is not valid UTF-8";
        (*mFileProblemSignal)(SettingsFileProblem::FolderUnusable, UTF16String(), refusal);
    } else {
        mFolderLock = std::make_unique<zvcore::filesupport::FolderLock>(folder, kFolderLockName);
        if (!mFolderLock->IsHeld()) {
            // The stores get a complete sentence, while the signal gets a shorter reason because
            // the path travels beside it.
            const bool elsewhere = mFolderLock->IsHeldElsewhere();
            refusal = elsewhere ? "another process is using the preferences folder"
                                : "the preferences folder cannot be locked: " + mFolderLock->Why();
            (*mFileProblemSignal)(elsewhere ? SettingsFileProblem::FolderInUse : SettingsFileProblem::FolderUnusable,
                                  folder.FullPath(), elsewhere ? "another process is using it" : mFolderLock->Why());
            // Reset only now, because Why() above still reads from the lock object.
            mFolderLock.reset();
        }
    }
    // Both lock refusals begin with fixed words, so the text is non-empty even if Why() returns
    // nothing.
    mWritesRefused = !refusal.empty();
    if (mWritesRefused) {
        for (const auto& store : mStores)
            store->SetOwnFileWritesRefused(true, refusal);
        return false;
    }
    // Nobody else saves here now: what interrupted saves left behind can go.
    zvcore::filesupport::SafeSave::RemoveLeftovers(folder);
    // Clears a refusal left by an earlier failed attempt. It comes after the clean-up, so no store
    // is told it may write before the leftovers are gone.
    for (const auto& store : mStores)
        store->SetOwnFileWritesRefused(false, std::string());
    return true;
}

// Gives up the lock and also lifts a refusal from a failed acquisition, so the stores do not go on
// refusing for a reason that no longer applies.
void ApplicationSettings::ReleasePreferencesFolder()
{
    mFolderLock.reset();
    mWritesRefused = false;
    for (const auto& store : mStores)
        store->SetOwnFileWritesRefused(false, std::string());
}

bool ApplicationSettings::HoldsPreferencesFolder() const { return mFolderLock && mFolderLock->IsHeld(); }

// The instance is built on the first call, and the language makes that initialization thread-safe.
// CSTPrefHelper and the suspender below work on this same object.
ApplicationSettings& ApplicationSettings::Get()
{
    static ApplicationSettings settings;
    return settings;
}

// With three stores the values 0 to 2 pass and 3 fails. The lower bound is tested first, so the
// cast to size_t sees no negative number.
bool ApplicationSettings::ValidateSettingsSpecifier(SettingsFileSpecifier specifier) const
{
    if (specifier >= 0 && static_cast<size_t>(specifier) < mStores.size())
        return true;
    // Static, so one flag is shared by all callers that pass a bad specifier.
    static bool silence = false;
    // The trap is raised only under a debugger, since the default action of SIGTRAP ends the
    // process.
    if (zvcore::debug::BreakAfterAssertDialog(&silence, "0", "bad SettingsFileSpecifier\r\n", __FILE__, __LINE__,
                                              "app::ApplicationSettings::ValidateSettingsSpecifier") &&
        zvcore::debug::IsDebuggerAttached())
        std::raise(SIGTRAP);
    return false;
}

// True says only that the specifier was valid; nothing the store did is reported.
bool ApplicationSettings::Initialize(bool load, SettingsFileSpecifier specifier, File* file)
{
    if (!ValidateSettingsSpecifier(specifier))
        return false;
    mStores[specifier]->Initialize(load, file);
    return true;
}

// As with Initialize, the result covers the specifier and not the outcome of the commit.
bool ApplicationSettings::Terminate(SettingsFileSpecifier specifier, bool commit)
{
    if (!ValidateSettingsSpecifier(specifier))
        return false;
    mStores[specifier]->Terminate(commit);
    return true;
}

// The short-circuit matters here and in the calls below: mStores is indexed only after the check
// has passed.
bool ApplicationSettings::LoadSettingsFromFile(SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->LoadSettingsFromFile();
}

bool ApplicationSettings::LoadSettingsFromFile(const File& file, SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->LoadSettingsFromFile(file);
}

bool ApplicationSettings::LoadSettingsFromSerializer(const Serializer& serializer, SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->LoadSettingsFromSerializer(serializer);
}

bool ApplicationSettings::CommitSettingsToFile(SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->CommitSettingsToFile();
}

bool ApplicationSettings::CommitSettingsToFile(const File& file, SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->CommitSettingsToFile(file);
}

// A bad specifier gives an empty name.
UTF16String ApplicationSettings::GetCommitFilename(SettingsFileSpecifier specifier) const
{
    if (!ValidateSettingsSpecifier(specifier))
        return {};
    return mStores[specifier]->GetCommitFilename();
}

// Defined in this source file, so other files can link only against the types instantiated at its
// end.
template <SettingsValueType T>
bool ApplicationSettings::GetValue(const UTF16String& section, const UTF16String& key, T& value,
                                   SettingsFileSpecifier specifier) const
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->GetValue(section, key, value);
}

// The sender is handed to the store as it is; this class does not look at it.
template <SettingsValueType T>
bool ApplicationSettings::SetValue(const UTF16String& section, const UTF16String& key, const T& value, void* sender,
                                   SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->SetValue(section, key, value, sender);
}

// Both value and type are outputs, and a bad specifier leaves them untouched.
bool ApplicationSettings::GetValueAsString(const UTF16String& section, const UTF16String& key, UTF16String& value,
                                           UTF16String& type, SettingsFileSpecifier specifier) const
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->GetValueAsString(section, key, value, type);
}

bool ApplicationSettings::SetValueAsString(const UTF16String& section, const UTF16String& key,
                                           const UTF16String& value, const UTF16String& type, void* sender,
                                           SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) &&
           mStores[specifier]->SetValueAsString(section, key, value, type, sender);
}

bool ApplicationSettings::RemoveKey(const UTF16String& section, const UTF16String& key, void* sender,
                                    SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->RemoveKey(section, key, sender);
}

bool ApplicationSettings::RemoveAllContentsOfSection(const UTF16String& section, void* sender,
                                                     SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->RemoveAllContentsOfSection(section, sender);
}

// A result of 0 can also mean a bad specifier, so it does not prove that the section is empty.
size_t ApplicationSettings::GetKeyCount(const UTF16String& section, SettingsFileSpecifier specifier) const
{
    return ValidateSettingsSpecifier(specifier) ? mStores[specifier]->GetKeyCount(section) : 0;
}

// Null for a bad specifier, so callers have to test the pointer before connecting.
SectionChangedSignal* ApplicationSettings::GetSectionChangedSignal(const UTF16String& section,
                                                                   SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) ? mStores[specifier]->GetSectionChangedSignal(section) : nullptr;
}

SettingsAboutToBeCommittedSignal* ApplicationSettings::GetSettingsAboutToBeCommittedSignal(
    SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) ? mStores[specifier]->GetSettingsAboutToBeCommittedSignal() : nullptr;
}

bool ApplicationSettings::IsSignalingSuspended(const UTF16String& section, SettingsFileSpecifier specifier) const
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->IsSignalingSuspended(section);
}

bool ApplicationSettings::SuspendSignaling(const UTF16String& section, SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->SuspendSignaling(section);
}

bool ApplicationSettings::ResumeSignaling(const UTF16String& section, bool notifyChanged, void* sender,
                                          SettingsFileSpecifier specifier)
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->ResumeSignaling(section, notifyChanged, sender);
}

bool ApplicationSettings::View(const UTF16String& section, zvcore::UTF16OutputStream& out,
                               SettingsFileSpecifier specifier) const
{
    return ValidateSettingsSpecifier(specifier) && mStores[specifier]->View(section, out);
}

// The store call yields no result here, so true means just that the specifier was valid.
bool ApplicationSettings::ViewSuspendedSignals(zvcore::UTF16OutputStream& out, SettingsFileSpecifier specifier) const
{
    if (!ValidateSettingsSpecifier(specifier))
        return false;
    mStores[specifier]->ViewSuspendedSignals(out);
    return true;
}

// Instantiates both templates for one value type. A new type has to join the shared type list, or
// its users in other files fail to link.
#define HV_SETTINGS_VALUE_TYPE(T)                                                                  \
    template bool ApplicationSettings::GetValue<T>(const UTF16String&, const UTF16String&, T&,       \
                                                   SettingsFileSpecifier) const;                    \
    template bool ApplicationSettings::SetValue<T>(const UTF16String&, const UTF16String&, const T&, \
                                                   void*, SettingsFileSpecifier);

HV_FOR_EACH_SETTINGS_VALUE_TYPE(HV_SETTINGS_VALUE_TYPE)

#undef HV_SETTINGS_VALUE_TYPE

ApplicationSettingsSignalSuspender::ApplicationSettingsSignalSuspender(
    const UTF16String& section, bool notifyChanged, void* sender, ApplicationSettings::SettingsFileSpecifier specifier)
    : mSection(section), mNotifyChanged(notifyChanged), mSender(sender), mSpecifier(specifier)
{
    // Constructor and destructor test the same stored specifier, so a bad one leads to neither a
    // suspend nor a resume.
    ApplicationSettings& settings = ApplicationSettings::Get();
    if (settings.ValidateSettingsSpecifier(mSpecifier))
        settings.SuspendSignaling(mSection, mSpecifier);
}

ApplicationSettingsSignalSuspender::~ApplicationSettingsSignalSuspender()
{
    // Runs on early returns too. The notify flag is read at this point, so the last value given to
    // SetNotifyChangedFlag inside the scope decides.
    ApplicationSettings& settings = ApplicationSettings::Get();
    if (settings.ValidateSettingsSpecifier(mSpecifier))
        settings.ResumeSignaling(mSection, mNotifyChanged, mSender, mSpecifier);
}

} // namespace app
