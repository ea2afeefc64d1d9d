// The one check run that a process makes in the background, so that start-up need not wait for it.
//
// Its whole state is two flags on the module, where the host can read them. The thread is a daemon:
// a host that exits meanwhile does not wait for it (see park_if_abandoned).
#pragma once

namespace orvalle::package_doctor {

inline constexpr const char* kDoneFlag = "_background_check_done";
inline constexpr const char* kRunningFlag = "_background_check_running";

// Does nothing while the check runs, or once it has run.
void start_background_check();

// Whether the check has ended, well or badly; false at once when it was never started.
bool wait_background_check(double timeout);

}  // namespace orvalle::package_doctor
