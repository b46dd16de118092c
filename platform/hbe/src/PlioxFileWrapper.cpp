/*
 * Carries what the media host produces for a file: a reader with its settings after an import, or
 * a writer for a new file. The parts are held by reference count, so a copied wrapper refers to
 * the same reader, settings and writer as the first.
 */
#include "hbe/PlioxFileWrapper.h"

#include "hbe/MediaReader.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"

namespace hbe {

PlioxFileWrapper::PlioxFileWrapper() = default;
PlioxFileWrapper::~PlioxFileWrapper() = default;
PlioxFileWrapper::PlioxFileWrapper(const PlioxFileWrapper&) = default;
PlioxFileWrapper& PlioxFileWrapper::operator=(const PlioxFileWrapper&) = default;

boost::intrusive_ptr<MediaReader> PlioxFileWrapper::GetMediaReader() const { return reader_; }

bool PlioxFileWrapper::GetSettings(boost::intrusive_ptr<PlioxAudioFileSettings>& settings) const
{
    // Without settings the caller's pointer is left as it was.
    if (!settings_)
        return false;
    settings = settings_;
    return true;
}

boost::intrusive_ptr<PlioxAudioWriter> PlioxFileWrapper::GetAudioWriter() const { return writer_; }
void PlioxFileWrapper::SetAudioWriter(boost::intrusive_ptr<PlioxAudioWriter> writer) { writer_ = std::move(writer); }

void PlioxFileWrapper::SetMediaReader(boost::intrusive_ptr<MediaReader> reader) { reader_ = std::move(reader); }
void PlioxFileWrapper::SetSettings(boost::intrusive_ptr<PlioxAudioFileSettings> settings)
{
    settings_ = std::move(settings);
}

} // namespace hbe
