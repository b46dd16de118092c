#include "hmc/MediaSourceType.h"

#include "hbe/MediaReader.h"

namespace hmc {

TandrelMediaSourceType GetTandrelMediaSourceType(const zvcore::UTF16String& path)
{
    if (path.empty())
        return kTandrelMediaSourceType_Unknown;
    const std::string native = zvcore::UTF16to8(path);
    // The sound-file library reads no video: only the container reader can find a stream of it.
    if (const auto container = hbe::MediaReader::OpenContainerFile(native)) {
        if (container->GetVideoFormat().HasVideo())
            return kTandrelMediaSourceType_Video;
        return kTandrelMediaSourceType_Audio;
    }
    if (hbe::MediaReader::OpenAudioFile(native))
        return kTandrelMediaSourceType_Audio;
    return kTandrelMediaSourceType_Unknown;
}

} // namespace hmc
