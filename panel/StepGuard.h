#pragma once

#include <QString>

#include <functional>

// The one place where a step of the panel that fails (memory that cannot be
// had, an exception a worker thread carried back) becomes a line of the
// message log; the program goes on with what the step left.
namespace StepGuard {

// work(); false, after log(the line), when it throws.
bool run(const QString& step, const std::function<void()>& work,
         const std::function<void(const QString&)>& log);

}  // namespace StepGuard
