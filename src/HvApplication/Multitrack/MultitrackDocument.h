#pragma once
// The document of a multitrack session: its asset, the recording bit depth and, while recording,
// the recording helper. Found among the open documents by its type; as a referrer it keeps the
// documents whose files its clips use.

#include <boost/intrusive_ptr.hpp>

#include "Asset/MultitrackAsset.h"
#include "Document/Document.h"
#include "Document/DocumentReferrer.h"
#include "Multitrack/RecordingHelper.h"
#include "zvcore/filesupport/Dir.h"

namespace app {

class MultitrackDocument : public Document, public DocumentReferrer {
public:
    /// A document over `asset` (null for a document without one), recording at the asset's depth.
    explicit MultitrackDocument(boost::intrusive_ptr<MultitrackAsset> asset);

    /// kMultitrackDocumentID.
    const zvcore::utility::Guid& GetType() const override;
    /// The session's multitrack asset; null without one.
    boost::intrusive_ptr<Asset> GetAsset() override;
    /// The session's length; 0 without an asset.
    int64_t GetDuration() const override;

    /// Null when the document has no asset.
    boost::intrusive_ptr<MultitrackAsset> GetMultitrackAsset() const { return asset_; }

    /// The sample type new recordings are written with: 20, 30 or 40 for 16, 24 or 32 bits.
    pliox::AudioSampleType GetBitDepth() const { return bitDepth_; }
    /// Stores the depth and hands it to the asset and, while there is one, the recording helper.
    void SetBitDepth(pliox::AudioSampleType type);

    /// The helper of the recording in progress; null when not recording. A new helper records at
    /// the document's depth.
    boost::intrusive_ptr<RecordingHelper> GetRecordingHelper() const { return recordingHelper_; }
    void SetRecordingHelper(boost::intrusive_ptr<RecordingHelper> helper);

    /// Applies the state a recovery record holds to a session opened from its auto-save copy.
    void SerializeInAfterRecoveryFromCrash(const zvcore::proplist::PropList& list);

protected:
    ~MultitrackDocument() override;

private:
    /// No state of its own yet.
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const override;

    // saved
    boost::intrusive_ptr<MultitrackAsset> asset_;
    pliox::AudioSampleType bitDepth_;
    // transient
    boost::intrusive_ptr<RecordingHelper> recordingHelper_;
};

/// The per-user folder that stands in for a session folder that cannot be written: the user's
/// documents folder, then the company, application and preferences-version levels, each made
/// when missing. A level that cannot be made ends the descent and is the result, whether or not
/// it exists.
zvcore::filesupport::Dir GetUserDocumentsVersionDir();

} // namespace app
