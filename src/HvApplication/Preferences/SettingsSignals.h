#pragma once
// The signals of the settings stores. They are classes of their own (rather than aliases) so that
// ApplicationSettings.h can name them without pulling Signals2 into every caller; each is a
// Signals2 signal and converts to a pointer to one.

#include <boost/signals2/signal.hpp>

namespace app {

/// A section's values changed. The argument is the sender the changing caller passed (null for
/// bulk notifications); it is never dereferenced. Fires synchronously on the changing thread,
/// with no lock of the store held.
class SectionChangedSignal : public boost::signals2::signal<void(void*)> {};

/// A store is about to write its file; slots may still set values, and those are written too.
class SettingsAboutToBeCommittedSignal : public boost::signals2::signal<void()> {};

} // namespace app
