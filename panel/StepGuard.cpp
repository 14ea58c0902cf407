/*
 * Runs one step of work and tells the caller whether it finished. Guard::run turns whatever the
 * work throws into an Outcome, which becomes one translated line with the step's name, handed to
 * log; a step that throws nothing logs nothing.
 */
#include "StepGuard.h"

#include "Guard.h"

#include <QCoreApplication>

namespace StepGuard {

bool run(const QString& step, const std::function<void()>& work,
         const std::function<void(const QString&)>& log)
{
    const Guard::Outcome o = Guard::run(work);
    QString line;
    switch (o.thrown) {
    case Guard::Thrown::Nothing:
        return true;
    case Guard::Thrown::OutOfMemory:
        line = QCoreApplication::translate("StepGuard", "%1 stopped: not enough memory.").arg(step);
        break;
    case Guard::Thrown::Exception:
        line = QCoreApplication::translate("StepGuard", "%1 stopped: %2").arg(step, o.what);
        break;
    case Guard::Thrown::Unknown:
        line = QCoreApplication::translate("StepGuard", "%1 stopped.").arg(step);
        break;
    }
    log(line);
    return false;
}

}  // namespace StepGuard
