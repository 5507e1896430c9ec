// SPDX-License-Identifier: GPL-3.0-or-later
// Ten thousand renders of all three models with random valid inputs, each
// followed by a pointer move and a timer tick: every render completes and the
// resident memory stays flat.
#include "support.h"

#include "app/probepanel.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The second question sits
// in a nested #if because a preprocessor without __has_feature could not parse the call even in a
// branch it rejects.
#define VELINORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELINORA_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// Resident set size in KiB, as the kernel counts it.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:\t  51200 kB" loses its six-character label, then the blanks around
    // it, and the part before the next space, 51200, is the result. If nothing matches, the answer
    // is -1, which the test turns into a failure.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// One seeded engine feeds every draw, so the order of calls decides the values: an extra draw
// anywhere shifts all the later ones.
class Inputs {
public:
    explicit Inputs(uint64_t seed) : engine_(seed) {}

    QString between(double low, double high, int decimals)
    {
        // A draw of 0.25 between -80 and 80 gives -40, written "-40.00". Rounding to the decimals
        // can reach the upper bound itself, so both bounds must be valid input.
        const double v = low + (high - low) * std::uniform_real_distribution<double>(0, 1)(engine_);
        QString s = QString::number(v, 'f', decimals);
        // QString::number writes a point whatever the locale, while the fields are given the
        // separator the program uses.
        return s.replace(u'.', rt::decimalSeparator());
    }
    // n must be at least 1; below(297) gives 0 to 296, the pixel indices along one side of the
    // map.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

    // Plain values within every field's range.
    void typeInto(const Controls &f)
    {
        f.sourceAngleA->setText(between(-80, 80, 2));
        f.sourceAngleB->setText(between(0, 80, 2));
        for (int k = 0; k < 7; ++k) {
            f.bandLevel[k]->setText(between(0, 1, 3));
            f.bandTolerance[k]->setText(between(0, 0.02, 4));
        }
        f.specularShare->setText(between(0, 2, 2));
        f.peakSharpness->setText(between(0, 100, 1));
        f.scale->setText(between(0.2, 3, 3));
    }

private:
    std::mt19937_64 engine_;
};

constexpr int WarmUpRenders = 300;
constexpr int SoakRenders = 10000;
// Spread over the 10000 renders this is about 210 bytes each, while six lost 297 by 297 images at
// four bytes a pixel would already exceed it.
constexpr long AllowedGrowthKiB = 2048;

TEST(Soak, TenThousandRendersKeepResidentMemoryFlat)
{
    LoadedForm form;
    Form1 &f = *form;
    Inputs inputs(20240611);
    // Both arrays keep the same order, since one index picks the button to click and the model
    // expected from it.
    const std::array<CommandButton *, 3> buttons{form.matteButton, form.glossyButton, form.rockyButton};
    const std::array<reflectance::Model, 3> models{reflectance::ModelMatte, reflectance::ModelGlossy,
                                                   reflectance::ModelRocky};
    int failures = 0;
    const auto render = [&](int i) {
        inputs.typeInto(form);
        const int which = inputs.below(3);
        QTest::mouseClick(buttons[size_t(which)], Qt::LeftButton);
        // The counter stands last in the condition, so it rises only for a failed render; the
        // first three are described and the rest only counted.
        if ((!form.recorder.messages().empty() || f.state().shownModel != models[size_t(which)]) && ++failures <= 3)
            ADD_FAILURE() << "render " << i << " did not complete"
                          << (form.recorder.messages().empty() ? std::string()
                                                               : ": " + str(form.recorder.messages().back().text));
        // Without this, one message would fail every later render too.
        form.recorder.clear();
        const QPointF at(inputs.below(297), inputs.below(297));
        QMouseEvent move(QEvent::MouseMove, at, form.map->client()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent returns after the event is handled, so the event can live on the stack and the
        // blink follows the finished move.
        QApplication::sendEvent(form.map->client(), &move);
        f.probePanel()->blink();
    };

    for (int i = 0; i < WarmUpRenders; ++i)
        render(i);
    // The baseline is taken after the warm-up, so what is allocated once on first use does not
    // count as growth.
    const long before = residentKiB();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < SoakRenders; ++i)
        render(WarmUpRenders + i);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = residentKiB();

    ASSERT_GT(before, 0) << "no VmRSS in /proc/self/status";
    std::printf("[ soak     ] %d renders in %.1f s; VmRSS %ld KiB before, %ld KiB after, growth %ld KiB\n",
                SoakRenders, seconds, before, after, after - before);
    RecordProperty("rss_before_kib", int(before));
    RecordProperty("rss_after_kib", int(after));
    // This stands before the skip below, which returns from the test, so sanitizer builds check
    // the renders as well.
    EXPECT_EQ(failures, 0);
#ifdef VELINORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "resident memory is not the program's under the address sanitizer, which holds freed blocks "
                    "back; the leak checker at exit covers this build";
#else
    EXPECT_LT(after - before, AllowedGrowthKiB) << "resident memory grew over the renders";
#endif
}

} // namespace
