#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

// A read that throws (memory that cannot be had for an image that is large
// but valid, a reader's own exception) becomes a reason for refusing the
// file, as a reader's refusals are: whoever asked keeps what it had.
class GuardedRead
{
    Q_DECLARE_TR_FUNCTIONS(GuardedRead)
public:
    // read(); false, with why, when it throws.
    static bool run(const std::function<void()>& read, QString& why);
};
