#pragma once
// Writes one audio sequence to one WAVE file with the native WAVE writer: converted first when the
// file's format differs from the audio's, with a copy of the metadata resampled to the file's rate
// and what of it the format carries. The audio can come from a getter asked only when the first
// operation starts, so a caller may build the write before its audio exists (a render followed by
// its file). Also says how much audio data one WAVE file of a format holds. Main thread only.

#include <cstdint>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/AsyncOperation.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class Metadata;

class SimpleExporter : public zvcore::utility::RefCountedObject {
public:
    using AudioDataGetter = boost::function<boost::intrusive_ptr<hbe::AudioSourceSequence>()>;

    /// `sequence` may be null when a getter is set; `metadata` (may be null) is cloned.
    SimpleExporter(boost::intrusive_ptr<hbe::AudioSourceSequence> sequence, const boost::intrusive_ptr<Metadata>& metadata,
                   const hbe::AudioFormat& sourceFormat, const hbe::AudioFormat& destinationFormat,
                   const zvcore::filesupport::File& destination);
    ~SimpleExporter() override;

    /// Replaces the getter that supplies the audio when the first operation starts.
    void SetAudioDataGetterFunction(AudioDataGetter getter);
    /// The file's writer and its private settings (serialized); a WAVE file until set.
    void SetFileSettings(const hbe::PlioxHandlerID& handler, const zvcore::UTF16String& privateSettings);
    /// The write (export type 3) of the destination, not started: the export operation alone for
    /// equal formats, else a chain of the conversion then the export. Null without audio or getter,
    /// or without a WAVE writer. Once per exporter: it changes the metadata copy.
    boost::intrusive_ptr<hbe::AsyncOperation> CreateExportOperation();
    /// The copy of the metadata the file is written with; null without metadata.
    boost::intrusive_ptr<Metadata> GetMetadata() const;

    /// Bytes of audio data one WAVE file of the format holds: the debug entry
    /// "app.SimpleExporter.MaximumDataSizeInBytes" (4294967296 without one) less what the writer
    /// says such a file takes without audio.
    static int64_t GetMaximumDataSizeInBytes(const hbe::AudioFormat& format);

private:
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_;
    boost::intrusive_ptr<Metadata> metadata_;
    hbe::AudioFormat sourceFormat_;
    hbe::AudioFormat destinationFormat_;
    zvcore::filesupport::File destination_;
    hbe::PlioxHandlerID handler_;
    zvcore::UTF16String privateSettings_;
    AudioDataGetter getter_;
};

} // namespace app
