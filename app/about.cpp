/*
 * Styles and fills a small fixed-size window and turns presses on it into hiding it or opening a
 * web address. The constructor sets fonts and colours, then Event_Opening puts in icon and texts,
 * so the content is complete before App first shows the window. The main window must already
 * exist, because filling ends with a call to it through the session.
 */
#include "app/about.h"

#include "app/app.h"
#include "app/session.h"
#include "mainwindow/mainmodule.h"
#include "platform/preferences.h"
#include "ui_about.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QMouseEvent>

namespace qs {

namespace {

const QColor kBackground(0x31, 0x31, 0x31);

// A pixelSize of 0 keeps the application font's own size, as for the first two labels.
void paint(QLabel* label, const QColor& ink, int pixelSize, bool bold, bool italic) {
    QFont font = QApplication::font();
    // The window's measures are screen points, which are pixels here.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Window, kBackground);
    label->setPalette(palette);
}

} // namespace

About::About(App& app, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      app_(app), ui_(std::make_unique<Ui::About>()) {
    ui_->setupUi(this);
    // close() deletes the object, while hide() keeps it. App holds it through a QPointer, which
    // turns null on deletion, so the next request builds a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(296, 368);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    paint(ui_->Label1, QColor(0xE7, 0xE0, 0x4B), 0, true, true);
    paint(ui_->version, QColor(0xF8, 0xF2, 0xFB), 0, true, true);
    paint(ui_->Label2, QColor(0xF8, 0xEE, 0xF9), 11, true, false);
    paint(ui_->Label3, QColor(0xF6, 0xF5, 0xFC), 11, false, false);
    ui_->Label3->installEventFilter(this);
    Event_Opening();
}

About::~About() = default;

void About::Event_Opening() {
    // The icon shrunk to fit, never enlarged.
    const QPixmap& icon = quillstamp512();
    const QSize box = ui_->ImageMBS1->minimumSize();
    ui_->ImageMBS1->setPixmap(icon.width() > box.width() || icon.height() > box.height()
                                  ? icon.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  : icon);
    ui_->version->setContentsMargins(0, 0, 12, 0);
    ui_->version->setText(QStringLiteral("v ") + app_.Copyright);
    ui_->Label2->setText(QStringLiteral("Copyright © %1-%2 %3")
                             .arg(preferences::textOr(QString::fromLatin1(kCopyrightFirstYearKey),
                                                      QStringLiteral("2016")))
                             .arg(QDate::currentDate().year())
                             .arg(preferences::textOr(QString::fromLatin1(kMakerKey),
                                                      QStringLiteral("Quillstamp"))));
    ui_->Label3->setText(websiteurl());
    ui_->Label3->setAccessibleName(websiteurl());
    app_.session().mainwindow().updateabout();
}

void About::mousePressEvent(QMouseEvent* event) {
    // The labels pass their presses on to the window; only one on the window's own surface,
    // where no label lies, hides it.
    if (childAt(event->position().toPoint()) == nullptr)
        hide();
    event->ignore();
}

bool About::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->Label3 && event->type() == QEvent::MouseButtonPress)
        QDesktopServices::openUrl(QUrl(websiteurl()));
    // The press is not consumed here, so the label still gets it. If it travels on to
    // mousePressEvent, childAt() finds Label3 there and the window stays.
    return QWidget::eventFilter(watched, event);
}

} // namespace qs
