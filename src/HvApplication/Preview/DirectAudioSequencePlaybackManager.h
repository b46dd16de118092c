#pragma once
// Previews audio source sequences on their own, outside any document's transport.

#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Preview/SimplePlaybackManager_Base.h"

namespace hbe {
class AudioSourceSequence;
}

namespace app {

class Document;

class DirectAudioSequencePlaybackManager : public SimplePlaybackManager_Base {
public:
    static DirectAudioSequencePlaybackManager& Get();
    ~DirectAudioSequencePlaybackManager() override;

    /// Plays the sequence from its start to its end, ending any preview under way first. False,
    /// with the running preview left alone, for no sequence, one of an unplayable format or one
    /// without audio. Main thread.
    bool PlaySequence(boost::intrusive_ptr<hbe::AudioSourceSequence> sequence);

    /// Stops any preview and lets its player go; the manager stays usable.
    void Terminate();

private:
    DirectAudioSequencePlaybackManager();

    /// A removed waveform document whose sequence is previewed ends the preview.
    static void OnDocumentRemoved(const std::vector<boost::intrusive_ptr<Document>>& documents);

    struct Connection;
    std::unique_ptr<Connection> documentsRemoved_;
};

} // namespace app
