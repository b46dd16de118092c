#include "Multitrack/Document/ClipContentChangeDistributor.h"

#include <vector>

#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/Clip.h"

namespace app::ClipContentChangeDistributor {

namespace {

std::vector<Handler>& Handlers()
{
    static std::vector<Handler> handlers;
    return handlers;
}

} // namespace

void RegisterHandler(const Handler& handler)
{
    // Calling an empty one would throw and cut off the handlers after it.
    if (handler)
        Handlers().push_back(handler);
}

void PostClipContentChanged(const boost::intrusive_ptr<hbe::Clip>& clip,
                            const boost::intrusive_ptr<MultitrackDocument>& document)
{
    // By index and on a copy: a handler that registers another (it should not) cannot pull the
    // list from under the walk.
    const std::vector<Handler>& handlers = Handlers();
    for (size_t i = 0; i < handlers.size(); ++i) {
        const Handler handler = handlers[i];
        handler(clip, document);
    }
}

} // namespace app::ClipContentChangeDistributor
