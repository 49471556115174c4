// The cost of one chat-record append as the record grows (it should stay flat), and reading a record
// of 55 KB and of 5.5 MB with our reader against expat building the same tree from the same file.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "ChatRecord.h"
#include "XmlNode.h"

namespace {

SYSTEMTIME Time()
{
    SYSTEMTIME st{};
    st.wMonth = 1;
    st.wDay = 2;
    st.wHour = 3;
    return st;
}

// A record of nEntries entries as the appender writes it, made in one write: the first append makes
// the folders, and the setup takes no time in the suite's brief run.
void FillRecord(DWORD nPeer, int nEntries)
{
    DeleteFileW(ChatRecordPath(1, nPeer).GetBuffer());
    CWideString strEntry = BuildChatRecordEntry(u'f', u"a message of ordinary length, 中文 & more", Time());
    AppendChatRecord(1, nPeer, strEntry.GetBuffer());
    char szEntry[512];
    int cbEntry =
        WideCharToMultiByte(CP_UTF8, 0, strEntry.GetBuffer(), -1, szEntry, sizeof(szEntry), nullptr, nullptr);
    std::string strFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>\n";
    for (int i = 0; i < nEntries; ++i)
        strFile.append(szEntry, size_t(cbEntry - 1));
    strFile += "</R>\n";
    HANDLE hFile = CreateFileW(ChatRecordPath(1, nPeer).GetBuffer(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    DWORD cbWritten = 0;
    WriteFile(hFile, strFile.data(), DWORD(strFile.size()), &cbWritten, nullptr);
    CloseHandle(hFile);
}

void BM_AppendToRecordOf(benchmark::State& state)
{
    DWORD nPeer = static_cast<DWORD>(state.range(0));
    FillRecord(nPeer, static_cast<int>(state.range(0)));
    CWideString strEntry = BuildChatRecordEntry(u's', u"one more", Time());
    for (auto _ : state)
        benchmark::DoNotOptimize(AppendChatRecord(1, nPeer, strEntry.GetBuffer()));
}
BENCHMARK(BM_AppendToRecordOf)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 600 entries make 55 KB, 60 000 make 5.5 MB.
DWORD FillReadRecord(benchmark::State& state)
{
    DWORD nPeer = 900000 + static_cast<DWORD>(state.range(0));
    FillRecord(nPeer, static_cast<int>(state.range(0)));
    return nPeer;
}

void BM_ReadRecordOurs(benchmark::State& state)
{
    DWORD nPeer = FillReadRecord(state);
    for (auto _ : state) {
        XmlParseResult result;
        CXmlNode root = CXmlNode::OpenFile(ChatRecordPath(1, nPeer).GetBuffer(), u"R", &result);
        if (root.GetChildCount() != state.range(0)) {
            state.SkipWithError("the record did not read whole");
            break;
        }
    }
}
BENCHMARK(BM_ReadRecordOurs)->Arg(600)->Arg(60000)->Unit(benchmark::kMillisecond);

struct ExpatNode
{
    std::string strName;
    std::string strText;
    std::vector<std::unique_ptr<ExpatNode>> vecChildren;
    ExpatNode* pParent = nullptr;
};

void XMLCALL OnStart(void* pUser, const XML_Char* pszName, const XML_Char**)
{
    auto** ppCurrent = static_cast<ExpatNode**>(pUser);
    auto child = std::make_unique<ExpatNode>();
    child->strName = pszName;
    child->pParent = *ppCurrent;
    ExpatNode* pChild = child.get();
    (*ppCurrent)->vecChildren.push_back(std::move(child));
    *ppCurrent = pChild;
}

void XMLCALL OnEnd(void* pUser, const XML_Char*)
{
    auto** ppCurrent = static_cast<ExpatNode**>(pUser);
    *ppCurrent = (*ppCurrent)->pParent;
}

void XMLCALL OnData(void* pUser, const XML_Char* pch, int cch)
{
    (*static_cast<ExpatNode**>(pUser))->strText.append(pch, static_cast<size_t>(cch));
}

void BM_ReadRecordExpat(benchmark::State& state)
{
    DWORD nPeer = FillReadRecord(state);
    for (auto _ : state) {
        // Opening and reading the file is part of what our reader does, so it is part of this side too.
        HANDLE hFile = CreateFileW(ChatRecordPath(1, nPeer).GetBuffer(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD cbSize = GetFileSize(hFile, nullptr);
        std::string strBytes(cbSize, '\0');
        DWORD cbRead = 0;
        ReadFile(hFile, strBytes.data(), cbSize, &cbRead, nullptr);
        CloseHandle(hFile);
        ExpatNode top;
        ExpatNode* pCurrent = &top;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &pCurrent);
        XML_SetElementHandler(parser, OnStart, OnEnd);
        XML_SetCharacterDataHandler(parser, OnData);
        XML_Parse(parser, strBytes.data(), static_cast<int>(cbRead), 1);
        XML_ParserFree(parser);
        if (top.vecChildren.size() != 1 || top.vecChildren[0]->vecChildren.size() != size_t(state.range(0))) {
            state.SkipWithError("expat did not read the record whole");
            break;
        }
    }
}
BENCHMARK(BM_ReadRecordExpat)->Arg(600)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
