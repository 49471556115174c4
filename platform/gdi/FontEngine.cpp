// FreeType faces found through fontconfig, font instances and the shared glyph cache.
#include "jxplat/utf.h"
#include "FontEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <mutex>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace jxgdi {

// Turns a LOGFONTW into a shared font instance and renders its glyphs on demand.
// CreateFontInstance looks the request up by its bytes, asks fontconfig for the family, falls back
// to the default face and derives pixel metrics from design units. Glyph tries the shared cache
// first and enters FreeType under the state lock on a miss, while Advance first reads the advances
// noted per face, size and rendering. Helpers that take a CFontState& expect the caller to hold
// its lock.
class CFontFace
{
public:
    FT_Face m_face = nullptr;
    std::string m_path;
    int m_nIndex = 0;
    bool m_bBold = false;
    bool m_bItalic = false;
    std::u16string m_family;
};

// The glyphs of one face at one size and rendering: their cache entries go with the last font that
// renders them. It also keeps the advances of the code points below U+10000 it has rendered, in pages
// of 256 that any thread reads without a lock (at most 128 KB a face), so that measuring text needs
// neither the cache's locks nor its least-recently-used order.
class CGlyphFace
{
public:
    explicit CGlyphFace(uint32_t nId) : m_nId(nId) {}
    ~CGlyphFace()
    {
        // Cache entries know their face by id alone, so they are dropped here. This can run under
        // the state lock, from the sweep in CreateFontInstance, so shard locks may be taken inside
        // it.
        SharedGlyphCache().DropFace(m_nId);
        for (auto& page : m_pages)
            delete page.load(std::memory_order_relaxed);
    }
    CGlyphFace(const CGlyphFace&) = delete;
    CGlyphFace& operator=(const CGlyphFace&) = delete;

    // The advance noted for cp, or -1. Any thread.
    int KnownAdvance(char32_t cp) const
    {
        if (cp >= 0x10000)
            return -1;
        // U+6587 is page 0x65, slot 0x87. The acquire pairs with the release that published the
        // page, so its initial -1 values are visible.
        const CPage* page = m_pages[cp >> 8].load(std::memory_order_acquire);
        return page ? page->m_adv[cp & 0xFF].load(std::memory_order_relaxed) : -1;
    }
    // Any thread; every thread notes the same advance for a code point.
    void NoteAdvance(char32_t cp, int advance)
    {
        // -1 stands for unknown and slots are 16 bits wide, so other values are left to the glyph
        // cache.
        if (cp >= 0x10000 || advance < 0 || advance > INT16_MAX)
            return;
        std::atomic<CPage*>& slot = m_pages[cp >> 8];
        CPage* page = slot.load(std::memory_order_acquire);
        if (!page) {
            auto* fresh = new CPage;
            if (slot.compare_exchange_strong(page, fresh, std::memory_order_acq_rel))
                page = fresh;
            else
                delete fresh; // another thread's page came first: page holds it
        }
        page->m_adv[cp & 0xFF].store(int16_t(advance), std::memory_order_relaxed);
    }

    const uint32_t m_nId;

private:
    struct CPage
    {
        CPage()
        {
            for (auto& adv : m_adv)
                adv.store(-1, std::memory_order_relaxed);
        }
        std::atomic<int16_t> m_adv[256];
    };
    std::atomic<CPage*> m_pages[256] = {};
};

namespace {

// Every face name that is not installed, and the empty name, come to this face.
constexpr const char* kDefaultFamily = "WenQuanYi Micro Hei";
constexpr int kDefaultPixelSize = 24;
constexpr size_t kInstanceLimit = 256;

struct CFontState
{
    std::mutex m_lock; // FreeType, the faces and the instances
    FT_Library m_lib = nullptr;
    // Entries are not removed, so the raw CFontFace pointers that key m_glyphFaces cannot come to
    // mean another face.
    std::map<std::pair<std::string, int>, std::shared_ptr<CFontFace>> m_faces;
    std::shared_ptr<CFontFace> m_default;
    std::map<std::string, std::shared_ptr<CFontInstance>> m_instances;
    // Keyed by face, pixel size and rendering flags.
    std::map<std::tuple<const CFontFace*, int, int>, std::weak_ptr<CGlyphFace>> m_glyphFaces;
    uint32_t m_nNextGlyphFace = 1;
};

CFontState& State()
{
    static CFontState* state = [] {
        auto* s = new CFontState;
        FT_Init_FreeType(&s->m_lib);
        FcInit();
        return s;
    }();
    return *state;
}

// A lone surrogate in a face name becomes U+FFFD, which names no installed face.
std::string ToUtf8(const std::u16string& s)
{
    std::string out;
    jxplat::Utf16ToUtf8(s, &out);
    return out;
}

std::u16string FromUtf8(const char* s)
{
    std::u16string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        char32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for one, two or three
        // following bytes. E6 96 87 gives 6, then 0x196, then 0x6587.
        if (extra)
            c &= 0x3F >> extra;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i)
            c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

bool SameFamily(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Caller holds the state lock.
std::shared_ptr<CFontFace> OpenFace(CFontState& st, const std::string& path, int index)
{
    auto key = std::make_pair(path, index);
    auto it = st.m_faces.find(key);
    if (it != st.m_faces.end())
        return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(st.m_lib, path.c_str(), index, &face) != 0)
        return nullptr;
    auto f = std::make_shared<CFontFace>();
    f->m_face = face;
    f->m_path = path;
    f->m_nIndex = index;
    f->m_bBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->m_bItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f->m_family = FromUtf8(face->family_name ? face->family_name : "");
    st.m_faces.emplace(key, f);
    return f;
}

// The installed face of that family (any of its names), or null. Caller holds the state lock.
std::shared_ptr<CFontFace> MatchFamily(CFontState& st, const std::string& family, int weight, bool italic)
{
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Zero, as in FW_DONTCARE, asks for regular; fontconfig has its own weight scale, hence the
    // conversion.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? 400 : weight));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    // fontconfig answers with its nearest font even when the family is not installed, so the names
    // are checked below before the match is accepted.
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match)
        return nullptr;
    std::shared_ptr<CFontFace> face;
    bool found = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (SameFamily(family, reinterpret_cast<const char*>(name)))
            found = true;
    FcChar8* file = nullptr;
    int index = 0;
    if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = OpenFace(st, reinterpret_cast<const char*>(file), index);
    }
    FcPatternDestroy(match);
    return face;
}

std::shared_ptr<CFontFace> DefaultFace(CFontState& st)
{
    if (st.m_default)
        return st.m_default;
    st.m_default = MatchFamily(st, kDefaultFamily, 400, false);
    if (!st.m_default) {
        // Without the default face installed, whatever fontconfig offers for sans-serif.
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        FcPatternDestroy(pat);
        FcChar8* file = nullptr;
        int index = 0;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            st.m_default = OpenFace(st, reinterpret_cast<const char*>(file), index);
        }
        if (match)
            FcPatternDestroy(match);
    }
    return st.m_default;
}

int Scale(long units, int ppem, int upem, bool ceil)
{
    // 1900 units at 21 pixels per em of 2048 are 19.48: 20 rounded up, 19 to nearest. The small
    // allowance keeps a value a hair above a whole number from taking another pixel.
    double v = double(units) * ppem / (upem > 0 ? upem : 1000);
    return int(ceil ? std::ceil(v - 1e-6) : std::lround(v));
}

std::string InstanceKey(const LOGFONTW& lf)
{
    LOGFONTW k = lf;
    size_t n = 0;
    while (n < LF_FACESIZE && k.lfFaceName[n])
        ++n;
    // Clears whatever follows the terminator: the bytes of the struct are the key, and leftovers
    // there would split equal requests into separate instances.
    for (size_t i = n; i < LF_FACESIZE; ++i)
        k.lfFaceName[i] = 0;
    return std::string(reinterpret_cast<const char*>(&k), sizeof(k));
}

// Loads and renders one glyph. Caller holds the state lock.
std::shared_ptr<const CGlyph> RenderGlyph(CFontState& st, const CFontInstance& inst, char32_t cp)
{
    // Each early return hands back this empty glyph, with no size and no advance, so callers get
    // an object even when FreeType fails.
    auto g = std::make_shared<CGlyph>();
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x200B || cp == 0xFEFF)
        return g; // control and format characters take no room and draw nothing
    CFontFace* face = inst.m_face.get();
    FT_UInt index = FT_Get_Char_Index(face->m_face, cp);
    if (index == 0) {
        // A missing character is borrowed from the default face if that has it; otherwise index
        // stays 0 and this face's own missing-glyph shape is drawn.
        std::shared_ptr<CFontFace> def = DefaultFace(st);
        if (def && def.get() != face && FT_Get_Char_Index(def->m_face, cp) != 0) {
            face = def.get();
            index = FT_Get_Char_Index(face->m_face, cp);
        }
    }
    FT_Face ft = face->m_face;
    // Instances of different sizes share one FT_Face, so the size is set again before each load. A
    // width of 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(ft, 0, FT_UInt(inst.m_nPixelSize)) != 0)
        return g;
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (inst.m_bMono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(ft, index, flags) != 0)
        return g;
    FT_GlyphSlot slot = ft->glyph;
    FT_Pos extra = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (inst.m_bSynthItalic) {
            // A 16.16 matrix: x gains about 0.2126 of y, so a point 20 pixels above the baseline
            // moves about 4.25 pixels right.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (inst.m_bSynthBold) {
            // In 1/64 pixel: a twenty-fourth of the size but at least one pixel, so 24 gives 64
            // and 48 gives 128. The height grows by half as much.
            extra = std::max<FT_Pos>(64, FT_Pos(inst.m_nPixelSize) * 64 / 24);
            FT_Outline_EmboldenXY(&slot->outline, extra, extra / 2);
        }
    }
    if (FT_Render_Glyph(slot, inst.m_bMono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_Bitmap& bm = slot->bitmap;
    // Emboldening the outline leaves slot->advance alone, so extra is added here. Adding 32 rounds
    // to nearest: an advance of 800 at 24 pixels bold gives 896 >> 6 = 14.
    g->m_nAdvance = int((slot->advance.x + extra + 32) >> 6);
    g->m_nLeft = slot->bitmap_left;
    g->m_nTop = slot->bitmap_top;
    g->m_nWidth = int(bm.width);
    g->m_nHeight = int(bm.rows);
    g->m_cov.resize(size_t(g->m_nWidth) * size_t(g->m_nHeight));
    for (int y = 0; y < g->m_nHeight; ++y) {
        const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        uint8_t* out = g->m_cov.data() + size_t(y) * size_t(g->m_nWidth);
        // Mono rows hold eight pixels a byte, leftmost in the high bit: x = 10 is byte 1, shifted
        // right by 5. Both modes end as one coverage byte a pixel.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
            for (int x = 0; x < g->m_nWidth; ++x)
                out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
        else
            std::memcpy(out, row, size_t(g->m_nWidth));
    }
    return g;
}

// The glyph face of the instance's face, size and rendering, shared with the instances alive that
// render alike. Caller holds the state lock.
std::shared_ptr<CGlyphFace> GlyphFaceOf(CFontState& st, const CFontInstance& inst)
{
    // These bits must cover each setting besides face and size that changes RenderGlyph's output,
    // or fonts that look different would share glyphs.
    const int flags = (inst.m_bSynthBold ? 1 : 0) | (inst.m_bSynthItalic ? 2 : 0) | (inst.m_bMono ? 4 : 0);
    std::weak_ptr<CGlyphFace>& slot =
        st.m_glyphFaces[std::make_tuple(inst.m_face.get(), inst.m_nPixelSize, flags)];
    if (auto shared = slot.lock())
        return shared;
    // Drops entries whose glyph face has died. A new slot counts as expired too, so it is spared:
    // the reference to it is assigned below.
    for (auto it = st.m_glyphFaces.begin(); it != st.m_glyphFaces.end();)
        it = it->second.expired() && &it->second != &slot ? st.m_glyphFaces.erase(it) : std::next(it);
    auto face = std::make_shared<CGlyphFace>(st.m_nNextGlyphFace++);
    slot = face;
    return face;
}

} // namespace

std::shared_ptr<const CGlyph> CFontInstance::Glyph(char32_t cp) const
{
    CGlyphCache& cache = SharedGlyphCache();
    if (auto glyph = cache.Find(m_glyphFace->m_nId, cp))
        return glyph;
    std::shared_ptr<const CGlyph> glyph;
    {
        // The lock is released before Insert, so this path does not hold it together with a shard
        // lock. Two threads may render the same glyph; Insert hands back the copy already cached,
        // if there is one.
        CFontState& st = State();
        std::lock_guard<std::mutex> lock(st.m_lock);
        glyph = RenderGlyph(st, *this, cp);
    }
    return cache.Insert(m_glyphFace->m_nId, cp, std::move(glyph));
}

int CFontInstance::Advance(char32_t cp) const
{
    int advance = m_glyphFace->KnownAdvance(cp);
    if (advance >= 0)
        return advance;
    advance = Glyph(cp)->m_nAdvance;
    m_glyphFace->NoteAdvance(cp, advance);
    return advance;
}

std::u16string CFontInstance::FamilyName() const
{
    return m_face ? m_face->m_family : std::u16string();
}

std::shared_ptr<CFontInstance> CreateFontInstance(const LOGFONTW& lf)
{
    CFontState& st = State();
    std::string key = InstanceKey(lf);
    std::lock_guard<std::mutex> lock(st.m_lock);
    auto it = st.m_instances.find(key);
    if (it != st.m_instances.end())
        return it->second;

    std::u16string name;
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        name += lf.lfFaceName[i];
    std::shared_ptr<CFontFace> face =
        name.empty() ? nullptr : MatchFamily(st, ToUtf8(name), lf.lfWeight, lf.lfItalic);
    if (!face)
        face = DefaultFace(st);
    if (!face)
        return nullptr;

    auto inst = std::make_shared<CFontInstance>();
    inst->m_lf = lf;
    inst->m_face = face;
    inst->m_bSynthBold = lf.lfWeight >= FW_SEMIBOLD && !face->m_bBold;
    inst->m_bSynthItalic = lf.lfItalic && !face->m_bItalic;
    inst->m_bMono = lf.lfQuality == NONANTIALIASED_QUALITY;
    // lfEscapement is in tenths of a degree. It is brought into 0..3599 and rounded to the nearest
    // quarter turn: -900 becomes 2700 and gives 3, while 3500 gives 4, which wraps to 0.
    int turns = int(((lf.lfEscapement % 3600) + 3600) % 3600 + 450) / 900;
    inst->m_nRotation = turns % 4;

    FT_Face ft = face->m_face;
    int upem = ft->units_per_EM ? ft->units_per_EM : 1000;
    long ascUnits = ft->ascender, descUnits = -ft->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascUnits = os2->usWinAscent;
        descUnits = os2->usWinDescent;
    }
    // Also keeps the division below from a zero or negative divisor. With 1000 units per em it
    // assumes 800 and 200.
    if (ascUnits + descUnits <= 0) {
        ascUnits = upem * 4 / 5;
        descUnits = upem / 5;
    }
    // Sizes beyond 2048 pixels are drawn at 2048.
    const int64_t height = std::clamp<int64_t>(lf.lfHeight, -2048, 4096);
    // A negative lfHeight is the em size itself, a positive one the whole cell, and zero takes
    // this default. For a cell of 25 with 1900 up, 500 down and 2048 units per em, 25 * 2048 /
    // 2400 is 21.33, so 21.
    int ppem = kDefaultPixelSize;
    if (height < 0)
        ppem = int(-height);
    else if (height > 0)
        ppem = std::max(1, int(std::lround(double(height) * upem / double(ascUnits + descUnits))));
    ppem = std::min(ppem, 2048);
    inst->m_nPixelSize = ppem;
    // Reads the face, size and rendering flags of inst, so those must be set by now.
    inst->m_glyphFace = GlyphFaceOf(st, *inst);
    inst->m_nAscent = Scale(ascUnits, ppem, upem, true);
    inst->m_nDescent = Scale(descUnits, ppem, upem, true);
    // Rounding both parts up can miss the requested cell height, and the descent absorbs the
    // difference. In the example above 20 + 6 makes 26, so the descent becomes 5.
    if (height > 0 && inst->Height() != height)
        inst->m_nDescent = std::max(0, int(height) - inst->m_nAscent);
    inst->m_nInternalLeading = std::max(0, inst->Height() - ppem);
    inst->m_nMaxCharWidth = Scale(ft->max_advance_width, ppem, upem, true);
    inst->m_nUnderlinePos = std::max(1, Scale(-ft->underline_position, ppem, upem, false));
    inst->m_nUnderlineThickness = std::max(1, Scale(ft->underline_thickness, ppem, upem, false));
    // Calls RenderGlyph directly because Glyph would take the state lock already held here and
    // deadlock.
    inst->m_nAveCharWidth = RenderGlyph(st, *inst, U'x')->m_nAdvance;
    // Under the lock, a use count of 1 means the map alone holds the instance. Instances in use
    // stay, so the map can grow past the limit.
    if (st.m_instances.size() >= kInstanceLimit)
        for (auto i = st.m_instances.begin(); i != st.m_instances.end();)
            i = i->second.use_count() == 1 ? st.m_instances.erase(i) : std::next(i); // no font uses it
    st.m_instances.emplace(key, inst);
    return inst;
}

char32_t NextCodePoint(const WCHAR* text, int count, int* i)
{
    char32_t c = text[(*i)++];
    if (c >= 0xD800 && c < 0xDC00) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. Without a low half next, just the
        // high one is consumed and the following unit is decoded on its own.
        if (*i < count && text[*i] >= 0xDC00 && text[*i] < 0xE000)
            return 0x10000 + ((c - 0xD800) << 10) + (text[(*i)++] - 0xDC00);
        return 0xFFFD;
    }
    if (c >= 0xDC00 && c < 0xE000)
        return 0xFFFD;
    return c;
}

} // namespace jxgdi
