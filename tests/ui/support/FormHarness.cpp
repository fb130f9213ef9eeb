/*
 * Sets up the surroundings in which a test runs the main form: settings paths, environment
 * variables and a local quote server. The constructor does this before the harness has a form;
 * create() or start() then builds one, and the destructor takes it down before it clears the
 * variables.
 */
#include "tests/ui/support/FormHarness.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include "BuildSettings.h"
#include "gateway/SoapResponseWriter.h"
#include "settings/SettingsFile.h"

using namespace Qt::Literals::StringLiterals;
using namespace ui;

namespace uitest {

std::string CannedAnswer(const std::vector<quotes::mnQuote>& quotes) {
    return gateway::SoapResponseWriter(product::kServiceNamespace).GetQuotesResponse(quotes, {});
}

// QSettings::setPath() does not reach QSettings objects that already exist, so the harness must be
// built before the settings are opened.
FormHarness::FormHarness(const gateway::ServerFaults& faults)
    : m_server(faults) {
    // Settings go to a private folder, and the system-wide fallback that
    // QSettings also reads is an empty folder of the test's; requests go to
    // this server only.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configDir.path());
    const QString system = QDir(m_configDir.path()).filePath(u"system"_s);
    QDir().mkpath(system);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system);
    // The runtime folder Qt asks for, private to the test (mode 0700).
    const QString runtime = QDir(m_configDir.path()).filePath(u"runtime"_s);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("CURRENCY_CONVERTER_ENDPOINT", QByteArray::fromStdString(m_server.url()));
}

FormHarness::~FormHarness() {
    // The form goes first, while the server and the folder still exist; as members they are
    // destroyed after this body.
    m_form.reset();
    qunsetenv("CURRENCY_CONVERTER_ENDPOINT");
    qunsetenv("XDG_RUNTIME_DIR");
}

TmainFormCurrencyConverter& FormHarness::create() {
    // On a second call the new form is built before the old one is destroyed, and references to
    // the old one become invalid.
    m_form = std::make_unique<TmainFormCurrencyConverter>();
    return *m_form;
}

bool FormHarness::start(const QString& firstArgument) {
    if (!m_form)
        create();
    return m_form->Start(firstArgument);
}

void FormHarness::setAnswer(const std::vector<quotes::mnQuote>& quotes) {
    // Starting from a fresh ServerFaults drops the faults given to the constructor or set earlier.
    gateway::ServerFaults faults;
    faults.bodyOverride = CannedAnswer(quotes);
    m_server.SetFaults(faults);
}

QString FormHarness::settingsFile() const {
    return QDir(m_configDir.path()).filePath(settings::SettingsFile::FileName());
}

void FormHarness::writeSettings(const QByteArray& content) const {
    QFile file(settingsFile());
    // WriteOnly truncates, so old content is replaced; a short write is fatal too.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the settings file");
}

QByteArray FormHarness::readSettings() const {
    QFile file(settingsFile());
    // A file that is missing or cannot be opened reads like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace uitest
