// Windows hands out the top of the address space when asked (MEM_TOP_DOWN).
#include "HighMemory.h"

#include <windows.h>

HighMemory::HighMemory(size_t bytes)
    : bytes(static_cast<unsigned char*>(
          VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE))),
      size(bytes) {}

HighMemory::~HighMemory() {
    if (bytes)
        VirtualFree(bytes, 0, MEM_RELEASE);
}
