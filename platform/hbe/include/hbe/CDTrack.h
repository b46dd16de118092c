#pragma once
// One track of an audio-CD layout (CDSequence): a range of an audio sequence, its CD-Text, genre
// code and the pause before it.

#include <array>
#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioSourceSequence;
class CDSequence;
class Marker;
struct CDDiscImage;

/// CD-Text items of a disc and of its tracks; the media catalogue number is the disc's alone.
enum CDTextID : int {
    kCDTextID_MCN = 0,
    kCDTextID_Title = 1,
    kCDTextID_Artist = 2,
    kCDTextID_Songwriter = 3,
    kCDTextID_Composer = 4,
    kCDTextID_Arranger = 5,
    kCDTextID_Message = 6,
    kCDTextID_ISRC = 7,
    kCDTextID_Genre = 8,
};
/// Items are numbered from 0 (an item of the disc alone) to 8.
constexpr int kCDTextItemCount = 9;
using CDTextItems = std::array<zvcore::UTF16String, kCDTextItemCount>;

/// Made by a CDSequence and changed through it, placed in its order or not (main thread). The
/// source marker is its maker's to set.
class CDTrack : public zvcore::utility::RefCountedObject {
public:
    /// The audio the track is cut from.
    boost::intrusive_ptr<AudioSourceSequence> GetSourceAudio() const;
    /// The source brought to 44,100 Hz stereo 16-bit for a burn, written in its place; null
    /// outside a burn.
    boost::intrusive_ptr<AudioSourceSequence> GetConformedAudio() const;
    /// The marker whose range the track follows; null for a track of a whole file.
    boost::intrusive_ptr<Marker> GetSourceMarker() const;
    void SetSourceMarker(boost::intrusive_ptr<Marker> marker);
    /// The range in the source, in samples at 44,100 Hz: the start, and the length in whole CD
    /// frames (what lies past the source's end is silence).
    int64_t GetStart() const { return start_; }
    int64_t GetLength() const { return length_; }
    /// Silence before the track on the disc, in samples at 44,100 Hz.
    int64_t GetPause() const { return pause_; }
    uint16_t GetGenreCode() const { return genreCode_; }
    /// The text of a CD-Text item; empty when unset or not an item.
    zvcore::UTF16String GetProperty(CDTextID id) const;
    const CDTextItems& GetProperties() const { return text_; }

    ~CDTrack() override;

private:
    friend class CDSequence;
    friend std::shared_ptr<const CDDiscImage> CaptureCDDiscImage(const CDSequence&, zvcore::UTF16String*);
    CDTrack(uint64_t owner, boost::intrusive_ptr<AudioSourceSequence> source, int64_t start, int64_t length);

    // saved
    boost::intrusive_ptr<AudioSourceSequence> source_;
    boost::intrusive_ptr<Marker> sourceMarker_;
    int64_t start_ = 0;
    int64_t length_ = 0;
    int64_t pause_ = 0;
    uint16_t genreCode_ = 0;
    CDTextItems text_;
    // transient
    boost::intrusive_ptr<AudioSourceSequence> conformed_;
    /// The serial of the sequence that made it: identity only, never followed.
    uint64_t owner_ = 0;
    /// Made by AppendCDTrack, which takes disc audio alone.
    bool discAudioWhenMade_ = false;
    /// In its sequence's order (a track is placed only in the sequence that made it).
    bool placed_ = false;
};

} // namespace hbe
