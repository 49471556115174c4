#include <gtest/gtest.h>

#include <vector>

#include "motion/AnimSteps.h"
#include "motion/MouseTracker.h"
#include "motion/ScrollPhysics.h"
#include "motion/Transition.h"

namespace {

std::vector<double> Steps(double dDistance, const double* pTable, int nCount, double dIncrement, BOOL* pbOk)
{
    std::vector<double> vec;
    *pbOk = BuildAnimSteps(dDistance, pTable, nCount, &vec, dIncrement);
    return vec;
}

TEST(AnimSteps, PlansTable)
{
    struct Case
    {
        double dDistance;
        bool bSlide;
        BOOL bOk;
        std::vector<double> expected;
    } cases[] = {
        {640, true, TRUE, {1, 2, 3, 4, 5, 6, 7, 8, 13, 18, 23, 28, 33, 38, 43, 48, 53, 58, 63, 68, 118}},
        {36, true, TRUE, {1, 2, 3, 4, 5, 6, 7, 8}},
        {37, true, TRUE, {1, 2, 3, 4, 5, 6, 7, 9}},
        {-37, true, TRUE, {1, 2, 3, 4, 5, 6, 7, 9}},
        {0, true, FALSE, {}},
        {0.3, false, FALSE, {}},
        {0.5, false, TRUE, {0.5}},
        {120, false, TRUE, {0.5, 0.5, 1, 1, 2, 3, 4, 6, 8, 11, 15, 20, 48}},
        {56.8, false, TRUE, {0.5, 0.5, 1, 1, 2, 3, 4, 6, 8, 11, 19.8}},
    };
    for (const Case& c : cases) {
        BOOL bOk = FALSE;
        std::vector<double> vec =
            c.bSlide ? Steps(c.dDistance, ANIM_SLIDE_TABLE, 8, ANIM_SLIDE_INCREMENT, &bOk)
                     : Steps(c.dDistance, ANIM_BOUNCE_TABLE, 12, ANIM_BOUNCE_INCREMENT, &bOk);
        EXPECT_EQ(bOk, c.bOk) << c.dDistance;
        ASSERT_EQ(vec.size(), c.expected.size()) << c.dDistance;
        for (size_t i = 0; i < vec.size(); ++i)
            EXPECT_NEAR(vec[i], c.expected[i], 1e-9) << c.dDistance << " step " << i;
    }
}

TEST(AnimSteps, TransitionFrameCountsAndOrder)
{
    struct Case
    {
        UINT nType;
        size_t nFrames;
    } cases[] = {{1, 21}, {3, 21}, {5, 19}, {8, 19}, {9, 14}, {10, 14}, {11, 12}, {12, 12}, {13, 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TransitionSteps(c.nType, 480, 640).size(), c.nFrames) << c.nType;
    // Largest first slows down toward the end; smallest first speeds up.
    std::vector<double> vecIn = TransitionSteps(1, 480, 640);
    EXPECT_DOUBLE_EQ(vecIn.front(), 118);
    EXPECT_DOUBLE_EQ(vecIn.back(), 1);
    std::vector<double> vecOut = TransitionSteps(2, 480, 640);
    EXPECT_DOUBLE_EQ(vecOut.front(), 1);
}

TEST(Easing, Values)
{
    EXPECT_DOUBLE_EQ(EaseLinear(5, 0, 255, 10), 127.5);
    EXPECT_DOUBLE_EQ(EaseInQuad(5, 255, -255, 10), 191.25);
    EXPECT_DOUBLE_EQ(EaseOutQuad(5, 0, 120, 10), 90);
    EXPECT_DOUBLE_EQ(EaseOutCubic(5, 255, -255, 10), 31.875);
    EXPECT_DOUBLE_EQ(EaseOutQuad(10, 120, -120, 10), 0);
}

struct Tick
{
    int nState;
    double dPosition;
};

std::vector<Tick> RunPhysics(CScrollPhysics& physics, int nMaxTicks = 200)
{
    std::vector<Tick> vec;
    for (int i = 0; i < nMaxTicks && physics.GetState() != SCROLL_IDLE; ++i) {
        physics.Step();
        vec.push_back({physics.GetState(), physics.GetPosition()});
    }
    return vec;
}

void ExpectTicks(const std::vector<Tick>& actual, const std::vector<Tick>& expected)
{
    ASSERT_GE(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].nState, expected[i].nState) << "tick " << i;
        EXPECT_NEAR(actual[i].dPosition, expected[i].dPosition, 1e-4) << "tick " << i;
    }
}

// The worked example: view 600, content 2000, offset -100, fling 40 toward the start. Reaching the
// start edge keeps that step's speed (35.2), so the overshoot goes 12.8, 48.0, 55.2, 56.8.
TEST(ScrollPhysics, FlingOverTheStartEdgeAndSpringBack)
{
    CScrollPhysics physics;
    physics.Start(600, 2000, -100, SCROLL_DECELERATION, 40, 1.0);
    EXPECT_EQ(physics.GetState(), SCROLL_COAST_TO_START);
    std::vector<Tick> ticks = RunPhysics(physics);
    ExpectTicks(ticks, {{1, -60},        {1, -22.4},       {3, 12.8},        {3, 48.0},       {3, 55.2},
                        {6, 56.8},       {6, 56.8 - 19.8}, {6, 26},          {6, 18},         {6, 12},
                        {6, 8},          {6, 5},           {6, 3},           {6, 2},          {6, 1},
                        {6, 0.5},        {0, 0}});
    EXPECT_EQ(ticks.size(), 17u);
    EXPECT_DOUBLE_EQ(physics.GetPosition(), 0);
}

// The mirror at the end edge: there the crossing step is braked as usual (35.2 becomes 32.8), so the
// overshoot is -1412.8, -1445.6, -1452.8, -1454.4 and the spring-back covers 54.4 to the end edge.
TEST(ScrollPhysics, FlingOverTheEndEdgeAndSpringBack)
{
    CScrollPhysics physics;
    physics.Start(600, 2000, -1300, SCROLL_DECELERATION, -40, 1.0);
    EXPECT_EQ(physics.GetState(), SCROLL_COAST_TO_END);
    std::vector<Tick> ticks = RunPhysics(physics);
    ExpectTicks(ticks, {{2, -1340}, {2, -1377.6}, {4, -1412.8}, {4, -1445.6}, {4, -1452.8}, {5, -1454.4},
                        {5, -1437.0}, {5, -1426.0}});
    EXPECT_EQ(ticks.back().nState, SCROLL_IDLE);
    EXPECT_DOUBLE_EQ(physics.GetPosition(), -1400);
}

TEST(ScrollPhysics, EdgeCases)
{
    CScrollPhysics physics;
    // Released past the start with no speed: 48, 20, 15, ... back to exactly 0.
    physics.Start(600, 2000, 120, SCROLL_DECELERATION, 0, 1.0);
    EXPECT_EQ(physics.GetState(), SCROLL_BOUNCE_TO_START);
    std::vector<Tick> ticks = RunPhysics(physics);
    ASSERT_EQ(ticks.size(), 13u);
    EXPECT_NEAR(ticks[0].dPosition, 72, 1e-9);
    EXPECT_NEAR(ticks[1].dPosition, 52, 1e-9);
    EXPECT_DOUBLE_EQ(ticks.back().dPosition, 0);

    // Content shorter than the view springs back to 0, never to minPos.
    physics.Start(600, 300, -50, SCROLL_DECELERATION, 0, 1.0);
    EXPECT_EQ(physics.GetState(), SCROLL_BOUNCE_TO_END);
    RunPhysics(physics);
    EXPECT_DOUBLE_EQ(physics.GetPosition(), 0);

    // Less than half a pixel past the edge: done at the next tick.
    physics.Start(600, 2000, 0.3, SCROLL_DECELERATION, 0, 1.0);
    EXPECT_EQ(RunPhysics(physics).size(), 1u);
    EXPECT_DOUBLE_EQ(physics.GetPosition(), 0);

    // A fast fling at the start edge is cut to 60 when the overshoot begins.
    physics.Start(600, 2000, -10, SCROLL_DECELERATION, 300, 1.0);
    physics.Step();
    EXPECT_EQ(physics.GetState(), SCROLL_OVERSHOOT_START);
    EXPECT_DOUBLE_EQ(physics.GetVelocity(), 60);

    // Running out of speed inside the band stops at a fractional position.
    physics.Start(600, 2000, -700, SCROLL_DECELERATION, 3, 1.0);
    RunPhysics(physics);
    EXPECT_EQ(physics.GetState(), SCROLL_IDLE);
    EXPECT_NEAR(physics.GetPosition(), -700 + 3 + 2.4 + 1.8 + 1.2 + 0.6, 1e-6);

    // Nothing moves: idle at once.
    physics.Start(600, 2000, -300, SCROLL_DECELERATION, 0, 1.0);
    EXPECT_EQ(physics.GetState(), SCROLL_IDLE);
}

TEST(MouseTracker, FlingSpeedTable)
{
    struct Case
    {
        int y0, y1, y2;
        double dSpeed;
    } cases[] = {
        {0, 5, 10, 0},      // the last two moves add up to 10: no fling
        {0, 20, 420, 300},  // clamped
        {0, -20, -420, -300},
        {0, 30, 30, 30},    // the last move is 0: the one before counts
        {0, -100, -150, -50},
        {0, 11, 12, 0},     // a last move of 1 px is no speed
    };
    for (const Case& c : cases) {
        CMouseTracker tracker;
        tracker.Reset(0, c.y0);
        tracker.SetLButtonDown(0, c.y0);
        tracker.UpdatePosition(0, c.y1);
        tracker.UpdatePosition(0, c.y2);
        tracker.SetLButtonUp(0, c.y2);
        EXPECT_DOUBLE_EQ(tracker.GetSpeedY(), c.dSpeed) << c.y0 << " " << c.y1 << " " << c.y2;
        EXPECT_EQ(tracker.GetLButtonDownPos().y, c.y0);
    }
}

} // namespace
