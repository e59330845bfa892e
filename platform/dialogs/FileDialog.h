// CFileDialog: the system's dialog that picks a file to open or to save to.
// A test answers it through an Answerer.
#pragma once

#include "Object.h"
#include "WinConstants.h"

#include <string>

class CWnd;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x0002;
// The toolkit's dialogs have no read-only check box to hide.
constexpr DWORD OFN_HIDEREADONLY = 0x0004;

class CFileDialog : public CObject {
public:
    // The filter lists pairs "label|patterns" (patterns separated by ';')
    // and ends with "||". Without a default extension a name is used as typed.
    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK with a chosen path, IDCANCEL when the user cancelled.
    LONG_PTR DoModal();
    std::string GetPathName() const { return m_path; }

private:
    bool m_open;
    std::string m_defaultExtension;
    std::string m_fileName;
    DWORD m_flags;
    std::string m_filter;
    CWnd* m_parent;
    std::string m_path;
};
