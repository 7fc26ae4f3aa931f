#pragma once
// The duplicate keys live with the project's other files now; this path stays for the code
// that still includes it.
#include "project/files/DuplicateKeys.h"
