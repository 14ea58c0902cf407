#include "GuardedRead.h"

#include <exception>
#include <new>

bool GuardedRead::run(const std::function<void()>& read, QString& why)
{
    try {
        read();
        return true;
    } catch (const std::bad_alloc&) {
        why = tr("there is not enough memory to read it");
    } catch (const std::exception& e) {
        why = tr("reading it stopped: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        why = tr("reading it stopped");
    }
    return false;
}
