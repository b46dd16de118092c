#include "Wave/WaveDocument.h"

namespace app {

boost::intrusive_ptr<WaveDocument> WaveDocument::Create()
{
    return boost::intrusive_ptr<WaveDocument>(new WaveDocument());
}

} // namespace app
