// Skip-selection playback: pre-roll, jump over the selection, post-roll; meanwhile the waveform
// document's rack and live effect process the whole file so that the rolls are heard processed.

#include <algorithm>
#include <cmath>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "Transport/TransportDocumentAccess.h"
#include "Transport/private/TransportSignals.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvCompRack.h"
#include "zvplayer/PlayListData.h"

namespace app {

namespace {
constexpr auto kAppFile = ApplicationSettings::ApplicationSettingsFile;
}

bool Transport::ToggleSkipSelection()
{
    if (!state_.Has(kTransportState_SkipSelectionEnabled))
        return false;
    skippingSelection_ = !skippingSelection_;
    // The word is unchanged: observers re-read IsSkippingSelection.
    signals_->stateChanged(state_, state_);
    return true;
}

// Builds a play list of up to two entries around the selection. For a selection from 1000 to 2000
// and a roll of 300, it plays 700 to 1000 and then 2000 to 2300. With learnPreRoll, a cursor
// before the selection sets the roll length.
void Transport::SetPlayListForSkipSelection(bool learnPreRoll)
{
    if (!player_)
        return;
    zvplayer::Player& player = *player_;
    const boost::intrusive_ptr<zvplayer::AudioPlaybackStream> master = player.GetMasterPlaybackStream();
    const int64_t P = player.GetPosition();
    const int64_t D = master ? master->GetDuration() : 0;
    const int64_t S = selectionStart_;
    const int64_t L = selectionLength_;
    const int64_t E = S + L;
    // With no selection there is nothing to skip, and with the whole file selected nothing would
    // be left to play.
    if (L == 0 || (S == 0 && L == D)) {
        player.ClearPlayList();
        return;
    }
    // Stands unless the active document supplies its own rate.
    int32_t rate = 44100;
    const std::shared_ptr<TransportDocumentAccess>& access = TransportDocumentAccess::Installed();
    if (access)
        access->GetActiveDocumentSampleRate(rate);
    float seconds = 3.0f;
    ApplicationSettings& settings = ApplicationSettings::Get();
    settings.GetValue<float>(kSection_RootPrefsPlayer, kPref_Player_SkipSelectionPrePostRoll, seconds, kAppFile);
    int64_t roll = 0;
    if (learnPreRoll && P < S) {
        // The distance from the cursor to the selection becomes the roll on both sides and is
        // stored in seconds: 88200 samples at 44100 are stored as 2. An equal value is not written
        // again.
        roll = S - P;
        const float learned = float(roll) / float(rate);
        if (learned != seconds)
            settings.SetValue<float>(kSection_RootPrefsPlayer, kPref_Player_SkipSelectionPrePostRoll, learned, nullptr,
                                     kAppFile);
    } else {
        roll = static_cast<int64_t>(float(rate) * seconds);
    }
    // Never before the file's start nor past its end.
    const int64_t pre = std::max<int64_t>(0, std::min(roll, S));
    const int64_t post = std::max<int64_t>(0, std::min(roll, D - E));

    zvplayer::PlayListData list;
    // A selection at the very start has no pre-roll. Otherwise this entry ends at the selection
    // and names its end, where the post-roll begins.
    if (S != 0)
        list.entries.push_back({0, S - pre, S, 1, E, S - pre, 0});
    // The entry's number is 1 after a pre-roll and 0 when it stands alone.
    if (E != D)
        list.entries.push_back({list.entries.empty() ? 0 : 1, E, E + post, 1, -1, E, 0});
    if (list.entries.empty())
        return;
    // Both rolls lie outside the selection, so the range opens to the whole file, wider than the
    // selection that UpdatePlayRange may have set.
    player.SetPlayRange(0, D);
    player.SetPlayListData(list);
}

void Transport::TemporarilyChangeEffectsRackToProcessEntireFile()
{
    // A rack still held from an earlier pass is put back first; otherwise taking hold of a new one
    // would leave it processing the whole file.
    if (heldEffectsRack_)
        RevertTemporaryChangeToEffectsRack();
    const std::shared_ptr<TransportDocumentAccess>& access = TransportDocumentAccess::Installed();
    // With the setting off, the rack is taken to process the whole file already, so nothing is
    // changed or held.
    if (!access || !ReadTransportBool(kSection_RootPrefsPanelsEffectsRack, u"IsProcessSelectionOnly", true))
        return;
    if (boost::intrusive_ptr<hbe::AudioHvCompRack> rack = access->GetActiveWaveDocumentEffectsRack()) {
        // The pointer is kept so that the revert reaches this same rack even if another document
        // has become active by then.
        heldEffectsRack_ = std::move(rack);
        heldEffectsRack_->SetProcessingSelectionOnly(false);
    }
}

void Transport::RevertTemporaryChangeToEffectsRack()
{
    if (!heldEffectsRack_)
        return;
    // The setting is read again here, so a change made during the pass takes effect.
    heldEffectsRack_->SetProcessingSelectionOnly(
        ReadTransportBool(kSection_RootPrefsPanelsEffectsRack, u"IsProcessSelectionOnly", true));
    heldEffectsRack_.reset();
}

void Transport::TemporarilyChangeLiveEffectToProcessEntireFile()
{
    // An effect held from an earlier pass goes back to the selection before the pointer is
    // replaced.
    if (heldLiveEffect_) {
        heldLiveEffect_->SetProcessingSelectionOnly(true);
        heldLiveEffect_.reset();
    }
    const std::shared_ptr<TransportDocumentAccess>& access = TransportDocumentAccess::Installed();
    if (!access)
        return;
    // Stays null when the document has no live effect, and the reverts then have nothing to do.
    heldLiveEffect_ = access->GetActiveWaveDocumentLiveEffect();
    if (heldLiveEffect_)
        heldLiveEffect_->SetProcessingSelectionOnly(false);
}

void Transport::RevertTemporaryChangeToLiveEffect()
{
    if (!heldLiveEffect_)
        return;
    // No setting is consulted for the live effect: it goes back to processing the selection only.
    heldLiveEffect_->SetProcessingSelectionOnly(true);
    heldLiveEffect_.reset();
}

} // namespace app
