#pragma once

struct BatchOptions;

// One batch run: a panel that is never shown, loaded from a session,
// recalculated and written as the program would on "Write". Needs the
// application object; returns the exit status.
namespace BatchRun {

int run(const BatchOptions& options);

}  // namespace BatchRun
