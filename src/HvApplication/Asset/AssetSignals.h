#pragma once
// The notifications of assets and asset containers. Classes of their own (rather than aliases) so
// that Asset.h and AssetContainer.h can name them without pulling Signals2 into every caller; each
// is a Signals2 signal with int groups, fired synchronously on the main thread after the state
// has changed.

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/AsyncOperation.h"

namespace app {

class Asset;

/// A processing or external job became current, or the current one ended. The flag is true for a
/// processing job of the asset itself, false for an external one.
class AssetProcessingSignal : public boost::signals2::signal<void(boost::intrusive_ptr<hbe::AsyncOperation>, bool)> {};

/// A preview job became current, or the current one ended.
class AssetPreviewSignal : public boost::signals2::signal<void(boost::intrusive_ptr<hbe::AsyncOperation>)> {};

/// Assets were added to or removed from a container: the whole list the caller handed in.
class AssetsChangedSignal : public boost::signals2::signal<void(const std::vector<boost::intrusive_ptr<Asset>>&)> {};

} // namespace app
