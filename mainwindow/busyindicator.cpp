/*
 * Draws a wheel of fading spokes and turns it by a timer that runs from the show event to the hide
 * event. Each tick moves step_ on by one spoke and asks for a repaint, so a full turn takes 12 x
 * 80 = 960 ms.
 */
#include "mainwindow/busyindicator.h"

#include <QPainter>

namespace qs {

namespace {
constexpr int kSpokes = 12;
constexpr int kStepMilliseconds = 80;
} // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    setFocusPolicy(Qt::NoFocus);
    timer_.setInterval(kStepMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor ink = palette().color(QPalette::WindowText);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        QColor color = ink;
        // At step 3, spoke 3 gets (3 - 3 + 12) % 12 = 0 and is faintest at 0.15, while spoke 2
        // gets 11 and is opaque.
        color.setAlphaF(0.15 + 0.85 * ((spoke - step_ + kSpokes) % kSpokes) / (kSpokes - 1.0));
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        painter.rotate(360.0 / kSpokes);
    }
}

void BusyIndicator::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace qs
