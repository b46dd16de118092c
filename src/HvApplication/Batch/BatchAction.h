#pragma once
// One step of batch processing, applied to a waveform document.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class WaveDocument;

class BatchAction : public zvcore::utility::RefCountedObject {
public:
    /// The id the action was registered under.
    virtual zvcore::UTF16String GetID() const { return id_; }
    /// Applies the action to `document`; true on success.
    virtual bool ExecuteOnDocument(boost::intrusive_ptr<WaveDocument> document) = 0;

protected:
    explicit BatchAction(const zvcore::UTF16String& id) : id_(id) {}
    ~BatchAction() override = default;

private:
    zvcore::UTF16String id_;
};

} // namespace app
