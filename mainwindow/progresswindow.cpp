#include "mainwindow/progresswindow.h"

#include "batch/runengine.h"
#include "ui_progresswindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <algorithm>

namespace qs {

namespace {
constexpr int kWidth = 672;
constexpr int kHeight = 298;
constexpr int kResultHeight = 68;
// The result's colour, a dark red.
const QColor kResultColour(180, 54, 45);
} // namespace

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ProgressWindow>()) {
    ui_->setupUi(this);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    QFont resultFont = ui_->thestatus->font();
    resultFont.setBold(true);
    resultFont.setPointSize(22);
    ui_->thestatus->setFont(resultFont);
    QPalette palette = ui_->thestatus->palette();
    palette.setColor(QPalette::WindowText, kResultColour);
    ui_->thestatus->setPalette(palette);

    // A screen reader hears the texts of the lines as their names, as they change; what
    // each line is for is its description.
    ui_->statustext->setAccessibleDescription(QStringLiteral("Run status"));
    ui_->thestatus->setAccessibleDescription(QStringLiteral("Result"));
    ui_->resultdetails->setAccessibleName(QStringLiteral("Result details"));
    ui_->closebtn->setAccessibleName(ui_->closebtn->text());
    // The lines show file names and the result a backup folder's path, as they are: no
    // buddy, whose mnemonic would take an "&" of a name, and no rich text.
    for (QLabel* label : {ui_->statustext, ui_->thestatus})
        label->setTextFormat(Qt::PlainText);
    for (int k = 0; k < 4; ++k) {
        const QString worker = QStringLiteral("Worker %1").arg(k + 1);
        processinfo(k)->setAccessibleDescription(worker + QStringLiteral(" status"));
        processinfo(k)->setTextFormat(Qt::PlainText);
        theprogress(k)->setAccessibleName(worker + QStringLiteral(" progress"));
    }
    connect(ui_->closebtn, &QPushButton::clicked, this, &QWidget::hide);

    // The opening step.
    ui_->thestatus->clear();
    for (int k = 0; k < 4; ++k)
        processinfo(k)->setText(QStringLiteral("OK"));
    fitHeight();
}

ProgressWindow::~ProgressWindow() = default;

QLabel* ProgressWindow::statustext() const {
    return ui_->statustext;
}

QLabel* ProgressWindow::thestatus() const {
    return ui_->thestatus;
}

QPushButton* ProgressWindow::closebtn() const {
    return ui_->closebtn;
}

QLabel* ProgressWindow::processinfo(int k) const {
    QLabel* const lines[] = {ui_->processinfo, ui_->processinfo1, ui_->processinfo2,
                             ui_->processinfo3};
    return lines[k];
}

QProgressBar* ProgressWindow::theprogress(int k) const {
    QProgressBar* const bars[] = {ui_->theprogress, ui_->theprogress1, ui_->theprogress2,
                                  ui_->theprogress3};
    return bars[k];
}

QPlainTextEdit* ProgressWindow::resultdetails() const {
    return ui_->resultdetails;
}

void ProgressWindow::setResult(const QString& message, const QString& details) {
    ui_->thestatus->setText(message);
    ui_->resultdetails->setPlainText(details);
    ui_->resultdetails->setVisible(!details.isEmpty());
    // As tall as its wrapped text up to about eight lines; a longer list scrolls.
    const QFontMetrics metrics(ui_->resultdetails->font());
    const int textWidth = kWidth - 2 * 9 - 40; // margins, frame and a scroll bar
    int lines = 0;
    for (const QString& paragraph : details.split(u'\n'))
        lines += std::max(
            1, metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, paragraph)
                       .height() /
                   metrics.lineSpacing());
    ui_->resultdetails->setFixedHeight(std::clamp(lines, 1, 8) * metrics.lineSpacing() + 12);
    fitHeight();
}

void ProgressWindow::fitHeight() {
    // A wrapped label asks for no more than one line by itself; give the result the height
    // that its text takes at the window's width.
    const QMargins margins = layout()->contentsMargins();
    const int width = kWidth - margins.left() - margins.right();
    ui_->thestatus->setMinimumHeight(
        std::max(kResultHeight, ui_->thestatus->heightForWidth(width)));
    layout()->activate();
    const int height = std::max(kHeight, layout()->minimumSize().height());
    setFixedSize(kWidth, height);
}

void ProgressWindow::follow(const RunEngine& engine) {
    connect(&engine, &RunEngine::progressShown, this, [this] {
        show();
        raise();
        // Drawn at once, before the run's set-up goes on.
        repaint();
    });
    connect(&engine, &RunEngine::progressHidden, this, &QWidget::hide);
    connect(&engine, &RunEngine::runInProgressChanged, this, &ProgressWindow::setRunInProgress);
    connect(&engine, &RunEngine::headingChanged, ui_->statustext, &QLabel::setText);
    connect(&engine, &RunEngine::workerLineChanged, this,
            [this](int k, const QString& text) { processinfo(k)->setText(text); });
    connect(&engine, &RunEngine::workerShown, this, [this](int k, bool shown) {
        processinfo(k)->setVisible(shown);
        theprogress(k)->setVisible(shown);
    });
    connect(&engine, &RunEngine::workerMaximumChanged, this,
            [this](int k, int maximum) { theprogress(k)->setRange(0, maximum); });
    connect(&engine, &RunEngine::workerValueChanged, this,
            [this](int k, int value) { theprogress(k)->setValue(value); });
    connect(&engine, &RunEngine::resultChanged, this, &ProgressWindow::setResult);
    connect(&engine, &RunEngine::closeShown, ui_->closebtn, &QWidget::setVisible);
}

void ProgressWindow::reject() {
    if (!runInProgress_)
        hide();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // The instance stays: the run writes into it until its end.
    event->ignore();
    if (!runInProgress_)
        hide();
}

} // namespace qs
