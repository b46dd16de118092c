#pragma once
// The batch step that creates an empty waveform document of a stored name and audio format, adds
// it to the open documents and makes it active; in a chain of steps the rest of the chain then
// works on the new document.

#include <boost/intrusive_ptr.hpp>

#include "Batch/Actions/BatchAction.h"
#include "hbe/AudioFormat.h"

namespace app {

class NewFileBatchAction : public BatchAction {
public:
    static const zvcore::UTF16String kID; // "NewFileType"

    /// Stereo 44100 Hz, 16-bit, no name; shown as "Create New File".
    NewFileBatchAction();
    ~NewFileBatchAction() override;

    static boost::intrusive_ptr<BatchAction> Create();

    /// The new document (its name made unique among the open ones, marked changed), added to the
    /// open documents and made active; null when it could not be made.
    boost::intrusive_ptr<WaveDocument> Execute();
    /// Execute; the given document is not used. True when a document was made.
    bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) override;

    hbe::AudioFormat GetAudioFormat() const { return audioFormat_; }
    const zvcore::UTF16String& GetNewFileName() const { return newFileName_; }
    /// The document's audio format, and its asset's display name when it has an asset. A null
    /// document changes nothing.
    void InitializeFromExistingDocument(boost::intrusive_ptr<WaveDocument> document);
    void InitializeFromExistingSettings(const zvcore::UTF16String& name, const hbe::AudioFormat& format);

    /// "NewFileName", then the "AudioFormat" sub-list, or the older "SampleRate", "NumChannels"
    /// and "BitDepth". False for a missing value, or a rate outside 1 to 1,536,000 Hz or a channel
    /// count outside 1 to 256; the format is then unchanged.
    bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list) override;
    /// "NewFileName" and the "AudioFormat" sub-list.
    void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const override;

    /// The sample type for a bit depth (up to 8, 16, 24, more), and the bit depth of a sample type
    /// (0 for an unknown one).
    static pliox::AudioSampleType SampleTypeForBitDepth(uint32_t bits);
    static uint32_t BitDepthForSampleType(pliox::AudioSampleType type);

private:
    // saved
    hbe::AudioFormat audioFormat_;
    zvcore::UTF16String newFileName_;
};

} // namespace app
