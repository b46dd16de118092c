#pragma once
// One track of an audio-CD layout (CDSequence): a range of an audio sequence and its CD-Text.

#include <array>
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioSourceSequence;

/// CD-Text items of a disc and of its tracks.
enum CDTextID : int {
    kCDTextID_Title = 1,
    kCDTextID_Artist = 2,
    kCDTextID_Genre = 8,
};
/// Items are numbered from 0 (an item of the disc alone) to 8.
constexpr int kCDTextItemCount = 9;
using CDTextItems = std::array<zvcore::UTF16String, kCDTextItemCount>;

/// Made and changed by its CDSequence (main thread).
class CDTrack : public zvcore::utility::RefCountedObject {
public:
    /// The audio the track is cut from.
    boost::intrusive_ptr<AudioSourceSequence> GetSourceAudio() const;
    /// The range in the source, in samples at 44,100 Hz: the start, and the length in whole CD
    /// frames (what lies past the source's end is silence).
    int64_t GetStart() const { return start_; }
    int64_t GetLength() const { return length_; }
    /// The text of a CD-Text item; empty when unset or not an item.
    zvcore::UTF16String GetProperty(CDTextID id) const;
    const CDTextItems& GetProperties() const { return text_; }

    ~CDTrack() override;

private:
    friend class CDSequence;
    CDTrack(boost::intrusive_ptr<AudioSourceSequence> source, int64_t start, int64_t length);

    boost::intrusive_ptr<AudioSourceSequence> source_;
    int64_t start_ = 0;
    int64_t length_ = 0;
    CDTextItems text_;
};

} // namespace hbe
