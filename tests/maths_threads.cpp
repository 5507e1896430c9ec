// SPDX-License-Identifier: GPL-3.0-or-later
// How the renderer spreads its work: every task once, a task's failure
// reaching the caller, threads that fit the picture, and helpers that burn no
// processor time between drawings.
#include "reflectance/mappixels.h"
#include "runtime/runtime.h"

#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

using namespace reflectance;

namespace {

struct SpreadCase {
    int count, threads;
};

class Spread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(Spread, RunsEveryTaskOnce)
{
    const SpreadCase c = GetParam();
    std::vector<std::atomic<int>> runs(std::size_t(c.count));
    for (int round = 0; round < 50; ++round) {
        RunSpread(c.count, c.threads, [&](int i) { runs[std::size_t(i)].fetch_add(1); });
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(runs[std::size_t(i)].load(), round + 1) << "task " << i << ", round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Spread,
                         ::testing::Values(SpreadCase{0, 4}, SpreadCase{1, 4}, SpreadCase{3, 8}, SpreadCase{45, 15},
                                           SpreadCase{298, 10}, SpreadCase{7, 1}, SpreadCase{7, 0}));

// A task may spread work of its own, as a recovery's rows build a table:
// every inner task runs once and no caller waits for ever, from several
// callers at once.
TEST(Spread, SpreadsWithinSpreadsRunEveryTaskOnce)
{
    constexpr int Outer = 12, Inner = 40;
    std::vector<std::atomic<int>> runs(std::size_t(Outer * Inner) * 3);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < 3; ++caller) {
        callers.emplace_back([&, caller] {
            RunSpread(Outer, 6, [&](int i) {
                RunSpread(Inner, 4, [&](int j) { runs[std::size_t((caller * Outer + i) * Inner + j)].fetch_add(1); });
            });
        });
    }
    for (std::thread &t : callers)
        t.join();
    for (std::size_t k = 0; k < runs.size(); ++k)
        ASSERT_EQ(runs[k].load(), 1) << "task " << k;
}

TEST(Spread, TheFailureOfATaskReachesTheCallerAfterTheRestHaveRun)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        std::atomic<int> ran{0};
        try {
            RunSpread(30, threads, [&](int i) {
                ++ran;
                if (i == 11)
                    throw rt::RuntimeError(rt::ErrorNumber::Overflow);
            });
            ADD_FAILURE() << "no failure raised";
        } catch (const rt::RuntimeError &e) {
            EXPECT_EQ(e.number(), rt::ErrorNumber::Overflow);
        }
        EXPECT_EQ(ran.load(), 30);
    }
}

TEST(ThreadsFor, AskedCountsStandAndAFewPixelsTakeOneThread)
{
    EXPECT_EQ(ThreadsFor(3, 298 * 298), 3);
    EXPECT_EQ(ThreadsFor(7, 10), 7);
    EXPECT_EQ(ThreadsFor(0, 0), 1);
    EXPECT_EQ(ThreadsFor(0, 41 * 41), 1);
    const int map = ThreadsFor(0, 298 * 298);
    EXPECT_GE(map, 1);
    EXPECT_LE(map, std::max(QThread::idealThreadCount(), 1));
    EXPECT_GE(ThreadsFor(0, 4000 * 4000), map);
}

// Run by the test maths_threads_cap with OMP_NUM_THREADS=2,1.
TEST(ThreadsFor, OmpNumThreadsCapsTheCountChosen)
{
    if (!qEnvironmentVariableIsSet("OMP_NUM_THREADS"))
        GTEST_SKIP() << "OMP_NUM_THREADS is not set";
    ASSERT_EQ(ThreadsAskedByEnvironment(), 2);
    EXPECT_EQ(ThreadsFor(0, 4000 * 4000), std::min(2, std::max(QThread::idealThreadCount(), 1)));
    EXPECT_EQ(ThreadsFor(5, 4000 * 4000), 5);
}

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// After a map the process sleeps: however many threads drew it, they may not
// go on taking processor time while nothing is drawn.
TEST(ThreadsFor, HelpersTakeNoProcessorTimeBetweenDrawings)
{
    MapInputs in;
    in.model = ModelGlossy;
    in.width = 297;
    in.height = 297;
    in.mapScale = 50.014137f;
    in.sourceP = 0.57735026;
    in.sourceQ = -0.36397022;
    in.threads = std::max(QThread::idealThreadCount(), 2);
    QImage image(297, 297, QImage::Format_RGB32);
    MapRenderer renderer;
    double idle = 0;
    for (int drawing = 0; drawing < 5; ++drawing) {
        renderer.render(in, PixelTarget::of(image));
        const double before = processSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        idle += processSeconds() - before;
    }
    // Five pauses of 0.1 s; a thread that waits by spinning takes milliseconds
    // in each.
    EXPECT_LT(idle, 0.05) << "processor seconds over the pauses";
}

} // namespace
