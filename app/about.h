#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class About;
}

namespace qs {

class App;

inline constexpr const char* kCopyrightFirstYearKey = "copyrightfirstyear";
inline constexpr const char* kMakerKey = "maker";

// The About window: the icon, the product name, the version, the copyright line and the
// maker's web address, which opens in the browser when pressed. A small floating window
// of fixed size on a fixed dark grey. A press on its background, outside every label,
// hides it; the instance lives on until it is closed.
class About : public QWidget {
    Q_OBJECT
public:
    // The version and the main window's title come from app.
    explicit About(App& app, QWidget* parent = nullptr);
    ~About() override;

    Ui::About& form() { return *ui_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Event_Opening();
    App& app_;
    std::unique_ptr<Ui::About> ui_;
};

} // namespace qs
