#pragma once
// Process-wide settings of the embedded browser engine. They take effect only before the
// engine starts, which happens when the first browser is created.

#include <QString>

namespace phv::browser {

// Call first in main(), before the QApplication exists. Idempotent; the browser host also
// calls it before it creates its first browser, for programs (tests) that did not.
//  - as root the engine cannot start its sandbox, so it is switched off there (and only there);
//  - no background networking, no component updates, no proxy: the engine opens no
//    connections of its own;
//  - GPU use is off unless gpuDisabled is false;
//  - the engine's low-end device mode, and no zygote processes where the sandbox is off: less
//    memory per browser.
void prepareEnvironment(bool gpuDisabled = true);

// Turns GPU use off for an engine that has not started yet. Returns false when the engine
// already runs with the GPU on.
bool disableGpuBeforeStart();

// The proxy every browser of this process goes through: server "http://host:port" or
// "socks5://host:port"; user and password answer an HTTP proxy's request for them (never put on
// a command line or in the environment). Loopback addresses go through it too, so nothing
// passes around it. Only before the engine starts: false afterwards.
bool useProxyForProcess(const QString& server, const QString& user, const QString& password);
// The proxy's user and password when the engine asks for them: false (leave the request
// unanswered) when no proxy is set or the proxy already refused them.
bool proxyCredentials(QString* user, QString* password);

// Called when the first browser of this process is created: the settings above are fixed from then on.
void markEngineStarted();

} // namespace phv::browser
