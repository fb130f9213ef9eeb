/*
 * Watches for modal windows with a timer, records what each one shows and then answers it. Each
 * poll looks up the active modal window in m_open, adds it to m_seen if it is new, and answers it
 * once its hold time has passed or the ready condition holds. A window stays in m_open from the
 * first poll that sees it until its answer, which keeps it from being recorded twice.
 */
#include "tests/ui/support/ModalResponder.h"

#include <algorithm>
#include <iterator>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace uitest {

// The default answer casts without a check, so it needs the modal window to be a QDialog.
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

void ModalResponder::setAnswerWhen(std::function<bool()> ready, int limitMs) {
    m_ready = std::move(ready);
    m_limitMs = limitMs;
}

void ModalResponder::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A modal window opened over another one hides it from us until it
    // closes; the one below is then the same window seen before, not a
    // new one.
    m_open.removeIf([](const OpenModal& open) { return open.widget.isNull(); });
    auto open =
        std::ranges::find_if(m_open, [modal](const OpenModal& o) { return o.widget == modal; });
    if (open == m_open.end()) {
        SeenModal seen;
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        seen.title = modal->windowTitle();
        if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
            seen.informativeText = box->informativeText();
            // Qt's own names for the box's two labels.
            const auto* text = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
            const auto* informative = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
            // Without a visible informative label the sizes stay 0 and informativeBelowText stays
            // false.
            if (text != nullptr && informative != nullptr && informative->isVisible()) {
                seen.informativeFormat = informative->textFormat();
                seen.textPixelSize = QFontInfo(text->font()).pixelSize();
                seen.informativePixelSize = QFontInfo(informative->font()).pixelSize();
                // Both positions are in the box's coordinates. With the text's top at 10 and its
                // height 20, the informative label must start at 30 or further down.
                seen.informativeBelowText = informative->mapTo(box, QPoint(0, 0)).y() >=
                                            text->mapTo(box, QPoint(0, text->height())).y();
            }
        }
        m_seen << seen;
        m_open.append({modal, now});
        // append() can move the list's storage, so the iterator is taken anew.
        open = std::prev(m_open.end());
        if (m_onOpen)
            m_onOpen();
    }
    // The first poll gives 0, so a hold of 0 ms answers the window at once. With a ready condition
    // set, m_holdMs is not used.
    const qint64 openFor = now - open->openedAt;
    if (m_ready) {
        if (!m_ready()) {
            if (openFor < m_limitMs)
                return;
            m_readyMissed = true;
        }
    } else if (openFor < m_holdMs) {
        return;
    }
    // Removed before the answer, which may open another window and so change m_open through a
    // nested poll. The same widget shown again later then counts as new.
    m_open.erase(open);
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        box->done(QMessageBox::Ok);
    else
        m_dialogAnswer(modal);
}

} // namespace uitest
