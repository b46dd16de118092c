#include "Metadata/MetadataEditor.h"

#include "Metadata/Metadata.h"

namespace app {

MetadataEditor::MetadataEditor(boost::intrusive_ptr<Metadata> metadata) : metadata_(std::move(metadata)) {}

MetadataEditor::~MetadataEditor() = default;

boost::intrusive_ptr<MetadataEditor> MetadataEditor::Create(const boost::intrusive_ptr<Metadata>& metadata)
{
    return new MetadataEditor(metadata);
}

} // namespace app
