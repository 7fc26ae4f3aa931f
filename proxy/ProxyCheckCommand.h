#pragma once
// placeharvest --check-proxies [FILE]: checks every proxy of the list (the program folder's
// proxies.txt when no file is named) against the map site and prints one line per proxy.
// Exit code 0 when at least one proxy works, 1 when none does, 2 when the list has none.

namespace phv::proxy {

bool isCheckProxiesCommandLine(int argc, char** argv);
// Creates its own application object, so call it before any exists.
int runCheckProxies(int argc, char** argv);

} // namespace phv::proxy
