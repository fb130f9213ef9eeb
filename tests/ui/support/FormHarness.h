#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "quotes/mnQuote.h"
#include "tests/support/LoopbackQuoteServer.h"

namespace ui {
class TmainFormCurrencyConverter;
}

namespace uitest {

// The application title, as main() sets it.
inline constexpr char16_t kApplicationTitle[] = u"Zorvel currency Converter";

// One answer of the quote service with exactly these quotes, written by the
// local quote server's own writer.
std::string CannedAnswer(const std::vector<quotes::mnQuote>& quotes);

// The window against a real quote server on loopback, with the settings file
// in a private folder: everything a test needs to start the form as main()
// does and to look at what it sent and stored.
class FormHarness {
public:
    explicit FormHarness(const gateway::ServerFaults& faults = {});
    ~FormHarness();

    // Creates the form in its design state, as its constructor leaves it.
    ui::TmainFormCurrencyConverter& create();
    // Start() with the given first argument, creating the form first if
    // needed.
    bool start(const QString& firstArgument = {});
    ui::TmainFormCurrencyConverter& form() { return *m_form; }
    // Destroys the form, as the program does at its end.
    void destroyForm() { m_form.reset(); }

    testsupport::LoopbackQuoteServer& server() { return m_server; }
    std::size_t requestCount() const { return m_server.requests().size(); }
    void setAnswer(const std::vector<quotes::mnQuote>& quotes);

    QString settingsFile() const;
    void writeSettings(const QByteArray& content) const;
    QByteArray readSettings() const;

    template <class T>
    T* control(const QString& name) const;

private:
    QTemporaryDir m_configDir;
    testsupport::LoopbackQuoteServer m_server;
    std::unique_ptr<ui::TmainFormCurrencyConverter> m_form;
};

} // namespace uitest

#include "ui/uMainCurrencyConverter.h"

template <class T>
T* uitest::FormHarness::control(const QString& name) const {
    return m_form->findChild<T*>(name);
}
