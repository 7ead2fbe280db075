/*
 * Compresses an RGBA image into DXT1 or DXT5 blocks with stb_dxt and writes it as a DDS file
 * carrying its whole mip chain. writeDds checks the size and the buffer, compresses the top level
 * with compressDxt, and has mipChain build each lower level by box-filtering the one above,
 * padding it to whole blocks and compressing it the same way. It then writes the 128-byte header,
 * the top level and the lower levels from largest to 1 x 1. Every level is made on the CPU from
 * the input bytes alone.
 */
#include "tools/baker/DdsWriter.h"

#include <stb_dxt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

namespace {

// Little-endian: byte i of `value` goes to `offset + i`, so 124 is written as 7C 00 00 00; `out`
// must hold at least `offset + 4` bytes.
void put32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Width and height are expected to be multiples of 4: writeDds checks this and mipChain pads each
// level to whole blocks before calling it.
std::vector<std::uint8_t> compressDxt(int width, int height, const std::vector<std::uint8_t>& rgba,
                                      DdsFormat format) {
    const int blockBytes = format == DdsFormat::DXT1 ? 8 : 16;
    std::vector<std::uint8_t> out;
    // One block per 4 x 4 texels: an 8 x 8 DXT1 image takes 2 * 2 * 8 = 32 bytes.
    out.reserve(static_cast<std::size_t>(width / 4) * (height / 4) * blockBytes);
    std::array<std::uint8_t, 64> block{};
    std::array<std::uint8_t, 16> packed{};
    for (int by = 0; by < height; by += 4) {
        for (int bx = 0; bx < width; bx += 4) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    for (int c = 0; c < 4; ++c)
                        block[(y * 4 + x) * 4 + c] =
                            rgba[(static_cast<std::size_t>(by + y) * width + (bx + x)) * 4 + c];
            // The alpha flag is 1 only for DXT5, so stb writes 16 bytes per block there and 8 for
            // DXT1, which is why only `blockBytes` of `packed` are appended.
            stb_compress_dxt_block(packed.data(), block.data(), format == DdsFormat::DXT5 ? 1 : 0,
                                   STB_DXT_HIGHQUAL);
            out.insert(out.end(), packed.begin(), packed.begin() + blockBytes);
        }
    }
    return out;
}

std::vector<std::vector<std::uint8_t>> mipChain(int width, int height, const std::vector<std::uint8_t>& rgba,
                                                DdsFormat format) {
    std::vector<std::vector<std::uint8_t>> levels;
    std::vector<std::uint8_t> above = rgba, below;
    // Level 0 is not produced here; an 8 x 2 image gives 4 x 1, 2 x 1 and 1 x 1, three levels.
    for (int w = width, h = height; w > 1 || h > 1;) {
        // Each texel the mean of the 2 x 2 (or 2 x 1) above it, rounded, as a box filter gives.
        const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        below.assign(static_cast<std::size_t>(nw) * nh * 4, 0);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The rounded mean: texels 1, 2, 2, 2 sum to 7, and (7 + 2) / 4 = 2; a 2 x 1
                    // pair uses count 2 and adds 1 before halving.
                    unsigned sum = 0, count = 0;
                    for (int dy = 0; dy < (h > 1 ? 2 : 1); ++dy)
                        for (int dx = 0; dx < (w > 1 ? 2 : 1); ++dx, ++count)
                            sum += above[(static_cast<std::size_t>(y * (h > 1 ? 2 : 1) + dy) * w +
                                          (x * (w > 1 ? 2 : 1) + dx)) * 4 + c];
                    below[(static_cast<std::size_t>(y) * nw + x) * 4 + c] =
                        static_cast<std::uint8_t>((sum + count / 2) / count);
                }
        w = nw;
        h = nh;
        // `above` now holds the new level for the next pass; `below` is refilled by assign before
        // it is read again.
        above.swap(below);
        // Blocks are 4 x 4: a level whose side is no multiple of 4 (any under 4, and those of a title
        // of 1000 texels) has its texels repeated to fill its last blocks, a part never sampled.
        const int bw = (w + 3) / 4 * 4, bh = (h + 3) / 4 * 4;
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(bw) * bh * 4);
        // The modulo repeats the level: a 2 x 2 level padded to 4 x 4 reads columns 0, 1, 0, 1 and
        // rows 0, 1, 0, 1.
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                for (int c = 0; c < 4; ++c)
                    padded[(static_cast<std::size_t>(y) * bw + x) * 4 + c] =
                        above[(static_cast<std::size_t>(y % h) * w + x % w) * 4 + c];
        levels.push_back(compressDxt(bw, bh, padded, format));
    }
    return levels;
}

bool writeDds(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              DdsFormat format) {
    // The byte-count check keeps compressDxt and mipChain from reading past `rgba`.
    if (width <= 0 || height <= 0 || width % 4 || height % 4 ||
        rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        std::printf("ERROR: Failed to write '%s': unusable size %d x %d\n", path.c_str(), width, height);
        return false;
    }
    const std::vector<std::uint8_t> data = compressDxt(width, height, rgba, format);
    // The whole chain, so the demo uploads it instead of building it at every start.
    const std::vector<std::vector<std::uint8_t>> lower = mipChain(width, height, rgba, format);

    std::vector<std::uint8_t> header(128, 0);
    header[0] = 'D'; header[1] = 'D'; header[2] = 'S'; header[3] = ' ';
    put32(header, 4, 124);                                   // header size
    const bool chain = !lower.empty();
    // CAPS | HEIGHT | WIDTH | PIXELFORMAT | LINEARSIZE, and MIPMAPCOUNT with a chain
    put32(header, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (chain ? 0x20000 : 0));
    put32(header, 12, static_cast<std::uint32_t>(height));
    put32(header, 16, static_cast<std::uint32_t>(width));
    // The linear size is the top level's byte count: 256 x 256 in DXT1 gives 64 * 64 * 8 = 32768.
    put32(header, 20, static_cast<std::uint32_t>(data.size()));
    // The top level plus the chain: 256 x 256 gives levels 128 down to 1, so 9 in all.
    put32(header, 28, static_cast<std::uint32_t>(1 + lower.size()));  // mip levels
    put32(header, 76, 32);                                   // pixel format size
    put32(header, 80, 0x4);                                  // DDPF_FOURCC
    const char* fourCC = format == DdsFormat::DXT1 ? "DXT1" : "DXT5";
    for (int i = 0; i < 4; ++i) header[84 + i] = static_cast<std::uint8_t>(fourCC[i]);
    put32(header, 108, 0x1000 | (chain ? 0x8 | 0x400000 : 0));  // TEXTURE, and COMPLEX | MIPMAP with a chain

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    for (const std::vector<std::uint8_t>& level : lower)
        file.write(reinterpret_cast<const char*>(level.data()), static_cast<std::streamsize>(level.size()));
    // A failed open leaves the stream failed, so the writes do nothing and this one check reports
    // a failed open as well as any failed write.
    if (!file) {
        std::printf("ERROR: Failed to write '%s'\n", path.c_str());
        return false;
    }
    return true;
}
