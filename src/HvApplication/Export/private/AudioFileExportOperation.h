#pragma once
// The write of a waveform document's audio to one file: the audio is captured when the operation
// is made (on the main thread) and written on a worker through the back end's file writer, beside
// the target and then renamed over it; a WAV file then gets the document's metadata packet.

#include <string>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFileWriter.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/PlioxHost.h"

namespace hbe {
class AudioSourceSequence;
class InjectXmpOperation;
class XmpMetadata;
} // namespace hbe

namespace app::exporter {

class AudioFileExportOperation : public hbe::ExportAudioOperation {
public:
    /// `audio` is the operation's own (nobody edits it afterwards). `xmp` (may be null) is copied
    /// now; it goes into the file only where the handler's files take a packet.
    AudioFileExportOperation(const zvcore::UTF16String& progressDescription,
                             const zvcore::UTF16String& generalDescription,
                             boost::intrusive_ptr<hbe::AudioSourceSequence> audio,
                             const hbe::AudioFileWriteSettings& writeSettings, const zvcore::UTF16String& target,
                             const hbe::PlioxHandlerID& handler, int exportType, bool newMediaFile,
                             const boost::intrusive_ptr<hbe::XmpMetadata>& xmp);
    ~AudioFileExportOperation() override;

protected:
    void Process() override;

private:
    boost::intrusive_ptr<hbe::AudioSourceSequence> audio_;
    hbe::AudioFileWriteSettings writeSettings_;
    std::string path_;
    hbe::PlioxHandlerID handler_;
    boost::intrusive_ptr<hbe::XmpMetadata> xmp_;
    boost::intrusive_ptr<hbe::InjectXmpOperation> inject_;
};

} // namespace app::exporter
