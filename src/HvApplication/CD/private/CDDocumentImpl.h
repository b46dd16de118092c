#pragma once
// The state of a CD layout document: which document each track was cut from, and the
// connections to each source document's audio and markers (one of each per document).

#include <map>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "CD/CDDocument.h"
#include "CD/CDLayoutInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MarkerContainer.h"
#include "hbe/WritableCDDevice.h"

namespace app {

struct CDDocument::SourceState {
    /// Listed by the document manager, with audio of a rate.
    bool usable = false;
    double rate = 0;
    int64_t duration = 0;
    /// Looked up for the first track that follows a marker.
    boost::intrusive_ptr<hbe::MarkerContainer> markers;
    bool markersLooked = false;
    /// What of the source a batch connected already: it, and its markers.
    bool connected = false;
    bool markersConnected = false;
};

struct CDDocument::Impl {
    using Connections = std::map<DocumentPtr, boost::signals2::scoped_connection>;

    // saved
    std::vector<OfflineTrack> mOfflineTracks;

    // transient
    TrackDocumentMap mTrackDocuments;
    /// The drive of the burn in progress, the copies still to burn, each source's conversion.
    boost::intrusive_ptr<hbe::WritableCDDevice> mBurnDevice;
    uint32_t mRemainingCopies = 0;
    std::map<boost::intrusive_ptr<hbe::AudioSourceSequence>, boost::intrusive_ptr<hbe::AudioSourceSequence>>
        mConformedSources;
    /// Whether this document holds one count of the program's burns in progress.
    bool mBurnCounted = false;
    Connections mAudioChangedConnections;
    Connections mMarkersRemovedConnections;
    Connections mMarkerChangedConnections;
};

} // namespace app
