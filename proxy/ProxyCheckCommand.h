#pragma once
// placeharvest --check-proxies [FILE]: checks every proxy of the list (the program folder's
// proxies.txt when no file is named) against the map site and prints one line per proxy.
// Exit code 0 when at least one proxy works, 1 when none does, 2 when the list has none.

#include <QString>

namespace phv::proxy {

// `listFile` as --check-proxies named it (empty: none). Creates its own application object
// from argc and argv, so call it before any exists.
int runCheckProxies(const QString& listFile, int argc, char** argv);

} // namespace phv::proxy
