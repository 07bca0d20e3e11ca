#pragma once

#include <QLabel>

namespace qs {

// The caption of a check box that has none of its own, placed to its right: a press on it
// inverts its buddy check box, as a caption of the box itself would.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace qs
