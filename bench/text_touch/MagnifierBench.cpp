// The loupe's cost per finger move: enlarge, cut round, ring, fill the overlay and flip. Nothing
// below it repaints, so this is all a move costs.
#include <benchmark/benchmark.h>

#include "controls/UiWin.h"
#include "jxtest/harness.h"
#include "touch/Magnifier.h"

namespace {

void MagnifierFollowsTheFinger(benchmark::State& state)
{
    jxtest::CHarness::InstallDeviceTemplate();
    jxtest::ClearScreen(0x00336699u);
    UiWin target;
    target.SetPos(0, 0, 480, 720, 0);
    CMagnifier magnifier(&target, 240, 360);
    if (!magnifier.HasOverlay()) {
        state.SkipWithError("no overlay");
        return;
    }
    int x = 0;
    for (auto _ : state) {
        magnifier.Update(x, 360);
        x = (x + 7) % 480;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MagnifierFollowsTheFinger);

} // namespace
BENCHMARK_MAIN();
