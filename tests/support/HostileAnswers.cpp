#include "tests/support/HostileAnswers.h"

#include <cstdio>

namespace quotes::test {

namespace {

constexpr const char* kOpen =
    "<?xml version=\"1.0\"?>"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><s:Body>"
    "<m:MnGetQuotesResponse xmlns:m=\"http://quotes.zorvel.example/mnPrices/\">";
constexpr const char* kClose = "</m:MnGetQuotesResponse></s:Body></s:Envelope>";

std::string Wrap(const std::string& returnElement, const std::string& siblings = {}) {
    return kOpen + returnElement + siblings + kClose;
}

std::string Repeat(const std::string& unit, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) {
        out += unit;
    }
    return out;
}

} // namespace

std::string QuoteAnswer(std::size_t count) {
    std::string items;
    for (std::size_t i = 0; i < count; ++i) {
        char price[32];
        std::snprintf(price, sizeof price, "%.5f", 1.0 + static_cast<double>(i % 997) / 1000.0);
        items += "<item xsi:type=\"m:mnQuote\"><MnInstrumentid xsi:type=\"xsd:string\">EURUSD"
                 "</MnInstrumentid>";
        for (const char* field : {"MnBid", "MnAsk", "MnHigh", "MnLow", "MnClose"}) {
            items +=
                std::string("<") + field + " xsi:type=\"xsd:double\">" + price + "</" + field + ">";
        }
        items += "</item>";
    }
    return Wrap("<return>" + items + "</return>");
}

std::vector<HostileAnswer> HostileAnswers(std::size_t bytes) {
    std::vector<HostileAnswer> answers;
    std::string attributes;
    for (std::size_t i = 0; attributes.size() < bytes; ++i) {
        attributes += " a" + std::to_string(i) + "=\"\"";
    }
    answers.push_back(
        {"many attributes on one element", Wrap("<return><item" + attributes + "/></return>")});

    std::string names;
    for (std::size_t i = 0; names.size() < bytes; ++i) {
        names += "<n" + std::to_string(i) + "/>";
    }
    answers.push_back({"many distinct names", Wrap("<return><item>" + names + "</item></return>")});

    answers.push_back(
        {"deep nesting", Wrap("<return><item><MnInstrumentid>" + Repeat("<d>", bytes) +
                              "</MnInstrumentid></item>"
                              "</return>")});

    const std::string longText(bytes, 'X');
    answers.push_back(
        {"references to one long text",
         Wrap("<return>" + Repeat("<i><MnInstrumentid href=\"#b\"/></i>", 1000 * 35) + "</return>",
              "<b id=\"b\">" + longText + "</b>")});

    answers.push_back(
        {"references to one long number",
         Wrap("<return>" + Repeat("<i><MnBid href=\"#n\"/></i>", 2000 * 25) + "</return>",
              "<n id=\"n\">1" + std::string(bytes, '0') + "</n>")});

    answers.push_back({"one long text", Wrap("<return><i><MnInstrumentid>" + longText +
                                             "</MnInstrumentid></i></return>")});

    answers.push_back(
        {"many empty items", Wrap("<return>" + Repeat("<item/>", bytes) + "</return>")});

    answers.push_back(
        {"many tiny records", Wrap("<return>" + Repeat("<i><a/></i>", bytes) + "</return>")});

    answers.push_back({"many elements between texts",
                       Wrap("<return><i><MnInstrumentid>" + Repeat("x<a/>", bytes) +
                            "</MnInstrumentid></i></return>")});

    answers.push_back(
        {"many comments and texts", Wrap("<return><i><MnInstrumentid>" + Repeat("x<!---->", bytes) +
                                         "</MnInstrumentid></i></return>")});
    return answers;
}

} // namespace quotes::test
