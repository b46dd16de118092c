#include "hbe/ExportAudioOperation.h"

#include <mutex>

#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/XmpMetadata.h"

namespace hbe {

// The kind records on its worker what the main thread reads after the finished signal.
struct ExportAudioOperation::Impl {
    mutable std::mutex mutex;
    bool complete = false;
    int type = 0;
    zvcore::UTF16String fileName;
    boost::intrusive_ptr<PlioxAudioFileSettings> settings;
    bool newMediaFile = false;
    zvcore::UTF16String formatDescription;
    boost::intrusive_ptr<XmpMetadata> xmp;
};

ExportAudioOperation::ExportAudioOperation(const zvcore::UTF16String& progressDescription,
                                           const zvcore::UTF16String& generalDescription)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
}

ExportAudioOperation::~ExportAudioOperation() = default;

bool ExportAudioOperation::DidSaveComplete() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->complete;
}

int ExportAudioOperation::GetExportType() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->type;
}

zvcore::UTF16String ExportAudioOperation::GetFileName() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->fileName;
}

bool ExportAudioOperation::GetSettings(boost::intrusive_ptr<PlioxAudioFileSettings>& settings) const
{
    std::lock_guard lock(impl_->mutex);
    settings = impl_->settings;
    return settings != nullptr;
}

bool ExportAudioOperation::IsNewMediaFile() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->newMediaFile;
}

zvcore::UTF16String ExportAudioOperation::GetFormatDescription() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->formatDescription;
}

bool ExportAudioOperation::GetXmpMetadata(boost::intrusive_ptr<XmpMetadata>& xmp) const
{
    std::lock_guard lock(impl_->mutex);
    xmp = impl_->xmp;
    return xmp != nullptr;
}

void ExportAudioOperation::SetSaveComplete(bool complete)
{
    std::lock_guard lock(impl_->mutex);
    impl_->complete = complete;
}

void ExportAudioOperation::SetExportType(int type)
{
    std::lock_guard lock(impl_->mutex);
    impl_->type = type;
}

void ExportAudioOperation::SetFileName(const zvcore::UTF16String& path)
{
    std::lock_guard lock(impl_->mutex);
    impl_->fileName = path;
}

void ExportAudioOperation::SetSettings(const boost::intrusive_ptr<PlioxAudioFileSettings>& settings)
{
    std::lock_guard lock(impl_->mutex);
    impl_->settings = settings;
}

void ExportAudioOperation::SetNewMediaFile(bool isNew)
{
    std::lock_guard lock(impl_->mutex);
    impl_->newMediaFile = isNew;
}

void ExportAudioOperation::SetFormatDescription(const zvcore::UTF16String& description)
{
    std::lock_guard lock(impl_->mutex);
    impl_->formatDescription = description;
}

void ExportAudioOperation::SetXmpMetadata(const boost::intrusive_ptr<XmpMetadata>& xmp)
{
    std::lock_guard lock(impl_->mutex);
    impl_->xmp = xmp;
}

} // namespace hbe
