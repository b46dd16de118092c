#pragma once
// Questions about lists of documents (alerts, running work), their bulk cancel and clear, the
// copy of time settings between documents and the waveform document that carries a video
// document's audio. Main thread. The checks stop at the first document that answers; the bulk
// operations visit every document in list order. Entries must not be null.

#include <vector>

#include <boost/intrusive_ptr.hpp>

namespace app {

class Document;
class VideoDocument;
class WaveDocument;

namespace DocumentUtils {

/// Some document has an alert.
bool CheckDocsForAlerts(const std::vector<boost::intrusive_ptr<Document>>& documents);
/// Some document is busy (any busy type).
bool CheckDocsForRunningOperations(const std::vector<boost::intrusive_ptr<Document>>& documents);
/// Cancels what each busy document is busy with.
void CancelDocRunningOperations(const std::vector<boost::intrusive_ptr<Document>>& documents);
/// Clears each document's alert, answering it with true.
void ClearDocAlerts(const std::vector<boost::intrusive_ptr<Document>>& documents);
/// `to` follows the time defaults as `from` does; when `from` does not, it takes `from`'s
/// timecode format, frame rates and beat settings as they are.
void CopyTimeSettings(boost::intrusive_ptr<Document> from, boost::intrusive_ptr<Document> to);
/// The document manager holds the document.
bool HasDocument(boost::intrusive_ptr<Document> document);
/// The open waveform document the video document is linked to; null for a null video. When
/// there is none and `openIfMissing`, the video's file is opened for its audio only (not
/// activated) and the link looked up again; what the open reports is dropped.
boost::intrusive_ptr<WaveDocument> GetLinkedAudioForVideoDoc(boost::intrusive_ptr<VideoDocument> video,
                                                             bool openIfMissing);
/// For a video document its linked open waveform document (nothing is opened); otherwise null.
boost::intrusive_ptr<Document> GetLinkedAudioForPossibleVideoDoc(boost::intrusive_ptr<Document> document);

} // namespace DocumentUtils

} // namespace app
