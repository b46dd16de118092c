#pragma once
// Audio lying in a virtual file, from a frame of it to its end: the form in which a file's audio
// (a recording rebuilt after a crash, a render written to a file) is put into a sequence whole.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceBlock.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

namespace afs {
class VirtualAudioFile;
}

class AudioSource : public zvcore::utility::RefCountedObject {
public:
    /// The file's audio from frame `offset`. Null for a null file or a negative offset.
    static boost::intrusive_ptr<AudioSource> Create(const boost::intrusive_ptr<afs::VirtualAudioFile>& file,
                                                    int64_t offset);

    const boost::intrusive_ptr<afs::VirtualAudioFile>& GetFile() const { return file_; }
    int64_t GetOffset() const { return offset_; }
    /// Frames from the offset to the file's end as the file knows it now; 0 past the end.
    int64_t GetLength() const;
    AudioFormat GetAudioFormat() const;
    /// The blocks of those frames, one list per channel of the file (empty lists without audio).
    std::vector<AudioBlockReferences> CreateBlocks() const;

    ~AudioSource() override;

private:
    AudioSource(boost::intrusive_ptr<afs::VirtualAudioFile> file, int64_t offset);
    boost::intrusive_ptr<afs::VirtualAudioFile> file_;
    int64_t offset_;
};

} // namespace hbe
