/*
 * Checks shell requests and passes them on: icon records to the current notification area, web
 * addresses to the browser. An installed Answerer takes the browser's place, and its answer then
 * decides the result.
 */
#include "ShellApi.h"

#include "Answerer.h"
#include "NotificationArea.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstring>

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATAA* data)
{
    // Checked before Current(), which may create the area on first use.
    if (!data || data->cbSize != kNotifyIconDataSize)
        return FALSE;
    platform::NotificationArea& area = platform::NotificationArea::Current();
    switch (message) {
    case NIM_ADD:
        return area.Add(*data);
    case NIM_MODIFY:
        return area.Modify(*data);
    case NIM_DELETE:
        return area.Delete(*data);
    default:
        return FALSE;
    }
}

namespace {

// Success codes are any value above 32; this one says "opened".
constexpr LONG_PTR kOpened = 33;

QUrl webAddress(const char* file)
{
    const QUrl url(QString::fromLatin1(file), QUrl::StrictMode);
    const bool web = url.isValid() && !url.host().isEmpty() &&
                     (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    return web ? url : QUrl();
}

} // namespace

LONG_PTR ShellExecute(HWND, const char* verb, const char* file, const char*, const char*, int)
{
    if (!verb || std::strcmp(verb, "open") != 0 || !file)
        return SE_ERR_NOASSOC;
    // An answerer hears of every target, refused ones too.
    platform::Answerer* answerer = platform::Answerer::Installed();
    const bool answeredOpened = answerer && answerer->ShellOpen(file);
    const QUrl url = webAddress(file);
    if (url.isEmpty())
        return SE_ERR_FNF;
    // The answer obtained above is reused, so the answerer is asked once per call.
    const bool opened = answerer ? answeredOpened : QDesktopServices::openUrl(url);
    return opened ? kOpened : SE_ERR_NOASSOC;
}
