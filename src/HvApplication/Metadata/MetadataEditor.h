#pragma once
// The factory of the undoable edits of one metadata's markers and playlist. It changes nothing
// itself: each operation gives an action that the caller performs, groups or posts.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace app {

class Metadata;

class MetadataEditor : public zvcore::utility::RefCountedObject {
public:
    /// Holds `metadata` for its whole life.
    explicit MetadataEditor(boost::intrusive_ptr<Metadata> metadata);
    ~MetadataEditor() override;
    MetadataEditor(const MetadataEditor&) = delete;
    MetadataEditor& operator=(const MetadataEditor&) = delete;

    static boost::intrusive_ptr<MetadataEditor> Create(const boost::intrusive_ptr<Metadata>& metadata);

private:
    boost::intrusive_ptr<Metadata> metadata_;
};

} // namespace app
