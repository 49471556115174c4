// Typing one character at the end of a long document: from the key to the painted row (the control
// repaints synchronously), for documents of growing length, in paragraphs as chat text comes and as
// one paragraph.
#include <benchmark/benchmark.h>

#include <string>

#include "jxtest/harness.h"
#include "rich/RichTextDoc.h"
#include "rich/RichTextLine.h"
#include "richedit/UiRichEdit.h"
#include "window/JxManagerWnd.h"

namespace {

class CBenchWnd : public CJxManagerWnd
{
public:
    const WCHAR* GetClassName() override { return u"RichEditBenchWnd"; }
};

std::u16string LongText(int nLength, int nParagraph)
{
    std::u16string text;
    const std::u16string word = u"words ";
    while (static_cast<int>(text.size()) < nLength) {
        text += word;
        if (nParagraph > 0 && static_cast<int>(text.size()) % nParagraph < static_cast<int>(word.size()))
            text += u"\r\n";
    }
    text.resize(static_cast<size_t>(nLength));
    return text;
}

void TypeAtTheEnd(benchmark::State& state, int nParagraph)
{
    jxtest::CHarness::InstallDeviceTemplate();
    CBenchWnd wnd;
    if (!wnd.CreatePopup(0, 0, 480, 720, nullptr, 0, 0)) {
        state.SkipWithError("no window");
        return;
    }
    UiRichEdit edit;
    edit.SetId(9);
    edit.SetPos(20, 100, 440, 300, 0);
    wnd.AddControl(&edit);
    wnd.Show(TRUE, TRUE);
    std::u16string text = LongText(static_cast<int>(state.range(0)), nParagraph);
    edit.SetText(text.c_str(), FALSE);
    edit.SetFocus(TRUE);
    CRichTextDoc* pDoc = edit.GetDoc();
    int nLast = pDoc->GetLineCount() - 1;
    pDoc->SetCaretLine(nLast);
    pDoc->SetCaretCol(pDoc->GetLine(static_cast<UINT>(nLast))->GetElementCount() - 1);
    edit.EnsureCaretVisible();
    bool bBack = false;
    for (auto _ : state) {
        // A letter, then a backspace: the document keeps its length.
        edit.OnChar(bBack ? 8 : u'a', 0);
        bBack = !bBack;
    }
    state.SetItemsProcessed(state.iterations());
    wnd.RemoveControl(&edit);
}

void TypeAtTheEndOfParagraphs(benchmark::State& state)
{
    TypeAtTheEnd(state, 120);
}
void TypeAtTheEndOfOneParagraph(benchmark::State& state)
{
    TypeAtTheEnd(state, 0);
}
BENCHMARK(TypeAtTheEndOfParagraphs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TypeAtTheEndOfOneParagraph)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
