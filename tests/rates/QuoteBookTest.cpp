/*
 * Runs the quote book against a scripted price service and checks its two snapshots, current and
 * previous, after each operation. A script fixes the answers and failures in advance; the book
 * takes them one by one as it makes requests, and Label turns each snapshot into a short text to
 * compare. The pattern behind the expected values is that a fetch first exchanges the two
 * snapshots and then replaces the current one with the new answer, so a failed request leaves just
 * the exchange. The last tests follow the provenance of the rates through the same moves.
 */
#include "rates/QuoteBook.h"

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "quotes/ServiceErrors.h"
#include "tests/numbers/ParamNames.h"
#include "tests/rates/ScriptedPriceService.h"
#include "tests/rates/TestQuotes.h"

namespace {

using quotes::QuoteSnapshot;
using rates::QuoteBook;
using rates_test::ScriptedPriceService;

// Script entries: "!" is a failed request, any other text an answer whose one
// record carries that text as its id, "" an empty answer.
constexpr char kFailure[] = "!";

// The ids are joined without a separator, and a null snapshot or an empty slot gets a text of its
// own. An expected "" therefore means a snapshot that exists and has no slots.
std::string Label(const QuoteSnapshot& snapshot) {
    if (!snapshot) {
        return "<null>";
    }
    std::string label;
    for (const quotes::QuoteSlot& slot : *snapshot) {
        label += slot ? slot->MnInstrumentid : "<empty slot>";
    }
    return label;
}

// The snapshots are kept as text made during the call, because the book's own snapshots move on
// with later fetches.
struct PolicyCall {
    std::string message;
    std::string current;
    std::string previous;
};

class QuoteBookFixture {
public:
    // The policy captures this and reads m_book, which is still being built when the lambda is
    // made. That works because the policy runs only later, on a failed fetch. It also ties the
    // lambda to this object's address, so a fixture must not be copied or moved.
    explicit QuoteBookFixture(const std::vector<std::string>& script)
        : m_service(std::make_shared<ScriptedPriceService>())
        , m_book(m_service, [this](const std::exception& error) {
            m_policyCalls.push_back(
                {error.what(), Label(m_book.CurrentQuotes()), Label(m_book.PreviousQuotes())});
        }) {
        // The script can be loaded after the book is built, since building it makes no request;
        // StartsEmptyWithoutRequests checks that.
        for (const std::string& entry : script) {
            if (entry == kFailure) {
                m_service->Fail("connection refused");
            } else if (entry.empty()) {
                m_service->Answer({});
            } else {
                m_service->Answer({rates_test::MakeQuote(entry, 1.0)});
            }
        }
    }

    QuoteBook& Book() { return m_book; }
    const ScriptedPriceService& Service() const { return *m_service; }
    const std::vector<PolicyCall>& PolicyCalls() const { return m_policyCalls; }

private:
    // Members are initialised in the order of declaration, so m_service must stand before m_book,
    // which is built from it. m_policyCalls stands before it too, so the list the policy writes to
    // outlives the book.
    std::shared_ptr<ScriptedPriceService> m_service;
    std::vector<PolicyCall> m_policyCalls;
    QuoteBook m_book;
};

// State table: a script and, after each operation, the two snapshots and the
// requests and policy calls made so far.

enum class Operation { Fill, Fetch };

struct Expected {
    Operation operation;
    std::string current;
    std::string previous;
    // Running totals since the start of the case, not the numbers of one step. A fetch that is
    // skipped shows as an unchanged request count.
    std::size_t requests;
    std::size_t failures;
};

struct BookCase {
    std::string name;
    std::vector<std::string> script;
    std::vector<Expected> steps;
};

void PrintTo(const BookCase& c, std::ostream* os) {
    *os << c.name;
}

class QuoteBookStateTest : public testing::TestWithParam<BookCase> {};

TEST_P(QuoteBookStateTest, FollowsTheStateTable) {
    const BookCase& c = GetParam();
    QuoteBookFixture fixture(c.script);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Expected& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        if (step.operation == Operation::Fill) {
            fixture.Book().FillQuoteBook();
        } else {
            fixture.Book().FetchQuotes();
        }
        EXPECT_EQ(Label(fixture.Book().CurrentQuotes()), step.current);
        EXPECT_EQ(Label(fixture.Book().PreviousQuotes()), step.previous);
        EXPECT_EQ(fixture.Service().RequestedClasses().size(), step.requests);
        EXPECT_EQ(fixture.PolicyCalls().size(), step.failures);
    }
    // A script entry left over would mean that the book made fewer requests than the case was
    // written for.
    EXPECT_EQ(fixture.Service().StepsLeft(), 0U);
    for (const std::int32_t classId : fixture.Service().RequestedClasses()) {
        EXPECT_EQ(classId, QuoteBook::kQuoteClass);
    }
    EXPECT_EQ(fixture.Service().InstrumentRequests(), 0);
}

constexpr Operation kFill = Operation::Fill;
constexpr Operation kFetch = Operation::Fetch;

// In "Running" the fill leaves B current and A previous; the fetch exchanges them to A and B, then
// C replaces A, giving C and B. When the exchange brings an empty snapshot to the front, no
// request is made: in "SkippedAfterEmptyFirstAnswer" the count stays at 2 while B moves to
// previous, and the next fetch brings B back and asks again. In "SteppedBackTwice" two failures
// exchange twice, so the fill's order returns.
INSTANTIATE_TEST_SUITE_P(
    Table, QuoteBookStateTest,
    testing::Values(
        BookCase{"Filled", {"A", "B"}, {{kFill, "B", "A", 2, 0}}},
        BookCase{"Running",
                 {"A", "B", "C", "D"},
                 {{kFill, "B", "A", 2, 0}, {kFetch, "C", "B", 3, 0}, {kFetch, "D", "C", 4, 0}}},
        BookCase{"FetchOnEmptyBookSkips", {}, {{kFetch, "", "", 0, 0}}},
        BookCase{"SkippedAfterEmptyFirstAnswer",
                 {"", "B", "C"},
                 {{kFill, "B", "", 2, 0},
                  {kFetch, "", "B", 2, 0},
                  {kFetch, "C", "", 3, 0},
                  {kFetch, "", "C", 3, 0}}},
        BookCase{"BothAnswersEmpty", {"", ""}, {{kFill, "", "", 2, 0}, {kFetch, "", "", 2, 0}}},
        // An empty answer then moves between the slots at every exchange.
        BookCase{"EmptyAnswerAlternates",
                 {"A", "B", "", "C", "D"},
                 {{kFill, "B", "A", 2, 0},
                  {kFetch, "", "B", 3, 0},
                  {kFetch, "C", "", 4, 0},
                  {kFetch, "", "C", 4, 0},
                  {kFetch, "D", "", 5, 0},
                  {kFetch, "", "D", 5, 0}}},
        BookCase{"SteppedBack",
                 {"A", "B", kFailure},
                 {{kFill, "B", "A", 2, 0}, {kFetch, "A", "B", 3, 1}}},
        BookCase{"SteppedBackTwice",
                 {"A", "B", kFailure, kFailure},
                 {{kFill, "B", "A", 2, 0}, {kFetch, "A", "B", 3, 1}, {kFetch, "B", "A", 4, 2}}},
        BookCase{"RunningAfterStepBack",
                 {"A", "B", kFailure, "C"},
                 {{kFill, "B", "A", 2, 0}, {kFetch, "A", "B", 3, 1}, {kFetch, "C", "A", 4, 1}}}),
    numbers_test::CaseName<BookCase>);

// The snapshots must be empty but not null, so a caller can look into them before the first fill.
TEST(QuoteBookTest, StartsEmptyWithoutRequests) {
    QuoteBookFixture fixture({});
    ASSERT_NE(fixture.Book().CurrentQuotes(), nullptr);
    ASSERT_NE(fixture.Book().PreviousQuotes(), nullptr);
    EXPECT_TRUE(fixture.Book().CurrentQuotes()->empty());
    EXPECT_TRUE(fixture.Book().PreviousQuotes()->empty());
    EXPECT_TRUE(fixture.Service().RequestedClasses().empty());
}

TEST(QuoteBookTest, FailurePolicySeesExchangedSnapshotsAndTheError) {
    QuoteBookFixture fixture({"A", "B", kFailure});
    fixture.Book().FillQuoteBook();
    // A failed fetch ends in the policy and not in an exception. The fill left B current and A
    // previous, so the policy sees A and B: the exchange comes before the request and is not
    // undone.
    EXPECT_NO_THROW(fixture.Book().FetchQuotes());
    ASSERT_EQ(fixture.PolicyCalls().size(), 1U);
    EXPECT_EQ(fixture.PolicyCalls()[0].message, "connection refused");
    EXPECT_EQ(fixture.PolicyCalls()[0].current, "A");
    EXPECT_EQ(fixture.PolicyCalls()[0].previous, "B");
}

// Both quotes have the same id, so labels could not tell them apart; the slots and snapshots
// themselves are compared instead. The scripted failure makes the fetch a bare exchange, after
// which each snapshot must be the very one held before, on the other side.
TEST(QuoteBookTest, ExchangeMovesReferencesWithoutCopying) {
    auto service = std::make_shared<ScriptedPriceService>();
    const quotes::QuoteSlot first = rates_test::MakeQuote("EURUSD", 1.2);
    const quotes::QuoteSlot second = rates_test::MakeQuote("EURUSD", 1.3);
    service->Answer({first});
    service->Answer({second});
    service->Fail("timeout");
    QuoteBook book(service, [](const std::exception&) {});
    book.FillQuoteBook();
    EXPECT_EQ(book.PreviousQuotes()->front(), first);
    EXPECT_EQ(book.CurrentQuotes()->front(), second);

    const QuoteSnapshot current = book.CurrentQuotes();
    const QuoteSnapshot previous = book.PreviousQuotes();
    book.FetchQuotes();
    EXPECT_EQ(book.CurrentQuotes(), previous);
    EXPECT_EQ(book.PreviousQuotes(), current);
}

// FillQuoteBook does not catch: a failure of either request reaches the caller.
struct FillFailureCase {
    std::string name;
    std::vector<std::string> script;
    std::size_t requests;
    // What the fill leaves behind when it throws. With the second request failing, the first
    // answer "A" is already in the previous slot, while the current one is still empty.
    std::string previous;
};

void PrintTo(const FillFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class QuoteBookFillFailureTest : public testing::TestWithParam<FillFailureCase> {};

TEST_P(QuoteBookFillFailureTest, Propagates) {
    const FillFailureCase& c = GetParam();
    QuoteBookFixture fixture(c.script);
    EXPECT_THROW(fixture.Book().FillQuoteBook(), quotes::TransportError);
    EXPECT_EQ(fixture.Service().RequestedClasses().size(), c.requests);
    EXPECT_TRUE(fixture.PolicyCalls().empty());
    EXPECT_EQ(Label(fixture.Book().CurrentQuotes()), "");
    EXPECT_EQ(Label(fixture.Book().PreviousQuotes()), c.previous);
}

INSTANTIATE_TEST_SUITE_P(Table, QuoteBookFillFailureTest,
                         testing::Values(FillFailureCase{"FirstRequest", {kFailure}, 1, ""},
                                         FillFailureCase{"SecondRequest", {"A", kFailure}, 2, "A"}),
                         numbers_test::CaseName<FillFailureCase>);

TEST(QuoteBookTest, RejectsMissingServiceOrPolicy) {
    const auto policy = [](const std::exception&) {};
    EXPECT_THROW(QuoteBook(nullptr, policy), std::invalid_argument);
    EXPECT_THROW(QuoteBook(std::make_shared<ScriptedPriceService>(), nullptr),
                 std::invalid_argument);
}

TEST(ConnectionMessageTest, EndsInTheSupportAddress) {
    // The address is compared through its constant, so changing it needs no edit here, while the
    // wording before it is fixed to the letter.
    EXPECT_EQ(rates::ConnectionMessage(),
              std::string("Unable to connect Zorvel server Price list, please contact : ") +
                  product::kSupportEmail);
}

} // namespace

namespace {

// The provenance of each answer travels with its snapshot: through the
// exchange, and back with it when a request fails.
TEST(QuoteBookProvenance, MovesWithItsSnapshot) {
    auto service = std::make_shared<ScriptedPriceService>();
    for (const char* id : {"A", "B", "C"}) {
        service->Answer({rates_test::MakeQuote(id, 1.0)});
    }
    service->Fail("connection refused");
    // Counts the calls of the provenance source, which must come once for each answer and not for
    // the failed request. The fill takes the 1st and 2nd of January and the first fetch the 3rd;
    // an extra call would shift the dates. The lambda holds a reference, so the counter is
    // declared before the book.
    int answers = 0;
    // The nth answer's set is of the nth of January.
    QuoteBook book(
        service, [](const std::exception&) {},
        [&answers] {
            return quotes::ParseRatesProvenance("ECB 2027-01-0" + std::to_string(++answers) +
                                                " EURUSD");
        });
    const auto shown = [&book] {
        return Label(book.CurrentQuotes()) + " " +
               (book.CurrentProvenance() ? book.CurrentProvenance()->groups.at(0).date : "none");
    };
    EXPECT_EQ(shown(), " none");
    book.FillQuoteBook();
    EXPECT_EQ(shown(), "B 2027-01-02");
    book.FetchQuotes();
    EXPECT_EQ(shown(), "C 2027-01-03");
    book.FetchQuotes();
    // The failed fetch exchanges C for B, and the date of the 2nd has to come back with B rather
    // than stay at the 3rd.
    EXPECT_EQ(shown(), "B 2027-01-02");
    EXPECT_EQ(service->StepsLeft(), 0U);
}

TEST(QuoteBookProvenance, IsNoneWithoutASource) {
    auto service = std::make_shared<ScriptedPriceService>();
    service->Answer({rates_test::MakeQuote("A", 1.0)});
    service->Answer({rates_test::MakeQuote("B", 1.0)});
    QuoteBook book(service, [](const std::exception&) {});
    book.FillQuoteBook();
    EXPECT_FALSE(book.CurrentProvenance());
}

} // namespace
