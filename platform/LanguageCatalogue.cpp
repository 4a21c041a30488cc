// The .mo format, as GNU gettext's manual describes it: a magic number (which
// also tells the byte order), a revision, the number of strings, and where
// the table of originals and that of translations start; each table entry is
// a length and an offset. The originals are sorted, so a binary search finds
// one; the hash table is left to gettext itself.
#include "LanguageCatalogue.h"

#include <cstring>

namespace {

const uint32_t magic = 0x950412de;
const uint32_t swappedMagic = 0xde120495;
const size_t headerBytes = 28;

uint32_t Swap(uint32_t word) {
    return (word >> 24) | ((word >> 8) & 0xff00) | ((word << 8) & 0xff0000) | (word << 24);
}

} // namespace

uint32_t MoCatalogue::Word(size_t offset) const {
    uint32_t word;
    std::memcpy(&word, bytes + offset, sizeof word);
    return swapped ? Swap(word) : word;
}

const char* MoCatalogue::StringAt(size_t offset) const {
    uint32_t length = Word(offset), start = Word(offset + 4);
    if (start >= size || length >= size - start || bytes[start + length] != '\0')
        return nullptr;
    return reinterpret_cast<const char*>(bytes + start);
}

bool MoCatalogue::Open(const unsigned char* data, size_t length) {
    *this = MoCatalogue();
    if (length < headerBytes)
        return false;
    bytes = data;
    size = length;
    uint32_t first = Word(0);
    swapped = first == swappedMagic;
    if (first != magic && !swapped) {
        *this = MoCatalogue();
        return false;
    }
    count = Word(8);
    originals = Word(12);
    translations = Word(16);
    size_t table = size_t(count) * 8;
    if (originals > size || table > size - originals || translations > size ||
        table > size - translations) {
        *this = MoCatalogue();
        return false;
    }
    return true;
}

const char* MoCatalogue::Find(const char* original) const {
    size_t low = 0, high = count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        const char* candidate = StringAt(originals + middle * 8);
        if (!candidate)
            return nullptr;
        int order = std::strcmp(original, candidate);
        if (order == 0)
            return StringAt(translations + middle * 8);
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

const char* MoCatalogue::Translate(const char* message) const {
    const char* translation = Find(message);
    return translation && translation[0] ? translation : message;
}

const char* MoCatalogue::Header() const {
    const char* header = Find("");
    return header ? header : "";
}
