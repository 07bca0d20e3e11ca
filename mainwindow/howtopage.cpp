#include "mainwindow/howtopage.h"

#include "ui_howtopage.h"

namespace qs {

HowToPage::HowToPage(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::HowToPage>()) {
    ui_->setupUi(this);
}

HowToPage::~HowToPage() = default;

} // namespace qs
