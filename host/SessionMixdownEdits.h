#pragma once
// The session verb that mixes a session down to a new waveform document.

#include "SessionEditSupport.h"

namespace hvhost {

/// mixdown-new all|selection|clips [PATH]: the whole session, its time selection or its selected
/// clips into a new document, waited for; prints its name and duration and, given PATH, writes it
/// there as a float WAV file.
bool MixdownToNewFile(SessionEdit& edit, const Words& words);

} // namespace hvhost
