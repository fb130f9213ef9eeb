/*
 * Checks base::XmlTree in part against libxml2: the same document is parsed and written out by
 * both, and the two texts must be equal. Other tests cut the output at a limit, compare the length
 * methods with what the append methods write, and walk the nodes with FirstElementChild and
 * NextElementSibling to check names, namespaces and where siblings end. A last group of checks
 * covers the nesting depth that Parse accepts.
 */
#include "base/XmlTree.h"

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace base {
namespace {

// libxml2's serialization of the document element, the text the decoder
// echoed before it moved to the flat tree.
std::string LibxmlXml(const std::string& document) {
    // NOCDATA turns CDATA sections into plain text, which the CdataBecomesText row relies on, and
    // NONET keeps the parser off the network. An undeclared prefix is only a namespace error to
    // libxml2 and still yields a document, so that row has something to compare with.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                          XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    // The marker is not well-formed XML, so a document that libxml2 rejects shows up as a mismatch
    // instead of a null dereference below.
    if (!doc) {
        return "<not parsed>";
    }
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    // Dumping the root alone leaves out the XML declaration, and the two zeros (level and format)
    // add no indentation.
    xmlNodeDump(buffer.get(), doc.get(), xmlDocGetRootElement(doc.get()), 0, 0);
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

struct SerializationCase {
    const char* name;
    std::string document;
};

void PrintTo(const SerializationCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlTextTest : public ::testing::TestWithParam<SerializationCase> {};

TEST_P(XmlTextTest, MatchesTheTreeParsersSerialization) {
    const XmlTree tree = XmlTree::Parse(GetParam().document);
    std::string ours;
    EXPECT_TRUE(tree.AppendNodeXml(ours, tree.Root()));
    EXPECT_EQ(ours, LibxmlXml(GetParam().document));
    EXPECT_EQ(tree.NodeXmlLength(tree.Root()), ours.size());
}

// A serialization given a limit holds a prefix of the whole text that ends at
// a character's start and fits the limit; it says when it was cut.
struct LimitCase {
    const char* name;
    // Bytes allowed for the appended part alone, without the bracket that the test puts in front.
    std::size_t limit;
    std::string node;
    std::string children;
    std::string text;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class XmlTextLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(XmlTextLimitTest, StopsAtTheLimit) {
    // The quotes, the two-byte letter and the ampersand let a cut fall inside an escape or a
    // character.
    const XmlTree tree = XmlTree::Parse("<a v='\"\"'>x\xC3\xA9<b>yz</b>&amp;</a>");
    const LimitCase& c = GetParam();
    std::string node = "[";
    std::string children = "[";
    std::string text = "[";
    // The methods' limit counts the whole string, the bracket already in it included, hence the
    // one added.
    const bool nodeWhole = tree.AppendNodeXml(node, tree.Root(), c.limit + 1);
    const bool childrenWhole = tree.AppendChildrenXml(children, tree.Root(), c.limit + 1);
    const bool textWhole = tree.AppendTextContent(text, tree.Root(), c.limit + 1);
    EXPECT_EQ(node, "[" + c.node);
    EXPECT_EQ(children, "[" + c.children);
    EXPECT_EQ(text, "[" + c.text);
    // Each call must report a whole text just when the expected one has full length. At limit 9
    // the text content, 6 bytes, is whole while the other two are cut.
    EXPECT_EQ(nodeWhole, tree.NodeXmlLength(tree.Root()) == c.node.size());
    EXPECT_EQ(childrenWhole, tree.ChildrenXmlLength(tree.Root()) == c.children.size());
    EXPECT_EQ(textWhole, tree.TextContentLength(tree.Root()) == c.text.size());
}

// At limit 2 the children stop after x, as the two-byte letter would make three bytes. An escape
// has no such protection: at limit 9 the node ends in the middle of &quot; with &qu.
INSTANTIATE_TEST_SUITE_P(
    Limits, XmlTextLimitTest,
    ::testing::Values(
        LimitCase{"Nothing", 0, "", "", ""}, LimitCase{"NotInsideACharacter", 2, "<a", "x", "x"},
        LimitCase{"InsideAnEscape", 9, "<a v=\"&qu", "x\xC3\xA9<b>yz<", "x\xC3\xA9yz&"},
        LimitCase{"Everything", 100, "<a v=\"&quot;&quot;\">x\xC3\xA9<b>yz</b>&amp;</a>",
                  "x\xC3\xA9<b>yz</b>&amp;", "x\xC3\xA9yz&"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The rows hold no expected text, as LibxmlXml supplies it at run time. Two rows differ in the
// declared encoding because libxml2's choice between raw characters and references in attributes
// can depend on it.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlTextTest,
    ::testing::Values(
        SerializationCase{"EmptyElementsCollapse", "<a><b></b><c/></a>"},
        SerializationCase{"TextEscapes", "<a>x &amp; &lt; &gt; \" ' &#13; y</a>"},
        SerializationCase{"AttributeEscapes",
                          "<a v='&quot;\"&lt;&gt;&amp;&#9;&#10;&#13;' w=\"a\tb\nc\"/>"},
        SerializationCase{"NonAsciiAttributeWithoutDeclaredEncoding",
                          "<a v=\"\xC2\xA3\xE2\x82\xAC\xF0\x9F\x98\x80\">\xC2\xA3</a>"},
        SerializationCase{"NonAsciiAttributeWithDeclaredEncoding",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xC2\xA3\"/>"},
        SerializationCase{"DeclarationsBeforeAttributes",
                          "<p:a x=\"1\" xmlns:p=\"urn:p\" p:y=\"2\" xmlns=\"urn:d\"><b/></p:a>"},
        SerializationCase{"QuotesInNamespaceNames",
                          "<a xmlns:p='urn:\"p' xmlns:q=\"urn:'q\" xmlns:r='urn:&quot;&apos;'/>"},
        SerializationCase{"DefaultNamespaceUndeclared", "<a xmlns=\"urn:a\"><b xmlns=\"\"/></a>"},
        SerializationCase{"CommentsAndInstructions", "<a><!-- c --><?pi data here?><?empty?>t</a>"},
        SerializationCase{"CdataBecomesText", "<a>x<![CDATA[<y> & ]]>z</a>"},
        SerializationCase{"UnboundPrefixKeepsItsName", "<p:a q:b=\"1\"><p:c/></p:a>"},
        SerializationCase{"LineEndsNormalised", "<a v=\"1\r\n2\">x\r\ny\rz</a>"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(XmlTreeTest, ResolvesNamespacesLikeNamespaceAwareParsers) {
    const XmlTree tree =
        XmlTree::Parse("<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><b/><c xmlns=\"\"/><q:d/>"
                       "<p:e xmlns:p=\"urn:other\" p:f=\"1\" g=\"2\"/></p:a>");
    const XmlTree::NodeId a = tree.Root();
    EXPECT_EQ(tree.LocalName(a), "a");
    EXPECT_EQ(tree.NamespaceUri(a), "urn:p");
    const XmlTree::NodeId b = tree.FirstElementChild(a);
    EXPECT_EQ(tree.NamespaceUri(b), "urn:d");
    const XmlTree::NodeId c = tree.NextElementSibling(b, a);
    // xmlns="" takes the default namespace away, and no namespace reads as an empty string.
    EXPECT_EQ(tree.NamespaceUri(c), "");
    const XmlTree::NodeId d = tree.NextElementSibling(c, a);
    // No declaration binds q, so the prefix stays part of the local name.
    EXPECT_EQ(tree.LocalName(d), "q:d");
    EXPECT_EQ(tree.NamespaceUri(d), "");
    const XmlTree::NodeId e = tree.NextElementSibling(d, a);
    // A declaration counts for the element that carries it, so p already means urn:other in this
    // element's own name and in p:f.
    EXPECT_EQ(tree.NamespaceUri(e), "urn:other");
    EXPECT_EQ(tree.Attribute(e, "f", "urn:other"), "1");
    // Without a namespace argument only an attribute in no namespace matches. The default
    // namespace does not apply to attributes, so g is found this way and f is not.
    EXPECT_EQ(tree.Attribute(e, "f"), std::nullopt);
    EXPECT_EQ(tree.Attribute(e, "g"), "2");
    EXPECT_EQ(tree.NextElementSibling(e, a), XmlTree::kNone);
}

TEST(XmlTreeTest, NestsAsDeepAsTheTreeParserAndNoDeeper) {
    const auto nested = [](std::size_t depth) {
        std::string document;
        for (std::size_t i = 0; i < depth; ++i) {
            document += "<d>";
        }
        for (std::size_t i = 0; i < depth; ++i) {
            document += "</d>";
        }
        return document;
    };
    EXPECT_NO_THROW(XmlTree::Parse(nested(XmlTree::kMaxDepth)));
    try {
        XmlTree::Parse(nested(XmlTree::kMaxDepth + 1));
        // Reached only when Parse accepted one level too many; an exception of another type leaves
        // the test and fails it too.
        ADD_FAILURE() << "parsed";
    } catch (const XmlParseError& error) {
        EXPECT_STREQ(error.what(), "Elements nested deeper than 256 levels are not accepted");
    }
}

TEST(XmlTreeTest, SiblingsStopAtTheEndOfTheirParent) {
    const XmlTree tree = XmlTree::Parse("<r><a><b/></a>text<c/></r>");
    const XmlTree::NodeId a = tree.FirstElementChild(tree.Root());
    const XmlTree::NodeId b = tree.FirstElementChild(a);
    EXPECT_EQ(tree.LocalName(b), "b");
    // The second argument is the parent that bounds the search: c comes later in the document than
    // b, but lies outside a.
    EXPECT_EQ(tree.NextElementSibling(b, a), XmlTree::kNone);
    // The text between the two elements is skipped.
    EXPECT_EQ(tree.LocalName(tree.NextElementSibling(a, tree.Root())), "c");
}

} // namespace
} // namespace base
