#pragma once
// What an audio input writes its frames to while it records. The kinds say where the frames go;
// a caller that needs one asks for it by kind (PlayerAudioFileInterface: a virtual audio file).

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioFileInterface : public zvcore::utility::RefCountedObject {
protected:
    AudioFileInterface() = default;
    ~AudioFileInterface() override = default;
};

} // namespace hbe
