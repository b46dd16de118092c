#pragma once
// The script class "MD5": the MD5 digest of a waveform document's audio, to compare it with a
// baseline recorded earlier. The digest covers the samples as the back end delivers them, 32-bit
// floats in little-endian byte order, in blocks of 8192 frames, each block channel after channel
// (block 1 channel 0, block 1 channel 1, ..., block 2 channel 0): a mono document's digest is that
// of its samples in one run. The rate, the stored sample type, the selection and any metadata do
// not enter it. The text is the 16 digest bytes in order, two lower-case hex digits each.
//
// Published under --script-all; there is no constructor: scripts call the global MD5's "hash".
// Runs on the scripting thread and reads the audio there (the model is the script's while it
// runs); one block buffer per call, whatever the length.

#include <cstdint>
#include <functional>

#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class MD5Object : public zvscripting::ScriptObject {
public:
    /// Fills one buffer per channel with `count` frames from `position`; false when it cannot.
    using BlockReader = std::function<bool(int64_t position, int64_t count, int channelCount, float* const* buffers)>;

    static constexpr int64_t kBlockFrames = 8192;

    MD5Object();
    MD5Object(const MD5Object& other);
    ~MD5Object() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// The digest text of `duration` frames of `channelCount` channels read block by block through
    /// `read`. A block it refuses raises a script error: no text from samples never read.
    static zvcore::UTF16String HashAudio(int channelCount, int64_t duration, const BlockReader& read);

private:
    /// The "hash" method. The parameter error for anything but a WaveDocument (or one without
    /// audio), the invalid-object error for a closed document's object.
    zvcore::UTF16String Hash(zvscripting::ScriptObjectPtr document);
};

} // namespace hsc::dom
