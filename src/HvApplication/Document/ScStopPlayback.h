#pragma once
// Holds the transport's player still around an operation on a document: a recording is cancelled
// and stopped for good, playback is paused, a pending start is stopped for a restart, idle software
// input monitoring is switched off. The destructor undoes exactly what the constructor did (never
// restarting a recording). Main thread only; lives on the stack around one operation.

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

namespace app {

class Document;

class ScStopPlayback : private boost::noncopyable {
public:
    /// @pre `document` is not null when the player may be recording (it is told the recording was
    /// cancelled; a null one is reported and skipped).
    explicit ScStopPlayback(boost::intrusive_ptr<Document> document);
    ~ScStopPlayback();

private:
    boost::intrusive_ptr<Document> document_;
    bool pausedByThis_ = false;
    bool monitoringWasOnWhilePlaying_ = false;
    bool monitoringSwitchedOff_ = false;
    bool restartNeeded_ = false;
};

} // namespace app
