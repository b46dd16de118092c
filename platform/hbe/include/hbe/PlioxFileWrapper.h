#pragma once
// A media file opened by an import handler: its reader, its import settings and the record of how
// the open went (an error, or warnings of an open that succeeded).

#include <boost/intrusive_ptr.hpp>

#include "hbe/ExtendedErrorInfo.h"

namespace hbe {

class MediaReader;
class PlioxAudioFileSettings;

class PlioxFileWrapper {
public:
    PlioxFileWrapper();
    ~PlioxFileWrapper();
    PlioxFileWrapper(const PlioxFileWrapper&);
    PlioxFileWrapper& operator=(const PlioxFileWrapper&);

    const ExtendedErrorInfo& GetErrorInfo() const { return error_; }
    /// Null before a successful open.
    boost::intrusive_ptr<MediaReader> GetMediaReader() const;
    /// False (settings untouched) before a successful open.
    bool GetSettings(boost::intrusive_ptr<PlioxAudioFileSettings>& settings) const;

    // --- filled by the handler that opens the file
    void SetErrorInfo(const ExtendedErrorInfo& error) { error_ = error; }
    void SetMediaReader(boost::intrusive_ptr<MediaReader> reader);
    void SetSettings(boost::intrusive_ptr<PlioxAudioFileSettings> settings);

private:
    ExtendedErrorInfo error_;
    boost::intrusive_ptr<MediaReader> reader_;
    boost::intrusive_ptr<PlioxAudioFileSettings> settings_;
};

} // namespace hbe
