// On Linux every block that mmap gives lies far above 4 GB anyway.
#include "HighMemory.h"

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
