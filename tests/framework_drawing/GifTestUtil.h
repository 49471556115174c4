// GIF files for the decoder's tests and benchmark: made by ImageMagick's convert, decoded by giflib as
// the oracle and composed into full-screen pictures by the rules the framework's decoder follows.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace giftest {

// Runs convert with the arguments (a shell command line); true when it made the file.
inline bool Convert(const std::string& args, const std::string& out)
{
    // An argument list ending in a format prefix ("GIF87:") is followed by the path directly.
    std::string sep = !args.empty() && args.back() == ':' ? "'" : " '";
    std::string cmd = "convert " + args + sep + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::ifstream f(out, std::ios::binary);
    return f.good();
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

struct OracleFrame
{
    std::vector<uint8_t> pixels;  // screen width x height, top row first
    std::vector<uint32_t> colors; // 0x00RRGGBB of the table in force
    int nDelayMs = 0;
};

struct OracleGif
{
    bool bOk = false;
    int nWidth = 0;
    int nHeight = 0;
    std::vector<OracleFrame> frames;
};

// giflib decodes; the frames are composed over the previous one: disposal 2 of the previous frame
// restores its rectangle to the background index, 4 to 7 start from index 0, the others keep the
// previous picture; transparent pixels are skipped unless the frame's own disposal is 0; the first
// frame and a full, non-transparent frame are written as they are.
inline OracleGif DecodeWithGiflib(const std::string& path)
{
    OracleGif out;
    int nError = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &nError);
    if (!gif)
        return out;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &nError);
        return out;
    }
    const int W = gif->SWidth;
    const int H = gif->SHeight;
    out.nWidth = W;
    out.nHeight = H;
    std::vector<uint8_t> previous;
    int nPrevDisposal = 0;
    bool bPrevCovers = false;
    int pl = 0, pt = 0, pr = 0, pb = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& s = gif->SavedImages[i];
        GraphicsControlBlock gcb = {};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const GifImageDesc& d = s.ImageDesc;
        OracleFrame f;
        f.nDelayMs = gcb.DelayTime * 10;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        for (int c = 0; map && c < map->ColorCount; ++c)
            f.colors.push_back((map->Colors[c].Red << 16) | (map->Colors[c].Green << 8) |
                               map->Colors[c].Blue);
        bool bTransparent = gcb.TransparentColor != NO_TRANSPARENT_COLOR;
        bool bCovers = d.Left == 0 && d.Top == 0 && d.Width >= W && d.Height >= H;
        bool bFirst = i == 0;
        f.pixels.assign(static_cast<size_t>(W) * H, 0);
        if (!bFirst && !(bCovers && !bTransparent)) {
            if (nPrevDisposal == 2) {
                if (!bPrevCovers)
                    f.pixels = previous;
                for (int y = pt; y < pb; ++y)
                    for (int x = pl; x < pr; ++x)
                        f.pixels[static_cast<size_t>(y) * W + x] =
                            static_cast<uint8_t>(gif->SBackGroundColor);
            } else if (nPrevDisposal <= 3) {
                f.pixels = previous;
            }
        }
        bool bSkip = !bFirst && bTransparent && gcb.DisposalMode != 0;
        int l = std::min(d.Left, W), t = std::min(d.Top, H);
        int r = std::min(d.Left + d.Width, W), b = std::min(d.Top + d.Height, H);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                uint8_t v = s.RasterBits[static_cast<size_t>(y - d.Top) * d.Width + (x - d.Left)];
                if (bSkip && v == gcb.TransparentColor)
                    continue;
                f.pixels[static_cast<size_t>(y) * W + x] = v;
            }
        previous = f.pixels;
        nPrevDisposal = gcb.DisposalMode;
        bPrevCovers = bCovers;
        pl = l, pt = t, pr = r, pb = b;
        out.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &nError);
    out.bOk = true;
    return out;
}

} // namespace giftest
