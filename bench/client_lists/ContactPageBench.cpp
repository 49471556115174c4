// The contacts page at its size: 1000 friends in 10 categories, each a header and a contact list in
// one scroll container. Time to the first painted screen (records made, lists filled and sorted,
// first full paint with its grey faces), and one 10 ms kinetic step while the page scrolls (fast path:
// blit plus the new strip).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "common/ClientTables.h"
#include "common/ClientText.h"
#include "controls/CategoryHeader.h"
#include "controls/UiScrollWin.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "jxplat/devicetemplate.h"
#include "lists/ContactList.h"
#include "window/JxManagerWnd.h"

namespace {

constexpr int CATEGORIES = 10;
// Ten categories of 100 give the 1000 entries; the numbers in Fill run on from 100000 to 100999
// across categories, so no two entries share one.
constexpr int FRIENDS_PER_CATEGORY = 100;
constexpr int HEADER_HEIGHT = 72;
constexpr int PAGE_HEIGHT = 650;

class CBenchWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"ContactPageBench"; }
};

// The scroll container is handed the addresses of the headers and lists beside it, so a filled
// page must stay where it was built; both benchmarks keep it on the heap. Members are destroyed in
// reverse order, so the container goes after its children.
struct CContactPage
{
    UiScrollWin scroll;
    std::array<CCategoryHeader, CATEGORIES> headers;
    std::array<CContactList, CATEGORIES> lists;

    // Meant to run once per page: a second call would append the entries and children again. y is
    // the running top edge: header 0 sits at 0, its list at 72, and header 1 at 72 plus 100 row
    // heights.
    void Fill()
    {
        scroll.SetPos(0, 0, 480, PAGE_HEIGHT, 0);
        scroll.SetFastScroll(TRUE);
        int y = 0;
        DWORD nUin = 100000;
        for (int c = 0; c < CATEGORIES; ++c) {
            CCategoryHeader& header = headers[c];
            header.SetPos(0, y, 480, HEADER_HEIGHT, 0);
            header.SetText((std::u16string(u"好友分组 ") + char16_t(u'A' + c)).c_str());
            header.m_bOpen = 1;
            y += HEADER_HEIGHT;
            CContactList& list = lists[c];
            for (int i = 0; i < FRIENDS_PER_CATEGORY; ++i, ++nUin) {
                auto* p = new ContactEntry;
                p->m_nUin = nUin;
                p->m_strNumber = UintToString(nUin);
                p->m_strNickname = u"联系人的昵称";
                if (i % 3 == 0)
                    p->m_strSignature = u"今天天气很好，出去走走";
                // The offline test comes first, so i = 15 is offline though it also divides by 5;
                // i = 5 is away and i = 1 online.
                p->m_nStatus = static_cast<BYTE>(i % 3 == 0   ? PRESENCE_OFFLINE
                                                 : i % 5 == 0 ? PRESENCE_AWAY
                                                              : PRESENCE_ONLINE);
                // Away counts as online here.
                p->m_bOnline = p->m_nStatus != PRESENCE_OFFLINE;
                p->m_nFace = static_cast<WORD>(nUin % FACE_COUNT);
                list.AddEntry(p);
            }
            list.SortByStatus();
            // The list gets the height of all its rows, so the container does the scrolling.
            list.SetPos(0, y, 480, FRIENDS_PER_CATEGORY * CONTACT_ROW_HEIGHT, 0);
            y += FRIENDS_PER_CATEGORY * CONTACT_ROW_HEIGHT;
            header.SetCountText(CWideString(u"[67/100]"));
            scroll.AddChild(&header);
            scroll.AddChild(&list);
        }
    }
};

bool Prepare(benchmark::State& state)
{
    if (!jxplat::InstallDeviceTemplate() || GetResV2Module() == nullptr) {
        state.SkipWithError("no device template");
        return false;
    }
    // Pictures are decoded once per process, as on the handset after the first screen.
    GetImage(GetModuleHandleW(nullptr), FaceImageId(0), TRUE);
    return true;
}

void BM_ContactPageFirstScreen(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CBenchWnd wnd;
    wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0);
    wnd.Show(TRUE, FALSE);
    for (auto _ : state) {
        auto pPage = std::make_unique<CContactPage>();
        pPage->Fill();
        wnd.AddControl(&pPage->scroll);
        // UpdateWindow paints at once, but only if something is invalid, hence the invalidation
        // first.
        wnd.InvalidateRect(nullptr, FALSE);
        wnd.UpdateWindow();
        state.PauseTiming();
        // The window outlives each page, so it must let go of the controls before the page is
        // destroyed.
        wnd.GetWinManager()->ForgetControls(&pPage->scroll);
        wnd.RemoveControl(&pPage->scroll);
        pPage.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ContactPageFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ContactPageKineticStep(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CBenchWnd wnd;
    wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0);
    auto pPage = std::make_unique<CContactPage>();
    pPage->Fill();
    wnd.AddControl(&pPage->scroll);
    wnd.Show(TRUE, FALSE);
    wnd.UpdateWindow();
    // Top positions run from 0 down to this negative limit: a content height of 10650 would give
    // -10000.
    int nBottom = -(pPage->scroll.GetContentHeight() - PAGE_HEIGHT);
    int nStep = -12; // a fling of 12 px per 10 ms tick
    for (auto _ : state) {
        int nNext = pPage->scroll.GetTopPos() + nStep;
        // A step that would pass either end is reversed, not clamped, so each iteration asks for a
        // full 12 px: at 0 with a step of 12, the next position is -12.
        if (nNext < nBottom || nNext > 0) {
            nStep = -nStep;
            nNext = pPage->scroll.GetTopPos() + nStep;
        }
        pPage->scroll.SetTopPos(nNext);
    }
    wnd.RemoveControl(&pPage->scroll);
}
BENCHMARK(BM_ContactPageKineticStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
