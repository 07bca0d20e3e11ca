// Linked into the programs of the ThreadSanitizer build only: where Qt, which is not built with
// the sanitizer, and the sanitizer do not fit together. Each piece below keeps the sanitizer
// watching our code and the memory that our code allocates; only Qt's own bookkeeping, which
// Qt guards with locks that the sanitizer cannot see (futexes), is taken out of its sight.
#include <QThreadPool>
#include <QtGlobal>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <new>
#include <sched.h>
#include <sys/types.h>
#include <unordered_set>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

// QProcess starts its children with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory until it executes the program. The sanitizer's clone() treats every child as a fork and
// runs its after-fork set-up in the child, which in shared memory is the parent's own state: from
// the first QProcess on, the parent thread ignores its own synchronisation and memory accesses,
// and the run dies at the next thread it starts ("starting new threads after multi-threaded
// fork"). A child that shares the parent's memory is therefore started by the C library's
// clone(), past the sanitizer; every other clone() goes through it as before.
namespace {
using Clone = int (*)(int (*)(void*), void*, int, void*, ...);

Clone sanitizerClone() {
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return next;
}

Clone libraryClone() {
    static const auto own = [] {
        void* library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        return reinterpret_cast<Clone>(library != nullptr ? dlsym(library, "clone") : nullptr);
    }();
    return own;
}
} // namespace

extern "C" int clone(int (*body)(void*), void* stack, int flags, void* argument, ...) {
    va_list rest;
    va_start(rest, argument);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    const Clone chosen =
        (flags & CLONE_VM) != 0 && libraryClone() != nullptr ? libraryClone() : sanitizerClone();
    return chosen(body, stack, flags, argument, parentTid, tls, childTid);
}

// Qt's image work (smooth scaling and conversions of large pictures: thumbnails, the windows'
// backing stores) is spread over Qt's global thread pool, whose queue the sanitizer cannot follow:
// every handover of work to a pool thread would be reported as a race inside Qt. Here the work
// runs on the thread that asks for it, with the same result, so the only threads left are those
// of the application, of the tests and of Qt's network access.
void QThreadPool::start(std::function<void()> work, int /*priority*/) {
    work();
}

// Qt Core hands queued signals (the workers' and the readers' reports) to the receiving thread
// as events in a queue of its own: the event and the copies of the arguments are allocated on the
// sending thread, moved about in the queue with memmove() and freed on the receiving thread, all
// inside Qt Core under its own locks. Without this, each queued signal between two threads would
// be reported as a race. So a memmove() that Qt Core calls, and the allocation and the freeing of
// the memory that Qt Core allocates with operator new, are done with the sanitizer looking away.
// Memory that our code allocates stays watched even when Qt frees it (a QObject that its parent
// deletes); so does every memmove() of ours.
namespace {

struct Range {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};
Range qtCore;
std::atomic<bool> qtCoreKnown{false};

int findQtCore(dl_phdr_info* info, std::size_t, void* base) {
    if (info->dlpi_addr != reinterpret_cast<ElfW(Addr)>(base))
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            qtCore.begin = info->dlpi_addr + segment.p_vaddr;
            qtCore.end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        }
    }
    return 1;
}

bool calledFromQtCore(const void* returnAddress) {
    if (!qtCoreKnown.load(std::memory_order_acquire)) {
        static std::once_flag once;
        std::call_once(once, [] {
            Dl_info core{};
            if (dladdr(reinterpret_cast<void*>(&qVersion), &core) != 0)
                dl_iterate_phdr(&findQtCore, core.dli_fbase);
            qtCoreKnown.store(true, std::memory_order_release);
        });
    }
    const auto at = reinterpret_cast<std::uintptr_t>(returnAddress);
    return at >= qtCore.begin.load(std::memory_order_relaxed) &&
           at < qtCore.end.load(std::memory_order_relaxed);
}

struct LookingAway {
    LookingAway() { __tsan_ignore_thread_begin(); }
    ~LookingAway() { __tsan_ignore_thread_end(); }
    LookingAway(const LookingAway&) = delete;
    LookingAway& operator=(const LookingAway&) = delete;
};

// The blocks that Qt Core allocated and has not freed yet. Never destroyed: Qt frees memory
// while the static objects go. The set's own nodes are allocated and freed while its lock is
// held, and pass by it (inBookkeeping).
struct QtBlocks {
    std::mutex mutex;
    std::unordered_set<void*> blocks;
};
QtBlocks& qtBlocks() {
    static QtBlocks* const all = new QtBlocks;
    return *all;
}
thread_local bool inBookkeeping = false;

struct Bookkeeping {
    QtBlocks& all = qtBlocks();
    std::lock_guard<std::mutex> lock{all.mutex};
    Bookkeeping() { inBookkeeping = true; }
    ~Bookkeeping() { inBookkeeping = false; }
    Bookkeeping(const Bookkeeping&) = delete;
    Bookkeeping& operator=(const Bookkeeping&) = delete;
};

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using New = void* (*)(std::size_t);
using Delete = void (*)(void*);
using SizedDelete = void (*)(void*, std::size_t);

void* allocate(New sanitizer, std::size_t size, const void* caller) {
    if (inBookkeeping || !calledFromQtCore(caller))
        return sanitizer(size);
    void* block = nullptr;
    {
        const LookingAway away;
        block = sanitizer(size);
    }
    const Bookkeeping books;
    books.all.blocks.insert(block);
    return block;
}

// Whether block is one that Qt Core allocated; it is forgotten.
bool qtBlock(void* block) {
    if (block == nullptr || inBookkeeping)
        return false;
    const Bookkeeping books;
    return books.all.blocks.erase(block) != 0;
}

using Memmove = void* (*)(void*, const void*, std::size_t);
std::atomic<Memmove> sanitizerMemmove{nullptr};

// Before the sanitizer's memmove() is known (looking it up may move memory itself).
void* bytewise(void* to, const void* from, std::size_t size) {
    auto* target = static_cast<unsigned char*>(to);
    const auto* source = static_cast<const unsigned char*>(from);
    if (target < source)
        for (std::size_t i = 0; i < size; ++i)
            target[i] = source[i];
    else
        for (std::size_t i = size; i > 0; --i)
            target[i - 1] = source[i - 1];
    return to;
}
std::atomic<bool> lookingUpMemmove{false};

} // namespace

extern "C" void* memmove(void* to, const void* from, std::size_t size) {
    Memmove sanitizer = sanitizerMemmove.load(std::memory_order_acquire);
    if (sanitizer == nullptr) {
        if (lookingUpMemmove.exchange(true))
            return bytewise(to, from, size);
        sanitizer = next<Memmove>("memmove");
        sanitizerMemmove.store(sanitizer, std::memory_order_release);
        if (sanitizer == nullptr)
            return bytewise(to, from, size);
    }
    if (!calledFromQtCore(__builtin_return_address(0)))
        return sanitizer(to, from, size);
    const LookingAway away;
    return sanitizer(to, from, size);
}

void* operator new(std::size_t size) {
    static const New sanitizer = next<New>("_Znwm");
    return allocate(sanitizer, size, __builtin_return_address(0));
}

void* operator new[](std::size_t size) {
    static const New sanitizer = next<New>("_Znam");
    return allocate(sanitizer, size, __builtin_return_address(0));
}

void operator delete(void* block) noexcept {
    static const Delete sanitizer = next<Delete>("_ZdlPv");
    if (!qtBlock(block))
        return sanitizer(block);
    const LookingAway away;
    sanitizer(block);
}

void operator delete[](void* block) noexcept {
    static const Delete sanitizer = next<Delete>("_ZdaPv");
    if (!qtBlock(block))
        return sanitizer(block);
    const LookingAway away;
    sanitizer(block);
}

void operator delete(void* block, std::size_t size) noexcept {
    static const SizedDelete sanitizer = next<SizedDelete>("_ZdlPvm");
    if (!qtBlock(block))
        return sanitizer(block, size);
    const LookingAway away;
    sanitizer(block, size);
}

void operator delete[](void* block, std::size_t size) noexcept {
    static const SizedDelete sanitizer = next<SizedDelete>("_ZdaPvm");
    if (!qtBlock(block))
        return sanitizer(block, size);
    const LookingAway away;
    sanitizer(block, size);
}
