// Put before the system's thread maker in the executable under test (LD_PRELOAD): with
// REFUSE_THREADS_FROM=N in its environment, the N-th thread the process asks for and every later one
// are refused with EAGAIN, as the system refuses them once a process limit is reached. Threads a
// library asks for on a thread of its own count too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

typedef int (*ThreadMaker)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument) {
    static atomic_long asked;
    const char* from = getenv("REFUSE_THREADS_FROM");
    if (from && atomic_fetch_add(&asked, 1) + 1 >= atol(from)) return EAGAIN;
    // The system's own; copied, as ISO C has no cast from an object pointer to a function pointer.
    void* const found = dlsym(RTLD_NEXT, "pthread_create");
    ThreadMaker system;
    memcpy(&system, &found, sizeof system);
    return system(thread, attributes, body, argument);
}
