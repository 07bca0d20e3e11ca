/*
 * Toggles the buddy button on a left press, then emits clicked() even without a buddy; other
 * presses go to QLabel.
 */
#include "mainwindow/clicklabel.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace qs {

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    if (auto* box = qobject_cast<QAbstractButton*>(buddy()))
        box->toggle();
    event->accept();
    emit clicked();
}

} // namespace qs
