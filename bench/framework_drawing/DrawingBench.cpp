// The GIF decoder against giflib on the same 480 x 720, 20-frame animation, and the start-up cost of
// loading every skin picture once.
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "draw/GifDecoder.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "jxplat/devicetemplate.h"

namespace {

// A moving picture over a plasma background: full-size first frame, then partial frames.
const std::vector<uint8_t>& Animation()
{
    // The lambda runs once, on the first call, so convert's time stays out of later calls and each
    // decoder gets the same bytes. An empty vector means that convert failed, which callers test
    // for.
    static const std::vector<uint8_t> s_data = [] {
        // The process id keeps two runs at the same time from writing the same file.
        std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/jx_bench_anim_" + std::to_string(static_cast<long>(getpid())) + ".gif";
        std::string cmd = "convert -seed 3 -size 480x720 plasma:fractal -colors 256 -set delay 8 ";
        // Frame i sits 18 * i pixels down. The last one starts at 342 and ends at 342 + 360 = 702,
        // so the partial frames stay inside the 720 rows.
        for (int i = 1; i < 20; ++i)
            cmd += "\\( -seed " + std::to_string(10 + i) +
                   " -size 480x360 plasma:fractal -colors 256 -set page +0+" + std::to_string(i * 18) +
                   " \\) ";
        cmd += "-loop 0 '" + path + "' 2>/dev/null";
        std::vector<uint8_t> data;
        if (std::system(cmd.c_str()) == 0) {
            std::ifstream f(path, std::ios::binary);
            data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        std::remove(path.c_str());
        return data;
    }();
    return s_data;
}

// A read position over bytes it does not own. Decoding moves nPos forward, so each pass needs a
// new reader starting at 0.
struct MemoryReader
{
    const std::vector<uint8_t>* pData;
    size_t nPos;
};

// Input callback for DGifOpen, which hands the reader back through UserData. Near the end it
// copies only what is left and returns that smaller count, 0 once the data is used up.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    size_t nLeft = r->pData->size() - r->nPos;
    size_t nTake = std::min(nLeft, static_cast<size_t>(n));
    std::memcpy(out, r->pData->data() + r->nPos, nTake);
    r->nPos += nTake;
    return static_cast<int>(nTake);
}

void BM_GifDecodeFramework(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Animation();
    if (data.empty()) {
        state.SkipWithError("convert made no animation");
        return;
    }
    for (auto _ : state) {
        GifFrameBlock* p = DecodeGifBuffer(data.data(), data.size());
        // 20 is the full first frame plus the 19 partial ones that Animation() adds.
        if (!p || p->nFrameCount != 20) {
            state.SkipWithError("the animation did not decode");
            return;
        }
        benchmark::DoNotOptimize(p);
        // The caller owns the block, so freeing it is part of the measured time, as DGifCloseFile
        // is in the giflib benchmarks.
        LocalFree(p);
    }
}
BENCHMARK(BM_GifDecodeFramework)->Unit(benchmark::kMillisecond);

// Every frame of a decoded animation composed as our decoder delivers it: a full-screen picture of
// colour indices per frame, bottom row first, rows padded to four bytes, after the previous frame's
// disposal and with the frame's transparent index left out.
void ComposeFrames(const GifFileType* gif, std::vector<uint8_t>* pOut)
{
    // Rounds the width up to a multiple of four: 480 stays 480, 481 would become 484.
    const size_t w = size_t(gif->SWidth), h = size_t(gif->SHeight), row = (w + 3) & ~size_t(3);
    // Zeroing also sets the padding bytes, which the row copies below never write. A vector passed
    // in again keeps its capacity.
    pOut->assign(row * h * size_t(gif->ImageCount), 0);
    // The canvas holds rows of exactly w bytes, top row first; padding and flipping happen only on
    // the copy out.
    std::vector<uint8_t> canvas(w * h, uint8_t(gif->SBackGroundColor)), saved;
    int nDisposal = DISPOSAL_UNSPECIFIED;
    GifImageDesc last{};
    for (int f = 0; f < gif->ImageCount; ++f) {
        // A frame's disposal takes effect just before the next frame is drawn, so this uses the
        // mode and rectangle kept from the previous pass. The first frame finds
        // DISPOSAL_UNSPECIFIED and changes nothing.
        if (nDisposal == DISPOSE_BACKGROUND)
            for (int y = last.Top; y < last.Top + last.Height && y < int(h); ++y)
                std::memset(&canvas[size_t(y) * w + size_t(last.Left)], gif->SBackGroundColor,
                            size_t(std::min(last.Width, int(w) - last.Left)));
        else if (nDisposal == DISPOSE_PREVIOUS && !saved.empty())
            canvas = saved;
        const SavedImage& image = gif->SavedImages[f];
        GraphicsControlBlock gcb{};
        // A frame without a graphics control extension leaves gcb as set here: no disposal, and a
        // transparent value of -1 that no colour index can equal.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), f, &gcb);
        // The copy must be taken before this frame is drawn, as it is what the next pass restores.
        if (gcb.DisposalMode == DISPOSE_PREVIOUS)
            saved = canvas;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height && d.Top + y < int(h); ++y) {
            // Source rows are d.Width apart even where the frame is clipped to n pixels at the
            // right edge.
            const GifByteType* src = image.RasterBits + size_t(y) * size_t(d.Width);
            uint8_t* dst = &canvas[size_t(d.Top + y) * w + size_t(d.Left)];
            int n = std::min(d.Width, int(w) - d.Left);
            for (int x = 0; x < n; ++x)
                if (src[x] != gcb.TransparentColor)
                    dst[x] = src[x];
        }
        uint8_t* frame = pOut->data() + size_t(f) * row * h;
        // Flips the picture: with h = 720, canvas row 0 goes to output row 719.
        for (size_t y = 0; y < h; ++y)
            std::memcpy(frame + (h - 1 - y) * row, &canvas[y * w], w);
        nDisposal = gcb.DisposalMode;
        last = d;
    }
}

// giflib decodes the frames only; composing them is work it does not do (see the next pair).
void BM_GifDecodeGiflib(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Animation();
    if (data.empty()) {
        state.SkipWithError("convert made no animation");
        return;
    }
    for (auto _ : state) {
        MemoryReader reader{&data, 0};
        int nError = 0;
        // The reader must live until DGifCloseFile, since gif keeps a pointer to it.
        GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &nError);
        if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 20) {
            state.SkipWithError("giflib did not decode the animation");
            return;
        }
        benchmark::DoNotOptimize(gif->SavedImages);
        DGifCloseFile(gif, &nError);
    }
}
BENCHMARK(BM_GifDecodeGiflib)->Unit(benchmark::kMillisecond);

// The fair reference for our decoder, which composes every frame: giflib's decoding plus the same
// composition.
void BM_GifDecodeAndComposeGiflib(benchmark::State& state)
{
    const std::vector<uint8_t>& data = Animation();
    if (data.empty()) {
        state.SkipWithError("convert made no animation");
        return;
    }
    // Declared outside the loop so that the 480 * 720 * 20 = 6,912,000 bytes are allocated in the
    // first pass and reused afterwards.
    std::vector<uint8_t> frames;
    for (auto _ : state) {
        MemoryReader reader{&data, 0};
        int nError = 0;
        GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &nError);
        if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 20) {
            state.SkipWithError("giflib did not decode the animation");
            return;
        }
        // Must come before DGifCloseFile, which frees the saved images that the composition reads.
        ComposeFrames(gif, &frames);
        benchmark::DoNotOptimize(frames.data());
        DGifCloseFile(gif, &nError);
    }
}
BENCHMARK(BM_GifDecodeAndComposeGiflib)->Unit(benchmark::kMillisecond);

// Collects the ids from lines that start with RCDATA and a number, in file order and with
// duplicates kept. Other lines are skipped, and a manifest that cannot be opened gives an empty
// list. Without JXKIVO_SOURCE the path starts at the current directory.
std::vector<UINT> ManifestIds(const std::string& name)
{
    const char* pszSource = std::getenv("JXKIVO_SOURCE");
    std::ifstream f(std::string(pszSource ? pszSource : ".") + "/resources/skins/" + name + ".manifest");
    std::vector<UINT> ids;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream words(line);
        std::string type;
        UINT id = 0;
        if (words >> type >> id && type == "RCDATA")
            ids.push_back(id);
    }
    return ids;
}

void BM_LoadEverySkinPicture(benchmark::State& state)
{
    // The order matters: || runs the installation before either module is asked for.
    if (!jxplat::InstallDeviceTemplate() || !GetResModule() || !GetResV2Module()) {
        state.SkipWithError("the skin libraries are not installed");
        return;
    }
    std::vector<UINT> first = ManifestIds("jxres");
    std::vector<UINT> second = ManifestIds("JxResV2");
    for (auto _ : state) {
        size_t nLoaded = 0;
        for (UINT id : first)
            nLoaded += GetImage(GetResModule(), id, TRUE) != nullptr;
        for (UINT id : second)
            nLoaded += GetImage(GetResV2Module(), id, TRUE) != nullptr;
        if (nLoaded != first.size() + second.size()) {
            state.SkipWithError("a skin picture did not load");
            return;
        }
        // The cache is emptied between passes, with the clock stopped, so that the next pass loads
        // the pictures again instead of finding them cached.
        state.PauseTiming();
        ClearImageCache();
        state.ResumeTiming();
    }
    state.counters["pictures"] = static_cast<double>(first.size() + second.size());
}
BENCHMARK(BM_LoadEverySkinPicture)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
