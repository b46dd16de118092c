#pragma once
// The notifications of wave assets. Classes of their own (rather than aliases) so that
// WaveAsset.h can name them without pulling Signals2 into every caller; each is a Signals2 signal
// with int groups, fired synchronously on the main thread after the state has changed.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/AudioFormat.h"
#include "hbe/AudioSequence.h"

namespace app {

class WaveAsset;

/// The display name changed (a conform's mark, a save under another name).
class WaveAssetNameChangedSignal : public boost::signals2::signal<void(boost::intrusive_ptr<WaveAsset>)> {};

/// The sequence's format changed: (asset, previous, new).
class WaveAssetFormatChangedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<WaveAsset>, const hbe::AudioFormat&, const hbe::AudioFormat&)> {
};

/// The sequence's audio changed: (sequence, start, removed length, inserted length), passed on as
/// the sequence reports them.
class WaveAssetAudioChangedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<hbe::AudioSequence>, int64_t, int64_t, int64_t)> {};

/// A conform job ended: (asset, succeeded, sample count expected, duration now).
class WaveAssetDecompressFinishedSignal
    : public boost::signals2::signal<void(boost::intrusive_ptr<WaveAsset>, bool, int64_t, int64_t)> {};

} // namespace app
