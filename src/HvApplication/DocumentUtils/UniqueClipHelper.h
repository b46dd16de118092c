#pragma once
// Makes clips of a session stop sharing their audio: the part a clip plays (its loop unrolled,
// its channel choice and crop applied) is copied into a new waveform document whose file is
// written to the session's bounced-files folder, and the clip is swapped for a copy playing that
// document, as an undo entry of the session. Main thread only.

#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/filesupport/Dir.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioSourceSequenceClip;
class ClipMove;
class Track;
} // namespace hbe
namespace zvcore::filesupport {
class File;
}

namespace app {

class ClipGroup;
class MultitrackDocument;
class WaveDocument;

class UniqueClipHelper : public zvcore::utility::RefCountedObject {
public:
    using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

    /// Takes the session's bounced-files folder as it is now.
    explicit UniqueClipHelper(boost::intrusive_ptr<MultitrackDocument> document);
    UniqueClipHelper(const UniqueClipHelper& other);
    ~UniqueClipHelper() override;

    /// Converts each clip in order and starts the write of its new document; stops at the first
    /// failure (the clips before it stay converted). True for an empty list.
    bool ConvertToUnique(const std::vector<AudioClipPtr>& clips);
    /// A copying drag whose copies play audio of their own: each audio clip of the moves is made
    /// unique in turn (the others are left out), then the unique copies are moved as one entry and
    /// the writes of their files start. A clip that cannot be made unique stops it all before
    /// anything moves (the documents already made stay open).
    void CopyUnique(const std::vector<boost::intrusive_ptr<hbe::ClipMove>>& moves,
                    const std::multimap<boost::intrusive_ptr<hbe::Track>, boost::intrusive_ptr<hbe::ClipMove>>& staying,
                    std::vector<boost::intrusive_ptr<ClipGroup>>& groups);

private:
    /// The new document (not yet written, its file made empty) and the unique clip playing it.
    bool MakeUniqueClip(AudioClipPtr clip, boost::intrusive_ptr<WaveDocument>& document, AudioClipPtr& uniqueClip,
                        zvcore::filesupport::File& file);

    boost::intrusive_ptr<MultitrackDocument> mDocument;
    zvcore::filesupport::Dir mFolder;
};

} // namespace app
