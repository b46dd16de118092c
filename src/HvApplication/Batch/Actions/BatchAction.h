#pragma once
// One step of batch processing: a parameterised edit applied to a waveform document. Actions are
// made by id through the batch-action registry, carry their parameters in a property list (which
// is also how they are copied and how favorites store them), may remember their last-used
// parameters in the settings, and are held only through intrusive pointers.

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvcore::proplist {
class PropList;
}

namespace app {

class WaveDocument;

class BatchAction : public zvcore::utility::RefCountedObject, private boost::noncopyable {
public:
    ~BatchAction() override;

    /// The id the class is registered under; fixed by the constructor.
    const zvcore::UTF16String& GetID() const;
    /// Replaces the name the user sees.
    virtual void SetDisplayString(const zvcore::UTF16String& text);
    /// The name the user sees; the id until a subclass or a caller sets another.
    virtual const zvcore::UTF16String& GetDisplayString() const;

    /// Takes the parameters from `list`; false when they were incomplete. The base reads nothing.
    virtual bool LoadSettingsFromPropList(const zvcore::proplist::PropList& list);
    /// Writes the parameters into `list`, never the id. The base only empties the list.
    virtual void SaveSettingsAsPropList(zvcore::proplist::PropList& list) const;
    /// Takes the last-used parameters from the settings; false when none were found.
    virtual bool LoadSettingsFromPrefs();
    /// Stores the parameters as the last-used ones. The base stores nothing.
    virtual void SaveSettingsToPrefs() const;

    /// Applies the action to `document`: true when it was applied or its processing started.
    virtual bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) = 0;

    /// A new action of the same id loaded with this one's property list; null when the id is not
    /// registered or the new action refuses the list. Only what the list carries is copied.
    boost::intrusive_ptr<BatchAction> Clone() const;

protected:
    explicit BatchAction(const zvcore::UTF16String& id);

private:
    zvcore::UTF16String id_;
    zvcore::UTF16String displayString_;
};

} // namespace app
