#pragma once
// The save words every batch verb takes (how the files a batch saves are named, where they go
// and in which format): out=DIR same-folder=1 prefix=P postfix=P template=T
// format=wav|aiff|flac|ogg|mp3|m4a bits=16|24|float rate=HZ channels=1|2|6 dither=0|1
// overwrite=1 copy=1 metadata=0 dry=1.

#include <cstddef>
#include <string>

#include "EditSupport.h"

namespace app {
class BatchSaveSettings;
}

namespace hvhost {

/// The usage text of the save words.
extern const char* const kBatchSaveWords;

/// Fills `settings` from the words from `first` on, over what `settings` holds (callers start from
/// the program's batch-export settings); `dry` tells whether dry=1 was given. False, with the
/// reason in `why`, for a word that is not a save word or a value it does not take.
bool ParseBatchSaveWords(const Words& words, size_t first, app::BatchSaveSettings& settings, bool& dry,
                         std::string& why);

} // namespace hvhost
