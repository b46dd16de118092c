#pragma once
// The document of a single audio file.
//
// So far only its kind: callers tell waveform documents from other documents by its type. The
// edited asset comes with the assets.

#include <boost/intrusive_ptr.hpp>

#include "Document/Document.h"

namespace app {

class WaveDocument : public Document {
public:
    static boost::intrusive_ptr<WaveDocument> Create();

protected:
    WaveDocument() = default;
    ~WaveDocument() override = default;
};

} // namespace app
