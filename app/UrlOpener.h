#pragma once
// Opening an address in the system's web browser (news line, About window), or through the
// opener the program's context names (tests, so that no browser is started).

#include <QString>
#include <functional>

namespace phv::ui {

using UrlOpener = std::function<bool(const QString& address)>;

// Does nothing and returns false for an empty address; an empty opener: the system browser.
bool openUrl(const UrlOpener& opener, const QString& address);

} // namespace phv::ui
