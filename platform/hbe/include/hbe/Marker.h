#pragma once
// A marker of a media file: a point (length 0) or a range (length above 0) at sample positions
// of the file's rate, with a type, a name and a description.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvcore/utility/SmallBlockAllocator.h"

namespace hbe {

/// Bit values, so that a set of markers is described by the OR of their types.
enum MarkerType : uint32_t {
    kMarkerType_Cue = 1,
    kMarkerType_Track = 2, ///< a CD track
    kMarkerType_Cart = 4,
    kMarkerType_Subclip = 8,
};

class Marker;
using MarkerList = zvcore::utility::SmallBlockAllocator::vector<boost::intrusive_ptr<Marker>>;

class Marker : public zvcore::utility::RefCountedObject {
public:
    /// A cue point at 0 without a name.
    Marker() = default;
    Marker(MarkerType type, zvcore::UTF16String name, int64_t start, int64_t length = 0,
           zvcore::UTF16String description = {});

    MarkerType GetMarkerType() const { return type_; }
    void SetMarkerType(MarkerType type) { type_ = type; }

    zvcore::UTF16String GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name) { name_ = name; }

    /// With `nameWhenEmpty`, a marker without a description answers with its name.
    zvcore::UTF16String GetDescription(bool nameWhenEmpty) const;
    void SetDescription(const zvcore::UTF16String& description) { description_ = description; }

    int64_t GetStart() const { return start_; }
    int64_t GetLength() const { return length_; }
    /// Positions are taken as given: edits of the time line may pass through negative starts.
    /// With `clampToZero`, a negative start or length becomes 0 (a range keeps its end).
    void SetStartAndLength(int64_t start, int64_t length, bool clampToZero);
    bool IsRange() const { return length_ > 0; }

    /// An independent marker with the same contents.
    boost::intrusive_ptr<Marker> Clone() const;
    /// Takes every content of `other`; a null marker changes nothing.
    void SetContents(const boost::intrusive_ptr<Marker>& other);

    /// A type that is none of the four becomes a cue. Nothing moves: positions stay as they are at
    /// every rate.
    void EnforceMarkerTypeRulesIfNeeded(int32_t sampleRate);

private:
    MarkerType type_ = kMarkerType_Cue;
    zvcore::UTF16String name_;
    zvcore::UTF16String description_;
    int64_t start_ = 0;
    int64_t length_ = 0;
};

} // namespace hbe
