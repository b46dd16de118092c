#pragma once
// Something that processes audio in a rack slot or on a clip. The base of the back end's
// components; what every kind shares (parameters over time) comes with the kinds that need it.

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioComponent : public zvcore::utility::RefCountedObject {
public:
    ~AudioComponent() override;

protected:
    AudioComponent() = default;
};

} // namespace hbe
