#pragma once
// Opening a WAV file as a waveform document, the way the application opens a file it is given, and
// the document a benchmark keeps over each of its files.

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include <boost/intrusive_ptr.hpp>

namespace app {
class WaveDocument;
}
namespace hbe {
class AudioSourceSequence;
}

namespace hvbench {

/// Opens the file through the media host's native wave handler (which must be initialized) as a
/// wave asset and makes a waveform document over it. Null when it cannot.
boost::intrusive_ptr<app::WaveDocument> OpenWaveDocument(const std::string& path);

/// One document of a benchmark over its own file: the file, its length, the document and its main
/// audio once open.
struct DocumentSide {
    std::string path;
    int64_t frames = 0;
    boost::intrusive_ptr<app::WaveDocument> document;
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence;
};

/// Pumps the main-thread queue until `done` or until `limit` has passed; false when it ran out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit);

/// Opens `side.path` as a document (OpenWaveDocument) and keeps its main audio, which must last
/// `side.frames`. With `scanPeaks` it also scans the file's peaks, as a document shows them once it
/// has opened, and pumps until the scan has ended (at most `limit`). False when any of it fails.
bool OpenSide(DocumentSide& side, bool scanPeaks, std::chrono::seconds limit);

/// Writes the file of every side with the test suite's media file writer (`format`, `channels` at
/// `rate`, `side.frames` frames), then opens each (OpenSide). False, with a message on stderr, when
/// a file cannot be written or opened.
bool WriteAndOpenSides(std::initializer_list<DocumentSide*> sides, int format, int channels, int rate, bool scanPeaks,
                       std::chrono::seconds limit);

} // namespace hvbench
