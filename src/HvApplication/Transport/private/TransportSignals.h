#pragma once
// The transport's signals and connections, and what its files share.

#include <boost/signals2/signal.hpp>

#include "Transport/Transport.h"
#include "zvcore/UTF16String.h"

namespace app {

struct TransportSignals {
    // The bound player's signals, made and broken by SetPlayer.
    boost::signals2::scoped_connection playerStarted;
    boost::signals2::scoped_connection playerStopped;
    boost::signals2::scoped_connection playerLoopingChanged;
    boost::signals2::scoped_connection playerPlayRangeChanged;

    boost::signals2::signal<void()> playRangeChanged;
    boost::signals2::signal<void(Transport::StateWord, Transport::StateWord)> stateChanged;
    boost::signals2::signal<void(Transport::PlayerPtr, Transport::PlayerPtr)> playerPreChanged;
    boost::signals2::signal<void(Transport::PlayerPtr, bool)> playerChanged;
    boost::signals2::signal<void(long long, long long)> recordPunchIn;
    boost::signals2::signal<void(long long)> recordPunchOut;
    boost::signals2::signal<void(zvcore::UTF16String)> timedRecordingError;
    boost::signals2::signal<void()> preStarted;
    boost::signals2::signal<void()> postStarted;
    boost::signals2::signal<void()> stopped;
    boost::signals2::signal<void()> returnedToSTI;

    boost::signals2::scoped_connection activePlayer;
};

/// A bool of the application settings; `defaultValue` when absent.
bool ReadTransportBool(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool defaultValue);

} // namespace app
