// A catalogue as msgfmt compiles it (a .mo file), read where the system has
// no gettext to read it: the original lines in the byte order of strcmp, each
// with its translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The catalogues that the build compiled into the program, one for each
// po/*.po (cmake/CatalogueTable.cmake): the name of its file ("de") and the
// bytes of its .mo.
struct BuiltInCatalogue {
    const char* name;
    const unsigned char* bytes;
    size_t size;
};
extern const BuiltInCatalogue builtInCatalogues[];
extern const int builtInCatalogueCount;

class MoCatalogue {
  public:
    // Reads `bytes` (kept, not copied); false, and no catalogue, where they
    // are not a whole .mo of either byte order.
    bool Open(const unsigned char* bytes, size_t size);
    // The translation of `original`, or null where the catalogue has none.
    const char* Find(const char* original) const;
    // `message` translated, or `message` itself where the catalogue has no
    // translation of it or an empty one (gettext's rule: an empty one is none).
    const char* Translate(const char* message) const;
    // The catalogue's header (its Language field among others), "" where it
    // has none.
    const char* Header() const;

  private:
    uint32_t Word(size_t offset) const;
    // The string that the table entry at `offset` (its length, then where it
    // starts) describes, or null where it lies outside the bytes or has no
    // terminating zero.
    const char* StringAt(size_t offset) const;

    const unsigned char* bytes = nullptr;
    size_t size = 0;
    bool swapped = false;
    uint32_t count = 0;
    uint32_t originals = 0;
    uint32_t translations = 0;
};
