/*
 * Describes an audio file by format, sample count, handler and private settings, and supplies its
 * metadata. Metadata set by a caller takes precedence over what a chunk-bearing source file holds;
 * without it the file is read again on each request.
 */
#include "hbe/PlioxAudioFileSettings.h"

#include "hbe/MediaChunks.h"
#include "hbe/MetadataResource.h"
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
    resources.clear();
    // A flag is used instead of a test for an empty list: a caller may set an empty list to mean
    // no metadata, and the file must then not be consulted.
    if (metadataSet_) {
        resources = metadata_;
        return true;
    }
    // Having no chunks to read is a success with an empty list, not a failure.
    if (!chunkFile_)
        return true;
    MediaChunkReport report;
    if (!ReadMetadataChunksFromFile(zvcore::UTF8to16(sourcePath_), resources, &report))
        return false;
    // Damage is only logged; the call still succeeds with whatever the reader put into the list.
    if (report.damaged) {
        static zvcore::debug::TraceChannel channel("HvLog.MediaImport", 2);
        for (const std::string& problem : report.problems)
            channel("\"" + sourcePath_ + "\": " + problem);
    }
    return true;
}

void PlioxAudioFileSettings::SetMetadata(const std::vector<boost::intrusive_ptr<MetadataResource>>& resources)
{
    metadata_ = resources;
    metadataSet_ = true;
}

} // namespace hbe
