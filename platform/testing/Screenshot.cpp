// Screen pictures: capture, PNG files through libpng's simplified interface, and the comparison
// with the references kept in the repository.
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "jxplat/overlay.h"
#include "jxplat/screen.h"
#include "jxtest/harness.h"

namespace jxtest {

namespace {

// Limits what LoadPng allocates: at 67,108,864 pixels the RGB buffer takes 192 MiB and the picture
// 256 MiB.
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;
constexpr uint32_t kDiffColour = 0x00FF0000u;

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

bool UpdatingReferences()
{
    const char* value = std::getenv("JXKIVO_UPDATE_REFS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// The tolerance is per channel and inclusive: with 2, 0x10 and 0x12 match while 0x10 and 0x13
// differ. The top byte is never looked at.
bool PixelsDiffer(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
            return true;
    }
    return false;
}

// A faded grey copy of the actual picture, with every differing pixel red; pixels outside the
// reference (a size mismatch) count as differing.
ScreenImage MakeDiff(const ScreenImage& actual, const ScreenImage& reference, int tolerance, int* differing)
{
    ScreenImage diff{actual.nWidth, actual.nHeight, std::vector<uint32_t>(actual.pixels.size())};
    *differing = 0;
    // Only the actual picture's pixels are walked, so rows or columns that just the reference has
    // are not counted; the caller compares the sizes for that.
    for (int y = 0; y < actual.nHeight; ++y) {
        for (int x = 0; x < actual.nWidth; ++x) {
            uint32_t a = actual.At(x, y);
            bool inside = x < reference.nWidth && y < reference.nHeight;
            bool differs = !inside || PixelsDiffer(a, reference.At(x, y), tolerance);
            // Brightness is weighted 3:6:1 and squeezed into 192 to 255: black gives 192, and
            // white gives 192 + 255 / 4 = 255. The light grey lets the red stand out.
            uint32_t grey = static_cast<uint32_t>(
                192 + (Channel(a, 16) * 3 + Channel(a, 8) * 6 + Channel(a, 0)) / 10 / 4);
            diff.pixels[static_cast<size_t>(y) * actual.nWidth + x] =
                differs ? kDiffColour : (grey << 16) | (grey << 8) | grey;
            *differing += differs ? 1 : 0;
        }
    }
    return diff;
}

std::string ReferencePath(const std::string& area, const std::string& name)
{
    return EnvOr("JXKIVO_SOURCE", ".") + "/tests/" + area + "/refs/" + name + ".png";
}

std::string OutputDir(const std::string& area)
{
    return EnvOr("JXKIVO_BUILD", ".") + "/screenshots/" + area;
}

// Folders that already exist are no error.
bool EnsureParent(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return !ec;
}

} // namespace

void ClearScreen(uint32_t rgb)
{
    {
        std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
        const jxplat::ScreenSurface& screen = jxplat::Screen();
        // Rows are stride pixels apart, which may be more than width, so each row is filled on its
        // own and the pixels between rows stay untouched.
        for (int y = 0; y < screen.height; ++y)
            std::fill_n(screen.pixels + static_cast<size_t>(y) * screen.stride, screen.width, rgb);
    }
    // Called after the lock is released, because a damage observer may capture the screen, as the
    // frame recorder's does, and CaptureScreen takes the same lock.
    jxplat::ScreenDamaged(RECT{0, 0, jxplat::Screen().width, jxplat::Screen().height});
}

ScreenImage CaptureScreen(const RECT* rc)
{
    std::lock_guard<std::mutex> guard(jxplat::ScreenLock());
    const jxplat::ScreenSurface& screen = jxplat::Screen();
    RECT area = {0, 0, screen.width, screen.height};
    if (rc != nullptr) {
        // The rectangle is cut to the screen: left -10 and right 50 give a picture 50 wide that
        // starts at column 0. One wholly outside ends up empty and yields an image without pixels.
        area.left = std::max<LONG>(rc->left, 0);
        area.top = std::max<LONG>(rc->top, 0);
        area.right = std::min<LONG>(rc->right, screen.width);
        area.bottom = std::min<LONG>(rc->bottom, screen.height);
    }
    ScreenImage image;
    if (area.right <= area.left || area.bottom <= area.top)
        return image;
    image.nWidth = area.right - area.left;
    image.nHeight = area.bottom - area.top;
    image.pixels.resize(static_cast<size_t>(image.nWidth) * image.nHeight);
    // The top byte is cleared, so captured pictures have the same 0x00RRGGBB form that LoadPng
    // builds.
    for (int y = 0; y < image.nHeight; ++y) {
        const uint32_t* row = screen.pixels + static_cast<size_t>(area.top + y) * screen.stride + area.left;
        for (int x = 0; x < image.nWidth; ++x)
            image.pixels[static_cast<size_t>(y) * image.nWidth + x] = row[x] & 0x00FFFFFFu;
    }
    return image;
}

ScreenImage CaptureComposedScreen(const RECT* rc)
{
    ScreenImage image = CaptureScreen(rc);
    if (image.nWidth == 0)
        return image;
    RECT area = {0, 0, image.nWidth, image.nHeight};
    // Repeats CaptureScreen's cut at the left and top to find where the picture lies on the
    // screen; its width and height already carry the cut at the right and bottom. Left -10 gives
    // dx 0; left 30 with a width of 20 gives 30 to 50.
    if (rc != nullptr) {
        LONG dx = std::max<LONG>(rc->left, 0);
        LONG dy = std::max<LONG>(rc->top, 0);
        area = RECT{dx, dy, dx + image.nWidth, dy + image.nHeight};
    }
    // The overlay is given the copy's pixels, not the screen's.
    jxplat::ComposeOverlay(image.pixels.data(), image.nWidth, area);
    return image;
}

bool SavePng(const ScreenImage& image, const std::string& path)
{
    // An empty picture is refused, as PNG has no zero-sized form; missing parent folders are
    // created.
    if (image.nWidth <= 0 || image.nHeight <= 0 || !EnsureParent(path))
        return false;
    std::vector<png_byte> rgb(image.pixels.size() * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        rgb[i * 3] = static_cast<png_byte>(image.pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(image.pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(image.pixels[i]);
    }
    png_image png;
    // libpng's simplified interface needs the struct zeroed and the version set before the first
    // call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.nWidth);
    png.height = static_cast<png_uint_32>(image.nHeight);
    png.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

// The caller's picture is written only on success, so a failed load leaves it as it was.
bool LoadPng(const std::string& path, ScreenImage* image)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
        return false;
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and slip under
    // the limit. The check has to come before the buffers are sized.
    if (static_cast<uint64_t>(png.width) * png.height > kMaxPixels || png.width == 0 || png.height == 0) {
        png_image_free(&png);
        return false;
    }
    // Asks libpng to convert whatever the file holds to 8-bit RGB; PNG_IMAGE_SIZE depends on it,
    // so it is set first.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
    // Transparent pixels of a reference are composed over black, as the screen has no alpha.
    png_color black = {0, 0, 0};
    if (png_image_finish_read(&png, &black, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return false;
    }
    ScreenImage loaded{static_cast<int>(png.width), static_cast<int>(png.height),
                       std::vector<uint32_t>(static_cast<size_t>(png.width) * png.height)};
    for (size_t i = 0; i < loaded.pixels.size(); ++i)
        loaded.pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    *image = std::move(loaded);
    return true;
}

::testing::AssertionResult MatchesReference(const ScreenImage& image, const std::string& area,
                                            const std::string& name, CompareOptions options)
{
    std::string refPath = ReferencePath(area, name);
    // In update mode the picture becomes the reference without a comparison, so the check passes
    // whenever the file can be written.
    if (UpdatingReferences()) {
        if (!SavePng(image, refPath))
            return ::testing::AssertionFailure() << "cannot write the reference " << refPath;
        return ::testing::AssertionSuccess() << "wrote the reference " << refPath;
    }
    std::string actualPath = OutputDir(area) + "/" + name + ".actual.png";
    std::string diffPath = OutputDir(area) + "/" + name + ".diff.png";
    ScreenImage reference;
    if (!LoadPng(refPath, &reference)) {
        SavePng(image, actualPath);
        return ::testing::AssertionFailure()
               << "no readable reference " << refPath << " (actual picture: " << actualPath
               << "; JXKIVO_UPDATE_REFS=1 writes the reference)";
    }
    int differing = 0;
    ScreenImage diff = MakeDiff(image, reference, options.nChannelTolerance, &differing);
    // A size mismatch fails however many pixels are allowed, since MakeDiff cannot count what lies
    // only in the reference.
    bool sizeMatches = image.nWidth == reference.nWidth && image.nHeight == reference.nHeight;
    if (sizeMatches && differing <= options.nAllowedPixels) {
        // A passing run leaves no stale failure pictures behind.
        std::error_code ec;
        std::filesystem::remove(actualPath, ec);
        std::filesystem::remove(diffPath, ec);
        return ::testing::AssertionSuccess();
    }
    SavePng(image, actualPath);
    SavePng(diff, diffPath);
    std::ostringstream why;
    if (!sizeMatches)
        why << "size " << image.nWidth << "x" << image.nHeight << " differs from the reference's "
            << reference.nWidth << "x" << reference.nHeight;
    else
        why << differing << " pixels differ by more than " << options.nChannelTolerance << " (allowed "
            << options.nAllowedPixels << ")";
    return ::testing::AssertionFailure() << name << ": " << why.str() << "; reference " << refPath
                                         << ", actual " << actualPath << ", diff " << diffPath;
}

} // namespace jxtest
