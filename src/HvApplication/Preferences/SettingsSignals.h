#pragma once
// The signals of the settings stores. They are classes of their own (rather than aliases) so that
// ApplicationSettings.h can name them without pulling Signals2 into every caller; each is a
// Signals2 signal and converts to a pointer to one.

#include <string>

#include <boost/signals2/signal.hpp>

#include "zvcore/UTF16String.h"

namespace app {

/// A section's values changed. The argument is the sender the changing caller passed (null for
/// bulk notifications); it is never dereferenced. Fires synchronously on the changing thread,
/// with no lock of the store held.
class SectionChangedSignal : public boost::signals2::signal<void(void*)> {};

/// A store is about to write its file; slots may still set values, and those are written too.
class SettingsAboutToBeCommittedSignal : public boost::signals2::signal<void()> {};

/// What went wrong with a settings file or the preferences folder.
enum class SettingsFileProblem {
    Damaged,        ///< there, but not read (malformed, refused, of another schema version): it is
                    ///< kept, backed up before it is replaced, and the defaults are used meanwhile
    Unreadable,     ///< there, but it cannot be read (a folder, a FIFO, no permission)
    Unwritable,     ///< a commit did not write it: the changes since the last commit are not on disk
    FolderInUse,    ///< another process holds the preferences folder: this one does not write it
    FolderUnusable, ///< the preferences folder cannot be used (its name is not UTF-8, ...)
};

/// A settings file (or the preferences folder) met a problem: the kind, the full path, and the
/// reason in a few words. Fires synchronously on the thread that met it, once per occurrence.
class SettingsFileProblemSignal
    : public boost::signals2::signal<void(SettingsFileProblem, const zvcore::UTF16String&, const std::string&)> {};

} // namespace app
