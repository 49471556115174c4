// A log of what a test program saw, written on its threads and taken by the test.
#pragma once

#include <mutex>
#include <string>
#include <vector>

template <class TEvent> class CEventLogOf
{
public:
    void Add(const TEvent& event)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_vecEvents.push_back(event);
    }
    std::vector<TEvent> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<TEvent> vec;
        vec.swap(m_vecEvents);
        return vec;
    }

private:
    std::mutex m_lock;
    std::vector<TEvent> m_vecEvents;
};

using CEventLog = CEventLogOf<std::string>;
