#pragma once

#include <functional>

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace uitest {

// What a test saw of one modal window.
struct SeenModal {
    QString className;
    QString title;
    QString text; // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // A message box's informative text and how its label shows it: as what
    // kind of text, in which pixel size beside the text's, and whether below
    // the text.
    QString informativeText;
    Qt::TextFormat informativeFormat = Qt::AutoText;
    int textPixelSize = 0;
    int informativePixelSize = 0;
    bool informativeBelowText = false;
};

// Answers the modal windows that the form opens (message boxes, the login
// dialog) the way a user would, after they have stayed open for holdMs, and
// records each one. Runs on the event loop of the modal window itself.
class ModalResponder : public QObject {
public:
    // Answers a modal window other than a message box; the default cancels.
    using DialogAnswer = std::function<void(QWidget* dialog)>;

    explicit ModalResponder(int holdMs = 0);

    void setDialogAnswer(DialogAnswer answer) { m_dialogAnswer = std::move(answer); }
    // Runs once as each modal window is first seen.
    void setOnOpen(std::function<void()> onOpen) { m_onOpen = std::move(onOpen); }
    // Answers a modal window once ready() holds instead of after holdMs;
    // after limitMs it is answered all the same, and readyMissed() tells.
    void setAnswerWhen(std::function<bool()> ready, int limitMs);
    bool readyMissed() const { return m_readyMissed; }
    const QList<SeenModal>& seen() const { return m_seen; }
    QStringList texts() const;

private:
    void poll();

    int m_holdMs;
    QTimer m_poll;
    struct OpenModal {
        QPointer<QWidget> widget;
        qint64 openedAt = 0;
    };
    QList<OpenModal> m_open;
    DialogAnswer m_dialogAnswer;
    std::function<void()> m_onOpen;
    std::function<bool()> m_ready;
    int m_limitMs = 0;
    bool m_readyMissed = false;
    QList<SeenModal> m_seen;
};

} // namespace uitest
