#pragma once
// A chain of batch actions applied to one waveform document step by step: each step starts when
// the back-end job of the one before has finished. A time-selection step places its selection
// within the selection the document had when the chain started, a channel step picks among the
// channels then selected, and after a new-file step the rest of the chain works on the new
// document. A step that fails ends the chain with one alert on the document, unless it is busy.
//
// Main thread. The run is asynchronous: between steps control returns to the event loop, and the
// next step runs from the job's finished notification.

#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class BatchAction;
class WaveDocument;

class MultiBatchAction : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    using Actions = std::vector<boost::intrusive_ptr<BatchAction>>;
    using DocumentPtr = boost::intrusive_ptr<WaveDocument>;
    /// Told of a chain that went on in a new document, for a caller that keeps track of the
    /// documents a run makes (a batch saves them too). Main thread.
    struct NewDocumentHandlers {
        /// (the document the chain started on, the new document it goes on in) right after a
        /// new-file step made it, before the steps after it run.
        boost::function<void(const DocumentPtr&, const DocumentPtr&)> moved;
        /// (the new document, whether every step succeeded, why not) once the chain has ended in
        /// it; the new document is the last `moved` told.
        boost::function<void(const DocumentPtr&, bool, const zvcore::UTF16String&)> ended;
    };

    /// An empty chain.
    MultiBatchAction();
    ~MultiBatchAction() override;

    const Actions& GetActions() const { return actions_; }
    /// The chain becomes a clone of each given action, in order; one whose clone is null is left
    /// out.
    void SetActions(const Actions& actions);

    /// "ActionCount", then "Action0"... each with "ActionID" (UTF-8) and "ActionSettings". False at
    /// the first missing entry or action that cannot be made; those read before it stay.
    virtual bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list);
    /// The list is emptied first; a null entry writes nothing but keeps its index.
    virtual void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const;
    /// Starts the chain on `document` (nothing for a null one) and returns true: the chain has then
    /// finished, stopped or waits for a back-end job.
    virtual bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document);
    /// The chains started from now on tell these of the new documents they make.
    void SetNewDocumentHandlers(NewDocumentHandlers handlers) { newDocumentHandlers_ = std::move(handlers); }

private:
    Actions actions_;
    NewDocumentHandlers newDocumentHandlers_;
};

} // namespace app
