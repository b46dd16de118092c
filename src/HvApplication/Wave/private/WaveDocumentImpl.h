#pragma once
// The state of app::WaveDocument, grouped by concern. Destruction runs in reverse order of
// declaration: the connections go before the asset they are connected to.

#include <cstdint>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Asset/WaveAsset.h"
#include "Document/BurningAudio.h"
#include "Document/DocumentStateRestorer.h"
#include "Wave/FrequencyPointSelection.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "Metadata/Metadata.h"
#include "hbe/AsyncOperation.h"
#include "hbe/CDDevice.h"
#include "hbe/CDSequence.h"
#include "hbe/FrequencyAnalysisOperation.h"
#include "hbe/WritableCDDevice.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/MediaReader.h"
#include "hbe/spectral/BitMask.h"
#include "zvplayer/Player.h"

namespace app {

/// One StartBurningAudio, matched once by End or at destruction.
class BurningAudioShare {
public:
    BurningAudioShare() = default;
    BurningAudioShare(const BurningAudioShare&) = delete;
    BurningAudioShare& operator=(const BurningAudioShare&) = delete;
    ~BurningAudioShare() { End(); }
    void Start()
    {
        if (!held_)
            DocumentUtils::StartBurningAudio();
        held_ = true;
    }
    void End()
    {
        if (held_)
            DocumentUtils::EndBurningAudio();
        held_ = false;
    }

private:
    bool held_ = false;
};

/// One file waiting to be read for an open-append.
struct WaveDocument::OpenAppendFileData {
    boost::intrusive_ptr<hbe::MediaReader> reader;
    boost::intrusive_ptr<Metadata> metadata; // may be null
    zvcore::UTF16String name;
};

/// One piece read and ready to insert.
struct WaveDocument::OpenAppendAudioData {
    hbe::AudioSelection audio;
    boost::intrusive_ptr<Metadata> metadata;
    /// The file's name, with the partial suffix when the reading was cancelled.
    zvcore::UTF16String name;
};

struct WaveDocument::Impl {
    /// The edited file; null when none could be made.
    boost::intrusive_ptr<WaveAsset> waveAsset;

    // channel selection
    /// One flag per channel, brought to the sequence's channel count when next asked.
    std::vector<bool> selectedChannels;

    // notifications
    WaveDocumentNotifySignal selectedChannelsChanged;
    WaveDocumentFlagSignal playOnlySelectedFrequenciesChanged;
    WaveDocumentSignal amplitudeStatisticsChanged;
    WaveDocumentSignal matchVolumeStatisticsChanged;
    WaveDocumentSignal frequencyAnalysisChanged;
    WaveDocumentResultSignal conformFinished;
    zvcore::UTF16String conversionFailure;
    WaveDocumentSignal previewSequenceUpdated;
    WaveDocumentPreviewChangingSignal previewSequenceChanging;
    WaveDocumentResultSignal effectsRackApplied;
    WaveDocumentSignal noiseReductionProfileCaptured;
    WaveDocumentSignal dynamicNoiseRemovalProfileCaptured;
    WaveDocumentResultSignal exportFinished;
    WaveDocumentFlagSignal frequencySelectionInverted;
    WaveDocumentNotifySignal frequencySelectionChanged;
    WaveDocumentSignal pitchSettingsChanged;

    // ties to the sequence's peak and pitch work and to the asset's jobs; disconnected first of
    // all when the document goes
    boost::signals2::scoped_connection peakGenerationStartedConnection;
    boost::signals2::scoped_connection peakGenerationFinishedConnection;
    boost::signals2::scoped_connection pitchProfileScanStartedConnection;
    boost::signals2::scoped_connection pitchProfileScanFinishedConnection;
    boost::signals2::scoped_connection jobStartedConnection;
    boost::signals2::scoped_connection jobFinishedConnection;
    boost::signals2::scoped_connection previewJobStartedConnection;
    boost::signals2::scoped_connection previewJobFinishedConnection;

    // ties to the asset, the transport and the document manager
    boost::signals2::scoped_connection assetNameChangedConnection;
    boost::signals2::scoped_connection assetFormatChangedConnection;
    boost::signals2::scoped_connection assetAudioChangedConnection;
    boost::signals2::scoped_connection playerChangedConnection;
    boost::signals2::scoped_connection rackEditModeConnection;
    /// The document's player's started signal.
    boost::signals2::scoped_connection playerStartedConnection;
    /// The document's player's stopped signal: a recording's coalesced recovery flush is made then.
    boost::signals2::scoped_connection playerStoppedConnection;
    /// The recorded blocks of the stream that plays the main sequence.
    boost::signals2::scoped_connection recordingBlockConnection;

    // operation dispatch
    /// Prepared by a caller for the next completion that restores a state.
    boost::intrusive_ptr<DocumentStateRestorer> postActionState;
    bool executeWithoutUndo = false;

    // recording
    /// A multitrack recording writes into the document.
    bool recording = false;
    /// The record action of a block is being posted.
    bool postingRecordedBlock = false;
    /// While a recording runs, its blocks' recovery flushes are coalesced into one posted for later.
    bool recordingFlushPending = false;

    // crash recovery
    /// The file of a multitrack recording, set for one flush only.
    boost::intrusive_ptr<hbe::afs::VirtualAudioFile> recordingDataFile;

    // mix paste from a file
    /// The source of the last mix paste from a file; the only owner of one made for it.
    boost::intrusive_ptr<WaveDocument> mixPasteSourceDocument;
    /// The one pending wait for a source still being decoded; a new mix paste from a file
    /// replaces it, and it ends after one delivery.
    boost::signals2::scoped_connection mixPasteSourceWait;

    // life cycle
    bool newForOpenAppend = false;

    // open-append
    std::vector<boost::shared_ptr<OpenAppendFileData>> openAppendFiles;
    /// In the order their readings finished.
    std::vector<boost::shared_ptr<OpenAppendAudioData>> openAppendPieces;
    /// Run after a generator's audio was inserted.
    FinishedInsertingFunction finishedInserting;
    /// In favorite edit mode: the rack held slot effects when the mode last changed.
    bool hasSlotInfo = false;
    /// From the start of SetDocumentReadyForClose: the end of the job that ran at creation (which
    /// the asset aborts there) no longer closes or dirties the document being closed.
    bool closing = false;

    // effect preview
    /// Made by a build while the document was active; a player of the preview sequence.
    boost::intrusive_ptr<zvplayer::Player> previewPlayer;
    bool previewThroughRack = false;
    /// The rendering the last build started; one a later build replaced is not spliced in.
    boost::intrusive_ptr<hbe::AsyncOperation> latestPreviewJob;
    /// The region of the main audio the last build rendered, before processing.
    int64_t previewRegionStart = 0;
    int64_t previewRegionLength = 0;

    // frequency selection, in fractions of the Nyquist frequency
    bool frequencySelectionEnabled = false;
    float frequencyLow = 0.0f;
    float frequencyHigh = 1.0f;
    std::vector<FrequencyPointSelection> interactiveFrequencyPointSelections;
    bool creatingFrequencySelection = false;
    FrequencyPointSelection newFrequencySelection;
    std::vector<FrequencyPointSelection> frequencyPointSelections;
    boost::intrusive_ptr<hbe::spectral::BitMask> spectralBitMask;
    bool inverseFrequency = false;

    // split to mono: the runs that finished
    int splitToMonoCount = 0;

    // audio CD: the burn running (converting, writing a copy or waiting for media) and the
    // multi-track extraction running
    boost::intrusive_ptr<hbe::WritableCDDevice> burnDevice;
    boost::intrusive_ptr<hbe::CDSequence> burnLayout;
    uint32_t copiesLeft = 0;
    /// The document's shares of the program-wide burning count: one from the start of a
    /// conversion to its completion, one from the start of the first copy to the end of the
    /// burn. Held shares end with the document, so a closed document never leaves a burn counted.
    BurningAudioShare conformShare;
    BurningAudioShare burnShare;
    std::map<uint32_t, zvcore::UTF16String> tracksToExtract;
    boost::intrusive_ptr<hbe::CDDevice> extractionDevice;

    // pitch settings
    int pitchReferenceChannel = 0;
    float pitchCorrectionDefaultOffset = 0.5f;
    PitchKeyframes pitchCorrectionKeyframes;

    // analysis scans; a serial of 0 means never scanned
    hbe::AnalyzeStatisticsOperation::StatisticResultData amplitudeStatistics;
    int amplitudeStatisticsSerial = 0;
    hbe::AnalyzeStatisticsOperation::StatisticResultData matchVolumeStatistics;
    int matchVolumeStatisticsSerial = 0;
    boost::intrusive_ptr<hbe::FrequencyAnalysisResultData> frequencyAnalysisData;

    // restoration scans
    /// Successful band splits; names the band documents of later ones apart.
    int bandSplitterCount = 0;
};

} // namespace app
