#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class HowToPage;
}

namespace qs {

// The page "Basic How To": a fixed text on how to use the main window.
class HowToPage : public QWidget {
    Q_OBJECT

public:
    explicit HowToPage(QWidget* parent = nullptr);
    ~HowToPage() override;

private:
    std::unique_ptr<Ui::HowToPage> ui_;
};

} // namespace qs
