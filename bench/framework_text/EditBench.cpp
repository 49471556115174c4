// The edit box's cost per keystroke: each change measures the whole display text again, so a full
// box of Chinese text is the worst case a typist meets.
#include <benchmark/benchmark.h>

#include <string>

#include "edit/UiEdit.h"

namespace {

void TypeAndDeleteInAFullBox(benchmark::State& state)
{
    UiEdit edit;
    edit.SetPos(0, 0, 440, 60, 0);
    edit.SetMaxLength(0);
    std::u16string text(static_cast<size_t>(state.range(0)), u'字');
    edit.SetText(text.c_str());
    for (auto _ : state) {
        edit.OnChar(u'好', 1);
        edit.OnChar(8, 1);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(TypeAndDeleteInAFullBox)->Arg(16)->Arg(128);

void PasswordRevealAndMask(benchmark::State& state)
{
    UiEdit edit;
    edit.SetPos(0, 0, 440, 60, 0);
    edit.SetPasswordMode();
    edit.SetText(u"0123456789abcdef");
    for (auto _ : state) {
        edit.OnChar(u'x', 1);
        edit.OnTimer(edit.RevealTimerId());
        edit.OnChar(8, 1);
    }
}
BENCHMARK(PasswordRevealAndMask);

} // namespace

BENCHMARK_MAIN();
