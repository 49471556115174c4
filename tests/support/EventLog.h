// A log of what a test program saw, written on its threads and taken by the test.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class CEventLog
{
public:
    void Add(const std::string& strEvent)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_vecEvents.push_back(strEvent);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> vec;
        vec.swap(m_vecEvents);
        return vec;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_vecEvents;
};
