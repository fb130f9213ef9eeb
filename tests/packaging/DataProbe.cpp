// Prints where a program in this folder finds the service description, and
// the endpoint that description names; fails when it cannot be read. Copied
// beside the installed programs, it looks for their data as they do.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "quotes/DataDirectory.h"
#include "quotes/ServiceDescription.h"

int main() {
    const std::string location = quotes::DefaultServiceDescription();
    std::cout << location << '\n';
    try {
        const quotes::ServiceDescription description =
            quotes::ReadServiceDescription(location, quotes::kServiceName, quotes::kPortName);
        std::cout << description.endpoint << '\n';
    } catch (const std::exception& error) {
        std::cerr << "data-probe: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
