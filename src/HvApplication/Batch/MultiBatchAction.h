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

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class BatchAction;
class WaveDocument;

class MultiBatchAction : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    using Actions = std::vector<boost::intrusive_ptr<BatchAction>>;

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

private:
    Actions actions_;
};

} // namespace app
