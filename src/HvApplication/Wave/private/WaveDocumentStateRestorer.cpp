#include "Wave/WaveDocumentStateRestorer.h"

#include <utility>

#include "Wave/WaveDocument.h"

namespace app {

WaveDocumentStateRestorer::WaveDocumentStateRestorer(boost::intrusive_ptr<WaveDocument> document)
    : DocumentStateRestorer(document), document_(std::move(document))
{
}

WaveDocumentStateRestorer::~WaveDocumentStateRestorer() = default;

void WaveDocumentStateRestorer::RestoreState() { DocumentStateRestorer::RestoreState(); }

bool WaveDocumentStateRestorer::MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other)
{
    if (!DocumentStateRestorer::MergeIn(other))
        return false;
    return dynamic_cast<const WaveDocumentStateRestorer*>(other.get()) != nullptr;
}

} // namespace app
