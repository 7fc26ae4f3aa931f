#pragma once
// Tests that need a real part of the machine (a PostgreSQL server, dpkg and root rights,
// LibreOffice, an unprivileged account) skip with the reason on a developer's machine that
// lacks it. Under CI (CI=true) the same absence fails the test: a CI run never passes by
// leaving a check out.
//
//   if (soffice.isEmpty())
//       PHV_MISSING_PART("LibreOffice (/usr/bin/soffice) is not installed");

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace phv_test {

// CI=true (also 1 or yes, in any case), as CI services set it.
inline bool underCi()
{
    const QByteArray value = qgetenv("CI").trimmed().toLower();
    return value == "true" || value == "1" || value == "yes";
}

} // namespace phv_test

// Ends the current test (or the void function it is written in): skipped locally, failed
// under CI. `reason` may be a stream expression ("a " << b).
#define PHV_MISSING_PART(reason)                                                                             \
    do {                                                                                                     \
        if (::phv_test::underCi())                                                                           \
            GTEST_FAIL() << "a part this test needs is missing, and CI=true does not allow a skip: " << reason; \
        else                                                                                                 \
            GTEST_SKIP() << reason;                                                                          \
    } while (0)
