// The stand-in quote service that says where its prices come from, as a
// program, for the tests of the real window:
//
//   provenance-standin CONTROL-FILE
//
// prints its endpoint, then answers every call with the same 28 quotes. It
// reads CONTROL-FILE at start and again every few milliseconds, and a
// change applies from the next answer on: its first line is the
// X-Rates-Provenance value to send ("-", or no file, for none), its second,
// if any, the instruments to send as nil items, comma-separated. Write the
// file whole and rename it into place, so that no answer reads half of it.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProvenanceStandIn.h"

namespace {

constexpr std::chrono::milliseconds kPoll{20};

std::vector<std::string> Ids(const std::string& line) {
    std::vector<std::string> ids;
    std::istringstream list(line);
    for (std::string id; std::getline(list, id, ',');) {
        if (!id.empty())
            ids.push_back(id);
    }
    return ids;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: provenance-standin CONTROL-FILE\n");
        return 2;
    }
    testsupport::ProvenanceStandIn standIn;
    const std::string control = argv[1];
    const auto apply = [&] {
        std::ifstream file(control);
        std::string provenance;
        std::string nil;
        if (!file || !std::getline(file, provenance) || provenance == "-")
            standIn.SetProvenance(std::nullopt);
        else
            standIn.SetProvenance(provenance);
        std::getline(file, nil);
        standIn.SetNilItems(Ids(nil));
    };
    apply();
    std::printf("%s\n", standIn.endpointUrl().c_str());
    std::fflush(stdout);
    // Until a signal ends it: the kernel closes its sockets.
    for (;; std::this_thread::sleep_for(kPoll))
        apply();
}
