// The chat window over a conversation of 2 000 queued messages: time from creating the window to its
// first painted screen (the queue copied out, every bubble laid out, the view at its end painted), and
// appending one more message as the receive thread hands it over (the notice, the bubble's layout and
// the repaint), at several conversation sizes to show the append does not grow with them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ClientSession.h"
#include "Events.h"
#include "SessionMessages.h"
#include "chat/ChatWnd.h"
#include "common/ClientTables.h"
#include "draw/ImageCache.h"
#include "draw/Skin.h"
#include "jxplat/devicetemplate.h"
#include "lines/TextLines.h"
#include "window/JxManagerWnd.h"
#include "JxSettings.h"

namespace {

constexpr DWORD OWN_UIN = 10001;
constexpr DWORD PEER_UIN = 20002;

class CBenchWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"ChatBenchParent"; }
};

WCHAR* HeapText(const std::u16string& str)
{
    auto* p = new WCHAR[str.size() + 1];
    std::copy(str.begin(), str.end(), p);
    p[str.size()] = 0;
    return p;
}

// Message k: a line or two of text, every fourth with a face.
std::u16string MessageText(int k)
{
    std::u16string str = u"消息 " + std::u16string(1, static_cast<char16_t>(u'0' + k % 10));
    if (k % 2 == 0)
        str += u"，今天天气很好，我们出去走走吧，顺便吃个饭";
    if (k % 4 == 0)
        str += EmoticonCodeTable[k % EMOTICON_COUNT];
    return str;
}

void Queue(CClientSession& session, int k, DWORD bRead)
{
    std::u16string str = MessageText(k);
    CSessionListLock lock(session);
    session.m_vecBuddyMessages.push_back(BuddyMessageRecord{PEER_UIN, static_cast<WORD>(str.size() * 2),
                                                            HeapText(str), EVENT_BUDDY_MESSAGE,
                                                            BUDDY_KIND_RECEIVED, bRead, CWideString(u"9:05:07")});
}

void DropLast(CClientSession& session)
{
    CSessionListLock lock(session);
    delete[] session.m_vecBuddyMessages.back().m_pText;
    session.m_vecBuddyMessages.pop_back();
}

ContactEntry Peer()
{
    ContactEntry entry;
    entry.m_nUin = PEER_UIN;
    entry.m_strNickname = u"乙";
    return entry;
}

bool Prepare(benchmark::State& state)
{
    if (!jxplat::InstallDeviceTemplate() || GetResV2Module() == nullptr) {
        state.SkipWithError("no device template");
        return false;
    }
    RegisterEmoticonSmileys();
    // Pictures are decoded once per process, as on the handset after the first screen.
    GetImage(GetModuleHandleW(nullptr), EmoticonImageTable[0], TRUE);
    return true;
}

// Between timed runs: what the windows posted is handled, so nothing piles up in the queue. Bounded,
// as an invalid window keeps giving WM_PAINT until it is painted.
void DrainMessages()
{
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageW(&msg);
}

// The chat's parent over the screen and a session holding nCount messages queued from the peer.
struct CChatScene
{
    explicit CChatScene(int nCount)
    {
        m_parent.CreatePopup(0, 0, 480, 720, nullptr, 0, 0);
        m_parent.Show(TRUE, FALSE);
        m_session.m_nUin = OWN_UIN;
        m_session.m_strNickname = u"我";
        for (int k = 0; k < nCount; ++k)
            Queue(m_session, k, 0);
    }

    CBenchWnd m_parent;
    CClientSession m_session;
};

std::unique_ptr<CChatWnd> OpenChat(CBenchWnd& parent, CClientSession& session)
{
    auto pChat = std::make_unique<CChatWnd>(Peer(), &session);
    RECT rc;
    GetWorkArea(&rc);
    pChat->CreateChild(0, rc.top, 480, rc.bottom - rc.top, parent.GetHwnd(), 0, 0);
    pChat->Show(TRUE, FALSE);
    pChat->UpdateWindow();
    return pChat;
}

void BM_ChatFirstScreen(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CChatScene scene(static_cast<int>(state.range(0)));
    CClientSession& session = scene.m_session;
    for (auto _ : state) {
        std::unique_ptr<CChatWnd> pChat = OpenChat(scene.m_parent, session);
        state.PauseTiming();
        pChat.reset();
        DrainMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChatFirstScreen)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ChatAppendOne(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    CChatScene scene(static_cast<int>(state.range(0)));
    CClientSession& session = scene.m_session;
    std::unique_ptr<CChatWnd> pChat = OpenChat(scene.m_parent, session);
    CMessageList* pList = pChat->GetList();
    for (auto _ : state) {
        Queue(session, 1, 0);
        SendMessageW(pChat->GetHwnd(), WM_SESSION_NEW_MESSAGE, 0, 0);
        pChat->UpdateWindow();
        state.PauseTiming();
        pList->RemoveItem(pList->GetItemCount() - 1);
        pList->UpdateHeight();
        DropLast(session);
        DrainMessages();
        state.ResumeTiming();
    }
    pChat.reset();
    DrainMessages();
}
BENCHMARK(BM_ChatAppendOne)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The bubble's own layout, the floor of an append.
void BM_ChatBubbleLayout(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    for (auto _ : state) {
        ChatMessageEntry entry;
        entry.m_strText = MessageText(1).c_str();
        CMessageList::MeasureItem(&entry);
        DeleteTextLines(entry.m_pLines);
        entry.m_pLines = nullptr;
    }
}
BENCHMARK(BM_ChatBubbleLayout)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
