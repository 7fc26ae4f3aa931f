#pragma once
// A count of 1 to `most` kept in "placeharvest.ini" of the program folder, for the run
// choices that the settings file's records have no member for (so their stored form stays).

namespace phv {

// 1 when unset, not a number or out of range.
int programIniCount(const char* key, int most);
// Clamped to 1 .. most; false when the file cannot be written.
bool setProgramIniCount(const char* key, int count, int most);

} // namespace phv
