// Keeps a JavaScript environment alive while print jobs it started are
// pending, as Node does for a pending file write.
#pragma once

#include <napi.h>

#include "ports.h"

namespace print_jobs {

// Counts a job the environment is about to hand to writeToPort and returns
// what the writer calls when the job has ended. Call forgotten() when
// writeToPort did not take the job. JavaScript thread only.
JobEnded started(Napi::Env env);
void forgotten(Napi::Env env);

}  // namespace print_jobs
