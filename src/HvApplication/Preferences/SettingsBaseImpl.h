#pragma once
// One settings store: a settings tree with typed values, bound to one file in the preferences
// folder. ApplicationSettings makes one per settings file; nothing else does (tests aside).
//
// On top of the tree (Serializer) the store adds typed reads and writes with a fixed type per key,
// one change signal per exact section path with per-section suspension, a signal before every
// commit, loading and committing through a safe save, and a log of the values changed since the
// last commit, which goes to the usage logger after each commit to the store's own file (string
// values only in their obfuscated form).
//
// A file that is present but was not read into the store (it could not be read, is of another
// schema version, or start-up read no stored state) is never written over while the store holds
// nothing changed: it stays as the user left it. Once values were changed, the commit first keeps
// the old file beside it as "<name>.bak" (or "<name>.bak.N" when that is taken).
//
// Every problem with a file (damaged or unreadable when read, not written by a commit) goes to
// the file problem signal, with the reason, so that the program can tell the user; a missing file
// is a first run and no problem. While writes are refused (another process holds the preferences
// folder) the store reads but does not write its own file.
//
// Signals, suspension and the life cycle belong to the main thread; only the change log is locked.
// Operations that need an initialized store report a failed check and return false outside
// Initialize..Terminate.

#include <cstdint>
#include <map>
#include <string>

#include <boost/noncopyable.hpp>

#include "Preferences/Serializer.h"
#include "Preferences/SettingsSignals.h"
#include "Preferences/SettingsValueTypes.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace zvcore {
class UTF16OutputStream;
}

namespace app {

class SettingsBaseImpl : private boost::noncopyable {
public:
    SettingsBaseImpl(uint32_t schemaVersion, const zvcore::UTF16String& commitFilename);
    virtual ~SettingsBaseImpl();

    /// The file name inside the preferences folder.
    virtual zvcore::UTF16String GetCommitFilename() const;
    /// Writes the type-mismatch report to the debug stream when the bool test flag
    /// "ReportUnmatchedValueType" of "Root.QETestFlags" is true in this store.
    virtual void ReportUnmatchedValueType(const zvcore::UTF16String& section, const zvcore::UTF16String& key) const;

    /// With `load`, reads `file`, or the store's own file when it is null; the result of that
    /// read is not looked at (a missing file is a first run: the store starts empty).
    virtual void Initialize(bool load, zvcore::filesupport::File* file);
    /// With `commit`, first writes the store's own file (and logs the changes).
    virtual void Terminate(bool commit);

    /// Replaces the whole tree with the file's; false for a missing, unreadable or other-version
    /// file (the tree is then empty). Every requested change signal fires once, null sender.
    virtual bool LoadSettingsFromFile(const zvcore::filesupport::File& file);
    virtual bool LoadSettingsFromFile();
    /// Replaces the whole tree with a copy of the other's. Needs no XML library.
    virtual bool LoadSettingsFromSerializer(const Serializer& serializer);
    /// Fires the about-to-be-committed signal, then writes the tree through a safe save; the file
    /// is untouched when anything fails.
    virtual bool CommitSettingsToFile(const zvcore::filesupport::File& file);
    /// Commits to the store's own file; after a successful write the change log goes to the usage
    /// logger and is cleared.
    virtual bool CommitSettingsToFile();

    /// Never null.
    virtual SettingsAboutToBeCommittedSignal* GetSettingsAboutToBeCommittedSignal();
    /// Problems with the files this store reads and writes. Never null.
    virtual SettingsFileProblemSignal* GetFileProblemSignal();
    /// While refused, commits to the store's own file write nothing and fail; one that would have
    /// saved changes reports the file as unwritable, with `reason`.
    virtual void SetOwnFileWritesRefused(bool refused, const std::string& reason);
    /// The signal of exactly this path, made on first request; null for an empty path.
    virtual SectionChangedSignal* GetSectionChangedSignal(const zvcore::UTF16String& section);
    virtual bool IsSignalingSuspended(const zvcore::UTF16String& section) const;
    /// The header line and the suspended paths, or "None.".
    virtual void ViewSuspendedSignals(zvcore::UTF16OutputStream& out) const;
    /// A flag, not a count: the first resume ends it. False only for an empty path.
    virtual bool SuspendSignaling(const zvcore::UTF16String& section);
    /// With `notify`, the section's signal fires once with `sender`.
    virtual bool ResumeSignaling(const zvcore::UTF16String& section, bool notify, void* sender);

    /// The stored text and type name of any entry.
    virtual bool GetValueAsString(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                                  zvcore::UTF16String& value, zvcore::UTF16String& type) const;
    /// Stores the text under the type name (refused when the key holds another type).
    virtual bool SetValueAsString(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                                  const zvcore::UTF16String& value, const zvcore::UTF16String& type,
                                  void* sender);
    virtual bool RemoveKey(const zvcore::UTF16String& section, const zvcore::UTF16String& key, void* sender);
    virtual bool RemoveAllContentsOfSection(const zvcore::UTF16String& section, void* sender);
    /// The number of keys the section holds; 0 for a section that is not there.
    virtual size_t GetKeyCount(const zvcore::UTF16String& section) const;
    /// Lines "[child]" for each child section, then "key = value" (with " (of type T)" for
    /// non-strings). False, writing nothing, for a missing section.
    virtual bool View(const zvcore::UTF16String& section, zvcore::UTF16OutputStream& out) const;

    /// True with the stored value; false, leaving `value` untouched, when the key is missing, its
    /// text does not hold a T, or it holds another type (then reported). A number stored under
    /// another numeric type is read when it converts to T without loss (else a warning is traced
    /// and it is reported). Reads no file, and a scalar read allocates nothing.
    template <SettingsValueType T>
    bool GetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, T& value) const;
    /// Stores the value and fires the section's signal (also when the value is unchanged); a new
    /// value is recorded in the change log. Refused (false, reported, not recorded) when the key
    /// holds another type.
    template <SettingsValueType T>
    bool SetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, const T& value, void* sender);

protected:
    virtual void NotifySettingsAboutToBeCommitted();
    virtual void NotifySectionChanged(const zvcore::UTF16String& section, void* sender);
    virtual void NotifyAllSectionsChanged();

private:
    /// GetValue of a number held under another type name.
    template <typename T>
    bool ReadOtherNumber(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                         const zvcore::UTF16String& text, const zvcore::UTF16String& storedType, T& value) const;
    bool DiffersFromCurrentValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                                 const zvcore::UTF16String& text) const;
    void LogChangedValues();
    void RecordChange(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                      const zvcore::UTF16String& text);
    zvcore::filesupport::File OwnFile() const;
    /// Whether a commit may replace the store's own file, keeping a backup first when needed.
    bool MayReplaceOwnFile(const zvcore::filesupport::File& file);
    void ReportProblem(SettingsFileProblem problem, const zvcore::filesupport::File& file, const std::string& reason);
    /// Gives an empty tree its top section "Root", which every written file has.
    void EnsureTopSection();

    // The serializer locks its tree itself; reads through a const store still go through it.
    mutable Serializer mSerializer;
    bool mIsInitialized = false;
    zvcore::UTF16String mCommitFilename;
    std::map<zvcore::UTF16String, SectionChangedSignal> mSectionChangedSignals;
    std::map<zvcore::UTF16String, bool> mSuspendedSections;
    std::map<zvcore::UTF16String, zvcore::UTF16String> mChangedValues;
    mutable zvcore::threads::RecursiveMutex mChangedValuesMutex;
    SettingsAboutToBeCommittedSignal mSettingsAboutToBeCommittedSignal;
    SettingsFileProblemSignal mFileProblemSignal;
    bool mOwnFileWritesRefused = false;
    std::string mWritesRefusedReason;
    // transient: what the tree stands for. The file it was read from or last written to (empty when
    // neither), and whether anything changed since, decide whether an unread file may be replaced.
    zvcore::filesupport::File mTreeFile;
    bool mChangedSinceRead = false;
    // The schema version this store writes, and whether the tree was read from a file of it: a
    // tree read from its own file of this version, and unchanged since, is not written again at
    // shut-down (the file already holds it).
    uint32_t mSchemaVersion = 0;
    bool mTreeFileIsCurrentVersion = false;
    bool mLeaveUnchangedOwnFile = false; // during the shut-down commit
};

} // namespace app
