// The device library held open for one job: opened on construction, closed
// on destruction.
#pragma once

class StopSignals;

class ModuleSession {
public:
    ModuleSession();
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    // Waits at most three seconds for a module; false when none came.
    bool WaitForModule();
    // Waits for a module as long as it takes; false when a stop signal came
    // first.
    bool WaitForModule(StopSignals& stop);
};
