#pragma once
// What the transport asks of the active document. Transport sits below the document areas, so
// the area that knows the documents installs this at start-up; without it the transport behaves
// as when no document is active.

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

namespace hbe {
class AudioComponent;
class AudioHvCompRack;
} // namespace hbe

namespace app {

class TransportDocumentAccess {
public:
    virtual ~TransportDocumentAccess() = default;

    /// The active document's audio sample rate; false when no document is active.
    virtual bool GetActiveDocumentSampleRate(int32_t& rate) const = 0;
    /// The active document is a waveform document with no channel selected.
    virtual bool IsActiveWaveDocumentWithoutChannelSelected() const = 0;
    /// The effects rack of the active waveform document's asset; null for other documents.
    virtual boost::intrusive_ptr<hbe::AudioHvCompRack> GetActiveWaveDocumentEffectsRack() const = 0;
    /// The live effect of the active waveform document's sequence; null for other documents.
    virtual boost::intrusive_ptr<hbe::AudioComponent> GetActiveWaveDocumentLiveEffect() const = 0;

    /// Installs the access the transport uses (null: none). Main thread.
    static void Install(std::shared_ptr<TransportDocumentAccess> access);
    /// The installed access; null when none.
    static const std::shared_ptr<TransportDocumentAccess>& Installed();
};

} // namespace app
