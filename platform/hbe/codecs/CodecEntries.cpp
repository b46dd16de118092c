// The codec module's table of entry points, the one thing the back end looks up in it.

#include "CodecModule.h"

extern "C" __attribute__((visibility("default"))) const hbe::codecs::Entries* hbe_codec_module_entries()
{
    static const hbe::codecs::Entries entries = {
        hbe::codecs::kEntriesVersion, &hbe::codecs::OpenContainerReader, &hbe::codecs::OpenContainerReaderOn,
        &hbe::codecs::M4aRefusal,     &hbe::codecs::WriteM4aFile,
        &hbe::codecs::EncodePng,
    };
    return &entries;
}
