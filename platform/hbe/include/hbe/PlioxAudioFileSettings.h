#pragma once
// The import settings of one media file: the format its audio is in, how many frames it holds (and
// how many are still being conformed), which handler read it and that handler's own settings. Its
// metadata resources come from the file itself (the chunks of a WAV or AIFF file), or are those set
// for a file to write.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "hbe/MetadataResource.h"
#include "hbe/PlioxPrivateSettings.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class PlioxAudioFileSettings : public zvcore::utility::RefCountedObject {
public:
    PlioxAudioFileSettings(const AudioFormat& format, int64_t sampleCount, const PlioxHandlerID& handler);
    PlioxAudioFileSettings(const AudioFormat& format, int64_t sampleCount, const PlioxHandlerID& handler,
                           const PlioxPrivateSettings& privateSettings);
    ~PlioxAudioFileSettings() override;

    AudioFormat GetAudioFormat() const { return format_; }
    void SetAudioFormat(const AudioFormat& format) { format_ = format; }
    int64_t GetSampleCount() const { return sampleCount_; }
    void SetSampleCount(int64_t count) { sampleCount_ = count; }
    /// The frames a conform of the file is expected to give, while it runs; 0 otherwise.
    int64_t GetConformingSampleCount() const { return conformingSampleCount_; }
    void SetConformingSampleCount(int64_t count) { conformingSampleCount_ = count; }
    const PlioxHandlerID& GetHandlerID() const { return handler_; }
    void SetHandlerID(const PlioxHandlerID& handler) { handler_ = handler; }
    const PlioxPrivateSettings& GetPrivateSettings() const { return private_; }
    PlioxPrivateSettings& GetPrivateSettings() { return private_; }
    void SetPrivateSettings(const PlioxPrivateSettings& settings) { private_ = settings; }
    /// The private settings of the handler the file was read with, kept beside the settings of
    /// another handler chosen to write it.
    const PlioxPrivateSettings& GetOriginalMediaPrivateSettings() const { return originalPrivate_; }
    void SetOriginalMediaPrivateSettings(const PlioxPrivateSettings& settings) { originalPrivate_ = settings; }

    /// The file the settings were read from (UTF-8), and whether its chunks are metadata.
    void SetSourceFile(const std::string& path, bool chunkFile);
    /// Replaces `resources` by the metadata resources: those set, else the file's. False when the
    /// file's chunks cannot be read; a file that carries none gives an empty list and true.
    bool GetMetadata(std::vector<boost::intrusive_ptr<MetadataResource>>& resources) const;
    /// The resources a file written with the settings carries, in place of the source file's.
    void SetMetadata(const std::vector<boost::intrusive_ptr<MetadataResource>>& resources);

private:
    AudioFormat format_;
    int64_t sampleCount_ = 0;
    int64_t conformingSampleCount_ = 0;
    PlioxHandlerID handler_;
    PlioxPrivateSettings private_;
    PlioxPrivateSettings originalPrivate_;
    std::string sourcePath_;
    bool chunkFile_ = false;
    bool metadataSet_ = false;
    std::vector<boost::intrusive_ptr<MetadataResource>> metadata_;
};

} // namespace hbe
