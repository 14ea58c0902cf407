/*
 * Runs one step and turns what it throws into a translated line for the caller's log, returning
 * false instead of letting the exception go on.
 */
#include "StepGuard.h"

#include <QCoreApplication>

#include <exception>
#include <new>

namespace StepGuard {

bool run(const QString& step, const std::function<void()>& work,
         const std::function<void(const QString&)>& log)
{
    QString line;
    // std::bad_alloc derives from std::exception, so its handler has to come first.
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        line = QCoreApplication::translate("StepGuard", "%1 stopped: not enough memory.").arg(step);
    } catch (const std::exception& e) {
        line = QCoreApplication::translate("StepGuard", "%1 stopped: %2")
                   .arg(step, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        line = QCoreApplication::translate("StepGuard", "%1 stopped.").arg(step);
    }
    log(line);
    return false;
}

} // namespace StepGuard
