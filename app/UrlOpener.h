#pragma once
// Opening an address in the system's web browser (news line, About window). Tests replace
// the opener so no browser is started.

#include <QString>
#include <functional>

namespace phv::ui {

using UrlOpener = std::function<bool(const QString& address)>;

void setUrlOpener(UrlOpener opener); // an empty opener restores the system browser

// Does nothing and returns false for an empty address.
bool openUrl(const QString& address);

} // namespace phv::ui
