#pragma once
// Writes a packet into a WAV file that exists already: its XMP chunk and its broadcast-wave chunk
// (origination date, time and time reference from the packet) are replaced, the audio is kept
// sample for sample. When the file's own chunks can take the packet (its XMP chunk is as large,
// or is the file's last chunk and grows at the end) they are written in place and the audio is
// not touched; a failure there leaves the chunk list and the audio readable. Any other file is
// rewritten beside itself and renamed over the old one, so a failure leaves it whole: chunk by
// chunk, every chunk the metadata does not replace (the audio, cue points, lists, chunks of other
// programs) kept byte for byte in its place. A chunk that runs past the end of the file refuses
// the rewrite, except the audio of a file cut short, which keeps its whole frames.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "zvcore/utility/Guid.h"

namespace hbe {

class XmpMetadata;

class InjectXmpOperation : public AsyncOperation {
public:
    /// `xmp` is copied now: later edits of the document's packet do not reach the file. A nil
    /// `handler` (no XMP handler for the file's kind) fails when run.
    InjectXmpOperation(const zvcore::UTF16String& progressDescription, const zvcore::UTF16String& generalDescription,
                       const zvcore::UTF16String& path, const boost::intrusive_ptr<XmpMetadata>& xmp,
                       const zvcore::utility::Guid& handler);
    ~InjectXmpOperation() override;

    zvcore::UTF16String GetPath() const { return path_; }

protected:
    void Process() override;

private:
    const zvcore::UTF16String path_;
    const boost::intrusive_ptr<XmpMetadata> xmp_;
    const zvcore::utility::Guid handler_;
};

} // namespace hbe
