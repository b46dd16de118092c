#pragma once
// The notifications of a multitrack session. Classes of their own (rather than aliases) so that
// MultitrackDocument.h can name them without pulling Signals2 into every caller; each is a
// Signals2 signal with int groups, fired synchronously on the main thread after the state has
// changed.

#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/MetronomeSoundType.h"

namespace hbe {
class Clip;
class TrackMixdownOperation;
} // namespace hbe

namespace app {

class ClipGroup;
class Document;

/// (clip): the clip's busy state changed.
class MultitrackClipSignal : public boost::signals2::signal<void(boost::intrusive_ptr<hbe::Clip>)> {};

/// (clip, the document it plays now): an offline clip was linked to a document.
class MultitrackMediaRelinkedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<hbe::Clip>, boost::intrusive_ptr<Document>)> {};

/// (operation): a track pre-render started or ended.
class MultitrackTrackMixdownSignal : public boost::signals2::signal<void(boost::intrusive_ptr<hbe::TrackMixdownOperation>)> {};

/// (group, the clip taken out of it or null): a group or the set of groups changed.
class MultitrackGroupChangedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<ClipGroup>, boost::intrusive_ptr<hbe::Clip>)> {};

/// (enabled): the metronome was switched.
class MultitrackMetronomeEnabledSignal : public boost::signals2::signal<void(bool)> {};

/// (sound type): the metronome's sound changed.
class MultitrackMetronomeSoundTypeSignal : public boost::signals2::signal<void(hbe::MetronomeSoundType)> {};

/// (clip, two positions in samples): a drag moved or trimmed the clip.
class MultitrackClipMoveOrTrimSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<hbe::Clip>, int64_t, int64_t)> {};

/// The mix, the tracks or the clips' content changed.
class MultitrackDocumentChangedSignal : public boost::signals2::signal<void()> {};

/// (key, value): a session property was set.
class SessionPropertyChangedSignal : public boost::signals2::signal<void(const std::string&, const std::string&)> {};

} // namespace app
