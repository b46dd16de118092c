#pragma once
// The one transport of the application: it drives the player bound to it.
//
// So far it holds its players, the start time, the selection range the active document gives it
// and the state word's playing, looping and recording bits, announces a change of player and
// sends the state-change signal on request; playing, recording and their other notifications come
// with the transport itself.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "zvcore/utility/Flags.h"
#include "zvplayer/Player.h"

namespace app {

class TransportPlayerChangedSignal;
class TransportStateChangedSignal;

class Transport : private boost::noncopyable {
public:
    /// (the player bound now, may be empty; whether the displaced player held changed).
    using PlayerChangedSlot = boost::signals2::slot<void(boost::intrusive_ptr<zvplayer::Player>, bool)>;
    /// (the new state word, the old one).
    using StateChangedSlot =
        boost::signals2::slot<void(zvcore::utility::Flags<unsigned int>, zvcore::utility::Flags<unsigned int>)>;

    /// Bits of the state word (GetState).
    enum : unsigned int {
        kTransportState_RecordEnabled = 0x0040,
        kTransportState_Playing = 0x0080,
        kTransportState_Looping = 0x0400,
        kTransportState_Recording = 0x0800,
    };

    /// The process-wide transport, made on first use. Main thread only.
    static Transport& Get();

    /// Binds `player` (may be empty) and records the player it displaced (empty when none), then
    /// raises the player-changed signal. Handing in the two it holds already changes nothing.
    void SetPlayer(boost::intrusive_ptr<zvplayer::Player> player,
                   boost::intrusive_ptr<zvplayer::Player> hijackedPlayer);
    /// The bound player; empty when there is none.
    boost::intrusive_ptr<zvplayer::Player> GetPlayer() const { return player_; }
    /// The player the bound one displaced (a document's preview player took the transport over);
    /// empty when none.
    boost::intrusive_ptr<zvplayer::Player> GetHijackedPlayer() const { return hijackedPlayer_; }
    bool IsPlayerHijacked() const { return hijackedPlayer_ != nullptr; }

    /// The state word: record enabling as constructed; playing (a pass under way, paused or
    /// not), recording (a recording pass under way) and looping as the bound player reports them.
    zvcore::utility::Flags<unsigned int> GetState() const;
    /// Raises the state-changed signal with the state word and 0 as the old word, even when
    /// nothing changed, so that observers refresh everything.
    void SendStateChangeSignal() const;

    /// Where the last pass began or the next one will: samples of the player's time base.
    int64_t GetStartTime() const { return startTime_; }
    /// Stores the start time and hands it to the bound player.
    void SetStartTime(int64_t time);

    /// Records the active document's time selection (length 0: none). With `moveStartTime` and a
    /// bound player, its start also becomes the start time. A playing player's play range is
    /// left as it is.
    void SetSelectionRange(int64_t start, int64_t length, bool moveStartTime);
    int64_t GetSelectionStart() const { return selectionStart_; }
    int64_t GetSelectionLength() const { return selectionLength_; }

    /// Stops the bound player at once. False without a player; true when it stopped it or it was
    /// stopped already.
    bool Stop();

    /// Fires on the main thread, after SetPlayer has bound the player.
    boost::signals2::connection ConnectPlayerChanged(const PlayerChangedSlot& slot);
    /// Fires on the main thread; slots run in the order they were connected.
    boost::signals2::connection ConnectTransportStateChanged(const StateChangedSlot& slot);

private:
    Transport();
    ~Transport();

    boost::intrusive_ptr<zvplayer::Player> player_;
    boost::intrusive_ptr<zvplayer::Player> hijackedPlayer_;
    zvcore::utility::Flags<unsigned int> state_{kTransportState_RecordEnabled};
    int64_t selectionStart_ = 0;
    int64_t selectionLength_ = 0;
    int64_t startTime_ = 0;
    std::unique_ptr<TransportPlayerChangedSignal> playerChanged_;
    std::unique_ptr<TransportStateChangedSignal> stateChanged_;
};

} // namespace app
