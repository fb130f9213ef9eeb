#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct HttpReply {
    long status = 0;
    std::string contentType;
    std::string body;
};

// One GET with a libcurl handle of its own, independent of the client under test and of
// any proxy set where the tests run. `headers` are extra request lines such
// as "Host: example". Throws std::runtime_error when no answer arrives.
HttpReply HttpGet(const std::string& url, const std::vector<std::string>& headers = {});

} // namespace testsupport
