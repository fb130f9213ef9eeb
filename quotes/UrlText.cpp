/*
 * Cuts credentials out of a URL by joining the part up to and including the authority mark with
 * what follows an "@". The two functions differ in how far they look for that "@".
 */
#include "quotes/UrlText.h"

namespace quotes {

std::string UrlWithoutUserInfo(std::string_view url) {
    const auto schemeEnd = url.find(kAuthorityMark);
    if (schemeEnd == std::string_view::npos) {
        return std::string(url);
    }
    const auto authorityStart = schemeEnd + kAuthorityMark.size();
    const auto authorityEnd = url.find_first_of("/?#", authorityStart);
    const std::string_view authority = url.substr(
        authorityStart, authorityEnd == std::string_view::npos ? std::string_view::npos
                                                               : authorityEnd - authorityStart);
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos) {
        return std::string(url);
    }
    std::string shown(url.substr(0, authorityStart));
    shown.append(url.substr(authorityStart + at + 1));
    return shown;
}

std::string UnparsedUrlWithoutUserInfo(std::string_view url) {
    const auto schemeEnd = url.find(kAuthorityMark);
    const auto at = url.rfind('@');
    if (schemeEnd == std::string_view::npos || at == std::string_view::npos || at < schemeEnd) {
        return UrlWithoutUserInfo(url);
    }
    std::string shown(url.substr(0, schemeEnd + kAuthorityMark.size()));
    shown.append(url.substr(at + 1));
    return shown;
}

} // namespace quotes
