#pragma once
// Sample types of the media-import layer (the plug-ins behind PlioxHost), which the export side and
// the sequences' formats share. The numbers are stored in settings and documents, so they never
// change.

namespace pliox {

enum AudioSampleType : int {
    kAudioSampleType_Unknown = 0,
    kAudioSampleType_8Bit = 10,
    kAudioSampleType_16Bit = 20,
    kAudioSampleType_24Bit = 30,
    kAudioSampleType_32BitFloat = 40,
};

} // namespace pliox
