#include "app/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace phv::ui {

namespace {
UrlOpener& current()
{
    static UrlOpener opener;
    return opener;
}
} // namespace

void setUrlOpener(UrlOpener opener)
{
    current() = std::move(opener);
}

bool openUrl(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (current())
        return current()(trimmed);
    return QDesktopServices::openUrl(QUrl::fromUserInput(trimmed));
}

} // namespace phv::ui
