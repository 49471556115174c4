// The cost of one chat-record append as the record grows (it should stay flat), and reading a large
// record with our reader against expat building the same tree.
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

void FillRecord(DWORD nPeer, int nEntries)
{
    DeleteFileW(ChatRecordPath(1, nPeer).GetBuffer());
    CWideString strEntry = BuildChatRecordEntry(u'f', u"a message of ordinary length, 中文 & more", Time());
    for (int i = 0; i < nEntries; ++i)
        AppendChatRecord(1, nPeer, strEntry.GetBuffer());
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

const int kBigEntries = 60000; // about 10 MB

void BM_ReadBigRecordOurs(benchmark::State& state)
{
    FillRecord(999, kBigEntries);
    for (auto _ : state) {
        XmlParseResult result;
        CXmlNode root = CXmlNode::OpenFile(ChatRecordPath(1, 999).GetBuffer(), u"R", &result);
        benchmark::DoNotOptimize(root.GetChildCount());
    }
}
BENCHMARK(BM_ReadBigRecordOurs)->Unit(benchmark::kMillisecond);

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

void BM_ReadBigRecordExpat(benchmark::State& state)
{
    FillRecord(999, kBigEntries);
    HANDLE hFile = CreateFileW(ChatRecordPath(1, 999).GetBuffer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    DWORD cbSize = GetFileSize(hFile, nullptr);
    std::string strBytes(cbSize, '\0');
    for (auto _ : state) {
        // Reading the file is part of what our reader does, so it is part of this side too.
        SetFilePointer(hFile, 0, nullptr, FILE_BEGIN);
        DWORD cbRead = 0;
        ReadFile(hFile, strBytes.data(), cbSize, &cbRead, nullptr);
        ExpatNode top;
        ExpatNode* pCurrent = &top;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &pCurrent);
        XML_SetElementHandler(parser, OnStart, OnEnd);
        XML_SetCharacterDataHandler(parser, OnData);
        XML_Parse(parser, strBytes.data(), static_cast<int>(cbRead), 1);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(top.vecChildren.size());
    }
    CloseHandle(hFile);
}
BENCHMARK(BM_ReadBigRecordExpat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
