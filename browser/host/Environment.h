#pragma once
// Process-wide settings of the embedded browser engine. They take effect only before the
// engine starts, which happens when the first browser is created.

namespace phv::browser {

// Call first in main(), before the QApplication exists. Idempotent; the browser host also
// calls it before it creates its first browser, for programs (tests) that did not.
//  - as root the engine cannot start its sandbox, so it is switched off there (and only there);
//  - no background networking, no component updates, no proxy: the engine opens no
//    connections of its own;
//  - GPU use is off unless gpuDisabled is false.
void prepareEnvironment(bool gpuDisabled = true);

// Turns GPU use off for an engine that has not started yet. Returns false when the engine
// already runs with the GPU on.
bool disableGpuBeforeStart();

// True once the first browser has been created in this process.
bool engineStarted();
void markEngineStarted();

} // namespace phv::browser
