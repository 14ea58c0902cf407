#pragma once

#include <QString>

#include <functional>

// The one catch ladder of the guards (a read that throws, a panel step that
// throws): what was thrown, for each guard to say in its own words.
namespace Guard {

enum class Thrown {
    Nothing,
    OutOfMemory,  // std::bad_alloc
    Exception,    // another std::exception; what() in `what`
    Unknown,      // anything else
};

struct Outcome
{
    Thrown thrown = Thrown::Nothing;
    QString what;
    bool ok() const { return thrown == Thrown::Nothing; }
};

// work(), and whether and what it threw.
Outcome run(const std::function<void()>& work);

}  // namespace Guard
