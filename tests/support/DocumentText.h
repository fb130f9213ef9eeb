#pragma once

#include <string>

namespace testsupport {

// A file of the source tree, below the project's folder; empty when missing.
std::string SourceFile(const std::string& relativePath);

// The text with its line breaks and runs of spaces made one space, and the
// manual pages' escaped hyphens plain: what a reader sees of a wrapped text.
std::string Unwrapped(const std::string& text);

} // namespace testsupport
