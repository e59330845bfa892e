/*
 * Carries a program from main() to its exit code around one registered CWinApp object. The
 * constructor puts the object's address in g_app and AfxWinMain fetches it from there, so the
 * object has to exist before AfxWinMain runs. Start-up then goes from InitInstance to Run, and the
 * exit code comes from ExitInstance whether or not the event loop was entered. The profile calls
 * open their settings store anew each time and share only the key and program name.
 */
#include "WinApp.h"

#include "DisplayChoice.h"

#include <QApplication>
#include <QFileInfo>
#include <QSettings>

#include <clocale>
#include <filesystem>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const char* appName)
{
    if (appName)
        m_strAppName = appName;
    g_app = this;
}

CWinApp::~CWinApp()
{
    // An object constructed later may have taken the slot; only the one still registered clears
    // it.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run()
{
    QApplication::exec();
    return ExitInstance();
}

void CWinApp::SetRegistryKey(const char* company) { m_strRegistryKey = company; }

namespace {

QString appName(const CWinApp& app)
{
    if (!app.m_strAppName.empty())
        return QString::fromStdString(app.m_strAppName);
    // Only the last suffix is dropped: tool.v2.exe gives tool.v2.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString key(const char* section, const char* entry)
{
    return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromLatin1(entry);
}

} // namespace

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) const
{
    if (m_strRegistryKey.empty())
        return static_cast<UINT>(defaultValue);
    const QSettings settings(QString::fromStdString(m_strRegistryKey), appName(*this));
    bool ok = false;
    // A missing or non-numeric value leaves ok false, so both give the default.
    const int value = settings.value(key(section, entry)).toInt(&ok);
    return static_cast<UINT>(ok ? value : defaultValue);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    if (m_strRegistryKey.empty())
        return FALSE;
    QSettings settings(QString::fromStdString(m_strRegistryKey), appName(*this));
    settings.setValue(key(section, entry), value);
    // Writes the value out now, so that status() below can report on this write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

CWinApp* AfxGetApp() { return g_app; }

BOOL AfxEnableControlContainer() { return TRUE; }

int AfxWinMain(int argc, char** argv)
{
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string("kivo");
    // QApplication ends the process itself when it can't open a display, so this check has to come
    // before its construction.
    if (!platform::DisplayFound(program.c_str()))
        return 1;
    QApplication application(argc, argv);
    // The toolkit takes the user's locale for everything; numbers the
    // programs print (readings, log rows) keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window doesn't end the event loop; the program has to quit it explicitly.
    QApplication::setQuitOnLastWindowClosed(false);
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
