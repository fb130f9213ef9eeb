/*
 * Reads files of the source tree and flattens wrapped text, so that a phrase can be found wherever
 * its lines were broken.
 */
#include "tests/support/DocumentText.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string SourceFile(const std::string& relativePath) {
    std::ifstream file(std::string(CC_SOURCE_DIR) + "/" + relativePath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Unwrapped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Only the backslash is dropped; the next turn adds the hyphen, so "\-v" becomes "-v".
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
            continue;
        }
        if (c == '\n' || c == ' ') {
            if (!out.empty() && out.back() == ' ') {
                continue;
            }
            c = ' ';
        }
        out += c;
    }
    return out;
}

} // namespace testsupport
