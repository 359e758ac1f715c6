// Clang's thread-safety annotations: which mutex guards a field, which a function needs held.
// Under Clang with -Wthread-safety the compiler checks them; under other compilers they are
// empty and serve as documentation.
//
// Thread: any (macros only).
#pragma once

#if defined(__clang__)
#define VOK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VOK_THREAD_ANNOTATION(x)
#endif

// A type that is a lock (a mutex class of our own).
#define VOK_CAPABILITY(name) VOK_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock for their lifetime (a scoped guard).
#define VOK_SCOPED_CAPABILITY VOK_THREAD_ANNOTATION(scoped_lockable)
// A field read or written only while the named mutex is held.
#define VOK_GUARDED_BY(m) VOK_THREAD_ANNOTATION(guarded_by(m))
// The pointee of a pointer field is read or written only while the named mutex is held.
#define VOK_PT_GUARDED_BY(m) VOK_THREAD_ANNOTATION(pt_guarded_by(m))
// A function the caller enters with the named mutex held.
#define VOK_REQUIRES(...) VOK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// A function the caller must not enter with the named mutex held (it takes it itself).
#define VOK_EXCLUDES(...) VOK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A function that takes or releases the named mutex.
#define VOK_ACQUIRE(...) VOK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VOK_RELEASE(...) VOK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// A function that tries to take the named mutex and answers the given value when it did.
#define VOK_TRY_ACQUIRE(...) VOK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
// A function that answers (a reference to) the named mutex, so callers can name it.
#define VOK_RETURN_CAPABILITY(m) VOK_THREAD_ANNOTATION(lock_returned(m))
// A function whose locking the analysis cannot follow (say why at the use).
#define VOK_NO_THREAD_SAFETY_ANALYSIS VOK_THREAD_ANNOTATION(no_thread_safety_analysis)
