#pragma once
// The records between a CD layout document and its layout file: the disc, its tracks by the file
// and marker they come from, and the source files. Positions and lengths of tracks are samples at
// 44,100 Hz; a file's duration is samples at its own rate.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app::cdlayout {

struct WaveFileInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    /// The number tracks name it by.
    uint32_t id = 0;
    zvcore::UTF16String absolutePath;
    /// Relative to the layout file, as read; the writer computes its own.
    zvcore::UTF16String relativePath;
    /// The file the written relative path names, when not the absolute path (a file that was not
    /// found: where the relative path it was read with leads); never in the file.
    zvcore::UTF16String relativeTarget;
    /// The open document the entry was made from; never in the file.
    zvcore::utility::Guid uniqueDocID;
    /// Never in the file.
    int64_t duration = 0;
    /// All zero when none.
    zvcore::utility::Guid mediaHandler;
};

struct CDTrackInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    /// 1-based track number; 0 when a file gives none.
    uint32_t index = 0;
    uint32_t fileID = 0;
    int64_t sourceInPoint = 0;
    /// The track's length (not its end).
    int64_t sourceOutPoint = 0;
    int64_t pause = 0;
    /// The CD-track marker the track follows; empty for a whole file.
    zvcore::UTF16String sourceMarker;
    zvcore::UTF16String title, artist, songwriter, composer, arranger, message, isrc, genre;
    uint16_t genreCode = 0;
};

struct CDLayoutInfo : zvcore::utility::RefCountedObject, boost::noncopyable {
    zvcore::UTF16String name;
    std::vector<boost::intrusive_ptr<WaveFileInfo>> files;
    std::vector<boost::intrusive_ptr<CDTrackInfo>> tracks;
    zvcore::UTF16String mcn, title, artist, songwriter, composer, arranger, message, isrc, genre;
    uint16_t genreCode = 0;
};

} // namespace app::cdlayout
