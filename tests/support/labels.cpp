/*
 * Renders the label and a plain-text twin with the same font, palette and layout settings into
 * transparent images and compares them, so markup or a swallowed "&" is caught even when text()
 * matches.
 */
#include "tests/support/labels.h"

#include <QImage>
#include <QLabel>

namespace qs::test {

namespace {
// What the label draws, without any background.
QImage drawn(const QLabel& label) {
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // render() is not const, hence the cast. Passing DrawChildren alone leaves out
    // DrawWindowBackground.
    const_cast<QLabel&>(label).render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

::testing::AssertionResult showsAsItIs(const QLabel* label, const QString& text) {
    if (label->text() != text)
        return ::testing::AssertionFailure() << "it holds " << label->text().toStdString();
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.setWordWrap(label->wordWrap());
    plain.setAlignment(label->alignment());
    plain.setIndent(label->indent());
    plain.setMargin(label->margin());
    plain.setContentsMargins(label->contentsMargins());
    plain.setText(text);
    // Wrapping and alignment depend on the size, and images of unequal size never compare equal.
    plain.resize(label->size());
    if (drawn(*label) != drawn(plain))
        return ::testing::AssertionFailure() << "it is drawn otherwise: " << text.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace qs::test
