// Windows hands out the top of the address space when asked; on Linux every
// block mmap gives lies far above 4 GB anyway.
#include "HighMemory.h"

#ifdef _WIN32 // Windows' own allocation call; the one place the tests differ
#include <windows.h>

HighMemory::HighMemory(size_t bytes)
    : bytes(static_cast<unsigned char*>(
          VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE))),
      size(bytes) {}

HighMemory::~HighMemory() {
    if (bytes)
        VirtualFree(bytes, 0, MEM_RELEASE);
}

#else
#include <sys/mman.h>

HighMemory::HighMemory(size_t bytes) : bytes(nullptr), size(bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED)
        this->bytes = static_cast<unsigned char*>(block);
}

HighMemory::~HighMemory() {
    if (bytes)
        munmap(bytes, size);
}
#endif
