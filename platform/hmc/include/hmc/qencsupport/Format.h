#pragma once
// An output format of the encoder: its name, the extension of the files it writes, and a request
// for its presets, which goes through the connection that listed the format.

#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hmc/qencsupport/Preset.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvcore/utility/SmallBlockAllocator.h"

namespace hmc::qencsupport {

using PresetList = zvcore::utility::SmallBlockAllocator::vector<Preset::Ptr>;
/// The success flag and the user, match-source and system presets, in the encoder's order.
using PresetsReply =
    boost::function<void(bool, const PresetList& user, const PresetList& matchSource, const PresetList& system)>;

class Format : public zvcore::utility::RefCountedObject {
public:
    using Ptr = boost::intrusive_ptr<Format>;

    /// A format `connection` listed (null: no encoder behind it, its requests answer failure).
    Format(const zvcore::UTF16String& name, const zvcore::UTF16String& extension,
           std::shared_ptr<ServerConnection> connection);

    const zvcore::UTF16String& GetName() const { return name_; }
    /// Without the dot.
    const zvcore::UTF16String& GetExtension() const { return extension_; }

    /// Returns at once; `reply` is called once later, on a thread of the connection's (or never).
    void GetPresets(const PresetsReply& reply) const;

private:
    ~Format() override;

    zvcore::UTF16String name_;
    zvcore::UTF16String extension_;
    std::shared_ptr<ServerConnection> connection_;
};

} // namespace hmc::qencsupport
