#pragma once
// The document of a video file's picture: a shell around its video asset. It has no time line of
// its own, no audio and no time selections; it records which waveform document carries the
// file's audio (the media-import document factory links the two).

#include <boost/intrusive_ptr.hpp>

#include "Document/Document.h"

namespace app {

class VideoAsset;

class VideoDocument : public Document {
public:
    /// Writes its first crash-recovery record.
    static boost::intrusive_ptr<Document> Create(boost::intrusive_ptr<VideoAsset> asset);

    const zvcore::utility::Guid& GetType() const override;
    /// The video asset.
    boost::intrusive_ptr<Asset> GetAsset() override;
    boost::intrusive_ptr<VideoAsset> GetVideoAsset() const;
    /// 0: the picture has no time line of its own here.
    int64_t GetDuration() const override;
    bool HasAudio() const override;
    bool HasVideo() const override;
    bool SupportsTimeSelections() const override;
    /// Ends crash recovery before the base's.
    void SetDocumentReadyForClose() override;

    /// The waveform document of the file's audio; all zero until linked.
    const zvcore::utility::Guid& GetLinkedWaveDocID() const;
    void SetLinkedWaveDocID(const zvcore::utility::Guid& id);

private:
    explicit VideoDocument(boost::intrusive_ptr<VideoAsset> asset);
    ~VideoDocument() override;

    /// "UniqueID" and the asset's specifier; not the link.
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const override;

    // saved
    boost::intrusive_ptr<VideoAsset> asset_;
    // transient
    zvcore::utility::Guid linkedWaveDocID_;
};

} // namespace app
