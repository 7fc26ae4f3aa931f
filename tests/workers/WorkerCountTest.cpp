// How many workers "--workers auto" starts: the smallest of what the memory holds, what the
// proxies carry and the searches need, at least one, and the line that names the limit.
#include "workers/WorkerCount.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace phv::workers;

namespace {
constexpr qint64 kGb = 1024 * 1024; // in kB
}

TEST(WorkerCount, TheSmallestLimitDecidesAndIsNamed)
{
    // Zero proxies or zero searches means no limit from that side: the first row has both at zero
    // and gets the 32 that the memory holds.
    const struct
    {
        qint64 totalKb, availableKb;
        qsizetype proxies;
        int perProxy;
        qsizetype searches;
        int workers;
        // Part of the reason text, looked for anywhere in it.
        const char* named;
    } cases[] = {
        // 16 GB: 1.6 GB kept free, 6.4 GB left at 200 MB a browser.
        {16 * kGb, 8 * kGb, 0, 1, 0, 32, "limited by the memory"},
        {16 * kGb, 8 * kGb, 4, 1, 0, 4, "limited by the proxies"},
        {16 * kGb, 8 * kGb, 4, 3, 0, 12, "proxies: 4 x 3 browsers a proxy), limited by the proxies"},
        {16 * kGb, 8 * kGb, 40, 1, 6, 6, "searches: 6 in the run), limited by the searches"},
        // A small machine: the margin is 1 GB at least.
        {4 * kGb, 1 * kGb + 450 * 1024, 0, 1, 0, 2, "1474 MB available, 1024 MB kept free"},
        {4 * kGb, kGb / 2, 8, 1, 10, 1, "limited by the memory, which holds none: one all the same"},
    };
    for (const auto& c : cases) {
        WorkerLimits limits;
        limits.memory = MachineMemory{c.totalKb, c.availableKb};
        limits.proxies = c.proxies;
        limits.browsersPerProxy = c.perProxy;
        limits.searches = c.searches;
        const WorkerChoice choice = chooseWorkerCount(limits);
        EXPECT_EQ(choice.workers, c.workers) << choice.reason.toStdString();
        // The prefix stops at "worker", so it fits both the singular and the plural.
        EXPECT_TRUE(choice.reason.startsWith(QStringLiteral("--workers auto: %1 worker").arg(c.workers)))
            << choice.reason.toStdString();
        EXPECT_TRUE(choice.reason.contains(QLatin1String(c.named))) << choice.reason.toStdString();
    }
}

TEST(WorkerCount, AMeminfoWithoutItsFiguresGivesOneWorkerAndTheReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString error;
    // Nothing creates "none" in the new folder, so opening it must fail.
    EXPECT_FALSE(readMachineMemory(folder.filePath(QStringLiteral("none")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();

    const QString partial = folder.filePath(QStringLiteral("meminfo"));
    QFile file(partial);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // MemFree is present but must not stand in for the missing MemAvailable.
    file.write("MemTotal:        4194304 kB\nMemFree:          524288 kB\n");
    file.close();
    WorkerLimits limits;
    // The error goes into the limits, from where chooseWorkerCount takes it into its reason.
    limits.memory = readMachineMemory(partial, &limits.memoryError);
    EXPECT_FALSE(limits.memory);
    const WorkerChoice choice = chooseWorkerCount(limits);
    EXPECT_EQ(choice.workers, 1);
    EXPECT_TRUE(choice.reason.contains(QStringLiteral("no MemTotal or MemAvailable"))) << choice.reason.toStdString();

    // Appending completes the same file, so only the added line can explain why the next read
    // succeeds.
    file.open(QIODevice::Append);
    file.write("MemAvailable:    1572864 kB\n");
    // Closing writes out the buffered line before the file is read again by its path.
    file.close();
    const auto memory = readMachineMemory(partial, &error);
    ASSERT_TRUE(memory);
    // 4194304 kB is 4 x 1024 x 1024, so the figures are kept in kB as read.
    EXPECT_EQ(memory->totalKb, 4 * kGb);
    EXPECT_EQ(memory->availableKb, 1572864);
}
