// The device library held open for one job: opened on construction, closed
// on destruction.
#pragma once

class ModuleSession {
public:
    ModuleSession();
    ~ModuleSession();
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    // Waits at most three seconds for a module; false when none came.
    bool WaitForModule();
};
