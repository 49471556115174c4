// Lock annotations for clang's -Wthread-safety, ours and not a handset header: with any other compiler
// they expand to nothing. A member says which lock guards it (GUARDED_BY), a function which lock it needs
// (REQUIRES) or takes (ACQUIRE, RELEASE), so that a missed lock is a compile error.
#pragma once

#if defined(__clang__)
#define JX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define JX_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) JX_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY JX_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) JX_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) JX_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) JX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) JX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) JX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define EXCLUDES(...) JX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) JX_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS JX_THREAD_ATTRIBUTE(no_thread_safety_analysis)
