// Memory far above 4 GB, for pages whose addresses need all 64 bits: on 64-bit
// Windows a long has 32 bits, and code that keeps an address in one loses its
// top there. Kept apart from the tests, which see the library's BITMAP, since
// Windows' own headers have a BITMAP of their own.
#pragma once

#include <cstddef>

class HighMemory {
  public:
    explicit HighMemory(size_t bytes);
    ~HighMemory();
    HighMemory(const HighMemory&) = delete;
    HighMemory& operator=(const HighMemory&) = delete;

    // Null when the system gave none.
    unsigned char* Bytes() const { return bytes; }

  private:
    unsigned char* bytes;
    size_t size;
};
