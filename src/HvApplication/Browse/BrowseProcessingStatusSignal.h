#pragma once
// The media browser's busy signal: true when the first node's run starts, false when the last one
// ends. A class of its own so that BaseBrowseProvider.h names it without pulling Signals2 into
// every caller. Raised on the main thread, for changes only.

#include <boost/signals2/signal.hpp>

namespace app {

class BrowseProcessingStatusSignal : public boost::signals2::signal<void(bool)> {};

} // namespace app
