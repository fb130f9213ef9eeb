#pragma once

#include <string>

#include <gtest/gtest.h>

namespace resources_test {

// Test names of parameterised tables: the case's own name.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

} // namespace resources_test
