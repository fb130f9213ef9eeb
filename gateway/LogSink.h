#pragma once

#include <string>

namespace gateway {

// Where the server's lines go: one call a line, without its line end. A call
// never waits for the line to be written, so that it can be made anywhere,
// under any lock, on any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(std::string line) = 0;
};

} // namespace gateway
