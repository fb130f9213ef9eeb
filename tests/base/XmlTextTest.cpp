/*
 * Checks base::AppendXmlEscaped and base::XmlEscape against a table that gives, for each text, its
 * expected form as element text and as an attribute value.
 */
#include "base/XmlText.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct XmlCase {
    const char* name;
    std::string text;
    std::string inText;
    std::string inAttribute;
};

void PrintTo(const XmlCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlEscaping : public testing::TestWithParam<XmlCase> {};

TEST_P(XmlEscaping, ReplacesWhatAReaderWouldTakeOtherwise) {
    // The markup already in the string must stay unescaped.
    std::string text = "<a>";
    base::AppendXmlEscaped(text, GetParam().text, base::XmlContext::Text);
    EXPECT_EQ(text, "<a>" + GetParam().inText);
    std::string attribute = "v=\"";
    base::AppendXmlEscaped(attribute, GetParam().text, base::XmlContext::Attribute);
    EXPECT_EQ(attribute, "v=\"" + GetParam().inAttribute);
    // The form for both contexts is the attribute's.
    EXPECT_EQ(base::XmlEscape(GetParam().text), GetParam().inAttribute);
}

// Tab, line feed and double quote become references only in attributes, where a parser would read
// the first two as spaces and the third would end the value. A carriage return is a reference in
// both contexts, as a parser turns a raw one into a line feed. The apostrophe stays as it is, so
// an attribute value must be written between double quotes.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlEscaping,
    testing::Values(XmlCase{"Plain", "EURUSD 1.25", "EURUSD 1.25", "EURUSD 1.25"},
                    XmlCase{"Markup", "a&b<c>d", "a&amp;b&lt;c&gt;d", "a&amp;b&lt;c&gt;d"},
                    XmlCase{"Quotes", "say \"x\" 'y'", "say \"x\" 'y'", "say &quot;x&quot; 'y'"},
                    XmlCase{"CarriageReturn", "a\rb", "a&#13;b", "a&#13;b"},
                    XmlCase{"TabAndLineFeed", "a\tb\nc", "a\tb\nc", "a&#9;b&#10;c"},
                    XmlCase{"Utf8", "\xE2\x82\xAC \xC3\xA9", "\xE2\x82\xAC \xC3\xA9",
                            "\xE2\x82\xAC \xC3\xA9"},
                    XmlCase{"OnlyReferences", "&&", "&amp;&amp;", "&amp;&amp;"},
                    XmlCase{"Empty", "", "", ""}),
    [](const testing::TestParamInfo<XmlCase>& caseInfo) { return caseInfo.param.name; });

} // namespace
