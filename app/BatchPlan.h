#pragma once

struct RunPlan;

// ostra-batch --plan-energies: the energies to measure, planned from the
// session's references and its method; reads no image and writes nothing.
namespace BatchPlan {

// Exit status: 0 planned; 2 a session that cannot be read or a plan that
// cannot be made (the message on stderr).
// The session is the plan's one run's, the model its planning.
int run(const RunPlan& plan);

}  // namespace BatchPlan
