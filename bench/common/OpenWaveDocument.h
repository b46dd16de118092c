#pragma once
// Opening a WAV file as a waveform document, the way the application opens a file it is given.

#include <string>

#include <boost/intrusive_ptr.hpp>

namespace app {
class WaveDocument;
}

namespace hvbench {

/// Opens the file through the media host's native wave handler (which must be initialized) as a
/// wave asset and makes a waveform document over it. Null when it cannot.
boost::intrusive_ptr<app::WaveDocument> OpenWaveDocument(const std::string& path);

} // namespace hvbench
