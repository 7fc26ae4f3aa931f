#include "app/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace phv::ui {

bool openUrl(const UrlOpener& opener, const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (opener)
        return opener(trimmed);
    return QDesktopServices::openUrl(QUrl::fromUserInput(trimmed));
}

} // namespace phv::ui
