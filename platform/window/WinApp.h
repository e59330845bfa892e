// CWinApp: the program object, its start-up and its per-user profile
// settings. A program defines one global object of a class derived from it
// and calls AfxWinMain from main().
#pragma once

#include "CmdTarget.h"

#include <string>

class CWnd;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Without a name, the executable's file name is the program's name.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();

    // Profile values are kept per user under the company key, in the
    // program's own settings file (QSettings: organisation = key,
    // application = program name).
    void SetRegistryKey(const char* company);
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue) const;
    BOOL WriteProfileInt(const char* section, const char* entry, int value);

    CWnd* m_pMainWnd = nullptr;
    std::string m_strAppName;
    std::string m_strRegistryKey;
};

CWinApp* AfxGetApp();
// Builds the toolkit application, runs the program object's InitInstance and,
// when that returns true, its message loop.
int AfxWinMain(int argc, char** argv);
// Nothing to prepare on this platform; kept so start-up reads the same everywhere.
BOOL AfxEnableControlContainer();
