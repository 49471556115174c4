// CScrollPhysics: a fling as one position per 10 ms tick, with deceleration, a rubber-band overshoot
// past either end and a spring-back along a precomputed path.
#pragma once

#include <vector>

enum ScrollPhysicsState
{
    SCROLL_IDLE = 0,
    SCROLL_COAST_TO_START = 1,
    SCROLL_COAST_TO_END = 2,
    SCROLL_OVERSHOOT_START = 3,
    SCROLL_OVERSHOOT_END = 4,
    SCROLL_BOUNCE_TO_END = 5,
    SCROLL_BOUNCE_TO_START = 6,
};

// The deceleration the scrolling controls pass to Start: the single-precision -0.3.
constexpr double SCROLL_DECELERATION = static_cast<double>(-0.3f);

class CScrollPhysics
{
public:
    CScrollPhysics() { Reset(); }
    virtual ~CScrollPhysics() = default;

    void Reset();
    void Start(double dRangeStart, double dRangeSize, double dPosition, double dDeceleration, double dVelocity,
               double dStepFactor);
    void Step();
    double GetPosition() const { return m_dPosition; }
    int GetState() const { return m_nState; }
    double GetVelocity() const { return m_dVelocity; }

private:
    double MinPos() const { return m_dRangeStart - m_dRangeSize; }
    double EndBounceDistance() const;
    double Change() const;
    void BuildBounce(double dDistance, int nState);
    void Stop(double dPosition);
    void StepCoastToStart(double d, double dChange);
    void StepCoastToEnd(double d, double dChange);
    void StepBounce();

    double m_dDecelerationBase;
    double m_dVelocity;
    double m_dRangeStart;
    double m_dRangeSize;
    double m_dPosition;
    double m_dStepFactor;
    int m_nState;
    std::vector<double> m_vecBounce;
};
