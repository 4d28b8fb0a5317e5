#pragma once
// The most heap a piece of work holds at once, above what was held when it began, counted through the
// address sanitizer's allocation hooks: every malloc adds its size, every free takes the freed block's
// size away. The peak resident size of the process would say little under the sanitizer: its
// quarantine keeps freed blocks mapped (256 MB by default) and its shadow memory grows with every
// page touched, so a reader that allocates and frees in small steps would look as big as one that
// holds it all. The hooks see only what the program asks for and gives back, exactly and at once.
// Without the sanitizer the hooks are not there and nothing is measured (available() is false).

#include <atomic>
#include <cstddef>
#include <functional>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*)) __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void* p) __attribute__((weak));
}

namespace testsupport {

class HeapPeak {
public:
    static bool available() { return __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size; }

    // Runs work and answers the most bytes it held at once (0 when not available()).
    static long long of(const std::function<void()>& work)
    {
        if (!available()) {
            work();
            return 0;
        }
        // The hooks stay installed for the process (there is no way to remove them); they count only
        // while a measurement runs.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        if (!installed) {
            work();
            return 0;
        }
        live() = 0;
        peak() = 0;
        counting() = true;
        try {
            work();
        } catch (...) {
            counting() = false;
            throw;
        }
        counting() = false;
        return peak().load();
    }

private:
    static std::atomic<long long>& live()
    {
        static std::atomic<long long> value{0};
        return value;
    }
    static std::atomic<long long>& peak()
    {
        static std::atomic<long long> value{0};
        return value;
    }
    static std::atomic<bool>& counting()
    {
        static std::atomic<bool> value{false};
        return value;
    }
    static void onMalloc(const volatile void*, size_t size)
    {
        if (!counting())
            return;
        const long long now = live() += static_cast<long long>(size);
        long long seen = peak().load();
        while (now > seen && !peak().compare_exchange_weak(seen, now)) {
        }
    }
    static void onFree(const volatile void* p)
    {
        // Called before the block is given back, so its size is still known.
        if (counting() && p)
            live() -= static_cast<long long>(__sanitizer_get_allocated_size(p));
    }
};

} // namespace testsupport
