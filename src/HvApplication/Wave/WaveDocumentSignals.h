#pragma once
// The notifications of waveform documents. Classes of their own (rather than aliases) so that
// WaveDocument.h can name them without pulling Signals2 into every caller; each is a Signals2
// signal with int groups, fired synchronously on the main thread after the state has changed. The
// document passed is the one that raises the signal.

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

namespace app {

class WaveDocument;

/// Without arguments: the channel selection, or the frequency point selection, changed.
class WaveDocumentNotifySignal : public boost::signals2::signal<void()> {};

/// A switch of the document changed (playing only the selected frequencies, the frequency
/// selection inverted): its new state.
class WaveDocumentFlagSignal : public boost::signals2::signal<void(bool)> {};

/// (document): new results were stored (statistics, an analysis, a noise print, pitch settings),
/// or the preview sequence was rebuilt or reset to the unprocessed audio.
class WaveDocumentSignal : public boost::signals2::signal<void(boost::intrusive_ptr<WaveDocument>)> {};

/// (document, flag): a conversion, an effects-rack application or an export ended. The flag says
/// whether it succeeded (for the rack: whether other settings than the rack's own were used).
class WaveDocumentResultSignal : public boost::signals2::signal<void(boost::intrusive_ptr<WaveDocument>, bool)> {};

/// (document, a preview is active, it is an offline process): what previews show changed.
class WaveDocumentPreviewChangingSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<WaveDocument>, bool, bool)> {};

} // namespace app
