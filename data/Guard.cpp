/*
 * Runs a callable and turns whatever it throws into a returned value, bad_alloc caught first
 * because it is itself a std::exception.
 */
#include "Guard.h"

#include <exception>
#include <new>

namespace Guard {

Outcome run(const std::function<void()>& work)
{
    Outcome o;
    try {
        work();
    } catch (const std::bad_alloc&) {
        o.thrown = Thrown::OutOfMemory;
    } catch (const std::exception& e) {
        o.thrown = Thrown::Exception;
        o.what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        o.thrown = Thrown::Unknown;
    }
    return o;
}

}  // namespace Guard
