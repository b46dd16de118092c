#pragma once
// The base of every metadata provider: the metadata panel asks a provider about paths, reads and
// edits the packet it hands out and asks it to write the changes of the paths it edited. Every
// slot has a plain default, so a provider overrides only what it does differently.

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "zvmetadata/Path.h"
#include "zvmetadata/PathStatus.h"
#include "zvmetadata/PropertyDefinition.h"

struct __XMPMeta__;

namespace zvmetadata {

class MetaDataProvider {
public:
    virtual ~MetaDataProvider();

    /// Present: whether the packet holds a value at the path. Editable: true. Any other status:
    /// false.
    virtual bool QueryPathStatus(const Path& path, PathStatus status) const;
    /// True when the provider keeps its own list of changed paths; false by default, so the
    /// caller passes the paths it edited to WriteChanges.
    virtual bool WritesOwnChangeList();
    /// The properties of a schema whose paths are only known at run time; by default no schema is
    /// dynamic and nothing is added.
    virtual void GetAllPathsForDynamicSchema(const std::string& schema,
                                             std::vector<boost::shared_ptr<PropertyDefinition>>& definitions);
    /// The packet in its written form; empty without a packet or when it cannot be written.
    virtual std::string DebugSerializedXMP() const;
    /// One line naming the provider and its packet's size; `verbose` adds the packet. `indent`
    /// blanks lead every line.
    virtual std::string DebugDescription(bool verbose, int indent) const;
    /// The packet the panel reads and edits; null when there is none.
    virtual __XMPMeta__* MetaDataAccess() const;
    /// Writes the changes of the given paths; by default through DoWriteChanges.
    virtual void WriteChanges(const std::vector<Path>& paths);
    /// The provider's own writing step; does nothing by default.
    virtual void DoWriteChanges(const std::vector<Path>& paths);
};

} // namespace zvmetadata
