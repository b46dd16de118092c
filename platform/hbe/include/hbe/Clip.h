#pragma once
// A clip of a multitrack sequence: a stretch of one track's timeline that plays part of a media
// source. Held by intrusive_ptr; clipboards and actions keep the clip objects themselves.

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class Clip : public zvcore::utility::RefCountedObject {
protected:
    Clip() = default;
    ~Clip() override = default;
};

} // namespace hbe
