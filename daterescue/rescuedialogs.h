#pragma once

#include "daterescue/onedatefix.h"
#include "medialist/listhost.h"
#include "medialist/openfilters.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace qs {

// The modal dialogs of the Date Rescue window. The application uses the real ones; tests put
// a stand-in in their place, so the window runs on the offscreen platform without a dialog.
class RescueDialogs {
public:
    virtual ~RescueDialogs() = default;

    // The multi-file open dialog: the chosen files in the dialog's order, none when cancelled.
    virtual QStringList chooseFiles(QWidget* parent, const QString& prompt,
                                    const QString& startFolder,
                                    const QList<OpenFilter>& filters) = 0;
    // The folder dialog: the chosen folder, or an empty text when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& prompt,
                                 const QString& startFolder) = 0;
    // A question with two buttons; true when the user pressed the action button.
    virtual bool ask(QWidget* parent, const Question& question) = 0;
    // A message with an OK button.
    virtual void tell(QWidget* parent, const RescueMessage& message) = 0;
};

// QFileDialog and QMessageBox.
class WidgetDialogs : public RescueDialogs {
public:
    QStringList chooseFiles(QWidget* parent, const QString& prompt, const QString& startFolder,
                            const QList<OpenFilter>& filters) override;
    QString chooseFolder(QWidget* parent, const QString& prompt,
                         const QString& startFolder) override;
    bool ask(QWidget* parent, const Question& question) override;
    void tell(QWidget* parent, const RescueMessage& message) override;
};

} // namespace qs
