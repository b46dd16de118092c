/*
 * Defines the executor's destructor out of line, in one place.
 */
#include "zvcore/threads/AsyncExecutor.h"

namespace zvcore::threads {

AsyncExecutor::~AsyncExecutor() = default;

} // namespace zvcore::threads
