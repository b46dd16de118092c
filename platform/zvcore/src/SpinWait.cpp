#include "zvcore/threads/SpinWait.h"

#include <pthread.h>
#include <sched.h>

namespace zvcore::threads {

bool LeaveCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) != 0)
        return false;
    const int here = sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return false;
    // Barred from this core for a moment, the thread is moved at once; allowed back, it stays
    // where it went until the scheduler places it again.
    cpu_set_t elsewhere = allowed;
    CPU_CLR(here, &elsewhere);
    if (pthread_setaffinity_np(pthread_self(), sizeof elsewhere, &elsewhere) != 0)
        return false;
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
    return true;
}

} // namespace zvcore::threads
