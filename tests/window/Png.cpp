// A PNG writer of the plainest kind: 8-bit RGB, filter 0 on every row, and one
// deflate block with the fixed codes whose only matches repeat the pixel to the
// left or the pixel above. The game's flat colours shrink well enough with that.
#include "Png.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The crc argument is the result of an earlier call, since the inversion on entry undoes the one
// on exit; 0 starts afresh. In the inner loop 0u - (crc & 1u) is all ones when the low bit is set
// and zero otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; i++) {
        crc ^= data[i];
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Taking the remainder after each byte keeps both sums below 65521, so b fits the upper 16 bits
// and a the lower. Empty data gives 1.
uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// Deflate's bit stream: values go in from the lowest bit, Huffman codes from the highest.
struct Bits {
    std::vector<uint8_t>& out;
    // The n bits not yet written, lowest first; n stays within 0..7 between calls.
    uint32_t acc = 0;
    int n = 0;

    void Put(uint32_t value, int count) {
        for (int i = 0; i < count; i++) {
            acc |= ((value >> i) & 1u) << n;
            if (++n == 8) {
                out.push_back(uint8_t(acc));
                acc = 0;
                n = 0;
            }
        }
    }
    // Put keeps only the lowest bit of what it is given, so the bits above position i in the
    // shifted code do no harm.
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; i--)
            Put(code >> i, 1);
    }
    // Fills up the last byte with zero bits; without this call up to seven bits of the stream
    // would be lost.
    void Flush() {
        if (n > 0)
            out.push_back(uint8_t(acc));
        acc = 0;
        n = 0;
    }
};

// The fixed literal/length code of deflate for symbols 0..287.
void Symbol(Bits& bits, int sym) {
    if (sym < 144)
        bits.Code(uint32_t(0x30 + sym), 8);
    else if (sym < 256)
        bits.Code(uint32_t(0x190 + sym - 144), 9);
    else if (sym < 280)
        bits.Code(uint32_t(sym - 256), 7);
    else
        bits.Code(uint32_t(0xC0 + sym - 280), 8);
}

// Needs length 3..258 and distance 1..32768, or the searches below leave their tables. Length 20
// finds base 19 at l = 12: symbol 269, then 1 in two extra bits. Distance 1681, one row of a
// 560-pixel picture, finds base 1537 at d = 21, then 144 in nine extra bits.
void Match(Bits& bits, int length, int distance) {
    static const int lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int distBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                     33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                     1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int distExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    int l = 28;
    while (lengthBase[l] > length)
        l--;
    Symbol(bits, 257 + l);
    bits.Put(uint32_t(length - lengthBase[l]), lengthExtra[l]);
    int d = 29;
    while (distBase[d] > distance)
        d--;
    bits.Code(uint32_t(d), 5);
    bits.Put(uint32_t(distance - distBase[d]), distExtra[d]);
}

// Greedy matching against the pixel to the left (3 bytes back) and the one above (a row back).
void Deflate(const std::vector<uint8_t>& raw, size_t row, std::vector<uint8_t>& out) {
    Bits bits{out};
    bits.Put(1, 1); // the last block
    bits.Put(1, 2); // fixed codes
    size_t i = 0;
    while (i < raw.size()) {
        size_t best = 0;
        size_t bestDistance = 0;
        for (size_t distance : {size_t(3), row}) {
            // Nothing lies that far back yet, or the distance is beyond deflate's window.
            if (distance > i || distance > 32768)
                continue;
            size_t len = 0;
            // len may pass distance: the match then copies bytes it has itself produced, so one
            // match covers a long run of one colour.
            while (len < 258 && i + len < raw.size() && raw[i + len] == raw[i + len - distance])
                len++;
            // On a tie the pixel to the left stays, whose distance 3 needs no extra bits.
            if (len > best) {
                best = len;
                bestDistance = distance;
            }
        }
        if (best >= 3) {
            Match(bits, int(best), int(bestDistance));
            i += best;
        } else {
            Symbol(bits, raw[i]);
            i++;
        }
    }
    // Symbol 256 ends the block.
    Symbol(bits, 256);
    bits.Flush();
}

// Highest byte first, as both PNG and the zlib checksum want it.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    // The checksum covers type and data but not the length, so it starts here.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc32(out.data() + start, out.size() - start));
}

} // namespace

bool SavePng(const Shot& s, const std::string& path) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < s.h; y++) {
        raw.push_back(0); // no filter
        for (int x = 0; x < s.w; x++) {
            Rgb p = s.At(x, y);
            raw.push_back(uint8_t(p.r));
            raw.push_back(uint8_t(p.g));
            raw.push_back(uint8_t(p.b));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A row is its filter byte and three bytes a pixel; the checksum after it is taken over the
    // raw bytes, not the compressed ones.
    Deflate(raw, size_t(3 * s.w + 1), z);
    Put32(z, Adler32(raw));

    std::vector<uint8_t> header;
    Put32(header, uint32_t(s.w));
    Put32(header, uint32_t(s.h));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, filter 0, no interlace

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", z);
    Chunk(file, "IEND", {});
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool written = fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first so that the file is closed even after a short write, and its own failure
    // counts, as buffered bytes may only be written then.
    return fclose(f) == 0 && written;
}
