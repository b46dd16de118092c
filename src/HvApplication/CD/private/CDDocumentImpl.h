#pragma once
// The state of a CD layout document: which document each track was cut from, and the
// connections to each source document's audio and markers (one of each per document).

#include <map>

#include <boost/signals2/connection.hpp>

#include "CD/CDDocument.h"

namespace app {

struct CDDocument::Impl {
    using Connections = std::map<DocumentPtr, boost::signals2::scoped_connection>;

    // transient
    TrackDocumentMap mTrackDocuments;
    Connections mAudioChangedConnections;
    Connections mMarkersRemovedConnections;
    Connections mMarkerChangedConnections;
};

} // namespace app
