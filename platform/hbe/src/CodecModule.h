#pragma once
// The codec module: what the back end does through the container and codec libraries (the
// container reader and its frame decoding, the M4A writer, the PNG encoder) lives in a module of its own, libhbe_codecs.so beside the back
// end's library, loaded the first time one of them is used. Those libraries and what they pull in
// (well over a hundred shared objects) cost a run some 25 ms to load and relocate; a run that
// reads and writes WAV files never loads them.
//
// The module hands the back end one table of entry points. Its functions carry names of their
// own (hbe::codecs), so a call inside the module never binds to the back end's forwarding
// functions of the same purpose.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "AacFileWriter.h"
#include "ReaderOpening.h"
#include "zvmediatypes/VideoFrameHeader.h"

namespace hbe {

class MediaReader;

namespace codecs {

/// Raised whenever the table changes shape: a module of another shape is not used.
constexpr int kEntriesVersion = 3;

struct Entries {
    int version;
    boost::intrusive_ptr<MediaReader> (*openContainerReader)(const std::string& path, int audioStream,
                                                             OpenOutcome& outcome);
    boost::intrusive_ptr<MediaReader> (*openContainerReaderOn)(int fd, const struct stat& st, const std::string& path,
                                                               OpenOutcome& outcome);
    std::string (*m4aRefusal)(int channels, int rate, int bitRateKbps);
    bool (*writeM4aFile)(const std::string& path, int channels, int rate, int64_t length, int bitRateKbps,
                         const detail::M4aTags& tags, const detail::PlanarSource& source,
                         const std::function<bool(int64_t done)>& keepGoing, std::string& error);
    bool (*encodePng)(const zvmediatypes::VideoFrameHeader& header, const char* pixels, std::vector<uint8_t>& png,
                      std::string& error);
};

// The module's own functions behind the table (see ReaderOpening.h and AacFileWriter.h).
boost::intrusive_ptr<MediaReader> OpenContainerReader(const std::string& path, int audioStream, OpenOutcome& outcome);
boost::intrusive_ptr<MediaReader> OpenContainerReaderOn(int fd, const struct stat& st, const std::string& path,
                                                        OpenOutcome& outcome);
std::string M4aRefusal(int channels, int rate, int bitRateKbps);
bool WriteM4aFile(const std::string& path, int channels, int rate, int64_t length, int bitRateKbps,
                  const detail::M4aTags& tags, const detail::PlanarSource& source,
                  const std::function<bool(int64_t done)>& keepGoing, std::string& error);
bool EncodePng(const zvmediatypes::VideoFrameHeader& header, const char* pixels, std::vector<uint8_t>& png,
               std::string& error);

/// The back end's side: the module's table, loading the module on the first call (thread-safe).
/// Null, with why in `why`, when the module cannot be loaded or is of another shape; the answer
/// is kept for the rest of the run.
const Entries* LoadedEntries(std::string* why = nullptr);

} // namespace codecs

} // namespace hbe

/// The module's one exported entry point.
extern "C" const hbe::codecs::Entries* hbe_codec_module_entries();
