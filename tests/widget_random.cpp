// SPDX-License-Identifier: GPL-3.0-or-later
// Random sessions with the whole window: typing into any field, clicks on every
// button and option, pointer moves anywhere and timer ticks, with what the
// window must always show checked after every step.
//
// Repeatable: VELINORA_SEED=<number> replays a session (the seed is printed
// with every failure), VELINORA_ACTIONS=<number> sets its length.
#include "oracle.h"
#include "support.h"

#include "app/probepanel.h"
#include "app/sourcedrag.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Drives a whole form through a reproducible stream of random actions, once per decimal separator,
// and compares the result with expectations worked out apart from the form. A step draws an action
// as a closure with a description, logs it, records the form's state, runs the closure under a
// watchdog and then checks. A render click must end in one of the outcomes predicted from the
// field texts and stored values just before it; steps that move the source have looser checks of
// their own, and the remaining actions must leave messages, shown model and field colours alone.
// Random choices come from one generator, so changing the number or order of draws changes what a
// seed replays.
constexpr uint64_t DefaultSeed = 7051;
constexpr uint64_t DefaultActions = 2000; // per separator

// An unset, empty or non-decimal variable fails the conversion and yields the fallback. A plain 0
// converts, so an action count of 0 runs no step at all.
uint64_t fromEnvironment(const char *name, uint64_t fallback)
{
    bool ok = false;
    const qulonglong value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

// The helpers work on raw engine output. The C++ standard fixes the sequence of mt19937_64 but
// leaves the results of the std distributions to the library, so using those here would tie a
// seed's session to one library.
class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}
    uint64_t next() { return engine_(); }
    // Yields 0 to n - 1 and needs n > 0: zero would divide by zero, and a negative n turns into a
    // huge unsigned divisor.
    int below(int n) { return int(next() % uint64_t(n)); }
    // The top 53 bits scaled by 2^-53 give a double in [0, 1), so p = 0 never succeeds and p = 1
    // always does.
    bool chance(double p) { return double(next() >> 11) * 0x1.0p-53 < p; }
    double uniform(double low, double high) { return low + (high - low) * (double(next() >> 11) * 0x1.0p-53); }
    // Needs a non-empty list and returns a reference into it, so the list must outlive the use.
    template <typename T>
    const T &pick(const std::vector<T> &items) { return items[size_t(below(int(items.size())))]; }

private:
    std::mt19937_64 engine_;
};

// ------------------------------------------------------------------ texts

enum class Kind { Angle, Level, Tolerance, Share, Sharpness, Scale };

// Drawn without regard to the session's own separator, so fields receive both signs whichever one
// is in force.
QString separator(Random &r) { return r.chance(0.5) ? QStringLiteral(".") : QStringLiteral(","); }

// Leading zeros are possible, and a count of 0 gives an empty text without using a draw.
QString digits(Random &r, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + r.below(10));
    return s;
}

// A plain value that a user would type into a field of this kind.
QString plainValue(Random &r, Kind kind)
{
    double low = 0, high = 1;
    switch (kind) {
    case Kind::Angle: low = -89; high = 89; break;
    case Kind::Level: low = 0; high = 1; break;
    case Kind::Tolerance: low = 0; high = 0.05; break;
    case Kind::Share: low = 0; high = 2; break;
    case Kind::Sharpness: low = 0; high = 200; break;
    case Kind::Scale: low = 0.05; high = 5; break;
    }
    // QString::number writes a point in every locale, so the replacement always finds it. With two
    // decimals, 0.0372 becomes 0.04 or 0,04.
    QString s = QString::number(r.uniform(low, high), 'f', 1 + r.below(4));
    return s.replace(u'.', separator(r).front());
}

// Numbers of every size and form: signs, blanks, both separators, exponents,
// long digit strings, values at and beyond the float range and below it.
QString numberText(Random &r)
{
    // The entries straddle edges. 3.4028235e38 still fits a float while 3,4028236e38 rounds to
    // infinity; 1.4e-45 is about the smallest float above zero and 1e-46 falls below it; 1e309
    // exceeds even a double; 90 and 270 degrees are poles of the tangent.
    static const std::vector<QString> limits{
        QStringLiteral("3.4028235e38"), QStringLiteral("3,4028236e38"), QStringLiteral("3.5e38"),
        QStringLiteral("-3.5E38"),      QStringLiteral("1e38"),         QStringLiteral("1e39"),
        QStringLiteral("1.4e-45"),      QStringLiteral("1e-46"),        QStringLiteral("1e308"),
        QStringLiteral("1e309"),        QStringLiteral("1e-300"),       QStringLiteral("-1e-320"),
        QStringLiteral("1e30"),         QStringLiteral("-1e30"),        QStringLiteral("90"),
        QStringLiteral("-90"),          QStringLiteral("89.9999"),      QStringLiteral("270"),
        QStringLiteral("0"),            QStringLiteral("-0"),           QStringLiteral("0,0"),
        QStringLiteral("1e-38"),        QStringLiteral("1e-39"),        QStringLiteral("6e-45"),
    };
    QString s;
    if (r.chance(0.08))
        s += r.chance(0.5) ? QStringLiteral(" ") : QStringLiteral("\t");
    if (r.chance(0.15))
        s += QStringLiteral("-");
    else if (r.chance(0.05))
        s += QStringLiteral("+");
    // Rolls 0 to 5 fall to the ordinary branch, so six texts in ten are of common size. That
    // branch may add no digit at all and leave an empty text or a lone sign; whether a text counts
    // as a number is decided by classify, not by which generator made it.
    switch (r.below(10)) {
    case 6: // huge
        // One non-zero digit and 38 to 337 more make 39 to 338 digits. The shortest start at 1e38,
        // so some still fit a float and most do not.
        s += QChar(u'1' + r.below(9)) + digits(r, 38 + r.below(300));
        break;
    case 7: // tiny
        // 40 to 339 zeros after the separator put the value between about 1e-40 and 1e-340, from
        // the subnormal floats down past the range of a double.
        s += QStringLiteral("0") + separator(r) + QString(40 + r.below(300), u'0') + QChar(u'1' + r.below(9));
        break;
    case 8: // exponent
        s += digits(r, 1 + r.below(3));
        if (r.chance(0.5))
            s += separator(r) + digits(r, 1 + r.below(3));
        s += r.chance(0.5) ? QStringLiteral("e") : QStringLiteral("E");
        if (r.chance(0.5))
            s += r.chance(0.5) ? QStringLiteral("-") : QStringLiteral("+");
        // One exponent in ten has three to five digits, which reaches far beyond the float and
        // double ranges; the others have one or two.
        s += digits(r, r.chance(0.1) ? 3 + r.below(3) : 1 + r.below(2));
        break;
    case 9:
        s += r.pick(limits);
        break;
    default: // ordinary
        s += digits(r, r.below(4));
        if (r.chance(0.6))
            s += separator(r) + digits(r, r.below(5));
        break;
    }
    if (r.chance(0.08))
        s += QStringLiteral(" ");
    return s;
}

// Texts that are no number: letters of other scripts, look-alike digits,
// words, stray signs and separators, inner blanks, the empty text.
QString junkText(Random &r)
{
    // Several entries are digits or blanks to Unicode but not to ASCII, so a conversion built on
    // Unicode character classes would take texts that one built on ASCII refuses. The emoji takes
    // two UTF-16 units, which matters wherever a text is cut or typed by unit.
    static const std::vector<QString> foreign{
        QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("О"),  QStringLiteral("з"), QStringLiteral("Ж"),
        QStringLiteral("ё"), QStringLiteral("é"), QStringLiteral("ß"),  QStringLiteral("½"), QStringLiteral("²"),
        QStringLiteral("١"), QStringLiteral("٣"), QStringLiteral("１"), QStringLiteral("．"), QStringLiteral("，"),
        QStringLiteral("−"), QStringLiteral("–"), QStringLiteral("∞"),  QStringLiteral("π"), QStringLiteral("€"),
        QStringLiteral("°"), QStringLiteral("±"), QStringLiteral("µ"),  QStringLiteral("😀"), QStringLiteral("\u00A0"),
        QStringLiteral("\u2009"), QStringLiteral("\u200B"), QStringLiteral("x"), QStringLiteral("e"),
    };
    // Some of these would be accepted by the C library's parser, such as nan, inf and 0x1p3, or
    // accepted in part, such as 1 out of "1 000".
    static const std::vector<QString> words{
        QStringLiteral("nan"), QStringLiteral("NaN"),  QStringLiteral("inf"),  QStringLiteral("-Infinity"),
        QStringLiteral("0x1p3"), QStringLiteral("1e"), QStringLiteral("e5"),   QStringLiteral("--1"),
        QStringLiteral("1.2.3"), QStringLiteral("1,,2"), QStringLiteral("1.,2"), QStringLiteral(",."),
        QStringLiteral("+-1"), QStringLiteral("1+"),   QStringLiteral("1e+"),  QStringLiteral("1e--2"),
        QStringLiteral(" "),   QStringLiteral("\t"),   QStringLiteral("-"),    QStringLiteral("."),
        QStringLiteral(","),   QStringLiteral("0,5x"), QStringLiteral("значение"), QStringLiteral("1 000"),
    };
    switch (r.below(6)) {
    case 0:
        return QString();
    case 1:
        return r.pick(words);
    case 2: {
        QString s = numberText(r);
        // The position runs from 0 to the length, so the piece may also land at either end. An
        // inserted e can leave a text that still reads as a number, as 123 becomes 1e23, so
        // callers must not take junk for a certain failure.
        s.insert(r.below(int(s.size()) + 1), r.pick(foreign));
        return s;
    }
    case 3: {
        QString s;
        for (int i = 0, n = 1 + r.below(4); i < n; ++i)
            s += r.pick(foreign);
        return s;
    }
    case 4: {
        QString s = plainValue(r, Kind::Level);
        // Positions 1 to length - 1 keep the blank strictly inside, because a blank at an end
        // would be trimmed away. The plain value has at least three characters, such as 0.5, so
        // the argument of below stays positive.
        s.insert(1 + r.below(int(s.size()) - 1), QStringLiteral(" "));
        return s;
    }
    default:
        // A second separator after a complete value, for example 0.37 followed by a comma and 4.
        return plainValue(r, Kind::Level) + separator(r) + digits(r, 1 + r.below(2));
    }
}

// 55 in 100 texts are plain, 30 are numbers of odd size or form and 15 are junk. A render reads
// many fields and stops at the first bad one, so a larger share of bad texts would leave few
// renders that complete.
QString anyText(Random &r, Kind kind)
{
    const int roll = r.below(100);
    if (roll < 55)
        return plainValue(r, kind);
    if (roll < 85)
        return numberText(r);
    return junkText(r);
}

// ------------------------------------------------------------------ reading

// How the window's text-to-number conversion must take a text: by the number
// grammar, valued with long double arithmetic.
struct Read {
    // Borderline means too close to the float limit for this arithmetic to settle whether the form
    // sees a number or an overflow. Values that underflow have no class of their own: 1e-46 is a
    // Number.
    enum Class { Number, NoNumber, Overflow, Borderline } kind;
    long double value = 0;
};

Read classify(const QString &text)
{
    // The grammar has to come first, since strtold alone would accept nan or 0x1p3 and would read
    // "1 000" as 1.
    if (!matchesNumberGrammar(text))
        return {Read::NoNumber};
    // strtold expects the decimal point of the C locale, so the comma is turned into a point; this
    // relies on a numeric locale whose point is '.'.
    QString plain = text.trimmed();
    plain.replace(u',', u'.');
    const long double value = std::strtold(plain.toLatin1().constData(), nullptr);
    // Values from here on round to infinity as floats; a hair's breadth either
    // side is left undecided.
    const long double limit = 3.4028235677973366e38L;
    // The sign plays no part in the limits. The limit lies halfway between the largest float and
    // 2^128: 3.4028235e38 is below it by far more than one part in 1e12 and is a Number, while
    // 3,4028236e38 is as clearly above and is an Overflow.
    const long double magnitude = std::fabs(value);
    if (magnitude > limit * (1 + 1e-12L))
        return {Read::Overflow, value};
    if (magnitude >= limit * (1 - 1e-12L))
        return {Read::Borderline, value};
    return {Read::Number, value};
}

// ------------------------------------------------------------------ expected outcomes

const QString Correct = QStringLiteral("Исправьте значение ");

// The texts are compared character for character, so the leading blank, the double blank and the
// CR LF all count. A number other than 5, 6 or 11 gives a null string.
QString generalMessage(int number)
{
    switch (number) {
    case 5: return QStringLiteral(" Ошибка  № 5\r\nНедопустимый вызов процедуры или аргумент");
    case 6: return QStringLiteral(" Ошибка  № 6\r\nПереполнение");
    case 11: return QStringLiteral(" Ошибка  № 11\r\nДеление на ноль");
    }
    return QString();
}

// One outcome a render click may end in.
struct Outcome {
    bool completed = false;
    QString message;             // exact text, when not completed
    TextField *tinted = nullptr; // the field the message names, tinted by the rule
    bool anyArithmetic = false;  // the general message for an arithmetic failure
    std::string why;
};

// The entries in allowed are alternatives and one match is enough, so their order has no effect.
// When undecided is set, the render's result is not compared with them at all.
struct Prediction {
    std::vector<Outcome> allowed;
    bool undecided = false; // a value right at the float range's edge
};

// ------------------------------------------------------------------ the session

enum class Field { SourceAngleA, SourceAngleB, SpecularShare, PeakSharpness, Scale, Level, Tolerance };

// Points to a field without owning it. The kind steers which plain values are typed, and the name
// appears in logs and failures.
struct FieldRef {
    TextField *field;
    Kind kind;
    std::string name;
};

// Ends the process when an armed action does not return in time. It needs its own thread, because
// the main thread is the one that is stuck. The fields shared by the two threads are read and
// written under mutex_ once the thread is running, apart from limit_, which does not change after
// construction.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { run(); }) {}
    ~Watchdog()
    {
        {
            // Setting stop_ under the lock keeps the change from slipping in between the thread's
            // test of it and its wait. The lock must be released again before join, since run
            // needs the mutex to wake up and leave its loop.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Starts a fresh time limit and replaces the description. The notification wakes a thread that
    // is waiting without a deadline, or makes one that is still waiting on an earlier action look
    // again.
    void arm(const std::string &what)
    {
        std::lock_guard lock(mutex_);
        what_ = what;
        deadline_ = std::chrono::steady_clock::now() + limit_;
        armed_ = true;
        wake_.notify_all();
    }
    void disarm()
    {
        std::lock_guard lock(mutex_);
        // No notification is needed: the thread sees the flag when it next wakes, at the old
        // deadline or at the next arm, and a disarmed watchdog does not abort.
        armed_ = false;
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!armed_) {
                // A wait without a predicate may wake for no reason; the loop then tests stop_ and
                // armed_ again, so that does no harm.
                wake_.wait(lock);
                continue;
            }
            // True means the watchdog was stopped or disarmed, and the loop decides what to do
            // next. False means the deadline passed with the action still armed. The deadline is
            // taken by reference, so an arm during the wait moves it.
            if (wake_.wait_until(lock, deadline_, [&] { return stop_ || !armed_; }))
                continue;
            // The hung call cannot be unwound from here, so the process is aborted. The
            // description carries the action and the seed, which is what a replay needs.
            std::fprintf(stderr, "HANG: no return within %lld s from %s\n", (long long)limit_.count(), what_.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }

    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string what_;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool stop_ = false;
    // Declared last so that the mutex, the condition variable and the flags exist before the
    // constructor starts run on this thread.
    std::thread thread_;
};

// The colours the map's colouring can produce: any grey (plain and axis
// greys, with negative components shown as 0), the seven band tints of any
// grey level, the shadow zone, its boundary and the shadow axes.
const std::vector<bool> &mapColours()
{
    // Built on first use and shared by both sessions. There is one flag for each of the 2^24 RGB
    // values, so the test of a map pixel is a single lookup.
    static const std::vector<bool> allowed = [] {
        std::vector<bool> set(1u << 24);
        // Packs the components as 0xRRGGBB, the form in which checkMap looks them up: (1, 2, 3) is
        // entry 66051.
        const auto add = [&](const Rgb &c) { set[uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b)] = true; };
        for (int v = 0; v <= 255; ++v)
            add(oracle::grey(v));
        for (int band = 0; band < oracle::BandCount; ++band)
            for (long double g = -60; g <= 256; g += 0.25L)
                add(oracle::tinted(g, band));
        add(oracle::ShadowBoundary);
        add(oracle::ShadowAxis);
        add(oracle::ShadowZone);
        return set;
    }();
    return allowed;
}

// Owns the form, the random stream and the memory that the checks need from one step to the next.
// A session goes on with the same form, so states left by earlier actions, such as pink fields or
// odd stored values, are carried into later ones.
class Session {
public:
    // Each separator has its own stream of actions from the one seed.
    Session(uint64_t seed, QChar decimal)
        : random_(seed * 2 + (decimal == u',' ? 1 : 0)), seed_(seed), decimal_(decimal)
    {
        LoadedForm &f = form_;
        // The order of this list is part of a replay, since typing picks a field by its index.
        // Before::backgrounds uses the same indices.
        for (int k = 0; k < 7; ++k) {
            fields_.push_back({f.bandLevel[k], Kind::Level, "Text4(" + std::to_string(k) + ")"});
            fields_.push_back({f.bandTolerance[k], Kind::Tolerance, "Text3(" + std::to_string(k) + ")"});
        }
        fields_.push_back({f.sourceAngleA, Kind::Angle, "Text1"});
        fields_.push_back({f.sourceAngleB, Kind::Angle, "Text2"});
        fields_.push_back({f.specularShare, Kind::Share, "Text5"});
        fields_.push_back({f.peakSharpness, Kind::Sharpness, "Text6"});
        fields_.push_back({f.scale, Kind::Scale, "Text7"});
        // Resolved through the palette, because the colour may be a system colour, and stripped of
        // alpha to match the 24-bit values in checkMap.
        background_ = f.map->background().toQColor(QApplication::palette()).rgb() & 0xFFFFFFu;
    }

    uint64_t renders() const { return renders_; }
    uint64_t completed() const { return completed_; }

    // One random action and the checks after it. False once a check failed.
    bool step(uint64_t index, Watchdog &watchdog)
    {
        // Out of 100 rolls, 40 type, 14 click a render button, 1 clicks Command4, 6 click an
        // option, 19 move the pointer, 6 move the source, 9 tick the timer, 3 retype all fields
        // and 2 paint.
        const int roll = random_.below(100);
        std::string what;
        std::optional<reflectance::Model> render;
        std::function<void()> act;
        Form1 &f = *form_;

        if (roll < 40) {
            const FieldRef &ref = fields_[size_t(random_.below(int(fields_.size())))];
            act = typing(ref, what);
        } else if (roll < 54) {
            const int which = random_.below(3);
            // The same index selects the button, the model and the number in the description, so
            // the three arrays must stay in step. Setting render is what sends this action to
            // predict and checkRender instead of checkQuiet.
            CommandButton *button = std::array{form_.matteButton, form_.glossyButton, form_.rockyButton}[size_t(which)];
            render = std::array{reflectance::ModelMatte, reflectance::ModelGlossy, reflectance::ModelRocky}[size_t(which)];
            what = "click Command" + std::to_string(std::array{1, 2, 3}[size_t(which)]);
            act = [button] { QTest::mouseClick(button, Qt::LeftButton); };
        } else if (roll < 55) {
            what = "click Command4";
            act = [this] { QTest::mouseClick(form_.mirrorButton, Qt::LeftButton); };
        } else if (roll < 61) {
            OptionButton *option = random_.chance(0.5) ? form_.gradientAxis : form_.angleAxis;
            what = option == form_.gradientAxis ? "click Option1" : "click Option2";
            act = [option] { QTest::mouseClick(option, Qt::LeftButton); };
        } else if (roll >= 80 && roll < 86) {
            // Returns before the common tail: this path does its own logging and timing, and the
            // reports its redraws may raise would count as failures in checkQuiet.
            return stepTheSource(index, watchdog);
        } else if (roll < 80) {
            const QPointF at = pointerPosition();
            std::ostringstream os;
            os.precision(9);
            os << "pointer move to (" << at.x() << ", " << at.y() << ")";
            what = os.str();
            act = [this, at] {
                // The event is built by hand because QTest moves the pointer to whole pixels only,
                // while these positions have fractions and may lie far outside the widget.
                // sendEvent delivers it at once, so its effects are there when the checks run.
                QMouseEvent move(QEvent::MouseMove, at, form_.map->client()->mapToGlobal(at), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(form_.map->client(), &move);
            };
        } else if (roll < 95) {
            what = "timer tick";
            // The tick is called directly, which gives it a fixed place in the sequence of actions
            // instead of one set by the clock.
            act = [&f] { f.probePanel()->blink(); };
        } else if (roll < 98) {
            what = "retype every field with a plain value";
            // The texts are drawn now and copied into the closure. Replacing all 19 at once clears
            // out bad texts that would otherwise stop one render after another.
            std::vector<std::pair<TextField *, QString>> texts;
            for (const FieldRef &ref : fields_)
                texts.emplace_back(ref.field, plainValue(random_, ref.kind));
            act = [texts] {
                for (const auto &[field, text] : texts)
                    field->setText(text);
            };
        } else {
            what = "paint the window";
            act = [&f] { (void)f.grab(); };
        }

        log(index, what);
        // The snapshot and the prediction must precede the click: predict reads the stored s, n
        // and scale, and the click may change both those and the field colours.
        Before before = snapshot();
        Prediction prediction;
        if (render)
            prediction = predict(*render);
        const size_t messagesBefore = form_.recorder.messages().size();

        watchdog.arm("action " + std::to_string(index) + " (" + what + "), " + seedText());
        act();
        watchdog.disarm();

        const auto &messages = form_.recorder.messages();
        // The recorder keeps the messages of the whole session, so only the tail added by this
        // action is judged.
        std::vector<MessageRecorder::Message> shown(messages.begin() + std::ptrdiff_t(messagesBefore), messages.end());
        if (render)
            checkRender(*render, before, prediction, shown);
        else
            checkQuiet(before, shown);
        checkAlways();
        // HasFailure covers the test so far, so the first failed expectation ends the session, and
        // the recent actions printed then lead up to it.
        return !::testing::Test::HasFailure();
    }

    // The source by hand: a drag that ends by release, Escape, a release
    // gone elsewhere or a context menu; a right-click alone; an arrow key; or
    // an undo or redo. Each redraws the map on show, whose reports are the
    // render's own.
    bool stepTheSource(uint64_t index, Watchdog &watchdog)
    {
        Form1 &f = *form_;
        QWidget *surface = form_.map->client();
        // Coordinates run from -20 to 316, so a press or a move may also fall a little outside the
        // map.
        const auto anyPoint = [this] { return QPoint(random_.below(337) - 20, random_.below(337) - 20); };
        std::string what;
        std::function<void()> act;
        // Kinds 0 to 4 drag, 5 right-clicks, 6 to 8 press an arrow key and 9 undoes or redoes.
        const int kind = random_.below(10);
        if (kind < 5) {
            std::vector<QPoint> path{anyPoint()};
            for (int k = random_.below(4); k > 0; --k)
                path.push_back(anyPoint());
            const int end = random_.below(4);
            static const char *const ends[] = {"release", "Escape", "a release elsewhere", "a right-click"};
            std::ostringstream os;
            os << "drag from (" << path[0].x() << ", " << path[0].y() << ") over " << path.size() - 1
               << " moves, ended by " << ends[end];
            what = os.str();
            act = [this, surface, path, end] {
                QTest::mousePress(surface, Qt::LeftButton, {}, path[0]);
                for (std::size_t k = 1; k < path.size(); ++k) {
                    QTest::mouseMove(surface, path[k]);
                    // Half of the moves are followed by event processing and the others leave
                    // posted work to pile up, so both separate and combined handling occur. This
                    // draw is made while the action runs, yet still from the session's one stream.
                    if (random_.chance(0.5))
                        QApplication::processEvents();
                }
                if (end == 1)
                    QTest::keyClick(form_.map, Qt::Key_Escape);
                else if (end == 3)
                    rightClick(surface, path.back());
                // Where the release goes: the map, or a window that took it.
                QTest::mouseRelease(end < 2 ? surface : &elsewhere_, Qt::LeftButton, {}, path.back());
                // In these two endings the release went to elsewhere_, so the map has not seen it.
                // A move with no button down follows, after which the checks below require the
                // drag to be over.
                if (end >= 2)
                    moveWithoutButtons(surface, path.back() + QPoint(3, 3));
                // Work still queued by the drag has to run before the state and the messages are
                // examined.
                QApplication::processEvents();
            };
        } else if (kind < 6) {
            const QPoint at = anyPoint();
            what = "right-click at (" + std::to_string(at.x()) + ", " + std::to_string(at.y()) + ")";
            act = [surface, at] { rightClick(surface, at); };
        } else if (kind < 9) {
            const Qt::Key key = std::array{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}[size_t(random_.below(4))];
            const bool shift = random_.chance(0.3);
            // The logged number is the offset from Key_Left in Qt's key codes: 0 is left, 1 up, 2
            // right and 3 down.
            what = std::string(shift ? "Shift+" : "") + "arrow key " + std::to_string(int(key) - int(Qt::Key_Left));
            act = [this, key, shift] {
                QTest::keyClick(form_.map, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
            };
        } else {
            const bool undo = random_.chance(0.6);
            what = undo ? "undo" : "redo";
            act = [&f, undo] { (undo ? f.drag()->undoAction() : f.drag()->redoAction())->trigger(); };
        }

        log(index, what);
        const int32_t shownModel = f.state().shownModel;
        const size_t messagesBefore = form_.recorder.messages().size();
        watchdog.arm("action " + std::to_string(index) + " (" + what + "), " + seedText());
        act();
        watchdog.disarm();
        if (QApplication::activePopupWidget())
            ADD_FAILURE() << "a pop-up stays open";
        EXPECT_FALSE(f.drag()->dragging()) << "a drag outlives its button";
        EXPECT_FALSE(form_.map->leftHeld());
        EXPECT_EQ(f.state().shownModel, shownModel) << "the source's steps draw the model on show";
        const auto &messages = form_.recorder.messages();
        for (size_t k = messagesBefore; k < messages.size(); ++k) {
            const QString &text = messages[k].text;
            EXPECT_EQ(messages[k].style, MessageStyle::Critical);
            EXPECT_TRUE(text.startsWith(Correct) || text.startsWith(QStringLiteral(" Ошибка  № ")))
                << "not a render's report: " << quoted(text);
        }
        // A drag has up to three moves, so a bad field reported at every one of them could exceed
        // this bound.
        EXPECT_LE(messages.size() - messagesBefore, 2u) << "a report for every move";
        checkAlways();
        return !::testing::Test::HasFailure();
    }

    static void moveWithoutButtons(QWidget *surface, QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), surface->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
    }

    // The map's menu opens and is closed again.
    static void rightClick(QWidget *surface, QPoint at)
    {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, surface->mapToGlobal(at));
        QApplication::sendEvent(surface, &menu);
        // A menu left open would receive the mouse and key events of later actions; the caller
        // checks again that none remains.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    std::string seedText() const
    {
        return "VELINORA_SEED=" + std::to_string(seed_) + ", separator '" + std::string(1, char(decimal_.unicode()))
               + "'";
    }

    std::string recentActions() const
    {
        std::string s;
        for (const std::string &line : recent_)
            s += "  " + line + "\n";
        return s;
    }

private:
    // What a render that fails, or an action that is no render, must leave as it was. The colours
    // are stored in the order of fields_.
    struct Before {
        int32_t shownModel;
        std::vector<Colour> backgrounds;
    };

    Before snapshot() const
    {
        Before b{form_.form->state().shownModel, {}};
        for (const FieldRef &ref : fields_)
            b.backgrounds.push_back(ref.field->backColor());
        return b;
    }

    void log(uint64_t index, const std::string &what)
    {
        recent_.push_back(std::to_string(index) + ": " + what);
        if (recent_.size() > 12)
            recent_.pop_front();
    }

    static std::string quoted(const QString &s) { return "«" + str(s) + "»"; }

    // Typing as a user does: a whole text pasted in, typed key by key over the
    // selection, one character inserted somewhere, or one deleted.
    std::function<void()> typing(const FieldRef &ref, std::string &what)
    {
        // Random draws and the description are made here and the returned closure only carries
        // them out, so the action can be logged before it runs. The closures copy the field
        // pointer and the texts, because ref and what belong to the caller.
        TextField *field = ref.field;
        const int mode = random_.below(10);
        if (mode < 6) {
            const QString text = anyText(random_, ref.kind);
            what = "set " + ref.name + " to " + quoted(text);
            return [field, text] { field->setText(text); };
        }
        if (mode < 8) {
            // Cut to 16 UTF-16 units, which bounds the number of key events. An empty text selects
            // the field's content but types nothing over it, so the old text stays.
            QString text = anyText(random_, ref.kind).left(16);
            what = "type " + quoted(text) + " over " + ref.name;
            return [field, text] {
                field->selectAll();
                // Going by code points sends a character such as the emoji in one key event, not
                // as two surrogate halves.
                for (uint c : text.toUcs4())
                    key(field, Qt::Key_unknown, QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1));
            };
        }
        if (mode < 9) {
            const QString one = random_.chance(0.5) ? QString(QChar(u'0' + random_.below(10)))
                                                    : junkText(random_).left(1);
            // The length is that of the field now, which still holds when the closure runs because
            // no other action comes between. Position 0 is before the first character and the full
            // length is after the last.
            const int at = random_.below(int(field->text().size()) + 1);
            what = "insert " + quoted(one) + " at " + std::to_string(at) + " of " + ref.name;
            return [field, one, at] {
                // Without this, the key would replace a selection left by an earlier action and
                // not insert at the cursor.
                field->deselect();
                field->setCursorPosition(at);
                key(field, Qt::Key_unknown, one);
            };
        }
        const int at = random_.below(int(field->text().size()) + 1);
        what = "backspace at " + std::to_string(at) + " of " + ref.name;
        // At position 0 there is nothing to delete, so the text stays as it is.
        return [field, at] {
            field->deselect();
            field->setCursorPosition(at);
            key(field, Qt::Key_Backspace, QString());
        };
    }

    static void key(QWidget *w, int code, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(w, &release);
    }

    QPointF pointerPosition()
    {
        const FormState &st = form_.form->state();
        // The cases cover whole pixels, fractions up to the edges, the close surroundings of the
        // centre at 148.5, points well outside, distances from 1e4 to 1e9, and the source.
        switch (random_.below(6)) {
        case 0:
            return QPointF(random_.below(297), random_.below(297));
        case 1:
            return QPointF(random_.uniform(-1, 298), random_.uniform(-1, 298));
        case 2:
            return QPointF(148.5 + random_.uniform(-2, 2), 148.5 + random_.uniform(-2, 2));
        case 3:
            return QPointF(random_.uniform(-3000, 3000), random_.uniform(-3000, 3000));
        case 4: {
            const double far = std::pow(10.0, random_.uniform(4, 9));
            return QPointF(random_.chance(0.5) ? far : -far, random_.uniform(-far, far));
        }
        default: {
            // The source's own pixel, where normal and source coincide.
            const double x = 148.5 + double(st.mapScale) * double(st.sourceSlopeP);
            // q grows upwards while rows grow downwards, hence the minus. With a scale of 50 and
            // slopes 1 and 0.5 the point is (198.5, 123.5).
            const double y = 148.5 - double(st.mapScale) * double(st.sourceSlopeQ);
            // Products of stored floats can be finite as doubles and still far beyond any pixel
            // coordinate; such a source is replaced by the centre.
            if (std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e9 && std::fabs(y) < 1e9)
                return QPointF(x, y);
            return QPointF(148.5, 148.5);
        }
        }
    }

    // ---------------------------------------------------------- render oracle

    // The render's steps in order, each with the outcomes it may end in.
    Prediction predict(reflectance::Model model) const
    {
        const Form1 &f = *form_.form;
        const FormState &st = f.state();
        Prediction p;
        // True means the prediction ends at this field, since a render stops at the first one it
        // cannot use. For 1e39 in Text1 the message ends in P, in Text4 it ends in the text
        // itself, and both fields are tinted; in Text3, Text5 and Text6 the flag turns it into
        // general message 6 with no tint. Junk always names and tints the field. A borderline
        // value adds no outcome and only sets undecided.
        const auto fieldFails = [&](TextField *field, const QString &message, bool onlyNoNumberNamesField,
                                    const std::string &name) -> bool {
            const Read read = classify(field->text());
            if (read.kind == Read::Borderline) {
                p.undecided = true;
                return true;
            }
            if (read.kind == Read::Number)
                return false;
            Outcome o;
            if (read.kind == Read::Overflow && onlyNoNumberNamesField) {
                o.message = generalMessage(6);
                o.why = name + " holds a number beyond the float range";
            } else {
                o.message = message.isEmpty() ? Correct + field->text() : message;
                o.tinted = field;
                o.why = name + (read.kind == Read::Overflow ? " beyond the float range" : " is no number");
            }
            p.allowed.push_back(o);
            return true;
        };
        // Adds a possible failure without ending the prediction. Values outside the tame ranges
        // may fail or may get through, so the outcomes of later steps are still collected.
        const auto arithmeticMay = [&](const std::string &why, TextField *namedField, const QString &message) {
            Outcome o;
            o.why = why;
            if (namedField) {
                o.message = message;
                o.tinted = namedField;
            } else {
                o.anyArithmetic = true;
            }
            p.allowed.push_back(o);
        };
        // A scale of zero, or one closer to zero than 1e-30, counts as one whose use may fail in
        // arithmetic.
        const auto tameScale = [](float scale) { return std::fabs(scale) >= 1e-30f; };
        // Judged by the stored values, not by the texts now in the fields. The scale matters on
        // the gradient axis only. The condition is written as a negated range, so a NaN would
        // count as not tame.
        const auto tameProfile = [&](bool glossy) {
            if (glossy && !(std::fabs(st.specularFraction) <= 1e6f && st.peakSharpness >= 0 && st.peakSharpness <= 1e6f))
                return false;
            return st.profileAxis == profile::AxisAngle || tameScale(st.mapScale);
        };

        if (fieldFails(form_.sourceAngleA, Correct + QStringLiteral("P"), false, "Text1"))
            return p;
        if (fieldFails(form_.sourceAngleB, Correct + QStringLiteral("Q"), false, "Text2"))
            return p;
        // Only a glossy render is given this outcome, after both angle fields have passed and
        // before any band field is looked at. The failure is expected under the name and tint of
        // the second angle field.
        if (model == reflectance::ModelGlossy && !tameProfile(true))
            arithmeticMay("the glossy profile with s, n and the scale as stored", form_.sourceAngleB,
                          Correct + QStringLiteral("Q"));
        // Each band's level comes before its tolerance, and band k before band k + 1. With both
        // Text3(0) and Text4(1) bad, only Text3(0) is reported.
        for (int k = 0; k < 7; ++k) {
            if (fieldFails(form_.bandLevel[k], QString(), false, "Text4(" + std::to_string(k) + ")"))
                return p;
            if (fieldFails(form_.bandTolerance[k], QString(), true, "Text3(" + std::to_string(k) + ")"))
                return p;
        }
        long double s = 0, n = 0;
        if (model == reflectance::ModelMatte) {
            if (!tameProfile(false))
                arithmeticMay("the matte profile with the scale as stored", nullptr, QString());
        } else {
            // The glossy and the rocky render both read these two fields, so a bad text stops
            // either one, although the range test below concerns the glossy model alone.
            if (fieldFails(form_.specularShare, QString(), true, "Text5"))
                return p;
            if (fieldFails(form_.peakSharpness, QString(), true, "Text6"))
                return p;
            s = classify(form_.specularShare->text()).value;
            n = classify(form_.peakSharpness->text()).value;
        }
        // These are the values just read from the fields, unlike those in tameProfile, so a glossy
        // render can pass one test and fail the other.
        const bool tameGlossy = model != reflectance::ModelGlossy || (s >= 0 && s <= 2 && n >= 0 && n <= 1e6L);
        if (!tameScale(st.mapScale) || !tameGlossy)
            arithmeticMay("the pixel walk with these s, n and scale", nullptr, QString());
        // Reached only when the fields read for this model hold numbers. Completion is allowed
        // even beside possible arithmetic failures.
        Outcome done;
        done.completed = true;
        p.allowed.push_back(done);
        return p;
    }

    bool matches(const Outcome &o, reflectance::Model model, const Before &before,
                 const std::vector<MessageRecorder::Message> &shown) const
    {
        const Form1 &f = *form_.form;
        if (o.completed) {
            if (!shown.empty() || f.state().shownModel != model)
                return false;
            // A completed map must have turned the band fields and both angle fields white again,
            // whatever they were before. The other fields are not looked at here.
            for (int k = 0; k < 7; ++k)
                if (form_.bandLevel[k]->backColor() != colours::White || form_.bandTolerance[k]->backColor() != colours::White)
                    return false;
            return form_.sourceAngleA->backColor() == colours::White && form_.sourceAngleB->backColor() == colours::White;
        }
        // A failed render reports exactly once and leaves the shown model as it was.
        if (shown.size() != 1 || shown[0].style != MessageStyle::Critical || f.state().shownModel != before.shownModel)
            return false;
        if (o.anyArithmetic) {
            const QString &text = shown[0].text;
            if (text != generalMessage(5) && text != generalMessage(6) && text != generalMessage(11))
                return false;
        } else if (shown[0].text != o.message) {
            return false;
        }
        for (size_t i = 0; i < fields_.size(); ++i) {
            const Colour was = before.backgrounds[i];
            // Only the named field may change, and only from white to pink. A field that was
            // already pink stays so, and fields read without trouble before the failure are not
            // reset to white.
            const Colour expected = fields_[i].field == o.tinted && was == colours::White ? colours::Pink : was;
            if (fields_[i].field->backColor() != expected)
                return false;
        }
        return true;
    }

    void checkRender(reflectance::Model model, const Before &before, const Prediction &prediction,
                     const std::vector<MessageRecorder::Message> &shown)
    {
        ++renders_;
        // Counted before the undecided return, because checkMap stops tolerating the background
        // colour once a map has been completed.
        if (shown.empty() && form_.form->state().shownModel == model)
            ++completed_;
        if (prediction.undecided)
            return;
        for (const Outcome &o : prediction.allowed)
            if (matches(o, model, before, shown))
                return;
        std::string got = shown.empty() ? "no message" : "";
        for (const auto &m : shown)
            got += "message " + quoted(m.text) + " (style " + std::to_string(int(m.style)) + ") ";
        got += ", ShownModel " + std::to_string(form_.form->state().shownModel);
        std::string expected;
        for (const Outcome &o : prediction.allowed)
            expected += o.completed ? "  a completed map\n"
                        : o.anyArithmetic ? "  the general message for an arithmetic failure (" + o.why + ")\n"
                                          : "  " + quoted(o.message) + " (" + o.why + ")\n";
        ADD_FAILURE() << "render ended in " << got << "; expected one of:\n" << expected;
    }

    // Typing, pointer moves, ticks, option clicks and painting come here. A bad text is therefore
    // allowed to sit in a field without message or tint until a render reads it.
    void checkQuiet(const Before &before, const std::vector<MessageRecorder::Message> &shown)
    {
        for (const auto &m : shown)
            ADD_FAILURE() << "a message outside a render: " << quoted(m.text);
        EXPECT_EQ(form_.form->state().shownModel, before.shownModel) << "ShownModel changed outside a render";
        for (size_t i = 0; i < fields_.size(); ++i)
            EXPECT_EQ(fields_[i].field->backColor().value(), before.backgrounds[i].value())
                << fields_[i].name << "'s background changed outside a render";
    }

    // ---------------------------------------------------------- always

    void checkAlways()
    {
        const Form1 &f = *form_.form;
        checkState(f.state());
        checkMap(form_);
        checkReadout(f);
    }

    static void finite(double v, const char *name)
    {
        if (!std::isfinite(v))
            ADD_FAILURE() << name << " holds " << v;
    }

    void checkState(const FormState &st)
    {
        finite(st.mapScale, "MapScale");
        for (int k = 0; k < 7; ++k) {
            finite(st.isoLevel[k], "IsoLevel");
            finite(st.isoTolerance[k], "IsoTolerance");
        }
        finite(st.specularFraction, "SpecularFraction");
        finite(st.peakSharpness, "PeakSharpness");
        finite(st.sourceSlopeP, "SourceSlopeP");
        finite(st.sourceSlopeQ, "SourceSlopeQ");
        finite(st.sourceP, "SourceP");
        finite(st.sourceQ, "SourceQ");
        finite(st.sourceZ, "SourceZ");
        finite(st.normalZ, "NormalZ");
        EXPECT_TRUE(st.shownModel >= 0 && st.shownModel <= 3) << "ShownModel " << st.shownModel;
        EXPECT_TRUE(st.profileAxis == 0 || st.profileAxis == 1) << "ProfileAxisMode " << st.profileAxis;
    }

    void checkMap(const Controls &f)
    {
        const QImage &image = f.map->image();
        const auto &allowed = mapColours();
        for (int y = 0; y < image.height(); ++y) {
            // Reading rows as 32-bit words requires an image with four bytes per pixel in QRgb
            // order. Alpha is masked off before the lookup.
            const auto *line = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const uint32_t rgb = line[x] & 0xFFFFFFu;
                if (allowed[rgb])
                    continue;
                // Until the first completed render click the map may still show its background;
                // from then on a background pixel must also be one of the producible colours.
                if (rgb == background_ && completed_ == 0)
                    continue;
                ADD_FAILURE() << "map pixel (" << x << ", " << y << ") is " << pixelAt(image, x, y)
                              << ", a colour the colouring cannot produce";
                // One bad pixel is enough; going on could report tens of thousands for a single
                // fault.
                return;
            }
        }
    }

    static std::optional<double> number(QString text)
    {
        text.replace(u',', u'.');
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? std::optional(v) : std::nullopt;
    }

    void checkReadout(const Form1 &f)
    {
        const int top = form_.brightnessLevel->top();
        const Colour fill = form_.brightnessLevel->fillColour();
        EXPECT_EQ(form_.brightnessLevel->height(), 105) << "the bar's height";
        EXPECT_FALSE(fill.isSystem());
        EXPECT_TRUE(fill.red() == fill.green() && fill.green() == fill.blue()) << "the bar is not grey";
        const QString caption = form_.brightnessReadOut->caption();
        // With no read-out yet there is no φ to compare with, but the bar's height and greyness
        // have been checked by then.
        if (caption.isEmpty())
            return;
        const QString prefix = QStringLiteral("ф (i,e,g) = ");
        ASSERT_TRUE(caption.startsWith(prefix)) << quoted(caption);
        const std::optional<double> phi = number(caption.mid(prefix.size()));
        ASSERT_TRUE(phi.has_value()) << "φ read-out " << quoted(caption);
        EXPECT_LE(*phi, 1.0) << "φ above 1";
        // A render leaves the read-out as it was: the model is the one of the
        // pointer move that wrote it.
        if (caption != readoutCaption_) {
            readoutCaption_ = caption;
            readoutModel_ = f.state().shownModel;
        }
        if (readoutModel_ != reflectance::ModelGlossy) {
            EXPECT_GE(*phi, 0.0) << "φ below 0 outside the glossy model";
        }
        // The read-out shows φ to four places; top and grey follow from φ.
        const double topFromPhi = std::clamp(std::nearbyint((1.0 - *phi) * 105.0), -32768.0, 32767.0);
        // For a read-out of 0.5321 the top is 0.4679 * 105 = 49.13, so 49, and the grey is 135.69,
        // so 136. The caption's rounding can be off by 0.00005, which shifts these by less than
        // 0.02 but may tip a value across a half, hence the tolerance of 1.
        const double greyFromPhi = std::clamp(std::nearbyint(*phi * 255.0), 0.0, 255.0);
        EXPECT_LE(std::fabs(top - topFromPhi), 1.0) << "bar top " << top << " for " << quoted(caption);
        EXPECT_LE(std::fabs(fill.red() - greyFromPhi), 1.0) << "bar grey " << fill.red() << " for " << quoted(caption);
        EXPECT_GE(top, 0) << "bar top above the box";
        for (const Label *label : {form_.sigmaXReadOut, form_.sigmaYReadOut}) {
            const QString text = label->caption();
            ASSERT_TRUE(text.startsWith(QStringLiteral("= ")) && text.endsWith(QStringLiteral("°"))) << quoted(text);
            // Drops the two leading characters and the degree sign: "= 26,5°" has 7 characters,
            // and the 4 from index 2 are 26,5.
            const std::optional<double> angle = number(text.mid(2, text.size() - 3));
            ASSERT_TRUE(angle.has_value()) << quoted(text);
            EXPECT_LE(std::fabs(*angle), 90.0) << "slope angle " << quoted(text);
        }
    }

    // Declared before fields_, whose entries point into it, so the form is destroyed after them.
    LoadedForm form_;
    QWidget elsewhere_; // a window that takes a release meant for the map
    // Seeded with twice the seed, plus 1 for the comma: 7051 gives 14102 for the point and 14103
    // for the comma.
    Random random_;
    uint64_t seed_;
    QChar decimal_;
    std::vector<FieldRef> fields_;
    uint32_t background_ = 0;
    std::deque<std::string> recent_;
    uint64_t renders_ = 0;
    uint64_t completed_ = 0;
    QString readoutCaption_;
    int32_t readoutModel_ = reflectance::ModelNone;
};

class RandomSession : public ::testing::TestWithParam<char> {};

TEST_P(RandomSession, EveryActionLeavesTheWindowSound)
{
    const QChar decimal = QChar(GetParam());
    // Comes before the session so that the form is created, used and destroyed while this
    // separator is in force.
    DecimalSeparator separator(decimal);
    const uint64_t seed = fromEnvironment("VELINORA_SEED", DefaultSeed);
    const uint64_t actions = fromEnvironment("VELINORA_ACTIONS", DefaultActions);

    Session session(seed, decimal);
    SCOPED_TRACE(session.seedText());
    // The 60 seconds apply to one action at a time. The checks between actions run disarmed and
    // are not timed.
    Watchdog watchdog(std::chrono::seconds(60));
    uint64_t done = 0;
    while (done < actions) {
        // The index is passed before done is raised, so done - 1 names the failed action in the
        // report.
        if (!session.step(done++, watchdog)) {
            ADD_FAILURE() << "after action " << done - 1 << "; the last actions were:\n" << session.recentActions();
            break;
        }
    }
    // Printed for passing sessions too, since it shows whether enough renders completed for the
    // map checks to mean much. The render count covers the three render buttons only, not redraws
    // caused by moving the source.
    std::printf("[ random   ] %s: %llu actions, %llu renders, %llu completed\n", session.seedText().c_str(),
                (unsigned long long)done, (unsigned long long)session.renders(),
                (unsigned long long)session.completed());
    RecordProperty("actions", int(done));
}

// GoogleTest does not accept '.' or ',' in a parameter's name, so the separators are spelled out
// as words.
INSTANTIATE_TEST_SUITE_P(Separators, RandomSession, ::testing::Values('.', ','),
                         [](const auto &info) { return info.param == '.' ? "Point" : "Comma"; });

} // namespace
