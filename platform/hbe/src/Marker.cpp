/*
 * Holds one marker's type, name, description and position, and copies them between markers. Range
 * limits are applied only when the caller asks for them.
 */
#include "hbe/Marker.h"

namespace hbe {

Marker::Marker(MarkerType type, zvcore::UTF16String name, int64_t start, int64_t length,
               zvcore::UTF16String description)
    : type_(type), name_(std::move(name)), description_(std::move(description)), start_(start), length_(length)
{
}

zvcore::UTF16String Marker::GetDescription(bool nameWhenEmpty) const
{
    return nameWhenEmpty && description_.empty() ? name_ : description_;
}

void Marker::SetStartAndLength(int64_t start, int64_t length, bool clampToZero)
{
    // The part before zero is cut off and the end stays put: start -30 with length 100 becomes
    // start 0 with length 70. With length 20 the whole range lies before zero, and the length
    // becomes 0.
    if (clampToZero) {
        if (start < 0) {
            length = length > 0 && length > -start ? length + start : 0;
            start = 0;
        }
        if (length < 0)
            length = 0;
    }
    start_ = start;
    length_ = length;
}

// The copy is a separate object. A MarkerContainer knows its markers by address, so it does not
// hold the copy until that is added.
boost::intrusive_ptr<Marker> Marker::Clone() const
{
    boost::intrusive_ptr<Marker> copy = new Marker;
    copy->type_ = type_;
    copy->name_ = name_;
    copy->description_ = description_;
    copy->start_ = start_;
    copy->length_ = length_;
    return copy;
}

void Marker::SetContents(const boost::intrusive_ptr<Marker>& other)
{
    if (!other || other.get() == this)
        return;
    type_ = other->type_;
    name_ = other->name_;
    description_ = other->description_;
    start_ = other->start_;
    length_ = other->length_;
}

void Marker::EnforceMarkerTypeRulesIfNeeded(int32_t)
{
    // A value outside the listed types becomes a cue. A new marker type has to be listed here, or
    // it is turned into a cue as well.
    switch (type_) {
    case kMarkerType_Cue:
    case kMarkerType_Track:
    case kMarkerType_Cart:
    case kMarkerType_Subclip: return;
    }
    type_ = kMarkerType_Cue;
}

} // namespace hbe
