#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quotes::test {

// Answers shaped to make a decoder spend time or memory out of proportion to
// their size, each exactly `size` + 1 bytes long (just past a power of two
// when `size` is one), beside the ordinary answers they are compared with.
struct HostileAnswer {
    const char* name;
    std::string body;
};

// The ordinary answer: `count` quotes, typed items in the return element.
std::string QuoteAnswer(std::size_t count);

// `size` is at least 64 KiB.
std::vector<HostileAnswer> HostileAnswers(std::size_t size);

} // namespace quotes::test
