#pragma once
// The audio device state's alert signal, apart so that its class header stays free of Signals2.

#include <boost/signals2/signal.hpp>

#include "zvcore/UTF16String.h"

namespace app {

/// (message, ask to open the audio hardware preferences).
class AudioDeviceAlertMessageSignal : public boost::signals2::signal<void(const zvcore::UTF16String&, bool)> {};

} // namespace app
