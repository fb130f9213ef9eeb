# Build-time settings of the product. Each is a cache variable so that a
# packager can change it with -D on the cmake command line.
set(CC_QUOTE_SERVER_HOST "quotes.zorvel.example" CACHE STRING "Host of the quote server")
set(CC_SERVICE_NAMESPACE "http://quotes.zorvel.example/mnPrices/" CACHE STRING
    "Namespace URI of the quote service")
set(CC_SUPPORT_EMAIL "support@zorvel.example" CACHE STRING
    "Support e-mail address shown in the connection message")
set(CC_MAKER_WEB_SITE "https://www.zorvel.example/" CACHE STRING "Maker's web site")
set(CC_HTTP_AGENT "ZorvelSoapClient/${PROJECT_VERSION}" CACHE STRING "HTTP User-Agent")
set(CC_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/currency-converter" CACHE PATH
    "Data directory: holds msagent/chars/merlin.acs and the service description")
set(CC_DEFAULT_SERVICE_DESCRIPTION "${CC_DATA_DIR}/mnPrices.wsdl" CACHE STRING
    "Default location of the service description (WSDL)")
set(CC_SECOND_CREDITS_LINE "Built by the Zorvel desktop team" CACHE STRING
    "Second credits line of the help assistant")

set(CC_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in
               ${CC_GENERATED_DIR}/BuildSettings.h @ONLY)

# A data directory inside the build tree, holding copies of the data files
# (msagent/chars/merlin.acs), for running the program and the tests unpacked.
set(CC_BUILD_DATA_DIR ${PROJECT_BINARY_DIR}/data)
