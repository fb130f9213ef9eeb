# Build-time settings of the product. Each is a cache variable so that a
# packager can change it with -D on the cmake command line.
set(CC_QUOTE_SERVER_HOST "quotes.zorvel.example" CACHE STRING "Host of the quote server")
set(CC_SERVICE_NAMESPACE "http://quotes.zorvel.example/mnPrices/" CACHE STRING
    "Namespace URI of the quote service")
set(CC_SUPPORT_EMAIL "support@zorvel.example" CACHE STRING
    "Support e-mail address shown in the connection message")
set(CC_MAKER_WEB_SITE "https://www.zorvel.example/" CACHE STRING "Maker's web site")
set(CC_HTTP_AGENT "ZorvelSoapClient/${PROJECT_VERSION}" CACHE STRING "HTTP User-Agent")
set(CC_DEFAULT_SERVICE_DESCRIPTION "" CACHE STRING
    "Default location of the service description (WSDL); empty: mnPrices.wsdl in the data directory")
set(CC_SECOND_CREDITS_LINE "Built by the Zorvel desktop team" CACHE STRING
    "Second credits line of the help assistant")
# A build folder configured when the data lay at a path fixed at configure
# time holds that path as the description's location: it is the default
# now, found from the program.
if(CC_DEFAULT_SERVICE_DESCRIPTION STREQUAL "${CMAKE_INSTALL_FULL_DATADIR}/currency-converter/mnPrices.wsdl")
    set_property(CACHE CC_DEFAULT_SERVICE_DESCRIPTION PROPERTY VALUE "")
endif()
unset(CC_DATA_DIR CACHE)

# The data (msagent/chars/merlin.acs and the service description) is
# installed in CC_DATA_INSTALL_DIR, and the programs find it from their own
# folder by a relative path: an installed tree works wherever it lands
# (cmake --install --prefix DIR, a package's DESTDIR) without reconfiguring.
set(CC_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/currency-converter)
file(RELATIVE_PATH CC_DATA_DIR_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/currency-converter)

set(CC_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildSettings.h.in
               ${CC_GENERATED_DIR}/BuildSettings.h @ONLY)

# The build tree's copy of the data, for running the programs and the tests
# unpacked: the window and the companion lie one folder deep (build/app,
# build/cli), so the same relative path leads from them to this copy.
get_filename_component(CC_BUILD_DATA_DIR ${PROJECT_BINARY_DIR}/app/${CC_DATA_DIR_FROM_PROGRAM}
                       ABSOLUTE)
