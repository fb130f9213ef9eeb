#pragma once

namespace base {

// Owns libcurl's global state for the lifetime of a program: make one at the
// top of main(), before any thread starts. libcurl counts init/cleanup pairs,
// so the library's own lazy initialisation below may run as well.
class CurlGlobal {
public:
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

// Initialises libcurl once for programs (and tests) that made no CurlGlobal.
void EnsureCurlGlobal();

} // namespace base
