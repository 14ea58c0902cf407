/*
 * Passes the read to Guard::run and words its outcome as a translated reason; why is assigned only
 * when something was thrown, and a normal return counts as success.
 */
#include "GuardedRead.h"

#include "Guard.h"

bool GuardedRead::run(const std::function<void()>& read, QString& why)
{
    const Guard::Outcome o = Guard::run(read);
    switch (o.thrown) {
    case Guard::Thrown::Nothing:
        return true;
    case Guard::Thrown::OutOfMemory:
        why = tr("there is not enough memory to read it");
        break;
    case Guard::Thrown::Exception:
        why = tr("reading it stopped: %1").arg(o.what);
        break;
    case Guard::Thrown::Unknown:
        why = tr("reading it stopped");
        break;
    }
    return false;
}
