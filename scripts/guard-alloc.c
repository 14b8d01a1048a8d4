// A guard-page allocator to preload into a host (LD_PRELOAD), for finding writes past a block's end:
// every block of GUARD_MIN to GUARD_MAX bytes (default 1024 to 65536) is mapped on its own pages so
// that it ends where an unmapped page begins, and a freed block is unmapped at once, so the first
// write past its end, or into it after it was freed, faults. The fault prints a backtrace on
// standard error ("GUARD: signal ..."). Other sizes go to the C library's allocator.
// Build: cc -O2 -shared -fPIC -o guard-alloc.so scripts/guard-alloc.c
#define _GNU_SOURCE
#include <errno.h>
#include <execinfo.h>
#include <malloc.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void __libc_free(void*);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_memalign(size_t, size_t);

enum { kPage = 4096 };
static const uint64_t kMagic = 0x6775617264616c6cull;
static size_t guardMin = 1024, guardMax = 65536;

// At the start of a guarded mapping; the word just before the block points at it.
struct Header {
    uint64_t magic;
    size_t mapped;  // bytes mapped: header page, body pages, guard page
    size_t size;    // bytes asked for
};

static int guardedSize(size_t size) { return size >= guardMin && size <= guardMax; }

static void* guarded(size_t size, size_t align) {
    const size_t body = (size + kPage - 1) / kPage * kPage;
    const size_t mapped = kPage + body + kPage;
    char* base = mmap(NULL, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return NULL;
    char* end = base + kPage + body;
    mprotect(end, kPage, PROT_NONE);
    char* block = end - size;
    block -= (uintptr_t)block % align;  // a size that is not a multiple of the alignment leaves a gap
    struct Header* header = (struct Header*)base;
    header->magic = kMagic;
    header->mapped = mapped;
    header->size = size;
    ((struct Header**)block)[-1] = header;
    return block;
}

// The header of a guarded block, or NULL for the C library's blocks (whose preceding word is
// their chunk size, never a page-aligned address just below them).
static struct Header* headerOf(void* block) {
    if (!block || (uintptr_t)block % 8 != 0) return NULL;
    struct Header* header = ((struct Header**)block)[-1];
    const uintptr_t distance = (uintptr_t)block - (uintptr_t)header;
    if ((uintptr_t)header % kPage != 0 || distance < kPage || distance > 2 * kPage + guardMax) return NULL;
    return header->magic == kMagic ? header : NULL;
}

void* malloc(size_t size) { return guardedSize(size) ? guarded(size, 16) : __libc_malloc(size); }

void* calloc(size_t count, size_t size) {
    if (size && count > SIZE_MAX / size) return NULL;
    return guardedSize(count * size) ? guarded(count * size, 16) : __libc_calloc(count, size);
}

void free(void* block) {
    struct Header* header = headerOf(block);
    if (header) munmap(header, header->mapped);
    else __libc_free(block);
}

void* realloc(void* block, size_t size) {
    struct Header* header = headerOf(block);
    if (!header && (!block || !guardedSize(size))) return __libc_realloc(block, size);
    void* moved = malloc(size);
    if (!moved) return NULL;
    const size_t old = header ? header->size : malloc_usable_size(block);
    memcpy(moved, block, old < size ? old : size);
    free(block);
    return moved;
}

int posix_memalign(void** out, size_t align, size_t size) {
    *out = guardedSize(size) && align <= kPage ? guarded(size, align < 16 ? 16 : align) : __libc_memalign(align, size);
    return *out ? 0 : ENOMEM;
}
void* memalign(size_t align, size_t size) {
    void* block = NULL;
    return posix_memalign(&block, align, size) == 0 ? block : NULL;
}
void* aligned_alloc(size_t align, size_t size) { return memalign(align, size); }

size_t malloc_usable_size(void* block) {
    struct Header* header = headerOf(block);
    if (header) return header->size;
    // The C library's own answer: a chunk's size word less its header, flag bits removed.
    return block ? (((size_t*)block)[-1] & ~(size_t)7) - (((size_t*)block)[-1] & 2 ? 16 : 8) : 0;
}

static void onFault(int sig, siginfo_t* info, void* context) {
    (void)context;
    char line[96];
    const int length = snprintf(line, sizeof line, "GUARD: signal %d at address %p\n", sig, info->si_addr);
    if (write(2, line, length) < 0) {}
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
    signal(sig, SIG_DFL);
    raise(sig);
}

__attribute__((constructor)) static void start(void) {
    const char* value = getenv("GUARD_MIN");
    if (value) guardMin = strtoul(value, NULL, 0);
    value = getenv("GUARD_MAX");
    if (value) guardMax = strtoul(value, NULL, 0);
    if (guardMin < 16) guardMin = 16;  // room for the header's address before the block
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, NULL);
    sigaction(SIGBUS, &action, NULL);
}
