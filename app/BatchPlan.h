#pragma once

struct BatchOptions;

// ostra-batch --plan-energies: the energies to measure, planned from the
// session's references and its method; reads no image and writes nothing.
namespace BatchPlan {

// Exit status: 0 planned; 2 a session that cannot be read or a plan that
// cannot be made (the message on stderr).
int run(const BatchOptions& options);

}  // namespace BatchPlan
