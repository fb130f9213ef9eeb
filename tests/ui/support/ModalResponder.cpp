#include "tests/ui/support/ModalResponder.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>

namespace uitest {

ModalResponder::ModalResponder(int holdMs)
    : m_holdMs(holdMs)
    , m_dialogAnswer([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); }) {
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, this, &ModalResponder::poll);
    m_poll.start();
}

QStringList ModalResponder::texts() const {
    QStringList texts;
    for (const SeenModal& modal : m_seen)
        texts << modal.text;
    return texts;
}

void ModalResponder::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (modal != m_current) {
        m_current = modal;
        m_openedAt = now;
        SeenModal seen{QString::fromLatin1(modal->metaObject()->className()),
                       modal->windowTitle(),
                       {},
                       QMessageBox::NoIcon};
        if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
        }
        m_seen << seen;
    }
    if (now - m_openedAt < m_holdMs)
        return;
    m_current = nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        box->done(QMessageBox::Ok);
    else
        m_dialogAnswer(modal);
}

} // namespace uitest
