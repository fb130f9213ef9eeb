#include "ui/FormAccessibility.h"

#include <QLabel>
#include <QWidget>

#include "ui/GraphicAccessibility.h"
#include "ui/GraphicControlHost.h"
#include "ui/LabelControl.h"
#include "ui/PictureControl.h"

using namespace Qt::Literals::StringLiterals;

namespace ui {

namespace FormAccessibility {

namespace {

// A painted label's stand-in for assistive technology: a QLabel over it with
// its text and place, whose buddy Qt names by it and relates to it. It draws
// nothing and takes no pointer input: the painted label does both.
class LabelStandIn final : public QLabel {
public:
    LabelStandIn(const LabelControl& label, QWidget& buddy)
        : QLabel(label.text(), label.surface()) {
        setObjectName(label.objectName() + u"StandIn"_s);
        setGeometry(label.geometry());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setBuddy(&buddy);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

void Prepare(QWidget& form) {
    GraphicAccessibility::Install();
    form.setProperty(GraphicAccessibility::kHostProperty, true);
}

void Describe(QWidget& form, const GraphicControlHost& graphics,
              const QList<QList<GraphicControl*>>& boardRows, const QList<Button>& buttons,
              const QList<Labelled>& labelled) {
    Prepare(form);
    for (GraphicControl* control : graphics.controls()) {
        if (qobject_cast<LabelControl*>(control))
            control->setAccessibleRole(QAccessible::StaticText);
    }
    // The board is one table of 28 rows, its painted column headers being
    // the table's own column names.
    new GraphicAccessibility::AccessibleTable(
        &form, u"Rates board"_s, {u"Pair"_s, u"Bid"_s, u"Ask"_s, u"Change"_s}, boardRows);
    for (const QString& header : {u"labBid1"_s, u"labAsk1"_s, u"labChange1"_s, u"labBid2"_s,
                                  u"labAsk2"_s, u"labChange2"_s}) {
        if (auto* label = form.findChild<GraphicControl*>(header))
            label->setAccessibleRole(QAccessible::NoRole);
    }
    for (const Button& button : buttons) {
        button.picture->setAccessibleRole(QAccessible::Button);
        button.picture->setAccessibleName(button.name);
        button.picture->setAccessibleDescription(button.keys);
        button.picture->setPressAction(button.press);
    }
    for (const Labelled& item : labelled) {
        item.label->setAccessibleStandIn(new LabelStandIn(*item.label, *item.widget));
        item.widget->setAccessibleDescription(item.keys);
    }
}

} // namespace FormAccessibility

} // namespace ui
