#pragma once

#include <string>
#include <tuple>

#include <gtest/gtest.h>

namespace numbers_test {

// Test names of parameterised tables: the case's own name, and for tables run
// under both separators the separator as a suffix.

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

template <typename Case>
std::string CaseAndSeparatorName(const testing::TestParamInfo<std::tuple<Case, char>>& param) {
    return std::get<0>(param.param).name + (std::get<1>(param.param) == '.' ? "_point" : "_comma");
}

} // namespace numbers_test
