#include "hbe/PlioxAudioFileSettings.h"

#include "zvcore/debug/Trace.h"

namespace hbe {

PlioxAudioFileSettings::PlioxAudioFileSettings(const AudioFormat& format, int64_t sampleCount,
                                               const PlioxHandlerID& handler)
    : PlioxAudioFileSettings(format, sampleCount, handler, PlioxPrivateSettings(handler))
{
}

PlioxAudioFileSettings::PlioxAudioFileSettings(const AudioFormat& format, int64_t sampleCount,
                                               const PlioxHandlerID& handler,
                                               const PlioxPrivateSettings& privateSettings)
    : format_(format), sampleCount_(sampleCount), handler_(handler), private_(privateSettings)
{
}

PlioxAudioFileSettings::~PlioxAudioFileSettings() = default;

void PlioxAudioFileSettings::SetSourceFile(const std::string& path, bool chunkFile)
{
    sourcePath_ = path;
    chunkFile_ = chunkFile;
}

bool PlioxAudioFileSettings::GetMetadata(std::vector<boost::intrusive_ptr<MetadataResource>>& resources) const
{
    // Nothing is added until the chunk reader is there.
    (void)resources;
    if (chunkFile_) {
        static zvcore::debug::TraceChannel channel("HvLog.MediaImport", 2);
        channel("The chunks of \"" + sourcePath_ + "\" are not read yet: no chunk reader in this back end.");
    }
    return true;
}

} // namespace hbe
