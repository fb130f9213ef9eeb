#pragma once

#include <mutex>
#include <string>

#include "gateway/LogSink.h"

namespace testsupport {

// A log that keeps its lines in memory, each with its line end, for a test to
// read back.
class CollectedLog : public gateway::LogSink {
public:
    void Write(std::string line) override {
        std::lock_guard lock(m_mutex);
        m_text += line;
        m_text += '\n';
    }
    // Every line so far.
    std::string str() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

} // namespace testsupport
