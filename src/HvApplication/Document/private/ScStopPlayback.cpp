/*
 * Quiets the transport's player while a scope object lives and puts its state back when it ends.
 * The constructor takes at most one branch and records in a flag what has to be undone; the
 * destructor fetches the player again and acts on that flag. A stopped recording sets no flag, so
 * it stays stopped.
 */
#include "Document/ScStopPlayback.h"

#include <utility>

#include "Document/Document.h"
#include "Transport/Transport.h"
#include "zvcore/debug/Assert.h"

namespace app {

ScStopPlayback::ScStopPlayback(boost::intrusive_ptr<Document> document) : document_(std::move(document))
{
    boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    if (!player)
        return;
    if (player->IsRecording()) {
        // Set before the stop, so the document already carries the mark while StopSynchronous
        // runs.
        if (HV_CHECK(document_, "a recording is stopped without its document"))
            document_->SetRecordingCancelled(true);
        player->StopSynchronous(true, true);
    } else if (player->IsPlaying() && !player->IsPaused()) {
        monitoringWasOnWhilePlaying_ = player->IsInputMonitoring();
        if (monitoringWasOnWhilePlaying_)
            player->SetInputMonitoring(false);
        player->Pause();
        pausedByThis_ = true;
    } else if (player->IsStartPending() && !player->IsPlaying()) {
        // Only a true result leaves a start for the destructor to repeat; otherwise the pending
        // start is dropped.
        if (player->StopForRestart(true))
            restartNeeded_ = true;
        else
            player->StopSynchronous(true, true);
    } else if (!player->IsPlaying() && player->IsInputMonitoring()) {
        player->SetInputMonitoring(false);
        monitoringSwitchedOff_ = true;
    }
}

ScStopPlayback::~ScStopPlayback()
{
    boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    if (!player)
        return;
    if (pausedByThis_) {
        // Mirrors the constructor: monitoring went off before the pause, so it returns after it.
        player->Unpause();
        pausedByThis_ = false;
        if (monitoringWasOnWhilePlaying_) {
            player->SetInputMonitoring(true);
            monitoringWasOnWhilePlaying_ = false;
        }
    } else if (monitoringSwitchedOff_) {
        player->SetInputMonitoring(true);
        monitoringSwitchedOff_ = false;
    } else if (restartNeeded_) {
        player->Restart();
    }
}

} // namespace app
