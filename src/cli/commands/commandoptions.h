// SPDX-License-Identifier: GPL-3.0-or-later
// What every subcommand of the command line shares: reading its options and
// numbers as the window's fields read them, its refusals (status 2), its
// output file and the write that leaves nothing behind on a failure.
#pragma once

#include "figures/description.h"
#include "figures/mapfigure.h"
#include "runtime/runtime.h"
#include "surface/surface.h"

#include <QByteArrayList>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace cli {

inline constexpr int Failed = 1;
inline constexpr int BadInput = 2;

// "Exit status:" and the three statuses, for every subcommand's help.
extern const char *const Statuses;

// "a, b or c".
QString listed(const QStringList &items);

// "velinora 1.0.0" and a line break.
QString version();

// Input the window's fields would refuse: reported, status 2.
struct BadArguments {
    QString message;
};

void say(FILE *stream, const QString &text);

// Help and version go to standard output; when they do not get there the
// status is 1, as GNU tools have it.
int print(const QString &text);

// "invalid value 'x' for --option: why", as BadArguments.
[[noreturn]] void refuse(const QString &option, const QString &value, const QString &why);

// "not a number" or "out of range".
QString whyUnreadable(const rt::RuntimeError &error);

// text is the number; given, what the option was given, for the message.
float floatOf(const QString &option, const QString &text, const QString &given);
float floatOf(const QString &option, const QString &text);
// The slope of an angle in degrees, strictly between -90 and 90.
float slopeOf(const QString &option, const QString &text, const QString &given);
float slopeOf(const QString &option, const QString &text);
// --scale in points per degree, as the map's scale.
float scaleOf(const QString &text);
// --s, from 0 to 2.
float shareOf(const QString &text);

// The options that may be given more than once, each time for one more
// value; every other option that takes a value takes one.
inline const QStringList RepeatableOptions{QStringLiteral("band"),   QStringLiteral("source"), QStringLiteral("image"),
                                           QStringLiteral("chrome"), QStringLiteral("known"),  QStringLiteral("point")};

// A subcommand's options, for the parser and for its help. The parser reads
// the arguments as bytes (Latin-1, one character a byte), so that a file name
// is known as the bytes given; values are decoded as file names are.
class Options {
public:
    explicit Options(QList<QCommandLineOption> options) : options_(std::move(options))
    {
        options_ << QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                       QStringLiteral("the file to write, of the kind that its name ends in"),
                                       QStringLiteral("FILE"))
                 << QCommandLineOption(QStringLiteral("language"),
                                       QStringLiteral("the language of the errors, English or Russian; by default "
                                                      "the one last chosen in the window, at first Russian"),
                                       QStringLiteral("en|ru"))
                 << QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                       QStringLiteral("prints this help and exits"))
                 << QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("prints the version and exits"));
        for (const QCommandLineOption &option : options_)
            parser_.addOption(option);
    }

    bool parse(const QByteArrayList &arguments)
    {
        QStringList bytes;
        for (const QByteArray &argument : arguments)
            bytes << QString::fromLatin1(argument);
        return parser_.parse(bytes);
    }
    bool isSet(const QString &name) const { return parser_.isSet(name); }
    QByteArray bytes(const QString &name) const { return parser_.value(name).toLatin1(); }
    QString value(const QString &name) const { return text(parser_.value(name)); }
    QStringList values(const QString &name) const { return texts(parser_.values(name)); }
    QStringList optionNames() const { return parser_.optionNames(); }
    // The first option of one value that the arguments give more than once,
    // by its first name; none where each is given once at most.
    std::optional<QString> repeated() const
    {
        for (const QCommandLineOption &option : options_) {
            const QString name = option.names().front();
            if (!option.valueName().isEmpty() && !RepeatableOptions.contains(name)
                && parser_.values(name).size() > 1)
                return name;
        }
        return std::nullopt;
    }
    QStringList unknownOptionNames() const { return texts(parser_.unknownOptionNames()); }
    QStringList positionalArguments() const { return texts(parser_.positionalArguments()); }
    QString errorText() const { return text(parser_.errorText()); }

    // One entry per option: its names and value, then what it does and its
    // default, wrapped at 79 columns.
    QString help() const;

private:
    static QString text(const QString &bytes) { return QFile::decodeName(bytes.toLatin1()); }
    static QStringList texts(const QStringList &bytes)
    {
        QStringList decoded;
        for (const QString &each : bytes)
            decoded << text(each);
        return decoded;
    }

    QList<QCommandLineOption> options_;
    QCommandLineParser parser_;
};

QCommandLineOption valueOption(const QString &name, const QString &valueName, const QString &description,
                               const QString &defaultValue = QString());
QCommandLineOption scaleOption();
QCommandLineOption shareOption();
QCommandLineOption sharpnessOption();

// The options of the light and the paint, as render has them.
QCommandLineOption modelOption();                    // --model, required
QCommandLineOption angleOption(const QString &name); // --angle-p, --angle-q
QCommandLineOption bandOption();
QCommandLineOption zoomOption();
// The options of a picture lit as the map is: --model, the source's angles,
// the map's scale where it plays a part, s and n, the bands and the zoom.
QList<QCommandLineOption> lightOptions(bool withScale);

// --model, which must be given.
reflectance::Model modelOf(const Options &parser);
// --angle-p and --angle-q: the source's slopes and its gradient in the map's frame.
void readSource(const Options &parser, figures::MapFigure &figure);
// --s, --n and the bands, each --band replacing the next of the bands a map starts with.
void readPaintAndBands(const Options &parser, reflectance::MapInputs &in);
// --zoom: 1, 2 or 4.
int zoomOf(const Options &parser);

// The shapes' names, "sphere" .. "pyramid".
QStringList shapeNames();
// The integration methods' names, "fft", "dct", "mask".
QStringList integrationNames();

// --surface, --size and --height-scale.
QList<QCommandLineOption> surfaceOptions();
// --noise, --seed and --quantize: how a surface's images are taken as a camera would.
QList<QCommandLineOption> noiseOptions();
// --noise, from 0 to the window's largest.
double noiseOf(const QString &text);
// --seed, a whole number in the window's range.
uint32_t seedOf(const QString &text);
// The surface they name, checked as far as it can be without reading a file.
figures::SurfaceOptions surfaceOf(const Options &parser);
// Its height field; a height file that cannot be taken is refused with the reason.
surface::HeightField fieldOf(const figures::SurfaceOptions &described);

// The option's value, one of choices.
QString choiceOf(const Options &parser, const QString &option, const QStringList &choices);

struct Output {
    QString path;
    QString format;
};

// The output file and what its name asks for.
Output outputOf(const Options &parser, const QStringList &suffixes);

// The status when --help or --version answers the command line, wherever
// either stands and whatever else is wrong with it; none when the command is
// to run. Throws for a command line it cannot take.
std::optional<int> parse(Options &parser, const QByteArrayList &arguments, const QString &help);

// The arithmetic failed as the window's render would report it.
int arithmeticFailure(const rt::RuntimeError &error);

// Writes the file whole, or reports why not (status 1).
int write(const QString &path, const QByteArray &data);

struct OutputFile {
    QString path;
    QByteArray data;
};

// Writes the files whole, all or none, and prints the text once they are
// ready and before they are put in place: where it cannot be printed no file
// changes (status 1).
int write(const QList<OutputFile> &files, const QString &printed = QString());

// The bands a map starts with, "LEVEL:TOL ...".
QString startBands();

} // namespace cli
