#pragma once

#include <QString>

namespace qs {

// What one writer call did to one file, so that a run can tell the user which files were not
// changed. Errors that the caller has to handle are raised as exceptions, not returned here.
struct WriteResult {
    enum class Outcome {
        Written, // the file was changed; detail names anything that was left out
        Skipped, // nothing was done, on purpose; detail says why
        Failed,  // the write was tried and did not succeed; detail says why
    };

    Outcome outcome = Outcome::Skipped;
    QString detail;

    bool written() const { return outcome == Outcome::Written; }

    static WriteResult wrote(const QString& note = {}) { return {Outcome::Written, note}; }
    static WriteResult skipped(const QString& why) { return {Outcome::Skipped, why}; }
    static WriteResult failed(const QString& why) { return {Outcome::Failed, why}; }
};

} // namespace qs
