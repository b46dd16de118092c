/*
 * Previews a single audio source sequence and ends the preview when the wave document that holds
 * the sequence is removed. PlaySequence builds a player limited to the sequence's length and hands
 * it to the base class, which starts it and takes it down. The link to document removal is made in
 * the constructor, so it exists from the first Get() on.
 */
#include "Preview/DirectAudioSequencePlaybackManager.h"

#include <boost/signals2/connection.hpp>

#include "Asset/WaveAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Preview/DirectFilePlaybackManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/NewPlayerFactory.h"
#include "zvplayer/Player.h"

namespace app {

// The scoped connection disconnects when destroyed. It goes before the base class destructor stops
// the player.
struct DirectAudioSequencePlaybackManager::Connection {
    boost::signals2::scoped_connection connection;
};

DirectAudioSequencePlaybackManager::DirectAudioSequencePlaybackManager() : documentsRemoved_(std::make_unique<Connection>())
{
    documentsRemoved_->connection =
        DocumentManager::Get().GetDocumentsRemovedSignal().connect(&DirectAudioSequencePlaybackManager::OnDocumentRemoved);
}

DirectAudioSequencePlaybackManager::~DirectAudioSequencePlaybackManager() = default;

DirectAudioSequencePlaybackManager& DirectAudioSequencePlaybackManager::Get()
{
    static DirectAudioSequencePlaybackManager instance;
    return instance;
}

bool DirectAudioSequencePlaybackManager::PlaySequence(boost::intrusive_ptr<hbe::AudioSourceSequence> sequence)
{
    // Every check comes before SetAndStartPlayer, the step that stops a running preview.
    if (!sequence || !DirectFilePlaybackManager::Get().IsFormatPlayable(sequence->GetAudioFormat()))
        return false;
    // Read now because the sequence is moved into the factory call below and is empty afterwards.
    const int64_t duration = sequence->GetDuration();
    if (duration <= 0)
        return false;
    boost::intrusive_ptr<zvplayer::Player> player =
        hbe::NewPlayerFactory::Create(boost::intrusive_ptr<hbe::AudioSequence>(std::move(sequence)));
    if (!player)
        return false;
    player->SetPlayRange(0, duration);
    // Reaching the end stops the player, and the base class reacts to that stop by removing it.
    player->SetStopAtEndTime(true);
    SetAndStartPlayer(std::move(player));
    return true;
}

void DirectAudioSequencePlaybackManager::Terminate() { DeactivatePlayer(false); }

// Static, so it finds the preview through Get(). A player whose master stream is not a sequence
// stream is left alone.
void DirectAudioSequencePlaybackManager::OnDocumentRemoved(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    DirectAudioSequencePlaybackManager& manager = Get();
    const boost::intrusive_ptr<zvplayer::Player> player = manager.GetActivePlayer();
    if (!player)
        return;
    const auto* stream = dynamic_cast<const hbe::AudioSourceSequencePlaybackStream*>(player->GetMasterPlaybackStream().get());
    if (!stream)
        return;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> previewed = stream->GetAudioSourceSequence();
    if (!previewed)
        return;
    for (const boost::intrusive_ptr<Document>& document : documents) {
        if (!document || document->GetType() != kWaveDocumentID)
            continue;
        const auto* wave = dynamic_cast<const WaveDocument*>(document.get());
        if (!wave)
            continue;
        const boost::intrusive_ptr<WaveAsset> asset = wave->GetWaveAsset();
        // Compares identity, not content: another sequence with the same audio does not end the
        // preview.
        if (asset && asset->GetAudioSourceSequence(false) == previewed) {
            manager.DeactivatePlayer(false);
            // There is only one preview, so the remaining documents need no look.
            return;
        }
    }
}

} // namespace app
